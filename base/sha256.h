// SHA-256 (FIPS 180-4) and HMAC over it (RFC 2104). Both wipe their state when they finish.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

/// Zeroes memory that held a secret, in a way that the compiler cannot drop.
void SecureClear(std::span<std::byte> bytes);

class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;
  static constexpr size_t kBlockSize = 64;
  using Digest = std::array<std::byte, kDigestSize>;

  Sha256();
  void Update(std::span<const std::byte> data);
  /// Ends the message. The object is not usable afterwards.
  void Finish(Digest& digest);

 private:
  void Compress();

  std::array<uint32_t, 8> state_;
  std::array<std::byte, kBlockSize> block_{};
  uint64_t length_ = 0;
};

class HmacSha256 {
 public:
  explicit HmacSha256(std::span<const std::byte> key);
  void Update(std::span<const std::byte> data) { inner_.Update(data); }
  /// Ends the message. `mac` may be the key or the data that were given.
  void Finish(Sha256::Digest& mac);

 private:
  Sha256 inner_;
  Sha256 outer_;
};

}  // namespace base
