// The seam to the remuxer that makes a joined stream an MP4 file.
#pragma once

#include <string>

namespace trawlbox {

// Turns a joined stream into one MP4 file with its index at the front, without re-encoding.
// Called from a download worker's thread.
class VideoRemuxer {
 public:
  virtual ~VideoRemuxer() = default;
  // `video`: a file holding MPEG-TS (joined segments) or fragmented MP4 (the init section
  // followed by the segments); `audio`: a second such file with the audio that plays with
  // it, or empty. Writes `output` (replacing nothing on failure: on failure no file is left at
  // `output`). Returns an empty string on success, else why it failed, in a few words.
  virtual std::string Remux(const std::string& video, const std::string& audio,
                            const std::string& output) = 0;
};

}  // namespace trawlbox
