// How the window reads answer: a statistics rectangle in thousandths of the statistics view. The
// subtraction is signed, the products and quotients unsigned 32-bit, a zero divisor gives 0, and
// each value is cut to 16 bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp::controller::q4 {

constexpr wire::sCIspRectNormalized WindowOfView(const wire::sBTRect& window,
                                                 const wire::sBTRect& view) {
  constexpr uint32_t kPerMille = 1000;
  const int32_t dx = std::max(int32_t{window.x} - int32_t{view.x}, int32_t{0});
  const int32_t dy = std::max(int32_t{window.y} - int32_t{view.y}, int32_t{0});
  const uint32_t w = view.width;
  const uint32_t h = view.height;
  return {static_cast<uint16_t>(base::DivideOrZero(static_cast<uint32_t>(dx) * kPerMille, w)),
          static_cast<uint16_t>(base::DivideOrZero(static_cast<uint32_t>(dy) * kPerMille, h)),
          static_cast<uint16_t>(base::DivideOrZero(uint32_t{window.width} * kPerMille, w)),
          static_cast<uint16_t>(base::DivideOrZero(uint32_t{window.height} * kPerMille, h))};
}

}  // namespace q6isp::controller::q4
