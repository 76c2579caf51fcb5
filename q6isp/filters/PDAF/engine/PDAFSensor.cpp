// The readout window of a sensor description. The normalised rectangle comes from host commands,
// so the products are formed in 64 bits and the result saturates to the 32-bit fields.
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace PDAF {

Rect Sensor::normalizedConfigToAbsoluteSensor(const Rect& r, int32_t scale) const {
  const int64_t half = scale / 2;
  const auto scaled = [&](int32_t value, int32_t size) {
    return base::DivideOrZero(int64_t{value} * size + half, int64_t{scale});
  };
  const int64_t x0 = x + scaled(r.x, width), y0 = y + scaled(r.y, height);
  const int64_t w = scaled(r.w, width), h = scaled(r.h, height);
  const int64_t left = std::max<int64_t>(x0, x), top = std::max<int64_t>(y0, y);
  const int64_t right = std::min<int64_t>(x0 + w, int64_t{x} + width);
  const int64_t bottom = std::min<int64_t>(y0 + h, int64_t{y} + height);
  const auto field = [](int64_t value) { return base::SaturateCast<int32_t>(value); };
  if (right <= left || bottom <= top) return {field(left), field(top), 0, 0};
  return {field(left), field(top), field(right - left), field(bottom - top)};
}

}  // namespace PDAF
