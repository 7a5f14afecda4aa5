// An HLS playlist as a page's server sends it: every segment line becomes one address read
// relative to the playlist's address, and the address fetched for it ends in no line break or
// white space.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/DownloadWorker.h"
#include "capture/ResponseObserver.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kBase = "https://cloud.video.example/play/";
  const std::optional<std::vector<std::string>> segments =
      trawlbox::answer_capture::PlaylistSegments(std::string(kBase) + "v.m3u8?auth_key=1", body);
  if (!segments) return 0;  // more segments than a playlist may have
  FUZZ_CHECK(segments->size() <= trawlbox::answer_capture::kMaxPlaylistSegments);
  std::size_t lineStart = 0;
  std::size_t next = 0;
  for (const std::string& segment : *segments) {
    FUZZ_CHECK(segment.find('\n') == std::string::npos);
    FUZZ_CHECK(segment.find(".ts?auth_key=") != std::string::npos);
    // A plain name (no scheme, no folder, no dot segment) is the playlist's folder and the
    // line, as it always was.
    std::string_view line;
    do {
      lineStart = next;
      const std::size_t end = body.find('\n', lineStart);
      line = body.substr(lineStart, end == std::string_view::npos ? end : end - lineStart);
      next = end == std::string_view::npos ? body.size() : end + 1;
    } while (line.find(".ts?auth_key=") == std::string_view::npos);
    if (line.find_first_of(":/") == std::string_view::npos && !line.starts_with('.') &&
        !line.starts_with('?') && !line.starts_with('#')) {
      FUZZ_CHECK(segment == std::string(kBase) + std::string(line));
    }
    const std::string address = trawlbox::SegmentAddress(segment);
    FUZZ_CHECK(segment.starts_with(address));
    if (!address.empty()) {
      const char last = address.back();
      FUZZ_CHECK(last != ' ' && last != '\t' && last != '\r' && last != '\v' && last != '\f');
    }
  }
  return 0;
}
