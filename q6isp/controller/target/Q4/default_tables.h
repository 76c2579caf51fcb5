// The default configuration's tables: the statistics geometry, the statistics stage's colour
// conversions, gamma and colour histogram, and the pipeline duty cycles of every mode. Firmware
// constants; the colour records are the initial values of the set-file copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace default_config {

// In thousandths of the view: a 16 x 16 grid over the centred 90 %.
inline constexpr uint16_t kStatBlock = 16;
inline constexpr uint16_t kStatMargin = 50;
inline constexpr uint16_t kStatSpan = 900;

inline constexpr size_t kGammaEntries = 257;

q6isp::sFEStatCSCConfig CscConfig();
q6isp::sFEStatCSC2Config Csc2Config();
q6isp::sFEStatColorHistConfig ColorHistConfig();
/// A logarithmic curve: 0, 16, then min(255, 32 log2 i) rounded to nearest.
std::array<uint16_t, kGammaEntries> CscGamma();

/// The raw noise filter's knob of the channel's tuning: its record's one word; 0 without tuning.
uint32_t RawNoiseKnob(unsigned long channel);

/// One processing stage's duty cycle: {identifier, first value, second value}.
inline constexpr size_t kDutyCycleRows = 22;
struct DutyCycleTable {
  uint32_t mode;
  std::array<uint32_t, 3 * kDutyCycleRows> rows;
};
/// Handed to the pipeline-decimation service in this order.
extern const std::array<DutyCycleTable, 7> kDutyCycles;

}  // namespace default_config
