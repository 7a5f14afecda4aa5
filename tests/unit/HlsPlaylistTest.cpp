/*
 * Tests ParseHlsPlaylist, the choice of variant and audio in master playlists, IV derivation and
 * body sniffing. Media playlists come from a table of cases, each parsed against kBase and
 * compared whole with the expected segments, keys and init sections; master cases compare the
 * chosen variant's and rendition's addresses. A last test reads every .m3u8 file of a corpus
 * outside this tree, when it is present, and checks rules that must hold for any media playlist
 * rather than exact results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "capture/download/HlsPlaylist.h"

namespace trawlbox {
namespace {

// The base carries its own query: relative segments resolve against its path and drop that query,
// as the first case expects for seg-0.ts and /abs/seg-1.ts.
constexpr std::string_view kBase = "https://v.example/play/1/main.m3u8?auth_key=9";

// One media playlist and what its segments must be: address, byte range, key, init section,
// discontinuity.
struct MediaCase {
  const char* name;
  std::string body;
  std::vector<HlsSegment> segments;
  // Segments refer to keys by index, and entry 0 is the default HlsKey that clear segments use, so
  // every case starts with it.
  std::vector<HlsKey> keys{HlsKey{}};
  // Init sections are likewise referred to by index, through HlsSegment::map.
  std::vector<HlsInitSection> maps = {};
  // False where the playlist has no #EXT-X-ENDLIST, as in the low-latency case.
  bool ended = true;
};

// Takes its arguments in the order the cases read best and places them in HlsSegment's own field
// order, where the range comes before the sequence number.
HlsSegment Segment(std::string address, double duration, std::uint64_t sequence,
                   std::size_t key = 0, std::optional<ByteRange> range = std::nullopt,
                   std::optional<std::size_t> map = std::nullopt, bool discontinuity = false) {
  return HlsSegment{std::move(address), duration, range, sequence, key, map, discontinuity};
}

// Builds a 16-byte IV that is zero except for its first and last bytes; IV=0x0100…0F in a case is
// written IvOf(0x0F, 0x01).
std::array<std::uint8_t, 16> IvOf(std::uint8_t last, std::uint8_t first = 0) {
  std::array<std::uint8_t, 16> iv{};
  iv[0] = first;
  iv[15] = last;
  return iv;
}

// Worked examples: in ByteRangesFollowOnWithoutAnOffset, "50" after "100@0" becomes {100, 50},
// starting where the previous range ended. In KeysApplyToTheSegmentsAfterThem, METHOD=NONE sends
// plain.ts back to key 0 rather than adding a fourth key, and media sequence 3 numbers the four
// segments 3 to 6.
const MediaCase kMediaCases[] = {
    {"SegmentsAfterTheirTagsAndResolvedAgainstThePlaylist",
     "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:9.5,title\nseg-0.ts?auth_key=a\n"
     "# a comment, not a segment\n#EXT-X-UNKNOWN-TAG:1\n#EXTINF:4,\r\n/abs/seg-1.ts\r\n"
     "#EXT-X-ENDLIST\n",
     {Segment("https://v.example/play/1/seg-0.ts?auth_key=a", 9.5, 0),
      Segment("https://v.example/abs/seg-1.ts", 4, 1)}},
    {"AuthKeyNeedNotBeTheFirstParameterNorTsTheExtension",
     "#EXTM3U\n#EXTINF:2,\nhttps://cdn.example/a.m4s?x=1&auth_key=2\n#EXT-X-ENDLIST\n",
     {Segment("https://cdn.example/a.m4s?x=1&auth_key=2", 2, 0)}},
    {"MediaSequenceNumbersTheSegments",
     "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n",
     {Segment("https://v.example/play/1/a.ts", 1, 7),
      Segment("https://v.example/play/1/b.ts", 1, 8)}},
    {"ByteRangesFollowOnWithoutAnOffset",
     "#EXTM3U\n#EXTINF:1,\n#EXT-X-BYTERANGE:100@0\nall.ts\n#EXTINF:1,\n#EXT-X-BYTERANGE:50\n"
     "all.ts\n#EXTINF:1,\n#EXT-X-BYTERANGE:10@500\nall.ts\n#EXT-X-ENDLIST\n",
     {Segment("https://v.example/play/1/all.ts", 1, 0, 0, ByteRange{0, 100}),
      Segment("https://v.example/play/1/all.ts", 1, 1, 0, ByteRange{100, 50}),
      Segment("https://v.example/play/1/all.ts", 1, 2, 0, ByteRange{500, 10})}},
    {"KeysApplyToTheSegmentsAfterThem",
     "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:3\n#EXTINF:1,\nclear.ts\n"
     "#EXT-X-KEY:METHOD=AES-128,URI=\"k1.key\"\n#EXTINF:1,\nc1.ts\n"
     "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.example/"
     "k2\",IV=0x0100000000000000000000000000000F\n"
     "#EXTINF:1,\nc2.ts\n#EXT-X-KEY:METHOD=NONE\n#EXTINF:1,\nplain.ts\n#EXT-X-ENDLIST\n",
     {Segment("https://v.example/play/1/clear.ts", 1, 3, 0),
      Segment("https://v.example/play/1/c1.ts", 1, 4, 1),
      Segment("https://v.example/play/1/c2.ts", 1, 5, 2),
      Segment("https://v.example/play/1/plain.ts", 1, 6, 0)},
     {HlsKey{}, HlsKey{HlsEncryption::Aes128, "https://v.example/play/1/k1.key", std::nullopt},
      HlsKey{HlsEncryption::Aes128, "https://keys.example/k2", IvOf(0x0F, 0x01)}}},
    {"ProtectedSamplesAreNotPlainAes",
     "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://"
     "k\",KEYFORMAT=\"com.apple.streamingkeydelivery\"\n"
     "#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
     {Segment("https://v.example/play/1/a.ts", 1, 0, 1)},
     {HlsKey{}, HlsKey{HlsEncryption::SampleAes, "skd://k", std::nullopt}}},
    {"InitSectionsComeBeforeTheirSegments",
     "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\n#EXTINF:1,\n#EXT-X-BYTERANGE:1000@"
     "720\n"
     "main.mp4\n#EXT-X-DISCONTINUITY\n#EXT-X-MAP:URI=\"init2.mp4\"\n#EXTINF:1,\nb.m4s\n"
     "#EXT-X-ENDLIST\n",
     {Segment("https://v.example/play/1/main.mp4", 1, 0, 0, ByteRange{720, 1000}, 0),
      Segment("https://v.example/play/1/b.m4s", 1, 1, 0, std::nullopt, 1, true)},
     {HlsKey{}},
     {HlsInitSection{"https://v.example/play/1/init.mp4", ByteRange{0, 720}, 0},
      HlsInitSection{"https://v.example/play/1/init2.mp4", std::nullopt, 0}}},
    {"LowLatencyPartsAreNotSegments",
     "#EXTM3U\n#EXT-X-PART-INF:PART-TARGET=0.5\n#EXT-X-PART:DURATION=0.5,URI=\"p0.mp4\"\n"
     "#EXT-X-PART:DURATION=0.5,URI=\"p1.mp4\"\n#EXTINF:1,\nfull.mp4\n"
     "#EXT-X-PRELOAD-HINT:TYPE=PART,URI=\"p2.mp4\"\n",
     {Segment("https://v.example/play/1/full.mp4", 1, 0)},
     {HlsKey{}},
     {},
     /*ended=*/false},
};

// Test names and failure reports show the case by its name.
void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

class HlsMediaTest : public ::testing::TestWithParam<MediaCase> {};

TEST_P(HlsMediaTest, ReadsItsSegmentsKeysAndSections) {
  const HlsPlaylist playlist = ParseHlsPlaylist(GetParam().body, kBase);
  ASSERT_EQ(playlist.kind, HlsPlaylist::Kind::Media);
  EXPECT_EQ(playlist.media.segments, GetParam().segments);
  EXPECT_EQ(playlist.media.keys, GetParam().keys);
  EXPECT_EQ(playlist.media.maps, GetParam().maps);
  EXPECT_EQ(playlist.media.ended, GetParam().ended);
}

// The generator makes each case's name the test's name, so names must stay valid test identifiers:
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, HlsMediaTest, ::testing::ValuesIn(kMediaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sniffing rejects HTML and JSON bodies but still accepts the leading bytes shown before #EXTM3U.
// kMaxHlsSegments URI lines, even without #EXTINF, are read in full; one more makes the whole
// playlist TooLong rather than cutting it short.
TEST(HlsPlaylistTest, WhatIsNoPlaylistAndWhatIsTooLong) {
  EXPECT_EQ(ParseHlsPlaylist("<!doctype html><p>not found", kBase).kind,
            HlsPlaylist::Kind::NotAPlaylist);
  EXPECT_EQ(ParseHlsPlaylist("{\"error\":1}", kBase).kind, HlsPlaylist::Kind::NotAPlaylist);
  EXPECT_EQ(ParseHlsPlaylist("\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,\na.ts\n", kBase).kind,
            HlsPlaylist::Kind::Media);
  std::string longest = "#EXTM3U\n";
  for (std::size_t i = 0; i < kMaxHlsSegments; ++i) longest += "s.ts\n";
  EXPECT_EQ(ParseHlsPlaylist(longest, kBase).media.segments.size(), kMaxHlsSegments);
  EXPECT_EQ(ParseHlsPlaylist(longest + "s.ts\n", kBase).kind, HlsPlaylist::Kind::TooLong);
}

// A body counts when it starts with #EXTM3U, whatever its type, or when its content type is a
// playlist type, matched whatever the letter case and parameters, even if the body is empty.
TEST(HlsPlaylistTest, ABodyIsAPlaylistByItsFirstLineOrItsType) {
  EXPECT_TRUE(IsHlsPlaylistBody("#EXTM3U\n", "text/plain"));
  EXPECT_TRUE(IsHlsPlaylistBody("", "application/vnd.apple.mpegurl"));
  EXPECT_TRUE(IsHlsPlaylistBody("", "application/x-mpegURL; charset=utf-8"));
  EXPECT_TRUE(IsHlsPlaylistBody("", "audio/mpegurl"));
  EXPECT_FALSE(IsHlsPlaylistBody("<html>", "text/html"));
  EXPECT_FALSE(
      IsHlsPlaylistBody("\x00\x00\x00\x18"
                        "ftypmp42",
                        "video/mp4"));
}

// Master playlists: the variant saved is the program's choice, never the player's.
struct MasterCase {
  const char* name;
  std::string variants;
  std::string best;   // its address's last part
  std::string audio;  // the audio rendition's, or empty
};

// In TiesGoToTheLargerPictureThenToAvc all three variants share one bandwidth: the 1280x720 pair
// beats 640x360, and of that pair avc1 wins over hvc1. In AudioOnlyAndIFramesAreSkipped the
// mp4a-only variant and the I-frame stream lose despite their higher bandwidths.
const MasterCase kMasterCases[] = {
    {"HighestBandwidth",
     "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nhls360.m3u8\n"
     "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080\nhls1080.m3u8\n"
     "#EXT-X-STREAM-INF:BANDWIDTH=1400000,RESOLUTION=854x480\nhls480.m3u8\n",
     "hls1080.m3u8", ""},
    {"AudioOnlyAndIFramesAreSkipped",
     "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.4d401f,mp4a.40.2\"\nv.m3u8\n"
     "#EXT-X-STREAM-INF:BANDWIDTH=9000000,CODECS=\"mp4a.40.2\"\naudio.m3u8\n"
     "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=99000000,URI=\"iframes.m3u8\"\n",
     "v.m3u8", ""},
    {"TiesGoToTheLargerPictureThenToAvc",
     "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,CODECS=\"hvc1.1.6.L93.B0\"\nhevc."
     "m3u8\n"
     "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,CODECS=\"avc1.64001f\"\navc.m3u8\n"
     "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=640x360,CODECS=\"avc1.64001f\"\nsmall.m3u8\n",
     "avc.m3u8", ""},
    {"DefaultAudioOfTheVariantsGroup",
     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"de\",DEFAULT=NO,URI=\"de.m3u8\"\n"
     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"en\",DEFAULT=YES,URI=\"en.m3u8\"\n"
     "#EXT-X-STREAM-INF:BANDWIDTH=1000,AUDIO=\"aac\"\nv.m3u8\n",
     "v.m3u8", "en.m3u8"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

class HlsMasterTest : public ::testing::TestWithParam<MasterCase> {};

TEST_P(HlsMasterTest, PicksTheVariantToSave) {
  const HlsPlaylist playlist = ParseHlsPlaylist("#EXTM3U\n" + GetParam().variants, kBase);
  ASSERT_EQ(playlist.kind, HlsPlaylist::Kind::Master);
  const HlsVariant* best = BestHlsVariant(playlist.master);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->address, "https://v.example/play/1/" + GetParam().best);
  // The rendition is looked up through the chosen variant's AUDIO group; in group aac the
  // DEFAULT=YES entry is expected even though another is listed first, and cases without audio
  // expect no rendition or an empty address.
  const HlsRendition* audio = HlsAudioFor(playlist.master, *best);
  EXPECT_EQ(audio ? audio->address : "",
            GetParam().audio.empty() ? "" : "https://v.example/play/1/" + GetParam().audio);
}

INSTANTIATE_TEST_SUITE_P(Cases, HlsMasterTest, ::testing::ValuesIn(kMasterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an IV the sequence number fills the IV's last bytes, most significant first: 0x0102
// gives …0, 1, 2. A key's own IV is used as it stands.
TEST(HlsPlaylistTest, TheIvIsTheSequenceNumberWhenTheKeyGivesNone) {
  EXPECT_EQ(HlsSegmentIv(HlsKey{HlsEncryption::Aes128, "k", std::nullopt}, 0x0102),
            (std::array<std::uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(HlsSegmentIv(HlsKey{HlsEncryption::Aes128, "k", IvOf(7)}, 0x0102), IvOf(7));
}

// The playlists others wrote (players' test suites, the RFC's examples): every one is read
// without a fault, and what a media playlist gives holds what RFC 8216 asks of it.
TEST(HlsPlaylistTest, ThePlaylistsOthersWroteAreReadAsTheRfcSays) {
  // The corpus is found through the TRAWLBOX_SOURCE_DIR build definition; if the folder is absent
  // the test is skipped, not failed.
  const std::filesystem::path corpus =
      std::filesystem::path(TRAWLBOX_SOURCE_DIR) / ".." / "shared" / "corpus" / "hls";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int read = 0;
  int media = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".m3u8") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    const HlsPlaylist playlist = ParseHlsPlaylist(body, "https://corpus.example/a/b.m3u8");
    ++read;
    // Set after parsing, so it labels every later expectation with the file being checked.
    SCOPED_TRACE(entry.path().string());
    if (playlist.kind != HlsPlaylist::Kind::Media) continue;
    ++media;
    std::size_t uriLines = 0;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty() && line.front() != '#') ++uriLines;
    }
    // Every URI line is one segment, and nothing else is.
    EXPECT_EQ(playlist.media.segments.size(), uriLines);
    for (const HlsSegment& segment : playlist.media.segments) {
      EXPECT_TRUE(segment.address.starts_with("https://") ||
                  segment.address.find("://") != std::string::npos)
          << segment.address;
      // Each segment's key index, and its init section index if it has one, must fall inside the
      // playlist's tables.
      EXPECT_LT(segment.key, playlist.media.keys.size());
      if (segment.map) EXPECT_LT(*segment.map, playlist.media.maps.size());
      // A segment address must never begin with '#', which would mean a tag line had been taken
      // for a URI.
      EXPECT_EQ(segment.address.find('#') == 0, false);
    }
  }
  // Floors on both counts stop a corpus that has lost most of its files, or holds few media
  // playlists, from passing with almost nothing checked.
  EXPECT_GT(read, 100);
  EXPECT_GT(media, 20);
}

}  // namespace
}  // namespace trawlbox
