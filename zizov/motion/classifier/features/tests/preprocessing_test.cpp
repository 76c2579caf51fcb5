/*
 * Compares the preprocessing with a direct recomputation in double precision: the filtered 50 Hz
 * stream, the 25 Hz stream taken from it, and the short statistics. Two further tests use a device
 * at rest, whose tilt is known, to check the alignment to gravity and the slowly adapting tilt.
 * Rings are compared from the newest sample backwards, since they hold just the end of a stream.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "traces.h"

namespace tz {
namespace {

using testing::Feed;
using testing::Motion;
using testing::Sample;
using testing::Trace;

// One side of a symmetric 41-tap low-pass, indexed by the distance from its centre. The whole
// filter sums to about 0.9995, so constant gravity passes almost unchanged.
constexpr double kTaps[21] = {0.5, 0.31654,   0, -0.10088,   0, 0.05526,   0, -0.034322,
                              0,   0.022012,  0, -0.013983,  0, 0.0085521, 0, -0.0048923,
                              0,   0.0025077, 0, -0.0010509, 0};

/// The 50 Hz stream of a 100 Hz trace: even samples, low-passed once 41 exist.
std::vector<Sample> Decimate(const std::vector<Sample>& raw, size_t count) {
  std::vector<Sample> out;
  for (size_t j = 0; j < count; j += 2) {
    // The filter reads raw[j - 40] to raw[j], so j = 40 is the first index with enough history;
    // the 20 outputs before it are plain samples.
    if (j < 40) {
      out.push_back(raw[j]);
      continue;
    }
    Sample s{};
    for (int k = -20; k <= 20; ++k) {
      // Centred 20 samples back, so that no future sample is needed; the filtered stream lags the
      // raw one by 0.2 s.
      const Sample& r = raw[j - 20 + k];
      const double h = kTaps[std::abs(k)];
      s.x += h * r.x, s.y += h * r.y, s.z += h * r.z;
    }
    out.push_back(s);
  }
  return out;
}

void ExpectNewest(const TZAxisRing& ring, const std::vector<double>& expected, double tolerance) {
  // Keeps the index below from wrapping under zero. A failed assertion leaves this helper only,
  // and the calling test goes on.
  ASSERT_LE(ring.size(), expected.size());
  for (size_t back = 0; back < ring.size(); ++back)
    ASSERT_NEAR(ring.newest(back), expected[expected.size() - 1 - back], tolerance) << back;
}

TEST(Preprocessing, DecimatesToFiftyAndTwentyFiveHertz) {
  const std::vector<Sample> raw = Trace(Motion::kGait, 10);
  TZClassifierFeatures features;
  Feed(features, raw);
  // Only full batches are processed: of 1000 samples, 992 count, which gives 496 at 50 Hz.
  const size_t fed = raw.size() / 32 * 32;
  const std::vector<Sample> fifty = Decimate(raw, fed);
  std::vector<double> x, y, z, magnitude, slow_x;
  for (size_t m = 0; m < fifty.size(); ++m) {
    const Sample& s = fifty[m];
    x.push_back(s.x), y.push_back(s.y), z.push_back(s.z);
    // Taken from the filtered axes; filtering the raw magnitude would give other values.
    magnitude.push_back(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z));
    // The step to 25 Hz drops every second sample without another low-pass.
    if (m % 2 == 0) slow_x.push_back(s.x);
  }
  const TZClassifierPreprocessing& p = features.preprocessing();
  EXPECT_EQ(p.decimatedCount(), fed / 2);
  EXPECT_EQ(p.buffer50().size(), 256u);
  ExpectNewest(p.buffer50().x, x, 1e-5);
  ExpectNewest(p.buffer50().y, y, 1e-5);
  ExpectNewest(p.buffer50().z, z, 1e-5);
  ExpectNewest(p.magnitudes(), magnitude, 1e-5);
  ExpectNewest(p.buffer25().x, slow_x, 1e-5);
  EXPECT_EQ(p.buffer50().newest_time_us, 10'000 * fed);
  // A batch of 32 raw samples adds 16 at 50 Hz, the last 16 of the 256 held.
  EXPECT_EQ(p.firstNewIndex(), 240);

  // Short statistics: newest 16 at 50 Hz while not aligned.
  double mean = 0, variance = 0;
  for (size_t back = 0; back < 16; ++back) mean += y[y.size() - 1 - back] / 16;
  for (size_t back = 0; back < 16; ++back)
    variance += std::pow(y[y.size() - 1 - back] - mean, 2) / 16;
  EXPECT_NEAR(p.shortStatistics()[1].mean, mean, 1e-5);
  EXPECT_NEAR(p.shortStatistics()[1].variance, variance, 1e-5);
}

TEST(Preprocessing, AlignmentPutsGravityOnTheSecondAxis) {
  TZClassifierFeatures features;
  Feed(features, Trace(Motion::kRest, 3));
  EXPECT_FALSE(features.preprocessing().alignment().valid);
  // Three seconds of rest do not align by themselves; the alignment has to be requested and is
  // then made from the samples that follow.
  features.preprocessing().realign();
  Feed(features, Trace(Motion::kRest, 3, 2), 3'010'000);
  const TZClassifierPreprocessing& p = features.preprocessing();
  ASSERT_TRUE(p.alignment().valid);
  // Nine full batches of the second trace: 9 * 32 / 2 = 144.
  EXPECT_EQ(p.aligned(1).size(), 144u);  // The 50 Hz samples since the alignment.
  const auto& aligned = p.alignedStatistics();
  EXPECT_NEAR(aligned[0].mean, 0, 1e-3);
  EXPECT_NEAR(aligned[1].mean, 1, 1e-3);
  EXPECT_NEAR(aligned[2].mean, 0, 1e-3);
  // Once aligned, the short statistics use the rotated axes; the unrotated z would have a mean of
  // about 0.93 in size.
  EXPECT_NEAR(p.shortStatistics()[2].mean, 0, 2e-3);
  EXPECT_NEAR(p.alignment().second, std::atan2(std::hypot(0.2, 0.3), 0.93), 2e-3);
}

TEST(Preprocessing, TiltStatisticFollowsEveryFullPeriod) {
  TZClassifierFeatures features;
  Feed(features, Trace(Motion::kRest, 10.24));  // 512 samples at 50 Hz: three tilt updates.
  const TZClassifierPreprocessing& p = features.preprocessing();
  const double tilt = std::atan2(std::hypot(0.2, 0.3), 0.93);
  EXPECT_NEAR(p.tiltStatistics().mean, tilt, 1e-3);
  EXPECT_LT(p.tiltStatistics().variance, 1e-5);
  // Starting from 0, each update closes 0.005 of the distance to the tilt, so three reach 1 -
  // 0.995^3 = 0.0149 of it, about 0.0055 rad. Two would give 0.0037, well outside the tolerance.
  EXPECT_NEAR(p.slowTilt(), tilt * 0.005 * (1 + 0.995 + 0.995 * 0.995), 1e-4);
}

}  // namespace
}  // namespace tz
