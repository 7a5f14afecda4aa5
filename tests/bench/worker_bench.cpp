// Runs the download worker once over a product served by the fixture server; built and run
// by worker_bench.sh and worker_latency_bench.sh (see there). Prints "seconds <s>",
// "failures <n>" and "maxrss_kb <kb>".
// Usage: worker_bench <server base> <folder> <pictures> <picture bytes> <segments> <segment bytes>
//                     [<transfers at once>]   (default: the program's limits)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "capture/DownloadWorker.h"
#include "capture/TotalCount.h"
#include "capture/download/CurlDownloader.h"

namespace {

class NoDialog : public trawlbox::ProgressSink {
 public:
  void ReportProgress(int, int) override {}
  void CloseProgressDialog() override {}
};

class CountingMessages : public trawlbox::MessageBoxHost {
 public:
  trawlbox::MessageAnswer Show(const trawlbox::Message& message) override {
    if (message.icon != trawlbox::MessageIcon::Information) ++failures;
    return trawlbox::MessageAnswer::Ok;
  }
  int failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: worker_bench base folder pictures pictureBytes segments segmentBytes "
                 "[transfers]\n");
    return 2;
  }
  std::string base = argv[1];
  int pictures = std::stoi(argv[3]);
  int segments = std::stoi(argv[5]);
  nlohmann::json record = {{"mainPics", nlohmann::json::array()}};
  for (int i = 0; i < pictures; ++i) {
    record["mainPics"].push_back(base + "/data/" + argv[4] + "/p" + std::to_string(i) + ".jpg");
  }
  trawlbox::CaptureOptions options;
  options.mainPictures = true;
  options.mainVideo = true;
  trawlbox::CaptureJob job;
  job.stopFlag = std::make_shared<std::atomic<bool>>(false);
  job.site = trawlbox::ShopSite::Taobao;
  job.record = trawlbox::ProductRecord(record);
  job.totalCount = trawlbox::ComputeTotalCount(job.record, options);
  job.folder = argv[2];
  // The main video as a page's player hands it over: a media playlist of the segments.
  std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
  for (int i = 0; i < segments; ++i) {
    playlist += "#EXTINF:2.0,\n" + base + "/data/" + argv[6] + "/s" + std::to_string(i) + ".ts\n";
  }
  playlist += "#EXT-X-ENDLIST\n";
  job.videoPlaylist = trawlbox::VideoPlaylist{base + "/video.m3u8", playlist};
  job.options = options;

  NoDialog dialog;
  CountingMessages messages;
  trawlbox::DownloadLimits limits;
  if (argc == 8) {
    limits.maxTransfers = std::stoi(argv[7]);
    limits.maxTransfersPerHost = std::min(limits.maxTransfersPerHost, limits.maxTransfers);
  }
  trawlbox::CurlDownloader downloader(limits);
  auto start = std::chrono::steady_clock::now();
  trawlbox::RunDownloadWorker(std::move(job), trawlbox::WorkerPorts{dialog, messages, downloader});
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds %.3f\nfailures %d\nmaxrss_kb %ld\n", elapsed.count(), messages.failures,
              usage.ru_maxrss);
  return messages.failures == 0 ? 0 : 1;
}
