// What the block-setting generators share: the focus-pixel width of a pattern kind, whether a
// configuration is binned, the lattice arithmetic and the rounding conventions of the records.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"

namespace PDAF::ISP::rules {

/// Focus-pixel width by pattern kind 0 to 4; 0 for any other kind.
constexpr int32_t FocusPixelWidth(int32_t patternKind) {
  constexpr int32_t kWidths[5] = {1, 1, 2, 1, 2};
  return patternKind >= 0 && patternKind < 5 ? kWidths[patternKind] : 0;
}
inline int32_t FocusPixelWidth(const Sensor& sensor) {
  return sensor.descr == nullptr ? 0 : FocusPixelWidth(sensor.descr->patternKind);
}

constexpr bool Binned(int32_t binX, int32_t binY) { return binX > 1 || binY > 1; }

/// ceil(size / n) for the lattice step and start words.
constexpr int64_t Cells(int32_t size, int32_t n) { return (int64_t{size} + n - 1) / n; }
/// (value << shift) / cells, 0 when there are no cells.
constexpr uint32_t LatticeWord(int64_t value, unsigned shift, int64_t cells) {
  return cells == 0 ? 0u : static_cast<uint32_t>((value << shift) / cells);
}

/// Half away from zero: x + 0.5 (x − 0.5 below zero), truncated; saturated to 32 bits.
int32_t Round(float x);
/// (x + 2048) >> 12, half away from zero for negative x.
constexpr int64_t Round12(int64_t x) { return x >= 0 ? (x + 2048) >> 12 : -((2048 - x) >> 12); }

constexpr float Clamp01(float x) { return x < 0.0F ? 0.0F : (x > 1.0F ? 1.0F : x); }

}  // namespace PDAF::ISP::rules
