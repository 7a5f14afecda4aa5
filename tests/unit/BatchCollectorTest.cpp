#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "capture/CaptureFolder.h"
#include "capture/collect/BatchCollector.h"
#include "capture/shops/LoginWall.h"
#include "capture/shops/ShopRegistry.h"
#include "tests/unit/FakeBrowserHost.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::TempDir;

constexpr const char* kShopA = "https://item.taobao.com/item.htm?id=1";
constexpr const char* kShopB = "https://mobile.yangkeduo.com/goods.html?goods_id=2";
constexpr const char* kShopC = "https://mobile.yangkeduo.com/goods.html?goods_id=3";
constexpr const char* kShopD = "https://mobile.yangkeduo.com/goods.html?goods_id=4";
constexpr const char* kElsewhere = "https://example.com/";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The messages of a page's failed items.
std::vector<std::string> FailedMessages(const PageOutcome& outcome) {
  std::vector<std::string> messages;
  for (const FailedItem& item : outcome.capture.failedItems) messages.push_back(item.message);
  return messages;
}

// Drives a BatchCollector with a virtual clock: scheduled calls run in time order, browser
// completions run as they would from the main loop. Each lane has a fake browser whose
// navigations complete at once and a real capture engine over it; the shop's script gives the
// product a page shows (product id from `ids_`, else the address's last character; folder
// <dir>/<id>, or <dir>/<folders_ name>), and a started download takes `downloadMs_` of
// virtual time, after which it waits for a main video still to come, as the worker does.
class BatchTest : public ::testing::Test {
 protected:
  struct FakeLane {
    trawlbox::testing::FakeBrowserHost browser;
    std::unique_ptr<CaptureEngine> engine;
    std::size_t navigated = 0;
    std::vector<int> navigatedAt;  // the virtual time of each navigation
    int raised = 0;                // times the window was brought to the front
    // The view's response observer and the segment list each product capture found.
    std::unique_ptr<ResponseObserver> observer;
    std::vector<bool> playlistAtCapture;    // whether each capture's main video had a playlist
    std::vector<int> captureTimes;          // when each product capture took the page
    std::vector<int> videoTimes;            // when each capture's main video was settled
    std::map<std::string, int> scriptsRun;  // per page address
  };

  void Run(CollectOptions options, int lanes = 1, CollectRecords records = {}) {
    collector_.reset();  // its lanes use the fake browsers of the last run
    lanes_.clear();
    if (!options.saveLocation) options.saveLocation = dir_.Path();
    if (!options.subfolderRule) options.subfolderRule = "{shopName}";
    // Without config.ini a run would save every category: these runs ask for none unless a
    // test says otherwise.
    if (!options.categories) options.categories = std::array<bool, 5>{};
    std::string refusal;
    const auto capture =
        RunCaptureOptions(options, IniStore(dir_ / "no-config.ini", true), refusal);
    ASSERT_TRUE(capture) << refusal;
    capture_ = *capture;
    for (int i = 0; i < lanes; ++i) {
      lanes_.push_back(std::make_unique<FakeLane>());
      FakeLane& lane = *lanes_.back();
      lane.observer = std::make_unique<ResponseObserver>(lane.browser, nullptr);
      lane.engine = std::make_unique<CaptureEngine>(
          CaptureEnginePorts{
              .browser = lane.browser,
              .schedule = [this](int ms,
                                 std::function<void()> call) { At(now_ + ms, std::move(call)); },
              .videoPlaylist =
                  [this, &lane] {
                    lane.captureTimes.push_back(now_);
                    return lane.observer->Playlist();
                  },
              .startWorker =
                  [this, &lane](CaptureJob job, std::function<void(WorkerEnd)> ended) {
                    return StartWorker(lane, std::move(job), std::move(ended));
                  },
              .qrRunner = [this](const std::string&) -> std::shared_ptr<QrScriptRunner> {
                return qrRunner_;
              },
          },
          scripts_);
      if (beforeRun_) beforeRun_(lane);
    }
    exitStatus_ = -1;
    collector_ = std::make_unique<BatchCollector>(
        BatchCollectorPorts{
            .schedule = [this](int ms,
                               std::function<void()> call) { At(now_ + ms, std::move(call)); },
            .print =
                [this](LineLevel level, const std::string& line) {
                  lines_.push_back(line);
                  levels_[line] = level;
                },
            .status = {},
            .finish = [this](int status) { exitStatus_ = status; },
            .now =
                [this] {
                  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_));
                },
            // The virtual clock from 2026-12-13T23:35:28Z.
            .wallNow =
                [this] {
                  return std::chrono::system_clock::time_point(
                      std::chrono::milliseconds(1797204928000LL + now_));
                },
        },
        std::move(options), capture_, scripts_, std::move(records));
    for (int i = 0; i < lanes; ++i) {
      FakeLane& lane = *lanes_[static_cast<std::size_t>(i)];
      lane.browser.scriptResults = [this, &lane](const std::string& script) {
        const std::string address = lane.browser.documentAddress;
        ++lane.scriptsRun[address];
        const auto ready = readyAt_.find(address);
        const bool isReady = ready == readyAt_.end() || now_ >= ready->second;
        if (script.find("playerConfig") != std::string::npos) {  // the video sign script
          return ScriptResult{0, "", videoSigns_.contains(address) ? "true" : "false"};
        }
        if (!isReady) return ScriptResult{0, "", "null"};
        if (dataWalls_.contains(address) && !loggedIn_ &&
            script == scripts_.Text(ClassifyAddress(address), ScriptKind::Product)) {
          return ScriptResult{0, "", R"({"loginWall":"needLogin"})"};
        }
        if (noProductData_.contains(address)) {
          return ScriptResult{0, "",
                              nlohmann::json{{"noProductData", noProductData_[address]}}.dump()};
        }
        if (script == scripts_.Text(ClassifyAddress(address), ScriptKind::Comments)) {
          return ScriptResult{0, "", R"({"pageNo":"1","comments":["好"]})"};
        }
        const std::string id =
            ids_.contains(address) ? ids_[address] : address.substr(address.size() - 1);
        const std::string folder = folders_.contains(address) ? folders_[address] : id;
        return ScriptResult{
            0, "",
            nlohmann::json{{"itemId", id}, {"title", "杯子 " + id}, {"shopName", folder}}.dump()};
      };
      if (!hangingCommands_.empty()) {
        // The product capture's script of a hanging page never answers (its readiness
        // script, the first, does).
        lane.browser.answersScript = [this, &lane](const std::string&) {
          const std::string address = lane.browser.documentAddress;
          return !hangingCommands_.contains(address) || lane.scriptsRun[address] == 0;
        };
      }
      collector_->AddLane(CollectLanePorts{
          .browser = lane.browser,
          .observer = lane.observer.get(),
          .engine = *lane.engine,
          .raise = [&lane] { ++lane.raised; },
      });
    }
    collector_->Start();
    Drive([this] { return exitStatus_ >= 0; });
  }

  // Runs the virtual main loop until `done` or nothing is left to run.
  void Drive(const std::function<bool()>& done) {
    while (!done() && now_ < 600000) {
      for (bool busy = true; busy;) {
        busy = false;
        for (auto& lane : lanes_) {
          busy = busy || lane->browser.PendingCount() > 0;
          lane->browser.RunPending();
          if (lane->navigated != lane->browser.navigations.size()) {
            lane->navigated = lane->browser.navigations.size();
            lane->navigatedAt.push_back(now_);
            // A walled page sends a visitor who has not logged in to its login page.
            const std::string& address = lane->browser.navigations.back();
            const auto wall = walls_.find(address);
            lane->browser.SimulateNavigation(
                wall != walls_.end() && !loggedIn_ ? wall->second : address,
                !failedLoads_.contains(address));
            busy = true;
          }
        }
      }
      if (timers_.empty()) break;
      auto next = timers_.begin();
      now_ = static_cast<int>(next->first);
      auto call = std::move(next->second);
      timers_.erase(next);
      call();
    }
  }

  // The page's player fetches its playlist at `time`.
  void PlaylistAt(int time) {
    At(time, [this] {
      lanes_[0]->browser.Replay({"https://cloud.video.taobao.com/play/main.m3u8?auth_key=1-0-0-a",
                                 200,
                                 {{"Content-Type", "application/vnd.apple.mpegurl"}},
                                 "#EXTM3U\nseg1.ts?auth_key=1\n"});
    });
  }

  void At(int time, std::function<void()> call) {
    timers_.emplace(time + 0.001 * ++order_, std::move(call));
  }

  // A download of two items that takes `downloadMs_`, then waits for a main video still to
  // come; the stop flag ends it after the first.
  bool StartWorker(FakeLane& lane, CaptureJob job, std::function<void(WorkerEnd)> ended) {
    const std::string folder = job.folder;
    ++workersStarted_;
    ++running_[folder];
    ++runningTotal_;
    maxRunning_ = std::max(maxRunning_, runningTotal_);
    if (running_[folder] > 1) sameFolderOverlap_ = true;
    const bool fail = failFolders_.contains(folder);
    At(now_ + downloadMs_,
       [this, &lane, job, folder, fail, ended] { FinishWorker(lane, job, folder, fail, ended); });
    return true;
  }

  void FinishWorker(FakeLane& lane, const CaptureJob& job, const std::string& folder, bool fail,
                    const std::function<void(WorkerEnd)>& ended) {
    {
      if (job.options.mainVideo && job.playlistToCome && !job.playlistToCome->Arrived() &&
          !job.stopFlag->load()) {
        At(now_ + 10, [this, &lane, job, folder, fail, ended] {
          FinishWorker(lane, job, folder, fail, ended);
        });
        return;
      }
      if (job.options.mainVideo) {
        std::optional<VideoPlaylist> came = job.videoPlaylist;
        if (job.playlistToCome) {
          const auto arrival = job.playlistToCome->Wait([] { return true; });
          if (arrival && arrival->playlist) came = arrival->playlist;
          // A video that did not come is the capture's failed item, as the worker reports it.
          if (arrival && arrival->missing) job.reports->ItemFailed(*arrival->missing);
        }
        lane.playlistAtCapture.push_back(came.has_value());
        lane.videoTimes.push_back(now_);
      } else {
        lane.playlistAtCapture.push_back(job.videoPlaylist.has_value());
      }
      test::WriteFileBytes(folder + "/元数据.txt", "商品id: " + job.record.Text("itemId"));
      // The QR step is asked for and not waited for, as the worker does; its answer writes
      // the QR picture, which here fails.
      if (job.qrRunner) {
        job.qrRunner->RunQrScript(
            "qr", [reports = job.reports](const ScriptResult&, MessageBoxHost& answer) {
              answer.Show({"二维码图片写入失败", "提示", MessageIcon::Warning});
              reports->ItemFailed(
                  {"qrcode", 0, "", "the file could not be written", "二维码图片写入失败"});
            });
      }
      job.reports->Progress(1, 2);
      const bool stopped = job.stopFlag->load();
      if (!stopped && fail) {
        job.reports->ItemFailed(
            {"main-picture", 1, "https://img/1.jpg", "HTTP 404", "主图下载失败"});
      }
      --running_[folder];
      --runningTotal_;
      ended(stopped ? WorkerEnd::Stopped : WorkerEnd::Completed);
    }
  }

  bool PrintedStarting(const std::string& start) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
  }
  bool PrintedContaining(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  }
  // The level a line was printed at; none when it was not printed.
  std::optional<LineLevel> Level(const std::string& line) const {
    const auto it = levels_.find(line);
    if (it == levels_.end()) return std::nullopt;
    return it->second;
  }
  bool Printed(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  CollectRecords Records(const std::string& archiveText = "") {
    if (!archiveText.empty()) test::WriteFileBytes(dir_ / "archive.txt", archiveText);
    std::string error;
    CollectRecords records;
    records.archive = CollectArchive::Open(dir_ / "archive.txt", error);
    records.report = CollectReport::Open(dir_ / "report.jsonl", error);
    EXPECT_TRUE(records.archive && records.report) << error;
    return records;
  }

  std::vector<nlohmann::json> Report() {
    std::vector<nlohmann::json> objects;
    for (const std::string& line : Lines(test::ReadFileBytes(dir_ / "report.jsonl"))) {
      objects.push_back(nlohmann::json::parse(line));
    }
    return objects;
  }

  TempDir dir_;
  ScriptTable scripts_;
  CaptureOptions capture_;
  std::vector<std::unique_ptr<FakeLane>> lanes_;
  std::multimap<double, std::function<void()>> timers_;
  std::map<std::string, int> readyAt_;
  // Pages whose product script finds no product data: what it names as missing.
  std::map<std::string, std::string> noProductData_;
  // Pages whose own data say they need a login, until the person has logged in.
  std::set<std::string> dataWalls_;
  std::map<std::string, std::string> ids_;
  std::map<std::string, std::string> folders_;  // the folder name a page's product gets
  std::map<std::string, std::string> walls_;    // page -> its login page before the login
  std::set<std::string> failedLoads_;           // pages whose load fails
  std::set<std::string> videoSigns_;            // pages that show a sign of a video
  bool loggedIn_ = false;
  std::set<std::string> failFolders_;
  std::set<std::string> hangingCommands_;  // pages whose product capture's script never answers
  // The product capture's QR script runner (none when null); a test answers its steps.
  struct HeldQrRunner final : QrScriptRunner {
    void RunQrScript(const std::string&, Completion completion) override {
      waiting.push_back(std::move(completion));
    }
    std::vector<Completion> waiting;
  };
  std::shared_ptr<HeldQrRunner> qrRunner_;
  test::RecordingMessages qrMessages_;
  int workersStarted_ = 0;
  std::map<std::string, int> running_;
  int runningTotal_ = 0;
  int maxRunning_ = 0;
  bool sameFolderOverlap_ = false;
  int downloadMs_ = 0;
  std::vector<std::string> lines_;
  std::map<std::string, LineLevel> levels_;  // the level each line was printed at
  std::unique_ptr<BatchCollector> collector_;
  std::function<void(FakeLane&)> beforeRun_;  // what each view has seen before the run
  int now_ = 0;
  int order_ = 0;
  int exitStatus_ = -1;
};

TEST_F(BatchTest, CapturesEachPageInOrderAndSummarises) {
  readyAt_[kShopA] = 3000;  // the data answer arrives late
  CollectOptions options;
  options.addresses = {kShopA, kElsewhere, kShopB};
  options.saveLocation = dir_.Path();
  options.subfolderRule = "{id}";
  options.categories = std::array<bool, 5>{true, false, true, false, false};
  options.originals = true;
  Run(options);

  EXPECT_EQ(exitStatus_, 1) << "one page was refused";
  ASSERT_EQ(collector_->Outcomes().size(), 3u);
  const PageOutcome& a = collector_->Outcomes()[0];
  EXPECT_TRUE(a.Captured());
  EXPECT_EQ(a.capture.folder, dir_ / "1");
  EXPECT_EQ(a.capture.productId, "1");
  EXPECT_EQ(a.capture.title, "杯子 1");
  EXPECT_EQ(a.filesWritten, 1);
  EXPECT_FALSE(collector_->Outcomes()[1].Captured());
  EXPECT_EQ(collector_->Outcomes()[1].Refusal(), "当前网页暂不支持");
  EXPECT_TRUE(collector_->Outcomes()[2].Captured());
  EXPECT_EQ(lanes_[0]->browser.navigations, (std::vector<std::string>{kShopA, kShopB}))
      << "an address no shop takes is refused without being opened";
  EXPECT_EQ(collector_->Outcomes()[1].capture.refusal, RefusalCode::Unsupported);

  // Every capture is asked for with the run's options, never through a panel.
  CaptureOptions expected;
  expected.mainPictures = expected.detailPictures = expected.originals = true;
  expected.saveLocation = dir_.Path();
  expected.subfolderRule = "{id}";
  EXPECT_EQ(capture_, expected);

  EXPECT_TRUE(Printed(std::string(kElsewhere) + ": [提示] 当前网页暂不支持"));
  EXPECT_TRUE(Printed(std::string(kShopA) + ": 50% (item 1 of 2)"));
  // One line per page as it ends, at the level -q and the default show; steps with -v only.
  EXPECT_EQ(Level("[1/3] " + std::string(kShopA) + ": 1 file"), LineLevel::Page);
  EXPECT_EQ(Level("[2/3] " + std::string(kElsewhere) + ": failed: 当前网页暂不支持"),
            LineLevel::Error);
  EXPECT_EQ(Level("[3/3] " + std::string(kShopB) + ": 1 file"), LineLevel::Page);
  EXPECT_EQ(Level(std::string(kShopA) + ": 50% (item 1 of 2)"), LineLevel::Detail);
  EXPECT_EQ(Level(std::string(kElsewhere) + ": [提示] 当前网页暂不支持"), LineLevel::Detail);
  EXPECT_EQ(Level(std::string(kShopB) + ": saved in " + (dir_ / "2")), LineLevel::Detail);
  // The summary: totals, then each page not captured with its reason.
  EXPECT_EQ(Level("Done: 3 pages: 2 captured (0 with failed items), 1 refused, 0 skipped by "
                  "the archive, 0 not loaded"),
            LineLevel::Error);
  EXPECT_TRUE(Printed("Not captured:"));
  EXPECT_EQ(Level("  " + std::string(kElsewhere) + ": 当前网页暂不支持"), LineLevel::Error);
  EXPECT_GE(now_, 3000) << "the late page was waited for";
  EXPECT_LT(now_, 3000 + 1000) << "the late page was taken within the fallback check";
}

// A main video playlist recorded before a page of the list was opened (on the page shown
// before the run, or on the list's previous page) is not that page's main video.
TEST_F(BatchTest, OpeningAPageOfTheListForgetsTheRecordedPlaylist) {
  beforeRun_ = [](FakeLane& lane) {
    testing::RecordedResponse playlist{
        "https://cloud.video.taobao.com/play/main.m3u8?auth_key=1-0-0-a",
        200,
        {{"Content-Type", "application/vnd.apple.mpegurl"}},
        "#EXTM3U\nseg1.ts?auth_key=1\n"};
    lane.browser.Replay(playlist);
    lane.browser.RunPending();
    ASSERT_TRUE(lane.observer->Playlist());
  };
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  options.saveLocation = dir_.Path();
  options.subfolderRule = "{id}";
  Run(options);

  EXPECT_EQ(lanes_[0]->playlistAtCapture, (std::vector<bool>{false, false}));
}

TEST_F(BatchTest, AllCapturedGivesZeroAndAFailedItemGivesOne) {
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  Run(options);
  EXPECT_EQ(exitStatus_, 0);

  failFolders_.insert(dir_ / "2");
  lines_.clear();
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(FailedMessages(collector_->Outcomes()[1]), std::vector<std::string>{"主图下载失败"});
  // The page line counts the failed item, and the summary names it with its reason.
  EXPECT_TRUE(PrintedStarting("[2/2] " + std::string(kShopB) + ": "));
  EXPECT_TRUE(PrintedStarting("Done: 2 pages: 2 captured (1 with failed items), 0 refused"));
  EXPECT_TRUE(Printed("Failed items:"));
  EXPECT_TRUE(PrintedStarting("  " + std::string(kShopB) + ": 主图下载失败"));
}

TEST_F(BatchTest, PageThatNeverBecomesReadyEndsAtTheTimeoutWithAClearLine) {
  readyAt_[kShopA] = 1 << 30;
  CollectOptions options;
  options.addresses = {kShopA};
  options.timeoutSeconds = 5;
  Run(options);
  EXPECT_TRUE(
      Printed(std::string(kShopA) + ": the page was not ready after 5 s; trying it as it is"));
  // Tried as it is, the page still gives no product: refused with the shop script's words.
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(collector_->Outcomes()[0].capture.refusal, RefusalCode::NoProductData);
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), "该网站资源未加载完全或者暂不支持该网站！");
}

TEST_F(BatchTest, PageWithoutProductDataIsRefusedAtOnceNamingWhatWasMissing) {
  noProductData_[kShopB] = "rawData";
  CollectOptions options;
  options.addresses = {kShopB};
  options.timeoutSeconds = 60;
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  ASSERT_EQ(collector_->Outcomes().size(), 1u);
  EXPECT_EQ(collector_->Outcomes()[0].capture.refusal, RefusalCode::NoProductData);
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), NoProductDataMessage("rawData"));
  EXPECT_LT(now_, 5000) << "refused at the page's time-out, not at once";
}

TEST_F(BatchTest, AResponseMakesTheRunLookAgainBeforeTheFallbackCheck) {
  readyAt_[kShopA] = 120;
  CollectOptions options;
  options.addresses = {kShopA};
  At(120, [this] {
    lanes_[0]->browser.Replay({"https://h5api.m.taobao.com/answer", 200, {}, std::nullopt});
  });
  Run(options);
  EXPECT_EQ(exitStatus_, 0);
  EXPECT_EQ(now_, 120) << "the capture started when the answer came, not at the next check";
}

TEST_F(BatchTest, CommentsModeRunsTheCommentCommand) {
  CollectOptions options;
  options.kind = CollectKind::Comments;
  options.addresses = {kShopA};
  Run(options, 1, Records());
  EXPECT_EQ(exitStatus_, 0);
  EXPECT_TRUE(collector_->Outcomes()[0].Captured());
  EXPECT_EQ(test::ReadFileBytes(dir_ / "archive.txt"), std::string(kShopA) + "\n");
}

TEST_F(BatchTest, ArchiveSkipsWhatItNamesAndGainsOnlyPagesCapturedWithoutAFailedItem) {
  ids_[kShopC] = "7";  // another address of a product already archived
  failFolders_.insert(dir_ / "4");
  CollectOptions options;
  options.addresses = {kShopA, kShopB, kShopC, kShopD, kElsewhere};
  Run(options, 1,
      Records(std::string("pinduoduo 2 ") + kShopB + "\npinduoduo 7 https://elsewhere/7\n"));

  EXPECT_EQ(exitStatus_, 1) << "a failed item and a refusal";
  EXPECT_EQ(lanes_[0]->browser.navigations, (std::vector<std::string>{kShopA, kShopC, kShopD}))
      << "an archived address is not even opened, nor one no shop takes";
  EXPECT_TRUE(Printed(std::string(kShopB) + ": already in the archive; skipped"));
  EXPECT_TRUE(Printed(std::string(kShopC) + ": pinduoduo 7 is already in the archive; skipped"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "7/元数据.txt")) << "nothing downloaded twice";
  EXPECT_EQ(test::ReadFileBytes(dir_ / "archive.txt"), std::string("pinduoduo 2 ") + kShopB +
                                                           "\npinduoduo 7 https://elsewhere/7\n" +
                                                           "taobao 1 " + kShopA + "\n");

  const std::vector<nlohmann::json> report = Report();
  ASSERT_EQ(report.size(), 5u) << "one object per page";
  std::map<std::string, nlohmann::json> byAddress;
  for (const auto& object : report) byAddress[object["address"]] = object;
  EXPECT_EQ(byAddress[kShopA]["shop"], "taobao");
  EXPECT_EQ(byAddress[kShopA]["productId"], "1");
  EXPECT_EQ(byAddress[kShopA]["title"], "杯子 1");
  EXPECT_EQ(byAddress[kShopA]["folder"], dir_ / "1");
  EXPECT_EQ(byAddress[kShopA]["filesWritten"], 1);
  EXPECT_EQ(byAddress[kShopA]["captured"], true);
  EXPECT_EQ(byAddress[kShopA]["refusal"], nullptr);
  EXPECT_EQ(byAddress[kShopB]["skipped"], true);
  EXPECT_EQ(byAddress[kShopC]["skipped"], true);
  EXPECT_EQ(byAddress[kShopD]["failedItems"], nlohmann::json::array({"主图下载失败"}));
  EXPECT_EQ(byAddress[kElsewhere]["refusal"], "当前网页暂不支持");
  EXPECT_TRUE(byAddress[kShopA]["seconds"].is_number());
  EXPECT_FALSE(byAddress[kShopA].contains("record")) << "no JSON record was asked for";
  // A stable code beside each message, and the page's times.
  EXPECT_EQ(byAddress[kShopA]["code"], nullptr);
  EXPECT_EQ(byAddress[kShopB]["code"], "archived");
  EXPECT_EQ(byAddress[kShopC]["code"], "archived");
  EXPECT_EQ(byAddress[kShopD]["code"], "failed-items");
  EXPECT_EQ(byAddress[kElsewhere]["code"], "unsupported");
  EXPECT_EQ(byAddress[kShopB]["startedAt"], "2026-12-13T23:35:28.000Z") << "skipped at once";
  EXPECT_EQ(byAddress[kShopB]["endedAt"], "2026-12-13T23:35:28.000Z");
  const auto seconds = [](const nlohmann::json& time) {
    return std::stod(time.get<std::string>().substr(17, 6));
  };
  EXPECT_NEAR(seconds(byAddress[kShopA]["endedAt"]) - seconds(byAddress[kShopA]["startedAt"]),
              byAddress[kShopA]["seconds"].get<double>(), 0.0015);
}

// The stable codes of every way a page ends that is not a complete capture.
TEST(PageOutcomeTest, CodeNamesHowThePageEnded) {
  PageOutcome page;
  page.capture = OutcomeOf(OutcomeKind::Completed);
  EXPECT_EQ(page.Code(), "");
  page.capture.failedItems.push_back(
      FailedItem{"main-picture", 1, "", "HTTP 404", "主图1下载失败"});
  EXPECT_EQ(page.Code(), "failed-items");
  for (const auto& [kind, code] :
       {std::pair{OutcomeKind::Stopped, "stopped"}, std::pair{OutcomeKind::NotLoaded, "not-loaded"},
        std::pair{OutcomeKind::Unanswered, "unanswered"}}) {
    page.capture = OutcomeOf(kind);
    EXPECT_EQ(page.Code(), code);
  }
  page.capture = RefusalOf(RefusalCode::LoginWall, Message{"停在登录或验证页面", ""});
  EXPECT_EQ(page.Code(), "login-wall");
  page.skipped = true;
  EXPECT_EQ(page.Code(), "archived");
  EXPECT_EQ(Rfc3339(std::chrono::system_clock::time_point(std::chrono::milliseconds(-1))),
            "1969-12-31T23:59:59.999Z");
}

TEST_F(BatchTest, LanesWorkAtTheSameTime) {
  downloadMs_ = 1000;
  CollectOptions options;
  options.addresses = {kShopA, kShopB, kShopC, kShopD};
  Run(options, 4, Records());
  EXPECT_EQ(exitStatus_, 0);
  EXPECT_EQ(maxRunning_, 4);
  EXPECT_EQ(Report().size(), 4u);
}

// Without {id} in the rule two products get one folder: the later page would overwrite the
// earlier one's files and mix its pictures with them.
TEST_F(BatchTest, APageIntoAFolderAnEarlierPageWroteFailsAndWritesNothing) {
  downloadMs_ = 1000;
  folders_[kShopA] = "杯子";
  folders_[kShopC] = "杯子";
  CollectOptions options;
  options.addresses = {kShopA, kShopB, kShopC};
  Run(options, 2, Records());

  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(test::ReadFileBytes(dir_ / "杯子/元数据.txt"), "商品id: 1");
  EXPECT_FALSE(sameFolderOverlap_);
  EXPECT_TRUE(collector_->Outcomes()[0].Captured());
  const PageOutcome& refused = collector_->Outcomes()[2];
  EXPECT_FALSE(refused.Captured());
  EXPECT_NE(refused.Refusal().find(std::string("already written by ") + kShopA), std::string::npos)
      << refused.Refusal();
  EXPECT_NE(refused.Refusal().find("{id}"), std::string::npos) << refused.Refusal();
  EXPECT_EQ(refused.filesWritten, 0);
  EXPECT_TRUE(Printed(std::string(kShopC) + ": " + refused.Refusal()));
  EXPECT_EQ(test::ReadFileBytes(dir_ / "archive.txt"),
            std::string("taobao 1 ") + kShopA + "\npinduoduo 2 " + kShopB + "\n");
  ASSERT_EQ(Report().size(), 3u);
}

TEST_F(BatchTest, PageTextReachesTheOutputWithoutControlCharacters) {
  folders_[kShopA] = "\x1b[2J\x1b[31m杯子\nSummary";
  CollectOptions options;
  options.addresses = {kShopA};
  Run(options);
  EXPECT_EQ(exitStatus_, 0);
  for (const std::string& line : lines_) {
    for (const char c : line) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << line;
    }
  }
  EXPECT_TRUE(
      Printed(std::string(kShopA) + ": saved in " +
              PrintableText(dir_ / BuildFolderName("{shopName}", "", "", folders_[kShopA]))));
}

TEST_F(BatchTest, StopEndsRunningDownloadsAndRecordsFinishedPagesOnly) {
  downloadMs_ = 1000;
  CollectOptions options;
  options.addresses = {kShopA, kShopB, kShopC, kShopD};
  At(1500, [this] { collector_->Stop(130); });
  Run(options, 1, Records());
  EXPECT_EQ(exitStatus_, 130);
  EXPECT_EQ(test::ReadFileBytes(dir_ / "archive.txt"), std::string("taobao 1 ") + kShopA + "\n");
  ASSERT_EQ(Report().size(), 1u);
  EXPECT_EQ(Report()[0]["address"], kShopA);
  EXPECT_EQ(lanes_[0]->browser.navigations.size(), 2u) << "no page opened after the stop";
  EXPECT_TRUE(
      PrintedStarting("Done: 4 pages: 1 captured (0 with failed items), 0 refused, 0 "
                      "skipped by the archive, 0 not loaded, 1 stopped, 2 not started"));
}

// A long list whose pages an earlier run archived, and one page after them: skipping goes on
// from the main loop, so a stop given meanwhile is answered before the list is skipped through
// (the pages not reached are neither reported nor opened); without a stop every skip gets its
// whole report line and the page after them is captured.
struct LongArchiveCase {
  const char* name;
  bool stopped;
};

// Test names and failure reports show the case by its name.
void PrintTo(const LongArchiveCase& c, std::ostream* os) { *os << c.name; }

class LongArchiveTest : public BatchTest, public ::testing::WithParamInterface<LongArchiveCase> {};

TEST_P(LongArchiveTest, SkipsInTurnsThatAStopInterrupts) {
  constexpr std::size_t kArchived = 10000;
  CollectOptions options;
  std::string archive;
  for (std::size_t i = 0; i < kArchived; ++i) {
    const std::string id = std::to_string(100000 + i);
    options.addresses.push_back("https://item.taobao.com/item.htm?id=" + id);
    archive += "taobao " + id + " " + options.addresses.back() + "\n";
  }
  options.addresses.push_back(kShopA);
  // Queued before the run starts: the stop comes right after the run's first turn.
  if (GetParam().stopped) At(0, [this] { collector_->Stop(143); });
  Run(options, 1, Records(archive));

  std::size_t skipped = 0;
  for (const PageOutcome& outcome : collector_->Outcomes()) skipped += outcome.skipped ? 1 : 0;
  const std::vector<nlohmann::json> report = Report();
  if (GetParam().stopped) {
    EXPECT_EQ(exitStatus_, 143);
    EXPECT_GT(skipped, 0u);
    EXPECT_LT(skipped, kArchived) << "the stop waited for every skip";
    EXPECT_TRUE(lanes_[0]->browser.navigations.empty());
    EXPECT_TRUE(PrintedContaining(", " + std::to_string(kArchived + 1 - skipped) + " not started"));
  } else {
    EXPECT_EQ(exitStatus_, 0);
    EXPECT_EQ(skipped, kArchived);
    EXPECT_EQ(lanes_[0]->browser.navigations, std::vector<std::string>{kShopA});
    ASSERT_EQ(report.size(), kArchived + 1);
    EXPECT_EQ(report.back()["address"], kShopA);
    EXPECT_EQ(report.back()["captured"], true);
  }
  for (std::size_t i = 0; i < skipped; ++i) {
    ASSERT_LT(i, report.size());
    EXPECT_EQ(report[i]["address"], options.addresses[i]);
    EXPECT_EQ(report[i]["skipped"], true);
  }
}

const LongArchiveCase kLongArchiveCases[] = {{"Uninterrupted", false}, {"Stopped", true}};

INSTANTIATE_TEST_SUITE_P(Cases, LongArchiveTest, ::testing::ValuesIn(kLongArchiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page whose data answer comes after its load and whose player asks for its playlist
// 0.8 s later: with the main video asked for, the run waits for the playlist; without it, it
// does not wait.
struct SettleCase {
  const char* name;
  bool videoAsked;
  bool capturedWithPlaylist;
};

// Test names and failure reports show the case by its name.
void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class BatchSettleTest : public BatchTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(BatchSettleTest, LatePlaylistIsWaitedForOnlyWhenTheMainVideoIsAsked) {
  readyAt_[kShopA] = 100;  // the data answer
  At(20, [this] { lanes_[0]->browser.SimulateRequestStarted(); });
  At(100, [this] { lanes_[0]->browser.SimulateRequestEnded(); });
  PlaylistAt(900);
  CollectOptions options;
  options.addresses = {kShopA};
  options.categories = std::array<bool, 5>{true, false, false, GetParam().videoAsked, false};
  Run(options);

  EXPECT_EQ(exitStatus_, 0);
  EXPECT_EQ(lanes_[0]->playlistAtCapture, std::vector<bool>{GetParam().capturedWithPlaylist});
  ASSERT_EQ(lanes_[0]->captureTimes.size(), 1u);
  EXPECT_LT(lanes_[0]->captureTimes[0], 900) << "the pictures do not wait for the playlist";
  if (GetParam().capturedWithPlaylist) {
    ASSERT_EQ(lanes_[0]->videoTimes.size(), 1u);
    EXPECT_GE(lanes_[0]->videoTimes[0], 900) << "the main video waited for the playlist";
    EXPECT_LT(lanes_[0]->videoTimes[0], 900 + 100) << "and took it as soon as it came";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchSettleTest,
                         ::testing::Values(SettleCase{"VideoAsked", true, true},
                                           SettleCase{"VideoNotAsked", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that shows a sign of a video (its data names one, or it has a video element) is not
// taken by the quiet rule alone: its player may ask for the playlist late. The product is
// captured as soon as its data is known; its main video waits: the playlist that comes is
// captured, none by the bound is a failed item.
struct VideoSignCase {
  const char* name;
  bool sign;
  int playlistAt;  // 0: never
  int videoAt;     // when the main video is settled
  std::vector<std::string> failed;
};

// Test names and failure reports show the case by its name.
void PrintTo(const VideoSignCase& c, std::ostream* os) { *os << c.name; }

class BatchVideoSignTest : public BatchTest, public ::testing::WithParamInterface<VideoSignCase> {};

TEST_P(BatchVideoSignTest, APageShowingAVideoWaitsForItsPlayer) {
  readyAt_[kShopA] = 100;
  if (GetParam().sign) videoSigns_.insert(kShopA);
  if (GetParam().playlistAt > 0) PlaylistAt(GetParam().playlistAt);
  CollectOptions options;
  options.addresses = {kShopA};
  options.categories = std::array<bool, 5>{true, false, false, true, false};
  Run(options);

  ASSERT_EQ(lanes_[0]->captureTimes.size(), 1u);
  EXPECT_LE(lanes_[0]->captureTimes[0], 500) << "taken at the first look after its data came";
  ASSERT_EQ(lanes_[0]->videoTimes.size(), 1u);
  EXPECT_GE(lanes_[0]->videoTimes[0], GetParam().videoAt);
  EXPECT_LT(lanes_[0]->videoTimes[0], GetParam().videoAt + 600);
  EXPECT_EQ(lanes_[0]->playlistAtCapture, std::vector<bool>{GetParam().playlistAt > 0});
  EXPECT_EQ(FailedMessages(collector_->Outcomes()[0]), GetParam().failed);
  EXPECT_EQ(exitStatus_, GetParam().failed.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchVideoSignTest,
    ::testing::Values(
        VideoSignCase{"NoSignIsTakenWhenQuiet", false, 0, 100, {}},
        VideoSignCase{"LatePlayerIsWaitedFor", true, 1500, 1500, {}},
        VideoSignCase{
            "NoPlayerByTheBoundIsAFailedItem", true, 0, 10000, {"主视频: none found on the page"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page whose product is captured while its main video is still to come ends at once when
// the run stops, its window closes or it goes on to another page: nothing waits for the
// player any more, and the page ends as each of these says.
struct VideoWaitEndCase {
  const char* name;
  std::function<void(BatchTest&)> act;
  OutcomeKind kind;
  std::vector<std::string> failed;
  int exitStatus;
};

// Test names and failure reports show the case by its name.
void PrintTo(const VideoWaitEndCase& c, std::ostream* os) { *os << c.name; }

class BatchVideoWaitEndTest : public BatchTest,
                              public ::testing::WithParamInterface<VideoWaitEndCase> {
 public:
  void StopRun() { collector_->Stop(143); }
  void CloseWindow() { collector_->LaneGone(0); }
  void GoElsewhere() { lanes_[0]->browser.SimulateNavigation(kShopB); }
};

TEST_P(BatchVideoWaitEndTest, EndsWithoutWaitingForThePlayer) {
  readyAt_[kShopA] = 100;
  videoSigns_.insert(kShopA);  // a player that never asks for its playlist
  CollectOptions options;
  options.addresses = {kShopA};
  options.categories = std::array<bool, 5>{true, false, false, true, false};
  At(2000, [this] { GetParam().act(*this); });
  Run(options);

  ASSERT_EQ(lanes_[0]->captureTimes.size(), 1u);
  EXPECT_LE(lanes_[0]->captureTimes[0], 500);
  EXPECT_LT(now_, 2000 + 500) << "nothing waited for the bound";
  ASSERT_EQ(collector_->Outcomes().size(), 1u);
  EXPECT_EQ(collector_->Outcomes()[0].capture.kind, GetParam().kind);
  EXPECT_EQ(FailedMessages(collector_->Outcomes()[0]), GetParam().failed);
  EXPECT_EQ(exitStatus_, GetParam().exitStatus);
  EXPECT_FALSE(lanes_[0]->engine->Busy()) << "the view is free again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchVideoWaitEndTest,
    ::testing::Values(
        VideoWaitEndCase{"RunStopped",
                         [](BatchTest& t) { static_cast<BatchVideoWaitEndTest&>(t).StopRun(); },
                         OutcomeKind::Stopped,
                         {},
                         143},
        VideoWaitEndCase{"WindowClosed",
                         [](BatchTest& t) { static_cast<BatchVideoWaitEndTest&>(t).CloseWindow(); },
                         OutcomeKind::Refused,
                         {},
                         1},
        VideoWaitEndCase{"PageWentElsewhere",
                         [](BatchTest& t) { static_cast<BatchVideoWaitEndTest&>(t).GoElsewhere(); },
                         OutcomeKind::Completed,
                         {"主视频: none found on the page"},
                         1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, PageThatKeepsWorkingIsTakenAfterTheBoundWithoutItsMainVideo) {
  readyAt_[kShopA] = 100;
  At(20, [this] { lanes_[0]->browser.SimulateRequestStarted(); });  // never ends
  CollectOptions options;
  options.addresses = {kShopA};
  options.categories = std::array<bool, 5>{true, false, false, true, false};
  Run(options, 1, Records());

  EXPECT_EQ(exitStatus_, 1);
  ASSERT_EQ(lanes_[0]->captureTimes.size(), 1u);
  EXPECT_LT(lanes_[0]->captureTimes[0], 1000) << "the pictures do not wait for the bound";
  ASSERT_EQ(lanes_[0]->videoTimes.size(), 1u);
  EXPECT_GE(lanes_[0]->videoTimes[0], 10000) << "10 s after the first usable result";
  EXPECT_LT(lanes_[0]->videoTimes[0], 11000);
  EXPECT_EQ(FailedMessages(collector_->Outcomes()[0]),
            std::vector<std::string>{"主视频: none found on the page"});
  EXPECT_TRUE(Printed(std::string(kShopA) +
                      ": no main video found while the page kept working; captured without it"));
  EXPECT_EQ(test::ReadFileBytes(dir_ / "archive.txt"), "") << "not archived as complete";
}

// A script that never answers, at each of the two places a page runs one.
struct UnansweredCase {
  const char* name;
  bool readinessScript;  // else the product command's
};

// Test names and failure reports show the case by its name.
void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }

class BatchUnansweredTest : public BatchTest,
                            public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(BatchUnansweredTest, ScriptThatNeverAnswersFailsItsPageAndTheRunGoesOn) {
  if (GetParam().readinessScript) {
    beforeRun_ = [](FakeLane& lane) {
      lane.browser.answersScript = [&lane](const std::string&) {
        return lane.browser.documentAddress != kShopA;
      };
    };
  } else {
    hangingCommands_.insert(kShopA);
  }
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  Run(options);

  EXPECT_EQ(exitStatus_, 1);
  EXPECT_FALSE(collector_->Outcomes()[0].Captured());
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), "the shop's script did not answer within 30 s");
  EXPECT_TRUE(collector_->Outcomes()[1].Captured()) << "the run went on";
  EXPECT_TRUE(Printed(std::string(kShopA) +
                      ": the shop's script did not answer within 30 s; the page is not captured"));
  EXPECT_GE(now_, 30000);
  EXPECT_LT(now_, 31000);

  // The page given up on started no download; the other page's did.
  EXPECT_EQ(workersStarted_, 1);
  EXPECT_FALSE(lanes_[0]->engine->Busy()) << "the view is free again";
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchUnansweredTest,
                         ::testing::Values(UnansweredCase{"ReadinessScript", true},
                                           UnansweredCase{"ProductCommand", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The QR step answers after the download (which here takes 1 s). Within 5 s of the
// download's end its failure is the page's own; without an answer by then the page is not
// complete; and a late answer counts for nobody, not for the page the lane has gone on to.
TEST_F(BatchTest, QrAnswerInTimeCountsForItsPage) {
  qrRunner_ = std::make_shared<HeldQrRunner>();
  downloadMs_ = 1000;
  At(1000 + 4000, [this] {
    ASSERT_EQ(qrRunner_->waiting.size(), 1u);
    qrRunner_->waiting[0](ScriptResult{}, qrMessages_);
  });
  CollectOptions options;
  options.addresses = {kShopA};
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(FailedMessages(collector_->Outcomes()[0]),
            std::vector<std::string>{"二维码图片写入失败"});
}

TEST_F(BatchTest, QrStepWithoutAnAnswerLeavesThePageIncompleteAndALateAnswerCountsForNobody) {
  qrRunner_ = std::make_shared<HeldQrRunner>();
  downloadMs_ = 1000;
  // The first page's download ends at 1 s, its wait at 6 s; the second downloads until 7 s.
  At(6500, [this] {
    ASSERT_EQ(qrRunner_->waiting.size(), 1u);
    qrRunner_->waiting[0](ScriptResult{}, qrMessages_);
  });
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  ASSERT_EQ(qrRunner_->waiting.size(), 2u);
  for (std::size_t page = 0; page < 2; ++page) {
    EXPECT_EQ(FailedMessages(collector_->Outcomes()[page]),
              std::vector<std::string>{"二维码: no answer within 5 s"})
        << "page " << page;
  }
  EXPECT_TRUE(Printed(std::string(kShopA) +
                      ": the QR code step did not answer within 5 s; the page is not complete"));
}

TEST_F(BatchTest, StopEndsTheRunWithinFiveSecondsWithACommandInFlight) {
  hangingCommands_.insert(kShopA);
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  At(1000, [this] { collector_->Stop(143); });
  Run(options);
  EXPECT_EQ(exitStatus_, 143);
  EXPECT_LE(now_, 1000 + 1000);
  EXPECT_EQ(collector_->Outcomes()[0].capture.kind, OutcomeKind::Stopped);
  EXPECT_FALSE(lanes_[0]->engine->Busy()) << "the view is free again";
}

TEST_F(BatchTest, ClosingOneWindowDuringADownloadFailsItsPageAndTheOthersGoOn) {
  downloadMs_ = 2000;
  CollectOptions options;
  options.addresses = {kShopA, kShopB, kShopC, kShopD};
  At(500, [this] { collector_->LaneGone(0); });
  Run(options, 2, Records());

  EXPECT_EQ(exitStatus_, 1);
  const PageOutcome& closed = collector_->Outcomes()[0];
  EXPECT_FALSE(closed.Captured());
  EXPECT_EQ(closed.Refusal(), "the window was closed");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(collector_->Outcomes()[i].Captured()) << i;
  EXPECT_EQ(lanes_[0]->browser.navigations.size(), 1u) << "the closed lane took no more pages";
  EXPECT_TRUE(Printed(std::string(kShopA) + ": the window was closed; the page is not captured"));
  EXPECT_TRUE(Printed("  " + std::string(kShopA) + ": the window was closed"));
  EXPECT_EQ(Report().size(), 4u);
  EXPECT_EQ(test::ReadFileBytes(dir_ / "archive.txt").find(kShopA), std::string::npos);
}

// Ctrl+W frees the view's host and observer while the lane waits for its page: the lane lets
// go of them at once and its page fails.
TEST_F(BatchTest, ViewClosedWhileThePageLoadsFailsItAndNeverTouchesTheViewAgain) {
  readyAt_[kShopA] = 1 << 30;
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  At(700, [this] {
    const std::size_t scripts = lanes_[0]->browser.scripts.size();
    collector_->LaneGone(0);
    lanes_[0]->observer.reset();
    // Events of the freed view reach nobody.
    lanes_[0]->browser.SimulateNavigation(kShopB);
    lanes_[0]->browser.SimulateRequestStarted();
    EXPECT_EQ(lanes_[0]->browser.scripts.size(), scripts);
  });
  Run(options, 1);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), "the window was closed");
  EXPECT_LT(now_, 1000);
}

constexpr const char* kWalled = "https://item.taobao.com/item.htm?id=5";
constexpr const char* kLogin =
    "https://login.taobao.com/member/login.jhtml?redirectURL=https%3A%2F%2Fitem.taobao.com";

TEST_F(BatchTest, ALoginPageWaitsForAPersonAndHoldsEveryLaneUntilThePageLeavesIt) {
  walls_[kWalled] = kLogin;
  downloadMs_ = 1000;
  CollectOptions options;
  options.addresses = {kWalled, kShopB, kShopC};
  // The person logs in at 5 s: the login page sends the window back to the product page.
  At(5000, [this] {
    loggedIn_ = true;
    lanes_[0]->browser.SimulateNavigation(kWalled);
  });
  Run(options, 2, Records());

  EXPECT_EQ(exitStatus_, 0);
  EXPECT_EQ(lanes_[0]->raised, 1);
  EXPECT_EQ(lanes_[1]->raised, 0);
  EXPECT_TRUE(Printed(std::string(kWalled) + ": " + PersonNeededText(kLogin, 600)));
  EXPECT_TRUE(Printed(std::string(kWalled) + ": " + PersonDoneText()));
  EXPECT_EQ(lanes_[0]->browser.navigations, (std::vector<std::string>{kWalled, kWalled}))
      << "the page is opened again once the window left the login page";
  ASSERT_EQ(lanes_[1]->navigatedAt.size(), 2u);
  EXPECT_EQ(lanes_[1]->navigatedAt[0], 0) << "the page opened before the wall goes on";
  EXPECT_GE(lanes_[1]->navigatedAt[1], 5000) << "no page opened while a person was asked";
  EXPECT_TRUE(collector_->Outcomes()[0].Captured());
  EXPECT_EQ(Report().size(), 3u);
}

TEST_F(BatchTest, WaitForPersonZeroFailsAWalledPageAtOnceAndGoesOn) {
  walls_[kWalled] = kLogin;
  CollectOptions options;
  options.addresses = {kWalled, kShopB};
  options.waitForPersonSeconds = 0;
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(lanes_[0]->raised, 0);
  EXPECT_FALSE(collector_->Outcomes()[0].Captured());
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), NoPersonReason(kLogin));
  EXPECT_TRUE(Printed("  " + std::string(kWalled) + ": " + NoPersonReason(kLogin)));
  EXPECT_TRUE(collector_->Outcomes()[1].Captured());
  EXPECT_LT(lanes_[0]->navigatedAt[1], 1000) << "the next page came at once";
}

TEST_F(BatchTest, AWaitNobodyEndsFailsThePageAfterItsBoundAndTheRunGoesOn) {
  walls_[kWalled] = kLogin;
  CollectOptions options;
  options.addresses = {kWalled, kShopB};
  options.waitForPersonSeconds = 30;
  options.timeoutSeconds = 5;  // the readiness time-out does not apply while a person is asked
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), PersonTimedOutReason(kLogin, 30));
  ASSERT_EQ(lanes_[0]->navigatedAt.size(), 2u);
  EXPECT_GE(lanes_[0]->navigatedAt[1], 30000);
  EXPECT_LT(lanes_[0]->navigatedAt[1], 31000);
  EXPECT_TRUE(collector_->Outcomes()[1].Captured());
}

// A goods page whose own data say it needs a login is a login wall at the page's address: the
// run waits for a person there; once the data no longer say so, the page is opened again and
// captured.
TEST_F(BatchTest, APageWhoseDataAskForALoginWaitsForAPerson) {
  dataWalls_.insert(kShopB);
  CollectOptions options;
  options.addresses = {kShopB, kShopC};
  At(4000, [this] { loggedIn_ = true; });  // logged in in place, without another document
  Run(options, 1, Records());
  EXPECT_EQ(exitStatus_, 0);
  EXPECT_EQ(lanes_[0]->raised, 1);
  EXPECT_TRUE(Printed(std::string(kShopB) + ": " + PersonNeededText(DataWallName(kShopB), 600)));
  EXPECT_TRUE(Printed(std::string(kShopB) + ": " + PersonDoneText()));
  EXPECT_TRUE(collector_->Outcomes()[0].Captured());
  EXPECT_TRUE(collector_->Outcomes()[1].Captured());
  ASSERT_GE(lanes_[0]->navigatedAt.size(), 3u);
  EXPECT_GE(lanes_[0]->navigatedAt[1], 4000) << "the page was opened again after the login";
}

TEST_F(BatchTest, APageWhoseDataAskForALoginFailsAtOnceWhenNobodyIsWaitedFor) {
  dataWalls_.insert(kShopB);
  CollectOptions options;
  options.addresses = {kShopB, kShopC};
  options.waitForPersonSeconds = 0;
  Run(options);
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_EQ(collector_->Outcomes()[0].capture.refusal, RefusalCode::LoginWall);
  EXPECT_EQ(collector_->Outcomes()[0].Refusal(), NoPersonReason(DataWallName(kShopB)));
  EXPECT_TRUE(collector_->Outcomes()[1].Captured());
  EXPECT_LT(now_, 5000);
}

TEST_F(BatchTest, StopWhileWaitingForAPersonEndsTheRun) {
  walls_[kWalled] = kLogin;
  CollectOptions options;
  options.addresses = {kWalled, kShopB};
  At(3000, [this] { collector_->Stop(143); });
  Run(options);
  EXPECT_EQ(exitStatus_, 143);
  EXPECT_EQ(lanes_[0]->browser.navigations, std::vector<std::string>{kWalled});
}

TEST_F(BatchTest, DelayPausesBeforeEachPageALaneOpensAndCountsInThePagesPerMinute) {
  CollectOptions options;
  options.addresses = {kShopA, kShopB, kShopC};
  options.delay = {0.5, 0.5};
  Run(options);
  EXPECT_EQ(exitStatus_, 0);
  EXPECT_EQ(lanes_[0]->navigatedAt, (std::vector<int>{500, 1000, 1500}));
  EXPECT_TRUE(Printed("3 pages captured in 1.5 s: 120.0 pages per minute"));
  EXPECT_EQ(Level(std::string(kShopB) + ": waiting 0.5 s before opening (--delay)"),
            LineLevel::Detail);
}

// Pages per minute count the pages captured: a refused or skipped page takes no time and
// would make a run look faster than it is.
TEST_F(BatchTest, PagesPerMinuteCountCapturedPagesOnly) {
  CollectOptions options;
  options.addresses = {kShopA, kElsewhere, kShopB};
  options.delay = {1, 1};
  Run(options, 1, Records(std::string("pinduoduo 2 ") + kShopB + "\n"));
  EXPECT_EQ(exitStatus_, 1);
  EXPECT_TRUE(Printed("[3/3] " + std::string(kShopB) + ": skipped: already in the archive"));
  EXPECT_TRUE(
      Printed("Done: 3 pages: 1 captured (0 with failed items), 1 refused, 1 skipped by "
              "the archive, 0 not loaded"));
  EXPECT_TRUE(Printed("1 pages captured in 1.0 s: 60.0 pages per minute"));
}

TEST_F(BatchTest, StopDuringTheDelayOpensNothingMore) {
  CollectOptions options;
  options.addresses = {kShopA, kShopB};
  options.delay = {2, 2};
  At(2500, [this] { collector_->Stop(130); });
  Run(options, 1, Records());
  EXPECT_EQ(exitStatus_, 130);
  EXPECT_EQ(lanes_[0]->browser.navigations, std::vector<std::string>{kShopA});
  EXPECT_EQ(Report().size(), 1u) << "only the finished page";
}

}  // namespace
}  // namespace trawlbox
