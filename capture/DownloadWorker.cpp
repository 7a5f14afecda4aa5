#include "capture/DownloadWorker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/Base64.h"
#include "base/FileWriting.h"
#include "base/PathNames.h"
#include "base/TemporaryFiles.h"
#include "capture/OriginalPictureAddress.h"
#include "capture/ShopRegistry.h"

namespace trawlbox {

namespace {

namespace f = product_field;

constexpr const char* kQrFailedText = "商品二维码下载失败";
constexpr const char* kQrDecodeFailedText = "商品二维码解码失败";
constexpr const char* kQrDecodeTitle = "图像写入";
constexpr const char* kMainVideoFailedText = "主视频下载失败";
constexpr const char* kMetadataFailedText = "元数据.txt写入失败";
constexpr const char* kParametersFailedText = "规格参数.txt写入失败";
constexpr const char* kNotOnDiskText = "文件未能写入磁盘";

struct MetadataLine {
  std::string_view member;
  std::string_view label;
};
constexpr std::array<MetadataLine, 11> kMetadataLines = {{
    {f::kItemId, "商品id: "},
    {f::kTitle, "商品名称: "},
    {f::kItemUrl, "商品网站: "},
    {f::kPrice, "商品价格: "},
    {f::kSoldTotalCount, "商品售出: "},
    {f::kSellerId, "商家id: "},
    {f::kSellerNick, "商家昵称: "},
    {f::kShopId, "店铺id: "},
    {f::kShopName, "店铺名称: "},
    {f::kShopUrl, "店铺网站: "},
    {f::kShopAge, "店铺年龄: "},
}};

Message Warning(std::string text, std::string title = kHintTitle) {
  return Message{std::move(text), std::move(title), MessageIcon::Warning, MessageButtons::Ok};
}

// Creates or replaces a file with `bytes`; false when it cannot be written whole. The bytes
// go through a temporary file, so a failed write leaves an earlier file of the name intact.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return ReplaceFileContent(path, bytes);
}

// Appends the whole content of `source` to the file open as `target`: inside the kernel
// where it can (copy_file_range), else a bounded buffer at a time, so that memory does not
// grow with the video's size.
bool AppendFile(const std::string& source, int target) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  bool ok = true;
  bool kernelCopy = true;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    ssize_t moved = -1;
    if (kernelCopy) {
      moved = ::copy_file_range(in, nullptr, target, nullptr, 1 << 30, 0);
      if (moved < 0 &&
          (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopy = false;
        continue;
      }
    } else {
      moved = ::read(in, buffer.data(), buffer.size());
      for (ssize_t written = 0; moved > 0 && written < moved;) {
        ssize_t n =
            ::write(target, buffer.data() + written, static_cast<std::size_t>(moved - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          moved = -1;
          break;
        }
        written += n;
      }
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      ok = moved == 0;
      break;
    }
  }
  ::close(in);
  return ok;
}

// One run of the worker over its job.
class WorkerRun {
 public:
  WorkerRun(CaptureJob& job, const WorkerPorts& ports) : job_(job), ports_(ports) {}
  ~WorkerRun() { ClearBusy(); }  // whatever way the run ends, a new capture may start
  WorkerRun(const WorkerRun&) = delete;
  WorkerRun& operator=(const WorkerRun&) = delete;

  void Run() {
    WaitForDialog();
    WriteMetadata();
    if (ReportAndStopCheck()) return;
    SaveQrCode();
    if (ReportAndStopCheck()) return;
    if (job_.options.mainPictures && Record().HasList(f::kMainPics) && SaveMainPictures()) return;
    if (job_.options.skuPictures && Record().ListSize(f::kSkuPicThumbnails) > 0 &&
        SaveVariantPictures()) {
      return;
    }
    if (job_.options.detailPictures && SaveDescription()) return;
    if (job_.options.mainVideo) {
      SaveMainVideo();
      if (ReportAndStopCheck()) return;
    }
    if (job_.options.specParameters) {
      WriteParameterLines();
      if (ReportAndStopCheck()) return;
    }
    // Complete means on the disk: a power loss after the message must not lose the files.
    if (!SyncFileSystemOf(job_.folder)) ports_.messages.Show(Warning(kNotOnDiskText));
    ports_.progress.ReportProgress(job_.totalCount, job_.totalCount);
    ports_.progress.CloseProgressDialog();
    ClearBusy();
    ports_.messages.Show(
        Message{kProductDoneText, kHintTitle, MessageIcon::Information, MessageButtons::Ok});
  }

 private:
  const ProductRecord& Record() const { return job_.record; }
  std::string InFolder(std::string_view name) const { return JoinPath(job_.folder, name); }

  // Clears the busy flag once only: after the completion message a new capture may already
  // have set it again, and that capture's flag must not be cleared by this run's end.
  void ClearBusy() {
    if (busyCleared_) return;
    busyCleared_ = true;
    if (job_.busyFlag) job_.busyFlag->store(false);
  }

  // One progress step, then the stop check. True when the run must end now.
  bool ReportAndStopCheck() {
    ++done_;
    ports_.progress.ReportProgress(done_, job_.totalCount);
    if (job_.stopFlag && job_.stopFlag->load()) {
      ClearBusy();
      return true;
    }
    return false;
  }

  void Pause(std::chrono::milliseconds pause) const {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }

  void WaitForDialog() {
    for (int attempt = 0; attempt < ports_.timing.dialogAttempts; ++attempt) {
      if (ports_.progress.FindDialog()) return;
      Pause(ports_.timing.dialogRetryPause);
    }
  }

  bool Stopped() const { return job_.stopFlag && job_.stopFlag->load(); }

  // Downloads one item; on failure shows `failureText` and goes on. A download the user
  // stopped is no failure to report: the run ends at the next stop check.
  void Fetch(const std::string& address, const std::string& path, const std::string& failureText) {
    if (!ports_.downloader.Download(address, path) && !Stopped()) {
      ports_.messages.Show(Warning(failureText));
    }
  }

  // Downloads one picture from the first address of PictureAddresses that can be fetched: with
  // "下载原图", its image host's original and then the page's own picture, so a missing
  // original costs no message; `failureText` only when none could be fetched.
  void FetchPicture(const std::string& address, const std::string& path,
                    const std::string& failureText) {
    for (const std::string& candidate : PictureAddresses(address, job_.options.originals)) {
      if (ports_.downloader.Download(candidate, path) || Stopped()) return;
    }
    ports_.messages.Show(Warning(failureText));
  }

  void WriteMetadata() {
    std::string text;
    for (const MetadataLine& line : kMetadataLines) {
      if (!Record().HasText(line.member)) continue;
      text.append(line.label).append(Record().Text(line.member)).push_back('\n');
    }
    if (!WriteWholeFile(InFolder("元数据.txt"), text)) {
      ports_.messages.Show(Warning(kMetadataFailedText));
    }
  }

  void SaveQrCode() {
    std::string qrPath = InFolder("商品二维码.jpg");
    if (Record().HasText(f::kQrcodeImgUrl)) {
      Fetch(NormalizeAddress(Record().Text(f::kQrcodeImgUrl)), qrPath, kQrFailedText);
    }
    if (Record().HasText(f::kQrcodeImg)) {
      SaveQrCodeDataAddress(Record().Text(f::kQrcodeImg), qrPath, ports_.messages);
    }
    if (ScriptId(job_.site, ScriptKind::QrCode) != 0) {
      Pause(ports_.timing.tmallQrDelay);
      if (job_.view) {
        // Not waited for: the answer arrives later on the UI thread and is handled there.
        job_.view->RunQrScript(
            job_.qrScript, [qrPath](const ScriptResult& result, MessageBoxHost& messages) {
              if (result.errorCode != 0 || !IsUsableScriptResult(result.json)) return;
              nlohmann::json value = nlohmann::json::parse(result.json, nullptr, false);
              if (!value.is_object()) return;
              auto member = value.find(f::kQrcodeImg);
              if (member == value.end() || !member->is_string()) return;
              SaveQrCodeDataAddress(member->get<std::string>(), qrPath, messages);
            });
      }
    }
  }

  // Entries that are not text (the page gave null or another value) have no address: they
  // are skipped without a message but still count as a step, so the progress reaches the
  // total the controller computed from the list's length. Numbers keep list positions.
  bool SaveMainPictures() {
    std::string folder = InFolder("主图");
    CreateDirectoryLevel(folder);
    std::vector<ListEntry> entries = Record().List(f::kMainPics);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string n = std::to_string(i + 1);
      if (entries[i]) {
        FetchPicture(NormalizeAddress(*entries[i]), JoinPath(folder, "主图_" + n + ".jpg"),
                     "主图" + n + "下载失败");
      }
      if (ReportAndStopCheck()) return true;
    }
    return false;
  }

  // A variant's file is named by its entry in `skuNames`, made safe for a file name. A
  // variant whose name is missing, not text or empty is named by its position (1, 2, ...)
  // instead, so that it neither becomes the hidden file ".jpg" nor overwrites another
  // nameless variant. A variant without a picture (null entry) is skipped quietly.
  bool SaveVariantPictures() {
    std::vector<ListEntry> thumbnails = Record().List(f::kSkuPicThumbnails);
    std::vector<ListEntry> names = Record().List(f::kSkuNames);
    std::string folder = InFolder("SKU图");
    CreateDirectoryLevel(folder);
    for (std::size_t k = 0; k < thumbnails.size(); ++k) {
      if (thumbnails[k]) {
        bool named = k < names.size() && names[k] && !names[k]->empty();
        std::string name = named ? SafeNameFromPageText(*names[k]) : std::to_string(k + 1);
        FetchPicture(NormalizeAddress(*thumbnails[k]), JoinPath(folder, name + ".jpg"),
                     "SKU图（" + name + "）下载失败");
      }
      if (ReportAndStopCheck()) return true;
    }
    return false;
  }

  // Description addresses are fetched as the page gave them, without normalisation.
  bool SaveDescription() {
    std::string folder = InFolder("详情图片和视频");
    CreateDirectoryLevel(folder);
    struct Kind {
      std::string_view member, filePrefix, extension, messagePrefix;
      bool pictures;
    };
    constexpr std::array<Kind, 2> kinds = {{
        {f::kDetailPics, "详情图_", ".jpg", "详情图", true},
        {f::kDetailVideos, "详情视频_", ".mp4", "详情视频", false},
    }};
    for (const Kind& kind : kinds) {
      std::vector<ListEntry> entries = Record().List(kind.member);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string n = std::to_string(i + 1);
        if (entries[i]) {
          const std::string path =
              JoinPath(folder, std::string(kind.filePrefix) + n + std::string(kind.extension));
          const std::string failureText = std::string(kind.messagePrefix) + n + "下载失败";
          if (kind.pictures) {
            FetchPicture(*entries[i], path, failureText);
          } else {
            Fetch(*entries[i], path, failureText);
          }
        }
        if (ReportAndStopCheck()) return true;
      }
    }
    return false;
  }

  void SaveMainVideo() {
    std::string folder = InFolder("主图视频");
    std::string videoPath = JoinPath(folder, "主图视频.mp4");
    std::string source = Record().Text(f::kDescVideoSrc);
    if (!source.empty()) {
      CreateDirectoryLevel(folder);
      Fetch(source, videoPath, kMainVideoFailedText);
    } else if (!job_.videoSegments.empty()) {
      CreateDirectoryLevel(folder);
      if (!JoinSegments(folder, videoPath) && !Stopped()) {
        ports_.messages.Show(Warning(kMainVideoFailedText));
      }
    }
  }

  // Fetches the playlist's segments one at a time into "cache_<i>.ts" and appends each to
  // the video, deleting it after use. Stops at the first segment that fails. Only one segment
  // is on disk at any time. The video is joined under a temporary name: complete, it takes
  // the real name; incomplete, it does so only where no earlier video would be lost (a
  // reported failure keeps what was joined, never at the cost of a complete older file) and
  // never when the user stopped the capture.
  bool JoinSegments(const std::string& folder, const std::string& videoPath) {
    int video = -1;
    TemporaryFileName joined(CreateTemporaryBeside(videoPath, video));
    if (video < 0) return false;
    bool whole = true;
    for (std::size_t i = 0; i < job_.videoSegments.size() && whole; ++i) {
      TemporaryFileName cache(JoinPath(folder, "cache_" + std::to_string(i) + ".ts"));
      if (!ports_.downloader.Download(SegmentAddress(job_.videoSegments[i]), cache.Path())) {
        whole = false;
        break;
      }
      // A segment that cannot be appended whole is reported, never passed off as complete.
      whole = AppendFile(cache.Path(), video);
    }
    whole = ::close(video) == 0 && whole;
    struct stat earlier {};
    if (whole || (!Stopped() && ::stat(videoPath.c_str(), &earlier) != 0)) {
      if (::rename(joined.Path().c_str(), videoPath.c_str()) != 0) return false;
      joined.Release();
    }
    return whole;
  }

  void WriteParameterLines() {
    if (!Record().HasList(f::kDetailTextes)) return;
    std::string text;
    for (const ListEntry& line : Record().List(f::kDetailTextes)) {
      if (line) text.append(*line).push_back('\n');  // non-text entries give no line
    }
    if (!WriteWholeFile(InFolder("规格参数.txt"), text)) {
      ports_.messages.Show(Warning(kParametersFailedText));
    }
  }

  CaptureJob& job_;
  const WorkerPorts& ports_;
  int done_ = 0;
  bool busyCleared_ = false;
};

}  // namespace

std::string SegmentAddress(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                           line.back() == '\n' || line.back() == '\v' || line.back() == '\f')) {
    line.remove_suffix(1);
  }
  return std::string(line);
}

std::string NormalizeAddress(const std::string& address) {
  if (address.find("http") != std::string::npos) return address;
  return "https:" + address;
}

void SaveQrCodeDataAddress(const std::string& dataAddress, const std::string& qrPath,
                           MessageBoxHost& messages) {
  constexpr std::string_view kMarker = "base64,";
  std::size_t start = dataAddress.find(kMarker);
  if (start == std::string::npos) return;
  start += kMarker.size();
  // The text of the second part: up to a further "base64," if there is one.
  std::size_t end = dataAddress.find(kMarker, start);
  std::string_view encoded =
      std::string_view(dataAddress)
          .substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (encoded.empty()) return;
  std::optional<std::string> bytes = DecodeBase64Strict(encoded);
  if (!bytes) {
    messages.Show(Warning(kQrDecodeFailedText, kQrDecodeTitle));
    return;
  }
  if (!WriteWholeFile(qrPath, *bytes)) messages.Show(Warning(kQrFailedText));
}

void RunDownloadWorker(CaptureJob job, const WorkerPorts& ports) {
  WorkerRun run(job, ports);
  run.Run();
}

}  // namespace trawlbox
