// Every shop's results table run through the real engine: tests/shops/<shop>/results.json
// lists the shop's cases, each a page (<case>.html beside the table), optionally with the
// answers of the shop's data interfaces that the page receives (<case>.answers.json: page
// variable -> the interface's answer; for the comment list request, the request's "data"
// parameter), served from the loopback site in the interface's place and injected by the
// real response observer (an answer given as a text is served as it is); the result the shop's
// script gives for it, and what a capture of the page by the capture engine ends with and leaves in
// the save location. A case runs in the real WebKitGTK view from a loopback site: the script alone
// first (its result, and what the page records some time later), then the page loaded again and
// captured by the engine with every category and the JSON record, its downloads fetched by libcurl
// from the loopback site. The tests are named "ShopResults.<Shop>/<case>". Runs under Xvfb.
//
// A table case's members:
//   name     the case, and its page's file name without ".html"
//   kind     "product", "comments" or "qrcode" (which of the shop's scripts runs)
//   about    what the case shows (for the reader)
//   result   the script's whole result (objects compare as values: absent and null differ;
//            a JPEG data address stands as "<JPEG data address>"), or
//   has      members the result must have, with these values, and
//   lacks    members it must not have
//   later    {"script": ..., "result": ...}: a script whose result becomes this soon after
//   outcome  how the engine's capture ends: "completed", "refused no-product-data", ...
//   files    the files the capture leaves, relative to the save location, sorted
// In a page, "{origin}" stands for the loopback site ("http://127.0.0.1:<port>", which serves
// "/qr.png") and "@OTHER_ORIGIN@" for a second one of another origin.
// QR code cases run the script alone: the engine runs it only inside a product capture.
// TRAWLBOX_UPDATE_RESULTS=1 writes what the engine gave into "outcome" and "files" of the
// tables (review the difference before keeping it).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/browser/ViewContentFilter.h"
#include "app/browser/WebKitBrowserHost.h"
#include "app/gtk/MainThreadCall.h"
#include "capture/CaptureEngine.h"
#include "capture/DownloadWorker.h"
#include "capture/download/CurlDownloader.h"
#include "capture/pagedata/ResponseObserver.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/ShopRegistry.h"
#include "capture/shops/ViewContentRules.h"
#include "tests/gui/BrowserTestView.h"
#include "tests/gui/LoopbackSite.h"

namespace trawlbox {
namespace {

namespace fs = std::filesystem;
using Table = nlohmann::ordered_json;
using testing::BrowserTestView;
using testing::LoopbackSite;
using testing::NavigateAndWait;
using testing::RunScriptAndWait;
using testing::RunUntil;

constexpr std::string_view kJpegDataPrefix = "data:image/jpeg;base64,";
constexpr std::string_view kJpegDataStandIn = "<JPEG data address>";

fs::path ShopFolder(const Shop& shop) {
  return fs::path(TRAWLBOX_SOURCE_DIR) / "tests" / "shops" / std::string(shop.key);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The shop as test names show it: its key with a capital.
std::string ShopTestName(const Shop& shop) {
  std::string name(shop.key);
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
  return name;
}

void StandInForJpegData(nlohmann::json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.starts_with(kJpegDataPrefix) && text.size() > kJpegDataPrefix.size()) {
      value = kJpegDataStandIn;
    }
  } else if (value.is_structured()) {
    for (auto& member : value) StandInForJpegData(member);
  }
}

// Fetches every http(s) address from the loopback site instead, under "/files/<host><path>":
// the downloads are real transfers, and no test reaches another host.
class LoopbackDownloader final : public Downloader {
 public:
  explicit LoopbackDownloader(std::string origin) : origin_(std::move(origin)) {}
  void Fetch(std::span<const Transfer> transfers, const Finished& finished) override {
    std::vector<Transfer> local(transfers.begin(), transfers.end());
    for (Transfer& transfer : local) {
      for (std::string& address : transfer.addresses) {
        for (std::string_view scheme : {"https://", "http://"}) {
          if (address.starts_with(scheme)) {
            address = origin_ + "/files/" + address.substr(scheme.size());
            break;
          }
        }
      }
    }
    curl_.Fetch(local, finished);
  }
  std::int64_t MaxFileBytes() const override { return curl_.MaxFileBytes(); }

 private:
  std::string origin_;
  CurlDownloader curl_;
};

class QuietProgress final : public ProgressSink {
 public:
  void ReportProgress(int, int) override {}
  void CloseProgressDialog() override {}
};

// Messages of the worker and its QR step: answered, not shown (the outcome says what failed).
class QuietMessages final : public MessageBoxHost {
 public:
  MessageAnswer Show(const Message& message) override {
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
};

// Runs the QR script in the view on the main thread, as the window does.
class ViewQrRunner final : public QrScriptRunner {
 public:
  explicit ViewQrRunner(BrowserHost& host) : host_(host) {}
  void RunQrScript(const std::string& script, Completion completion) override {
    auto* call =
        new std::function<void()>([&host = host_, script, completion = std::move(completion)] {
          host.RunScript(script, [completion](ScriptResult result) {
            QuietMessages messages;
            completion(result, messages);
          });
        });
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
          (*run)();
          return G_SOURCE_REMOVE;
        },
        call);
  }

 private:
  BrowserHost& host_;
};

class KeptEnd final : public CaptureEvents {
 public:
  void Ended(const CaptureOutcome& outcome) override { ended = outcome; }
  std::optional<CaptureOutcome> ended;
};

std::string OutcomeText(const CaptureOutcome& outcome) {
  std::string text(OutcomeKindName(outcome.kind));
  if (outcome.refusal != RefusalCode::None)
    text += " " + std::string(RefusalCodeName(outcome.refusal));
  return text;
}

std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Lines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

struct ResultCase {
  const Shop* shop;
  Table spec;
};

// The content rules of an unattended run's views, compiled once for the test program. The
// cases' pages name pictures and videos on hosts of no test (img.example, a shop's image
// host): with the rules the view leaves them alone, as a run's view does, instead of going out
// for them (they held a page's load up for seconds). Null when WebKit refused the rules.
const ViewContentFilter* UnattendedFilter() {
  static const std::shared_ptr<ViewContentFilter> filter = [] {
    char folder[] = "/tmp/trawlbox-filters-XXXXXX";
    if (mkdtemp(folder) == nullptr) return std::shared_ptr<ViewContentFilter>();
    std::shared_ptr<ViewContentFilter> made;
    bool done = false;
    // The loopback sites stand for the shops' own sites, whose pictures a run's view loads
    // where a shop needs them (Tmall's QR code is drawn from one).
    nlohmann::json rules = nlohmann::json::parse(UnattendedViewRules());
    rules.push_back({{"trigger", {{"url-filter", "^https?://127\\.0\\.0\\.1[:/]"}}},
                     {"action", {{"type", "ignore-previous-rules"}}}});
    ViewContentFilter::Prepare(folder, rules.dump(),
                               [&](std::shared_ptr<ViewContentFilter> compiled) {
                                 made = std::move(compiled);
                                 done = true;
                               });
    RunUntil([&] { return done; }, std::chrono::seconds(60));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return made;
  }();
  return filter.get();
}

class ShopResultsTest : public ::testing::Test {
 public:
  explicit ShopResultsTest(ResultCase c) : case_(std::move(c)) {}

 protected:
  void TestBody() override;
  // Loads the case's page and hands it its data answers.
  void LoadPage();
  void CheckScriptResult();
  void CheckCapture();

  const Shop& shop() const { return *case_.shop; }
  std::string Name() const { return case_.spec.at("name").get<std::string>(); }
  fs::path CaseFile(const std::string& ending) const {
    return ShopFolder(shop()) / (Name() + ending);
  }

  ResultCase case_;
  LoopbackSite site_;
  LoopbackSite otherOrigin_;  // another port: another origin
  BrowserTestView window_;
  WebKitBrowserHost host_{window_.View()};
  std::unique_ptr<ResponseObserver> observer_;
  fs::path saveLocation_;
};

void ShopResultsTest::LoadPage() {
  const ViewContentFilter* filter = UnattendedFilter();
  ASSERT_NE(filter, nullptr) << "WebKit refused the unattended view's content rules";
  filter->ApplyTo(window_.View());
  const std::string page = ReadFile(CaseFile(".html"));
  ASSERT_FALSE(page.empty()) << CaseFile(".html");
  const std::string qrPicture =
      ReadFile(fs::path(TRAWLBOX_SOURCE_DIR) / "tests/e2e/fixtures/detail.tmall.com/qr.png");
  site_.Serve("/qr.png", {"image/png", qrPicture});
  otherOrigin_.Serve("/qr.png", {"image/png", qrPicture});
  // Whatever the capture downloads: the loopback site's picture.
  site_.ServeOthers({"image/png", qrPicture});
  std::string text = ReplaceAll(page, "@OTHER_ORIGIN@", otherOrigin_.Origin());
  text = ReplaceAll(text, "{origin}", site_.Origin());
  site_.Serve("/page.html", {"text/html; charset=utf-8", text});

  // The answers of the shop's data interfaces, served by the loopback site in their place.
  Table answers;
  if (fs::exists(CaseFile(".answers.json")))
    answers = Table::parse(ReadFile(CaseFile(".answers.json")));
  InterfaceOrigins origins;
  std::vector<std::string> fetches;  // scripts that make the page ask for the answers
  for (const auto& [variable, answer] : answers.items()) {
    const DataInterface* found = nullptr;
    for (const DataInterface& data : shop().interfaces) {
      if (data.variable == variable) found = &data;
    }
    ASSERT_NE(found, nullptr) << "no data interface of " << shop().key << " sets " << variable;
    origins[std::string(found->origin)] = site_.Origin();
    const std::string path(found->path);
    const std::string servedPath = path.substr(0, path.find('?'));
    const std::string address = nlohmann::json(site_.Origin() + path).dump();
    if (found->handling == AnswerHandling::CommentListRequest) {
      // The request itself carries what the page variable becomes, as its "data" parameter.
      fetches.push_back("fetch(" + address + " + (" + address + ".includes('?') ? '&' : '?') + " +
                        "'data=' + encodeURIComponent(" + nlohmann::json(answer.dump()).dump() +
                        "))");
      site_.Serve(servedPath, {"application/json", "{}"});
    } else {
      fetches.push_back("fetch(" + address + ")");
      site_.Serve(servedPath, {"application/json",
                               answer.is_string() ? answer.get<std::string>() : answer.dump()});
    }
  }
  observer_.reset();
  if (!fetches.empty()) {
    observer_ = std::make_unique<ResponseObserver>(
        host_, [](const ScriptResult& r) { ADD_FAILURE() << "injection failed: " << r.json; },
        origins);
  }
  ASSERT_TRUE(NavigateAndWait(host_, site_.Address("/page.html")));
  if (fetches.empty()) return;
  for (const std::string& fetch : fetches) ASSERT_TRUE(RunScriptAndWait(host_, fetch + "; 0"));
  std::string check = "true";
  for (const auto& [variable, answer] : answers.items()) {
    check += " && typeof " + variable + " !== 'undefined'";
  }
  EXPECT_TRUE(RunUntil([&] {
    const auto seen = RunScriptAndWait(host_, check);
    return seen && seen->json == "true";
  })) << "the page never received its answers";
}

void ShopResultsTest::CheckScriptResult() {
  const Table& spec = case_.spec;
  const std::string kindName = spec.at("kind").get<std::string>();
  const ScriptKind kind = kindName == "product"    ? ScriptKind::Product
                          : kindName == "comments" ? ScriptKind::Comments
                                                   : ScriptKind::QrCode;
  const std::string_view script = EmbeddedScriptText(shop().site, kind);
  ASSERT_FALSE(script.empty()) << shop().key << " has no " << kindName << " script";
  const std::optional<ScriptResult> result = RunScriptAndWait(host_, std::string(script));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->errorCode, 0u);
  nlohmann::json actual = nlohmann::json::parse(result->json, nullptr, false);
  ASSERT_FALSE(actual.is_discarded()) << result->json;
  StandInForJpegData(actual);
  if (spec.contains("result")) {
    // Objects compare as values: member order is the engine's, absent and null differ.
    EXPECT_EQ(actual, nlohmann::json::parse(spec["result"].dump())) << actual.dump(2, ' ', false);
  }
  if (spec.contains("has")) {
    ASSERT_TRUE(actual.is_object()) << result->json;
    for (const auto& [member, value] : spec["has"].items()) {
      ASSERT_TRUE(actual.contains(member)) << member << " missing from " << result->json;
      EXPECT_EQ(actual[member], nlohmann::json::parse(value.dump())) << member;
    }
  }
  if (spec.contains("lacks")) {
    for (const auto& member : spec["lacks"]) {
      EXPECT_FALSE(actual.contains(member.get<std::string>())) << member << " in " << result->json;
    }
  }
  if (spec.contains("later")) {
    const std::string later = spec["later"].at("script").get<std::string>();
    const nlohmann::json expected = nlohmann::json::parse(spec["later"].at("result").dump());
    std::string seen;
    EXPECT_TRUE(RunUntil([&] {
      const std::optional<ScriptResult> now = RunScriptAndWait(host_, later);
      seen = now ? now->json : "<no completion>";
      return nlohmann::json::parse(seen, nullptr, false) == expected;
    })) << later
        << " gave " << seen;
  }
}

void ShopResultsTest::CheckCapture() {
  const std::string kindName = case_.spec.at("kind").get<std::string>();
  if (kindName == "qrcode") return;
  LoadPage();
  if (HasFatalFailure()) return;

  char folderTemplate[] = "/tmp/trawlbox-results-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  saveLocation_ = folderTemplate;

  const ScriptTable scripts;
  std::vector<std::thread> workers;
  // Workers still running: their downloads are answered from this thread's main loop, so it
  // turns while they are waited for.
  auto running = std::make_shared<std::atomic<int>>(0);
  const std::string origin = site_.Origin();
  CaptureEngine engine(
      CaptureEnginePorts{
          .browser = host_,
          .schedule = &RunOnMainLoopAfter,
          .videoPlaylist = nullptr,
          .startWorker =
              [&workers, running, origin](CaptureJob job, std::function<void(WorkerEnd)> ended) {
                ++*running;
                workers.emplace_back([job = std::move(job), ended = std::move(ended), running,
                                      origin] {
                  QuietProgress progress;
                  QuietMessages messages;
                  LoopbackDownloader downloader(origin);
                  const WorkerEnd end = RunDownloadWorker(
                      job, WorkerPorts{.progress = progress,
                                       .messages = messages,
                                       .downloader = downloader,
                                       .timing = {.tmallQrDelay = std::chrono::milliseconds(100)}});
                  ended(end);
                  --*running;
                });
                return true;
              },
          .qrRunner = [this](const std::string&) -> std::shared_ptr<QrScriptRunner> {
            return std::make_shared<ViewQrRunner>(host_);
          },
      },
      scripts);
  CaptureRequest request;
  request.kind = kindName == "comments" ? CaptureKind::Comments : CaptureKind::Product;
  // The page is the shop's as far as the engine can tell: it is captured as the shop's.
  request.address = std::string(shop().exampleAddress);
  request.options = CaptureOptions{.mainPictures = true,
                                   .skuPictures = true,
                                   .detailPictures = true,
                                   .mainVideo = true,
                                   .specParameters = true,
                                   .saveLocation = saveLocation_.string(),
                                   .subfolderRule = "",
                                   .writeJson = true};
  auto events = std::make_shared<KeptEnd>();
  engine.Start(request, events);
  const bool ended = RunUntil([&] { return events->ended.has_value(); }, std::chrono::seconds(60));
  const bool workersDone = RunUntil([&] { return *running == 0; }, std::chrono::seconds(60));
  for (std::thread& worker : workers) {
    if (workersDone) {
      worker.join();
    } else {
      worker.detach();  // it holds nothing of the test's
    }
  }
  ASSERT_TRUE(ended) << "the capture did not end";
  ASSERT_TRUE(workersDone) << "the download worker did not end";

  const std::string outcome = OutcomeText(*events->ended);
  const std::vector<std::string> files = FilesUnder(saveLocation_);
  fs::remove_all(saveLocation_);
  if (std::getenv("TRAWLBOX_UPDATE_RESULTS") != nullptr) {
    const fs::path tablePath = ShopFolder(shop()) / "results.json";
    Table table = Table::parse(ReadFile(tablePath));
    for (Table& entry : table["cases"]) {
      if (entry["name"] != Name()) continue;
      entry["outcome"] = outcome;
      entry["files"] = files;
    }
    std::ofstream(tablePath) << table.dump(2, ' ', false) << "\n";
    return;
  }
  EXPECT_EQ(outcome, case_.spec.value("outcome", std::string("<none in the table>")));
  // One file a line: a difference shows as lines of names.
  EXPECT_EQ(Lines(files), Lines(case_.spec.value("files", std::vector<std::string>{})));
}

void ShopResultsTest::TestBody() {
  LoadPage();
  if (HasFatalFailure()) return;
  CheckScriptResult();
  if (HasFatalFailure()) return;
  CheckCapture();
}

// Registers one test per case of every shop's table; a table that cannot be read is one
// failing test of its own.
class TableFailure final : public ::testing::Test {
 public:
  explicit TableFailure(std::string why) : why_(std::move(why)) {}
  void TestBody() override { FAIL() << why_; }

 private:
  std::string why_;
};

const bool kRegistered = [] {
  for (const Shop& shop : kShops) {
    const fs::path path = ShopFolder(shop) / "results.json";
    const Table table = Table::parse(ReadFile(path), nullptr, false);
    if (table.is_discarded() || !table.contains("cases") || !table["cases"].is_array()) {
      const std::string why = path.string() + " is missing or no table of cases";
      ::testing::RegisterTest("ShopResults", (ShopTestName(shop) + "/table").c_str(), nullptr,
                              nullptr, __FILE__, __LINE__,
                              [why]() -> ::testing::Test* { return new TableFailure(why); });
      continue;
    }
    for (const Table& entry : table["cases"]) {
      const std::string name = ShopTestName(shop) + "/" + entry.value("name", std::string("?"));
      ResultCase c{&shop, entry};
      ::testing::RegisterTest("ShopResults", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [c]() -> ::testing::Test* { return new ShopResultsTest(c); });
    }
  }
  return true;
}();

}  // namespace
}  // namespace trawlbox
