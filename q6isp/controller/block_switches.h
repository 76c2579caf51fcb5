// What the processing-block commands remember of a channel: which lux-adaptation tables and
// lens-shading table the host has set, and whether tile distortion correction and the VIS block
// are on.
#pragma once

#include <cstddef>

namespace q6isp {

struct sDSCBlockSwitches {
  static constexpr size_t kLuxTables = 5;
  /// By lux-adaptation table id.
  bool laTableSet[kLuxTables];
  bool lscTableSet;
  bool tileGdcEnable;
  bool visEnable;
};
static_assert(sizeof(sDSCBlockSwitches) == 8);

}  // namespace q6isp
