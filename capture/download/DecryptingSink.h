// AES-128 decryption of HLS segments on their way into a file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/download/Downloader.h"

namespace trawlbox {

// A body encrypted with AES-128 in CBC mode with PKCS7 padding (an HLS segment under an
// EXT-X-KEY of METHOD=AES-128), decrypted on its way into `inner`. The inner sink may ask the
// transfer to wait (Take::Later): decrypted bytes it did not take are kept and offered first
// the next time. Not thread-safe, like the sinks it wraps.
class DecryptingSink final : public BodySink {
 public:
  DecryptingSink(BodySink& inner, const std::array<std::uint8_t, 16>& key,
                 const std::array<std::uint8_t, 16>& iv);
  ~DecryptingSink() override;
  DecryptingSink(const DecryptingSink&) = delete;
  DecryptingSink& operator=(const DecryptingSink&) = delete;

  bool Begin() override;
  Take Write(std::string_view bytes) override;

  // The body is whole: the plain bytes not yet given to the inner sink (what it left waiting,
  // and the last block with its padding removed). Nothing when the body does not decrypt
  // (wrong key, cut short, bad padding).
  std::optional<std::string> Finish();

 private:
  struct Cipher;
  BodySink& inner_;
  std::array<std::uint8_t, 16> key_;
  std::array<std::uint8_t, 16> iv_;
  std::unique_ptr<Cipher> cipher_;
  std::string pending_;  // decrypted, not yet taken by the inner sink
  bool failed_ = false;
};

}  // namespace trawlbox
