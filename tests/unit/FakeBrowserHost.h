#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/pagedata/BrowserHost.h"

namespace trawlbox::testing {

// A recorded HTTP response to replay through the fake host.
struct RecordedResponse {
  std::string address;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // nothing: the body cannot be fetched
};

// A BrowserHost without a browser: it replays recorded responses and answers scripts from a
// table or a function, and records every operation. Like a real host it never completes
// anything inside the call that asked for it: body fetches and script completions wait in a
// queue until RunPending(), the test's stand-in for the main loop. Completions still queued
// when the fake is destroyed are dropped.
class FakeBrowserHost final : public BrowserHost {
 public:
  // --- What the test drives

  // Emits the response event for the recorded response.
  void Replay(const RecordedResponse& recorded) {
    Response response(*this, recorded);
    EmitResponse(response);
  }
  // Runs queued completions, including those they queue, until none is left; tasks asked for
  // with RunLater run when nothing else is queued (the end of the loop's turn).
  void RunPending() {
    while (!pending_.empty() || !later_.empty()) {
      std::deque<std::function<void()>>& queue = pending_.empty() ? later_ : pending_;
      std::function<void()> next = std::move(queue.front());
      queue.pop_front();
      next();
    }
  }
  std::size_t PendingCount() const { return pending_.size() + later_.size(); }

  // Whether a script is ever answered: one it is not for stays in flight for ever.
  std::function<bool(const std::string& script)> answersScript = [](const std::string&) {
    return true;
  };
  // The answer to a script: by default error code 0 and "null".
  std::function<ScriptResult(const std::string& script)> scriptResults = [](const std::string&) {
    return ScriptResult{0, "", "null"};
  };

  // A top-level navigation as the browser reports it: started, source changed, history
  // changed, completed.
  void SimulateNavigation(const std::string& address, bool success = true) {
    RequestsForgotten();
    EmitNavigationStarted();
    documentAddress = address;
    if (success) MarkLoadCommitted();
    EmitSourceChanged();
    history.push_back(address);
    EmitHistoryChanged();
    EmitNavigationCompleted(success);
  }

  // A request of the current document starts or ends.
  void SimulateRequestStarted() { RequestStarted(); }
  void SimulateRequestEnded() { RequestEnded(); }

  // --- What the test inspects

  std::vector<std::string> scripts;  // every script run, in order
  std::vector<std::string> navigations;
  std::vector<std::string> commands;  // "back", "forward", "reload", "stop", "focus:1"...
  std::vector<std::string> answerAddressTexts;
  std::vector<std::string> history;
  std::string documentAddress;
  bool canGoBack = false;
  bool canGoForward = false;

  // --- BrowserHost

  void RunScript(const std::string& script, ScriptCallback done) override {
    scripts.push_back(script);
    if (!answersScript(script)) return;
    ScriptResult result = scriptResults(script);
    pending_.push_back([done = std::move(done), result = std::move(result)] { done(result); });
  }
  std::string DocumentAddress() const override { return documentAddress; }
  bool Navigate(const std::string& address) override {
    if (address.find(':') == std::string::npos) return false;
    navigations.push_back(address);
    return true;
  }
  void GoBack() override { commands.push_back("back"); }
  void GoForward() override { commands.push_back("forward"); }
  void Reload() override { commands.push_back("reload"); }
  void Stop() override { commands.push_back("stop"); }
  bool CanGoBack() const override { return canGoBack; }
  bool CanGoForward() const override { return canGoForward; }
  void MoveFocus(FocusReason reason) override {
    commands.push_back("focus:" + std::to_string(static_cast<int>(reason)));
  }
  // Like an idle source below the default priority: runs once nothing else is queued.
  void RunLater(Handler task) override { later_.push_back(std::move(task)); }
  void SetAnswerAddressTexts(std::vector<std::string> texts) override {
    answerAddressTexts = std::move(texts);
  }

 private:
  class Response final : public BrowserResponse {
   public:
    Response(FakeBrowserHost& host, const RecordedResponse& recorded)
        : host_(host), recorded_(recorded) {}
    const std::string& RequestAddress() const override { return recorded_.address; }
    int StatusCode() const override { return recorded_.status; }
    bool HasHeader(std::string_view name) const override { return HeaderValue(name).has_value(); }
    std::optional<std::string> HeaderValue(std::string_view name) const override {
      std::optional<std::string> value;
      for (const auto& [key, text] : recorded_.headers) {
        if (!SameName(key, name)) continue;
        value = value ? *value + ", " + text : text;
      }
      return value;
    }
    void FetchBody(BodyCallback done) override {
      host_.pending_.push_back([done = std::move(done), body = recorded_.body] { done(body); });
    }

   private:
    static bool SameName(std::string_view a, std::string_view b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
      }
      return true;
    }
    FakeBrowserHost& host_;
    const RecordedResponse& recorded_;
  };

  std::deque<std::function<void()>> pending_;
  std::deque<std::function<void()>> later_;
};

}  // namespace trawlbox::testing
