// The browser seam on the real WebKitGTK, against a site on 127.0.0.1. Runs under Xvfb.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/browser/WebKitBrowserHost.h"
#include "capture/pagedata/ResponseObserver.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace trawlbox {
namespace {

using namespace std::chrono_literals;
using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::NavigateAndWait;
using testing::RunFor;
using testing::RunScriptAndWait;
using testing::RunUntil;

const std::string kHtml = "text/html; charset=utf-8";
const std::string kJson = "application/json";

// The shops' interfaces, served by the loopback site under a path of their own.
InterfaceOrigins LoopbackOrigins(const LoopbackSite& site) {
  return {{"https://h5api.m.taobao.com", site.Address("/taobao")},
          {"https://h5api.m.tmall.com", site.Address("/tmall")},
          {"https://thor.weidian.com", site.Address("/weidian")},
          {"https://api.m.jd.com", site.Address("/jd")},
          {"https://api.m.jd.hk", site.Address("/jdhk")}};
}

const std::string kItemDataQuery =
    "/taobao/h5/mtop.taobao.pcdetail.data.get/1.0/?jsv=2.7.2&callback=mtopjsonppcdetail1";
const std::string kDescQuery = "/weidian/detail/getDetailDesc/1.0?param=%7B%22id%22%3A1%7D";
const std::string kSkuQuery = "/weidian/detail/getItemSkuInfo/1.0?param=%7B%22id%22%3A1%7D";
const std::string kWareQuery =
    "/jd/?appid=pc-item-soa&functionId=pc_detailpage_wareBusiness&client=pc";
const std::string kCommentsQuery =
    "/tmall/h5/mtop.alibaba.review.list.for.new.pc.detail/1.0/"
    "?jsv=2.7.4&data=%7B%22itemId%22%3A%22600%22%2C%22pageNum%22%3A3%7D";
const std::string kPlaylistQuery = "/video/u/1/main.m3u8?auth_key=1700000000-0-0-abc";

// A product page that loads one JSONP answer (a script), one XHR answer, one fetch answer,
// a playlist through XHR, a comment list request through XHR, and one hostile XHR answer
// that is code, not data.
const std::string kItemPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>item</title>
<script>
var pageGlobal = 7;
function mtopjsonppcdetail1(answer) { window.jsonpCalled = true; }
</script>
<script src=")" + kItemDataQuery +
                              R"("></script>
</head><body><img src="/picture.png">
<script>
function get(address, done) {
  var xhr = new XMLHttpRequest();
  xhr.open('GET', address);
  xhr.onload = done || null;
  xhr.send();
}
get(')" + kDescQuery + R"(');
get(')" + kSkuQuery + R"(');
get(')" + kPlaylistQuery + R"(');
get(')" + kCommentsQuery + R"(');
fetch(')" + kWareQuery + R"(').then(function (r) { return r.json(); })
  .then(function (j) { window.pageReadWare = j.price.p; });
</script></body></html>)";

const std::string kItemTitle = "测试商品 😀 \"quoted\"";

std::string ItemDataAnswer() {
  nlohmann::json payload = {{"api", "mtop.taobao.pcdetail.data.get"},
                            {"data", {{"item", {{"title", kItemTitle}, {"itemId", "600"}}}}},
                            {"padding", std::string(200, 'p')}};
  return "mtopjsonppcdetail1(" + payload.dump(-1, ' ', false) + ")";
}

const std::string kPlaylistBody =
    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nseg-0.ts?auth_key=a\n"
    "#EXTINF:10.0,\nseg-1.ts?auth_key=b\n#EXT-X-ENDLIST\n";

class WebKitBrowserHostTest : public testing::PageInViewTest<::testing::Test> {
 protected:
  void SetUp() override {
    site_.Serve("/plain.html", {kHtml,
                                "<!doctype html><title>plain</title>"
                                "<script>var pageGlobal = 7;</script><p>plain</p>"});
    site_.Serve("/other.html", {kHtml, "<!doctype html><title>other</title><p>other</p>"});
    site_.Serve("/item.html", {kHtml, kItemPage});
    site_.Serve("/picture.png", {"image/png", "not really a picture"});
    site_.Serve("/taobao/h5/mtop.taobao.pcdetail.data.get/1.0/",
                {"application/javascript", ItemDataAnswer()});
    site_.Serve("/weidian/detail/getDetailDesc/1.0",
                {kJson, R"({"status":{"code":0},"result":{"desc":"图文详情"}})"});
    site_.Serve("/weidian/detail/getItemSkuInfo/1.0",
                {kJson, "window.pwned = 1; ({\"result\": {\"sku\": 1}})"});
    site_.Serve("/jd/", {kJson, R"({"price":{"p":"9.90"},"wareInfo":{"name":"京东"}})"});
    site_.Serve("/tmall/h5/mtop.alibaba.review.list.for.new.pc.detail/1.0/",
                {kJson, R"({"ret":["SUCCESS"]})"});
    site_.Serve("/video/u/1/main.m3u8", {"application/vnd.apple.mpegurl", kPlaylistBody});
  }

  std::string Json(const std::string& script) {
    const std::optional<ScriptResult> result = RunScriptAndWait(*host_, script);
    if (!result) return "<no completion>";
    if (result->errorCode != 0) return "<error " + result->errorDescription + ">";
    return result->json;
  }
};

TEST_F(WebKitBrowserHostTest, ShopAnswersBecomePageVariablesAndThePlaylistIsRecorded) {
  std::vector<ScriptResult> injectionFailures;
  ResponseObserver observer(
      *host_, [&](const ScriptResult& r) { injectionFailures.push_back(r); },
      LoopbackOrigins(site_));
  // Per address, where each report came from: the resource carries every header of the
  // answer ("R"), the page script only its content type ("P").
  std::map<std::string, std::string> reports;
  host_->AddResponseHandler([&](BrowserResponse& r) {
    reports[r.RequestAddress()] += r.HasHeader("Cache-Control") ? "R" : "P";
  });

  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/item.html")));
  const std::string ready =
      "[typeof taobao_config, typeof weidian_item_config, typeof jingdong_config,"
      " typeof tmall_review_page, window.pageReadWare]";
  const std::string expectedReady = R"(["object","object","object","object","9.90"])";
  ASSERT_TRUE(RunUntil([&] {
    return Json(ready) == expectedReady && observer.Playlist().has_value();
  })) << Json(ready)
      << " playlist " << observer.Playlist().has_value();

  // The JSONP answer came through the script's data, the rest through the page script.
  EXPECT_EQ(Json("taobao_config.data.item.title"), nlohmann::json(kItemTitle).dump(-1, ' ', false));
  EXPECT_EQ(Json("window.jsonpCalled"), "true");
  EXPECT_EQ(Json("weidian_item_config.result.desc"), "\"图文详情\"");
  EXPECT_EQ(Json("jingdong_config.wareInfo.name"), "\"京东\"");
  EXPECT_EQ(Json("tmall_review_page.pageNum"), "3");
  EXPECT_EQ(observer.Playlist(), (VideoPlaylist{site_.Address(kPlaylistQuery), kPlaylistBody}));
  // The answer that is code was neither run nor assigned.
  EXPECT_EQ(Json("[typeof weidian_sku_config, typeof pwned]"), R"(["undefined","undefined"])");
  EXPECT_TRUE(injectionFailures.empty());

  // Every response arrives once, with its full address, including the answers that two
  // sources know of; give late duplicates time to show. (The engine may fetch a picture
  // twice: each of its responses counts.)
  RunFor(1500ms);
  const auto pathOf = [](const std::string& query) { return query.substr(0, query.find('?')); };
  for (const std::string& query :
       {kItemDataQuery, kDescQuery, kSkuQuery, kWareQuery, kCommentsQuery, kPlaylistQuery}) {
    EXPECT_EQ(site_.Requests(pathOf(query)), 1) << query;
    EXPECT_EQ(reports[site_.Address(query)].size(), 1u)
        << query << " " << reports[site_.Address(query)];
  }
  for (const std::string path : {"/item.html", "/picture.png"}) {
    EXPECT_GE(site_.Requests(path), 1) << path;
    EXPECT_EQ(reports[site_.Address(path)].size(), static_cast<std::size_t>(site_.Requests(path)))
        << path;
  }
}

// The engine keeps no data of media resources and no page script sees them: a playlist that
// a <video> element loads itself is still recorded.
TEST_F(WebKitBrowserHostTest, PlaylistOfAVideoElementIsRecorded) {
  ResponseObserver observer(*host_, nullptr, LoopbackOrigins(site_));
  site_.Serve("/video.html", {kHtml,
                              "<!doctype html><video muted autoplay "
                              "src=\"/media/v/main.m3u8?auth_key=2-0-0-def\"></video>"});
  site_.Serve("/media/v/main.m3u8", {"application/vnd.apple.mpegurl", kPlaylistBody});
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/video.html")));
  ASSERT_TRUE(RunUntil([&] { return observer.Playlist().has_value(); }))
      << "playlist requests: " << site_.Requests("/media/v/main.m3u8");
  EXPECT_EQ(observer.Playlist(),
            (VideoPlaylist{site_.Address("/media/v/main.m3u8?auth_key=2-0-0-def"), kPlaylistBody}));
}

// Nothing longer than the body limit is held: an answer the page forwards, a playlist the host
// downloads again, or a script result.
TEST_F(WebKitBrowserHostTest, NothingOverTheBodyLimitIsDelivered) {
  ResponseObserver observer(*host_, nullptr, LoopbackOrigins(site_));
  std::map<std::string, std::optional<std::size_t>> bodies;  // body length, or no body
  host_->AddResponseHandler([&](BrowserResponse& r) {
    const std::string address = r.RequestAddress();
    r.FetchBody([&bodies, address](std::optional<std::string> body) {
      bodies[address] = body ? std::optional<std::size_t>(body->size()) : std::nullopt;
    });
  });
  site_.Serve("/jd/", {kJson, "{\"p\":\"" + std::string(kMaxBodyBytes, 'x') + "\"}"});
  site_.Serve("/media/v/main.m3u8",
              {"application/vnd.apple.mpegurl", kPlaylistBody + std::string(kMaxBodyBytes, '#')});
  // The description answer is asked for once the big answer has arrived.
  site_.Serve("/big.html", {kHtml, R"(<!doctype html>
<video muted autoplay src="/media/v/main.m3u8?auth_key=2-0-0-def"></video>
<script>
var big = new XMLHttpRequest();
big.open('GET', ')" + kWareQuery + R"(');
big.onload = function () {
  var small = new XMLHttpRequest();
  small.open('GET', ')" + kDescQuery + R"(');
  small.send();
};
big.send();
</script>)"});
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/big.html")));
  const std::string playlist = site_.Address("/media/v/main.m3u8?auth_key=2-0-0-def");
  ASSERT_TRUE(RunUntil(
      [&] { return bodies.contains(site_.Address(kDescQuery)) && bodies.contains(playlist); }));
  EXPECT_FALSE(bodies.contains(site_.Address(kWareQuery)));
  EXPECT_EQ(bodies[playlist], std::nullopt);
  EXPECT_FALSE(observer.Playlist());

  const auto resultLength = [&](std::size_t characters) {
    const std::optional<ScriptResult> result =
        RunScriptAndWait(*host_, "'x'.repeat(" + std::to_string(characters) + ")");
    return result ? result->json.size() : 0;
  };
  EXPECT_EQ(resultLength(kMaxBodyBytes - 2), kMaxBodyBytes);  // the quotes make up the rest
  EXPECT_EQ(resultLength(kMaxBodyBytes - 1), std::string("null").size());
}

TEST_F(WebKitBrowserHostTest, ResponsesCarryStatusHeadersAndBodies) {
  struct Seen {
    int status;
    std::optional<std::string> contentType;
    std::optional<std::string> body;
  };
  std::map<std::string, Seen> seen;
  host_->AddResponseHandler([&](BrowserResponse& r) {
    const std::string address = r.RequestAddress();
    seen[address] = {r.StatusCode(), r.HeaderValue("content-type"), std::nullopt};
    EXPECT_EQ(r.HasHeader("Content-Type"), r.HeaderValue("Content-Type").has_value());
    r.FetchBody([&seen, address](std::optional<std::string> body) { seen[address].body = body; });
  });
  site_.Serve("/missing.html", {kHtml, "<p>gone</p>", 404});
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/missing.html")));
  const std::string address = site_.Address("/missing.html");
  ASSERT_TRUE(RunUntil([&] { return seen.count(address) && seen[address].body.has_value(); }));
  EXPECT_EQ(seen[address].status, 404);
  EXPECT_EQ(seen[address].contentType, kHtml);
  EXPECT_EQ(seen[address].body, "<p>gone</p>");
}

TEST_F(WebKitBrowserHostTest, ScriptResultsAreJsonText) {
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/plain.html")));
  struct Case {
    std::string script;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"throw new Error('boom')", "null"},
      {"'abc'", "\"abc\""},
      {"'😀 注入'", "\"😀 注入\""},
      {"undefined", "null"},
      {"", "null"},
      {"(function () {})", "null"},
      {"var cyclic = {}; cyclic.self = cyclic; cyclic", "null"},
      {"({itemId: '1', skuNames: ['红', null], gone: undefined, list: [1,,3]})",
       R"({"itemId":"1","list":[1,null,3],"skuNames":["红",null]})"},
      {"pageGlobal * 6", "42"},
      {"document.title", "\"plain\""},
      {"1; 2; 'last'", "\"last\""},
  };
  for (const Case& c : cases) {
    const std::optional<ScriptResult> result = RunScriptAndWait(*host_, c.script);
    ASSERT_TRUE(result) << c.script;
    EXPECT_EQ(result->errorCode, 0u) << c.script;
    // Members keep their names; their order is the engine's, so objects compare as values.
    EXPECT_EQ(nlohmann::json::parse(result->json, nullptr, false), nlohmann::json::parse(c.json))
        << c.script << " gave " << result->json;
  }
}

TEST_F(WebKitBrowserHostTest, GlobalsLiveAsLongAsTheirDocument) {
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/plain.html")));
  EXPECT_EQ(Json("var madeByScript = 41; madeByScript + 1"), "42");
  EXPECT_EQ(Json("madeByScript"), "41");
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/other.html")));
  EXPECT_EQ(Json("typeof madeByScript"), "\"undefined\"");
}

TEST_F(WebKitBrowserHostTest, NavigationEventsAndHistory) {
  std::vector<std::string> events;
  host_->AddNavigationStartedHandler([&] { events.push_back("started"); });
  host_->AddSourceChangedHandler([&] { events.push_back("source " + host_->DocumentAddress()); });
  host_->AddNavigationCompletedHandler(
      [&](bool ok) { events.push_back(ok ? "completed" : "failed"); });
  int historyChanges = 0;
  host_->AddHistoryChangedHandler([&] { ++historyChanges; });

  EXPECT_FALSE(host_->Navigate("not an address"));
  EXPECT_FALSE(host_->Navigate(""));
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/plain.html")));
  EXPECT_EQ(events, (std::vector<std::string>{"started", "source " + site_.Address("/plain.html"),
                                              "completed"}));
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/other.html")));
  EXPECT_EQ(host_->DocumentAddress(), site_.Address("/other.html"));
  EXPECT_TRUE(RunUntil([&] { return host_->CanGoBack(); }));
  EXPECT_FALSE(host_->CanGoForward());
  EXPECT_GE(historyChanges, 2);

  events.clear();
  host_->GoBack();
  ASSERT_TRUE(RunUntil([&] { return !events.empty() && events.back() == "completed"; }));
  EXPECT_EQ(host_->DocumentAddress(), site_.Address("/plain.html"));
  EXPECT_TRUE(host_->CanGoForward());
  host_->GoForward();
  ASSERT_TRUE(RunUntil([&] { return host_->DocumentAddress() == site_.Address("/other.html"); }));

  // A refused connection still completes the navigation, unsuccessfully.
  std::string nowhere;
  {
    LoopbackSite closed;
    nowhere = closed.Address("/x");
  }
  bool success = true;
  ASSERT_TRUE(NavigateAndWait(*host_, nowhere, &success));
  EXPECT_FALSE(success);
}

TEST_F(WebKitBrowserHostTest, MoveFocusPutsTheKeyboardInTheView) {
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/plain.html")));
  gtk_widget_grab_focus(window_.Button());
  ASSERT_TRUE(gtk_widget_is_focus(window_.Button()));
  host_->MoveFocus(FocusReason::Next);
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(window_.View())));
  gtk_widget_grab_focus(window_.Button());
  host_->MoveFocus(FocusReason::Previous);
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(window_.View())));
}

TEST_F(WebKitBrowserHostTest, CompletionsOfADestroyedHostNeverRun) {
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/plain.html")));
  int completions = 0;
  host_->RunScript("1", [&](ScriptResult) { ++completions; });
  host_->RunScript("new Promise(function () {})", [&](ScriptResult) { ++completions; });
  host_.reset();
  // Nothing may run: a short run of the loop gives a late completion the chance to.
  RunFor(500ms);
  EXPECT_EQ(completions, 0);

  // A new host on the same view works, and the old one left nothing behind.
  host_ = std::make_unique<WebKitBrowserHost>(window_.View());
  EXPECT_EQ(Json("2"), "2");
}

// The page sends its answers to the program in batches (those of one task of its event loop
// together). Each answer is reported once: answers in sequence in their order, and a burst of
// answers arriving together (on loopback, mostly in one batch) all of them.
TEST_F(WebKitBrowserHostTest, ForwardedAnswersArriveOnceAndInOrder) {
  ResponseObserver observer(*host_, nullptr, LoopbackOrigins(site_));
  std::vector<int> seen;
  host_->AddResponseHandler([&](BrowserResponse& r) {
    const std::string& address = r.RequestAddress();
    const std::size_t at = address.find("getDetailDesc/1.0?n=");
    if (at != std::string::npos) seen.push_back(std::stoi(address.substr(at + 20)));
  });
  site_.Serve("/many.html", {kHtml, R"(<!doctype html><title>many</title><script>
function get(n, then) {
  var xhr = new XMLHttpRequest();
  xhr.open('GET', '/weidian/detail/getDetailDesc/1.0?n=' + n);
  xhr.onload = then || null;
  xhr.send();
}
function inSequence(n) {
  if (n <= 5) { get(n, function () { inSequence(n + 1); }); return; }
  for (var burst = 6; burst <= 25; burst++) get(burst);
}
inSequence(1);
</script>)"});
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/many.html")));
  ASSERT_TRUE(RunUntil([&] { return seen.size() >= 25; }));
  RunFor(200ms);  // nothing more arrives: no answer is reported twice
  ASSERT_EQ(seen.size(), 25u);
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  std::sort(seen.begin() + 5, seen.end());
  for (int i = 5; i < 25; ++i) EXPECT_EQ(seen[i], i + 1);
}

// The answer channel is open to the page's own code: a page that sends one big answer
// 3000 times in one message costs the program one copy, not 3000, and the answer is reported
// once. The answer is 2 MiB: read once per reference, the batch's first 256 answers would
// spend the document's answer budget (kMaxAnswerBytesPerDocument) and the marker sent after
// them would be refused. A bigger answer proves no more and only slows the page: with 30 MiB
// it took over 20 s to load on a loaded machine, while the program read the batch in 1.5 s.
TEST_F(WebKitBrowserHostTest, ABatchOfOneAnswerManyTimesIsReadOnce) {
  ResponseObserver observer(*host_, nullptr, LoopbackOrigins(site_));
  const std::string ware = site_.Address(kWareQuery);
  const std::string marker = site_.Address(kDescQuery);
  int wareReports = 0;
  bool markerSeen = false;
  host_->AddResponseHandler([&](BrowserResponse& r) {
    if (r.RequestAddress() == ware) ++wareReports;
    if (r.RequestAddress() == marker) markerSeen = true;
  });
  site_.Serve("/flood.html", {kHtml, R"(<!doctype html><title>flood</title><script>
var channel = null;
for (var i = 1; i < 10000 && !channel; i++) {
  channel = window.webkit.messageHandlers['trawlboxAnswers' + i] || null;
}
var big = {url: ')" + ware + R"(', status: 200, type: 'application/json',
           body: '{"p":"' + 'x'.repeat(2 * 1024 * 1024) + '"}'};
var batch = [];
for (var n = 0; n < 3000; n++) batch.push(big);
channel.postMessage(batch);
channel.postMessage([{url: ')" + marker + R"(', status: 200, type: 'application/json',
                      body: '{"marker":1}'}]);
</script>)"});
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/flood.html")));
  ASSERT_TRUE(RunUntil([&] { return markerSeen; })) << "the flood held the program up";
  EXPECT_EQ(wareReports, 1);
}

TEST_F(WebKitBrowserHostTest, DetachedObserverLeavesNoForwardingBehind) {
  { ResponseObserver observer(*host_, nullptr, LoopbackOrigins(site_)); }
  ASSERT_TRUE(NavigateAndWait(*host_, site_.Address("/plain.html")));
  // The XHR wrapper is not installed: the page's own XMLHttpRequest is untouched.
  EXPECT_EQ(Json("XMLHttpRequest.prototype.open.toString().indexOf('[native code]') !== -1"),
            "true");
}

}  // namespace
}  // namespace trawlbox
