/*
 * Produces random bytes from a key and a value that are chained through HMAC-SHA-256. Instantiate
 * sets both to fixed bytes and mixes the seed in through Update, while Reseed mixes new entropy
 * into the state as it stands. Generate turns the value over for each block of output and then
 * updates the state, so the next request starts from another key.
 */
#include "kernel/dev/hmac_drbg.h"

#include <algorithm>

#include "base/scope_exit.h"

namespace kernel {
namespace {

bool WithinLimits(HmacDrbg::Input entropy, std::initializer_list<HmacDrbg::Input> others) {
  const auto short_enough = [](auto input) { return input.size() <= HmacDrbg::kMostBytes; };
  return entropy.size() >= HmacDrbg::kLeastEntropy && short_enough(entropy) &&
         std::ranges::all_of(others, short_enough);
}

}  // namespace

HmacDrbg::Result HmacDrbg::Instantiate(Input entropy, Input nonce, Input personalization,
                                       bool strict_reseed) {
  if (!WithinLimits(entropy, {nonce, personalization})) return Result::kBadLength;
  key_.fill(std::byte{0x00});
  value_.fill(std::byte{0x01});
  Update({entropy, nonce, personalization});
  reseed_counter_ = 1;
  strict_reseed_ = strict_reseed;
  return Result::kOk;
}

HmacDrbg::Result HmacDrbg::Reseed(Input entropy, Input additional) {
  if (!WithinLimits(entropy, {additional})) return Result::kBadLength;
  Update({entropy, additional});
  reseed_counter_ = 1;
  return Result::kOk;
}

HmacDrbg::Result HmacDrbg::Generate(std::span<std::byte> output, Input additional) {
  if (output.size() > kMostBytes || additional.size() > kMostBytes) return Result::kBadLength;
  // Seeding sets the counter to 1, so in strict mode requests 1 to 2^48 are served and the next is
  // refused. Zero means no seed yet, or a wiped state.
  if (reseed_counter_ == 0 || (strict_reseed_ && reseed_counter_ > kReseedInterval)) {
    return Result::kNeedsReseed;
  }
  if (!additional.empty()) Update({additional});

  base::Sha256::Digest previous;
  const base::ScopeExit wipe([&] { base::SecureClear(previous); });
  while (!output.empty()) {
    previous = value_;
    AdvanceValue();
    if (value_ == previous) {
      Zeroize();
      return Result::kRepeatedOutput;
    }
    // The last block may be cut short: 70 bytes take 32, 32 and 6.
    const size_t length = std::min(value_.size(), output.size());
    std::copy_n(value_.begin(), length, output.begin());
    output = output.subspan(length);
  }
  Update({additional});
  ++reseed_counter_;
  return Result::kOk;
}

void HmacDrbg::Zeroize() {
  base::SecureClear(key_);
  base::SecureClear(value_);
  reseed_counter_ = 0;
}

void HmacDrbg::Update(std::initializer_list<Input> inputs) {
  for (const std::byte round : {std::byte{0}, std::byte{1}}) {
    base::HmacSha256 mac(key_);
    mac.Update(value_);
    mac.Update({&round, 1});
    for (const Input input : inputs) mac.Update(input);
    mac.Finish(key_);
    AdvanceValue();
    // Without any input the second round is left out, as after a Generate with no additional data.
    if (std::ranges::all_of(inputs, [](Input input) { return input.empty(); })) return;
  }
}

void HmacDrbg::AdvanceValue() {
  base::HmacSha256 mac(key_);
  mac.Update(value_);
  mac.Finish(value_);
}

}  // namespace kernel
