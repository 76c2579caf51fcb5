// Gains that the AFE block's settings take from a frame: the digital gain, its range-expansion
// gain (8.8) in the block's 4.12, and the third exposure gain with the frame's gain factor; each
// unity when the frame carries none.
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

inline constexpr uint16_t kUnityGain = 0x100;  ///< 1.0 in 8.8.

/// The third exposure gain × the 8.8 gain factor, saturated; 1.0 when either is 0.
constexpr uint32_t ThirdGainOf(uint16_t third, uint32_t factor) {
  if (third == 0 || factor == 0) return kUnityGain;
  return base::SaturateCast<uint32_t>(uint64_t{third} * factor >> 8);
}

}  // namespace afe_gain
