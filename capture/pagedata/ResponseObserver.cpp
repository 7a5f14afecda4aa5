// Watching the view's answers: shop data into page variables, and the video's playlist.
#include "capture/pagedata/ResponseObserver.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/AddressResolution.h"
#include "base/TextUnits.h"
#include "capture/download/HlsPlaylist.h"

namespace trawlbox {

namespace {

// Where a video player's playlist is asked for.
constexpr std::string_view kPlaylistAddressText = ".m3u8";
constexpr std::string_view kTokenEmpty = "FAIL_SYS_TOKEN_EMPTY";
constexpr std::string_view kCallbackPrefixes[] = {"mtopjsonppcdetail2(", "mtopjsonppcdetail1("};
constexpr std::size_t kItemDataMinimum = 150;    // payloads this long or shorter are ignored
constexpr std::size_t kPlainAnswerMinimum = 10;  // answers this long or shorter are ignored

bool IsTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmedSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmedSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Removes the last character of the text: its whole UTF-8 sequence, or its last byte when
// that byte ends no well-formed sequence.
std::string_view WithoutLastCharacter(std::string_view text) {
  if (text.empty()) return text;
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && IsContinuation(text[start])) --start;
  const auto lead = static_cast<unsigned char>(text[start]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  const bool wholeSequence = lead >= 0xC0 && start + length == text.size();
  return text.substr(0, wholeSequence ? start : text.size() - 1);
}

std::string Serialise(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The answer's JSON, re-serialised, or nothing when the text is not exactly one JSON value of
// a bounded nesting depth (serialising recurses once per level).
std::optional<std::string> AsJson(std::string_view text) {
  if (!IsBoundedJson(text)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return Serialise(value);
}

}  // namespace

std::vector<AnswerRule> AnswerRules(const InterfaceOrigins& origins) {
  std::vector<AnswerRule> rules = {
      {std::string(kPlaylistAddressText), AnswerHandling::Playlist, ""}};
  std::vector<const DataInterface*> interfaces;
  for (const Shop& shop : kShops) {
    for (const DataInterface& interface : shop.interfaces) interfaces.push_back(&interface);
  }
  std::stable_sort(
      interfaces.begin(), interfaces.end(),
      [](const DataInterface* a, const DataInterface* b) { return a->rank < b->rank; });
  for (const DataInterface* interface : interfaces) {
    const auto redirected = origins.find(interface->origin);
    const std::string origin =
        redirected != origins.end() ? redirected->second : std::string(interface->origin);
    rules.push_back({origin + std::string(interface->path), interface->handling,
                     std::string(interface->variable)});
  }
  return rules;
}

namespace answer_capture {

std::optional<std::string> ItemDataScript(std::string_view body, std::string_view variable) {
  std::string_view payload = Trim(body);
  for (std::string_view prefix : kCallbackPrefixes) {
    if (payload.starts_with(prefix)) {
      payload = WithoutLastCharacter(payload.substr(prefix.size()));
      break;
    }
  }
  if (Utf16Length(payload) <= kItemDataMinimum) return std::nullopt;
  if (payload.find(kTokenEmpty) != std::string_view::npos) return std::nullopt;
  std::optional<std::string> json = AsJson(payload);
  if (!json) return std::nullopt;
  return "var " + std::string(variable) + "=" + *json;
}

std::optional<std::string> PlainAnswerScript(std::string_view body, std::string_view variable) {
  const std::string_view answer = Trim(body);
  if (Utf16Length(answer) <= kPlainAnswerMinimum) return std::nullopt;
  std::optional<std::string> json = AsJson(answer);
  if (!json) return std::nullopt;
  // The assignment's value would travel back from the page for nothing (the completion only
  // checks the error code), so the script ends with a value that costs nothing to send.
  return std::string(variable) + "=" + *json + ";void 0";
}

std::optional<std::string> QueryParameter(std::string_view address, std::string_view key) {
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = address.substr(question + 1);
  std::optional<std::string> value;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == key) {
      value = std::string(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return value;
}

std::optional<std::string> CommentListScript(std::string_view requestAddress,
                                             std::string_view variable) {
  const std::optional<std::string> data = QueryParameter(requestAddress, "data");
  if (!data) return std::nullopt;
  // The parameter goes in as a JSON string literal, so nothing in it can end the literal; for
  // a well-formed (percent-encoded) parameter this is the parameter between quotes.
  return "window." + std::string(variable) + " = JSON.parse(decodeURIComponent(" +
         Serialise(*data) + "))\n";
}

std::string BatchScript(const std::vector<std::string>& scripts) {
  if (scripts.size() == 1) return scripts.front();
  std::string batch;
  for (const std::string& script : scripts) {
    // The line feed ends a line comment the script may end with.
    batch.append("try{").append(script).append("\n}catch(e){}\n");
  }
  return batch + "void 0";
}

}  // namespace answer_capture

ResponseObserver::ResponseObserver(BrowserHost& host, InjectionFailureHandler onInjectionFailed,
                                   InterfaceOrigins origins)
    : host_(host),
      onInjectionFailed_(std::move(onInjectionFailed)),
      rules_(AnswerRules(origins)),
      self_(std::make_shared<ResponseObserver*>(this)) {
  std::vector<std::string> texts;
  for (const AnswerRule& rule : rules_) texts.push_back(rule.addressText);
  host_.SetAnswerAddressTexts(std::move(texts));
  handlerId_ =
      host_.AddResponseHandler([this](BrowserResponse& response) { OnResponse(response); });
}

ResponseObserver::~ResponseObserver() {
  host_.RemoveHandler(handlerId_);
  host_.SetAnswerAddressTexts({});
}

void ResponseObserver::OnResponse(BrowserResponse& response) {
  const std::string& address = response.RequestAddress();
  const AnswerRule* rule = nullptr;
  for (const AnswerRule& candidate : rules_) {
    if (address.find(candidate.addressText) != std::string::npos) {
      rule = &candidate;
      break;
    }
  }
  if (rule == nullptr) return;

  if (rule->handling == AnswerHandling::CommentListRequest) {
    if (std::optional<std::string> script =
            answer_capture::CommentListScript(address, rule->variable)) {
      Inject(*script);
    }
    return;
  }
  if (rule->handling != AnswerHandling::Playlist && !response.HasHeader("Content-Type")) return;
  std::weak_ptr<ResponseObserver*> weak = self_;
  response.FetchBody([weak, rule, address, type = response.HeaderValue("Content-Type").value_or(""),
                      epoch = playlistEpoch_](std::optional<std::string> body) {
    if (const auto self = weak.lock()) (*self)->OnBody(*rule, address, type, epoch, body);
  });
}

void ResponseObserver::OnBody(const AnswerRule& rule, const std::string& address,
                              const std::string& type, std::uint64_t playlistEpoch,
                              const std::optional<std::string>& body) {
  if (!body) return;
  if (body->size() > kMaxBodyBytes) {
    std::fprintf(stderr, "trawlbox: ignored an answer of %zu bytes (more than %zu): %s\n",
                 body->size(), kMaxBodyBytes, PrintableText(address).c_str());
    return;
  }
  std::optional<std::string> script;
  switch (rule.handling) {
    case AnswerHandling::Playlist: {
      // A playlist asked for before it was last forgotten belongs to an earlier page.
      if (playlistEpoch != playlistEpoch_ || !IsHlsPlaylistBody(*body, type)) return;
      const HlsPlaylist::Kind kind = HlsPlaylistKind(*body);
      if (kind == HlsPlaylist::Kind::TooLong) {
        std::fprintf(stderr, "trawlbox: ignored a playlist of more than %zu segments: %s\n",
                     kMaxHlsSegments, PrintableText(address).c_str());
        return;
      }
      // The master playlist names every variant: the program picks from it. Without one, the
      // first media playlist is the player's video.
      const bool master = kind == HlsPlaylist::Kind::Master;
      if (kind == HlsPlaylist::Kind::NotAPlaylist || playlistMaster_ || (playlist_ && !master)) {
        return;
      }
      playlist_ = VideoPlaylist{address, *body};
      playlistMaster_ = master;
      if (onInjected_) onInjected_();
      return;
    }
    case AnswerHandling::ItemData:
      script = answer_capture::ItemDataScript(*body, rule.variable);
      break;
    case AnswerHandling::PlainAnswer:
      script = answer_capture::PlainAnswerScript(*body, rule.variable);
      break;
    case AnswerHandling::CommentListRequest:
      return;  // handled from the request alone
  }
  if (script) Inject(*script);
}

void ResponseObserver::Inject(std::string script) {
  batch_.push_back(std::move(script));
  if (batch_.size() > 1) return;  // the batch's injection is already asked for
  std::weak_ptr<ResponseObserver*> weak = self_;
  host_.RunLater([weak] {
    if (const auto self = weak.lock()) (*self)->InjectBatch();
  });
}

void ResponseObserver::InjectBatch() {
  const std::vector<std::string> scripts = std::move(batch_);
  batch_.clear();
  if (scripts.empty()) return;
  std::weak_ptr<ResponseObserver*> weak = self_;
  host_.RunScript(answer_capture::BatchScript(scripts), [weak](ScriptResult result) {
    const auto self = weak.lock();
    if (!self) return;
    if (result.errorCode == 0) {
      if ((*self)->onInjected_) (*self)->onInjected_();
    } else if ((*self)->onInjectionFailed_) {
      (*self)->onInjectionFailed_(result);
    }
  });
}

}  // namespace trawlbox
