// Selectors of the capture filter's special-function entry that the channel controller uses, with
// the values both sides agree on. The values are synthetic: any pair that both sides share serves.
#pragma once

#include <cstdint>

namespace q6isp {

/// Switches the presence scanner's proximity use off (value kProximityOffMarker) or back on (0).
inline constexpr uint64_t kProximityOffSelector = 0x50524F58;  // "PROX"
inline constexpr uint64_t kProximityOffMarker = 0x4F464621;    // "OFF!"

}  // namespace q6isp
