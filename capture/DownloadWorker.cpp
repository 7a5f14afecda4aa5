// The download worker: saves a product's files one category after another.
#include "capture/DownloadWorker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/Base64.h"
#include "base/FileWriting.h"
#include "base/PathNames.h"
#include "base/TemporaryFiles.h"
#include "capture/download/FileBody.h"
#include "capture/download/VideoFetch.h"
#include "capture/shops/OriginalPictureAddress.h"
#include "capture/shops/ShopRegistry.h"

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

// One file of a list: the addresses to try in order (none: the page gave no address, nothing
// is fetched but the item still counts), where it goes and what its failure says.
struct ListItem {
  std::vector<std::string> addresses;
  std::string path;
  std::string failureText;
  std::string kind;  // the failed item's kind
  int number = 0;
  bool video = false;    // a video: a playlist becomes its MP4, a text is no video
  bool picture = false;  // a picture of the product: whether it came as the original counts
};

// The address an item is known by: the page's own (the last one tried).
std::string ItemAddress(const std::vector<std::string>& addresses) {
  return addresses.empty() ? std::string() : addresses.back();
}

// Where a picture or video of the record is fetched from, in the order to try: its address as
// the page gave it, normalised where the list asks for it, and with `originals` (a picture
// with "下载原图" on) its image host's original first. The item fails only when none can be
// fetched. Entries that are not text give no address.
std::vector<std::string> ItemAddresses(const ListEntry& entry, bool normalise, bool originals) {
  if (!entry) return {};
  return PictureAddresses(normalise ? NormalizeAddress(*entry) : *entry, originals);
}

// One run of the worker over its job.
class WorkerRun {
 public:
  WorkerRun(CaptureJob& job, const WorkerPorts& ports) : job_(job), ports_(ports) {}
  WorkerRun(const WorkerRun&) = delete;
  WorkerRun& operator=(const WorkerRun&) = delete;

  WorkerEnd Run() {
    WriteMetadata();
    if (ReportAndStopCheck()) return WorkerEnd::Stopped;
    SaveQrCode();
    if (ReportAndStopCheck()) return WorkerEnd::Stopped;
    if (job_.options.mainPictures && Record().HasList(f::kMainPics) && SaveMainPictures()) {
      return WorkerEnd::Stopped;
    }
    if (job_.options.skuPictures && Record().ListSize(f::kSkuPicThumbnails) > 0 &&
        SaveVariantPictures()) {
      return WorkerEnd::Stopped;
    }
    if (job_.options.detailPictures && SaveDescription()) return WorkerEnd::Stopped;
    if (job_.options.mainVideo) {
      SaveMainVideo();
      if (ReportAndStopCheck()) return WorkerEnd::Stopped;
    }
    if (job_.options.specParameters) {
      WriteParameterLines();
      if (ReportAndStopCheck()) return WorkerEnd::Stopped;
    }
    // Complete means on the disk: a power loss after the message must not lose the files.
    if (!SyncFileSystemOf(job_.folder)) {
      Fail({"disk", 0, "", "the files could not be synced to the disk", kNotOnDiskText});
    }
    ports_.progress.ReportProgress(job_.totalCount, job_.totalCount);
    if (job_.reports) job_.reports->Progress(job_.totalCount, job_.totalCount);
    ports_.progress.CloseProgressDialog();
    return WorkerEnd::Completed;
  }

 private:
  const ProductRecord& Record() const { return job_.record; }
  std::string InFolder(std::string_view name) const { return JoinPath(job_.folder, name); }

  // An item that could not be saved: its message is shown and it is reported.
  void Fail(FailedItem item, const std::string& title = kHintTitle) {
    ports_.messages.Show(Warning(item.message, title));
    if (job_.reports) job_.reports->ItemFailed(std::move(item));
  }

  // A file that is in place under its final name.
  void Saved(const std::string& path, std::string kind, int number, std::string source,
             bool picture = false) {
    if (!job_.reports) return;
    std::optional<bool> original;
    if (picture) original = IsOriginalPictureAddress(source);
    job_.reports->ItemSaved(SavedFile{path, std::move(kind), number, std::move(source), original});
  }

  // One progress step, then the stop check. True when the run must end now.
  bool ReportAndStopCheck() {
    ++done_;
    ports_.progress.ReportProgress(done_, job_.totalCount);
    if (job_.reports) job_.reports->Progress(done_, job_.totalCount);
    return Stopped();
  }

  void Pause(std::chrono::milliseconds pause) const {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }

  bool Stopped() const { return job_.stopFlag && job_.stopFlag->load(); }

  // Downloads one item; on failure shows `failureText` and goes on. A download the user
  // stopped is no failure to report: the run ends at the next stop check.
  void Fetch(const std::string& address, const std::string& path, const std::string& failureText,
             const std::string& kind) {
    std::string reason;
    if (ports_.downloader.Download(address, path, &reason)) {
      Saved(path, kind, 0, address);
    } else if (!Stopped()) {
      Fail({kind, 0, address, reason, failureText});
    }
  }

  // Fetches the items of one list, several at once, and settles them in list order as if they
  // had come one after the other: a body that came takes the item's file name, a failure shows
  // its message, and every item, fetched or not, is one progress step followed by the stop
  // check. A body that came before the items ahead of it waits under a temporary name, so a
  // stop leaves complete files of settled items only. True when the run must end now.
  bool FetchList(const std::vector<ListItem>& items) {
    std::vector<std::unique_ptr<FileBody>> bodies(items.size());
    std::vector<std::unique_ptr<VideoBodySink>> videos(items.size());
    std::vector<std::optional<TransferEnd>> outcomes(items.size());
    // Videos that turned out to be playlists: saved once the list is through.
    std::vector<std::pair<std::size_t, VideoPlaylist>> playlists;
    std::vector<Transfer> transfers;
    std::vector<std::size_t> itemOfTransfer;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].addresses.empty()) continue;
      bodies[i] = std::make_unique<FileBody>(items[i].path);
      BodySink* sink = bodies[i].get();
      if (items[i].video) {
        videos[i] = std::make_unique<VideoBodySink>(*bodies[i]);
        sink = videos[i].get();
      }
      transfers.push_back(Transfer{items[i].addresses, sink});
      itemOfTransfer.push_back(i);
    }
    std::size_t settled = 0;
    bool ended = false;
    const auto settleReady = [&] {
      while (!ended && settled < items.size()) {
        const ListItem& item = items[settled];
        if (!item.addresses.empty()) {
          if (!outcomes[settled]) return;  // still on its way
          TransferEnd& end = *outcomes[settled];
          const VideoBodySink* video = videos[settled].get();
          if (video && (video->Refused() || (end.ok && video->Kind() == VideoBodyKind::Text))) {
            end = TransferEnd{false, NotAVideoReason(video->Head())};
          } else if (video && end.ok && video->Kind() == VideoBodyKind::Playlist) {
            playlists.emplace_back(settled,
                                   VideoPlaylist{ItemAddress(item.addresses), video->Playlist()});
          } else if (end.ok && !bodies[settled]->Commit()) {
            end = TransferEnd{false, kNotWrittenReason};
          }
          const bool playlist = !playlists.empty() && playlists.back().first == settled;
          videos[settled].reset();
          bodies[settled].reset();
          if (!end.ok && !Stopped()) {
            Fail({item.kind, item.number, ItemAddress(item.addresses), end.reason,
                  item.failureText});
          } else if (end.ok && !playlist) {
            Saved(item.path, item.kind, item.number,
                  item.addresses[std::min(end.address, item.addresses.size() - 1)], item.picture);
          }
        }
        ++settled;
        ended = ReportAndStopCheck();
      }
    };
    settleReady();
    if (!ended && !transfers.empty()) {
      ports_.downloader.Fetch(transfers, [&](std::size_t t, const TransferEnd& end) {
        const std::size_t i = itemOfTransfer[t];
        outcomes[i] = end;
        if (end.ok && videos[i] && !videos[i]->Settle())
          outcomes[i] = TransferEnd{false, kNotWrittenReason};
        if (end.ok) bodies[i]->Close();  // waits for its turn without holding a descriptor
        settleReady();
        return ended ? std::size_t{0} : transfers.size();
      });
    }
    // What the downloader left when it was stopped counts as not fetched; the stop check ends
    // the run at the first such item.
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].addresses.empty() && !outcomes[i]) outcomes[i] = TransferEnd{false, "stopped"};
    }
    settleReady();
    for (const auto& [index, playlist] : playlists) {
      if (ended || Stopped()) break;
      VideoFetch fetch(ports_.downloader, ports_.remuxer, [this] { return Stopped(); });
      const VideoOutcome saved = fetch.SavePlaylist(playlist, items[index].path);
      if (saved.saved) {
        Saved(items[index].path, items[index].kind, items[index].number, playlist.address);
      } else if (!Stopped()) {
        Fail({items[index].kind, items[index].number, saved.address, saved.reason,
              items[index].failureText});
      }
    }
    return ended;
  }

  void WriteMetadata() {
    std::string text;
    for (const MetadataLine& line : kMetadataLines) {
      if (!Record().HasText(line.member)) continue;
      text.append(line.label).append(Record().Text(line.member)).push_back('\n');
    }
    if (WriteWholeFile(InFolder("元数据.txt"), text)) {
      Saved(InFolder("元数据.txt"), "metadata", 0, "");
    } else {
      Fail({"metadata", 0, "", kNotWrittenReason, kMetadataFailedText});
    }
  }

  void SaveQrCode() {
    std::string qrPath = InFolder("商品二维码.jpg");
    if (Record().HasText(f::kQrcodeImgUrl)) {
      Fetch(NormalizeAddress(Record().Text(f::kQrcodeImgUrl)), qrPath, kQrFailedText, "qrcode");
    }
    if (Record().HasText(f::kQrcodeImg)) {
      bool written = false;
      if (auto failed = SaveQrCodeDataAddress(Record().Text(f::kQrcodeImg), qrPath, ports_.messages,
                                              &written);
          failed && job_.reports) {
        job_.reports->ItemFailed(std::move(*failed));
      }
      if (written) Saved(qrPath, "qrcode", 0, "");
    }
    if (FindScript(job_.site, ScriptKind::QrCode) != nullptr) {
      Pause(ports_.timing.tmallQrDelay);
      if (job_.qrRunner) {
        // Not waited for: the answer arrives later on the UI thread and is handled there.
        job_.qrRunner->RunQrScript(
            job_.qrScript,
            [qrPath, reports = job_.reports](const ScriptResult& result, MessageBoxHost& messages) {
              if (result.errorCode != 0 || !IsUsableScriptResult(result.json)) return;
              nlohmann::json value = nlohmann::json::parse(result.json, nullptr, false);
              if (!value.is_object()) return;
              auto member = value.find(f::kQrcodeImg);
              if (member == value.end() || !member->is_string()) return;
              bool written = false;
              auto failed =
                  SaveQrCodeDataAddress(member->get<std::string>(), qrPath, messages, &written);
              if (failed && reports) reports->ItemFailed(std::move(*failed));
              if (written && reports) reports->ItemSaved(SavedFile{qrPath, "qrcode"});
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
    std::vector<ListItem> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string n = std::to_string(i + 1);
      items.push_back({ItemAddresses(entries[i], true, job_.options.originals),
                       JoinPath(folder, "主图_" + n + ".jpg"), "主图" + n + "下载失败",
                       "main-picture", static_cast<int>(i + 1), false, true});
    }
    return FetchList(items);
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
    std::vector<ListItem> items;
    for (std::size_t k = 0; k < thumbnails.size(); ++k) {
      bool named = k < names.size() && names[k] && !names[k]->empty();
      std::string name = named ? SafeNameFromPageText(*names[k]) : std::to_string(k + 1);
      items.push_back({ItemAddresses(thumbnails[k], true, job_.options.originals),
                       JoinPath(folder, name + ".jpg"), "SKU图（" + name + "）下载失败",
                       "variant-picture", static_cast<int>(k + 1), false, true});
    }
    return FetchList(items);
  }

  // Description addresses are fetched as the page gave them, without normalisation.
  bool SaveDescription() {
    std::string folder = InFolder("详情图片和视频");
    CreateDirectoryLevel(folder);
    struct Kind {
      std::string_view member, filePrefix, extension, messagePrefix, name;
      bool pictures;
    };
    constexpr std::array<Kind, 2> kinds = {{
        {f::kDetailPics, "详情图_", ".jpg", "详情图", "description-picture", true},
        {f::kDetailVideos, "详情视频_", ".mp4", "详情视频", "description-video", false},
    }};
    std::vector<ListItem> items;
    for (const Kind& kind : kinds) {
      std::vector<ListEntry> entries = Record().List(kind.member);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string n = std::to_string(i + 1);
        items.push_back(
            {ItemAddresses(entries[i], false, kind.pictures && job_.options.originals),
             JoinPath(folder, std::string(kind.filePrefix) + n + std::string(kind.extension)),
             std::string(kind.messagePrefix) + n + "下载失败", std::string(kind.name),
             static_cast<int>(i + 1), !kind.pictures, kind.pictures});
      }
    }
    return FetchList(items);
  }

  // The main video: the address the page named, else the playlist its player fetched. A
  // playlist becomes an MP4 of its best variant; a page or data text where the video was
  // expected is a failed item, and nothing of it is saved.
  void SaveMainVideo() {
    const std::string folder = InFolder("主图视频");
    const std::string videoPath = JoinPath(folder, "主图视频.mp4");
    const std::string source = Record().Text(f::kDescVideoSrc);
    if (source.empty() && job_.playlistToCome) {
      // The pictures are saved; the page's player may still be about to ask for its playlist.
      std::optional<PlaylistToCome::Arrival> came =
          job_.playlistToCome->Wait([this] { return Stopped(); });
      if (!came) return;  // stopped: the stop check ends the run
      if (came->missing) {
        // Told where it was found missing; the capture is not complete without it.
        if (job_.reports) job_.reports->ItemFailed(std::move(*came->missing));
        return;
      }
      if (came->playlist) job_.videoPlaylist = std::move(came->playlist);
    }
    if (source.empty() && !job_.videoPlaylist) return;
    CreateDirectoryLevel(folder);
    VideoFetch videos(ports_.downloader, ports_.remuxer, [this] { return Stopped(); });
    const VideoOutcome saved = source.empty() ? videos.SavePlaylist(*job_.videoPlaylist, videoPath)
                                              : videos.SaveAddress(source, videoPath);
    if (saved.saved) {
      Saved(videoPath, "main-video", 0, source.empty() ? job_.videoPlaylist->address : source);
    } else if (!Stopped()) {
      Fail({"main-video", 0, saved.address, saved.reason, kMainVideoFailedText});
    }
  }

  void WriteParameterLines() {
    if (!Record().HasList(f::kDetailTexts)) return;
    std::string text;
    for (const ListEntry& line : Record().List(f::kDetailTexts)) {
      if (line) text.append(*line).push_back('\n');  // non-text entries give no line
    }
    if (WriteWholeFile(InFolder("规格参数.txt"), text)) {
      Saved(InFolder("规格参数.txt"), "parameters", 0, "");
    } else {
      Fail({"parameters", 0, "", kNotWrittenReason, kParametersFailedText});
    }
  }

  CaptureJob& job_;
  const WorkerPorts& ports_;
  int done_ = 0;
};

}  // namespace

std::string NormalizeAddress(const std::string& address) {
  if (address.find("http") != std::string::npos) return address;
  return "https:" + address;
}

std::optional<FailedItem> SaveQrCodeDataAddress(const std::string& dataAddress,
                                                const std::string& qrPath, MessageBoxHost& messages,
                                                bool* written) {
  if (written) *written = false;
  constexpr std::string_view kMarker = "base64,";
  std::size_t start = dataAddress.find(kMarker);
  if (start == std::string::npos) return std::nullopt;
  start += kMarker.size();
  // The text of the second part: up to a further "base64," if there is one.
  std::size_t end = dataAddress.find(kMarker, start);
  std::string_view encoded =
      std::string_view(dataAddress)
          .substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (encoded.empty()) return std::nullopt;
  std::optional<std::string> bytes = DecodeBase64Strict(encoded);
  if (!bytes) {
    messages.Show(Warning(kQrDecodeFailedText, kQrDecodeTitle));
    return FailedItem{"qrcode", 0, "", "not valid Base64", kQrDecodeFailedText};
  }
  if (!WriteWholeFile(qrPath, *bytes)) {
    messages.Show(Warning(kQrFailedText));
    return FailedItem{"qrcode", 0, "", kNotWrittenReason, kQrFailedText};
  }
  if (written) *written = true;
  return std::nullopt;
}

WorkerEnd RunDownloadWorker(CaptureJob job, const WorkerPorts& ports) {
  WorkerRun run(job, ports);
  return run.Run();
}

}  // namespace trawlbox
