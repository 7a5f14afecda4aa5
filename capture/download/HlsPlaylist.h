// Reading HLS master and media playlists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/download/Downloader.h"

namespace trawlbox {

// HTTP Live Streaming playlists (RFC 8216) as a video's server sends them: a master playlist
// that lists the variants of one video (and their alternative renditions), or a media
// playlist that lists the segments of one of them. Every address is resolved against the
// playlist's own address. Pure.

// The most segments a media playlist may have; a longer one is refused as a whole.
inline constexpr std::size_t kMaxHlsSegments = 10000;

// How the segments after an EXT-X-KEY tag are encrypted.
enum class HlsEncryption {
  None,
  Aes128,       // each segment whole, AES-128 CBC with PKCS7 padding: decrypted here
  SampleAes,    // protected samples (SAMPLE-AES, SAMPLE-AES-CTR) or a key system's format
  Unsupported,  // a method this program does not know
};

struct HlsKey {
  HlsEncryption method = HlsEncryption::None;
  std::string address;                             // the key's address
  std::optional<std::array<std::uint8_t, 16>> iv;  // none: the media sequence number
  bool operator==(const HlsKey&) const = default;
};

// A media initialisation section (EXT-X-MAP) that the segments after it need in front.
struct HlsInitSection {
  std::string address;
  std::optional<ByteRange> range;
  std::size_t key = 0;  // index into HlsMediaPlaylist::keys (0: no encryption)
  bool operator==(const HlsInitSection&) const = default;
};

struct HlsSegment {
  std::string address;
  double duration = 0;
  std::optional<ByteRange> range;
  std::uint64_t sequence = 0;      // its media sequence number
  std::size_t key = 0;             // index into HlsMediaPlaylist::keys (0: no encryption)
  std::optional<std::size_t> map;  // index into HlsMediaPlaylist::maps
  bool discontinuity = false;      // an EXT-X-DISCONTINUITY comes before it
  bool operator==(const HlsSegment&) const = default;
};

struct HlsMediaPlaylist {
  std::vector<HlsSegment> segments;
  // keys[0] is "no encryption"; each EXT-X-KEY adds one.
  std::vector<HlsKey> keys{HlsKey{}};
  std::vector<HlsInitSection> maps;
  bool ended = false;        // EXT-X-ENDLIST: the whole video (else a live window)
  bool iFramesOnly = false;  // EXT-X-I-FRAMES-ONLY
};

struct HlsVariant {
  std::string address;
  std::uint64_t bandwidth = 0;
  int width = 0;
  int height = 0;
  std::string codecs;
  std::string audioGroup;  // AUDIO="..."
};

struct HlsRendition {
  std::string type;  // AUDIO, VIDEO, SUBTITLES, CLOSED-CAPTIONS
  std::string groupId;
  std::string name;
  std::string address;  // empty: in the variant's own stream
  bool isDefault = false;
  bool autoselect = false;
};

struct HlsMasterPlaylist {
  std::vector<HlsVariant> variants;  // EXT-X-STREAM-INF; I-frame playlists are left out
  std::vector<HlsRendition> renditions;
};

struct HlsPlaylist {
  enum class Kind { NotAPlaylist, Media, Master, TooLong };
  Kind kind = Kind::NotAPlaylist;
  HlsMediaPlaylist media;
  HlsMasterPlaylist master;
};

// Reads a playlist body fetched from `address`. A body that does not start with "#EXTM3U"
// (after a UTF-8 byte order mark) is no playlist; one that lists variants is a master
// playlist, anything else a media playlist. Unknown tags and comments are skipped, and so are
// tags whose attributes cannot be read. A media playlist of more than kMaxHlsSegments
// segments is TooLong (nothing of it is kept).
HlsPlaylist ParseHlsPlaylist(std::string_view body, std::string_view address);

// What a playlist body is, without reading it further: no playlist, a master playlist, a
// media playlist, or one over the segment bound. Pure.
HlsPlaylist::Kind HlsPlaylistKind(std::string_view body);

// Whether a body served as `contentType` is a playlist: it starts with "#EXTM3U", or its type
// is one of the playlist types (application/vnd.apple.mpegurl, application/x-mpegURL,
// audio/mpegurl, audio/x-mpegurl).
bool IsHlsPlaylistBody(std::string_view body, std::string_view contentType);

// The variant to save: the highest BANDWIDTH among those that carry video (or whose codecs
// are not named), ties going to the larger picture, then to AVC over HEVC. Audio-only
// variants are taken only when there is nothing else. Null when there is none.
const HlsVariant* BestHlsVariant(const HlsMasterPlaylist& master);

// The audio the variant plays with when it is in a rendition of its own: the DEFAULT=YES
// audio rendition of its AUDIO group that has an address (else the group's first with one).
// Null when the audio is in the variant's own stream.
const HlsRendition* HlsAudioFor(const HlsMasterPlaylist& master, const HlsVariant& variant);

// The IV of a segment encrypted with `key`: the key's IV, else the segment's media sequence
// number as a 16-byte big-endian number.
std::array<std::uint8_t, 16> HlsSegmentIv(const HlsKey& key, std::uint64_t sequence);

}  // namespace trawlbox
