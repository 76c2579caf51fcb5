// Analogue gain to register code. Gains are 8.8 fixed point (256 = 1.0x); each query rewrites
// the gain to what the code achieves.
//
// Sensors with the reciprocal law take code = 256 - 65536 / gain (at most 224), one step back
// when that code would give more than was asked (except from code 1). A gain below 1.0x would
// divide by zero or give a negative code: it is taken as 1.0x, code 0.
//
// Sensors with a gain table take the last entry before the first one whose successor's gain
// exceeds the request; a request above the last successor gives the table's last entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sensor_kit {

inline constexpr uint16_t kUnityGain = 256;
inline constexpr uint16_t kReciprocalMaxGainCode = 224;

[[nodiscard]] uint16_t ReciprocalGainCode(uint16_t& gain,
                                          uint16_t maxCode = kReciprocalMaxGainCode);

struct GainStep {
  uint8_t code;
  uint16_t gain;  ///< 8.8.
};

[[nodiscard]] uint16_t GainTableCode(const GainStep* table, size_t count, uint16_t& gain);

}  // namespace sensor_kit
