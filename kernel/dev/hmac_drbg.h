// HMAC_DRBG with SHA-256 (NIST SP 800-90A), with a test for repeated output. It knows nothing of
// the kernel: the random-number device supplies seeds, locking and the fatal stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/sha256.h"

namespace kernel {

class HmacDrbg {
 public:
  using Input = std::span<const std::byte>;

  enum class Result {
    kOk = 0,
    /// The state has been wiped.
    kRepeatedOutput = -61,
    kNeedsReseed = -62,
    /// The state is untouched.
    kBadLength = -63,
  };

  /// Of every input, and of one request.
  static constexpr size_t kMostBytes = 65'536;
  static constexpr size_t kLeastEntropy = base::Sha256::kDigestSize / 2;
  static constexpr uint64_t kReseedInterval = uint64_t{1} << 48;

  /// With `strict_reseed`, generation is refused once the reseed interval is used up.
  [[nodiscard]] Result Instantiate(Input entropy, Input nonce, Input personalization,
                                   bool strict_reseed = false);
  [[nodiscard]] Result Reseed(Input entropy, Input additional = {});
  /// kNeedsReseed also before the generator has been instantiated.
  [[nodiscard]] Result Generate(std::span<std::byte> output, Input additional = {});
  void Zeroize();

 private:
  void Update(std::initializer_list<Input> inputs);
  void AdvanceValue();

  base::Sha256::Digest key_{};
  base::Sha256::Digest value_{};
  uint64_t reseed_counter_ = 0;
  bool strict_reseed_ = false;
};

}  // namespace kernel
