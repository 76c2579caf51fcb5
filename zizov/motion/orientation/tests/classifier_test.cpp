// The orientation classifier on hand-made windows: when a window is still or settled enough to
// judge, and the readings that the form factor's thresholds give.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zizov/motion/orientation/TZOrientationClassifier.h"

namespace tz {
namespace {

/// A full window at rest along `mean` with the given largest axis variance (g²).
OrientationWindow Window(Vector3 mean, float variance = 1e-5f) {
  return {.mean = mean,
          .variance = variance,
          .deviation = std::fabs(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2] - 1.0f),
          .full = true};
}

constexpr OrientationConfig kCompact{.form_factor = 1};
constexpr OrientationConfig kLarge{.form_factor = 2};

TEST(OrientationClassifier, AStillWindowIsJudgedAndAFillingOneIsNot) {
  TZOrientationClassifier classifier;
  TZOrientationGyroPath gyro;
  OrientationWindow filling = Window({0, 0, 1});
  filling.full = false;
  filling.variance = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(classifier.settled(filling, gyro));
  EXPECT_TRUE(classifier.settled(Window({0, 0, 1}), gyro));
  // Tumbling: far from 1 g and noisy, never judged.
  EXPECT_FALSE(classifier.settled(Window({0.6f, 0.2f, 0.3f}, 0.5f), gyro));
}

TEST(OrientationClassifier, ASettlingWindowIsJudgedOnTheFourthInARow) {
  TZOrientationClassifier classifier;
  TZOrientationGyroPath gyro;
  // 1.2 g along z with some noise: not still, but within the settling limits of a gyro-less path.
  const OrientationWindow settling = Window({0, 0, 1.095f}, 0.02f);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(classifier.settled(settling, gyro)) << i;
  EXPECT_TRUE(classifier.settled(settling, gyro));
  // A still window starts the count again.
  EXPECT_TRUE(classifier.settled(Window({0, 0, 1}), gyro));
  EXPECT_FALSE(classifier.settled(settling, gyro));
}

TEST(OrientationClassifier, HeldPosesGiveTheirOrientation) {
  struct Case {
    Vector3 mean;
    uint8_t expected;
  };
  const Case cases[] = {
      {{0, -0.98f, 0.2f}, kUprightYNegative}, {{0, 0.98f, 0.2f}, kUprightYPositive},
      {{-0.98f, 0, 0.2f}, kUprightXNegative}, {{0.98f, 0, 0.2f}, kUprightXPositive},
      {{0.1f, 0, -0.95f}, kFaceDown},         {{0, 0.1f, 0.99f}, kFaceUp},
      {{0.6f, 0.55f, 0.58f}, kNoOrientation},
  };
  for (const Case& c : cases) {
    TZOrientationClassifier classifier;
    const TZOrientationGyroPath gyro;
    EXPECT_EQ(classifier.decide(Window(c.mean), kLarge, gyro, kNeverEvaluated), c.expected)
        << c.mean[0] << "," << c.mean[1] << "," << c.mean[2];
  }
}

TEST(OrientationClassifier, ACompactDeviceNeedsSixLandscapeWindowsInARow) {
  const TZOrientationGyroPath gyro;
  const OrientationWindow landscape = Window({-0.98f, 0, 0.2f});
  TZOrientationClassifier compact;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(compact.decide(landscape, kCompact, gyro, kFaceUp), kNoOrientation) << i;
  }
  EXPECT_EQ(compact.decide(landscape, kCompact, gyro, kFaceUp), kUprightXNegative);

  // An upright reading between them breaks the run.
  TZOrientationClassifier broken;
  for (int i = 0; i < 5; ++i) (void)broken.decide(landscape, kCompact, gyro, kFaceUp);
  EXPECT_EQ(broken.decide(Window({0, -0.98f, 0.2f}), kCompact, gyro, kFaceUp), kUprightYNegative);
  EXPECT_EQ(broken.decide(landscape, kCompact, gyro, kUprightYNegative), kNoOrientation);

  // A larger device reads landscape at once.
  TZOrientationClassifier large;
  EXPECT_EQ(large.decide(landscape, kLarge, gyro, kFaceUp), kUprightXNegative);
}

}  // namespace
}  // namespace tz
