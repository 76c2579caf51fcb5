// What the geometry tests share: rectangles written as numbers, and their comparison field by
// field.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp::geometry_test {

inline wire::sBTRect R(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  wire::sBTRect r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

// Values are thousandths of a view or image, so 1000 spans a whole side.
inline wire::sCIspRectNormalized N(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  wire::sCIspRectNormalized n;
  n.x = x;
  n.y = y;
  n.width = w;
  n.height = h;
  return n;
}

inline void ExpectRect(const wire::sBTRect& r, int32_t x, int32_t y, uint32_t w, uint32_t h) {
  // The braces copy the field into a plain temporary, which EXPECT_EQ can bind by reference even
  // if the record is packed, and they reject a narrowing type at compile time.
  EXPECT_EQ(int32_t{r.x}, x);
  EXPECT_EQ(int32_t{r.y}, y);
  EXPECT_EQ(uint32_t{r.width}, w);
  EXPECT_EQ(uint32_t{r.height}, h);
}

// Failures are reported at these lines, not the caller's, so looping callers need SCOPED_TRACE to
// identify the case.
inline void ExpectNormalized(const wire::sCIspRectNormalized& n, uint16_t x, uint16_t y, uint16_t w,
                             uint16_t h) {
  EXPECT_EQ(uint16_t{n.x}, x);
  EXPECT_EQ(uint16_t{n.y}, y);
  EXPECT_EQ(uint16_t{n.width}, w);
  EXPECT_EQ(uint16_t{n.height}, h);
}

}  // namespace q6isp::geometry_test
