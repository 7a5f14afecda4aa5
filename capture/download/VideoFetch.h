// Fetching a video: one file, or a playlist's segments joined and remuxed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "capture/download/Downloader.h"
#include "capture/download/FileBody.h"
#include "capture/download/HlsPlaylist.h"
#include "capture/download/VideoRemuxer.h"

namespace trawlbox {

// How a video that was asked for ended: saved, or failed with the reason and the address that
// failed.
struct VideoOutcome {
  bool saved = false;
  std::string reason;
  std::string address;
};

// A playlist the page's player fetched: where it came from and what it said.
struct VideoPlaylist {
  std::string address;
  std::string body;
  bool operator==(const VideoPlaylist&) const = default;
};

// What a video body is, told from its first bytes: media, a playlist, or a text (a page,
// data, an error message) that is no video. Pure.
enum class VideoBodyKind { Media, Playlist, Text };
VideoBodyKind KindOfVideoBody(std::string_view head);
// The reason a text body is no video ("an HTML page, not a video"). Pure.
std::string NotAVideoReason(std::string_view head);

// A video body on its way to its file, told apart by its first bytes: media goes on into the
// file, a playlist stays in memory, a text is refused (the transfer fails at once).
class VideoBodySink final : public BodySink {
 public:
  explicit VideoBodySink(FileBody& file);
  bool Begin() override;
  Take Write(std::string_view bytes) override;
  // The body is whole: a short one is told apart now. False when its file could not take it.
  bool Settle();
  VideoBodyKind Kind() const { return kind_.value_or(VideoBodyKind::Media); }
  const std::string& Head() const { return head_; }
  const std::string& Playlist() const { return memory_; }
  bool Refused() const { return kind_ == VideoBodyKind::Text; }

 private:
  bool Pass(std::string_view bytes);
  FileBody& file_;
  std::string head_;
  std::string memory_;
  std::optional<VideoBodyKind> kind_;
};

// Saves videos however the shop serves them, into one file each, with the worker's downloader:
// - an address of a media file is saved as it is;
// - an HLS playlist (RFC 8216) is read by the program: of a master playlist the best variant
//   (and its audio rendition, when separate) is taken; the media playlist's init sections,
//   byte ranges and AES-128 keys are honoured, its segments joined in order, and the joined
//   stream is made an MP4 by the remuxer (without one, the joined stream is kept as it is);
// - a text where a video was expected (a page, data), a live stream, a protected one
//   (SAMPLE-AES, a key system) or a playlist over the segment bound is a failure with its
//   reason, and no file is left.
// An earlier file of the name is replaced only by a whole new video. Runs on the worker's
// thread; `stopped` tells when the capture was stopped (nothing partial is kept then).
class VideoFetch {
 public:
  VideoFetch(Downloader& downloader, VideoRemuxer* remuxer, std::function<bool()> stopped);

  VideoOutcome SaveAddress(const std::string& address, const std::string& path);
  VideoOutcome SavePlaylist(const VideoPlaylist& playlist, const std::string& path);

 private:
  // A media playlist's stream joined into a file: its outcome, and whether a part of it is in
  // the file although it failed.
  struct Joined {
    VideoOutcome outcome;
    bool partial = false;
  };
  // One part of a joined stream in file order: a segment, or an init section in front of the
  // segments it serves.
  struct StreamItem {
    std::string address;
    std::optional<ByteRange> range;
    std::size_t key;         // the key in force (its index in the playlist's keys)
    std::uint64_t sequence;  // the media sequence number, for the key's default IV
    std::string name;        // how a failure names it
  };
  using StreamKeys = std::map<std::size_t, std::array<std::uint8_t, 16>>;

  std::optional<std::string> FetchText(const std::string& address, std::string& reason);
  Joined JoinStream(const std::string& playlistAddress, std::string_view body,
                    const std::string& joinedPath);
  // The stream's parts in file order, with every AES-128 key they need fetched into `keys`;
  // the failure when a part cannot be read.
  std::variant<std::vector<StreamItem>, VideoOutcome> StreamItems(
      const HlsMediaPlaylist& media, const std::string& playlistAddress, StreamKeys& keys);
  // Fetches the parts into the file, decrypted where a key says so, in order.
  Joined WriteStream(const std::vector<StreamItem>& items, const HlsMediaPlaylist& media,
                     const StreamKeys& keys, const std::string& playlistAddress,
                     const std::string& joinedPath);

  Downloader& downloader_;
  VideoRemuxer* remuxer_;
  std::function<bool()> stopped_;
};

}  // namespace trawlbox
