#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

#include "base/TemporaryFiles.h"
#include "capture/DownloadWorker.h"
#include "capture/TotalCount.h"
#include "capture/download/CurlDownloader.h"
#include "capture/pagedata/ResponseObserver.h"
#include "tests/unit/FixtureHttpServer.h"
#include "tests/unit/QuickLimits.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using namespace std::chrono_literals;
using test::FixtureData;
using test::FixtureHttpServer;
using test::FixtureMedia;
using test::QuickLimits;
using test::ReadFileBytes;
using test::TempDir;
using test::TreeOf;
using test::WriteFileBytes;
using Events = std::vector<std::string>;

// Everything the worker tells the dialog and the user, in order, as one log.
struct EventLog {
  Events events;
  std::optional<WorkerEnd> end;  // how the worker's run ended
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

class RecordingProgress : public ProgressSink {
 public:
  explicit RecordingProgress(EventLog& log) : log_(log) {}
  void ReportProgress(int done, int total) override {
    log_.events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    if (done == stopAtReport) log_.stop->store(true);  // the user answered Yes meanwhile
  }
  void CloseProgressDialog() override { log_.events.push_back("close"); }

  int stopAtReport = 0;

 private:
  EventLog& log_;
};

std::string Warn(const std::string& text, const std::string& title = "提示") {
  return "warning " + title + " " + text;
}
const std::string kDone = "information 提示 商品信息采集完毕";

class RecordingMessages : public MessageBoxHost {
 public:
  explicit RecordingMessages(EventLog& log) : log_(log) {}
  MessageAnswer Show(const Message& message) override {
    std::string icon = message.icon == MessageIcon::Warning       ? "warning"
                       : message.icon == MessageIcon::Information ? "information"
                                                                  : "other";
    log_.events.push_back(icon + " " + message.title + " " + message.text);
    return MessageAnswer::Ok;
  }

 private:
  EventLog& log_;
};

// The real downloader, with a record of the addresses asked for, in the order their turn came:
// when their body began, or when they ended without one (an address refused at once).
class RecordingDownloader : public Downloader {
 public:
  RecordingDownloader(DownloadLimits limits, std::shared_ptr<const std::atomic<bool>> stop)
      : real_(std::move(limits), std::move(stop)) {}
  void Fetch(std::span<const Transfer> transfers, const Finished& finished) override {
    std::vector<std::unique_ptr<RecordingSink>> sinks;
    std::vector<Transfer> recorded;
    for (const Transfer& transfer : transfers) {
      sinks.push_back(std::make_unique<RecordingSink>(*this, transfer));
      recorded.push_back(Transfer{transfer.addresses, sinks.back().get()});
    }
    real_.Fetch(recorded, [&](std::size_t index, const TransferEnd& end) {
      sinks[index]->Record();
      return finished(index, end);
    });
  }
  std::int64_t MaxFileBytes() const override { return real_.MaxFileBytes(); }
  std::vector<std::string> fetched;

 private:
  class RecordingSink : public BodySink {
   public:
    RecordingSink(RecordingDownloader& owner, const Transfer& transfer)
        : owner_(owner), transfer_(transfer) {}
    bool Begin() override {
      Record();
      return transfer_.sink->Begin();
    }
    void Record() {
      if (!recorded_) owner_.fetched.push_back(transfer_.addresses.front());
      recorded_ = true;
    }
    Take Write(std::string_view bytes) override { return transfer_.sink->Write(bytes); }

   private:
    RecordingDownloader& owner_;
    const Transfer& transfer_;
    bool recorded_ = false;
  };

  CurlDownloader real_;
};

class RecordingQrRunner : public QrScriptRunner {
 public:
  void RunQrScript(const std::string& script, Completion done) override {
    scripts.push_back(script);
    completion = std::move(done);
  }
  std::vector<std::string> scripts;
  Completion completion;
};

constexpr WorkerTiming kNoWaits{0ms};

struct Categories {
  bool main = false, sku = false, detail = false, video = false, spec = false;
};
constexpr Categories kAll{true, true, true, true, true};

class DownloadWorkerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new FixtureHttpServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // "@" in the text stands for the fixture server's address, "#" for its port.
  static std::string Served(std::string text) {
    std::string base = server_->Url("");
    std::string port = std::to_string(server_->port());
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, base);
    for (std::size_t at; (at = text.find('#')) != std::string::npos;) text.replace(at, 1, port);
    return text;
  }

  // Runs the worker over the record (JSON, with "@" for the server) as the controller would.
  void Run(const std::string& recordJson, Categories categories,
           std::vector<std::string> segments = {}, ShopSite site = ShopSite::Taobao,
           Downloader* downloader = nullptr) {
    CaptureOptions options;
    options.mainPictures = categories.main;
    options.skuPictures = categories.sku;
    options.detailPictures = categories.detail;
    options.mainVideo = categories.video;
    options.specParameters = categories.spec;
    CaptureJob job;
    job.stopFlag = log_.stop;
    job.qrRunner = qr_;
    job.reports = reports_;
    job.site = site;
    job.record = ProductRecord(nlohmann::json::parse(Served(recordJson)));
    job.totalCount = ComputeTotalCount(job.record, options);
    job.folder = folder_.Path();
    job.qrScript = "getTmallQrCode()";
    // The segments as the playlist the page's player fetched names them.
    if (!segments.empty()) {
      std::string body = "#EXTM3U\n";
      for (const std::string& segment : segments) body += "#EXTINF:1,\n" + Served(segment) + "\n";
      job.videoPlaylist = VideoPlaylist{Served("@/v/main.m3u8"), body + "#EXT-X-ENDLIST\n"};
    }
    job.options = options;
    log_.end = RunDownloadWorker(
        std::move(job),
        WorkerPorts{progress_, messages_, downloader ? *downloader : downloader_, kNoWaits});
    // A completed capture ends with its message (shown by whoever asked for it).
    if (log_.end == WorkerEnd::Completed) log_.events.push_back(kDone);
  }

  std::string File(const std::string& relative) const {
    return ReadFileBytes(folder_.Path() + "/" + relative);
  }

  static FixtureHttpServer* server_;
  TempDir folder_;
  EventLog log_;
  RecordingProgress progress_{log_};
  RecordingMessages messages_{log_};
  RecordingDownloader downloader_{QuickLimits(), log_.stop};
  std::shared_ptr<RecordingQrRunner> qr_ = std::make_shared<RecordingQrRunner>();
  // What the worker reported of its failed items and progress.
  struct RecordedReports final : CaptureReports {
    void ItemFailed(FailedItem item) override {
      std::lock_guard lock(mutex);
      failed.push_back(std::move(item));
    }
    void Progress(int done, int total) override {
      std::lock_guard lock(mutex);
      progress.emplace_back(done, total);
    }
    std::mutex mutex;
    std::vector<FailedItem> failed;
    std::vector<std::pair<int, int>> progress;
  };
  std::shared_ptr<RecordedReports> reports_ = std::make_shared<RecordedReports>();
};
FixtureHttpServer* DownloadWorkerTest::server_ = nullptr;

// One capture: the record, the categories, what was on disk before, and what must hold after.
struct CaptureCase {
  const char* name;
  const char* record;
  Categories categories;
  std::vector<std::string> segments;
  std::map<std::string, std::string> before;  // files present before the capture
  Events events;
  std::set<std::string> tree;
  std::map<std::string, std::string> contents = {};
  std::vector<std::string> fetched = {};  // "@" for the server's address; empty: not looked at
};

// Test names and failure reports show the case by its name (and, beside it, the number of
// transfers at once).
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

// Every case holds both when items are fetched one at a time and when several are fetched at
// once: the worker settles them in list order either way.
class DownloadWorkerCaseTest
    : public DownloadWorkerTest,
      public testing::WithParamInterface<std::tuple<CaptureCase, int /*transfers at once*/>> {};

TEST_P(DownloadWorkerCaseTest, SavesTheProduct) {
  const CaptureCase& c = std::get<0>(GetParam());
  DownloadLimits limits = QuickLimits();
  limits.maxTransfers = std::get<1>(GetParam());
  limits.maxTransfersPerHost = limits.maxTransfers;
  RecordingDownloader downloader(limits, log_.stop);
  for (const auto& [path, content] : c.before) {
    std::filesystem::create_directories(
        std::filesystem::path(folder_.Path() + "/" + path).parent_path());
    WriteFileBytes(folder_.Path() + "/" + path, content);
  }
  Run(c.record, c.categories, c.segments, ShopSite::Taobao, &downloader);

  EXPECT_EQ(log_.events, c.events);
  EXPECT_EQ(TreeOf(folder_.Path()), c.tree);
  for (const auto& [path, content] : c.contents) EXPECT_EQ(File(path), content) << path;
  if (!c.fetched.empty()) {
    std::vector<std::string> expected;
    for (const std::string& address : c.fetched) expected.push_back(Served(address));
    // Transfers start in list order; fetching ahead may ask for more than one at a time does.
    std::vector<std::string> fetched = downloader.fetched;
    if (limits.maxTransfers > 1 && fetched.size() > expected.size())
      fetched.resize(expected.size());
    EXPECT_EQ(fetched, expected);
  }
  EXPECT_TRUE(qr_->scripts.empty());
}

std::string Data(const std::string& tag, std::size_t size = 10) { return FixtureData(tag, size); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadWorkerCaseTest,
    testing::Combine(
        testing::Values(
            CaptureCase{"EmptyRecord",
                        "{}",
                        {},
                        {},
                        {},
                        {"progress 1/2", "progress 2/2", "progress 2/2", "close", kDone},
                        {"元数据.txt"},
                        {{"元数据.txt", ""}}},
            CaptureCase{"EmptyRecordAllCategories",
                        "[]",
                        kAll,
                        {},
                        {},
                        // The description folder is made even with nothing to put in it; the
                        // video without a source writes nothing but still counts its step.
                        {"progress 1/4", "progress 2/4", "progress 3/4", "progress 4/4",
                         "progress 4/4", "close", kDone},
                        {"元数据.txt", "详情图片和视频"}},
            CaptureCase{
                "MetadataLinesInOrder",
                R"({"shopAge":"3年","price":"","itemId":"1","title":"杯子😀","ret":"x","shopName":7})",
                {},
                {},
                {},
                {"progress 1/2", "progress 2/2", "progress 2/2", "close", kDone},
                {"元数据.txt"},
                {{"元数据.txt", "商品id: 1\n商品名称: 杯子😀\n商品价格: \n店铺年龄: 3年\n"}}},
            CaptureCase{
                "QrDataReplacesDownloadedQr",
                R"({"qrcodeImgUrl":"@/data/10/qr","qrcodeImg":"data:image/png;base64,UVJDT0RF"})",
                {},
                {},
                {},
                {"progress 1/2", "progress 2/2", "progress 2/2", "close", kDone},
                {"元数据.txt", "商品二维码.jpg"},
                {{"商品二维码.jpg", "QRCODE"}}},
            CaptureCase{"QrDownloadFails",
                        R"({"qrcodeImgUrl":"@/status/404"})",
                        {},
                        {},
                        {},
                        {"progress 1/2", Warn("商品二维码下载失败"), "progress 2/2", "progress 2/2",
                         "close", kDone},
                        {"元数据.txt"}},
            CaptureCase{"QrDataWithoutBase64Marker",
                        R"({"qrcodeImg":"data:image/png,UVJDT0RF"})",
                        {},
                        {},
                        {},
                        {"progress 1/2", "progress 2/2", "progress 2/2", "close", kDone},
                        {"元数据.txt"}},
            CaptureCase{"QrDataWithNothingAfterMarker",
                        R"({"qrcodeImg":"data:image/png;base64,"})",
                        {},
                        {},
                        {},
                        {"progress 1/2", "progress 2/2", "progress 2/2", "close", kDone},
                        {"元数据.txt"}},
            CaptureCase{"QrDataNotBase64",
                        R"({"qrcodeImg":"data:image/png;base64,QR!?"})",
                        {},
                        {},
                        {},
                        {"progress 1/2", Warn("商品二维码解码失败", "图像写入"), "progress 2/2",
                         "progress 2/2", "close", kDone},
                        {"元数据.txt"}},
            CaptureCase{
                "MainPicturesNormalisedOnlyWithoutHttp",
                R"({"mainPics":["//127.0.0.1:#/data/10/a","//127.0.0.1:#/data/10/b?from=http",null,"@/data/10/d"]})",
                {.main = true},
                {},
                {},
                {"progress 1/6", "progress 2/6", Warn("主图1下载失败"), "progress 3/6",
                 Warn("主图2下载失败"), "progress 4/6", "progress 5/6", "progress 6/6",
                 "progress 6/6", "close", kDone},
                {"元数据.txt", "主图", "主图/主图_4.jpg"},
                {{"主图/主图_4.jpg", Data("d")}},
                {"https://127.0.0.1:#/data/10/a", "//127.0.0.1:#/data/10/b?from=http",
                 "@/data/10/d"}},
            CaptureCase{
                "DescriptionAddressesUnchanged",
                R"({"detailPics":["//127.0.0.1:#/data/10/p","@/data/10/q"],"detailVideos":["@/media/20/v"]})",
                {.detail = true},
                {},
                {},
                {"progress 1/5", "progress 2/5", Warn("详情图1下载失败"), "progress 3/5",
                 "progress 4/5", "progress 5/5", "progress 5/5", "close", kDone},
                {"元数据.txt", "详情图片和视频", "详情图片和视频/详情图_2.jpg",
                 "详情图片和视频/详情视频_1.mp4"},
                {{"详情图片和视频/详情图_2.jpg", Data("q")},
                 {"详情图片和视频/详情视频_1.mp4", FixtureMedia("v", 20)}},
                {"//127.0.0.1:#/data/10/p", "@/data/10/q", "@/media/20/v"}},
            CaptureCase{
                "VariantsNamedBySanitisedNames",
                R"({"skuPicThumbnails":["@/data/10/a","@/data/10/b","//127.0.0.1:#/data/10/c",null,"@/data/10/e"],
                        "skuNames":["红/蓝","红:蓝","黑*","白",""]})",
                {.sku = true},
                {},
                {},
                {"progress 1/7", "progress 2/7", "progress 3/7", "progress 4/7",
                 Warn("SKU图（黑_）下载失败"), "progress 5/7", "progress 6/7", "progress 7/7",
                 "progress 7/7", "close", kDone},
                // Both 红 names become 红_蓝: the second picture replaces the first. The
                // variant without a picture is skipped; the nameless one takes its position.
                {"元数据.txt", "SKU图", "SKU图/红_蓝.jpg", "SKU图/5.jpg"},
                {{"SKU图/红_蓝.jpg", Data("b")}, {"SKU图/5.jpg", Data("e")}}},
            CaptureCase{"VariantNamesMissing",
                        R"({"skuPicThumbnails":["@/data/10/a","@/data/10/b"]})",
                        {.sku = true},
                        {},
                        {},
                        {"progress 1/4", "progress 2/4", "progress 3/4", "progress 4/4",
                         "progress 4/4", "close", kDone},
                        {"元数据.txt", "SKU图", "SKU图/1.jpg", "SKU图/2.jpg"}},
            CaptureCase{"EmptyVariantListMakesNoFolder",
                        R"({"skuPicThumbnails":[],"skuNames":[]})",
                        {.sku = true},
                        {},
                        {},
                        {"progress 1/2", "progress 2/2", "progress 2/2", "close", kDone},
                        {"元数据.txt"}},
            CaptureCase{
                "MainVideoWithNeitherSource",
                R"({"descVideoSrc":""})",
                {.video = true},
                {},
                {},
                {"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3", "close", kDone},
                {"元数据.txt"}},
            CaptureCase{
                "MainVideoDirect",
                R"({"descVideoSrc":"@/media/50/video"})",
                {.video = true},
                {"@/data/10/unused"},
                {},
                {"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3", "close", kDone},
                {"元数据.txt", "主图视频", "主图视频/主图视频.mp4"},
                {{"主图视频/主图视频.mp4", FixtureMedia("video", 50)}},
                {"@/media/50/video"}},
            CaptureCase{"MainVideoDirectFails",
                        R"({"descVideoSrc":"@/status/500"})",
                        {.video = true},
                        {},
                        {},
                        {"progress 1/3", "progress 2/3", Warn("主视频下载失败"), "progress 3/3",
                         "progress 3/3", "close", kDone},
                        {"元数据.txt", "主图视频"}},
            CaptureCase{
                "EmptyVideoSourceFallsBackToSegments",
                R"({"descVideoSrc":""})",
                {.video = true},
                {"@/data/70000/s0", "@/data/30000/s1", "@/data/5/s2"},
                {},
                {"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3", "close", kDone},
                {"元数据.txt", "主图视频", "主图视频/主图视频.mp4"},
                {{"主图视频/主图视频.mp4", Data("s0", 70000) + Data("s1", 30000) + Data("s2", 5)}}},
            CaptureCase{
                "SegmentLinesEndingInCrLf",
                "{}",
                {.video = true},
                {"@/data/10/s0\r", "@/data/5/s1 \r"},
                {},
                {"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3", "close", kDone},
                {"元数据.txt", "主图视频", "主图视频/主图视频.mp4"},
                {{"主图视频/主图视频.mp4", Data("s0") + Data("s1", 5)}},
                {"@/data/10/s0", "@/data/5/s1"}},
            CaptureCase{"SecondOfThreeSegmentsFails",
                        "{}",
                        {.video = true},
                        {"@/data/10/s0", "@/status/404", "@/data/10/s2"},
                        {},
                        {"progress 1/3", "progress 2/3", Warn("主视频下载失败"), "progress 3/3",
                         "progress 3/3", "close", kDone},
                        {"元数据.txt", "主图视频", "主图视频/主图视频.mp4"},
                        {{"主图视频/主图视频.mp4", Data("s0")}},
                        {"@/data/10/s0", "@/status/404"}},
            CaptureCase{"FailedJoinKeepsTheEarlierVideo",
                        "{}",
                        {.video = true},
                        {"@/data/10/s0", "@/status/404"},
                        {{"主图视频/主图视频.mp4", "earlier complete video"}},
                        {"progress 1/3", "progress 2/3", Warn("主视频下载失败"), "progress 3/3",
                         "progress 3/3", "close", kDone},
                        {"元数据.txt", "主图视频", "主图视频/主图视频.mp4"},
                        {{"主图视频/主图视频.mp4", "earlier complete video"}}},
            CaptureCase{"FirstSegmentFails",
                        "{}",
                        {.video = true},
                        {"file:///etc/passwd", "@/data/10/s1"},
                        {},
                        {"progress 1/3", "progress 2/3", Warn("主视频下载失败"), "progress 3/3",
                         "progress 3/3", "close", kDone},
                        // Nothing was joined: no empty file stands for the video.
                        {"元数据.txt", "主图视频"}},
            CaptureCase{
                "ParameterLines",
                R"({"detailTextes":["颜色: 红",null,"","尺寸: L"]})",
                {.spec = true},
                {},
                {},
                {"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3", "close", kDone},
                {"元数据.txt", "规格参数.txt"},
                {{"规格参数.txt", "颜色: 红\n\n尺寸: L\n"}}},
            CaptureCase{
                "ParameterLinesMissingWritesNoFile",
                R"({"detailTextes":"颜色: 红"})",
                {.spec = true},
                {},
                {},
                {"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3", "close", kDone},
                {"元数据.txt"}},
            CaptureCase{
                "RecaptureIntoFolderWithOlderFiles",
                R"({"itemId":"9","mainPics":["@/data/10/new","@/status/404"],"detailTextes":["新"]})",
                {.main = true, .spec = true},
                {},
                {{"元数据.txt", "old metadata that is longer than the new one"},
                 {"主图/主图_1.jpg", "old 1"},
                 {"主图/主图_2.jpg", "old 2"},
                 {"主图/主图_3.jpg", "old 3"},
                 {"规格参数.txt", "old\nold\n"},
                 {"笔记.txt", "mine"}},
                {"progress 1/5", "progress 2/5", "progress 3/5", Warn("主图2下载失败"),
                 "progress 4/5", "progress 5/5", "progress 5/5", "close", kDone},
                {"元数据.txt", "主图", "主图/主图_1.jpg", "主图/主图_2.jpg", "主图/主图_3.jpg",
                 "规格参数.txt", "笔记.txt"},
                // Replaced where this capture wrote; a failed download keeps the older picture.
                {{"元数据.txt", "商品id: 9\n"},
                 {"主图/主图_1.jpg", Data("new")},
                 {"主图/主图_2.jpg", "old 2"},
                 {"主图/主图_3.jpg", "old 3"},
                 {"规格参数.txt", "新\n"},
                 {"笔记.txt", "mine"}}}),
        testing::Values(1, 6)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == 1 ? "OneAtATime" : "SeveralAtOnce");
    });

// A playlist that names its segments as a full address on another host, a path from the
// host's root and a path from the folder above: the video is the three joined in order.
TEST_F(DownloadWorkerTest, PlaylistSegmentsAnywhereAreJoinedInOrder) {
  const std::string playlist = Served("@/data/1/v/main.m3u8?auth_key=0");
  const std::string port = std::to_string(server_->port());
  CaptureJob job;
  job.stopFlag = log_.stop;
  job.folder = folder_.Path();
  job.options.mainVideo = true;
  job.totalCount = 3;
  job.videoPlaylist = VideoPlaylist{
      playlist, "#EXTM3U\n#EXTINF:2,\nhttp://localhost:" + port +
                    "/data/10/s0.ts?auth_key=a\n#EXTINF:2,\n/data/20/s1.ts?auth_key=b\n"
                    "#EXTINF:1,\n../../5/s2.ts?auth_key=c\n#EXT-X-ENDLIST\n"};
  if (RunDownloadWorker(std::move(job), WorkerPorts{progress_, messages_, downloader_, kNoWaits}) ==
      WorkerEnd::Completed) {
    log_.events.push_back(kDone);
  }

  EXPECT_EQ(downloader_.fetched,
            (std::vector<std::string>{Served("http://localhost:#/data/10/s0.ts?auth_key=a"),
                                      Served("@/data/20/s1.ts?auth_key=b"),
                                      Served("@/data/5/s2.ts?auth_key=c")}));
  EXPECT_EQ(File("主图视频/主图视频.mp4"), Data("s0") + Data("s1", 20) + Data("s2", 5));
  EXPECT_EQ(log_.events, (Events{"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3",
                                 "close", kDone}));
}

// The page's player had not asked for its playlist when the capture started: the pictures
// are fetched and saved while the main video waits, and the playlist that comes then is the
// video; a video that did not come is the failed item the page's side names, without a box.
// Stopped while it waits, the capture ends without a video.
enum class Then { Comes, Missing, Stopped };
struct PlaylistToComeCase {
  const char* name;
  Then then;  // what the page's side does once the pictures are in place
  Events events;
  std::set<std::string> tree;
};

// Test names and failure reports show the case by its name.
void PrintTo(const PlaylistToComeCase& c, std::ostream* os) { *os << c.name; }

class DownloadWorkerPlaylistToComeTest : public DownloadWorkerTest,
                                         public testing::WithParamInterface<PlaylistToComeCase> {};

TEST_P(DownloadWorkerPlaylistToComeTest, PicturesDoNotWaitForThePlaylist) {
  const std::string playlist = Served("@/data/1/v/main.m3u8?auth_key=0");
  CaptureJob job;
  job.stopFlag = log_.stop;
  job.folder = folder_.Path();
  job.options.mainPictures = true;
  job.options.mainVideo = true;
  job.record =
      ProductRecord(nlohmann::json::parse(Served(R"({"mainPics":["@/data/10/a","@/data/10/b"]})")));
  job.totalCount = ComputeTotalCount(job.record, job.options);
  job.playlistToCome = std::make_shared<PlaylistToCome>();
  job.reports = reports_;
  // The page's side: once both pictures are in place, the playlist comes (or the user stops).
  std::thread page([&, toCome = job.playlistToCome] {
    for (int i = 0; i < 1000; ++i) {
      if (std::filesystem::exists(folder_.Path() + "/主图/主图_2.jpg")) break;
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(50ms);  // the worker waits meanwhile
    if (GetParam().then == Then::Stopped) {
      log_.stop->store(true);
      return;
    }
    if (GetParam().then == Then::Missing) {
      toCome->Missing({"main-video", 0, "", "none found on the page", "主视频: none found"});
      return;
    }
    toCome->Arrive(VideoPlaylist{playlist,
                                 "#EXTM3U\n#EXTINF:2,\n/data/10/s0.ts\n"
                                 "#EXTINF:2,\n/data/20/s1.ts\n#EXT-X-ENDLIST\n"});
  });
  log_.end =
      RunDownloadWorker(std::move(job), WorkerPorts{progress_, messages_, downloader_, kNoWaits});
  page.join();
  if (log_.end == WorkerEnd::Completed) log_.events.push_back(kDone);

  std::vector<std::string> fetched = {Served("@/data/10/a"), Served("@/data/10/b")};
  if (GetParam().then == Then::Comes) {
    fetched.push_back(Served("@/data/10/s0.ts"));
    fetched.push_back(Served("@/data/20/s1.ts"));
    EXPECT_EQ(File("主图视频/主图视频.mp4"), Data("s0") + Data("s1", 20));
  }
  EXPECT_EQ(downloader_.fetched, fetched);
  EXPECT_EQ(log_.events, GetParam().events);
  EXPECT_EQ(TreeOf(folder_.Path()), GetParam().tree);
  const std::vector<FailedItem> failed =
      GetParam().then == Then::Missing
          ? std::vector<FailedItem>{{"main-video", 0, "", "none found on the page",
                                     "主视频: none found"}}
          : std::vector<FailedItem>{};
  EXPECT_EQ(reports_->failed, failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadWorkerPlaylistToComeTest,
    testing::Values(
        PlaylistToComeCase{"Comes",
                           Then::Comes,
                           {"progress 1/5", "progress 2/5", "progress 3/5", "progress 4/5",
                            "progress 5/5", "progress 5/5", "close", kDone},
                           {"元数据.txt", "主图", "主图/主图_1.jpg", "主图/主图_2.jpg", "主图视频",
                            "主图视频/主图视频.mp4"}},
        PlaylistToComeCase{"Missing",
                           Then::Missing,
                           {"progress 1/5", "progress 2/5", "progress 3/5", "progress 4/5",
                            "progress 5/5", "progress 5/5", "close", kDone},
                           {"元数据.txt", "主图", "主图/主图_1.jpg", "主图/主图_2.jpg"}},
        PlaylistToComeCase{
            "StoppedWhileItWaits",
            Then::Stopped,
            {"progress 1/5", "progress 2/5", "progress 3/5", "progress 4/5", "progress 5/5"},
            {"元数据.txt", "主图", "主图/主图_1.jpg", "主图/主图_2.jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadWorkerTest, FilesThatCannotBeWrittenAreFailedItems) {
  ::chmod(folder_.Path().c_str(), 0555);  // a read-only product folder
  Run(R"({"itemId":"1","detailTextes":["颜色: 红"]})", {.spec = true});
  ::chmod(folder_.Path().c_str(), 0755);
  EXPECT_EQ(log_.events,
            (Events{Warn("元数据.txt写入失败"), "progress 1/3", "progress 2/3",
                    Warn("规格参数.txt写入失败"), "progress 3/3", "progress 3/3", "close", kDone}));
  EXPECT_TRUE(TreeOf(folder_.Path()).empty());
}

TEST_F(DownloadWorkerTest, StopDuringMainPicturesKeepsSavedPicturesAndEndsQuietly) {
  progress_.stopAtReport = 3;  // the user stops while the first main picture downloads
  Run(R"({"mainPics":["@/data/10/a","@/data/10/b","@/data/10/c"],"detailTextes":["x"]})", kAll);

  EXPECT_EQ(log_.events, (Events{"progress 1/7", "progress 2/7", "progress 3/7"}));
  EXPECT_EQ(TreeOf(folder_.Path()),
            (std::set<std::string>{"元数据.txt", "主图", "主图/主图_1.jpg"}));
  EXPECT_EQ(log_.end, WorkerEnd::Stopped);
}

// The user stops while a server trickles an endless picture: the transfer ends, no failure is
// reported, nothing is kept under the picture's name and a new capture can start.
TEST_F(DownloadWorkerTest, StopDuringATransferEndsTheCaptureQuietly) {
  const std::string pictures = folder_.Path() + "/主图";
  std::thread user([&] {
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(10ms);
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(pictures, error)) {
        // Once the first picture is in place, the file in progress is the trickled one.
        if (entry.path().filename().string().starts_with(".") && entry.file_size(error) > 0 &&
            std::filesystem::exists(pictures + "/主图_1.jpg")) {
          log_.stop->store(true);
          return;
        }
      }
    }
  });
  Run(R"({"mainPics":["@/data/10/a","@/trickle","@/data/10/c"]})", {.main = true});
  user.join();
  EXPECT_EQ(log_.events, (Events{"progress 1/5", "progress 2/5", "progress 3/5", "progress 4/5"}));
  EXPECT_EQ(TreeOf(folder_.Path()),
            (std::set<std::string>{"元数据.txt", "主图", "主图/主图_1.jpg"}));
  EXPECT_EQ(log_.end, WorkerEnd::Stopped);
}

// The server answers the first segment only after it has answered the three after it: the
// video still holds the segments in playlist order.
TEST_F(DownloadWorkerTest, SegmentsArrivingOutOfOrderAreWrittenInOrder) {
  Run("{}", {.video = true},
      {"@/hold/late/4/70000/s0", "@/count/late/60000/s1", "@/count/late/50000/s2",
       "@/count/late/5/s3"});
  EXPECT_EQ(log_.events, (Events{"progress 1/3", "progress 2/3", "progress 3/3", "progress 3/3",
                                 "close", kDone}));
  EXPECT_EQ(File("主图视频/主图视频.mp4"),
            Data("s0", 70000) + Data("s1", 60000) + Data("s2", 50000) + Data("s3", 5));
}

// The first segment is answered 503 once. While its retry waits out its pause, the segments
// behind it take the connections and, being larger than what may wait in memory, pause with
// them held. The retry must still get through: the worker ends with the whole video.
TEST_F(DownloadWorkerTest, RetriedFirstSegmentIsNotHeldBehindWaitingSegments) {
  constexpr std::size_t kSegmentBytes = 3000000;  // over the 2 MiB a waiting segment keeps
  DownloadLimits limits = QuickLimits();
  limits.retryPauses = {300ms};
  RecordingDownloader downloader(limits, log_.stop);
  const std::string size = std::to_string(kSegmentBytes);
  std::vector<std::string> segments = {"@/flakydata/first-segment/1/503/" + size + "/s0"};
  std::string expected = Data("s0", kSegmentBytes);
  for (int i = 1; i < 5; ++i) {
    segments.push_back("@/data/" + size + "/s" + std::to_string(i));
    expected += Data("s" + std::to_string(i), kSegmentBytes);
  }
  std::future<void> run = std::async(std::launch::async, [&] {
    Run("{}", {.video = true}, segments, ShopSite::Taobao, &downloader);
  });
  // A run that hangs is stopped, so that the test ends and says so.
  const bool ended = run.wait_for(120s) == std::future_status::ready;
  if (!ended) log_.stop->store(true);
  run.get();
  ASSERT_TRUE(ended) << "the worker did not end";
  EXPECT_EQ(log_.end, WorkerEnd::Completed);
  EXPECT_TRUE(reports_->failed.empty());
  EXPECT_TRUE(File("主图视频/主图视频.mp4") == expected) << "the video is not the five segments";
}

// A playlist that names one segment again and again: the joined video obeys the size limit of
// one file. Over it, the video is a failed item and no file of it is left.
struct JoinedLimitCase {
  const char* name;
  std::int64_t maxFileBytes;
  bool kept;
};

// Test names and failure reports show the case by its name.
void PrintTo(const JoinedLimitCase& c, std::ostream* os) { *os << c.name; }

class DownloadWorkerJoinedLimitTest : public DownloadWorkerTest,
                                      public testing::WithParamInterface<JoinedLimitCase> {};

TEST_P(DownloadWorkerJoinedLimitTest, JoinedVideoObeysTheSizeLimitOfOneFile) {
  constexpr std::size_t kSegmentBytes = 10000;
  constexpr int kRepeats = 30;
  DownloadLimits limits = QuickLimits();
  limits.maxFileBytes = GetParam().maxFileBytes;
  RecordingDownloader downloader(limits, log_.stop);
  const std::vector<std::string> segments(kRepeats,
                                          "@/data/" + std::to_string(kSegmentBytes) + "/seg.ts");
  Run("{}", {.video = true}, segments, ShopSite::Taobao, &downloader);

  EXPECT_EQ(log_.end, WorkerEnd::Completed);
  const std::string video = "主图视频/主图视频.mp4";
  if (GetParam().kept) {
    std::string expected;
    for (int i = 0; i < kRepeats; ++i) expected += Data("seg", kSegmentBytes);
    EXPECT_TRUE(File(video) == expected);
    EXPECT_TRUE(reports_->failed.empty());
  } else {
    EXPECT_EQ(TreeOf(folder_.Path()), (std::set<std::string>{"元数据.txt", "主图视频"}));
    ASSERT_EQ(reports_->failed.size(), 1u);
    EXPECT_EQ(reports_->failed[0].kind, "main-video");
    EXPECT_EQ(reports_->failed[0].reason, "larger than the size limit");
    EXPECT_EQ(reports_->failed[0].message, "主视频下载失败");
    EXPECT_EQ(std::count(log_.events.begin(), log_.events.end(), Warn("主视频下载失败")), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadWorkerJoinedLimitTest,
                         testing::Values(JoinedLimitCase{"AtTheLimit", 30 * 10000, true},
                                         JoinedLimitCase{"OneByteOver", 30 * 10000 - 1, false},
                                         JoinedLimitCase{"ManyTimesOver", 25000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each picture is answered only once the server has seen all four requests at the same time.
TEST_F(DownloadWorkerTest, FourTransfersRunAtOnce) {
  Run(R"({"mainPics":["@/hold/four/4/10/a","@/hold/four/4/10/b","@/hold/four/4/10/c",
                      "@/hold/four/4/10/d"]})",
      {.main = true});
  EXPECT_EQ(log_.events, (Events{"progress 1/6", "progress 2/6", "progress 3/6", "progress 4/6",
                                 "progress 5/6", "progress 6/6", "progress 6/6", "close", kDone}));
  EXPECT_EQ(File("主图/主图_4.jpg"), Data("d"));
}

// The user stops while the first picture trickles and the pictures after it have come whole:
// none of them is kept, since none was settled, and nothing partial is left.
TEST_F(DownloadWorkerTest, StopDuringConcurrentTransfersLeavesNoPartialFile) {
  const std::string pictures = folder_.Path() + "/主图";
  std::thread user([&] {
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(10ms);
      std::error_code error;
      int whole = 0;
      bool trickling = false;
      for (const auto& entry : std::filesystem::directory_iterator(pictures, error)) {
        const auto size = entry.file_size(error);
        if (size == 10) ++whole;
        if (size > 10) trickling = true;
      }
      if (whole == 2 && trickling) {
        log_.stop->store(true);
        return;
      }
    }
  });
  Run(R"({"mainPics":["@/trickle","@/data/10/b","@/data/10/c"]})", {.main = true});
  user.join();
  EXPECT_EQ(log_.events, (Events{"progress 1/5", "progress 2/5", "progress 3/5"}));
  EXPECT_EQ(TreeOf(folder_.Path()), (std::set<std::string>{"元数据.txt", "主图"}));
  EXPECT_EQ(log_.end, WorkerEnd::Stopped);
}

// The user stops while a segment trickles into the video and the one after it has come: no
// video is left, whole or partial.
TEST_F(DownloadWorkerTest, StopDuringConcurrentSegmentsLeavesNoVideo) {
  const std::string videoFolder = folder_.Path() + "/主图视频";
  std::thread user([&] {
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_for(10ms);
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(videoFolder, error)) {
        if (entry.file_size(error) > 10 + 2048) {  // the first segment and trickled data
          log_.stop->store(true);
          return;
        }
      }
    }
  });
  Run("{}", {.video = true}, {"@/data/10/s0", "@/trickle", "@/data/10/s2"});
  user.join();
  EXPECT_EQ(log_.events, (Events{"progress 1/3", "progress 2/3", "progress 3/3"}));
  EXPECT_EQ(TreeOf(folder_.Path()), (std::set<std::string>{"元数据.txt", "主图视频"}));
  EXPECT_EQ(log_.end, WorkerEnd::Stopped);
}

TEST_F(DownloadWorkerTest, StopAtTheLastStepShowsNoCompletion) {
  progress_.stopAtReport = 2;
  Run("{}", {});
  EXPECT_EQ(log_.events, (Events{"progress 1/2", "progress 2/2"}));
  EXPECT_EQ(log_.end, WorkerEnd::Stopped);
}

// Each item that fails is reported with what it is, its place, its address and the reason,
// beside its message; progress is reported step by step.
TEST_F(DownloadWorkerTest, FailedItemsAreReportedWithTheirKindNumberAddressAndReason) {
  Run(R"({"mainPics":["@/data/10/a","@/status/404"],"detailPics":["@/status/404"]})",
      {.main = true, .detail = true});
  ASSERT_EQ(reports_->failed.size(), 2u);
  EXPECT_EQ(reports_->failed[0],
            (FailedItem{"main-picture", 2, Served("@/status/404"), "HTTP 404", "主图2下载失败"}));
  EXPECT_EQ(reports_->failed[1], (FailedItem{"description-picture", 1, Served("@/status/404"),
                                             "HTTP 404", "详情图1下载失败"}));
  EXPECT_EQ(log_.end, WorkerEnd::Completed);
  ASSERT_FALSE(reports_->progress.empty());
  EXPECT_EQ(reports_->progress.back(), std::make_pair(5, 5));
}

// The Tmall QR script's answer arrives later on the UI thread and is handled like qrcodeImg.
struct QrAnswerCase {
  const char* name;
  ScriptResult result;
  std::string qrFile;  // empty: no file
  Events messages;
};

// Test names and failure reports show the case by its name.
void PrintTo(const QrAnswerCase& c, std::ostream* os) { *os << c.name; }

class DownloadWorkerTmallQrTest : public DownloadWorkerTest,
                                  public testing::WithParamInterface<QrAnswerCase> {};

TEST_P(DownloadWorkerTmallQrTest, HandlesTheScriptAnswer) {
  Run("{}", {}, {}, ShopSite::Tmall);
  ASSERT_EQ(qr_->scripts, std::vector<std::string>{"getTmallQrCode()"});
  ASSERT_TRUE(qr_->completion);
  log_.events.clear();

  EventLog uiLog;
  RecordingMessages uiMessages(uiLog);
  qr_->completion(GetParam().result, uiMessages);

  std::string qrPath = folder_.Path() + "/商品二维码.jpg";
  EXPECT_EQ(std::filesystem::exists(qrPath), !GetParam().qrFile.empty());
  if (!GetParam().qrFile.empty()) {
    EXPECT_EQ(ReadFileBytes(qrPath), GetParam().qrFile);
  }
  EXPECT_EQ(uiLog.events, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadWorkerTmallQrTest,
    testing::Values(QrAnswerCase{"Picture",
                                 {0, "", R"({"qrcodeImg":"data:image/jpeg;base64,VE1BTEw="})"},
                                 "TMALL",
                                 {}},
                    QrAnswerCase{"NotBase64",
                                 {0, "", R"({"qrcodeImg":"data:image/jpeg;base64,***"})"},
                                 "",
                                 {Warn("商品二维码解码失败", "图像写入")}},
                    QrAnswerCase{"ScriptFailed",
                                 {0x80004005, "failed", R"({"qrcodeImg":"data:;base64,VE1BTEw="})"},
                                 "",
                                 {}},
                    QrAnswerCase{"NullResult", {0, "", "null"}, "", {}},
                    QrAnswerCase{"NotAnObject", {0, "", R"(["data:;base64,VE1BTEw="])"}, "", {}},
                    QrAnswerCase{"MemberNotText", {0, "", R"({"qrcodeImg":null})"}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadWorkerTest, OtherShopsRunNoQrScript) {
  Run("{}", {}, {}, ShopSite::Taobao);
  EXPECT_TRUE(qr_->scripts.empty());
}

}  // namespace
}  // namespace trawlbox

namespace trawlbox {
namespace {

// The window is closed while a picture downloads: the program drops its side of the capture,
// raises the stop flag and, ending, removes the files in progress. The worker must touch
// nothing of the window afterwards, end at its next stop check, and leave complete files only.
TEST_F(DownloadWorkerTest, WindowClosedDuringADownloadLeavesCompleteFilesOnly) {
  CaptureJob job;
  auto reports = std::make_shared<RecordedReports>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  job.reports = reports;
  job.stopFlag = stop;
  job.site = ShopSite::Taobao;
  job.record = ProductRecord(
      nlohmann::json::parse(Served(R"({"mainPics":["@/data/10/a","@/stall","@/data/10/c"]})")));
  job.options.mainPictures = true;
  job.totalCount = 5;
  job.folder = folder_.Path();

  std::thread worker([job = std::move(job), this]() mutable {
    RunDownloadWorker(std::move(job), WorkerPorts{progress_, messages_, downloader_, kNoWaits});
  });
  // Wait until the stalled picture is being written.
  const std::string pictures = folder_.Path() + "/主图";
  bool inProgress = false;
  for (int i = 0; i < 500 && !inProgress; ++i) {
    std::this_thread::sleep_for(10ms);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pictures, error)) {
      // A file in progress once the first picture is in place is the stalled second one.
      if (entry.path().filename().string().starts_with(".") &&
          std::filesystem::exists(pictures + "/主图_1.jpg")) {
        inProgress = true;
      }
    }
  }
  ASSERT_TRUE(inProgress);

  // The window goes: its hold on the reports is released, the capture is stopped, and the
  // program's end removes what is in progress.
  const std::weak_ptr<RecordedReports> reportsAlive = reports;
  reports.reset();
  stop->store(true);
  RemoveRegisteredTemporaryFiles();
  EXPECT_EQ(TreeOf(folder_.Path()),
            (std::set<std::string>{"元数据.txt", "主图", "主图/主图_1.jpg"}));

  worker.join();  // here only so the sanitizers see the whole run; the program does not wait
  EXPECT_EQ(TreeOf(folder_.Path()),
            (std::set<std::string>{"元数据.txt", "主图", "主图/主图_1.jpg"}));
  EXPECT_EQ(ReadFileBytes(pictures + "/主图_1.jpg"), FixtureData("a", 10));
  EXPECT_TRUE(reportsAlive.expired()) << "the worker let go of the reports when it ended";
}

}  // namespace
}  // namespace trawlbox
