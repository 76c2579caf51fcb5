// The digital gain that the AFE block's settings take from a frame: its range-expansion gain
// (8.8) in the block's 4.12, unity when the frame carries none.
#pragma once

#include <cstdint>

#include "base/arithmetic.h"

namespace afe_gain {

inline constexpr uint16_t kUnity = 0x1000;  ///< 1.0 in 4.12.
inline constexpr uint32_t kScale = 16;      ///< 8.8 to 4.12.

/// 16 × the range-expansion gain, saturated at the 16-bit field; 0 (not given) gives 1.0.
constexpr uint16_t DigitalGainOf(uint16_t rangeExpansionGain) {
  return rangeExpansionGain != 0 ? base::SaturateCast<uint16_t>(rangeExpansionGain * kScale)
                                 : kUnity;
}

}  // namespace afe_gain
