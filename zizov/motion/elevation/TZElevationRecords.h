// The elevation module's records: the summary on the elevation event, and the ascended-total
// report (type 23) that it sends to the host through the motion service.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace tz {

namespace elevation_flag {
inline constexpr uint32_t kVehicleRecently = 0x2000, kNotOnFoot = 0x4000;
}

struct TZElevationSummary {
  uint32_t floors_up = 0;  ///< Of the flight detector.
  uint32_t floors_down = 0;
  float elevation = 0;     ///< m.
  int32_t direction = -1;  ///< Of the climb tracker: -1, 0 or 1.
  uint32_t flags = 0;
  uint16_t altitude = 0x7FFF;  ///< m, signed; 0x7FFF when invalid.
  float step_rate_ratio = 0;   ///< The step history's mean rate over its newest.
};

/// Report 23, 21 bytes.
struct [[gnu::packed]] ElevationReport {
  uint8_t code = 23;
  uint8_t host_awake = 0;
  base::Le<uint16_t> altitude;
  base::Le<uint32_t> ascended;  ///< cm, of the climb tracker.
  base::Le<uint32_t> floors_up;
  base::Le<uint32_t> floors_down;
  base::Le<uint32_t> climb_rate;  ///< cm/s.
  int8_t direction = 0;
};
static_assert(sizeof(ElevationReport) == 21);

}  // namespace tz
