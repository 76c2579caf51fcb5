// A rectangle of the phase-detection records, as the host reads it in each pixel-engine update.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDAF {

/// Left, top, width, height.
struct Rect {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
};
static_assert(sizeof(Rect) == 16 && offsetof(Rect, h) == 12);

}  // namespace PDAF
