// An HLS playlist as any server may send it: master or media, any tags, any bytes. What is
// read must hold together: at most the segment bound, every segment's key and init section
// known, byte ranges that do not wrap, and a variant chosen only from the listed ones.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capture/download/HlsPlaylist.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const trawlbox::HlsPlaylist playlist =
      trawlbox::ParseHlsPlaylist(body, "https://video.example/a/b/main.m3u8?auth_key=1");
  const trawlbox::HlsMediaPlaylist& media = playlist.media;
  FUZZ_CHECK(media.segments.size() <= trawlbox::kMaxHlsSegments);
  FUZZ_CHECK(!media.keys.empty() && media.keys[0].method == trawlbox::HlsEncryption::None);
  for (const trawlbox::HlsSegment& segment : media.segments) {
    FUZZ_CHECK(segment.key < media.keys.size());
    FUZZ_CHECK(!segment.map || *segment.map < media.maps.size());
    FUZZ_CHECK(!segment.range ||
               segment.range->offset + segment.range->length >= segment.range->offset);
    FUZZ_CHECK(segment.address.find('\n') == std::string::npos);
    FUZZ_CHECK(segment.duration >= 0);
  }
  for (const trawlbox::HlsInitSection& section : media.maps) {
    FUZZ_CHECK(section.key < media.keys.size());
  }
  if (const trawlbox::HlsVariant* best = trawlbox::BestHlsVariant(playlist.master)) {
    FUZZ_CHECK(best >= playlist.master.variants.data() &&
               best < playlist.master.variants.data() + playlist.master.variants.size());
    if (const trawlbox::HlsRendition* audio = trawlbox::HlsAudioFor(playlist.master, *best)) {
      FUZZ_CHECK(audio->type == "AUDIO" && audio->groupId == best->audioGroup);
    }
  }
  return 0;
}
