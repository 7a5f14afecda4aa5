// Reading HLS master and media playlists.
#include "capture/download/HlsPlaylist.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <tuple>

#include "base/AddressResolution.h"
#include "base/TextUnits.h"

namespace trawlbox {
namespace {

// Strips ASCII white space from both ends. A line of blanks becomes empty.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The attributes of a tag (RFC 8216, section 4.2): NAME=value pairs separated by commas, a
// value either a quoted string (its quotes removed) or anything up to the next comma.
using AttributeList = std::map<std::string, std::string, std::less<>>;

// Quoted values may contain commas, because the search for the next comma starts after the closing
// quote. For example `METHOD=AES-128,URI="a,b.key",IV=0x1` gives three entries. When a name
// repeats, emplace keeps its first value, and a pair with an empty name is dropped.
AttributeList Attributes(std::string_view list) {
  std::map<std::string, std::string, std::less<>> attributes;
  while (!list.empty()) {
    const std::size_t equals = list.find('=');
    if (equals == std::string_view::npos) break;
    const std::string name(Trim(list.substr(0, equals)));
    list.remove_prefix(equals + 1);
    std::string value;
    if (!list.empty() && list.front() == '"') {
      const std::size_t close = list.find('"', 1);
      if (close == std::string_view::npos) break;  // an unterminated string: nothing more
      value = std::string(list.substr(1, close - 1));
      list.remove_prefix(close + 1);
      const std::size_t comma = list.find(',');
      // Any text between the closing quote and the next comma is discarded.
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    } else {
      const std::size_t comma = list.find(',');
      value = std::string(Trim(list.substr(0, comma)));
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    if (!name.empty()) attributes.emplace(name, std::move(value));
  }
  return attributes;
}

// A missing attribute and an empty one both give "", so callers that must tell them apart use
// contains first.
std::string Attribute(const AttributeList& attributes, std::string_view name) {
  const auto it = attributes.find(name);
  return it == attributes.end() ? std::string() : it->second;
}

// The whole trimmed text must be unsigned decimal digits. A sign, a fraction, trailing text, an
// empty string or a value past UINT64_MAX gives nothing.
std::optional<std::uint64_t> Number(std::string_view text) {
  text = Trim(text);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// strtod reads a leading number and ignores what follows it, so "9.5abc" gives 9.5. Unreadable
// text, a negative value, NaN (which fails `value >= 0`) and values above 1e9 all become 0.
double Decimal(std::string_view text) {
  const std::string copy(Trim(text));
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() || !(value >= 0) || value > 1e9 ? 0 : value;
}

// "<length>[@<offset>]"; without an offset the range follows `previousEnd`.
std::optional<ByteRange> Range(std::string_view text, std::uint64_t previousEnd) {
  // "1000@500" gives offset 500 and length 1000. A later "300" without "@" then starts at the
  // earlier end, giving offset 1500 and length 300.
  const std::size_t at = text.find('@');
  const std::optional<std::uint64_t> length = Number(text.substr(0, at));
  if (!length) return std::nullopt;
  std::uint64_t offset = previousEnd;
  if (at != std::string_view::npos) {
    const std::optional<std::uint64_t> given = Number(text.substr(at + 1));
    if (!given) return std::nullopt;
    offset = *given;
  }
  // Keeps offset + length within 64 bits, because the caller adds them to find where the next
  // range starts.
  if (offset > UINT64_MAX - *length) return std::nullopt;
  return ByteRange{offset, *length};
}

// "0x" and up to 32 hexadecimal digits, as a 16-byte big-endian number.
std::optional<std::array<std::uint8_t, 16>> Iv(std::string_view text) {
  text = Trim(text);
  // "0x" with no digits is refused by the length check.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  text.remove_prefix(2);
  if (text.size() > 32) return std::nullopt;
  std::array<std::uint8_t, 16> iv{};
  // Short values are right-aligned with leading zeros. "0x1F" has two digits, so filling starts at
  // nibble 30 and byte 15 becomes 0x1F.
  std::size_t nibble = 32 - text.size();  // leading zeros
  for (const char c : text) {
    int value = 0;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // An even nibble is the high half of its byte and an odd one the low half.
    iv[nibble / 2] =
        static_cast<std::uint8_t>(iv[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
    ++nibble;
  }
  return iv;
}

// The tag must be followed by ':' or the end of the line. So "#EXT-X-MEDIA" does not match
// "#EXT-X-MEDIA-SEQUENCE:5".
bool StartsWithTag(std::string_view line, std::string_view tag, std::string_view& rest) {
  if (!line.starts_with(tag)) return false;
  rest = line.substr(tag.size());
  if (rest.empty()) return true;
  if (rest.front() != ':') return false;  // a longer tag name
  rest.remove_prefix(1);
  return true;
}

// A variant counts as audio only when it lists codecs, gives no width, and every non-empty entry
// starts with one of the audio prefixes. "mp4a.40.2" qualifies, while "avc1.64001f,mp4a.40.2" does
// not. Empty entries such as ",," are skipped.
bool IsAudioOnly(const HlsVariant& variant) {
  if (variant.codecs.empty() || variant.width > 0) return false;
  std::string_view codecs = variant.codecs;
  while (!codecs.empty()) {
    const std::size_t comma = codecs.find(',');
    const std::string_view codec = Trim(codecs.substr(0, comma));
    const bool audio = codec.starts_with("mp4a") || codec.starts_with("ac-3") ||
                       codec.starts_with("ec-3") || codec.starts_with("opus") ||
                       codec.starts_with("fLaC") || codec.starts_with("mp3");
    if (!audio && !codec.empty()) return false;
    codecs.remove_prefix(comma == std::string_view::npos ? codecs.size() : comma + 1);
  }
  return true;
}

// A substring search, so the codec may appear anywhere in the CODECS text.
bool IsAvc(const HlsVariant& variant) {
  return variant.codecs.find("avc1") != std::string::npos ||
         variant.codecs.find("avc3") != std::string::npos;
}

}  // namespace

bool IsHlsPlaylistBody(std::string_view body, std::string_view contentType) {
  // A leading UTF-8 byte-order mark is skipped before the signature test.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (body.starts_with("#EXTM3U")) return true;
  // Only the media type before any ';' parameters is compared, after trimming and AsciiLower.
  const std::string type = AsciiLower(Trim(contentType.substr(0, contentType.find(';'))));
  return type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" ||
         type == "audio/mpegurl" || type == "audio/x-mpegurl";
}

// A body is a master playlist when any line starts with #EXT-X-STREAM-INF, whatever URI lines it
// also has. This test comes first, so a master is never reported as TooLong.
HlsPlaylist::Kind HlsPlaylistKind(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (!body.starts_with("#EXTM3U")) return HlsPlaylist::Kind::NotAPlaylist;
  // The segments are counted before anything is built.
  std::size_t uriLines = 0;
  bool master = false;
  for (std::size_t start = 0; start < body.size();) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = Trim(body.substr(start, end - start));
    // Every non-blank line not starting with '#' counts as a URI line, so the limit applies before
    // any segment is built.
    if (!line.empty() && line.front() != '#') ++uriLines;
    if (line.starts_with("#EXT-X-STREAM-INF")) master = true;
    start = end + 1;
  }
  if (master) return HlsPlaylist::Kind::Master;
  return uriLines > kMaxHlsSegments ? HlsPlaylist::Kind::TooLong : HlsPlaylist::Kind::Media;
}

namespace {

// The key an EXT-X-KEY tag names; none for METHOD=NONE.
std::optional<HlsKey> KeyOf(const AttributeList& attributes, std::string_view address) {
  // METHOD is compared exactly. AES-128 with no KEYFORMAT or "identity" is decrypted whole, and
  // AES-128 with any other format or a SAMPLE-AES method is SampleAes. Anything else, including a
  // missing METHOD, is Unsupported.
  const std::string method = Attribute(attributes, "METHOD");
  const std::string format = Attribute(attributes, "KEYFORMAT");
  if (method == "NONE") return std::nullopt;
  HlsKey key;
  if (method == "AES-128" && (format.empty() || format == "identity")) {
    key.method = HlsEncryption::Aes128;
  } else if (method == "SAMPLE-AES" || method == "SAMPLE-AES-CTR" ||
             (method == "AES-128" && !format.empty())) {
    key.method = HlsEncryption::SampleAes;
  } else {
    key.method = HlsEncryption::Unsupported;
  }
  const std::string uri = Attribute(attributes, "URI");
  if (!uri.empty()) key.address = ResolveAddress(address, uri);
  if (attributes.contains("IV")) {
    key.iv = Iv(Attribute(attributes, "IV"));
    if (!key.iv) key.method = HlsEncryption::Unsupported;  // an IV that cannot be read
  }
  return key;
}

// The initialisation section an EXT-X-MAP tag names, under the key in force; none when it
// names no address or a byte range that cannot be read.
std::optional<HlsInitSection> InitSectionOf(const AttributeList& attributes,
                                            std::string_view address, std::size_t key) {
  // A map without URI is dropped, and the segments keep the previous map.
  const std::string uri = Attribute(attributes, "URI");
  if (uri.empty()) return std::nullopt;
  HlsInitSection section;
  section.address = ResolveAddress(address, uri);
  if (attributes.contains("BYTERANGE")) {
    // A BYTERANGE without "@" is taken from offset 0, not from the media segments' running end.
    section.range = Range(Attribute(attributes, "BYTERANGE"), 0);
    if (!section.range) return std::nullopt;
  }
  // Records the key in force when the tag appears, so the section is decrypted like the segments
  // of that point.
  section.key = key;
  return section;
}

// The variant an EXT-X-STREAM-INF tag describes; its address is the line after the tag.
HlsVariant VariantOf(const AttributeList& attributes) {
  HlsVariant variant;
  // A missing or unreadable BANDWIDTH becomes 0, which ranks lowest in BestHlsVariant.
  variant.bandwidth = Number(Attribute(attributes, "BANDWIDTH")).value_or(0);
  const std::string resolution = Attribute(attributes, "RESOLUTION");
  // "1920x1080" gives 1920 by 1080. If either side is unreadable or 100000 or more, both stay 0,
  // and IsAudioOnly then sees no width.
  if (const std::size_t x = resolution.find_first_of("xX"); x != std::string::npos) {
    const auto width = Number(std::string_view(resolution).substr(0, x));
    const auto height = Number(std::string_view(resolution).substr(x + 1));
    if (width && height && *width < 100000 && *height < 100000) {
      variant.width = static_cast<int>(*width);
      variant.height = static_cast<int>(*height);
    }
  }
  variant.codecs = Attribute(attributes, "CODECS");
  variant.audioGroup = Attribute(attributes, "AUDIO");
  return variant;
}

// The alternative rendition an EXT-X-MEDIA tag describes.
HlsRendition RenditionOf(const AttributeList& attributes, std::string_view address) {
  HlsRendition rendition;
  rendition.type = Attribute(attributes, "TYPE");
  rendition.groupId = Attribute(attributes, "GROUP-ID");
  rendition.name = Attribute(attributes, "NAME");
  const std::string uri = Attribute(attributes, "URI");
  // A rendition without URI keeps an empty address, and HlsAudioFor passes over it.
  if (!uri.empty()) rendition.address = ResolveAddress(address, uri);
  rendition.isDefault = Attribute(attributes, "DEFAULT") == "YES";
  rendition.autoselect = Attribute(attributes, "AUTOSELECT") == "YES";
  return rendition;
}
}  // namespace

HlsPlaylist ParseHlsPlaylist(std::string_view body, std::string_view address) {
  HlsPlaylist playlist;
  playlist.kind = HlsPlaylistKind(body);
  if (playlist.kind == HlsPlaylist::Kind::NotAPlaylist ||
      playlist.kind == HlsPlaylist::Kind::TooLong) {
    return playlist;
  }
  // Strips the mark again, because HlsPlaylistKind stripped only its own copy of the view.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const bool master = playlist.kind == HlsPlaylist::Kind::Master;
  HlsMediaPlaylist& media = playlist.media;

  // Duration, range and discontinuity apply to the next URI line only and are reset after it. The
  // key, the map and the running range end carry on until a later tag changes them.
  std::uint64_t mediaSequence = 0;
  double duration = 0;
  std::optional<ByteRange> range;
  std::uint64_t rangeEnd = 0;
  std::size_t key = 0;
  std::optional<std::size_t> map;
  bool discontinuity = false;
  std::optional<HlsVariant> variant;

  for (std::size_t start = 0; start < body.size();) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = Trim(body.substr(start, end - start));
    // The start is moved past the line before any `continue`, so every branch reaches the next
    // line.
    start = end + 1;
    if (line.empty()) continue;
    std::string_view rest;
    if (line.front() != '#') {
      // Relative URIs are resolved against the playlist's own address.
      const std::string resolved = ResolveAddress(address, line);
      if (master) {
        // In a master, a URI line takes the pending variant once. A URI line with no
        // #EXT-X-STREAM-INF before it is dropped.
        if (variant) {
          variant->address = resolved;
          playlist.master.variants.push_back(std::move(*variant));
          variant.reset();
        }
        continue;
      }
      HlsSegment segment;
      segment.address = resolved;
      segment.duration = duration;
      segment.range = range;
      // The sequence counts on from EXT-X-MEDIA-SEQUENCE. With 100 there, the third segment is
      // 102; HlsSegmentIv uses it when a key gives no IV.
      segment.sequence = mediaSequence + media.segments.size();
      segment.key = key;
      segment.map = map;
      segment.discontinuity = discontinuity;
      media.segments.push_back(std::move(segment));
      duration = 0;
      range.reset();
      discontinuity = false;
      continue;
    }
    if (StartsWithTag(line, "#EXTINF", rest)) {
      // "#EXTINF:9.009,Title" gives 9.009. The title after the comma is ignored.
      duration = Decimal(rest.substr(0, rest.find(',')));
    } else if (StartsWithTag(line, "#EXT-X-BYTERANGE", rest)) {
      // An unreadable range leaves this segment without one and keeps the running end unchanged.
      range = Range(rest, rangeEnd);
      if (range) rangeEnd = range->offset + range->length;
    } else if (StartsWithTag(line, "#EXT-X-MEDIA-SEQUENCE", rest)) {
      // A media sequence is honoured only before the first segment. A later one would renumber
      // segments already read.
      if (const auto number = Number(rest); number && media.segments.empty()) {
        mediaSequence = *number;
      }
    } else if (StartsWithTag(line, "#EXT-X-DISCONTINUITY", rest)) {
      discontinuity = true;
    } else if (StartsWithTag(line, "#EXT-X-ENDLIST", rest)) {
      media.ended = true;
    } else if (StartsWithTag(line, "#EXT-X-I-FRAMES-ONLY", rest)) {
      media.iFramesOnly = true;
    } else if (StartsWithTag(line, "#EXT-X-KEY", rest)) {
      if (auto next = KeyOf(Attributes(rest), address)) {
        media.keys.push_back(std::move(*next));
        key = media.keys.size() - 1;
      } else {
        key = 0;  // METHOD=NONE: the segments after it are in the clear
      }
    } else if (StartsWithTag(line, "#EXT-X-MAP", rest)) {
      if (auto section = InitSectionOf(Attributes(rest), address, key)) {
        media.maps.push_back(std::move(*section));
        map = media.maps.size() - 1;
      }
    } else if (StartsWithTag(line, "#EXT-X-STREAM-INF", rest)) {
      // A new stream tag replaces a pending variant that never received its URI line.
      variant = VariantOf(Attributes(rest));
    } else if (StartsWithTag(line, "#EXT-X-MEDIA", rest)) {
      // Tested after #EXT-X-MEDIA-SEQUENCE. StartsWithTag's ':' rule keeps the two apart anyway.
      playlist.master.renditions.push_back(RenditionOf(Attributes(rest), address));
    }
  }
  return playlist;
}

// Tuples compare from the left: video beats audio only, then higher bandwidth, then more pixels,
// then AVC. An audio-only variant at 800000 loses to a video one at 500000. On a full tie the
// earlier variant stays, because only a strictly greater rank replaces it. Variants without an
// address are skipped, and the result is null when none has one.
const HlsVariant* BestHlsVariant(const HlsMasterPlaylist& master) {
  const HlsVariant* best = nullptr;
  const auto rank = [](const HlsVariant& v) {
    return std::make_tuple(
        !IsAudioOnly(v), v.bandwidth,
        static_cast<std::uint64_t>(v.width) * static_cast<std::uint64_t>(v.height), IsAvc(v));
  };
  for (const HlsVariant& variant : master.variants) {
    if (variant.address.empty()) continue;
    if (best == nullptr || rank(variant) > rank(*best)) best = &variant;
  }
  return best;
}

// Returns the first DEFAULT=YES audio rendition of the variant's group that has an address, or
// else the first such rendition listed. TYPE and GROUP-ID are compared exactly.
const HlsRendition* HlsAudioFor(const HlsMasterPlaylist& master, const HlsVariant& variant) {
  if (variant.audioGroup.empty()) return nullptr;
  const HlsRendition* first = nullptr;
  for (const HlsRendition& rendition : master.renditions) {
    if (rendition.type != "AUDIO" || rendition.groupId != variant.audioGroup ||
        rendition.address.empty()) {
      continue;
    }
    if (rendition.isDefault) return &rendition;
    if (first == nullptr) first = &rendition;
  }
  return first;
}

// Without an explicit IV, the segment's sequence number fills the last 8 bytes big-endian and the
// first 8 are zero. Sequence 258 gives bytes 14 and 15 as 0x01 and 0x02.
std::array<std::uint8_t, 16> HlsSegmentIv(const HlsKey& key, std::uint64_t sequence) {
  if (key.iv) return *key.iv;
  std::array<std::uint8_t, 16> iv{};
  for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return iv;
}

}  // namespace trawlbox
