/*
 * Runs one deterministic random generator behind the device interface. Init picks a seed, either
 * the one given at construction or the values in the patch area, and Instantiate checks it and
 * starts the generator. Generate and Reseed then work on that same state under one lock: callers
 * of Generate take it through the control operations, while Reseed takes it itself. A short seed,
 * a zero personalization, a failed reseed or repeated output aborts.
 */
#include "kernel/dev/random.h"

#include "base/scope_exit.h"
#include "base/wire.h"
#include "kernel/abort.h"
#include "kernel/patchbay.h"

namespace {

using Result = kernel::HmacDrbg::Result;

constexpr size_t kSeedSize = sizeof(kernel::RandomSeed);

}  // namespace

MRL_status mrl_random_device::Init() {
  MRL_lock_init(&lock_);
  if (seed_.personalization != 0) return Instantiate(seed_);
  kernel::RandomSeed entropy = _mrl_patch_random_seed.Read();
  // The local copy of the seed is cleared on the way out, after Instantiate has used it, so it
  // does not linger on the stack.
  const base::ScopeExit wipe([&] { base::SecureClear(entropy.bytes); });
  return Instantiate({.personalization = _mrl_patch_chip_identifier.Read(),
                      .nonce = _mrl_patch_boot_nonce.Read(),
                      .entropy = entropy.bytes});
}

MRL_status mrl_random_device::Instantiate(const mrl_random_seed& seed) {
  if (seed.entropy.size() < kSeedSize) {
    MRL_abort("PRNG !setup seed=%p, seed_len=%zu < %zu",
              static_cast<const void*>(seed.entropy.data()), seed.entropy.size(), kSeedSize);
  }
  // Only values from the patch area can fail here, because Init passes on the constructor's seed
  // only when its personalization is nonzero.
  if (seed.personalization == 0) {
    MRL_abort("PRNG !patchbay ecid=%llx di=%p",
              static_cast<unsigned long long>(seed.personalization),
              static_cast<const void*>(&generator_));
  }
  const Result result =
      generator_.Instantiate(seed.entropy.first(kSeedSize), base::BytesOf(seed.nonce),
                             base::BytesOf(seed.personalization));
  return result == Result::kOk ? MRL_ST_OK : MRL_ST_TRANSFER_ERROR;
}

MRL_status mrl_random_device::Generate(std::span<std::byte> output,
                                       std::span<const std::byte> additional) {
  const Result result = generator_.Generate(output, additional);
  if (result == Result::kRepeatedOutput) MRL_abort("prng repeated output");
  return result == Result::kOk ? MRL_ST_OK : MRL_ST_TRANSFER_ERROR;
}

MRL_status mrl_random_device::Reseed(uint32_t flags, std::span<const std::byte> entropy) {
  // Flags of 3 reseed from the caller's entropy, 2 alone is not supported, and 0 is a bad
  // argument.
  if (!(flags & MRL_RANDOM_RESEED_WITH_ENTROPY)) {
    return flags & MRL_RANDOM_RESEED_FROM_HARDWARE ? MRL_ST_NOT_SUPPORTED : MRL_ST_BAD_ARGUMENT;
  }
  const kernel::LockGuard guard(lock_);
  if (generator_.Reseed(entropy) != Result::kOk) MRL_abort("prng reseed");
  return MRL_ST_OK;
}

MRL_status mrl_random_device::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
    case MRL_DEV_REINIT:
      return Init();
    case MRL_RANDOM_LOCK:
      return MRL_lock_lock(&lock_);
    case MRL_RANDOM_UNLOCK:
      return MRL_lock_unlock(&lock_);
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_random_device::methods() const {
  using kernel::kMethod;
  using Self = mrl_random_device;
  static MRL_METHOD_TABLE kTable[4] = {
      [0] = kMethod<&Self::Control>, [1] = kMethod<&Self::Reseed>, [3] = kMethod<&Self::Generate>};
  return kTable;
}
