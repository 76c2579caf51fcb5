// The power model: keeps the GPU's hardware power estimator programmed for the performance state
// in force. A dynamic word from the state's voltages and a leakage word from the voltages and the
// die temperature; at power-up also the estimator's fixed set-up and the host's coefficients.
//
// The two constant sets differ only in the nine leakage constants; the arithmetic is single
// precision but for the two fifth roots.
#pragma once

#include <cstdint>

namespace gpufw {

/// What the words are computed from, for one performance state.
struct PowerModelInputs {
  uint32_t core_mv;       ///< V1
  uint32_t rail_mv;       ///< V2
  uint32_t threshold_mv;  ///< VT
  float leakage_weight;   ///< G
  float rail_ratio;       ///< K
  float core_leakage;     ///< L1
  float rail_leakage;     ///< L2
  float temperature;      ///< T, °C
  uint32_t shift;         ///< The host's estimator shift, before clamping.
};

/// The nine leakage constants of one build.
struct LeakageConstants {
  float core_scale, core_voltage, core_temperature;
  float rail_scale, rail_voltage, rail_temperature;
  float shared_scale, shared_voltage, shared_temperature;
};
const LeakageConstants& LeakageConstantsOf(uint32_t constant_set);

/// Low 16 bits: core term; bits 16-31: second-rail term; bits 32-63: scaled core term.
uint64_t PowerModelDynamicWord(const PowerModelInputs& in);
/// Low 16 bits: core (and shared-rail) leakage; bits 16 up: separate second-rail leakage.
uint64_t PowerModelLeakageWord(const PowerModelInputs& in, const LeakageConstants& c);

/// Steps: 1 after every power-up, 2 inside a performance-state change, 3 at every sampling tick.
void orvPowerModelUpdate(uint32_t step);

}  // namespace gpufw
