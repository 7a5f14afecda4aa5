/*
 * Tests CaptureController, wired through CaptureControllerPorts to fakes. A FakeBrowserHost
 * answers every script with result_, a deque stands in for the main loop's deferred calls, and a
 * worker starter only records jobs. A product capture takes this path: CollectProduct runs the
 * shop script, AnswerScripts completes it, and RunDeferred processes the result and starts the
 * worker. Tests check the resulting job, the messages shown, the shared busy flag and the
 * config.ini written into the temporary directory. Comment capture, refusals, answers given up on
 * and a destroyed controller follow the same path.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "capture/CaptureController.h"
#include "capture/EmbeddedScripts.h"
#include "capture/ShopRegistry.h"
#include "tests/unit/FakeBrowserHost.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::FakeControls;
using test::ReadFileBytes;
using test::RecordingMessages;
using test::TempDir;

constexpr const char* kTaobaoPage = "https://item.taobao.com/item.htm?id=1";
const Message kBusy{"还在采集中！", "提示", MessageIcon::Warning};

// A controller wired to fakes: the browser answers scripts from `result`, deferred calls
// wait in a queue until RunDeferred(), and started captures are recorded.
class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() {
    panel_.saveLocation = dir_ / "out";
    panel_.categories = {true, false, false, true, false};
    // result_ is read when the browser answers, not here, so a test may change it after
    // construction.
    browser_.scriptResults = [this](const std::string&) { return ScriptResult{0, "", result_}; };
    controller_ = std::make_unique<CaptureController>(
        CaptureControllerPorts{
            browser_, messages_, panel_, [this] { return address_; },
            [this](std::function<void()> call) { deferred_.push_back(std::move(call)); }, busy_,
            [this] { return segments_; },
            [this](CaptureJob job) {
              jobs_.push_back(std::move(job));
              // Returning workerStarts_ lets a test make the thread start fail while the job is
              // still recorded.
              return workerStarts_;
            },
            nullptr, IniStore(dir_ / "config.ini", true)},
        scripts_);
  }

  // The browser completes the script; the work waits in the deferred-call queue.
  void AnswerScripts() { browser_.RunPending(); }
  // Loops until the queue is empty, so calls queued by a running call also run here. Each call is
  // moved out and popped before it runs, so a call that pushes onto the deque does not disturb the
  // one being executed.
  void RunDeferred() {
    while (!deferred_.empty()) {
      auto call = std::move(deferred_.front());
      deferred_.pop_front();
      call();
    }
  }
  std::string Config() { return ReadFileBytes(dir_ / "config.ini"); }

  TempDir dir_;
  FakeControls panel_;
  trawlbox::testing::FakeBrowserHost browser_;
  RecordingMessages messages_;
  ScriptTable scripts_;
  std::string address_ = kTaobaoPage;
  // Two mainPics entries; the first product test expects itemId 7 and title 杯 to form the folder
  // name.
  std::string result_ = R"({"itemId":"7","title":"杯","mainPics":["a","b"]})";
  std::deque<std::function<void()>> deferred_;
  // Shared with the controller and handed on in the job, so the test observes the same flag the
  // worker would clear.
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::string> segments_ = {"https://v/1.ts?auth_key=1"};
  std::vector<CaptureJob> jobs_;
  bool workerStarts_ = true;
  std::unique_ptr<CaptureController> controller_;
};

TEST_F(ControllerTest, ProductCaptureRunsTheShopScriptAndStartsTheWorkerFromTheDeferredCall) {
  panel_.subfolder = true;
  panel_.rule = "{id}_{title}";
  controller_->CollectProduct();
  ASSERT_EQ(browser_.scripts,
            std::vector<std::string>{scripts_.Text(ProductScriptId(ShopSite::Taobao))});
  // The flag is raised as soon as the command starts, before any answer, which is what makes a
  // second command see it.
  EXPECT_TRUE(busy_->load());
  AnswerScripts();
  EXPECT_TRUE(jobs_.empty()) << "the result is processed in a deferred call, not the callback";
  RunDeferred();

  ASSERT_EQ(jobs_.size(), 1u);
  const CaptureJob& job = jobs_[0];
  EXPECT_EQ(job.site, ShopSite::Taobao);
  // Subfolder on with rule "{id}_{title}": itemId "7" and title "杯" give out/7_杯. The folder
  // already exists when the job is handed over.
  EXPECT_EQ(job.folder, dir_ / "out/7_杯");
  EXPECT_TRUE(std::filesystem::is_directory(job.folder));
  EXPECT_EQ(job.totalCount, 2 + 2 + 1);
  EXPECT_EQ(job.videoSegments, segments_);
  EXPECT_EQ(job.qrScript, scripts_.Text(QrCodeScriptId()));
  EXPECT_TRUE(job.options.mainPictures && job.options.mainVideo);
  EXPECT_FALSE(job.options.skuPictures || job.options.detailPictures || job.options.specParameters);
  EXPECT_EQ(job.busyFlag, busy_);
  ASSERT_TRUE(job.stopFlag);
  EXPECT_FALSE(job.stopFlag->load());
  EXPECT_TRUE(busy_->load()) << "the worker clears the flag when it ends";
  EXPECT_TRUE(messages_.shown.empty());
  // The whole file is compared byte for byte: two sections, keys in a fixed order, each flag
  // written as 1 or 0, and the save path first.
  EXPECT_EQ(Config(),
            "[保存设置]\n保存路径=" + (dir_ / "out") +
                "\n保存到子文件夹=1\n子文件夹名称={id}_{title}\n"
                "[下载设置]\n主图=1\nSKU图=0\n详情图=0\n商品视频=1\n商品参数=0\n原图=0\n");
}

TEST_F(ControllerTest, UnsupportedPageStillStoresTheSettings) {
  address_ = "https://example.com/";
  // The page check fails before any script runs, yet the settings are still written, as the 主图=1
  // check shows.
  controller_->CollectProduct();
  EXPECT_EQ(messages_.shown,
            (std::vector<Message>{{"当前网页暂不支持", "提示", MessageIcon::Warning}}));
  EXPECT_TRUE(browser_.scripts.empty());
  EXPECT_FALSE(busy_->load());
  EXPECT_NE(Config().find("主图=1"), std::string::npos);
}

TEST_F(ControllerTest, SecondCommandWhileBusyIsRefusedButStoresTheSettings) {
  controller_->CollectProduct();  // script not answered yet
  panel_.categories[4] = true;
  // Refused because the first command's script has not answered yet. The refusal still stores the
  // changed flag, so 商品参数=1 appears.
  controller_->CollectProduct();
  EXPECT_EQ(messages_.shown, std::vector<Message>{kBusy});
  EXPECT_EQ(browser_.scripts.size(), 1u);
  EXPECT_NE(Config().find("商品参数=1"), std::string::npos);

  AnswerScripts();
  RunDeferred();
  // After the deferred call the worker has started and the flag stays raised, so this third
  // command is refused too and no second job appears.
  controller_->CollectProduct();  // downloading now
  EXPECT_EQ(messages_.shown, (std::vector<Message>{kBusy, kBusy}));
  EXPECT_EQ(jobs_.size(), 1u);
}

// One refusal: the script answer, whether a subfolder rule applies, whether the worker starts, and
// the single message expected.
struct RefusalCase {
  const char* name;
  std::string result;
  bool subfolder;
  bool workerStarts;
  Message message;
};

// Three refusals found after the answer: a null result, a missing title when the subfolder rule
// needs it, and a worker that fails to start.
const RefusalCase kRefusals[] = {
    {"null_result",
     "null",
     false,
     true,
     {"该网站资源未加载完全或者暂不支持该网站！", "提示", MessageIcon::Warning}},
    {"missing_title_with_rule",
     R"({"itemId":"1"})",
     true,
     true,
     {"未获取到商品信息，请刷新下页面", "提示", MessageIcon::Warning}},
    {"worker_not_started",
     R"({"title":"t"})",
     false,
     false,
     {"创建下载线程失败", "提示", MessageIcon::Error}},
};

class ControllerRefusalTest : public ControllerTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal must lower the busy flag so that a good capture can follow. The second capture adds
// no message, so shown stays at 1. The job count differs because the recording lambda stores a job
// even when it returns false. worker_not_started therefore ends with 2 jobs, and the other cases
// with 1.
TEST_P(ControllerRefusalTest, ClearsTheBusyFlagSoTheNextCaptureStarts) {
  result_ = GetParam().result;
  panel_.subfolder = GetParam().subfolder;
  panel_.rule = "{id}";
  workerStarts_ = GetParam().workerStarts;
  controller_->CollectProduct();
  AnswerScripts();
  RunDeferred();
  EXPECT_EQ(messages_.shown, std::vector<Message>{GetParam().message});
  EXPECT_FALSE(busy_->load());

  result_ = R"({"itemId":"2","title":"ok"})";
  workerStarts_ = true;
  controller_->CollectProduct();
  AnswerScripts();
  RunDeferred();
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(jobs_.size(), GetParam().workerStarts ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, ControllerRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, JobKeepsTheSegmentsOfItsOwnMoment) {
  controller_->CollectProduct();
  AnswerScripts();
  // The segments are fetched when the deferred call runs, not when the command was given or the
  // script answered.
  segments_ = {};  // a navigation before the deferred call ran would have emptied the list
  RunDeferred();
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_TRUE(jobs_[0].videoSegments.empty());
  segments_ = {"x"};
  // Changing the source afterwards leaves the job's list untouched.
  EXPECT_TRUE(jobs_[0].videoSegments.empty()) << "the job holds a copy";
}

TEST_F(ControllerTest, ControllerGoneBeforeTheResultLeavesNothingBusy) {
  controller_->CollectProduct();
  AnswerScripts();
  // The queued call outlives the controller. It still runs, but it starts no job and the busy flag
  // ends false.
  controller_.reset();
  RunDeferred();
  EXPECT_TRUE(jobs_.empty());
  EXPECT_FALSE(busy_->load());
}

TEST_F(ControllerTest, CommentCaptureIgnoresTheBusyFlagAndStoresNothing) {
  // Comment capture does not look at this flag. It neither refuses because of it nor lowers it, as
  // the final check shows.
  busy_->store(true);
  result_ = R"({"pageNo":"2","comments":["好"]})";
  controller_->CollectComments();
  ASSERT_EQ(browser_.scripts, std::vector<std::string>{scripts_.Text(256)});
  AnswerScripts();
  RunDeferred();
  EXPECT_EQ(messages_.shown,
            (std::vector<Message>{{"采集评论完毕", "提示", MessageIcon::Information}}));
  // The file name carries pageNo "2", and each comment is numbered from 1 and followed by a blank
  // line.
  EXPECT_EQ(ReadFileBytes(dir_ / "out/评论/评论_第2页.txt"), "第1条评论：\n好\n\n");
  // The comment command writes no settings, unlike the product command.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "config.ini"));
  EXPECT_TRUE(busy_->load());
}

TEST_F(ControllerTest, CommentOnUnsupportedPageIsAnError) {
  address_ = "";
  // Same text as the product refusal but with the Error icon, and no script is run.
  controller_->CollectComments();
  EXPECT_EQ(messages_.shown,
            (std::vector<Message>{{"当前网页暂不支持", "提示", MessageIcon::Error}}));
  EXPECT_TRUE(browser_.scripts.empty());
}

TEST_F(ControllerTest, InvalidSettingsEndTheCommandBeforeAnything) {
  // An empty save location ends each command with its own message, before any script runs or any
  // settings are written.
  panel_.saveLocation = "";
  controller_->CollectProduct();
  controller_->CollectComments();
  EXPECT_EQ(messages_.shown.size(), 2u);
  EXPECT_TRUE(browser_.scripts.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "config.ini"));
}

TEST(ScriptTableTest, LoadsTheEmbeddedScriptsByIdAndIsEmptyForOthers) {
  const ScriptTable scripts;
  // For every script of every shop in kShops, the table text must equal the embedded text and
  // contain a call to the script's function.
  for (const Shop& shop : kShops) {
    for (const ShopScript& script : shop.scripts) {
      EXPECT_EQ(scripts.Text(script.id), FindEmbeddedScript(script.id)) << script.id;
      EXPECT_NE(scripts.Text(script.id).find(std::string(script.function) + "();"),
                std::string::npos)
          << script.id;
    }
  }
  // An id with no script gives an empty text rather than failing.
  EXPECT_EQ(scripts.Text(9999), "");
}

}  // namespace
}  // namespace trawlbox

namespace trawlbox {
namespace {

TEST_F(ControllerTest, RunThatDoesNotStoreSettingsLeavesConfigAlone) {
  // The same ports as the fixture, except that the worker always starts and a trailing false is
  // added. With that false, the capture still runs with the panel's options but config.ini is
  // never created.
  controller_ = std::make_unique<CaptureController>(
      CaptureControllerPorts{browser_, messages_, panel_, [this] { return address_; },
                             [this](std::function<void()> call) { deferred_.push_back(call); },
                             busy_, [this] { return segments_; },
                             [this](CaptureJob job) {
                               jobs_.push_back(std::move(job));
                               return true;
                             },
                             nullptr, IniStore(dir_ / "config.ini", true), false},
      scripts_);
  controller_->CollectProduct();
  AnswerScripts();
  RunDeferred();
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_TRUE(jobs_[0].options.mainPictures && jobs_[0].options.mainVideo);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "config.ini"));
}

TEST_F(ControllerTest, CommentCommandReportsItsEndOnEveryPath) {
  int ends = 0;
  address_ = "";
  // An empty address ends at once, so the end is reported synchronously. The supported page
  // reports only after its answer is processed in the deferred call, which takes ends from 1 to 2.
  controller_->CollectComments([&] { ++ends; });
  address_ = kTaobaoPage;
  controller_->CollectComments([&] { ++ends; });
  EXPECT_EQ(ends, 1);
  AnswerScripts();
  RunDeferred();
  EXPECT_EQ(ends, 2);
}

// A command whose giver has given up on it (an unattended run after 30 s): its late answer
// writes nothing, shows nothing and leaves the busy flag to whatever command holds it now.
struct LateAnswerCase {
  // Case name, whether to run comments instead of a product capture, and the script answer to
  // return.
  const char* name;
  bool comments;
  const char* result;
};

class ControllerLateAnswerTest : public ControllerTest,
                                 public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(ControllerLateAnswerTest, IsDroppedWithoutATrace) {
  bool wanted = true;
  int ends = 0;
  result_ = GetParam().result;
  if (GetParam().comments) {
    controller_->CollectComments([&] { ++ends; }, [&] { return wanted; });
  } else {
    controller_->CollectProduct(1, [&] { return wanted; });
  }
  AnswerScripts();
  // The answer has arrived but is still queued. Flipping wanted and raising the flag imitates a
  // newer command that owns it when the old deferred call finally runs.
  wanted = false;  // given up; the next page's command holds the busy flag
  busy_->store(true);
  RunDeferred();

  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(jobs_.empty());
  EXPECT_TRUE(busy_->load());
  // Neither the product folder nor the comment file may be created for an answer nobody wants any
  // more.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "out")) << "no product folder, no comment file";
  if (GetParam().comments) EXPECT_EQ(ends, 1) << "the command still reports its end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerLateAnswerTest,
    ::testing::Values(LateAnswerCase{"ProductRefusal", false, "null"},
                      LateAnswerCase{"UsableProduct", false, R"({"itemId":"7","title":"杯"})"},
                      LateAnswerCase{"Comments", true, R"({"pageNo":"2","comments":["好"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trawlbox
