#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"

TEST(AEEngine, Builds) {
  CAEAFE engine("AEDev00", nullptr);
  EXPECT_EQ(engine.GetTargetBrightness(), 200u);
}
