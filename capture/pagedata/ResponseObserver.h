// Watching the view's answers: shop data into page variables, and the video's playlist.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/download/VideoFetch.h"
#include "capture/pagedata/BoundedJson.h"
#include "capture/pagedata/BrowserHost.h"
#include "capture/shops/ShopRegistry.h"

namespace trawlbox {

// Where the observer reaches each shop data interface: the registry's origin unless the map
// names another one for it (tests point interfaces at a loopback server this way).
using InterfaceOrigins = std::map<std::string, std::string, std::less<>>;

// One row of the observer's table: the first rule whose text occurs anywhere in the request
// address (query included) decides.
struct AnswerRule {
  std::string addressText;
  AnswerHandling handling;
  std::string variable;  // the page variable set; empty for playlists
};

// The table: the playlist first, then the data interfaces of the shop registry by rank, each
// with the page variable its row names.
std::vector<AnswerRule> AnswerRules(const InterfaceOrigins& origins);

// The text of the failure report of an injection the browser could not run.
inline constexpr const char* kInjectionFailedText = "注入脚本失败";

// The pure steps of the observer, one per handling. Each returns the script to run in the
// page, or nothing when the answer is ignored. Injected scripts carry data only: an answer is
// injected only when it is one JSON text nested at most `kMaxAnswerNesting` levels deep, and
// then re-serialised; a request parameter is injected as an escaped string literal. Lengths
// count UTF-16 code units.
namespace answer_capture {
// Arrays and objects nested deeper than this make an answer unusable: it is checked without
// recursion before it is parsed, so no answer can exhaust the stack.
inline constexpr std::size_t kMaxAnswerNesting = kMaxJsonNesting;
// Trims white space, unwraps "mtopjsonppcdetail2(" or "mtopjsonppcdetail1(" ... ")", and
// ignores payloads of 150 units or fewer, payloads containing "FAIL_SYS_TOKEN_EMPTY", and
// payloads that are not JSON. Script: "var <variable>=" and the payload's JSON.
std::optional<std::string> ItemDataScript(std::string_view body, std::string_view variable);
// Trims white space and ignores answers of 10 units or fewer and answers that are not JSON.
// Script: "<variable>=", the answer's JSON and ";void 0".
std::optional<std::string> PlainAnswerScript(std::string_view body, std::string_view variable);
// The script that sets the page variable `variable` to the object the request's "data"
// parameter (still percent-encoded) denotes, or nothing when the request has none.
std::optional<std::string> CommentListScript(std::string_view requestAddress,
                                             std::string_view variable);
// The one script that runs the scripts of one batch in order: a lone script unchanged; several
// each in a try block of its own (a script that throws in the page keeps none of the others
// from running), the whole ending in a value that costs nothing to send back.
std::string BatchScript(const std::vector<std::string>& scripts);
// The value of `key` in the address's query, undecoded: the text after the first "?" cut at
// every "&", each pair split at its first "=", pairs without "=" ignored, the last pair of a
// key winning.
std::optional<std::string> QueryParameter(std::string_view address, std::string_view key);
}  // namespace answer_capture

// Watches every response of the view and, for the shops' data interfaces in its table,
// re-creates their answers in the current page as global variables (read by the extraction
// scripts); records the HLS playlist of the page's video player (any answer whose address
// names a ".m3u8" or whose type is a playlist's, and whose body is one): a master playlist
// once seen stays (the program picks its variant), else the first media playlist. A body
// longer than `kMaxBodyBytes`, and a playlist of more than `kMaxHlsSegments` segments, is
// ignored like an unusable answer, with a line on standard error.
//
// Injections are batched: the scripts of the answers that arrive in the same turn of the main
// loop go to the page as one script, in the order of the answers, once that turn is over.
//
// Main thread only, like the host. Registers its response handler at construction and
// removes it at destruction; body fetches and injections still pending then do nothing.
// The host must outlive the observer.
class ResponseObserver {
 public:
  // Receives the result of an injection (a batch) the browser could not run (error code not
  // 0). The owner shows the failure report `kInjectionFailedText` for it; a script that merely
  // fails inside the page is not reported.
  using InjectionFailureHandler = std::function<void(const ScriptResult& result)>;

  ResponseObserver(BrowserHost& host, InjectionFailureHandler onInjectionFailed,
                   InterfaceOrigins origins = {});
  ~ResponseObserver();
  ResponseObserver(const ResponseObserver&) = delete;
  ResponseObserver& operator=(const ResponseObserver&) = delete;

  // The video playlist recorded for the page. A capture copies it; the toolbar's go, back,
  // forward and reload commands forget it before they act.
  const std::optional<VideoPlaylist>& Playlist() const { return playlist_; }
  // Forgets the playlist; one whose body is still being fetched belongs to what was shown
  // before and is dropped when it arrives.
  void ClearPlaylist() {
    playlist_.reset();
    playlistMaster_ = false;
    ++playlistEpoch_;
  }

  // Runs each time data answers have been re-created in the page (their batch ran) or a
  // playlist was recorded, so that whoever waits for the page's data can look again at once.
  // Replaces an earlier handler.
  void SetAnswerInjectedHandler(std::function<void()> handler) { onInjected_ = std::move(handler); }

 private:
  void OnResponse(BrowserResponse& response);
  void OnBody(const AnswerRule& rule, const std::string& address, const std::string& type,
              std::uint64_t playlistEpoch, const std::optional<std::string>& body);
  void Inject(std::string script);
  void InjectBatch();

  BrowserHost& host_;
  InjectionFailureHandler onInjectionFailed_;
  std::function<void()> onInjected_;
  std::vector<AnswerRule> rules_;
  std::optional<VideoPlaylist> playlist_;
  bool playlistMaster_ = false;      // the recorded playlist is a master playlist
  std::uint64_t playlistEpoch_ = 0;  // counts ClearPlaylist calls
  std::vector<std::string> batch_;   // scripts waiting for the end of the loop's turn
  BrowserHost::HandlerId handlerId_ = 0;
  // Pending callbacks hold a weak reference and do nothing once the observer is gone.
  std::shared_ptr<ResponseObserver*> self_;
};

}  // namespace trawlbox
