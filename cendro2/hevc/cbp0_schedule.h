// Which frames of each period leave their CBP-zero flags for the static-area map: three sampled
// frames a period, placed by the anchor spacing, the hierarchy and the frame rate.
#pragma once

#include <cstdint>

namespace cendro {

struct Cbp0Schedule {
  uint32_t period;
  uint32_t start;
  uint32_t second;
  uint32_t third;
  /// The second sample is taken twice.
  bool repeat;

  bool operator==(const Cbp0Schedule&) const = default;
};

struct Cbp0ScheduleInputs {
  bool hierarchical;
  uint32_t gop_m;
  uint32_t static_area_selection;  ///< eStaticAreasLowQpSel.
  uint32_t frame_rate;             ///< Expected frames a second.
};

Cbp0Schedule Cbp0ScheduleOf(const Cbp0ScheduleInputs& inputs);

}  // namespace cendro
