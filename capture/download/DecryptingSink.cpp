// AES-128 decryption of HLS segments on their way into a file.
#include "capture/download/DecryptingSink.h"

#include <openssl/evp.h>

namespace trawlbox {

// Owns one OpenSSL cipher context and frees it with the object; copying is deleted so the context
// is freed exactly once. The context may be null if allocation failed, and Begin checks for that.
struct DecryptingSink::Cipher {
  Cipher() : context(EVP_CIPHER_CTX_new()) {}
  ~Cipher() { EVP_CIPHER_CTX_free(context); }
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;
  EVP_CIPHER_CTX* context;
};

DecryptingSink::DecryptingSink(BodySink& inner, const std::array<std::uint8_t, 16>& key,
                               const std::array<std::uint8_t, 16>& iv)
    : inner_(inner), key_(key), iv_(iv), cipher_(std::make_unique<Cipher>()) {}

DecryptingSink::~DecryptingSink() = default;

bool DecryptingSink::Begin() {
  pending_.clear();
  // Each attempt sets up the CBC context again with the same key and IV, so a retried transfer
  // decrypts from its first block. Padding 1 makes the final call check and strip the PKCS7
  // padding.
  failed_ = cipher_->context == nullptr ||
            EVP_DecryptInit_ex(cipher_->context, EVP_aes_128_cbc(), nullptr, key_.data(),
                               iv_.data()) != 1 ||
            EVP_CIPHER_CTX_set_padding(cipher_->context, 1) != 1;
  return !failed_ && inner_.Begin();
}

BodySink::Take DecryptingSink::Write(std::string_view bytes) {
  if (failed_) return Take::Refuse;
  // Bytes the inner sink put off are offered before anything new is decrypted. While it still
  // answers Later or Refuse, that answer is returned and the new ciphertext is not consumed, so
  // the transfer offers it again.
  if (!pending_.empty()) {
    const Take taken = inner_.Write(pending_);
    if (taken != Take::All) return taken;  // the new bytes wait, or the body is refused
    pending_.clear();
  }
  // DecryptUpdate can write up to one block more than it is given, because it releases a block it
  // held back on an earlier call; hence the 16 spare bytes.
  std::string plain(bytes.size() + 16, '\0');
  int length = 0;
  if (EVP_DecryptUpdate(cipher_->context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size())) != 1) {
    failed_ = true;
    return Take::Refuse;
  }
  plain.resize(static_cast<std::size_t>(length));
  // Nothing came out because the cipher is holding back the bytes it got. They are taken all the
  // same.
  if (plain.empty()) return Take::All;
  const Take taken = inner_.Write(plain);
  if (taken == Take::Refuse) return Take::Refuse;
  // Bytes the inner sink left waiting are offered again first; these ones are taken.
  if (taken == Take::Later) pending_ = std::move(plain);
  return Take::All;
}

std::optional<std::string> DecryptingSink::Finish() {
  if (failed_) return std::nullopt;
  std::string last(16, '\0');
  int length = 0;
  // The final block fails to decrypt on a wrong key, a body that is not whole blocks, or bad
  // padding.
  if (EVP_DecryptFinal_ex(cipher_->context, reinterpret_cast<unsigned char*>(last.data()),
                          &length) != 1) {
    failed_ = true;
    return std::nullopt;
  }
  last.resize(static_cast<std::size_t>(length));
  std::string rest = std::move(pending_) + last;
  pending_.clear();
  return rest;
}

}  // namespace trawlbox
