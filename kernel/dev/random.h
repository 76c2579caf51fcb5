// The random-number device: a deterministic generator, seeded at boot from what the loader has put
// into the patch area. Its state survives sleep.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/core/lock.h"
#include "kernel/dev/device.h"
#include "kernel/dev/hmac_drbg.h"

/// Users bracket their calls of `Generate` with these two.
inline constexpr mrl_dev_operation MRL_RANDOM_LOCK = 13;
inline constexpr mrl_dev_operation MRL_RANDOM_UNLOCK = 14;

/// Flags of `Reseed`.
inline constexpr uint32_t MRL_RANDOM_RESEED_WITH_ENTROPY = 1;
inline constexpr uint32_t MRL_RANDOM_RESEED_FROM_HARDWARE = 2;  ///< Not supported.

/// Takes the place of the patch area's values unless `personalization` is 0.
struct mrl_random_seed {
  uint64_t personalization = 0;
  uint64_t nonce = 0;
  std::span<const std::byte> entropy = {};  ///< The first 32 bytes are used.
};

class mrl_random_device final : public mrl_device {
 public:
  constexpr explicit mrl_random_device(const mrl_random_seed& seed = {}) : seed_(seed) {}

  /// MRL_ST_TRANSFER_ERROR for more than 65,536 bytes.
  MRL_status Generate(std::span<std::byte> output, std::span<const std::byte> additional = {});
  /// Takes the lock itself. Too little entropy is fatal.
  MRL_status Reseed(uint32_t flags, std::span<const std::byte> entropy);

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;
  MRL_status Init();
  MRL_status Instantiate(const mrl_random_seed& seed);

  const mrl_random_seed seed_;
  mrl_lock lock_;
  kernel::HmacDrbg generator_;
};
