// The on-chip sensor bank: banks of 32-bit sample registers in one SoC window, the same for the
// firmware's driver and the board's model.
#pragma once

#include <array>
#include <cstdint>

#include "base/bits.h"

namespace k4417pmp::wire::sensor_bank {

/// The window's stated size; the banks lie beyond it (kSpan).
inline constexpr uint64_t kSize = 0x40000;
/// By bank number 1-7: the bank's offset from the window base; 0 for none.
inline constexpr std::array<uint32_t, 8> kBankOffsets = {0, 0, 0, 0, 0x64000, 0, 0, 0x68000};
/// Channel c of a bank lies c strides from the bank's start; bank 7's channels are wide apart.
inline constexpr uint32_t kWideBank = 7;
inline constexpr uint64_t kWideStride = 0x4000;
inline constexpr uint64_t kStride = 0x200;
/// What a driver maps past a bank's offset: one wide channel.
inline constexpr uint64_t kBankSpan = kWideStride;

constexpr uint64_t ChannelOffset(uint32_t bank, uint32_t channel) {
  return kBankOffsets[bank] + channel * (bank == kWideBank ? kWideStride : kStride);
}

/// From the base to the end of the highest bank's first kBankSpan bytes.
inline constexpr uint64_t kSpan = kBankOffsets[kWideBank] + kBankSpan;

/// One sample register: a valid bit over a two's-complement 15-bit value.
namespace sample {
inline constexpr base::Bit kValid{31};
inline constexpr base::Field kValue{.shift = 0, .width = 15};
}  // namespace sample

}  // namespace k4417pmp::wire::sensor_bank
