// The tilt handed to the focus-distance models, against angles worked out by hand from
// acos(z) × 180 / 3.14159 rounded half up; samples slightly longer than one unit included.
#include "q6isp/filters/AFEProc/afe_gravity.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct Case {
  float z;
  int32_t degrees;
};

TEST(AFEGravity, AngleFromTheAxisComponent) {
  constexpr Case kCases[] = {
      {1.0f, 0},
      {0.0f, 90},
      {-1.0f, 180},
      {0.5f, 60},
      {-0.5f, 120},
      {0.7071f, 45},
      {0.8660f, 30},
      {-0.9962f, 175},
      // Outside [-1, 1] (a sample a little longer than a unit vector): the nearest end.
      {1.0005f, 0},
      {-1.0005f, 180},
      {-1.3f, 180},
      {7.0f, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(afe_gravity::AngleOf(c.z), c.degrees) << "z=" << c.z;
}

TEST(AFEGravity, NoAngleFromAnInvalidSample) {
  EXPECT_EQ(afe_gravity::AngleOf(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(afe_gravity::AngleOf(-std::numeric_limits<float>::infinity()), 180);
}

}  // namespace
