// The elevation module's algorithms: pressure smoothing, the flight detector and its floor
// counting, against hand-worked values and synthetic climbs.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/motion/elevation/TZClimbTracker.h"
#include "zizov/motion/elevation/TZFlightDetector.h"
#include "zizov/motion/elevation/TZPressureSmoother.h"

namespace tz {
namespace {

TEST(Elevation, StandardPressureIsSeaLevelAndAThousandMetresLiesNear89875Pascal) {
  EXPECT_NEAR(ElevationOf(101325), 0, 1e-3);
  EXPECT_NEAR(ElevationOf(89874.6f), 1000, 1);
}

TEST(PressureSmoother, TheWindowFollowsTheMeasuredRate) {
  struct Case {
    uint64_t interval_us;
    size_t window;
  };
  for (const Case c : {Case{33'333, 164}, Case{40'000, 128}, Case{50'000, 104}}) {
    TZPressureSmoother s;
    for (uint64_t i = 0; i < 200; ++i) (void)s.add(100'000, 25, 1'000'000 + i * c.interval_us);
    EXPECT_EQ(s.window(), c.window) << c.interval_us;
  }
}

TEST(PressureSmoother, AWindowResultIsTheCentredAverageAndAGapRestartsIt) {
  TZPressureSmoother s;
  TZSmoothedPressure out;
  uint64_t t = 1'000'000;
  // A steady fall of 1 Pa a sample at 25 Hz: the symmetric average is the centre's value.
  float p = 100'000;
  for (int i = 0; i < 400; ++i, t += 40'000, p -= 1) out = s.add(p, 25, t);
  const uint64_t newest = t - 40'000;
  ASSERT_EQ(s.window(), 128u);
  EXPECT_LT(out.time, newest);
  const double back = static_cast<double>(newest - out.time) / 40'000;  // Samples.
  EXPECT_NEAR(out.pascal, (p + 1) + back, 0.05);
  EXPECT_GE(out.noise, 141);
  // Two samples 0.1 s apart: the rate is measured again and the low-pass stands in.
  out = s.add(p, 25, t + 60'000);
  EXPECT_EQ(s.window(), 0u);
  EXPECT_EQ(out.time, t + 60'000);
}

TEST(PressureSmoother, TheCompensationTableAndCoefficientsCorrectThePressure) {
  TZPressureSmoother s;
  s.compensation().setTable(PressureCompensationTable());
  s.compensation().setCoefficients({10, 0.5f, 0.01f});
  EXPECT_FLOAT_EQ(s.compensation().correct(100'000, 25), 100'000 - 10);
  EXPECT_FLOAT_EQ(s.compensation().correct(100'000, 85), 100'000 - (10 + 30 + 36));
  TZPressureCompensation none;
  none.setCoefficients({10, 1, 1});
  EXPECT_FLOAT_EQ(none.correct(100'000, 85), 100'000);
}

TEST(FloorSegment, GainsCountWholeFloorsAndPartsBorrowFromTheRemainder) {
  struct Case {
    float gain;
    uint32_t floors;
    float remainder;
  };
  // By hand: floors of 3.4 m; a rest above 1.7 m is a part floor, which counts one floor while
  // the remainder can lend what it lacks.
  const Case cases[] = {
      {3.4f, 1, 0}, {7.0f, 2, 0.2f}, {2.2f, 1, -1.2f}, {6.0f, 2, -0.8f}, {5.0f, 1, 1.6f}};
  for (const Case& c : cases) {
    TZFloorSegment segment;
    segment.start(0, TZFloorSegment::kUp, 100, false);
    for (int i = 0; i < 5; ++i) segment.count(c.gain * (i + 1) / 5, 0, true);
    // 40 steps a metre at 0.2 m/s or more: a flight of stairs.
    ASSERT_NEAR(segment.classify(static_cast<int32_t>(40 * c.gain), 100 + c.gain), c.gain, 1e-4);
    segment.update(static_cast<int32_t>(40 * c.gain), 100 + c.gain);
    EXPECT_EQ(segment.floors(TZFloorSegment::kUp), c.floors) << c.gain;
    EXPECT_NEAR(segment.remainder(TZFloorSegment::kUp), c.remainder, 1e-4) << c.gain;
  }
  TZFloorSegment borrowed;  // Two part floors of 2 m lend 1.4 m each; the third cannot borrow.
  for (int i = 0; i < 3; ++i) {
    borrowed.start(0, TZFloorSegment::kUp, 0, false);
    for (int k = 0; k < 5; ++k) borrowed.count(2.0f, 0, true);
    borrowed.update(80, 2.0f);
  }
  EXPECT_EQ(borrowed.floors(TZFloorSegment::kUp), 2u);
  EXPECT_NEAR(borrowed.remainder(TZFloorSegment::kUp), -0.8f, 1e-4);
}

TEST(FloorSegment, ItsFlagsRejectLiftsShortWalksAndVehicles) {
  TZFloorSegment s;
  s.start(0, TZFloorSegment::kUp, 0, true);  // Walking: four values are too quick.
  for (int i = 0; i < 4; ++i) s.count(1, 0, true);
  EXPECT_EQ(s.classify(100, 4), 0);
  EXPECT_NE(s.flags() & floor_flag::kShortWalk, 0);
  s.start(0, TZFloorSegment::kUp, 0, false);
  for (int i = 0; i < 6; ++i) s.count(1, 0, false);
  EXPECT_EQ(s.classify(5, 6), 0);  // Under one step a metre: a lift.
  EXPECT_NE(s.flags() & floor_flag::kFewSteps, 0);
  s.start(0, TZFloorSegment::kUp, 0, false);
  for (int i = 0; i < 6; ++i) s.count(1, floor_flag::kVehicle, true);
  EXPECT_EQ(s.classify(100, 6), 0);
  s.start(0, TZFloorSegment::kDown, 10, false);
  for (int i = 0; i < 6; ++i) s.count(1, 0, true);
  EXPECT_EQ(s.classify(60, 4), 6);  // 10 steps a metre down, at 0.39 m/s.
}

TEST(FloorSegment, StartAndALargeEndFireTheFloorAlarms) {
  std::vector<uint32_t> fired;
  TZFloorSegment s;
  s.setTrigger([](void* c, uint32_t t) { static_cast<std::vector<uint32_t>*>(c)->push_back(t); },
               &fired);
  s.start(0, TZFloorSegment::kUp, 0, false);
  s.update(0, 1.5f);
  s.start(0, TZFloorSegment::kUp, 0, false);
  s.update(0, 2.5f);
  EXPECT_EQ(fired, (std::vector<uint32_t>{20, 20, 21}));
}

/// Summaries every 2.56 s: `rise` m/s for `climb` s between `level` s of level ground each side,
/// stepping at `steps_hz`.
struct Flight {
  uint32_t up, down;
};
Flight Walk(float rise, double climb, double steps_hz, double level = 40) {
  TZFlightDetector d;
  const double total = 2 * level + climb;
  float height = 50;
  double steps = 0;
  for (double t = 2.56; t < total; t += 2.56) {
    if (t > level && t <= level + climb) height += rise * 2.56f;
    steps += steps_hz * 2.56;
    TZStepSummary s{.time = static_cast<uint64_t>(t * 1e6),
                    .count = static_cast<int32_t>(steps),
                    .rate = static_cast<float>(steps_hz)};
    EXPECT_TRUE(d.add(height, s.time, s, 0));
  }
  return {d.segment().floors(TZFloorSegment::kUp), d.segment().floors(TZFloorSegment::kDown)};
}

TEST(FlightDetector, StairsCountTheFloorsClimbedAndALiftCountsNone) {
  for (uint32_t floors : {2u, 3u, 5u}) {
    const double seconds = floors * TZFloorSegment::kFloor / 0.17;  // Stairs at 0.17 m/s.
    const Flight up = Walk(0.17f, seconds, 2);
    EXPECT_EQ(up.up, floors);
    EXPECT_EQ(up.down, 0u);
    const Flight down = Walk(-0.17f, seconds, 2);
    EXPECT_EQ(down.up, 0u);
    EXPECT_EQ(down.down, floors);
  }
  const Flight lift = Walk(1.0f, 10.24, 0);
  EXPECT_EQ(lift.up, 0u);
  const Flight flat = Walk(0, 60, 2);
  EXPECT_EQ(flat.up + flat.down, 0u);
}

// Five elevations at 1-5 s: the trimmed mean stands at their mean time, 3 s, and goes back to
// 2 s along the slope of the two oldest.
TEST(FlightDetector, TheTrimmedMeanIsCarriedToTheOldestButOneTimeAlongTheTwoOldest) {
  struct Case {
    std::vector<float> metres;
    float expected;
  };
  const Case cases[] = {
      {{10, 11, 12, 13, 20}, 11.0f},       // (66 - 20 - 10) / 3 = 12, less 1 m/s x 1 s.
      {{50, 50, 50, 51, 52}, 151.0f / 3},  // A level start: the mean as it is.
      {{30, 28, 40, 28, 29}, 31.0f},       // (155 - 40 - 28) / 3 = 29, back up 2 m/s x 1 s.
  };
  for (const Case& c : cases) {
    TZFlightDetector d;
    for (size_t i = 0; i < c.metres.size(); ++i) {
      const uint64_t t = (i + 1) * 1'000'000;
      ASSERT_TRUE(d.add(c.metres[i], t, TZStepSummary{.time = t}, 0));
    }
    ASSERT_EQ(d.smoothed().size(), 1u);
    EXPECT_FLOAT_EQ(d.smoothed().back().metres, c.expected);
    EXPECT_EQ(d.smoothed().back().time, 2'000'000u);
  }
}

// 50 m for six summaries 2.56 s apart, then a metre more at each. The smoothed values are 50 up
// to the fifth summary's, 50.33 at the eighth and 51 at the ninth (placed at the sixth), a rise of
// 1 m over 10.24 s: the ninth opens a climb, unless its elevation is over 0.5 s old by then.
TEST(FlightDetector, AStaleElevationBufferIsNotFollowed) {
  struct Case {
    uint64_t lag;
    bool opens;
  };
  for (const Case c : {Case{0, true}, Case{500'000, true}, Case{500'001, false}}) {
    TZFlightDetector d;
    for (int k = 1; k <= 9; ++k) {
      const uint64_t t = k * 2'560'000ull;
      const float metres = 50.0f + static_cast<float>(std::max(0, k - 6));
      const uint64_t now = k == 9 ? t + c.lag : t;
      ASSERT_TRUE(d.add(metres, t, TZStepSummary{.time = now}, 0));
      if (k == 8) ASSERT_EQ(d.segment().direction(), TZFloorSegment::kNone);
    }
    EXPECT_FLOAT_EQ(d.smoothed().back().metres, 51.0f);
    EXPECT_EQ(d.segment().direction(), c.opens ? TZFloorSegment::kUp : TZFloorSegment::kNone)
        << c.lag;
  }
}

TEST(FlightDetector, ATimeThatDoesNotAdvanceClearsBothBuffers) {
  TZFlightDetector d;
  const TZStepSummary first{.time = 1'000'000, .count = 3};
  ASSERT_TRUE(d.add(10, 1'000'000, first, 0));
  const TZStepSummary same{.time = 1'000'000, .count = 4};
  EXPECT_FALSE(d.add(10, 2'000'000, same, 0));
  EXPECT_TRUE(d.stepHistory().empty());
  // Cleared, the buffers take any time again.
  EXPECT_TRUE(d.add(10, 500'000, TZStepSummary{.time = 3'000'000}, 0));
  EXPECT_EQ(d.stepHistory().size(), 1u);
}

TEST(ClimbTracker, ClimbsWithStepsCountAndLevelWalkingDoesNot) {
  TZClimbTracker c;
  float height = 0;
  int32_t steps = 0;
  uint64_t t = 0;
  for (int i = 0; i < 20; ++i, t += 2'560'000, steps += 5) c.add(height, steps, t);
  EXPECT_EQ(c.ascended(), 0u);
  for (int i = 0; i < 24; ++i, t += 2'560'000, steps += 5) c.add(height += 0.43f, steps, t);
  // 10.3 m, credited in rises of more than 2 m over the slow average.
  EXPECT_GE(c.ascended(), 800u);
  EXPECT_LE(c.ascended(), 1040u);
  EXPECT_EQ(c.state(), 1);
  EXPECT_NEAR(c.rate(), 43 / 2.56, 2);
}

TEST(ClimbTracker, ARiseWithoutStepsIsCreditedAfterElevenFurtherValues) {
  TZClimbTracker c;
  uint64_t t = 0;
  const auto add = [&](float height) { c.add(height, 0, t += 2'560'000); };
  add(0);
  add(0.1f);  // Level from unknown.
  add(0.2f);  // Climbing: 0.1 m waits, as no step came with it.
  for (int i = 1; i <= 10; ++i) add(0.2f);
  EXPECT_EQ(c.ascended(), 0u) << "ten further values";
  add(0.2f);
  EXPECT_EQ(c.ascended(), 10u) << "the eleventh credits 0.1 m";
}

}  // namespace
}  // namespace tz
