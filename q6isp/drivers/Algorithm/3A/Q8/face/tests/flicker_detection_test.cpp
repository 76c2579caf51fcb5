// Flicker detection against a modelled scene: rows of a rolling-shutter sensor (42 MHz clock,
// 1,120-tick lines, 1,250-line frames) integrating mains light L0 (1 + d sin 2 pi f t), profiled
// as the exposure filter gives it, 32 groups of 34 of the 1,088 rows.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CFlickerDetection.h"
#include "q6isp/drivers/Algorithm/3A/Q8/face/tests/face_test_services.h"

namespace {
constexpr uint32_t kClock = 42'000'000;
constexpr uint32_t kLine = 1120;
constexpr uint32_t kFrameLines = 1250;
constexpr uint32_t kRows = 1088;
constexpr uint32_t kGroups = 32;
constexpr double kLineSeconds = double{kLine} / kClock;

/// The profile of frame `frame` under mains of `mains` Hz at exposure `exposureUs`.
std::vector<uint32_t> Profile(int frame, double mains, double exposureUs, double depth = 0.2) {
  const double f = 2 * mains;  // light flickers at twice the mains frequency
  const double e = exposureUs * 1e-6;
  std::vector<uint32_t> groups(kGroups);
  const uint32_t perGroup = kRows / kGroups;
  for (uint32_t g = 0; g < kGroups; ++g) {
    double sum = 0;
    for (uint32_t r = g * perGroup; r < (g + 1) * perGroup; ++r) {
      const double t = (double{kFrameLines} * frame + r) * kLineSeconds;
      const double w = 2 * std::numbers::pi * f;
      const double flicker = (std::cos(w * (t - e)) - std::cos(w * t)) / (w * e);
      sum += 1536.0 * 100.0 * (1 + depth * flicker);
    }
    groups[g] = static_cast<uint32_t>(sum / perGroup);
  }
  return groups;
}

struct Detector : ::testing::Test {
  CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
  void SetUp() override { detector.Config(kClock, kLine); }
  uint32_t Frame(int n, double mains, double exposureUs, uint32_t forced = 0) {
    const std::vector<uint32_t> rows = Profile(n, mains, exposureUs);
    return detector.Process(rows.data(), kGroups, kRows, static_cast<float>(exposureUs), forced);
  }
};

constexpr double kTwo60HzPeriodsUs = 700'000.0 / 42.0;  // 16,666.7 us

// The confidence halves towards 1.0 on every banded frame: 40,960 -> 22,528 -> ... and the mode
// toggles on the ninth (4,168 is within the decision threshold of 4,178).
TEST_F(Detector, FiftyHertzMainsToggleTheSixtyHertzHypothesisOnTheNinthBandedFrame) {
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(Frame(n, 50, 10'000), 60u);  // x = 1.2: no cancelling, the detector restarts
    EXPECT_EQ(detector.Confidence(), 40960u);
  }
  EXPECT_EQ(Frame(3, 50, kTwo60HzPeriodsUs), 60u);  // primes the history
  EXPECT_EQ(detector.Confidence(), 40960u);
  const uint32_t expected[] = {22528, 13312, 8704, 6400, 5248, 4672, 4384, 4240};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Frame(4 + k, 50, kTwo60HzPeriodsUs), 60u) << "frame " << 4 + k;
    EXPECT_EQ(detector.Confidence(), expected[k]) << "frame " << 4 + k;
    EXPECT_EQ(detector.ConsecutiveFrames(), static_cast<uint32_t>(k + 1));
  }
  EXPECT_EQ(Frame(12, 50, kTwo60HzPeriodsUs), 50u);
  EXPECT_EQ(detector.Mode(), kAntiFlicker50Hz);
  EXPECT_EQ(detector.Confidence(), 40960u);
  EXPECT_EQ(detector.ConsecutiveFrames(), 0u);
}

TEST_F(Detector, SixtyHertzMainsNeverToggleUnderACancellingExposure) {
  for (int n = 0; n < 300; ++n) ASSERT_EQ(Frame(n, 60, kTwo60HzPeriodsUs), 60u) << n;
  EXPECT_EQ(detector.Confidence(), 40960u);
}

// Under the 60 Hz hypothesis an exposure of a whole number of 120 Hz periods, within 0.004 of
// one, cancels and runs detection; anything else restarts it. (At 30 frames a second 60 Hz bands
// stand still from frame to frame, so the moving bands of 50 Hz mains are what shows.)
TEST(FlickerExposure, OnlyAWholeNumberOfPeriodsRunsDetection) {
  struct Case {
    double exposureUs;
    uint32_t confidence;  ///< After a priming and a banded frame.
  };
  for (const Case c : {Case{kTwo60HzPeriodsUs, 22528}, Case{8'333.3, 22528}, Case{16'690, 22528},
                       Case{16'710, 40960}, Case{12'500, 40960}, Case{2'000, 40960}}) {
    CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
    detector.Config(kClock, kLine);
    for (int n = 0; n < 2; ++n) {
      const std::vector<uint32_t> rows = Profile(n, 50, c.exposureUs);
      EXPECT_EQ(detector.Process(rows.data(), kGroups, kRows, static_cast<float>(c.exposureUs), 0),
                60u);
    }
    EXPECT_EQ(detector.Confidence(), c.confidence) << c.exposureUs;
  }
}

TEST_F(Detector, AForcedFrequencyIsAdoptedAtOnceAndRestartsTheHistory) {
  Frame(0, 50, kTwo60HzPeriodsUs);
  Frame(1, 50, kTwo60HzPeriodsUs);
  ASSERT_EQ(detector.Confidence(), 22528u);
  // Forcing the frequency in use changes nothing: detection goes on.
  EXPECT_EQ(Frame(2, 50, kTwo60HzPeriodsUs, 60), 60u);
  EXPECT_EQ(detector.Confidence(), 13312u);
  // Forcing the other one adopts it at once and restarts.
  EXPECT_EQ(Frame(3, 50, kTwo60HzPeriodsUs, 50), 50u);
  EXPECT_EQ(detector.Mode(), kAntiFlicker50Hz);
  EXPECT_EQ(detector.Confidence(), 40960u);
  EXPECT_EQ(detector.ConsecutiveFrames(), 0u);
  EXPECT_EQ(Frame(4, 50, 10'000), 50u);
}

// Strict mode keeps the confidence when a frame shows no bands at all; otherwise such a frame
// pushes it back up by 1.75 c - 3,072.
TEST(FlickerStrictMode, AFrameWithoutBandsKeepsTheConfidence) {
  for (const bool strict : {true, false}) {
    CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
    detector.Config(kClock, kLine);
    detector.TuningParamsConfigure(7, 0, strict);
    for (int n = 0; n < 2; ++n) {
      const std::vector<uint32_t> rows = Profile(n, 50, kTwo60HzPeriodsUs);
      (void)detector.Process(rows.data(), kGroups, kRows, kTwo60HzPeriodsUs, 0);
    }
    ASSERT_EQ(detector.Confidence(), 22528u);
    // The same profile again: no differences, no crossings, no bands at all.
    const std::vector<uint32_t> same = Profile(1, 50, kTwo60HzPeriodsUs);
    (void)detector.Process(same.data(), kGroups, kRows, kTwo60HzPeriodsUs, 0);
    EXPECT_EQ(detector.Confidence(), strict ? 22528u : 36352u) << strict;  // 1.75 c - 3,072
  }
}

// Without a line geometry (no Config, or a line longer than a flicker band) there are no bands
// to expect: never a decision, never a division by zero.
TEST(FlickerGeometry, NoBandGeometryMeansNoBands) {
  for (const uint32_t line : {0u, 500'000u}) {
    CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
    if (line != 0) detector.Config(kClock, line);
    for (int n = 0; n < 20; ++n) {
      const std::vector<uint32_t> rows = Profile(n, 50, kTwo60HzPeriodsUs);
      EXPECT_EQ(detector.Process(rows.data(), kGroups, kRows, kTwo60HzPeriodsUs, 0), 60u);
    }
    EXPECT_EQ(detector.Confidence(), 40960u);
    bool seen = true;
    const std::vector<uint32_t> rows = Profile(0, 50, kTwo60HzPeriodsUs);
    EXPECT_FALSE(detector.IsFlickering({rows.data(), kGroups, kRows}, seen));
    EXPECT_FALSE(seen);
  }
}

// A profile spanning fewer lines than a 50 Hz band (375 here) expects from no crossings on, so a
// still frame, with none, fits the count: it has no spacings to qualify and answers no.
TEST(FlickerGeometry, AShortProfileWithoutCrossingsAnswersNo) {
  CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
  detector.Config(kClock, kLine);
  const std::vector<uint32_t> rows = Profile(0, 50, kTwo60HzPeriodsUs);
  constexpr uint32_t kShortSpan = 300;
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(detector.Process(rows.data(), kGroups, kShortSpan, kTwo60HzPeriodsUs, 0), 60u);
  }
  EXPECT_EQ(detector.Confidence(), 40960u);
  bool seen = false;
  EXPECT_FALSE(detector.IsFlickering({rows.data(), kGroups, kShortSpan}, seen));
  EXPECT_TRUE(seen);  // no crossings is what such a span expects
}

// Fewer than two rows have no pair to cross between.
TEST(FlickerRows, OneOrNoRowGivesNoCrossings) {
  CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
  detector.Config(kClock, kLine);
  const uint32_t row[1] = {5000};
  for (const uint32_t count : {1u, 0u}) {
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(detector.Process(row, count, kRows, kTwo60HzPeriodsUs, 0), 60u);
    }
    EXPECT_FALSE(detector.DetectFlickering({row, count, kRows}));
  }
}

TEST(FlickerRows, TheArraysGrowOnlyWithTheRowsAndAFailedAllocationLeavesDetectionOff) {
  CFlickerDetection detector{"AntiFlicker", nullptr, kAntiFlicker60Hz, 7};
  detector.Config(kClock, kLine);
  EXPECT_EQ(detector.Capacity(), 120u);
  std::vector<uint32_t> rows(200, 1000);
  const int before = face_test::gAllocations;
  (void)detector.Process(rows.data(), 200, kRows, kTwo60HzPeriodsUs, 0);
  EXPECT_EQ(detector.Capacity(), 200u);
  (void)detector.Process(rows.data(), 150, kRows, kTwo60HzPeriodsUs, 0);
  (void)detector.Process(rows.data(), 200, kRows, kTwo60HzPeriodsUs, 0);
  EXPECT_EQ(face_test::gAllocations - before, 3);  // one allocation of the three arrays
  EXPECT_TRUE(detector.Active());

  face_test::gFailAllocations = 1;
  std::vector<uint32_t> more(300, 1000);
  EXPECT_EQ(detector.Process(more.data(), 300, kRows, kTwo60HzPeriodsUs, 0), 60u);
  face_test::gFailAllocations = 0;
  EXPECT_FALSE(detector.Active());
  const int failed = face_test::gAllocations;
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(detector.Process(more.data(), 300, kRows, kTwo60HzPeriodsUs, 0), 60u);
  }
  EXPECT_EQ(face_test::gAllocations, failed);  // no allocation per frame
}

}  // namespace
