// The focus movement of a channel: a two-code move under ringing control in four sub-steps timed
// by the step timer, what the lens service and the actuator see of it, and its host report.
#include <cstdint>
#include <string>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"

namespace {

// Lens-Z states.
constexpr uint64_t kStarted = 1;
constexpr uint64_t kArrived = 2;
constexpr uint64_t kStepping = 3;
/// Where the rig's focus actuator stands at the start.
constexpr uint64_t kStart = 500;

constexpr uint64_t Sample(uint64_t before, uint64_t planned, uint64_t state, uint64_t delayUs) {
  return before | planned << 16 | state << 32 | delayUs << 40;
}

class FocusMovement : public lens_motion::LensMotionScenario {};

TEST_F(FocusMovement, ATwoCodeMoveIsFourTimedSubSteps) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  auto& timer = camera.timers();
  for (unsigned t = 0; t < 4; ++t) timer.timer(t).ClearStarts();

  ASSERT_EQ(Step("fcmove", 0x00C0FFEE, 498), 0u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Step("fcpump") & 0xFF, 1u) << "expiry " << k;
  EXPECT_EQ(Step("fcpump") & 0xFF, 0u) << "no step after the arrival";

  // The first step waits the infinity block's whole step delay; the sub-steps 95 % of a quarter
  // of it: trunc(1500 × 0.95 × 0.25) = 356.
  const uint64_t expected[] = {
      Sample(500, 499, kStarted, 1500), Sample(499, 499, kStepping, 356),
      Sample(499, 498, kStepping, 356), Sample(498, 498, kStepping, 356),
      Sample(498, 498, kArrived, 0),
  };
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Step("fclensz", 4 - k), expected[k]) << "sample " << k;

  // The actuator: 499.5, 499.0, 498.5, 498.0 (16.16) at t0, +1500, +1856, +2212 µs.
  const uint64_t positions[] = {499u << 16 | 0x8000, 499u << 16, 498u << 16 | 0x8000, 498u << 16};
  const int64_t offsetsUs[] = {0, 1500, 1856, 2212};
  const uint64_t t0 = Step("fcwrite", 0, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Step("fcwrite", k), positions[k]) << "write " << k;
    const int64_t us = static_cast<int64_t>(Step("fcwrite", k, 1) - t0) / 6;
    EXPECT_NEAR(us, offsetsUs[k], 40) << "write " << k;
  }
  EXPECT_EQ(Step("fcwrite", 4), ~0ull);

  // The timer: one-shot periods of 1,500,000 and 356,000 ns.
  size_t starts = 0;
  for (unsigned t = 0; t < 4; ++t) {
    for (const auto& start : timer.timer(t).starts()) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(start.period).count();
      EXPECT_NEAR(static_cast<double>(ns), starts == 0 ? 1.5e6 : 356e3, 1e3) << starts;
      ++starts;
    }
  }
  EXPECT_EQ(starts, 4u);

  // After the settle frames the host record holds the position, not moving, and the identifier.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Step("fcframe"), 0u);
  const uint64_t host = Step("fchost", 268);
  EXPECT_EQ(host & 0xFFFF, 498u);
  EXPECT_EQ((host >> 16) & 0xFF, 0u);
  EXPECT_EQ(host >> 32, 0x00C0FFEEu);
  // A section that would end past the record's plane is not written.
  EXPECT_EQ(Step("fchost", 1000) & 0xFFFFFF, 0u);

  // A five-code move is one step with the macro block's step delay (1000 µs).
  ASSERT_EQ(Step("fcmove", 7, 503), 0u);
  EXPECT_EQ(Step("fclensz"), Sample(498, 503, kStarted, 1000));
  EXPECT_EQ(Step("fcpump") & 0xFF, 1u);
  EXPECT_EQ(Step("fclensz"), Sample(503, 503, kArrived, 0));
  EXPECT_EQ(Step("fcwrite", 0), 503u << 16);
  EXPECT_EQ(Step("fcwrite", 1), ~0ull);
}

TEST_F(FocusMovement, AnActuatorWokenWhereItStandsStaysThere) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // In standby at 500, asked for 500: woken (1 ms), then one step to 500 itself.
  ASSERT_EQ(Step("fcmove", 5, kStart, 1), 0u);
  EXPECT_EQ(Step("fclensz"), Sample(kStart, kStart, kStarted, 1000));
  EXPECT_EQ(Step("fcpump") & 0xFF, 1u);
  EXPECT_EQ(Step("fcwrite", 0), uint64_t{kStart} << 16);
  EXPECT_EQ(Step("fcwrite", 1), ~0ull);
  EXPECT_EQ(Step("fclensz"), Sample(kStart, kStart, kArrived, 0));
}

TEST_F(FocusMovement, AnActuatorAnsweringWithoutTheDoneBitIsAskedAgain) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // A non-zero answer without bit 0 has not completed either: asked 100 times, logged.
  const uint64_t park = Step("fcpark", 2);
  EXPECT_EQ(park >> 16, 100u);
  EXPECT_EQ(park & 0xFF, 1u) << "the step timer is free again";
  EXPECT_NE(log().find("Standby not completed after 100 calls"), std::string::npos);
}

TEST_F(FocusMovement, AParkEndsOnAnActuatorThatNeverReachesStandby) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // The park moves to 0, asks the actuator 100 times, logs and ends: idle, timer given back.
  const uint64_t park = Step("fcpark", 1);
  EXPECT_EQ(park >> 16, 100u);
  EXPECT_EQ((park >> 8) & 0xFF, 0u) << "FocusIdle";
  EXPECT_EQ(park & 0xFF, 1u) << "the step timer is free again";
  EXPECT_NE(log().find("Standby not completed after 100 calls"), std::string::npos);
  // The park's end: an arrival at 0 (its delay is the step's).
  EXPECT_EQ(Step("fclensz") & 0xFF'FFFF'FFFF, Sample(0, 0, kArrived, 0));
}

}  // namespace

namespace {

TEST_F(FocusMovement, OffsetSettingsComeBackAsWholeUnits) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // A limit of 2560 (10 µm in Q8) reads back as 10; the threshold 1152 (4.5) as 4; the drive step
  // 1200 unchanged; the scheme as set.
  const uint64_t back = Step("fcofs", 2560, 1200, 1152);
  ASSERT_NE(back, ~0ull) << "the step counts, margins and time-out come back as set";
  EXPECT_EQ(back & 0xFFFF, 10u);
  EXPECT_EQ((back >> 16) & 0xFFFF, 1200u);
  EXPECT_EQ((back >> 32) & 0xFFFF, 4u);
  EXPECT_EQ(back >> 48, 3u);
}

TEST_F(FocusMovement, TheBackupModeIsForcedOnlyWithThePositionSystem) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // Without the actuator's position system neither operation does anything.
  EXPECT_EQ(Step("fcbkup", 0), 0x1'00A5u);
  // With it the record forces the backup mode: the actuator stops estimating its offset.
  EXPECT_EQ(Step("fcbkup", 1), 0x0'0101u);
}

}  // namespace

namespace {

TEST_F(FocusMovement, ARequestAtThePositionInEffectHoldsAndAnOverlappingOneIsRefused) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // At the position in effect: no move, settled at once, a held sample.
  EXPECT_EQ(Step("fcreq", 1, 500, 5), 0u);
  EXPECT_EQ(Step("fclensz"), Sample(500, 500, 4, 0));
  EXPECT_EQ(Step("fcwrite", 0), ~0ull) << "the actuator was not moved";
  // A move leaves its bits pending; a request with those bits is refused and changes nothing.
  EXPECT_EQ(Step("fcreq", 1, 510, 6), 0u);
  const uint64_t started = Step("fclensz");
  EXPECT_EQ(started & 0xFF'FFFF'FFFF, Sample(500, 510, kStarted, 0));
  EXPECT_EQ(Step("fcreq", 1, 520, 7), 1u);
  EXPECT_NE(log().find("Old request not complete! 1 1"), std::string::npos);
  EXPECT_EQ(Step("fclensz"), started);
}

}  // namespace

namespace {

TEST_F(FocusMovement, AnActuatorOnlySampleTakesTheStabilisersPositionAndTheLensRecord) {
  Boot();
  ASSERT_EQ(Step("fcsetup"), 0u);
  // The stabiliser at 3 µm (768 in µm × 256); the lens record's first sample 7 goes to the
  // actuator as it stands.
  const uint64_t seen = Step("fcapsonl", 3, 7);
  EXPECT_EQ(static_cast<int32_t>(seen & 0xFFFFFFFF), 768);
  EXPECT_EQ(seen >> 32, 7u);
}

}  // namespace
