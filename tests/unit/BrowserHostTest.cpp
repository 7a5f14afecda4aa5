/*
 * Checks the event contract of BrowserHost on FakeBrowserHost. Handlers of one event run in the
 * order they were added, and a handler removed even during dispatch is skipped. Handler ids differ
 * across event kinds, and script answers wait until the fake's loop runs.
 */
#include <gtest/gtest.h>

#include "capture/pagedata/BrowserHost.h"
#include "tests/unit/FakeBrowserHost.h"

namespace trawlbox {
namespace {

using testing::FakeBrowserHost;

TEST(BrowserHost, EventsReachHandlersInRegistrationOrder) {
  FakeBrowserHost host;
  std::vector<std::string> calls;
  host.AddNavigationStartedHandler([&] { calls.push_back("started"); });
  // DocumentAddress is read inside the handler, so the expected entry shows that the new address
  // is already in place when the source-changed event fires.
  host.AddSourceChangedHandler([&] { calls.push_back("source " + host.DocumentAddress()); });
  host.AddHistoryChangedHandler([&] { calls.push_back("history"); });
  host.AddNavigationCompletedHandler(
      [&](bool ok) { calls.push_back(ok ? "completed" : "failed"); });
  host.AddNavigationCompletedHandler([&](bool) { calls.push_back("second"); });
  // With false the navigation fails, so the first completion handler records "failed" and the
  // second one still runs after it.
  host.SimulateNavigation("https://a.example/", false);
  EXPECT_EQ(calls, (std::vector<std::string>{"started", "source https://a.example/", "history",
                                             "failed", "second"}));
}

TEST(BrowserHost, RemovedHandlersAreNotCalled) {
  FakeBrowserHost host;
  int first = 0, second = 0;
  BrowserHost::HandlerId secondId = 0;
  // The first handler removes the second during the event.
  host.AddResponseHandler([&](BrowserResponse&) {
    ++first;
    // secondId is captured by reference and is set before the first Replay. Removing it during
    // that dispatch already keeps the second handler from running, so second stays 0.
    host.RemoveHandler(secondId);
  });
  secondId = host.AddResponseHandler([&](BrowserResponse&) { ++second; });
  host.Replay({"https://a.example/", 200, {}, std::nullopt});
  host.Replay({"https://a.example/", 200, {}, std::nullopt});
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

TEST(BrowserHost, HandlerIdsAreDistinctAcrossEvents) {
  FakeBrowserHost host;
  int responses = 0;
  const auto a = host.AddSourceChangedHandler([] {});
  const auto b = host.AddResponseHandler([&](BrowserResponse&) { ++responses; });
  EXPECT_NE(a, b);
  // If ids from different event kinds could collide, this would drop the response handler and
  // responses would stay 0.
  host.RemoveHandler(a);
  host.Replay({"https://a.example/", 200, {}, std::nullopt});
  EXPECT_EQ(responses, 1);
}

TEST(FakeBrowserHost, CompletesScriptsOnlyFromItsLoop) {
  FakeBrowserHost host;
  host.scriptResults = [](const std::string& script) {
    return ScriptResult{0, "", script == "1+1" ? "2" : "null"};
  };
  std::vector<std::string> results;
  host.RunScript("1+1", [&](ScriptResult r) { results.push_back(r.json); });
  host.RunScript("throw 1", [&](ScriptResult r) { results.push_back(r.json); });
  // Both callbacks run only from RunPending, in the order the scripts were given.
  EXPECT_TRUE(results.empty());
  host.RunPending();
  EXPECT_EQ(results, (std::vector<std::string>{"2", "null"}));
}

}  // namespace
}  // namespace trawlbox
