// What a capture is asked for and how it ended, as values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageBox.h"
#include "capture/shops/ShopSite.h"
#include "settings/DownloadSettings.h"

namespace trawlbox {

class PlaylistToCome;

// What one capture is asked for, by value.
enum class CaptureKind { Product, Comments };

struct CaptureRequest {
  CaptureKind kind = CaptureKind::Product;
  // The page's address: the shop is told from it.
  std::string address;
  // The address the capture was asked for, when it is not `address` (a run's list entry,
  // which the page may have redirected from); messages name it.
  std::string origin;
  // The view's page load the capture belongs to (BrowserHost::LoadNumber()); 0: whatever the
  // view shows when the capture is asked for (a person pressing the button).
  std::uint64_t load = 0;
  // The validated save location and subfolder rule, the categories and "下载原图".
  CaptureOptions options;
  // A product's main video playlist that the page's player has yet to ask for: the download
  // starts at once and its main video waits for what the asker says came. Null: the playlist
  // is taken as it is when the product's data is known.
  std::shared_ptr<PlaylistToCome> playlistToCome;
};

// How a capture ended.
enum class OutcomeKind {
  Completed,   // it ran to its end (items may have failed on the way)
  Stopped,     // stopped before its end (the progress dialog's stop, the run's stop)
  Refused,     // not captured, for the reason in the outcome's code
  NotLoaded,   // the page load it belongs to failed, or the view shows another page
  Unanswered,  // the shop's script did not answer in time
};

// Why a capture was refused. The names (RefusalCodeName) are stable: records keep them.
enum class RefusalCode {
  None,
  Unsupported,       // no shop takes the page's address
  Busy,              // another capture of the view is still running
  NoProductData,     // the product script gave nothing usable
  FolderNotCreated,  // the product folder could not be made
  WorkerNotStarted,  // the download thread could not be made
  CommentsNotRead,   // the comment script failed or gave nothing usable
  NoComments,        // the comment page holds no comment
  CommentsNotSaved,  // the comment file could not be written
  Archived,          // an earlier run captured the product already
  FolderTaken,       // another page of the run wrote into the product's folder
  InvalidAddress,    // the text is no address the view can open
  LoginWall,         // the page stayed at a shop's login or verification page
  WindowClosed,      // the window (view) was closed before the page was captured
};

// Keeps the last message shown through it instead of showing it, for the engine's checks
// that tell their refusal as a message: the message becomes the outcome's.
class KeptMessage final : public MessageBoxHost {
 public:
  MessageAnswer Show(const Message& message) override {
    kept = message;
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
  Message kept;
};

std::string_view OutcomeKindName(OutcomeKind kind);
std::string_view RefusalCodeName(RefusalCode code);

// One item of a capture that could not be saved.
struct FailedItem {
  std::string kind;     // what it is: "main-picture", "main-video", "metadata", ...
  int number = 0;       // its place in its list from 1; 0 for an item of its own
  std::string address;  // the address it was fetched from (empty for files written here)
  std::string reason;   // the HTTP status or transfer error, or why it could not be written
  std::string message;  // what the person is told ("主图1下载失败")
  // The message was shown where the item failed; false: whoever hears of the item tells it.
  bool shown = true;
  bool operator==(const FailedItem&) const = default;
};

// One file a capture saved.
struct SavedFile {
  std::string path;    // where it is
  std::string kind;    // what it is: the kinds of FailedItem
  int number = 0;      // its place in its list from 1; 0 for an item of its own
  std::string source;  // the address its bytes came from (empty for files made here)
  // For pictures of the product (main, variant, description): whether the bytes are the image
  // host's full-size original. Nothing for other files.
  std::optional<bool> original;
  bool operator==(const SavedFile&) const = default;
};

// The end of one capture, reported exactly once.
struct CaptureOutcome {
  OutcomeKind kind = OutcomeKind::Refused;
  RefusalCode refusal = RefusalCode::None;
  // The message the person is shown for this end (empty text: none), and for a page that did
  // not load, the load's error.
  Message message;
  std::string folder;
  ShopSite shop = ShopSite::Unsupported;
  std::string productId;
  std::string title;
  std::vector<FailedItem> failedItems;
  // The files a product capture saved, in the order they were settled.
  std::vector<SavedFile> savedFiles;
  // The capture's JSON record, when one was written ("保存JSON", --write-json).
  std::string recordFile;
};

// An outcome of `kind` and nothing else yet.
inline CaptureOutcome OutcomeOf(OutcomeKind kind) {
  CaptureOutcome outcome;
  outcome.kind = kind;
  return outcome;
}

// A refusal with its code and the message the person is told.
inline CaptureOutcome RefusalOf(RefusalCode code, Message message) {
  CaptureOutcome outcome = OutcomeOf(OutcomeKind::Refused);
  outcome.refusal = code;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace trawlbox
