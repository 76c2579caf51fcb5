// Panning detection on attitude sequences whose image shift is known in closed form: a rotation
// by θ about the x axis shifts the image by f·tan θ along the first translation axis (2wx / (1 −
// 2x²) = tan θ), about y along the second.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/gvs/GVSPanning.h"

namespace {

_sQuaternion About(char axis, double radians) {
  const double s = std::sin(radians / 2), c = std::cos(radians / 2);
  return axis == 'x' ? _sQuaternion{c, s, 0, 0} : _sQuaternion{c, 0, s, 0};
}

/// Feeds frame-to-frame rotations (radians) about `axis`, advancing the ring as the filter does;
/// answers each call's result.
std::vector<bool> Rotate(_sPanningRingBuffer& ring, char axis, const std::vector<double>& steps,
                         float focalPx) {
  std::vector<bool> results;
  _sQuaternion previous{1, 0, 0, 0};
  double angle = 0;
  for (double step : steps) {
    angle += step;
    const _sQuaternion current = About(axis, angle);
    results.push_back(GVSDetectPanningSimple(&ring, &previous, &current, focalPx, 0.5f));
    ring.index = (ring.index + 1) % 10;
    previous = current;
  }
  return results;
}

TEST(GVSPanning, TranslationIsTheRotationSeenThroughTheLens) {
  // 0.01 rad about x at f = 1000 px: |shift| = 1000·tan(0.01) = 10.0003 px, all of it on axis 0.
  _sPanningRingBuffer ring{};
  const _sQuaternion previous{1, 0, 0, 0}, current = About('x', 0.01);
  EXPECT_FALSE(GVSDetectPanningSimple(&ring, &previous, &current, 1000.0f, 0.5f));
  EXPECT_EQ(ring.count, 1u);
  EXPECT_EQ(ring.index, 0u);  // The caller advances it.
  EXPECT_NEAR(std::fabs(ring.translation[0][0]), 1000.0 * std::tan(0.01), 1e-3);
  EXPECT_NEAR(ring.translation[0][1], 0.0, 1e-6);
}

TEST(GVSPanning, TenSteadyStepsOneWayArePanningAndNineAreNot) {
  for (char axis : {'x', 'y'}) {
    _sPanningRingBuffer ring{};
    // 0.001 rad a frame at 1000 px: 1 px a frame, above the 0.5 px threshold.
    const std::vector<bool> results = Rotate(ring, axis, std::vector<double>(12, 0.001), 1000.0f);
    for (size_t i = 0; i < 9; ++i) EXPECT_FALSE(results[i]) << axis << " call " << i;
    EXPECT_TRUE(results[9]) << axis;
    EXPECT_TRUE(results[11]) << axis;
  }
}

TEST(GVSPanning, ShakeSlowDriftAndOneReversalAreNotPanning) {
  struct Case {
    const char* what;
    std::vector<double> steps;
  };
  const Case cases[] = {
      {"shake", {0.002, -0.002, 0.002, -0.002, 0.002, -0.002, 0.002, -0.002, 0.002, -0.002}},
      {"slow drift (0.3 px a frame)", std::vector<double>(10, 0.0003)},
      {"one frame back", {0.001, 0.001, 0.001, 0.001, -0.001, 0.001, 0.001, 0.001, 0.001, 0.001}},
  };
  for (const Case& c : cases) {
    _sPanningRingBuffer ring{};
    EXPECT_FALSE(Rotate(ring, 'y', c.steps, 1000.0f).back()) << c.what;
  }
}

}  // namespace
