// The stabiliser's target from motion, end to end: the hub's motion samples reach the lens
// controller through the motion-capture filter, a turn of the handset about x becomes a target
// through the lens's focal length, and the 1 kHz loop moves the AD5844's lens there. Judged by the
// projection computed here from the samples' own floats and by where the chip's model holds the
// lens.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/hosts/camera/hub_peer.h"
#include "rig/hosts/camera/link_doorbells.h"

namespace {

using namespace std::chrono_literals;
using Axis = rig::camera::Ad584xChip::Axis;
using Link = rig::HubPeer::Link;

constexpr uint32_t kRingSize = 16 * 1024;
constexpr uint32_t kDoorbell = 0x0D40'0020, kDoorbellValue = 0x5A;
constexpr uint64_t kMotionMode = 1;  // Motion against a held reference.
constexpr double kTurnDegrees = 0.4;

/// The target in 1/256 µm that a rotation `q` (w, x, y, z as the f32 the hub sent) gives: the
/// rotation matrix with the doubled components and each product rounded to single precision,
/// then trunc(-f R[1][2] / R[2][2]) and trunc(-f R[0][2] / R[2][2]) with f the focal length of
/// 4.5 mm in 1/256 µm.
struct Target {
  int32_t x, y;
};
Target Projected(const float q[4]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const auto f32 = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  const double x2 = f32(2 * x), y2 = f32(2 * y), z2 = f32(2 * z);
  const double xx = f32(x * x2), yy = f32(y * y2), xz = f32(x * z2), yz = f32(y * z2);
  const double wx = f32(w * x2), wy = f32(w * y2);
  const double r02 = xz - wy, r12 = yz + wx, r22 = 1 - xx - yy;
  const double focal = 294912.0 / 65536.0 * 1000.0 * 256.0;
  return {static_cast<int32_t>(std::trunc(-focal * r12 / r22)),
          static_cast<int32_t>(std::trunc(-focal * r02 / r22))};
}

class StabiliserTarget : public lens_motion::LensMotionScenario {
 protected:
  void SetUp() override {
    chip.Attach(camera.i2c_bus(0));
    for (const Axis axis : {Axis::kX, Axis::kY}) {
      chip.SetPlant(axis, {.f0Hz = 80, .q = 8, .gain = 1.0, .sagUmPerG = 0.0});
    }
    Boot();
    ASSERT_NE(Step("tgsetup", 0), 0u);
    ASSERT_EQ(Step("lcchan", 0, 1), 0u);
    ASSERT_EQ(Step("tgmotion", 1), 0u);
    ASSERT_EQ(Step("tgmode", kMotionMode), 0u);
    const uint32_t a = host.memory().Allocate(kRingSize), b = host.memory().Allocate(kRingSize);
    hub.CreateLink(Link::kMotion,
                   {.to_camera = a, .from_camera = b, .size = kRingSize, .doorbell = kDoorbell});
    ASSERT_EQ(Step("moring", uint64_t{kRingSize} << 8, uint64_t{a} << 32 | b,
                   uint64_t{kDoorbell} << 32 | kDoorbellValue),
              0u);
    ASSERT_EQ(Step("mostart"), 0u);
  }
  Target LoggedTarget() {
    const uint64_t t = Step("tglog");
    return {static_cast<int32_t>(t & 0xFFFFFFFF), static_cast<int32_t>(t >> 32)};
  }
  int32_t MeasuredX() { return static_cast<int32_t>(Step("tgpos") & 0xFFFFFFFF); }
  int32_t MeasuredY() { return static_cast<int32_t>(Step("tgpos") >> 32); }

  rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, false, module};
  rig::LinkDoorbells doorbells{camera};
  rig::HubPeer hub{camera, doorbells};
};

/// The f32 attitude of a turn of kTurnDegrees about x, as the hub sends it (w first).
Target TurnTarget() {
  const double half = kTurnDegrees / 2 * std::numbers::pi / 180;
  const float q[4] = {static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half)), 0, 0};
  return Projected(q);
}

TEST_F(StabiliserTarget, ATurnAboutXMovesTheLensToItsProjection) {
  EXPECT_EQ(Step("tgefl"), 294912u) << "4.5 mm, no drift with temperature";
  const Target expected = TurnTarget();
  EXPECT_EQ(expected.x, -8042) << "trunc(-f tan 0.4 deg) with f = 1,152,000";
  EXPECT_EQ(expected.y, 0);

  rig::MotionWorld world(board.now());
  world.Rest(100ms).Turn({1, 0, 0}, kTurnDegrees, kTurnDegrees / 0.001);
  hub.SendMotion(world, 5ms);
  board.RunFor(98ms);
  Target t = LoggedTarget();
  EXPECT_EQ(t.x, 0) << "identity samples hold the reference";
  EXPECT_EQ(t.y, 0);
  EXPECT_NEAR(chip.Position().x, 0.0, 1.0);
  // The first sample after the turn: the loop's next steps carry its projection.
  for (int ms = 0; ms < 20 && t.x == 0; ++ms) {
    board.RunFor(1ms);
    t = LoggedTarget();
  }
  EXPECT_EQ(t.x, expected.x);
  EXPECT_EQ(t.y, expected.y);
  // The loop settles the lens there. The module's controller (the 80 Hz, Q 8 design that its
  // calibration selects) leaves the last micrometre of a 31 um step after about 52 ms, as the
  // same controller on an ideal plant of that resonance does: 60 ms is where it is within 1 um.
  board.RunFor(60ms);
  const auto lens = chip.Position();
  EXPECT_NEAR(lens.x, expected.x / 256.0, 1.0);
  EXPECT_NEAR(lens.y, 0.0, 1.0);
  EXPECT_NEAR(MeasuredX(), expected.x, 256) << "code 13";
  EXPECT_NEAR(MeasuredY(), 0, 256);
  t = LoggedTarget();
  EXPECT_EQ(t.x, expected.x);
  EXPECT_EQ(t.y, expected.y);
}

/// Samples that stop for longer than 30 ms drop the target to the centre at the loop's next step;
/// the loop restarts the gap's clock there, so the samples that come back 40 ms after the last
/// one are not a gap to the target's projection: they are taken against the reference held from
/// before, and the lens goes back to the turn's projection.
TEST_F(StabiliserTarget, APauseCentresTheLensUntilTheSamplesReturn) {
  const Target expected = TurnTarget();
  rig::MotionWorld world(board.now());
  world.Rest(100ms).Turn({1, 0, 0}, kTurnDegrees, kTurnDegrees / 0.001);
  hub.SendMotion(world, 5ms);
  board.RunFor(200ms);
  ASSERT_EQ(LoggedTarget().x, expected.x);
  ASSERT_NEAR(chip.Position().x, expected.x / 256.0, 1.0);
  // The next sample is the last for 40 ms.
  const size_t sent = hub.motion_sent().size();
  while (hub.motion_sent().size() == sent) board.RunFor(1ms);
  hub.Pause(40ms);
  (void)LoggedTarget();
  board.RunFor(29ms);
  Target t = LoggedTarget();
  EXPECT_EQ(t.x, expected.x) << "30 ms without samples is no gap";
  board.RunFor(3ms);
  t = LoggedTarget();
  EXPECT_EQ(t.x, 0) << "past 30 ms the target falls to the centre";
  EXPECT_EQ(t.y, 0);
  board.RunFor(7ms);
  EXPECT_EQ(LoggedTarget().x, 0);
  EXPECT_GT(chip.Position().x, expected.x / 256.0 + 10.0) << "on its way to the centre";
  // The samples return: against the held reference, the turn's projection again.
  while (hub.motion_sent().size() == sent + 1) board.RunFor(1ms);
  board.RunFor(2ms);
  t = LoggedTarget();
  EXPECT_EQ(t.x, expected.x);
  EXPECT_EQ(t.y, expected.y);
  board.RunFor(60ms);
  EXPECT_NEAR(chip.Position().x, expected.x / 256.0, 1.0);
  EXPECT_NEAR(chip.Position().y, 0.0, 1.0);
}

}  // namespace
