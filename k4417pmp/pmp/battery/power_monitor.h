// The power monitor: the battery's power from ADC 0, counted into a histogram or accounted in the
// energy hub's battery node, and two limiter controllers ("peak" and "sustained") whose larger
// output is the power limit the host is told. Its parameters are the "PMON" provider's.
#pragma once

#include <cstdint>

#include "k4417pmp/pmp/histogram/histogram.h"
#include "kernel/status.h"

namespace k4417pmp {

/// One limiter. Tau, target (16.16 W), kp and ki are the host's; the rest is derived or state.
struct PmonController {
  uint32_t tau;
  uint32_t filter_length;  ///< 16.16
  int64_t accumulator;
  uint32_t filtered;  ///< 16.16 W
  uint32_t target;    ///< 16.16 W
  uint32_t kp;
  uint32_t ki;
  uint32_t integral_term;
  int64_t integral;
};

struct PowerMonitorConfig {
  /// Nonzero: these ADC 0 rows give the power itself.
  uint16_t power_channels;
  /// Without a power row, the power is the product of these two rows' values.
  uint16_t first_channels;
  uint16_t second_channels;
  uint32_t hardware_period;  ///< µs
  uint32_t sample_period;    ///< µs; also the controllers' step
  PmonController* peak;
  PmonController* sustained;
  uint8_t histogram;  ///< Nonzero: the power is counted into `definition`, not accounted.
  uint8_t options;    ///< 1: "pmon-hid-report" is listed and raw readings may be sent.
  const HistogramDefinition* definition;
};

/// A step of the host's set-up with `PMON` on.
[[nodiscard]] MRL_status PowerMonitorSetup(const PowerMonitorConfig& config);

}  // namespace k4417pmp
