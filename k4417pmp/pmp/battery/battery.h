// Battery power reporting: each sample set of the battery-side ADC is accounted in the energy
// hub's battery node, written to the battery record of the shared region and announced to the
// host. The host switches it on and off with type 6.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/status.h"

namespace k4417pmp {

/// The battery client's channels and periods.
struct BatteryConfig {
  uint32_t word;
  uint64_t channel_masks[6];  ///< The low 16 bits of their union select ADC 1 rows.
  uint32_t hardware_period;   ///< µs
  uint32_t software_period;   ///< µs
};

/// A step of the host's set-up with `PBAT` on.
[[nodiscard]] MRL_status BatterySetup(const BatteryConfig& config);
/// The answer to a type-6 request; none for a subtype other than 0.
std::optional<uint64_t> BatteryHostRequest(uint64_t request);

}  // namespace k4417pmp
