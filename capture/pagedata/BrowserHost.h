// The seam between the capture and the browser view: responses, scripts, navigation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/download/Downloader.h"
#include "capture/pagedata/ScriptResult.h"

namespace trawlbox {

// One HTTP response of the view, as the response event hands it to its handlers. The object
// is valid only during the handler's call; what a handler needs later it copies (the body
// fetch keeps what it needs by itself).
class BrowserResponse {
 public:
  // Called once with the body's bytes, or with nothing when the body cannot be had.
  using BodyCallback = std::function<void(std::optional<std::string> body)>;

  virtual ~BrowserResponse() = default;

  // The full address of the request, query included.
  virtual const std::string& RequestAddress() const = 0;
  // The HTTP status code (0 when the host does not know it).
  virtual int StatusCode() const = 0;
  // Header presence and value; names compare without regard to letter case. A header that
  // occurs several times gives its values joined by ", ".
  virtual bool HasHeader(std::string_view name) const = 0;
  virtual std::optional<std::string> HeaderValue(std::string_view name) const = 0;
  // Fetches the body. The callback runs later, never inside this call, on the main thread;
  // it never runs once the host is destroyed. Bodies are promised only for requests whose
  // address contains one of the texts given to BrowserHost::SetAnswerAddressTexts, and for
  // documents and scripts; for other responses the callback may receive nothing.
  virtual void FetchBody(BodyCallback done) = 0;
};

// Why focus moves into the view: Tab past the last control (next) or Shift+Tab past the first
// (previous). The numbers are fixed.
enum class FocusReason : std::int32_t { Next = 1, Previous = 2 };

// The one seam between the capture engine and the embedded browser: the operations the engine
// calls on the browser and the events it receives from it. The engine includes only this
// header; app/WebKitBrowserHost implements it over WebKitGTK and the unit tests over recorded
// answers.
//
// Threads: everything here belongs to the main (GTK) thread. Operations are called there;
// events and completions are delivered there, always from the main loop, never from inside the
// operation that caused them, and never after the host is destroyed. Nothing here waits.
//
// Events: handlers are registered with the Add... calls, which return an id for RemoveHandler;
// an event calls its handlers in registration order. A handler may add or remove handlers
// (a handler removed during an event is not called afterwards).
class BrowserHost {
 public:
  using HandlerId = std::uint64_t;
  using ScriptCallback = std::function<void(ScriptResult result)>;
  using ResponseHandler = std::function<void(BrowserResponse& response)>;
  using NavigationCompletedHandler = std::function<void(bool isSuccess)>;
  using Handler = std::function<void()>;

  BrowserHost() = default;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;
  virtual ~BrowserHost() = default;

  // --- Operations

  // Runs the script text, unchanged, in the top-level document's own script context: page
  // globals and globals made by earlier scripts are visible, and globals it makes stay until
  // the document is replaced. The callback runs once, later: error code 0 and the JSON text of
  // the value of the script's last expression statement; "null" when the script threw or its
  // value is undefined or cannot be serialised. A non-zero error code means the browser could
  // not run the script at all (errorDescription says why).
  virtual void RunScript(const std::string& script, ScriptCallback done) = 0;

  // The address of the current top-level document; empty when there is none.
  virtual std::string DocumentAddress() const = 0;

  // Starts a navigation. Returns false, and does nothing, when the text is not a valid
  // absolute address.
  virtual bool Navigate(const std::string& address) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;

  // Moves keyboard focus into the view, to its first (next) or last (previous) element.
  virtual void MoveFocus(FocusReason reason) = 0;

  // Calls `task` once, later, from the main loop, when the loop has handled what is due now:
  // events and completions delivered in the same turn of the loop all come before it. Never
  // inside this call, never after the host is destroyed.
  virtual void RunLater(Handler task) = 0;

  // The responses whose bodies the engine reads: those whose request address contains one of
  // these texts. Every response still reaches the response event; a host that must do extra
  // work for some bodies (WebKitGTK keeps no body of XHR and fetch answers) does it only for
  // these addresses. Takes effect from the next document on. Replaces an earlier list.
  virtual void SetAnswerAddressTexts(std::vector<std::string> texts) = 0;

  // The requests of the current document (documents, subresources, XHR, fetch and media of
  // every frame) that have started and not yet ended.
  std::size_t PendingRequestCount() const { return pendingRequests_; }

  // The view's top-level page loads, numbered from 1 in the order they started (0: none yet),
  // and how the last one went: its document is shown (committed: the page before is gone, though
  // parts of it may still load), it failed (with the browser's error), or neither yet.
  std::uint64_t LoadNumber() const { return load_; }
  bool LoadCommitted() const { return loadCommitted_; }
  bool LoadFailed() const { return loadFailed_; }
  const std::string& LoadError() const { return loadError_; }

  // --- Events

  // Each HTTP response of the view (documents, subresources, XHR and fetch answers of every
  // frame), once.
  HandlerId AddResponseHandler(ResponseHandler handler) {
    return Add(responseHandlers_, std::move(handler));
  }
  // A top-level navigation to a new document begins.
  HandlerId AddNavigationStartedHandler(Handler handler) {
    return Add(navigationStartedHandlers_, std::move(handler));
  }
  // DocumentAddress() changed.
  HandlerId AddSourceChangedHandler(Handler handler) {
    return Add(sourceChangedHandlers_, std::move(handler));
  }
  // CanGoBack() or CanGoForward() may have changed.
  HandlerId AddHistoryChangedHandler(Handler handler) {
    return Add(historyChangedHandlers_, std::move(handler));
  }
  // A top-level navigation ended, successfully or not.
  HandlerId AddNavigationCompletedHandler(NavigationCompletedHandler handler) {
    return Add(navigationCompletedHandlers_, std::move(handler));
  }
  // A request of the current document started or ended (PendingRequestCount() changed).
  HandlerId AddRequestActivityHandler(Handler handler) {
    return Add(requestActivityHandlers_, std::move(handler));
  }
  void RemoveHandler(HandlerId id) {
    Remove(requestActivityHandlers_, id);
    Remove(responseHandlers_, id);
    Remove(navigationStartedHandlers_, id);
    Remove(sourceChangedHandlers_, id);
    Remove(historyChangedHandlers_, id);
    Remove(navigationCompletedHandlers_, id);
  }

 protected:
  // For implementations: raise an event.
  void EmitResponse(BrowserResponse& response) { Emit(responseHandlers_, response); }
  void EmitNavigationStarted() {
    ++load_;
    loadCommitted_ = false;
    loadFailed_ = false;
    loadError_.clear();
    Emit(navigationStartedHandlers_);
  }
  void EmitSourceChanged() { Emit(sourceChangedHandlers_); }
  void EmitHistoryChanged() { Emit(historyChangedHandlers_); }
  // For implementations: the load's document replaced the one before.
  void MarkLoadCommitted() { loadCommitted_ = true; }
  // `error`: why a load that failed did (empty: a plain "the page did not load").
  void EmitNavigationCompleted(bool isSuccess, std::string error = {}) {
    if (!isSuccess) {
      loadFailed_ = true;
      loadError_ = error.empty() ? "the page did not load" : std::move(error);
    }
    Emit(navigationCompletedHandlers_, isSuccess);
  }
  // For implementations: a request of the current document started or ended; a new
  // document forgets the requests of the one before (RequestsForgotten).
  void RequestStarted() {
    ++pendingRequests_;
    Emit(requestActivityHandlers_);
  }
  void RequestEnded() {
    if (pendingRequests_ > 0) --pendingRequests_;
    Emit(requestActivityHandlers_);
  }
  void RequestsForgotten() { pendingRequests_ = 0; }

 private:
  template <typename F>
  using HandlerList = std::vector<std::pair<HandlerId, F>>;

  template <typename F>
  HandlerId Add(HandlerList<F>& list, F handler) {
    const HandlerId id = ++lastId_;
    list.emplace_back(id, std::move(handler));
    return id;
  }
  template <typename F>
  static void Remove(HandlerList<F>& list, HandlerId id) {
    std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
  }
  // Calls a snapshot of the list, skipping handlers removed meanwhile.
  template <typename F, typename... Args>
  static void Emit(HandlerList<F>& list, Args&&... args) {
    const HandlerList<F> snapshot = list;
    for (const auto& [id, handler] : snapshot) {
      const bool stillRegistered = std::any_of(
          list.begin(), list.end(), [id = id](const auto& entry) { return entry.first == id; });
      if (stillRegistered) handler(args...);
    }
  }

  HandlerId lastId_ = 0;
  std::size_t pendingRequests_ = 0;
  HandlerList<Handler> requestActivityHandlers_;
  HandlerList<ResponseHandler> responseHandlers_;
  HandlerList<Handler> navigationStartedHandlers_;
  HandlerList<Handler> sourceChangedHandlers_;
  HandlerList<Handler> historyChangedHandlers_;
  HandlerList<NavigationCompletedHandler> navigationCompletedHandlers_;
  std::uint64_t load_ = 0;
  bool loadCommitted_ = false;
  bool loadFailed_ = false;
  std::string loadError_;
};

}  // namespace trawlbox
