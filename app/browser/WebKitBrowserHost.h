#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/pagedata/BrowserHost.h"

typedef struct _WebKitWebView WebKitWebView;

namespace trawlbox {

// The browser seam over a WebKitGTK view: the only place besides the view's own code that
// talks to WebKit.
//
// - Scripts run with webkit_web_view_evaluate_javascript in the page's main world, exactly as
//   given; the result is jsc_value_to_json of the value, "null" when the script threw or the
//   value is undefined or cannot be serialised. A lone surrogate in a text (half an emoji)
//   becomes the replacement character U+FFFD, so the result stays valid JSON.
// - Responses come from two sources feeding the one response event. Every resource of the
//   view (resource-load-started, then the resource's "finished") is reported with its request
//   address, status and headers; its body is webkit_web_resource_get_data, which holds the
//   bodies of documents and scripts but not of XHR, fetch and media answers. For XHR and fetch,
//   a script added at document start in every frame's main world forwards the answers
//   (address, status, content type, body text) whose address contains one of the texts given
//   to SetAnswerAddressTexts, through a script message handler. For such addresses each answer
//   is reported once: XHR and fetch requests (Sec-Fetch-Dest "empty") only from the page
//   script; media requests (a playlist a <video> element loads) with a body the host
//   downloads again itself; the rest after their data was read, a twin from the page script
//   being dropped (DuplicateAnswerFilter). Not seen: answers to requests of workers.
// - RunLater is an idle source below the default priority: it runs once the loop has nothing
//   more urgent, after everything that arrived in the same turn.
// - Navigation events: load-changed (started, finished) and load-failed; source changed is
//   notify::uri; history changed is the back-forward list's "changed".
//
// Main thread only. Attaches to a view created elsewhere and holds a reference to it; the
// view's user content manager should be its own (the forwarding script and its message
// handler are added there). Destruction disconnects everything, removes the script and the
// message handler, and cancels pending work: completions of a destroyed host are dropped,
// never run. Nothing here runs a nested main loop.
class WebKitBrowserHost final : public BrowserHost {
 public:
  explicit WebKitBrowserHost(WebKitWebView* view);
  ~WebKitBrowserHost() override;

  WebKitWebView* View() const;

  void RunScript(const std::string& script, ScriptCallback done) override;
  std::string DocumentAddress() const override;
  bool Navigate(const std::string& address) override;
  void GoBack() override;
  void GoForward() override;
  void Reload() override;
  void Stop() override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  void MoveFocus(FocusReason reason) override;
  void RunLater(Handler task) override;
  void SetAnswerAddressTexts(std::vector<std::string> texts) override;

 private:
  // The GLib side: signal handlers and async callbacks, with what they share with the host.
  struct EngineCallbacks;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace trawlbox
