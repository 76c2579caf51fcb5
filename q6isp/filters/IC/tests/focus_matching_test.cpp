// The slave lens's focus from the master's, against hand-worked values.
#include "q6isp/filters/IC/Q8/focus_matching.h"

#include <gtest/gtest.h>

namespace {

using q6isp::ic::CSyncFocusLens;

/// Optical position = 2 × position; a temperature shifts a position by its degrees.
class Lens final : public CSyncFocusLens {
 public:
  int OpticalPositionGet(int position) override { return 2 * position; }
  int PositionFromOpticalGet(int optical) override { return optical / 4; }
  float CorrectTo25(double value, double temperature) const override {
    return static_cast<float>(value + temperature);
  }
  float CorrectFrom25(double value, double temperature) const override {
    return static_cast<float>(value - temperature);
  }
};

TEST(FocusMatching, InverseDistanceIsZeroBelowOneUnit) {
  struct Case {
    int32_t distance;
    uint32_t inverse;
  };
  for (const Case c : {Case{0, 0}, Case{255, 0}, Case{256, 1u << 24}, Case{512, 1u << 23},
                       Case{25'600, 167'772}}) {
    EXPECT_EQ(q6isp::ic::InverseObjectDistance(c.distance), c.inverse) << c.distance;
  }
}

TEST(FocusMatching, BoundsLieTwoDeviationsAroundThePrediction) {
  Lens master;
  Lens slave;
  // 1000 at 10 °C → 1010 at 25 °C → optical 2020; 1 + 32 × 2020 / 65536 = 1.986328125.
  // × 65536 = 130,176 → 32,544 → 32,540 at the slave's 4 °C; ± 2 × 0.5 on the line.
  const q6isp::ic::sFocusPrediction p =
      q6isp::ic::SlaveFocusPredict(master, slave, 1000, 10.0F, 4.0F, {32.0F, 1.0F, 0.25F});
  EXPECT_EQ(p.target, 32'540);
  EXPECT_EQ(p.upper, 48'924);
  EXPECT_EQ(p.lower, 16'156);
}

TEST(FocusMatching, NegativeCovarianceCollapsesTheBoundsOntoTheTarget) {
  Lens master;
  Lens slave;
  const q6isp::ic::sFocusPrediction p =
      q6isp::ic::SlaveFocusPredict(master, slave, 1000, 10.0F, 4.0F, {32.0F, 1.0F, -0.25F});
  EXPECT_EQ(p.target, 32'540);
  EXPECT_EQ(p.upper, 32'540);
  EXPECT_EQ(p.lower, 32'540);
}

}  // namespace
