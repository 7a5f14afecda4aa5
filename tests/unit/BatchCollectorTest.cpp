#include <gtest/gtest.h>

#include <map>

#include "capture/BatchCollector.h"
#include "tests/unit/FakeBrowserHost.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::FakeControls;
using test::TempDir;

constexpr const char* kShopA = "https://item.taobao.com/item.htm?id=1";
constexpr const char* kShopB = "https://mobile.yangkeduo.com/goods.html?goods_id=2";
constexpr const char* kElsewhere = "https://example.com/";

// Drives a BatchCollector with a virtual clock: scheduled calls run in time order, browser
// completions run as they would from the main loop.
class BatchTest : public ::testing::Test {
 protected:
  void Run(CollectOptions options) {
    collector_ = std::make_unique<BatchCollector>(
        BatchCollectorPorts{browser_, panel_, [this] { CollectProduct(); },
                            [this](std::function<void()> done) { CollectComments(done); }, busy_,
                            [this](int ms, std::function<void()> call) {
                              timers_.emplace(now_ + ms + 0.001 * ++order_, std::move(call));
                            },
                            [this](const std::string& line) { lines_.push_back(line); },
                            [this](int status) { exitStatus_ = status; }},
        std::move(options), scripts_);
    browser_.scriptResults = [this](const std::string&) {
      return ScriptResult{
          0, "", now_ >= readyAt_[browser_.documentAddress] ? "{\"title\":\"t\"}" : "null"};
    };
    collector_->Start();
    while (exitStatus_ < 0 && now_ < 600000) {
      browser_.RunPending();
      // Navigations complete at once in this fake browser.
      if (navigated_ != browser_.navigations.size()) {
        navigated_ = browser_.navigations.size();
        browser_.SimulateNavigation(browser_.navigations.back());
      }
      if (timers_.empty()) break;
      auto next = timers_.begin();
      now_ = static_cast<int>(next->first);
      auto call = std::move(next->second);
      timers_.erase(next);
      call();
    }
  }

  // The product command as the controller would run it, with a worker that finishes at once.
  void CollectProduct() {
    const std::string address = browser_.documentAddress;
    if (address == kElsewhere) {
      collector_->Show({"当前网页暂不支持", "提示", MessageIcon::Warning});
      return;
    }
    busy_->store(true);
    const std::string folder = dir_ / std::to_string(++captures_);
    std::filesystem::create_directories(folder);
    collector_->OnCaptureStarted(folder);
    test::WriteFileBytes(folder + "/元数据.txt", "x");
    collector_->Progress().ReportProgress(1, 2);
    if (address == kShopB && failItem_) {
      collector_->Show({"主图下载失败", "提示", MessageIcon::Warning});
    }
    collector_->Show({"商品信息采集完毕", "提示", MessageIcon::Information});
    busy_->store(false);
    collector_->OnWorkerEnded();
  }

  void CollectComments(const std::function<void()>& done) {
    collector_->Show({"采集评论完毕", "提示", MessageIcon::Information});
    done();
  }

  bool Printed(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  TempDir dir_;
  trawlbox::testing::FakeBrowserHost browser_;
  FakeControls panel_;
  ScriptTable scripts_;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::multimap<double, std::function<void()>> timers_;
  std::map<std::string, int> readyAt_;
  std::vector<std::string> lines_;
  std::unique_ptr<BatchCollector> collector_;
  std::size_t navigated_ = 0;
  int now_ = 0;
  int order_ = 0;
  int captures_ = 0;
  int exitStatus_ = -1;
  bool failItem_ = false;
};

TEST_F(BatchTest, CapturesEachPageInOrderAndSummarises) {
  readyAt_[kShopA] = 3000;  // the data answer arrives late
  readyAt_[kShopB] = 0;
  CollectOptions options;
  options.addresses = {kShopA, kElsewhere, kShopB};
  options.saveLocation = dir_.Path();
  options.subfolderRule = "{id}";
  options.categories = std::array<bool, 5>{true, false, true, false, false};
  Run(options);

  EXPECT_EQ(exitStatus_, 1) << "one page was refused";
  ASSERT_EQ(collector_->Outcomes().size(), 3u);
  const auto& a = collector_->Outcomes()[0];
  EXPECT_TRUE(a.captured);
  EXPECT_EQ(a.folder, dir_ / "1");
  EXPECT_EQ(a.filesWritten, 1);
  EXPECT_FALSE(collector_->Outcomes()[1].captured);
  EXPECT_EQ(collector_->Outcomes()[1].refusal, "当前网页暂不支持");
  EXPECT_TRUE(collector_->Outcomes()[2].captured);
  EXPECT_EQ(browser_.navigations, (std::vector<std::string>{kShopA, kElsewhere, kShopB}));

  EXPECT_EQ(panel_.saveLocation, dir_.Path());
  EXPECT_TRUE(panel_.subfolder);
  EXPECT_EQ(panel_.rule, "{id}");
  EXPECT_EQ(panel_.categories, (std::array<bool, 5>{true, false, true, false, false}));

  EXPECT_TRUE(Printed(std::string(kElsewhere) + ": [提示] 当前网页暂不支持"));
  EXPECT_TRUE(Printed(std::string(kShopA) + ": 50% (item 1 of 2)"));
  EXPECT_TRUE(Printed("    refused: 当前网页暂不支持"));
  EXPECT_TRUE(Printed("    folder: " + (dir_ / "2")));
  EXPECT_GE(now_, 3000) << "the late page was waited for";
}

TEST_F(BatchTest, AllCapturedGivesZeroAndAFailedItemGivesOne) {
  readyAt_[kShopA] = 0;
  readyAt_[kShopB] = 0;
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  Run(options);
  EXPECT_EQ(exitStatus_, 0);

  failItem_ = true;
  exitStatus_ = -1;
  lines_.clear();
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(collector_->Outcomes()[1].failedItems, 1);
  EXPECT_TRUE(Printed("    failed items: 1"));
}

TEST_F(BatchTest, PageThatNeverBecomesReadyEndsAtTheTimeoutWithAClearLine) {
  readyAt_[kShopA] = 1 << 30;
  CollectOptions options;
  options.addresses = {kShopA};
  options.timeoutSeconds = 5;
  Run(options);
  EXPECT_TRUE(
      Printed(std::string(kShopA) + ": the page was not ready after 5 s; trying it as it is"));
  EXPECT_LE(now_, 7000);
  EXPECT_EQ(exitStatus_, 0) << "the fake command still captures once tried";
}

TEST_F(BatchTest, QuestionsKeepTheCaptureGoing) {
  CollectOptions options;
  options.addresses = {kShopA};
  BatchCollector collector(
      {browser_, panel_, [] {}, [](std::function<void()>) {}, busy_,
       [](int, std::function<void()>) {}, [](const std::string&) {}, [](int) {}},
      options, scripts_);
  EXPECT_EQ(
      collector.Show({"是否停止下载？", "操作确认", MessageIcon::Question, MessageButtons::YesNo}),
      MessageAnswer::No);
}

TEST_F(BatchTest, CommentsModeRunsTheCommentCommand) {
  readyAt_[kShopA] = 0;
  CollectOptions options;
  options.kind = CollectKind::Comments;
  options.addresses = {kShopA};
  Run(options);
  EXPECT_EQ(exitStatus_, 0);
  EXPECT_TRUE(collector_->Outcomes()[0].captured);
  EXPECT_EQ(captures_, 0);
}

}  // namespace
}  // namespace trawlbox
