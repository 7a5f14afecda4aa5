// Load time of a page with and without the response observer; built and run by
// response_capture_bench.sh (see there). Prints one line per load and the medians.
// Usage: response_capture_bench [rounds]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/browser/WebKitBrowserHost.h"
#include "capture/pagedata/ResponseObserver.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace {

using trawlbox::testing::BrowserTestView;
using trawlbox::testing::LoopbackSite;

constexpr int kPictures = 200;
constexpr int kStyleSheets = 50;
constexpr int kScripts = 50;  // 300 subresources in all
constexpr int kAnswers = 50;  // XHR answers
// A product page asks a handful of the shop's data interfaces; the rest is ordinary traffic.
constexpr int kShopAnswersOfAShopPage = 5;

// The page sets its title to "done" once every subresource and every answer has arrived. The
// first `shopAnswers` XHR answers come from a shop interface the observer reads, the others
// from an ordinary address.
std::string BenchPage(int shopAnswers) {
  std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>loading</title>";
  for (int i = 0; i < kStyleSheets; ++i) {
    page += "<link rel=\"stylesheet\" href=\"/r/style" + std::to_string(i) + ".css\">";
  }
  for (int i = 0; i < kScripts; ++i) {
    page += "<script src=\"/r/script" + std::to_string(i) + ".js\"></script>";
  }
  page += "</head><body>";
  for (int i = 0; i < kPictures; ++i) {
    page += "<img src=\"/r/picture" + std::to_string(i) + ".png\">";
  }
  page += R"(<script>
var pending = )" +
          std::to_string(kAnswers + 1) + R"(, shop = )" + std::to_string(shopAnswers) + R"(;
function one() { if (--pending === 0) document.title = 'done'; }
window.addEventListener('load', one);
for (var i = 0; i < )" +
          std::to_string(kAnswers) + R"(; i++) {
  var xhr = new XMLHttpRequest();
  xhr.open('GET', (i < shop ? '/weidian/detail/getItemSkuInfo/1.0' : '/api/recommend') + '?param=' + i);
  xhr.onloadend = one;
  xhr.send();
}
</script></body></html>)";
  return page;
}

std::string SkuAnswer() {
  std::string answer = R"({"status":{"code":0},"result":{"skuInfos":[)";
  for (int i = 0; i < 40; ++i) {
    if (i > 0) answer += ",";
    answer += R"({"skuId":)" + std::to_string(100000 + i) + R"(,"price":"19.90","title":"规格 )" +
              std::to_string(i) + R"(","stock":12})";
  }
  return answer + "]}}";
}

void ServeBenchSite(LoopbackSite& site) {
  site.Serve("/shop.html", {"text/html; charset=utf-8", BenchPage(kShopAnswersOfAShopPage)});
  site.Serve("/worst.html", {"text/html; charset=utf-8", BenchPage(kAnswers)});
  for (int i = 0; i < kStyleSheets; ++i) {
    site.Serve("/r/style" + std::to_string(i) + ".css",
               {"text/css", ".c" + std::to_string(i) + " { color: #123456; }"});
  }
  for (int i = 0; i < kScripts; ++i) {
    site.Serve(
        "/r/script" + std::to_string(i) + ".js",
        {"application/javascript", "var s" + std::to_string(i) + " = " + std::to_string(i) + ";"});
  }
  for (int i = 0; i < kPictures; ++i) {
    site.Serve("/r/picture" + std::to_string(i) + ".png", {"image/png", std::string(600, 'p')});
  }
  site.Serve("/weidian/detail/getItemSkuInfo/1.0", {"application/json", SkuAnswer()});
  site.Serve("/api/recommend", {"application/json", SkuAnswer()});
}

// The bench site, served from a thread and main context of its own: a shop's server is another
// machine, so the program's work on its main loop must not hold up the answers as it would if
// the site shared that loop.
class SiteThread {
 public:
  SiteThread() {
    std::promise<std::string> origin;
    std::future<std::string> ready = origin.get_future();
    thread_ = std::thread([this, &origin] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      {
        LoopbackSite site;
        ServeBenchSite(site);
        loop_ = g_main_loop_new(context, FALSE);
        origin.set_value(site.Origin());
        g_main_loop_run(loop_);
      }
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    origin_ = ready.get();
  }
  ~SiteThread() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
  }
  std::string Address(const std::string& pathAndQuery) const { return origin_ + pathAndQuery; }

 private:
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::string origin_;
};

// Milliseconds from the navigation's start until the page's title is "done".
double LoadOnce(trawlbox::BrowserHost& host, WebKitWebView* view, const std::string& address) {
  // Leave the page first, so that each load starts from an empty document.
  host.Navigate("about:blank");
  trawlbox::testing::RunUntil([&] { return !webkit_web_view_is_loading(view); });
  const auto start = std::chrono::steady_clock::now();
  host.Navigate(address);
  const bool done = trawlbox::testing::RunUntil(
      [&] {
        const char* title = webkit_web_view_get_title(view);
        return title != nullptr && std::string(title) == "done";
      },
      std::chrono::seconds(60));
  if (!done) {
    std::fprintf(stderr, "the page did not finish loading\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  double without;
  double with;
  double pairedRatio;  // the median of each round's with / without
};

// Loads the page alternately without and with the observer; the medians of `rounds` pairs
// after two warm-up pairs.
Figures Measure(trawlbox::WebKitBrowserHost& host, WebKitWebView* view,
                const trawlbox::InterfaceOrigins& origins, const std::string& address,
                int shopAnswers, int rounds) {
  int observed = 0;
  const auto id = host.AddResponseHandler([&](trawlbox::BrowserResponse& r) {
    if (r.RequestAddress().find("getItemSkuInfo") != std::string::npos) ++observed;
  });
  std::vector<double> without, with;
  for (int round = -2; round < rounds; ++round) {
    const double plain = LoadOnce(host, view, address);
    double attached = 0;
    {
      trawlbox::ResponseObserver observer(host, nullptr, origins);
      observed = 0;
      attached = LoadOnce(host, view, address);
      // The page hands its last answers over in a task after the one that ended the load.
      trawlbox::testing::RunUntil([&] { return observed >= shopAnswers; },
                                  std::chrono::seconds(10));
      if (observed != shopAnswers) {
        std::fprintf(stderr, "the observer saw %d shop answers of %d\n", observed, shopAnswers);
        std::exit(1);
      }
    }
    if (round < 0) continue;
    without.push_back(plain);
    with.push_back(attached);
    std::printf("  round %2d: without %.1f ms, with observer %.1f ms\n", round + 1, plain,
                attached);
  }
  host.RemoveHandler(id);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < with.size(); ++i) ratios.push_back(with[i] / without[i]);
  return {Median(without), Median(with), Median(ratios)};
}

void Report(const char* name, int shopAnswers, int rounds, const Figures& f) {
  std::printf(
      "%s: %d subresources, %d XHR answers of which %d are read by the observer; "
      "%d rounds\n",
      name, kPictures + kStyleSheets + kScripts, kAnswers, shopAnswers, rounds);
  std::printf("  median without observer %.1f ms, with observer %.1f ms\n", f.without, f.with);
  std::printf("  ratio with / without: %.3f (target <= 1.05)\n", f.with / f.without);
  std::printf("  median of the rounds' ratios: %.3f (less swayed by drifts of the machine)\n",
              f.pairedRatio);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run -a\n");
    return 1;
  }
  SiteThread site;
  trawlbox::InterfaceOrigins origins;
  origins["https://thor.weidian.com"] = site.Address("/weidian");

  BrowserTestView window;
  trawlbox::WebKitBrowserHost host(window.View());
  std::printf("product page\n");
  const Figures shop = Measure(host, window.View(), origins, site.Address("/shop.html"),
                               kShopAnswersOfAShopPage, rounds);
  std::printf("worst case\n");
  const Figures worst =
      Measure(host, window.View(), origins, site.Address("/worst.html"), kAnswers, rounds);
  Report("product page", kShopAnswersOfAShopPage, rounds, shop);
  Report("worst case", kAnswers, rounds, worst);
  return 0;
}
