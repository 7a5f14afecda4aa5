#include "app/browser/WebKitBrowserHost.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "app/dialogs/CheckFailure.h"
#include "app/gtk/GObjectPtr.h"
#include "base/LoneSurrogates.h"
#include "capture/pagedata/DuplicateAnswerFilter.h"

namespace trawlbox {

namespace {

// Added at document start to every frame's main world: forwards the XHR and fetch answers whose
// address contains one of the texts, since WebKitGTK keeps no body of them. It only observes:
// the page's requests and answers are not changed, and a failure here never reaches the page.
constexpr const char* kForwarderTemplate = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@CHANNEL@];
  if (!channel) return;
  var texts = @TEXTS@;
  function wanted(address) {
    for (var i = 0; i < texts.length; i++) {
      if (address.indexOf(texts[i]) !== -1) return true;
    }
    return false;
  }
  function absolute(address) {
    try { return new URL(String(address), document.baseURI).href; } catch (e) { return ''; }
  }
  // Answers are sent in batches: those that arrive before the next task of the page's event
  // loop (a message channel's, which no timer throttling delays) go in one message, in order.
  // A batch never holds more than the limit's worth of text beyond its last answer, and what
  // is queued is sent when the page is left.
  var queue = [], queued = 0, wake = null;
  function flush() {
    if (queue.length === 0) return;
    var batch = queue;
    queue = [];
    queued = 0;
    try { channel.postMessage(batch); } catch (e) {}
  }
  try {
    var ports = new MessageChannel();
    ports.port1.onmessage = flush;
    wake = function () { ports.port2.postMessage(0); };
  } catch (e) {
    wake = function () { setTimeout(flush, 0); };
  }
  window.addEventListener('pagehide', flush);
  function forward(address, status, type, body) {
    if (typeof body !== 'string' || body.length > @LIMIT@) return;
    if (queued + body.length > @LIMIT@) flush();
    queue.push({url: address, status: status, type: type, body: body});
    queued += body.length;
    if (queue.length === 1) wake();
  }

  var proto = XMLHttpRequest.prototype;
  var open = proto.open, send = proto.send;
  var addresses = new WeakMap();
  function onLoad() {
    var xhr = this, address = addresses.get(xhr);
    if (!address) return;
    try {
      var type = xhr.getResponseHeader('Content-Type');
      switch (xhr.responseType) {
        case '': case 'text': forward(address, xhr.status, type, xhr.responseText); break;
        case 'json': forward(address, xhr.status, type, JSON.stringify(xhr.response)); break;
        case 'arraybuffer':
          forward(address, xhr.status, type, new TextDecoder().decode(xhr.response)); break;
        case 'blob':
          xhr.response.text().then(function (text) { forward(address, xhr.status, type, text); },
                                   function () {});
          break;
      }
    } catch (e) {}
  }
  proto.open = function (method, url) {
    try {
      var address = absolute(url);
      if (wanted(address)) addresses.set(this, address); else addresses.delete(this);
    } catch (e) {}
    return open.apply(this, arguments);
  };
  proto.send = function () {
    try { if (addresses.has(this)) this.addEventListener('load', onLoad); } catch (e) {}
    return send.apply(this, arguments);
  };

  var originalFetch = window.fetch;
  if (typeof originalFetch !== 'function') return;
  window.fetch = function (input) {
    var answer = originalFetch.apply(this, arguments);
    try {
      var address = absolute(input instanceof Request ? input.url : input);
      if (wanted(address)) {
        answer.then(function (response) {
          if (response.type === 'opaque') return;
          var type = response.headers.get('Content-Type');
          response.clone().text().then(function (body) {
            forward(address, response.status, type, body);
          }, function () {});
        }, function () {});
      }
    } catch (e) {}
    return answer;
  };
})();
)JS";

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A string's length in UTF-16 code units, read without copying its text; nothing when the
// value is no string.
std::optional<std::size_t> StringUnits(JSCValue* value) {
  if (value == nullptr || !jsc_value_is_string(value)) return std::nullopt;
  const GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
  if (length == nullptr || !jsc_value_is_number(length.get())) return std::nullopt;
  const double units = jsc_value_to_double(length.get());
  if (!(units >= 0)) return std::nullopt;
  return static_cast<std::size_t>(std::min(units, 1e15));
}

// A string's text (UTF-8).
std::string StringText(JSCValue* value) {
  gchar* raw = jsc_value_to_string(value);
  std::string text = raw != nullptr ? std::string(raw) : std::string();
  g_free(raw);
  return text;
}

// A member of a message from the page: its text when it is a string of at most `maxBytes`
// bytes, else nothing. A longer string is never copied: every UTF-16 unit is at least one
// byte of UTF-8, so its length tells before its text is read.
std::optional<std::string> StringProperty(JSCValue* object, const char* name,
                                          std::size_t maxBytes = kMaxBodyBytes) {
  const GObjectPtr<JSCValue> member(jsc_value_object_get_property(object, name));
  const std::optional<std::size_t> units = StringUnits(member.get());
  if (!units || *units > maxBytes) return std::nullopt;
  std::string text = StringText(member.get());
  if (text.size() > maxBytes) return std::nullopt;
  return text;
}

// What one document may send through the answer channel at most: the page script forwards
// the shops' data answers only, a few per page. A page that sends more (by hand) is ignored
// past these, and a batch's answers past the first ones.
constexpr std::size_t kMaxAnswersPerBatch = 256;
constexpr std::size_t kMaxAnswersPerDocument = 2000;
constexpr std::size_t kMaxAnswerBytesPerDocument = 4 * kMaxBodyBytes;
// No shop's data address is longer.
constexpr std::size_t kMaxAnswerAddressBytes = 64 * 1024;

// A member of a message from the page: its value when it is a whole number, else 0.
int IntegerProperty(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> member(jsc_value_object_get_property(object, name));
  int number = 0;
  if (member != nullptr && jsc_value_is_number(member.get())) {
    const double value = jsc_value_to_double(member.get());
    if (value >= 0 && value <= 999 && value == static_cast<int>(value)) {
      number = static_cast<int>(value);
    }
  }
  return number;
}

std::string ForwarderSource(const std::string& channel, const std::vector<std::string>& texts) {
  const auto json = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  std::string source = ReplaceAll(kForwarderTemplate, "@CHANNEL@", json(channel));
  // A body of more UTF-16 units than the limit has more bytes too: not worth sending.
  source = ReplaceAll(std::move(source), "@LIMIT@", std::to_string(kMaxBodyBytes));
  return ReplaceAll(std::move(source), "@TEXTS@", json(texts));
}

// Tells on standard error what outside data was too big to be held.
void ReportOversized(const char* what, std::size_t bytes) {
  std::fprintf(stderr, "trawlbox: ignored %s of %zu bytes (more than %zu)\n", what, bytes,
               kMaxBodyBytes);
}

// The JSON text of a script's value: "null" for undefined, for what cannot be serialised and
// for what is longer than the program holds.
std::string ValueToJson(JSCValue* value) {
  if (value == nullptr || jsc_value_is_undefined(value)) return "null";
  gchar* json = jsc_value_to_json(value, 0);
  if (json == nullptr) {
    jsc_context_clear_exception(jsc_value_get_context(value));
    return "null";
  }
  const std::size_t length = std::strlen(json);
  // Half an emoji that the page cut off comes as a lone surrogate escape, which would make
  // the whole result unreadable: it becomes the replacement character instead.
  std::string text = length <= kMaxBodyBytes
                         ? ReplaceLoneSurrogateEscapes(std::string_view(json, length))
                         : "null";
  if (length > kMaxBodyBytes) ReportOversized("a script result", length);
  g_free(json);
  return text;
}

bool IsCancelled(const GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The data of a finished webkit_web_resource_get_data call: nothing when it brought none.
// `cancelled`, when given, tells whether the call ended because it was cancelled.
std::optional<std::string> FinishResourceData(GObject* source, GAsyncResult* result,
                                              bool* cancelled = nullptr) {
  GError* error = nullptr;
  gsize length = 0;
  guchar* bytes =
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
  std::optional<std::string> body;
  if (bytes != nullptr && length > kMaxBodyBytes) {
    ReportOversized("a resource's data", length);
  } else if (bytes != nullptr) {
    body.emplace(reinterpret_cast<const char*>(bytes), length);
  }
  g_free(bytes);
  if (cancelled != nullptr) *cancelled = IsCancelled(error);
  g_clear_error(&error);
  return body;
}

std::atomic<unsigned> channelCounter{0};

}  // namespace

struct WebKitBrowserHost::State {
  SoupSession* Session() {
    if (session == nullptr) session.reset(soup_session_new());
    return session.get();
  }

  bool Wants(const std::string& address) const {
    for (const std::string& text : answerTexts) {
      if (address.find(text) != std::string::npos) return true;
    }
    return false;
  }

  WebKitBrowserHost* host = nullptr;  // null once the host is destroyed
  GObjectPtr<WebKitWebView> view;     // released with the host
  GObjectPtr<WebKitUserContentManager> contents;
  GObjectPtr<WebKitBackForwardList> history;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GObjectPtr<SoupSession> session;  // made on first use
  std::string channel;
  WebKitUserScript* forwarder = nullptr;
  std::vector<std::string> answerTexts;
  DuplicateAnswerFilter twins;
  // What the current document has sent through the answer channel: its document number,
  // answers and body bytes, and whether it was told it sent too much.
  std::uint64_t answersDocument = 0;
  std::size_t documentAnswers = 0;
  std::size_t documentAnswerBytes = 0;
  bool answerBudgetSpent = false;
  bool loadFailed = false;
  std::string loadError;  // the browser's words for the failure
  // Counts the top-level documents: a request started for an earlier one does not end
  // one of the current document.
  std::uint64_t document = 0;
  std::string announcedAddress;  // the document address the last source event announced
};

struct WebKitBrowserHost::EngineCallbacks {
  using StatePtr = std::shared_ptr<State>;

  // --- Responses

  // Where the body of a reported resource comes from.
  enum class BodySource {
    ResourceData,  // the resource's data, fetched when asked for
    Known,         // already read
    Download,      // fetched again by the host: the engine keeps no data of media resources
  };

  // A resource of the view: headers from its response, body from `BodySource`.
  class ResourceResponse final : public BrowserResponse {
   public:
    ResourceResponse(StatePtr state, std::string address, WebKitWebResource* resource,
                     WebKitURIResponse* response, BodySource source, std::string knownBody = {})
        : state_(std::move(state)),
          address_(std::move(address)),
          resource_(resource),
          status_(static_cast<int>(webkit_uri_response_get_status_code(response))),
          headers_(webkit_uri_response_get_http_headers(response)),
          source_(source),
          knownBody_(std::move(knownBody)) {}

    const std::string& RequestAddress() const override { return address_; }
    int StatusCode() const override { return status_; }
    bool HasHeader(std::string_view name) const override { return HeaderValue(name).has_value(); }
    std::optional<std::string> HeaderValue(std::string_view name) const override {
      if (headers_ == nullptr) return std::nullopt;
      // libsoup keeps the joined value; nothing to free.
      const char* value = soup_message_headers_get_list(headers_, std::string(name).c_str());
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    }
    void FetchBody(BodyCallback done) override {
      switch (source_) {
        case BodySource::Known:
          DeliverLater(state_, std::move(done), knownBody_);
          break;
        case BodySource::ResourceData:
          webkit_web_resource_get_data(resource_, state_->cancellable.get(),
                                       &EngineCallbacks::OnBodyFetched,
                                       new BodyFetch{state_, std::move(done)});
          break;
        case BodySource::Download:
          Download(state_, address_, std::move(done));
          break;
      }
    }

   private:
    StatePtr state_;
    std::string address_;
    WebKitWebResource* resource_;
    int status_;
    SoupMessageHeaders* headers_;
    BodySource source_;
    std::string knownBody_;
  };

  // An XHR or fetch answer forwarded by the page script.
  class PageAnswerResponse final : public BrowserResponse {
   public:
    PageAnswerResponse(StatePtr state, std::string address, int status,
                       std::optional<std::string> contentType, std::string body)
        : state_(std::move(state)),
          address_(std::move(address)),
          status_(status),
          contentType_(std::move(contentType)),
          body_(std::move(body)) {}

    const std::string& RequestAddress() const override { return address_; }
    int StatusCode() const override { return status_; }
    bool HasHeader(std::string_view name) const override { return HeaderValue(name).has_value(); }
    std::optional<std::string> HeaderValue(std::string_view name) const override {
      if (!g_ascii_strcasecmp(std::string(name).c_str(), "Content-Type")) return contentType_;
      return std::nullopt;
    }
    void FetchBody(BodyCallback done) override { DeliverLater(state_, std::move(done), body_); }

   private:
    StatePtr state_;
    std::string address_;
    int status_;
    std::optional<std::string> contentType_;
    std::string body_;
  };

  struct BodyFetch {
    StatePtr state;
    BrowserResponse::BodyCallback done;
  };

  struct BodyDelivery {
    StatePtr state;
    BrowserResponse::BodyCallback done;
    std::optional<std::string> body;
  };

  // Hands a body to its callback from the main loop, as the contract asks.
  static void DeliverLater(StatePtr state, BrowserResponse::BodyCallback done,
                           std::optional<std::string> body) {
    auto* delivery = new BodyDelivery{std::move(state), std::move(done), std::move(body)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* delivery = static_cast<BodyDelivery*>(data);
          if (delivery->state->host != nullptr) delivery->done(std::move(delivery->body));
          return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer data) { delete static_cast<BodyDelivery*>(data); });
  }

  static void OnBodyFetched(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BodyFetch> fetch(static_cast<BodyFetch*>(data));
    bool cancelled = false;
    std::optional<std::string> body = FinishResourceData(source, result, &cancelled);
    if (cancelled || fetch->state->host == nullptr) return;
    fetch->done(std::move(body));
  }

  // Fetches the address again with the host's own HTTP session (same user agent as the view;
  // no cookies). Used only for answers the engine keeps no data of and no page script sees.
  // The body is read a piece at a time and given up once it passes `kMaxBodyBytes`, so an
  // endless answer cannot grow the program.
  static void Download(StatePtr state, const std::string& address,
                       BrowserResponse::BodyCallback done) {
    SoupMessage* message = soup_message_new(SOUP_METHOD_GET, address.c_str());
    if (message == nullptr) {
      DeliverLater(std::move(state), std::move(done), std::nullopt);
      return;
    }
    SoupSession* session = state->Session();
    soup_session_set_user_agent(
        session, webkit_settings_get_user_agent(webkit_web_view_get_settings(state->view.get())));
    GCancellable* cancellable = state->cancellable.get();
    soup_session_send_async(
        session, message, G_PRIORITY_DEFAULT, cancellable, &EngineCallbacks::OnDownloadStarted,
        new PendingDownload{std::move(state), std::move(done), GObjectPtr<SoupMessage>(message)});
  }

  struct PendingDownload {
    StatePtr state;
    BrowserResponse::BodyCallback done;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> stream;  // once the answer's head arrived
    std::string body;
  };

  static constexpr gsize kDownloadPiece = 64 * 1024;

  static void OnDownloadStarted(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingDownload> pending(static_cast<PendingDownload*>(data));
    GError* error = nullptr;
    pending->stream.reset(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    const bool cancelled = IsCancelled(error);
    g_clear_error(&error);
    if (cancelled || pending->state->host == nullptr) return;
    if (pending->stream == nullptr) {
      pending->done(std::nullopt);
      return;
    }
    ReadNextPiece(std::move(pending));
  }

  static void ReadNextPiece(std::unique_ptr<PendingDownload> pending) {
    GInputStream* stream = pending->stream.get();
    GCancellable* cancellable = pending->state->cancellable.get();
    g_input_stream_read_bytes_async(stream, kDownloadPiece, G_PRIORITY_DEFAULT, cancellable,
                                    &EngineCallbacks::OnPieceRead, pending.release());
  }

  static void OnPieceRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingDownload> pending(static_cast<PendingDownload*>(data));
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    const bool cancelled = IsCancelled(error);
    const bool failed = error != nullptr;
    g_clear_error(&error);
    gsize length = 0;
    bool oversized = false;
    if (bytes != nullptr) {
      const auto* piece = static_cast<const char*>(g_bytes_get_data(bytes, &length));
      if (pending->body.size() + length > kMaxBodyBytes) {
        oversized = true;
        ReportOversized("a downloaded answer", pending->body.size() + length);
      } else if (length > 0) {
        pending->body.append(piece, length);
      }
      g_bytes_unref(bytes);
    }
    if (cancelled || pending->state->host == nullptr) return;
    if (failed || oversized) {
      pending->done(std::nullopt);  // the stream is closed with the pending download
    } else if (length == 0) {
      pending->done(std::move(pending->body));
    } else {
      ReadNextPiece(std::move(pending));
    }
  }

  // What a resource's handlers share; freed with the "finished" handler.
  struct ResourceTracker {
    StatePtr state;
    std::string address;
    bool failed = false;
    // For addresses the engine reads: the request's Sec-Fetch-Dest ("" when not sent; it is
    // sent to trustworthy origins only) and whether it is a GET.
    std::string destination;
    bool isGet = false;
    std::uint64_t document = 0;  // the document the request was counted for
  };

  static void OnResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer data) {
    auto* host = static_cast<WebKitBrowserHost*>(data);
    const char* uri = webkit_uri_request_get_uri(request);
    auto* tracker = new ResourceTracker{host->state_, uri != nullptr ? uri : ""};
    tracker->document = host->state_->document;
    if (host->state_->Wants(tracker->address)) {
      SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
      const char* destination =
          headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
      tracker->destination = destination != nullptr ? destination : "";
      const char* method = webkit_uri_request_get_http_method(request);
      tracker->isGet = method == nullptr || g_str_equal(method, "GET");
    }
    g_signal_connect_data(resource, "failed", G_CALLBACK(&EngineCallbacks::OnResourceFailed),
                          tracker, nullptr, GConnectFlags(0));
    g_signal_connect_data(
        resource, "finished", G_CALLBACK(&EngineCallbacks::OnResourceFinished), tracker,
        [](gpointer data, GClosure*) { delete static_cast<ResourceTracker*>(data); },
        GConnectFlags(0));
    host->RequestStarted();
  }

  static void OnResourceFailed(WebKitWebResource*, GError*, gpointer data) {
    static_cast<ResourceTracker*>(data)->failed = true;
  }

  static void OnResourceFinished(WebKitWebResource* resource, gpointer data) {
    auto* tracker = static_cast<ResourceTracker*>(data);
    StatePtr state = tracker->state;
    std::string address = std::move(tracker->address);
    const bool failed = tracker->failed;
    const std::string destination = std::move(tracker->destination);
    const bool isGet = tracker->isGet;
    const bool ofThisDocument = tracker->document == state->document;
    g_signal_handlers_disconnect_by_data(resource, tracker);  // frees the tracker

    WebKitBrowserHost* host = state->host;
    if (host == nullptr) return;
    if (ofThisDocument) host->RequestEnded();
    if (failed) return;
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    if (response == nullptr) return;
    if (!state->Wants(address)) {
      ResourceResponse reported(state, std::move(address), resource, response,
                                BodySource::ResourceData);
      host->EmitResponse(reported);
      return;
    }
    // An answer the engine reads, reported with its body, once:
    // - XHR and fetch (Sec-Fetch-Dest "empty"): the page script forwards those;
    // - media (a <video> playlist): the engine keeps no data of them, the host downloads it;
    // - the rest (documents, scripts, and requests that do not tell their kind): the data
    //   decides, read before reporting. WebKitGTK keeps no body of most XHR and fetch answers,
    //   and the duplicate filter drops what both sources report.
    if (destination == "empty") return;
    if (destination == "video" || destination == "audio" || destination == "track") {
      ResourceResponse reported(state, std::move(address), resource, response,
                                BodySource::Download);
      host->EmitResponse(reported);
      return;
    }
    webkit_web_resource_get_data(
        resource, state->cancellable.get(), &EngineCallbacks::OnAnswerDataFetched,
        new AnswerFetch{state, std::move(address), resource,
                        GObjectPtr<WebKitURIResponse>(WEBKIT_URI_RESPONSE(g_object_ref(response))),
                        destination.empty() && isGet});
  }

  struct AnswerFetch {
    StatePtr state;
    std::string address;
    WebKitWebResource* resource;  // kept alive by the pending call
    GObjectPtr<WebKitURIResponse> response;
    bool downloadable;  // a GET of unknown kind: may be a media resource
  };

  static void OnAnswerDataFetched(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AnswerFetch> fetch(static_cast<AnswerFetch*>(data));
    std::optional<std::string> body = FinishResourceData(source, result);
    WebKitURIResponse* response = fetch->response.get();
    WebKitBrowserHost* host = fetch->state->host;
    // No body, or the lone NUL byte WebKitGTK gives for XHR, fetch and media answers.
    const bool bodyless = !body || body->empty() || *body == std::string(1, '\0');
    if (host == nullptr) {
      // gone: nothing to report
    } else if (!bodyless) {
      if (!fetch->state->twins.IsTwin(DuplicateAnswerFilter::Path::ResourceData, fetch->address,
                                      *body)) {
        ResourceResponse reported(fetch->state, fetch->address, fetch->resource, response,
                                  BodySource::Known, std::move(*body));
        host->EmitResponse(reported);
      }
    } else if (fetch->downloadable) {
      ResourceResponse reported(fetch->state, fetch->address, fetch->resource, response,
                                BodySource::Download);
      host->EmitResponse(reported);
    }
  }

  // A batch of XHR and fetch answers forwarded by the page script: an array of answers, each
  // reported in order while the host lives.
  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message,
                              gpointer data) {
    auto* host = static_cast<WebKitBrowserHost*>(data);
    const StatePtr state = host->state_;
    JSCValue* batch = webkit_javascript_result_get_js_value(message);
    if (batch == nullptr || !jsc_value_is_array(batch)) return;
    const GObjectPtr<JSCValue> length(jsc_value_object_get_property(batch, "length"));
    if (length == nullptr || !jsc_value_is_number(length.get())) return;
    // The length is the page's to choose: only the first answers of a batch are read.
    const double claimed = jsc_value_to_double(length.get());
    if (!(claimed > 0)) return;
    const std::size_t count =
        static_cast<std::size_t>(std::min(claimed, static_cast<double>(kMaxAnswersPerBatch)));
    if (claimed > static_cast<double>(kMaxAnswersPerBatch)) {
      std::fprintf(stderr, "trawlbox: read the first %zu answers of a batch of %.0f\n", count,
                   claimed);
    }
    // The same answer object more than once in a batch is read once: its body is never
    // copied again.
    std::vector<GObjectPtr<JSCValue>> seen;
    for (std::size_t i = 0; i < count && state->host != nullptr; ++i) {
      GObjectPtr<JSCValue> answer(
          jsc_value_object_get_property_at_index(batch, static_cast<guint>(i)));
      if (answer == nullptr || !jsc_value_is_object(answer.get())) continue;
      const bool again = std::any_of(seen.begin(), seen.end(), [&](const auto& earlier) {
        return earlier.get() == answer.get();
      });
      if (again) continue;
      ReportForwardedAnswer(*host, state, answer.get());
      seen.push_back(std::move(answer));
    }
  }

  // Counts an answer of `units` UTF-16 units against the document's budget; false once the
  // document has sent more than a shop's page does.
  static bool ChargeAnswer(State& state, std::size_t units) {
    if (state.answersDocument != state.document) {
      state.answersDocument = state.document;
      state.documentAnswers = 0;
      state.documentAnswerBytes = 0;
      state.answerBudgetSpent = false;
    }
    if (!state.answerBudgetSpent && state.documentAnswers < kMaxAnswersPerDocument &&
        state.documentAnswerBytes + units <= kMaxAnswerBytesPerDocument) {
      ++state.documentAnswers;
      state.documentAnswerBytes += units;
      return true;
    }
    if (!state.answerBudgetSpent) {
      state.answerBudgetSpent = true;
      std::fprintf(stderr,
                   "trawlbox: the page sent more answers than a shop's page does; the rest "
                   "of its answers are ignored\n");
    }
    return false;
  }

  static void ReportForwardedAnswer(WebKitBrowserHost& host, const StatePtr& state,
                                    JSCValue* value) {
    // The members are read one by one: the body stays a string and is never turned into JSON
    // text and parsed back. The page is not trusted to choose what the engine reads: the
    // address is checked, and the body's size, before the body is copied.
    const std::optional<std::string> url = StringProperty(value, "url", kMaxAnswerAddressBytes);
    if (!url || !state->Wants(*url)) return;
    const std::string& address = *url;
    const GObjectPtr<JSCValue> bodyValue(jsc_value_object_get_property(value, "body"));
    const std::optional<std::size_t> units = StringUnits(bodyValue.get());
    if (!units) return;
    if (*units > kMaxBodyBytes) {
      ReportOversized("an answer forwarded by the page", *units);
      return;
    }
    if (!ChargeAnswer(*state, *units)) return;
    const std::string text = StringText(bodyValue.get());
    if (text.size() > kMaxBodyBytes) {
      ReportOversized("an answer forwarded by the page", text.size());
      return;
    }
    if (state->twins.IsTwin(DuplicateAnswerFilter::Path::PageScript, address, text)) return;

    PageAnswerResponse reported(state, address, IntegerProperty(value, "status"),
                                StringProperty(value, "type"), text);
    host.EmitResponse(reported);
  }

  // --- Scripts

  struct PendingScript {
    StatePtr state;
    ScriptCallback done;
  };

  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
    GError* error = nullptr;
    const GObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
    ScriptResult outcome;
    const bool cancelled = IsCancelled(error);
    if (error == nullptr) {
      outcome.json = ValueToJson(value.get());
    } else if (error->domain == WEBKIT_JAVASCRIPT_ERROR &&
               error->code != WEBKIT_JAVASCRIPT_ERROR_INVALID_PARAMETER) {
      outcome.json = "null";  // the script threw, or its value is of no serialisable kind
    } else {
      // The engine refused the script text (invalid argument), or could not run it at all.
      outcome.errorCode =
          error->domain == WEBKIT_JAVASCRIPT_ERROR ? kResultInvalidArgument : kResultUnspecified;
      outcome.errorDescription = error->message;
    }
    g_clear_error(&error);
    if (cancelled || pending->state->host == nullptr) return;
    pending->done(std::move(outcome));
  }

  // --- Navigation

  // The address is announced after the navigation's start, as a new document's address is
  // part of its navigation; WebKitGTK changes "uri" just before it reports the start.
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* host = static_cast<WebKitBrowserHost*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
      host->state_->loadFailed = false;
      host->state_->loadError.clear();
      ++host->state_->document;
      host->RequestsForgotten();
      host->EmitNavigationStarted();
    }
    if (event == WEBKIT_LOAD_COMMITTED) host->MarkLoadCommitted();
    AnnounceAddressIfChanged(host);
    if (event == WEBKIT_LOAD_FINISHED) {
      host->EmitNavigationCompleted(!host->state_->loadFailed, host->state_->loadError);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer data) {
    auto& state = *static_cast<WebKitBrowserHost*>(data)->state_;
    state.loadFailed = true;
    state.loadError = error != nullptr && error->message != nullptr ? error->message : "";
    if (uri != nullptr && !state.loadError.empty())
      state.loadError += std::string(" (") + uri + ")";
    return FALSE;  // let the view show its error page
  }

  // Changes within a document (history.pushState, a fragment) come without a load.
  static void OnUriChanged(GObject*, GParamSpec*, gpointer data) {
    auto* host = static_cast<WebKitBrowserHost*>(data);
    if (!webkit_web_view_is_loading(host->state_->view.get())) AnnounceAddressIfChanged(host);
  }

  static void AnnounceAddressIfChanged(WebKitBrowserHost* host) {
    std::string address = host->DocumentAddress();
    if (address == host->state_->announcedAddress) return;
    host->state_->announcedAddress = std::move(address);
    host->EmitSourceChanged();
  }

  static void OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                               gpointer data) {
    static_cast<WebKitBrowserHost*>(data)->EmitHistoryChanged();
  }
};

WebKitBrowserHost::WebKitBrowserHost(WebKitWebView* view) : state_(std::make_shared<State>()) {
  State& state = *state_;
  state.host = this;
  state.view.reset(WEBKIT_WEB_VIEW(g_object_ref(view)));
  state.contents.reset(
      WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view))));
  state.history.reset(
      WEBKIT_BACK_FORWARD_LIST(g_object_ref(webkit_web_view_get_back_forward_list(view))));
  state.channel = "trawlboxAnswers" + std::to_string(++channelCounter);

  g_signal_connect(view, "load-changed", G_CALLBACK(&EngineCallbacks::OnLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&EngineCallbacks::OnLoadFailed), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(&EngineCallbacks::OnUriChanged), this);
  g_signal_connect(view, "resource-load-started",
                   G_CALLBACK(&EngineCallbacks::OnResourceLoadStarted), this);
  g_signal_connect(state.history.get(), "changed", G_CALLBACK(&EngineCallbacks::OnHistoryChanged),
                   this);
  // The handler is connected before the channel is registered, so no message is missed.
  const std::string signal = "script-message-received::" + state.channel;
  g_signal_connect(state.contents.get(), signal.c_str(),
                   G_CALLBACK(&EngineCallbacks::OnScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(state.contents.get(),
                                                              state.channel.c_str());
}

WebKitBrowserHost::~WebKitBrowserHost() {
  State& state = *state_;
  state.host = nullptr;
  g_cancellable_cancel(state.cancellable.get());
  g_signal_handlers_disconnect_by_data(state.view.get(), this);
  g_signal_handlers_disconnect_by_data(state.history.get(), this);
  g_signal_handlers_disconnect_by_data(state.contents.get(), this);
  webkit_user_content_manager_unregister_script_message_handler(state.contents.get(),
                                                                state.channel.c_str());
  if (state.forwarder != nullptr) {
    webkit_user_content_manager_remove_script(state.contents.get(), state.forwarder);
    webkit_user_script_unref(state.forwarder);
    state.forwarder = nullptr;
  }
  state.history.reset();
  state.contents.reset();
  state.view.reset();
}

WebKitWebView* WebKitBrowserHost::View() const { return state_->view.get(); }

void WebKitBrowserHost::RunScript(const std::string& script, ScriptCallback done) {
  webkit_web_view_evaluate_javascript(
      state_->view.get(), script.data(), static_cast<gssize>(script.size()), /*world_name=*/nullptr,
      /*source_uri=*/nullptr, state_->cancellable.get(), &EngineCallbacks::OnScriptDone,
      new EngineCallbacks::PendingScript{state_, std::move(done)});
}

std::string WebKitBrowserHost::DocumentAddress() const {
  const char* uri = webkit_web_view_get_uri(state_->view.get());
  return uri != nullptr ? uri : "";
}

bool WebKitBrowserHost::Navigate(const std::string& address) {
  if (address.empty() || address.find('\0') != std::string::npos ||
      !g_uri_is_valid(address.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr)) {
    return false;
  }
  webkit_web_view_load_uri(state_->view.get(), address.c_str());
  return true;
}

void WebKitBrowserHost::GoBack() { webkit_web_view_go_back(state_->view.get()); }
void WebKitBrowserHost::GoForward() { webkit_web_view_go_forward(state_->view.get()); }
void WebKitBrowserHost::Reload() { webkit_web_view_reload(state_->view.get()); }
void WebKitBrowserHost::Stop() { webkit_web_view_stop_loading(state_->view.get()); }
bool WebKitBrowserHost::CanGoBack() const {
  return webkit_web_view_can_go_back(state_->view.get());
}
bool WebKitBrowserHost::CanGoForward() const {
  return webkit_web_view_can_go_forward(state_->view.get());
}

void WebKitBrowserHost::MoveFocus(FocusReason reason) {
  GtkWidget* widget = GTK_WIDGET(state_->view.get());
  const GtkDirectionType direction =
      reason == FocusReason::Previous ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD;
  if (!gtk_widget_child_focus(widget, direction)) gtk_widget_grab_focus(widget);
}

void WebKitBrowserHost::RunLater(Handler task) {
  struct Later {
    std::shared_ptr<State> state;
    Handler task;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        if (later->state->host != nullptr) later->task();
        return G_SOURCE_REMOVE;
      },
      new Later{state_, std::move(task)}, [](gpointer data) { delete static_cast<Later*>(data); });
}

void WebKitBrowserHost::SetAnswerAddressTexts(std::vector<std::string> texts) {
  State& state = *state_;
  if (state.forwarder != nullptr) {
    webkit_user_content_manager_remove_script(state.contents.get(), state.forwarder);
    webkit_user_script_unref(state.forwarder);
    state.forwarder = nullptr;
  }
  state.answerTexts = std::move(texts);
  if (state.answerTexts.empty()) return;  // nothing to forward: no script at all
  state.forwarder = webkit_user_script_new(
      ForwarderSource(state.channel, state.answerTexts).c_str(),
      WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      /*allow_list=*/nullptr, /*block_list=*/nullptr);
  webkit_user_content_manager_add_script(state.contents.get(), state.forwarder);
}

}  // namespace trawlbox
