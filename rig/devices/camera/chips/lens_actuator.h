// The lens as the focus filters count it: logical positions from 0 (infinity) to 255 (macro). The
// module's code map puts logical position p at code infinity + (macro - infinity + 1) x p / 256,
// 1/256 of the span a position; this face turns where the lens physically is back into a logical
// position by the lens's own physics and the inverse of that map, fractional and unrounded, at
// any instant. It is written apart from the driver, so that a scenario judges the driver by it.
#pragma once

#include <cstdint>

#include "rig/board/time.h"
#include "rig/devices/camera/chips/vcm_lens.h"

namespace rig {

/// The module's codes of its focus range's ends.
struct LensCodeMap {
  uint16_t infinity = 0;
  uint16_t macro = 1023;
};

class LensActuator {
 public:
  LensActuator(VcmLens& lens, LensCodeMap map) : lens_(lens), map_(map) {}

  /// The logical position of the lens at `at` (see VcmLens::PositionAt).
  double LogicalAt(Time at) const;
  /// The code that puts the lens at a logical position, unrounded: the map itself.
  double CodeOf(double logical) const;
  /// Holds the lens: the chip still takes and acknowledges every write, the lens stays put.
  void Hold(bool hold) { lens_.SetHold(hold); }

  const LensCodeMap& map() const { return map_; }
  VcmLens& lens() { return lens_; }

 private:
  /// Codes from infinity to macro, both counted.
  double Span() const;

  VcmLens& lens_;
  LensCodeMap map_;
};

}  // namespace rig
