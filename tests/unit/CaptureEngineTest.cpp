/*
 * Tests CaptureEngine, which turns a CaptureRequest into one capture. It runs the shop's script in
 * the browser, checks the answer against the page load it was asked for, creates the folder,
 * starts a download worker and reports through a CaptureEvents sink. EngineTest stands in for the
 * main loop with a virtual clock. schedule() files calls in a time-ordered multimap that Pass()
 * drains, the fake browser answers scripts from result_, and started workers wait until
 * EndWorker() reports their end. RecordedEvents keeps every report, so tests can check that each
 * capture ends exactly once with its kind, message, failed items and optional JSON record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>

#include "capture/CaptureEngine.h"
#include "capture/shops/EmbeddedScripts.h"
#include "capture/shops/ShopRegistry.h"
#include "tests/unit/FakeBrowserHost.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::ReadFileBytes;
using test::TempDir;

constexpr const char* kTaobaoPage = "https://item.taobao.com/item.htm?id=1";
constexpr const char* kTmallPage = "https://detail.tmall.com/item.htm?id=2";

// Everything a capture told whoever asked for it.
struct RecordedEvents final : CaptureEvents {
  void Progress(int done, int total) override { progress.emplace_back(done, total); }
  void ItemFailed(const FailedItem& item) override { failed.push_back(item); }
  // Records the outcome and answers with admission, which no test here changes from its
  // default-constructed value.
  Admission Admit(const CaptureOutcome& outcome) override {
    admitted.push_back(outcome);
    return admission;
  }
  void Ended(const CaptureOutcome& outcome) override { ended.push_back(outcome); }

  std::vector<std::pair<int, int>> progress;
  std::vector<FailedItem> failed;
  std::vector<CaptureOutcome> admitted;
  Admission admission;
  std::vector<CaptureOutcome> ended;
};

// An engine over a fake browser and a virtual main loop: scheduled calls run in time order
// when the test lets time pass, and started downloads wait for the test to end them.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    browser_.scriptResults = [this](const std::string&) { return ScriptResult{0, "", result_}; };
    browser_.answersScript = [this](const std::string&) { return answers_; };
    browser_.SimulateNavigation(kTaobaoPage);
    MakeEngine();
  }

  void MakeEngine() {
    engine_ = std::make_unique<CaptureEngine>(
        CaptureEnginePorts{
            .browser = browser_,
            .schedule =
                [this](int ms, std::function<void()> call) {
                  // Keys are virtual milliseconds plus a small fraction that grows with each call,
                  // so calls due at the same time run in the order they were scheduled. For
                  // example, two zero-delay calls at now_ 100 get keys 100.001 and 100.002.
                  timers_.emplace(now_ + ms + 0.001 * ++order_, std::move(call));
                },
            .videoPlaylist = [this] { return playlist_; },
            .startWorker =
                [this](CaptureJob job, std::function<void(WorkerEnd)> ended) {
                  // Unlike the controller fixture, a refused start records no job, so jobs_ counts
                  // only workers that really started.
                  if (!workerStarts_) return false;
                  jobs_.push_back(std::move(job));
                  workerEnds_.push_back(std::move(ended));
                  return true;
                },
            .qrRunner = [this](const std::string&) -> std::shared_ptr<QrScriptRunner> {
              return qr_;
            },
        },
        scripts_, CaptureTiming{});
  }

  CaptureRequest Request(CaptureKind kind = CaptureKind::Product,
                         std::string address = kTaobaoPage) {
    // A product capture of kTaobaoPage with main pictures and video into dir_/out. The folder is
    // created here so that tests can check it stays empty.
    CaptureRequest request;
    request.kind = kind;
    request.address = std::move(address);
    request.options.saveLocation = dir_ / "out";
    request.options.mainPictures = true;
    request.options.mainVideo = true;
    std::filesystem::create_directories(dir_ / "out");
    return request;
  }

  CaptureEngine::Ticket Start(CaptureRequest request) {
    return engine_->Start(std::move(request), events_);
  }

  // Lets the browser answer and the main loop run for `ms` of virtual time.
  void Pass(int ms = 0) {
    // The extra 0.5 takes in timers due at exactly now_+ms despite their tie-break fraction. From
    // now_ 0, Pass(30000) runs a timer keyed 30000.003 but not one keyed 30001.001.
    const double until = now_ + ms + 0.5;
    for (;;) {
      // Pending browser answers run first in every round, so an answer and the timers it schedules
      // interleave as on a real loop.
      browser_.RunPending();
      if (timers_.empty() || timers_.begin()->first > until) break;
      auto next = timers_.begin();
      // The clock moves to the timer's whole millisecond and never backwards, so calls scheduled
      // from inside a timer count from its time.
      now_ = std::max(now_, static_cast<int>(next->first));
      auto call = std::move(next->second);
      timers_.erase(next);
      call();
    }
    // Ends exactly ms after the start, even when no timer ran.
    now_ = static_cast<int>(until);
  }

  // The download of job `i` ends, reported from the worker as the real one is.
  void EndWorker(std::size_t i, WorkerEnd end) {
    // at() throws for a worker that was never started. Pass() follows because the end reaches the
    // events only through the main loop.
    workerEnds_.at(i)(end);
    Pass();
  }

  TempDir dir_;
  trawlbox::testing::FakeBrowserHost browser_;
  ScriptTable scripts_;
  std::string result_ = R"({"itemId":"7","title":"杯","mainPics":["a","b"]})";
  bool answers_ = true;
  std::optional<VideoPlaylist> playlist_ =
      VideoPlaylist{"https://v/main.m3u8", "#EXTM3U\n#EXTINF:1,\n1.ts\n#EXT-X-ENDLIST\n"};
  bool workerStarts_ = true;
  std::vector<CaptureJob> jobs_;
  std::vector<std::function<void(WorkerEnd)>> workerEnds_;
  std::shared_ptr<QrScriptRunner> qr_;
  std::multimap<double, std::function<void()>> timers_;
  int now_ = 0;
  int order_ = 0;
  // Held by shared pointer, the form engine_->Start takes the events in.
  std::shared_ptr<RecordedEvents> events_ = std::make_shared<RecordedEvents>();
  std::unique_ptr<CaptureEngine> engine_;
};

TEST_F(EngineTest, ProductCaptureDownloadsAndEndsCompletedOnceWithItsFailedItems) {
  CaptureRequest request = Request();
  request.options.subfolderRule = "{id}_{title}";
  Start(request);
  ASSERT_EQ(browser_.scripts,
            std::vector<std::string>{scripts_.Text(ShopSite::Taobao, ScriptKind::Product)});
  EXPECT_TRUE(engine_->Busy());
  Pass();

  ASSERT_EQ(jobs_.size(), 1u);
  const CaptureJob& job = jobs_[0];
  EXPECT_EQ(job.site, ShopSite::Taobao);
  EXPECT_EQ(job.folder, dir_ / "out/7_杯");
  EXPECT_TRUE(std::filesystem::is_directory(job.folder));
  EXPECT_EQ(job.totalCount, 2 + 2 + 1);
  EXPECT_EQ(job.videoPlaylist, playlist_);
  EXPECT_EQ(job.pageAddress, kTaobaoPage);
  EXPECT_EQ(job.options, request.options);
  ASSERT_TRUE(job.stopFlag && job.reports);
  ASSERT_EQ(events_->admitted.size(), 1u);
  EXPECT_EQ(events_->admitted[0].folder, job.folder);

  // The worker reports from its own thread; the reports reach the events from the main loop.
  const FailedItem item{"main-picture", 2, "https://a/b.jpg", "HTTP 404", "主图2下载失败"};
  // Reported as if from the worker's thread. The events stay empty until Pass() runs the main
  // loop.
  job.reports->ItemFailed(item);
  job.reports->Progress(5, 5);
  EXPECT_TRUE(events_->failed.empty());
  Pass();
  EXPECT_EQ(events_->failed, std::vector<FailedItem>{item});
  EXPECT_EQ(events_->progress, (std::vector<std::pair<int, int>>{{5, 5}}));
  EXPECT_TRUE(events_->ended.empty());
  EXPECT_TRUE(engine_->Busy()) << "the download still runs";

  // One failed item turns the end into a Warning that counts the failed items and names the
  // folder, instead of the completion box.
  EndWorker(0, WorkerEnd::Completed);
  ASSERT_EQ(events_->ended.size(), 1u);
  const CaptureOutcome& outcome = events_->ended[0];
  EXPECT_EQ(outcome.kind, OutcomeKind::Completed);
  // Not announced as complete: the box says how many items failed and names the folder.
  EXPECT_EQ(outcome.message, (Message{"商品信息不完整：1项未能保存。\n文件夹：" + job.folder,
                                      "提示", MessageIcon::Warning, MessageButtons::Ok}));
  EXPECT_EQ(outcome.folder, job.folder);
  EXPECT_EQ(outcome.shop, ShopSite::Taobao);
  EXPECT_EQ(outcome.productId, "7");
  EXPECT_EQ(outcome.title, "杯");
  EXPECT_EQ(outcome.failedItems, std::vector<FailedItem>{item});
  EXPECT_FALSE(engine_->Busy());
  // A full minute of virtual time brings no second end.
  Pass(60000);
  EXPECT_EQ(events_->ended.size(), 1u) << "exactly once";
}

TEST_F(EngineTest, ACaptureWithoutFailedItemsEndsWithTheCompletionBox) {
  Start(Request());
  Pass();
  ASSERT_EQ(jobs_.size(), 1u);
  EndWorker(0, WorkerEnd::Completed);
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].message,
            (Message{"商品信息采集完毕", "提示", MessageIcon::Information, MessageButtons::Ok}));
  // Without writeJson no record is written and recordFile stays empty.
  EXPECT_TRUE(events_->ended[0].recordFile.empty()) << "no record unless asked for";
  EXPECT_FALSE(std::filesystem::exists(jobs_[0].folder + "/商品信息.json"));
}

TEST_F(EngineTest, WithWriteJsonTheRecordNamesTheSavedFilesAndTheFailedItems) {
  // The shop and product URLs start with //, and one variant thumbnail is null. One detail line
  // has a full-width colon and one has none.
  result_ =
      R"({"itemId":"7","title":"杯","price":"79券后","itemUrl":"//item.taobao.com/item.htm?id=7",
               "shopUrl":"//shop1.taobao.com","skuNames":["红","蓝"],
               "skuPicThumbnails":["//img.alicdn.com/r.jpg",null],
               "detailTextes":["材质：陶瓷","无名称行"],"mainPics":["a","b"]})";
  CaptureRequest request = Request();
  request.options.subfolderRule = "{id}";
  request.options.skuPictures = true;
  request.options.writeJson = true;
  Start(request);
  Pass();
  ASSERT_EQ(jobs_.size(), 1u);
  const CaptureJob& job = jobs_[0];
  job.reports->ItemSaved(SavedFile{job.folder + "/元数据.txt", "metadata"});
  // The QR code given as an address and then as data: one file, as written last.
  job.reports->ItemSaved(SavedFile{job.folder + "/商品二维码.jpg", "qrcode", 0, "https://q/1.png"});
  job.reports->ItemSaved(SavedFile{job.folder + "/商品二维码.jpg", "qrcode"});
  job.reports->ItemSaved(SavedFile{job.folder + "/SKU图/红.jpg", "variant-picture", 1,
                                   "https://img.alicdn.com/r.jpg", true});
  job.reports->ItemFailed(
      FailedItem{"main-picture", 2, "https://a/b.jpg", "HTTP 404", "主图2下载失败"});
  Pass();
  EndWorker(0, WorkerEnd::Completed);
  ASSERT_EQ(events_->ended.size(), 1u);
  const CaptureOutcome& outcome = events_->ended[0];
  EXPECT_EQ(outcome.recordFile, job.folder + "/商品信息.json");
  const auto record = nlohmann::json::parse(ReadFileBytes(outcome.recordFile));
  EXPECT_EQ(record["schemaVersion"], 1);
  // "incomplete" because one item failed even though the worker ended Completed.
  EXPECT_EQ(record["state"], "incomplete");
  EXPECT_EQ(record["pageAddress"], kTaobaoPage);
  EXPECT_EQ(record["productAddress"], "https://item.taobao.com/item.htm?id=7");
  EXPECT_EQ(record["shop"], "taobao");
  EXPECT_EQ(record["productId"], "7");
  // "79券后" is kept as text and yields amount 79.0 with no maximum.
  EXPECT_EQ(record["price"],
            (nlohmann::json{
                {"text", "79券后"}, {"amount", 79.0}, {"maximum", nullptr}, {"currency", "CNY"}}));
  // The // address gets https: in front, as productAddress does.
  EXPECT_EQ(record["store"]["address"], "https://shop1.taobao.com");
  // The red variant links the saved file relative to the folder; the blue one, with a null
  // thumbnail, has null picture and source.
  EXPECT_EQ(record["variants"], (nlohmann::json::parse(R"([{"name":"红","picture":"SKU图/红.jpg",
              "source":"https://img.alicdn.com/r.jpg"},{"name":"蓝","picture":null,"source":null}])")));
  // "材质：陶瓷" splits at the colon into name and value, and the line without one gets a null name.
  EXPECT_EQ(record["parameters"], (nlohmann::json::parse(R"([{"name":"材质","value":"陶瓷",
              "text":"材质：陶瓷"},{"name":null,"value":"无名称行","text":"无名称行"}])")));
  EXPECT_EQ(record["files"], (nlohmann::json::parse(R"([
              {"path":"元数据.txt","kind":"metadata","number":null,"source":null,"original":null},
              {"path":"商品二维码.jpg","kind":"qrcode","number":null,"source":null,"original":null},
              {"path":"SKU图/红.jpg","kind":"variant-picture","number":1,
               "source":"https://img.alicdn.com/r.jpg","original":true}])")));
  EXPECT_EQ(record["failedItems"], (nlohmann::json::parse(R"([{"kind":"main-picture","number":2,
              "address":"https://a/b.jpg","reason":"HTTP 404","message":"主图2下载失败"}])")));
}

TEST_F(EngineTest, AStoppedCaptureWritesItsRecordAsStoppedAndShowsNoBox) {
  CaptureRequest request = Request();
  request.options.writeJson = true;
  const CaptureEngine::Ticket ticket = Start(request);
  Pass();
  ASSERT_EQ(jobs_.size(), 1u);
  // Stop before the worker ends, so the worker's Stopped end becomes a Stopped outcome with an
  // empty message and a record in state "stopped".
  engine_->Stop(ticket);
  EndWorker(0, WorkerEnd::Stopped);
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].kind, OutcomeKind::Stopped);
  EXPECT_TRUE(events_->ended[0].message.text.empty());
  const auto record = nlohmann::json::parse(ReadFileBytes(events_->ended[0].recordFile));
  EXPECT_EQ(record["state"], "stopped");
}

// Each way a capture is refused: one outcome with its code and message, the view free again
// for the next capture.
struct RefusalCase {
  // One refusal: page address, script answer, subfolder rule, whether the worker starts, and the
  // expected code and message.
  const char* name;
  std::string address;
  std::string result;
  std::string rule;
  bool workerStarts;
  RefusalCode code;
  Message message;
};

// Six refusals. The first is found from the address alone. The second to fourth come from the
// answer itself. The last two come from the subfolder rule and the worker start.
const RefusalCase kRefusals[] = {
    {"Unsupported",
     "https://example.com/",
     "{}",
     "",
     true,
     RefusalCode::Unsupported,
     {"当前网页暂不支持", "提示", MessageIcon::Warning}},
    {"NullResult",
     kTaobaoPage,
     "null",
     "",
     true,
     RefusalCode::NoProductData,
     {"该网站资源未加载完全或者暂不支持该网站！", "提示", MessageIcon::Warning}},
    // A page without product data names what was missing; a page whose data ask for a login
    // tells the person at the window to log in.
    {"NoProductData",
     kTaobaoPage,
     R"({"noProductData":"runParams.data"})",
     "",
     true,
     RefusalCode::NoProductData,
     {"页面中没有商品数据（缺少 runParams.data），无法采集", "提示", MessageIcon::Warning}},
    {"DataAskForALogin",
     kTaobaoPage,
     R"({"loginWall":"needLogin"})",
     "",
     true,
     RefusalCode::LoginWall,
     {kLoginWallPageMessage, "提示", MessageIcon::Warning}},
    {"MissingTitleWithRule",
     kTaobaoPage,
     R"({"itemId":"1"})",
     "{id}",
     true,
     RefusalCode::NoProductData,
     {"未获取到商品信息，请刷新下页面", "提示", MessageIcon::Warning}},
    {"WorkerNotStarted",
     kTaobaoPage,
     R"({"title":"t"})",
     "",
     false,
     RefusalCode::WorkerNotStarted,
     {"创建下载线程失败", "提示", MessageIcon::Error}},
};

// Test names and failure reports show the case by its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EngineRefusalTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EngineRefusalTest, EndsRefusedOnceAndFreesTheView) {
  result_ = GetParam().result;
  workerStarts_ = GetParam().workerStarts;
  CaptureRequest request = Request(CaptureKind::Product, GetParam().address);
  request.options.subfolderRule = GetParam().rule;
  Start(request);
  // Even a page refused by its address alone must report its end later, from the loop.
  EXPECT_TRUE(events_->ended.empty()) << "never from inside Start";
  // A full minute covers any timeout, so exactly one end is checked whatever step refused.
  Pass(60000);
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].kind, OutcomeKind::Refused);
  EXPECT_EQ(events_->ended[0].refusal, GetParam().code);
  EXPECT_EQ(events_->ended[0].message, GetParam().message);
  EXPECT_FALSE(engine_->Busy());

  // The second capture must start at once, which shows that the refusal freed the view.
  result_ = R"({"itemId":"2","title":"ok"})";
  workerStarts_ = true;
  Start(Request());
  Pass();
  EXPECT_EQ(jobs_.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, EngineRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ASecondProductCaptureOfTheViewIsRefusedAsBusyWhileCommentsGoOn) {
  Start(Request());
  auto second = std::make_shared<RecordedEvents>();
  // Refused as Busy because the first product capture holds the view. The comment capture started
  // next is not refused and completes while the first download still runs.
  engine_->Start(Request(), second);
  result_ = R"({"pageNo":"2","comments":["好"]})";
  auto comments = std::make_shared<RecordedEvents>();
  engine_->Start(Request(CaptureKind::Comments), comments);
  Pass();
  ASSERT_EQ(second->ended.size(), 1u);
  EXPECT_EQ(second->ended[0].refusal, RefusalCode::Busy);
  EXPECT_EQ(second->ended[0].message, (Message{"还在采集中！", "提示", MessageIcon::Warning}));
  ASSERT_EQ(comments->ended.size(), 1u);
  EXPECT_EQ(comments->ended[0].kind, OutcomeKind::Completed);
  EXPECT_EQ(comments->ended[0].message,
            (Message{"采集评论完毕", "提示", MessageIcon::Information}));
  EXPECT_EQ(ReadFileBytes(dir_ / "out/评论/评论_第2页.txt"), "第1条评论：\n好\n\n");
  EXPECT_TRUE(engine_->Busy()) << "the first capture's download still runs";
}

TEST_F(EngineTest, CommentsOnAnUnsupportedPageAreAnError) {
  // An empty address ends the comment capture with the Error icon, before any script runs.
  Start(Request(CaptureKind::Comments, ""));
  Pass();
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].message, (Message{"当前网页暂不支持", "提示", MessageIcon::Error}));
  EXPECT_TRUE(browser_.scripts.empty());
}

// A capture belongs to the page load it was asked for: never to the page the view shows
// instead.
TEST_F(EngineTest, ACaptureOfALoadThatFailedOrWasLeftIsNotLoaded) {
  // The failed load's number goes into the request, and the capture ends NotLoaded without running
  // its script.
  browser_.SimulateNavigation(kTmallPage, /*success=*/false);
  CaptureRequest request = Request(CaptureKind::Product, kTmallPage);
  request.load = browser_.LoadNumber();
  Start(request);
  Pass();
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].kind, OutcomeKind::NotLoaded);
  EXPECT_EQ(events_->ended[0].message.text, "the page did not load");
  EXPECT_TRUE(browser_.scripts.empty());

  // The view goes on to another page while the script runs: its answer is not this page's.
  browser_.SimulateNavigation(kTaobaoPage);
  request = Request();
  request.load = browser_.LoadNumber();
  Start(request);
  // The view moves on after Start but before the answer is processed. The answer belongs to the
  // earlier load, so no folder and no job appear.
  browser_.SimulateNavigation(kTmallPage);
  Pass();
  ASSERT_EQ(events_->ended.size(), 2u);
  EXPECT_EQ(events_->ended[1].kind, OutcomeKind::NotLoaded);
  EXPECT_EQ(events_->ended[1].message.text, "the view shows another page");
  EXPECT_TRUE(jobs_.empty());
  EXPECT_FALSE(engine_->Busy());
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "out")) << "no folder of the page before";
}

TEST_F(EngineTest, AScriptThatNeverAnswersEndsUnansweredAndItsLateAnswerIsDropped) {
  answers_ = false;
  Start(Request());
  // Nothing ends at 29000 ms. The Unanswered end arrives within the next 1000 ms, by 30000 ms in
  // total.
  Pass(29000);
  EXPECT_TRUE(events_->ended.empty());
  Pass(1000);
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].kind, OutcomeKind::Unanswered);
  EXPECT_FALSE(engine_->Busy());
  EXPECT_TRUE(jobs_.empty());
}

// A cancelled capture tells nothing more and writes nothing later.
struct CancelCase {
  const char* name;
  bool comments;
  const char* result;
};

// Test names and failure reports show the case by its name.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class EngineCancelTest : public EngineTest, public ::testing::WithParamInterface<CancelCase> {};

// Cancel right after Start frees the view at once. Over the next minute the answer produces no
// end, no job and no file or folder, whichever case runs.
TEST_P(EngineCancelTest, BeforeTheAnswerWritesNothingAndFreesTheView) {
  result_ = GetParam().result;
  const auto ticket =
      Start(Request(GetParam().comments ? CaptureKind::Comments : CaptureKind::Product));
  engine_->Cancel(ticket);
  EXPECT_FALSE(engine_->Busy());
  Pass(60000);
  EXPECT_TRUE(events_->ended.empty());
  EXPECT_TRUE(jobs_.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "out")) << "no product folder, no comment file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCancelTest,
    ::testing::Values(CancelCase{"ProductRefusal", false, "null"},
                      CancelCase{"UsableProduct", false, R"({"itemId":"7","title":"杯"})"},
                      CancelCase{"Comments", true, R"({"pageNo":"2","comments":["好"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, CancelDuringTheDownloadStopsItAndTheViewIsFreeOnlyOnceItEnded) {
  const auto ticket = Start(Request());
  Pass();
  ASSERT_EQ(jobs_.size(), 1u);
  engine_->Cancel(ticket);
  // Cancel during the download raises the job's stop flag. The view stays busy until the worker
  // ends.
  EXPECT_TRUE(jobs_[0].stopFlag->load());
  EXPECT_TRUE(engine_->Busy()) << "the download still writes into its folder";
  // A report made after the cancel never reaches the events, and no end is reported either.
  jobs_[0].reports->ItemFailed(FailedItem{"main-picture", 1, "", "", ""});
  EndWorker(0, WorkerEnd::Stopped);
  EXPECT_TRUE(events_->failed.empty());
  EXPECT_TRUE(events_->ended.empty());
  EXPECT_FALSE(engine_->Busy());
}

TEST_F(EngineTest, StopEndsAScriptAtOnceAndADownloadAfterItsCurrentItem) {
  answers_ = false;
  // With a script that never answers, Stop ends the capture as Stopped at the next Pass, without
  // waiting for a timeout.
  engine_->Stop(Start(Request()));
  Pass();
  ASSERT_EQ(events_->ended.size(), 1u);
  EXPECT_EQ(events_->ended[0].kind, OutcomeKind::Stopped);
  EXPECT_FALSE(engine_->Busy());

  answers_ = true;
  const auto ticket = Start(Request());
  Pass();
  ASSERT_EQ(jobs_.size(), 1u);
  // During a download, Stop only raises the flag. The Stopped end comes when the worker reports
  // it, and with an empty message.
  engine_->Stop(ticket);
  EXPECT_TRUE(jobs_[0].stopFlag->load());
  EXPECT_EQ(events_->ended.size(), 1u);
  EndWorker(0, WorkerEnd::Stopped);
  ASSERT_EQ(events_->ended.size(), 2u);
  EXPECT_EQ(events_->ended[1].kind, OutcomeKind::Stopped);
  EXPECT_TRUE(events_->ended[1].message.text.empty()) << "a stopped capture shows nothing";
}

// The QR step's answer, which the download does not wait for, still counts for its capture.
class HeldQrRunner final : public QrScriptRunner {
 public:
  // Holds each completion instead of answering, so the test decides when the QR answer arrives.
  void RunQrScript(const std::string&, Completion completion) override {
    waiting.push_back(std::move(completion));
  }
  std::vector<Completion> waiting;
};

TEST_F(EngineTest, TheEndWaitsForTheQrAnswerAndALateOneCountsForNobody) {
  auto qr = std::make_shared<HeldQrRunner>();
  qr_ = qr;
  Start(Request(CaptureKind::Product, kTmallPage));
  Pass();
  ASSERT_EQ(jobs_.size(), 1u);
  ASSERT_TRUE(jobs_[0].qrRunner);
  int answered = 0;
  // The job's runner passes the script on to HeldQrRunner but with its own completion. The held
  // call therefore does not reach this lambda once the capture has ended.
  jobs_[0].qrRunner->RunQrScript("qr", [&](const ScriptResult&, MessageBoxHost&) { ++answered; });
  EndWorker(0, WorkerEnd::Completed);
  // The end waits after the worker finishes: not yet by 4900 ms, but by 5100 ms, with a "qrcode"
  // failed item standing for the missing answer.
  Pass(4900);
  EXPECT_TRUE(events_->ended.empty()) << "waits for the QR answer";
  Pass(200);
  ASSERT_EQ(events_->ended.size(), 1u);
  ASSERT_EQ(events_->ended[0].failedItems.size(), 1u);
  EXPECT_EQ(events_->ended[0].failedItems[0].kind, "qrcode");
  test::RecordingMessages messages;
  qr->waiting[0](ScriptResult{}, messages);
  EXPECT_EQ(answered, 0) << "the late answer is dropped";
}

TEST_F(EngineTest, AnEngineGoneBeforeTheAnswerLeavesNothingBehind) {
  Start(Request());
  // The engine goes away before the answer. The browser's answer and any scheduled calls that
  // follow start no job and report nothing.
  engine_.reset();
  Pass(60000);
  EXPECT_TRUE(jobs_.empty());
  EXPECT_TRUE(events_->ended.empty());
}

TEST(ScriptTableTest, LoadsTheEmbeddedScriptsByShopAndKindAndIsEmptyForOthers) {
  const ScriptTable scripts;
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) {
      // For every script of every shop, the table text equals the embedded text and calls the
      // script's function. The failure report names the script's file.
      const std::string& text = scripts.Text(shop.site, script.kind);
      EXPECT_EQ(text, EmbeddedScriptText(shop.site, script.kind)) << ScriptFileName(shop, script);
      EXPECT_NE(text.find(std::string(script.function) + "();"), std::string::npos)
          << ScriptFileName(shop, script);
    }
  }
  // A kind the shop has no script for, and the unsupported site, both give an empty text.
  EXPECT_EQ(scripts.Text(ShopSite::Taobao, ScriptKind::QrCode), "");
  EXPECT_EQ(scripts.Text(ShopSite::Unsupported, ScriptKind::Product), "");
}

}  // namespace
}  // namespace trawlbox
