// The AD5844's focus inner-loop parameters as the driver keeps them until the next inner-loop
// programming writes them: the gain (Q14, 19 bits), the second parameter (Q18, 19 bits) and two
// notch filters of four Q18 coefficients in 20 bits each. Each enabled notch of a parameter set is
// kept in its own record: a set that enables both keeps both.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/filters/LensController/lens_driver_records.h"

namespace ad584x {

/// One notch in chip form; the default passes everything (c1 = 1.0 in Q18).
struct AD5844NotchConfig {
  uint8_t enable = 0;
  std::array<uint32_t, 4> coefficient{0x40000, 0, 0, 0};
};

/// A notch in chip form from its parameters: the enable byte, each coefficient × 2^18 in 20 bits
/// (saturated before the mask). Null on either side does nothing.
void NotchConfigSet(AD5844NotchConfig* out, const sInnerLoopNotchParams* in);

class CApsInnerLoopParams {
 public:
  static constexpr uint32_t kDefaultGain = 61830;     ///< 3.774 in Q14.
  static constexpr uint32_t kDefaultSecond = 390719;  ///< 1.490 in Q18.

  /// Takes a parameter set; null changes nothing. Nothing reaches the chip here.
  void Set(const sInnerLoopParams* params);
  /// The gain alone: `Inner Loop Gain` and its register value.
  void SetGain(float gain);

  float innerLoopGain() const { return innerLoopGain_; }
  uint32_t gainRegister() const { return gain_; }
  uint32_t secondRegister() const { return second_; }
  const AD5844NotchConfig& notch(size_t index) const { return notches_[index]; }
  /// The value that switches the loop on with these notches: (second enable x 2) XOR 0x27.
  uint16_t EnableValue() const;
  static constexpr uint16_t kDisableValue = 6;

 private:
  float innerLoopGain_ = 0.0f;
  uint32_t gain_ = kDefaultGain;
  uint32_t second_ = kDefaultSecond;
  std::array<AD5844NotchConfig, 2> notches_{};
};

}  // namespace ad584x
