// The readout window of a sensor description.
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace PDAF {

Rect Sensor::normalizedConfigToAbsoluteSensor(const Rect& r, int32_t scale) const {
  const int32_t half = scale / 2;
  const auto scaled = [&](int32_t value, int32_t size) {
    return base::DivideOrZero(value * size + half, scale);
  };
  const int32_t x0 = x + scaled(r.x, width), y0 = y + scaled(r.y, height);
  const int32_t w = scaled(r.w, width), h = scaled(r.h, height);
  const int32_t left = std::max(x0, x), top = std::max(y0, y);
  const int32_t right = std::min(x0 + w, x + width), bottom = std::min(y0 + h, y + height);
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

}  // namespace PDAF
