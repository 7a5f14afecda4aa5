// The GStreamer remuxer on the clip of tests/fixtures/media/ in each form a shop's stream comes
// in; its files are checked with GStreamer's discoverer and by reading their top-level boxes.
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/capture/GstVideoRemuxer.h"
#include "tests/gui/WindowTestSupport.h"

namespace trawlbox {
namespace {

using windowtest::TempFolder;

// The fixture names of the cases are appended to this folder, so it ends in a slash.
const std::string kMediaFolder = std::string(TRAWLBOX_SOURCE_DIR) + "/tests/fixtures/media/";
// The clip's length.
constexpr double kClipSeconds = 2.0;

// Writes the fixtures `parts`, one after the other, into `path`, as the worker joins segments.
void JoinFixtures(const std::vector<std::string>& parts, const std::string& path) {
  // Opening truncates an existing file, so a case that joins into a path already in use starts
  // from nothing.
  std::ofstream out(path, std::ios::binary);
  for (const std::string& part : parts) {
    std::ifstream in(kMediaFolder + part, std::ios::binary);
    // A fatal assertion in a void helper returns from the helper only; the test goes on with
    // whatever parts were written before the missing one.
    ASSERT_TRUE(in) << part;
    out << in.rdbuf();
  }
  // Flushing and testing the stream catches a failed write before the remuxer reads a short file.
  ASSERT_TRUE(out.flush());
}

// The types of the file's top-level boxes, in file order; empty when a box header is broken.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  // Reads the whole file. Each box starts with a 4-byte big-endian size and a 4-byte type, and the
  // size counts the header. For example, a first box "00 00 00 18 ftyp" is 24 bytes long, so the
  // next box header is read at offset 24.
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> boxes;
  std::uint64_t at = 0;
  // Fewer than 8 bytes left cannot hold a box header; the loop stops and the final check rejects
  // the file.
  while (at + 8 <= data.size()) {
    auto byteAt = [&](std::uint64_t i) {
      return std::uint64_t(static_cast<unsigned char>(data[i]));
    };
    std::uint64_t size = 0;
    // Bytes 00 00 01 00 give a size of 256.
    for (int i = 0; i < 4; ++i) size = size << 8 | byteAt(at + i);
    std::uint64_t header = 8;
    if (size == 1) {  // a 64-bit size follows the type
      if (at + 16 > data.size()) return {};
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | byteAt(at + i);
      header = 16;
    } else if (size == 0) {  // up to the end of the file
      size = data.size() - at;
    }
    // A size smaller than its own header, or one running past the end, makes the file unreadable
    // as boxes.
    if (size < header || at + size > data.size()) return {};
    // The type sits at bytes 4 to 7 whether the header is 8 or 16 bytes long.
    boxes.push_back(data.substr(at + 4, 4));
    at += size;
  }
  // Trailing bytes that do not form a whole box make the result empty, as a broken header does.
  return at == data.size() ? boxes : std::vector<std::string>{};
}

// What GStreamer's discoverer finds in a file.
struct Discovered {
  // True when the discoverer read the file, even if a decoder was missing.
  bool ok = false;
  // The media type of the top stream, such as "video/quicktime" for an MP4 file.
  std::string container;
  int videoStreams = 0;
  int audioStreams = 0;
  // The duration in seconds, or 0 when none was found.
  double seconds = 0;
};

Discovered Discover(const std::string& path) {
  Discovered found;
  GError* error = nullptr;
  // Each discovery may take up to 30 seconds before it gives up.
  GstDiscoverer* discoverer = gst_discoverer_new(30 * GST_SECOND, &error);
  if (!discoverer) {
    ADD_FAILURE() << (error ? error->message : "no discoverer");
    g_clear_error(&error);
    return found;
  }
  // The path becomes a file URI, so output names in UTF-8 reach the discoverer.
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, &error);
  g_free(uri);
  if (info) {
    const GstDiscovererResult result = gst_discoverer_info_get_result(info);
    // A decoder the machine lacks does not hide the streams of the file.
    found.ok = result == GST_DISCOVERER_OK || result == GST_DISCOVERER_MISSING_PLUGINS;
    if (GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info)) {
      if (GstCaps* caps = gst_discoverer_stream_info_get_caps(top)) {
        // Only the first structure of the top stream's caps names the container.
        found.container = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        gst_caps_unref(caps);
      }
      gst_discoverer_stream_info_unref(top);
    }
    GList* videos = gst_discoverer_info_get_video_streams(info);
    GList* audios = gst_discoverer_info_get_audio_streams(info);
    found.videoStreams = static_cast<int>(g_list_length(videos));
    found.audioStreams = static_cast<int>(g_list_length(audios));
    gst_discoverer_stream_info_list_free(videos);
    gst_discoverer_stream_info_list_free(audios);
    // The duration comes in nanoseconds; 2000000000 divided by GST_SECOND gives 2.0.
    found.seconds = double(gst_discoverer_info_get_duration(info)) / GST_SECOND;
    gst_discoverer_info_unref(info);
  }
  // Frees an error left by discovery; it does nothing when there was none.
  g_clear_error(&error);
  g_object_unref(discoverer);
  return found;
}

// Looks only at the folder itself, not its subfolders. The rfind at position 0 tests for the
// ".part-" prefix.
bool TemporaryFilesIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".part-", 0) == 0) return true;
  }
  return false;
}

struct RemuxCase {
  const char* name;
  std::vector<std::string> videoParts;
  // An empty list makes the test pass an empty audio path to Remux.
  std::vector<std::string> audioParts;  // none: no separate audio
  // The stream counts the discoverer must find in the output.
  int videoStreams;
  int audioStreams;
};

// Test names and failure reports show the case by its name.
void PrintTo(const RemuxCase& c, std::ostream* os) { *os << c.name; }

class GstVideoRemuxerFixtures : public testing::TestWithParam<RemuxCase> {};

// Joins the fixture parts as the worker would, remuxes them and checks the result both by its box
// layout and by the discoverer.
TEST_P(GstVideoRemuxerFixtures, MakesAnMp4WithItsIndexInFrontAndEveryStream) {
  const RemuxCase& c = GetParam();
  TempFolder folder;
  const std::string video = folder.Path() + "/joined-video";
  JoinFixtures(c.videoParts, video);
  std::string audio;
  if (!c.audioParts.empty()) {
    audio = folder.Path() + "/joined-audio";
    JoinFixtures(c.audioParts, audio);
  }
  // A non-ASCII output name checks that such paths work end to end.
  const std::string output = folder.Path() + "/主图视频.mp4";

  GstVideoRemuxer remuxer;
  // An empty reason means success; any other text is the reason for failure.
  ASSERT_EQ(remuxer.Remux(video, audio, output), "");

  ASSERT_TRUE(std::filesystem::exists(output));
  // A successful run leaves no temporary ".part-" file beside the output.
  EXPECT_FALSE(TemporaryFilesIn(folder.Path()));
  const std::vector<std::string> boxes = TopLevelBoxes(output);
  ASSERT_FALSE(boxes.empty()) << "the boxes do not fill the file";
  EXPECT_EQ(boxes.front(), "ftyp");
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  // "moov" before "mdat" means the index comes first in the file.
  EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index must come first";
  // Fragmented input such as an init segment plus .m4s fragments must still come out as a plain,
  // unfragmented MP4.
  EXPECT_EQ(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end()) << "not fragmented";

  const Discovered found = Discover(output);
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.container, "video/quicktime");
  EXPECT_EQ(found.videoStreams, c.videoStreams);
  EXPECT_EQ(found.audioStreams, c.audioStreams);
  // Allows 10 percent either way, so a length between 1.8 and 2.2 seconds passes.
  EXPECT_NEAR(found.seconds, kClipSeconds, kClipSeconds * 0.1);
}

// The last case passes both the stream's own audio and a separate audio file; the output must
// still hold only one audio stream.
INSTANTIATE_TEST_SUITE_P(
    Clip, GstVideoRemuxerFixtures,
    testing::Values(RemuxCase{"JoinedTsSegments", {"segment-0.ts", "segment-1.ts"}, {}, 1, 1},
                    RemuxCase{"FragmentedMp4InitAndFragments",
                              {"init.mp4", "fragment-1.m4s", "fragment-2.m4s"},
                              {},
                              1,
                              1},
                    RemuxCase{
                        "VideoTsWithSeparateAudioTs", {"video-only.ts"}, {"audio-only.ts"}, 1, 1},
                    RemuxCase{"VideoOnlyTs", {"video-only.ts"}, {}, 1, 0},
                    RemuxCase{"AudioOnlyTs", {"audio-only.ts"}, {}, 0, 1},
                    RemuxCase{"VideoOfAStreamWithItsOwnAudioBesideASeparateAudio",
                              {"segment-0.ts", "segment-1.ts"},
                              {"audio-only.ts"},
                              1,
                              1}),
    [](const testing::TestParamInfo<RemuxCase>& info) { return std::string(info.param.name); });

TEST(GstVideoRemuxer, APageThatIsNoMediaFailsWithAReasonAndLeavesNoFile) {
  TempFolder folder;
  const std::string output = folder.Path() + "/主图视频.mp4";
  GstVideoRemuxer remuxer;
  // An HTML file given as the video must fail without creating the output or leaving temporary
  // files behind.
  const std::string reason = remuxer.Remux(kMediaFolder + "not-media.html", "", output);
  EXPECT_NE(reason, "");
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(TemporaryFilesIn(folder.Path()));
}

TEST(GstVideoRemuxer, AnAudioFileThatIsNoMediaFailsTheRun) {
  TempFolder folder;
  const std::string output = folder.Path() + "/主图视频.mp4";
  GstVideoRemuxer remuxer;
  // Valid video with an audio path that is not media must fail the whole run, not drop the audio.
  EXPECT_NE(remuxer.Remux(kMediaFolder + "video-only.ts", kMediaFolder + "not-media.html", output),
            "");
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(TemporaryFilesIn(folder.Path()));
}

TEST(GstVideoRemuxer, AMissingFileFailsWithAReason) {
  TempFolder folder;
  const std::string output = folder.Path() + "/主图视频.mp4";
  GstVideoRemuxer remuxer;
  // The missing input lies inside the test's folder, so no stray file of that name can exist.
  EXPECT_NE(remuxer.Remux(folder.Path() + "/nothing.ts", "", output), "");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(GstVideoRemuxer, AFailedRunLeavesAnEarlierFileAsItWas) {
  TempFolder folder;
  const std::string output = folder.Path() + "/主图视频.mp4";
  { std::ofstream(output) << "earlier"; }
  GstVideoRemuxer remuxer;
  EXPECT_NE(remuxer.Remux(kMediaFolder + "not-media.html", "", output), "");
  std::ifstream in(output);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "earlier");
}

TEST(GstVideoRemuxer, AStoppedCaptureStopsTheRunAndLeavesNoFile) {
  TempFolder folder;
  const std::string video = folder.Path() + "/joined-video";
  JoinFixtures({"segment-0.ts", "segment-1.ts"}, video);
  const std::string output = folder.Path() + "/主图视频.mp4";
  // The stop flag is already set before the run starts, so Remux must give up.
  auto stop = std::make_shared<std::atomic<bool>>(true);
  GstVideoRemuxer remuxer(stop);
  EXPECT_NE(remuxer.Remux(video, "", output), "");
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(TemporaryFilesIn(folder.Path()));
}

TEST(GstVideoRemuxer, ARunPastItsTimeLimitFailsAndLeavesNoFile) {
  TempFolder folder;
  const std::string video = folder.Path() + "/joined-video";
  JoinFixtures({"segment-0.ts", "segment-1.ts"}, video);
  const std::string output = folder.Path() + "/主图视频.mp4";
  // No stop flag, and a time limit of zero, so any run exceeds it.
  GstVideoRemuxer remuxer(nullptr, std::chrono::milliseconds(0));
  EXPECT_NE(remuxer.Remux(video, "", output), "");
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(TemporaryFilesIn(folder.Path()));
}

TEST(GstVideoRemuxer, TheVideoFileMayBeTheOutputItself) {
  // The worker may join the segments under the video's own name and remux them in place.
  TempFolder folder;
  const std::string output = folder.Path() + "/主图视频.mp4";
  // The joined segments are written under the output's own name, so input and output are the same
  // path.
  JoinFixtures({"segment-0.ts", "segment-1.ts"}, output);
  GstVideoRemuxer remuxer;
  ASSERT_EQ(remuxer.Remux(output, "", output), "");
  const Discovered found = Discover(output);
  EXPECT_EQ(found.container, "video/quicktime");
  EXPECT_EQ(found.videoStreams, 1);
  EXPECT_EQ(found.audioStreams, 1);
}

}  // namespace
}  // namespace trawlbox
