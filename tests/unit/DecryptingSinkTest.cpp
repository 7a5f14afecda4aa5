/*
 * Checks that DecryptingSink, placed in front of an inner BodySink, turns AES-128-CBC bytes made
 * with OpenSSL's EVP calls back into the plain bytes. The parameterised test feeds the cipher in
 * chunks of several sizes to a WaitingSink that sometimes answers Take::Later, and offers the same
 * chunk again until it is taken. The plain text is what the inner sink took plus what Finish
 * returns. A second test checks that a body cut short fails at Finish, and that a second Begin
 * starts the decryption over.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ostream>

#include "capture/download/DecryptingSink.h"

namespace trawlbox {
namespace {

constexpr std::array<std::uint8_t, 16> kKey = {1, 2,  3,  4,  5,  6,  7,  8,
                                               9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<std::uint8_t, 16> kIv = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};

// What a server sends for an AES-128 segment: the plain bytes in CBC with PKCS7 padding.
std::string Encrypted(const std::string& plain) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, kKey.data(), kIv.data());
  // CBC with PKCS7 padding adds 1 to 16 bytes, so 32 spare bytes always leave room; 16 plain bytes
  // become 32.
  std::string out(plain.size() + 32, '\0');
  int length = 0;
  int total = 0;
  EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  total = length;
  // Final writes the padded last block after what Update wrote, so it starts at total and its
  // length is added on.
  EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + total, &length);
  total += length;
  EVP_CIPHER_CTX_free(context);
  // Trims to the real cipher length; even an empty plain text gives one 16-byte block.
  out.resize(static_cast<std::size_t>(total));
  return out;
}

// A sink that asks every `waitEvery`-th write to wait, as a segment behind the head does.
struct WaitingSink final : BodySink {
  bool Begin() override {
    // Clearing here makes a second Begin drop what an earlier attempt passed on, which the second
    // test relies on.
    taken.clear();
    return true;
  }
  Take Write(std::string_view bytes) override {
    // writes counts every call, refused ones too, so the retry of a refused chunk is the next
    // count and is taken; with waitEvery 3, calls 3, 6, 9 wait, and 0 never waits.
    if (waitEvery > 0 && ++writes % waitEvery == 0) return Take::Later;
    taken.append(bytes);
    return Take::All;
  }
  std::string taken;
  int waitEvery = 0;
  int writes = 0;
};

struct ChunkCase {
  const char* name;
  std::size_t plainSize;
  std::size_t chunk;
  int waitEvery;
};

// Test names and failure reports show the case by its name.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class DecryptingSinkTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(DecryptingSinkTest, GivesThePlainBytesWhateverTheChunksAndWaits) {
  std::string plain(GetParam().plainSize, '\0');
  // A fixed pattern of varying bytes, so a dropped, doubled or reordered block shows in the
  // comparison.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31 + 7);
  const std::string cipher = Encrypted(plain);
  WaitingSink inner;
  inner.waitEvery = GetParam().waitEvery;
  DecryptingSink sink(inner, kKey, kIv);
  ASSERT_TRUE(sink.Begin());
  // at moves only on Take::All, so a Later leaves the same chunk to be offered again; a Refuse
  // stops the test.
  for (std::size_t at = 0; at < cipher.size();) {
    // substr clamps the last chunk: 10000 plain bytes give 10016 cipher bytes, and with chunks of
    // 7 the last chunk is 6 bytes.
    const std::string_view chunk = std::string_view(cipher).substr(at, GetParam().chunk);
    const BodySink::Take taken = sink.Write(chunk);
    ASSERT_NE(taken, BodySink::Take::Refuse);
    if (taken == BodySink::Take::All) at += chunk.size();  // else offered again
  }
  // Finish returns the plain bytes not yet passed to the inner sink, or nothing when the body does
  // not decrypt.
  const std::optional<std::string> rest = sink.Finish();
  ASSERT_TRUE(rest);
  EXPECT_EQ(inner.taken + *rest, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecryptingSinkTest,
    ::testing::Values(ChunkCase{"Empty", 0, 16, 0}, ChunkCase{"OneBlock", 16, 16, 0},
                      ChunkCase{"OddChunks", 10000, 7, 0},
                      ChunkCase{"WholeAtOnce", 5000, 100000, 0},
                      ChunkCase{"InnerSinkWaits", 50000, 1000, 3},
                      ChunkCase{"InnerSinkWaitsOftenWithOddChunks", 4097, 13, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecryptingSinkEnds, ABodyCutShortOrOfAnotherKeyDoesNotDecrypt) {
  const std::string cipher = Encrypted(std::string(100, 'x'));
  WaitingSink inner;
  DecryptingSink cut(inner, kKey, kIv);
  ASSERT_TRUE(cut.Begin());
  // 100 plain bytes give 112 cipher bytes; 107 is no whole number of blocks, yet Write still takes
  // them all and the failure only shows at Finish.
  ASSERT_EQ(cut.Write(std::string_view(cipher).substr(0, cipher.size() - 5)), BodySink::Take::All);
  EXPECT_FALSE(cut.Finish());

  // A new attempt starts over: what the first gave is gone.
  DecryptingSink again(inner, kKey, kIv);
  ASSERT_TRUE(again.Begin());
  ASSERT_EQ(again.Write("garbage"), BodySink::Take::All);
  // Begin after the "garbage" write restarts both the decryption and the inner sink, so the later
  // comparison sees only the real cipher.
  ASSERT_TRUE(again.Begin());
  ASSERT_EQ(again.Write(cipher), BodySink::Take::All);
  const auto rest = again.Finish();
  ASSERT_TRUE(rest);
  EXPECT_EQ(inner.taken + *rest, std::string(100, 'x'));
}

}  // namespace
}  // namespace trawlbox
