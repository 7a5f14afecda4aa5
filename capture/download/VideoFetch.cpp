// Fetching a video: one file, or a playlist's segments joined and remuxed.
#include "capture/download/VideoFetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/TemporaryFiles.h"
#include "base/TextUnits.h"
#include "capture/download/DecryptingSink.h"
#include "capture/download/FileBody.h"
#include "capture/download/HlsPlaylist.h"
#include "capture/download/SegmentJoiner.h"

namespace trawlbox {
namespace {

// What a segment behind the one being written keeps in memory before its transfer waits.
constexpr std::size_t kMaxWaitingSegmentBytes = std::size_t{2} << 20;
// How much of a body tells what it is.
constexpr std::size_t kHeadBytes = 512;

std::string_view Unpadded(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                           head.front() == '\n')) {
    head.remove_prefix(1);
  }
  return head;
}

// A body kept in memory, up to the largest the program holds.
class MemoryBody final : public BodySink {
 public:
  bool Begin() override {
    text.clear();
    return true;
  }
  Take Write(std::string_view bytes) override {
    if (text.size() + bytes.size() > kMaxBodyBytes) return Take::Refuse;
    text.append(bytes);
    return Take::All;
  }
  std::string text;
};

VideoOutcome Failed(std::string reason, std::string address) {
  return VideoOutcome{false, std::move(reason), std::move(address)};
}

}  // namespace

VideoBodyKind KindOfVideoBody(std::string_view head) {
  const std::string_view text = Unpadded(head);
  if (text.starts_with("#EXTM3U")) return VideoBodyKind::Playlist;
  if (text.empty()) return VideoBodyKind::Text;
  // Media files are binary from their first bytes (MP4 boxes, MPEG-TS sync bytes, ...); a
  // head without control bytes is a page, data or a message, not a video.
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\r' || byte == '\n';
  });
  return printable ? VideoBodyKind::Text : VideoBodyKind::Media;
}

std::string NotAVideoReason(std::string_view head) {
  const std::string_view text = Unpadded(head);
  if (text.empty()) return "an empty answer, not a video";
  const std::string lower = AsciiLower(text.substr(0, 64));
  if (lower.starts_with("<!doctype html") || lower.starts_with("<html")) {
    return "an HTML page, not a video";
  }
  if (text.front() == '<') return "an XML or HTML text, not a video";
  if (text.front() == '{' || text.front() == '[') return "JSON data, not a video";
  return "a text, not a video";
}

VideoBodySink::VideoBodySink(FileBody& file) : file_(file) {}

bool VideoBodySink::Begin() {
  head_.clear();
  memory_.clear();
  kind_.reset();
  return file_.Begin();
}

BodySink::Take VideoBodySink::Write(std::string_view bytes) {
  if (!kind_) {
    const std::size_t room = kHeadBytes - head_.size();
    head_.append(bytes.substr(0, room));
    bytes.remove_prefix(std::min(room, bytes.size()));
    if (head_.size() < kHeadBytes) return Take::All;
    kind_ = KindOfVideoBody(head_);
    if (*kind_ == VideoBodyKind::Text) return Take::Refuse;
    if (!Pass(head_)) return Take::Refuse;
  }
  if (bytes.empty()) return Take::All;
  return Pass(bytes) ? Take::All : Take::Refuse;
}

bool VideoBodySink::Settle() {
  if (kind_) return true;
  kind_ = KindOfVideoBody(head_);
  return *kind_ == VideoBodyKind::Text || Pass(head_);
}

bool VideoBodySink::Pass(std::string_view bytes) {
  if (*kind_ == VideoBodyKind::Playlist) {
    if (memory_.size() + bytes.size() > kMaxBodyBytes) return false;
    memory_.append(bytes);
    return true;
  }
  // The file never waits: it is written as the bytes come.
  return file_.Write(bytes) == Take::All;
}

VideoFetch::VideoFetch(Downloader& downloader, VideoRemuxer* remuxer, std::function<bool()> stopped)
    : downloader_(downloader), remuxer_(remuxer), stopped_(std::move(stopped)) {}

std::optional<std::string> VideoFetch::FetchText(const std::string& address, std::string& reason) {
  MemoryBody body;
  const TransferEnd ended = downloader_.FetchOne(address, body);
  if (!ended.ok) {
    reason = ended.reason;
    return std::nullopt;
  }
  return std::move(body.text);
}

VideoOutcome VideoFetch::SaveAddress(const std::string& address, const std::string& path) {
  FileBody file(path);
  VideoBodySink body(file);
  const TransferEnd ended = downloader_.FetchOne(address, body);
  if (body.Refused()) return Failed(NotAVideoReason(body.Head()), address);
  if (!ended.ok) return Failed(ended.reason, address);
  if (!body.Settle()) return Failed(kNotWrittenReason, address);
  switch (body.Kind()) {
    case VideoBodyKind::Text:
      return Failed(NotAVideoReason(body.Head()), address);
    case VideoBodyKind::Playlist:
      return SavePlaylist(VideoPlaylist{address, body.Playlist()}, path);
    case VideoBodyKind::Media:
      break;
  }
  if (!file.Commit()) return Failed(kNotWrittenReason, address);
  return VideoOutcome{true, "", address};
}

VideoOutcome VideoFetch::SavePlaylist(const VideoPlaylist& playlist, const std::string& path) {
  const HlsPlaylist parsed = ParseHlsPlaylist(playlist.body, playlist.address);
  std::string mediaAddress = playlist.address;
  std::string mediaBody = playlist.body;
  std::string audioAddress;
  std::string audioBody;
  switch (parsed.kind) {
    case HlsPlaylist::Kind::NotAPlaylist:
      return Failed(NotAVideoReason(playlist.body.substr(0, kHeadBytes)), playlist.address);
    case HlsPlaylist::Kind::TooLong:
      return Failed("a playlist of more than " + std::to_string(kMaxHlsSegments) + " segments",
                    playlist.address);
    case HlsPlaylist::Kind::Master: {
      // The program picks the variant itself: whatever the page's player fetched does not
      // decide.
      const HlsVariant* best = BestHlsVariant(parsed.master);
      if (best == nullptr) return Failed("a master playlist with no variant", playlist.address);
      std::string reason;
      std::optional<std::string> text = FetchText(best->address, reason);
      if (!text) return Failed(reason, best->address);
      mediaAddress = best->address;
      mediaBody = std::move(*text);
      if (const HlsRendition* audio = HlsAudioFor(parsed.master, *best)) {
        std::optional<std::string> audioText = FetchText(audio->address, reason);
        if (!audioText) return Failed(reason, audio->address);
        audioAddress = audio->address;
        audioBody = std::move(*audioText);
      }
      break;
    }
    case HlsPlaylist::Kind::Media:
      break;
  }

  int videoFd = -1;
  TemporaryFileName video(CreateTemporaryBeside(path, videoFd));
  if (videoFd < 0) return Failed(kNotWrittenReason, mediaAddress);
  ::close(videoFd);
  const Joined joined = JoinStream(mediaAddress, mediaBody, video.Path());
  VideoOutcome outcome = joined.outcome;
  if (!outcome.saved && !joined.partial) return outcome;
  std::optional<TemporaryFileName> audio;
  if (outcome.saved && !audioAddress.empty()) {
    int audioFd = -1;
    audio.emplace(CreateTemporaryBeside(path, audioFd));
    if (audioFd < 0) return Failed(kNotWrittenReason, audioAddress);
    ::close(audioFd);
    const Joined audioJoined = JoinStream(audioAddress, audioBody, audio->Path());
    if (!audioJoined.outcome.saved) return audioJoined.outcome;
  }
  // A video that failed part of the way keeps what was joined only where no earlier file
  // would be lost, and never when the capture was stopped.
  struct stat earlier {};
  if (!outcome.saved && (stopped_() || ::stat(path.c_str(), &earlier) == 0)) return outcome;
  if (remuxer_ != nullptr) {
    const std::string reason = remuxer_->Remux(video.Path(), audio ? audio->Path() : "", path);
    if (!reason.empty()) return Failed("not made an MP4: " + reason, mediaAddress);
  } else {
    if (::rename(video.Path().c_str(), path.c_str()) != 0)
      return Failed(kNotWrittenReason, mediaAddress);
    video.Release();
  }
  return outcome;
}

VideoFetch::Joined VideoFetch::JoinStream(const std::string& playlistAddress, std::string_view body,
                                          const std::string& joinedPath) {
  const HlsPlaylist parsed = ParseHlsPlaylist(body, playlistAddress);
  if (parsed.kind == HlsPlaylist::Kind::TooLong) {
    return {Failed("a playlist of more than " + std::to_string(kMaxHlsSegments) + " segments",
                   playlistAddress)};
  }
  if (parsed.kind != HlsPlaylist::Kind::Media) {
    return {Failed("no media playlist where one was expected", playlistAddress)};
  }
  const HlsMediaPlaylist& media = parsed.media;
  if (!media.ended) return {Failed("a live stream, not a whole video", playlistAddress)};
  if (media.iFramesOnly) return {Failed("a playlist of key frames only", playlistAddress)};
  if (media.segments.empty()) return {Failed("a playlist without segments", playlistAddress)};

  StreamKeys keys;
  auto items = StreamItems(media, playlistAddress, keys);
  if (auto* failed = std::get_if<VideoOutcome>(&items)) return {*failed};
  return WriteStream(std::get<std::vector<StreamItem>>(items), media, keys, playlistAddress,
                     joinedPath);
}

std::variant<std::vector<VideoFetch::StreamItem>, VideoOutcome> VideoFetch::StreamItems(
    const HlsMediaPlaylist& media, const std::string& playlistAddress, StreamKeys& keys) {
  // The keys the segments need, each fetched once; a protected video is not saved.
  const auto needKey = [&](std::size_t index) -> std::optional<VideoOutcome> {
    const HlsKey& key = media.keys[index];
    switch (key.method) {
      case HlsEncryption::None:
        return std::nullopt;
      case HlsEncryption::SampleAes:
        return Failed("a protected video (SAMPLE-AES or a key system's format); not saved",
                      playlistAddress);
      case HlsEncryption::Unsupported:
        return Failed("encrypted in a way the program cannot read", playlistAddress);
      case HlsEncryption::Aes128:
        break;
    }
    if (keys.contains(index)) return std::nullopt;
    if (key.address.empty()) return Failed("an AES-128 key without an address", playlistAddress);
    std::string reason;
    const std::optional<std::string> bytes = FetchText(key.address, reason);
    if (!bytes) return Failed("its key: " + reason, key.address);
    if (bytes->size() != 16) return Failed("its key is not 16 bytes long", key.address);
    std::array<std::uint8_t, 16> value{};
    std::copy(bytes->begin(), bytes->end(), value.begin());
    keys.emplace(index, value);
    return std::nullopt;
  };

  // Each segment, with its init section in front of it wherever the section changes.
  std::vector<StreamItem> items;
  std::optional<std::size_t> lastMap;
  for (std::size_t i = 0; i < media.segments.size(); ++i) {
    const HlsSegment& segment = media.segments[i];
    if (auto failed = needKey(segment.key)) return *failed;
    if (segment.map && segment.map != lastMap) {
      const HlsInitSection& section = media.maps[*segment.map];
      if (auto failed = needKey(section.key)) return *failed;
      items.push_back(StreamItem{section.address, section.range, section.key, segment.sequence,
                                 "its init section"});
    }
    lastMap = segment.map;
    items.push_back(StreamItem{segment.address, segment.range, segment.key, segment.sequence,
                               "segment " + std::to_string(i + 1)});
  }
  return items;
}

VideoFetch::Joined VideoFetch::WriteStream(const std::vector<StreamItem>& items,
                                           const HlsMediaPlaylist& media, const StreamKeys& keys,
                                           const std::string& playlistAddress,
                                           const std::string& joinedPath) {
  const int fd = ::open(joinedPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return {Failed(kNotWrittenReason, playlistAddress)};
  SegmentJoiner joiner(fd, items.size(), kMaxWaitingSegmentBytes, downloader_.MaxFileBytes());
  std::vector<std::unique_ptr<DecryptingSink>> decrypting(items.size());
  std::vector<Transfer> transfers;
  transfers.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    BodySink* sink = &joiner.Segment(i);
    if (const auto key = keys.find(items[i].key); key != keys.end()) {
      decrypting[i] = std::make_unique<DecryptingSink>(
          *sink, key->second, HlsSegmentIv(media.keys[items[i].key], items[i].sequence));
      sink = decrypting[i].get();
    }
    transfers.push_back(Transfer{{items[i].address}, sink, items[i].range});
  }
  std::size_t wanted = items.size();
  std::string reason;
  std::string failedAddress;
  bool written = true;
  downloader_.Fetch(transfers, [&](std::size_t i, const TransferEnd& end) {
    if (joiner.OverLimit()) {
      wanted = 0;
      return wanted;
    }
    std::optional<std::string> tail = std::string();
    if (end.ok && decrypting[i]) tail = decrypting[i]->Finish();
    if (!end.ok || !tail) {
      if (i < wanted) {
        reason = items[i].name + ": " + (end.ok ? "does not decrypt with its key" : end.reason);
        failedAddress = items[i].address;
      }
      wanted = std::min(wanted, i);  // the items before it are still wanted
    } else if (!joiner.Complete(i, *tail)) {
      // An item that cannot be written whole is reported, never passed off as complete.
      written = false;
      wanted = 0;
    }
    return wanted;
  });
  bool whole = joiner.Finish() && written && joiner.Joined() == items.size();
  whole = ::close(fd) == 0 && whole;
  if (joiner.OverLimit()) return {Failed(kLargerThanSizeLimit, playlistAddress)};
  if (whole) return {VideoOutcome{true, "", playlistAddress}};
  if (!written) return {Failed(kNotWrittenReason, playlistAddress)};
  if (reason.empty()) return {Failed("stopped", playlistAddress)};
  return {Failed(reason, failedAddress), joiner.Joined() > 0};
}

}  // namespace trawlbox
