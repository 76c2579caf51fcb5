// The geometry code's working rectangle: signed 64-bit fields, so that the crops' arithmetic
// (shifts by 10, products of two sizes) neither wraps nor mixes signedness, with the conversions
// to and from the records' `sBTRect` (saturating on the way back).
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/wire/geometry.h"

namespace q6isp::geometry {

struct Rect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
};

inline Rect From(const wire::sBTRect& r) { return {r.x, r.y, r.width, r.height}; }

inline wire::sBTRect To(const Rect& r) {
  wire::sBTRect out;
  out.x = base::SaturateCast<int32_t>(r.x);
  out.y = base::SaturateCast<int32_t>(r.y);
  out.width = base::SaturateCast<uint32_t>(r.width);
  out.height = base::SaturateCast<uint32_t>(r.height);
  return out;
}

inline wire::sBTRect To(int64_t x, int64_t y, int64_t width, int64_t height) {
  return To(Rect{x, y, width, height});
}

/// Grows `region` to hold `r`: the smaller origin, the larger far edge.
inline void Join(Rect& region, const Rect& r) {
  const int64_t right = std::max(region.x + region.width, r.x + r.width);
  const int64_t bottom = std::max(region.y + region.height, r.y + r.height);
  region.x = std::min(region.x, r.x);
  region.y = std::min(region.y, r.y);
  region.width = right - region.x;
  region.height = bottom - region.y;
}

}  // namespace q6isp::geometry
