/*
 * Runs VideoFetch against a loopback HTTP server whose files are written once per suite. They
 * include plain media, pages and error replies that are not video, and HLS playlists for joined
 * segments, master variant choice, AES-128 keys, byte ranges, protected and live streams, and
 * separate audio. Each case checks either the saved bytes or the reason for refusing, and that
 * nothing else is left in the output folder. A recording remuxer shows what VideoFetch hands on
 * when a remuxer is given.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>

#include "capture/download/CurlDownloader.h"
#include "capture/download/VideoFetch.h"
#include "tests/unit/FixtureHttpServer.h"
#include "tests/unit/TestSupport.h"

namespace trawlbox {
namespace {

using test::FixtureHttpServer;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using Key = std::array<std::uint8_t, 16>;

// What a server sends for an AES-128 segment.
std::string Encrypted(const std::string& plain, const Key& key, const Key& iv) {
  // AES-128-CBC with OpenSSL's default PKCS#7 padding, the form an HLS AES-128 segment takes.
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
  // Padding adds at most one 16-byte block, so 32 spare bytes suffice, and the final resize keeps
  // only what the update and final calls wrote.
  std::string out(plain.size() + 32, '\0');
  int length = 0;
  EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  int total = length;
  EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + total, &length);
  EVP_CIPHER_CTX_free(context);
  out.resize(static_cast<std::size_t>(total + length));
  return out;
}

// Binary bytes as a segment of a video has them.
std::string Stream(char tag, std::size_t size) {
  std::string bytes(size, '\0');
  // Different tags give different bytes, so a segment joined out of order or taken from the wrong
  // variant changes the result. For example, tag 'a' gives 0x47, 'b', 'c', …
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 7 == 0 ? 0x47 : tag + i);
  return bytes;
}

const Key kKey1 = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const Key kKey2 = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// When a key has no IV attribute, HLS uses the segment's media sequence number as a big-endian
// 128-bit IV, and e0.ts is the first segment after EXT-X-MEDIA-SEQUENCE:5.
const Key kIvOf5 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};  // media sequence 5
// Matches the IV attribute written for e1.ts in encrypted.m3u8, so the second segment tests an
// explicit IV as well as a second key.
const Key kIvGiven = {0xA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB};

// The files the loopback server serves under /files/ (and /whole/, always whole).
class VideoFetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new TempDir();
    ::setenv("TRAWLBOX_FIXTURE_FILES", files_->Path().c_str(), 1);
    const auto put = [](const std::string& name, const std::string& bytes) {
      WriteFileBytes(*files_ / name, bytes);
    };
    put("page.html", "<!doctype html><html><body>商品已下架</body></html>");
    put("data.json", R"({"code":404,"msg":"video not found"})");
    put("s0.ts", Stream('a', 3000));
    put("s1.ts", Stream('b', 2000));
    put("h0.ts", Stream('h', 4000));
    put("h1.ts", Stream('i', 1000));
    put("media.m3u8", "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXTINF:1,\ns1.ts\n#EXT-X-ENDLIST\n");
    put("low.m3u8", "#EXTM3U\n#EXTINF:1,\ns0.ts\n#EXT-X-ENDLIST\n");
    put("high.m3u8", "#EXTM3U\n#EXTINF:1,\nh0.ts\n#EXTINF:1,\nh1.ts\n#EXT-X-ENDLIST\n");
    // The third variant has the highest bandwidth but lists only an audio codec, so the expected
    // bytes are those of high.m3u8.
    put("master.m3u8",
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=640x360\nlow.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=3000000,RESOLUTION=1920x1080\nhigh.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=9000000,CODECS=\"mp4a.40.2\"\nmedia.m3u8\n");
    put("k1.key", std::string(kKey1.begin(), kKey1.end()));
    put("k2.key", std::string(kKey2.begin(), kKey2.end()));
    put("e0.ts", Encrypted(Stream('a', 3000), kKey1, kIvOf5));
    put("e1.ts", Encrypted(Stream('b', 2000), kKey2, kIvGiven));
    put("encrypted.m3u8",
        "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:5\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1.key\"\n"
        "#EXTINF:1,\ne0.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"k2.key\",IV=0x0A00000000000000000000000000000B\n"
        "#EXTINF:1,\ne1.ts\n#EXT-X-ENDLIST\n");
    put("all.mp4", Stream('i', 700) + Stream('f', 3000) + Stream('g', 2500));
    // The second byte range has no offset, so it continues after the first: 3000@700 ends at 3700,
    // giving 2500@3700.
    put("ranges.m3u8",
        "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700@0\"\n#EXTINF:1,\n"
        "#EXT-X-BYTERANGE:3000@700\nall.mp4\n#EXTINF:1,\n#EXT-X-BYTERANGE:2500\nall.mp4\n"
        "#EXT-X-ENDLIST\n");
    // The same ranges, but from /whole/, which sends whole files, so the ranges must be cut from
    // the bytes received.
    put("whole-ranges.m3u8",
        "#EXTM3U\n#EXT-X-MAP:URI=\"/whole/all.mp4\",BYTERANGE=\"700@0\"\n#EXTINF:1,\n"
        "#EXT-X-BYTERANGE:3000@700\n/whole/all.mp4\n#EXTINF:1,\n#EXT-X-BYTERANGE:2500\n"
        "/whole/all.mp4\n#EXT-X-ENDLIST\n");
    put("protected.m3u8",
        "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://key\","
        "KEYFORMAT=\"com.apple.streamingkeydelivery\"\n#EXTINF:1,\ns0.ts\n#EXT-X-ENDLIST\n");
    // It has no EXT-X-ENDLIST, which marks the playlist as live.
    put("live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1,\ns0.ts\n");
    put("audio.m3u8", "#EXTM3U\n#EXTINF:1,\ns1.ts\n#EXT-X-ENDLIST\n");
    // The video variant names audio group "a", whose rendition is audio.m3u8, so video and audio
    // come from separate playlists.
    put("with-audio.m3u8",
        "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",DEFAULT=YES,URI=\"audio."
        "m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1000,AUDIO=\"a\"\nhigh.m3u8\n");
    server_ = new FixtureHttpServer();
  }
  static void TearDownTestSuite() {
    // The server is deleted before the folder it serves.
    delete server_;
    delete files_;
  }

  static TempDir* files_;
  static FixtureHttpServer* server_;
  TempDir out_;
  // Declared before downloader_, so it is initialized first and is ready when the downloader is
  // built with it.
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  CurlDownloader downloader_{DownloadLimits{}, stop_};
};
TempDir* VideoFetchTest::files_ = nullptr;
FixtureHttpServer* VideoFetchTest::server_ = nullptr;

// One video address and what it must give: the file's bytes, or the failure's reason (and
// then no file).
struct VideoCase {
  const char* name;
  std::string path;  // on the loopback server
  std::string bytes;
  std::string reason;
};

const VideoCase kCases[] = {
    {"MediaIsSavedAsItIs", "/media/5000/v", test::FixtureMedia("v", 5000), ""},
    {"APageIsNoVideo", "/files/page.html", "", "an HTML page, not a video"},
    {"DataIsNoVideo", "/files/data.json", "", "JSON data, not a video"},
    {"AnErrorIsNoVideo", "/status/404", "", "HTTP 404"},
    {"AMediaPlaylistIsJoinedInOrder", "/files/media.m3u8", Stream('a', 3000) + Stream('b', 2000),
     ""},
    {"AMasterGivesItsHighestVideoVariant", "/files/master.m3u8",
     Stream('h', 4000) + Stream('i', 1000), ""},
    {"Aes128SegmentsWithTwoKeysAreDecrypted", "/files/encrypted.m3u8",
     Stream('a', 3000) + Stream('b', 2000), ""},
    {"InitSectionAndByteRanges", "/files/ranges.m3u8",
     Stream('i', 700) + Stream('f', 3000) + Stream('g', 2500), ""},
    {"ByteRangesOfAServerThatSendsItAll", "/files/whole-ranges.m3u8",
     Stream('i', 700) + Stream('f', 3000) + Stream('g', 2500), ""},
    {"ProtectedSamplesAreNotSaved", "/files/protected.m3u8", "",
     "a protected video (SAMPLE-AES or a key system's format); not saved"},
    {"ALiveStreamIsNoWholeVideo", "/files/live.m3u8", "", "a live stream, not a whole video"},
};

// Test names and failure reports show the case by its name.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoFetchCaseTest : public VideoFetchTest,
                           public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoFetchCaseTest, SavesTheVideoOrSaysWhyNot) {
  // No remuxer is given, so a joined playlist is saved as the raw bytes of its segments, which is
  // what the expected bytes hold.
  VideoFetch fetch(downloader_, nullptr, [] { return false; });
  const std::string path = out_ / "video.mp4";
  const VideoOutcome outcome = fetch.SaveAddress(server_->Url(GetParam().path), path);
  EXPECT_EQ(outcome.reason, GetParam().reason);
  // saved must be true exactly when there is no reason.
  EXPECT_EQ(outcome.saved, GetParam().reason.empty());
  if (GetParam().reason.empty()) {
    EXPECT_TRUE(ReadFileBytes(path) == GetParam().bytes) << "the video's bytes differ";
  } else {
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // Nothing else is left in the folder: no part, no temporary file.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out_.Path())) {
    ++files;
  }
  // One file on success, none on failure.
  EXPECT_EQ(files, GetParam().reason.empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoFetchCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A body is told by its first bytes: binary media (whatever its first character), a playlist,
// or a text that is no video.
TEST(VideoBodyKindTest, BinaryMediaPlaylistsAndTexts) {
  // An MP4 start that begins with zero bytes still counts as media.
  EXPECT_EQ(KindOfVideoBody(std::string("\x00\x00\x00\x18"
                                        "ftypisom",
                                        12)),
            VideoBodyKind::Media);
  EXPECT_EQ(KindOfVideoBody("\x47\x40\x11\x10\x00"), VideoBodyKind::Media);
  // It begins with a printable '[', but the bytes after it are not text.
  EXPECT_EQ(KindOfVideoBody("[H\x9e\xabd\xe0\x8e\x03"), VideoBodyKind::Media);
  // A byte order mark and a leading line break are skipped before #EXTM3U.
  EXPECT_EQ(KindOfVideoBody("\xEF\xBB\xBF\n#EXTM3U\n"), VideoBodyKind::Playlist);
  EXPECT_EQ(KindOfVideoBody("<!DOCTYPE html><title>403</title>"), VideoBodyKind::Text);
  EXPECT_EQ(KindOfVideoBody("  {\"ret\":[\"FAIL\"]}"), VideoBodyKind::Text);
  EXPECT_EQ(KindOfVideoBody("Access denied. 访问被拒绝"), VideoBodyKind::Text);
  // An empty body counts as Text, so it is refused like a page.
  EXPECT_EQ(KindOfVideoBody(""), VideoBodyKind::Text);
}

// The joined stream goes through the remuxer, which makes the file; its failure is the video's.
TEST_F(VideoFetchTest, AJoinedStreamBecomesTheRemuxersFile) {
  struct RecordingRemuxer final : VideoRemuxer {
    // Records what it is given. An empty audio path means the video has no separate audio, and a
    // non-empty answer is returned as the failure.
    std::string Remux(const std::string& video, const std::string& audio,
                      const std::string& output) override {
      joined = ReadFileBytes(video);
      withAudio = !audio.empty();
      if (withAudio) this->audio = ReadFileBytes(audio);
      if (!answer.empty()) return answer;
      WriteFileBytes(output, "mp4 of " + std::to_string(joined.size()) + " bytes");
      return "";
    }
    std::string joined;
    bool withAudio = false;
    std::string audio;
    std::string answer;
  } remuxer;
  VideoFetch fetch(downloader_, &remuxer, [] { return false; });
  const std::string path = out_ / "video.mp4";
  // The playlist's own address travels with its text, so that relative segment names such as s0.ts
  // resolve against it.
  const VideoPlaylist playlist{server_->Url("/files/media.m3u8"),
                               ReadFileBytes(*files_ / "media.m3u8")};
  EXPECT_TRUE(fetch.SavePlaylist(playlist, path).saved);
  EXPECT_EQ(remuxer.joined, Stream('a', 3000) + Stream('b', 2000));
  EXPECT_FALSE(remuxer.withAudio);
  EXPECT_EQ(ReadFileBytes(path), "mp4 of 5000 bytes");

  // A variant whose audio is a rendition of its own: both streams go to the remuxer.
  EXPECT_TRUE(fetch.SaveAddress(server_->Url("/files/with-audio.m3u8"), out_ / "both.mp4").saved);
  EXPECT_EQ(remuxer.joined, Stream('h', 4000) + Stream('i', 1000));
  EXPECT_TRUE(remuxer.withAudio);
  // audio.m3u8 lists only s1.ts.
  EXPECT_EQ(remuxer.audio, Stream('b', 2000));

  remuxer.answer = "no video stream";
  const VideoOutcome failed = fetch.SavePlaylist(playlist, out_ / "other.mp4");
  EXPECT_FALSE(failed.saved);
  // The remuxer's reason is kept, with a prefix saying that the MP4 was not made.
  EXPECT_EQ(failed.reason, "not made an MP4: no video stream");
}

}  // namespace
}  // namespace trawlbox
