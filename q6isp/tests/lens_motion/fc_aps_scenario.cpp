// The focus position system in closed loop on an AD5844, with the board's focus record: the
// automatic run mode's end-stop search at rest, a target reached and read back, and the search
// timing out on a shaken module, which falls back to the open loop. The chip model has neither
// ringing control nor a mechanical stop: the search's full-drive first command would ring the
// module's 70 Hz, Q 20 resonance past the Hall range (which the saturation check rightly
// refuses), so the search runs on the damped lens that ringing control gives, and the loop on
// the resonance its controller was designed for.
#include <cstdint>
#include <string>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

constexpr uint64_t kAutomatic = 8;
constexpr uint64_t kClosedLoop = 1;
constexpr uint64_t kOpenLoopGravity = 6;
constexpr uint32_t kTimeoutMoving = 0xC;
constexpr auto kFocus = rig::camera::Ad584xChip::Axis::kFocus;

class ApsClosedLoop : public lens_motion::LensMotionScenario {
 protected:
  void SetUp() override {
    chip.Attach(camera.i2c_bus(0));
    Boot();
    ASSERT_EQ(Step("fcapsset"), 0u);
  }
  uint32_t Status() { return static_cast<uint32_t>(Step("fcapsst") >> 8); }
  uint64_t EndStopDone() { return Step("fcapsst") & 0xFF; }

  rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, false, module};
};

TEST_F(ApsClosedLoop, FindsTheStopAtRestHoldsATargetAndFallsBackWhenShaken) {
  // The automatic mode chooses the closed loop, which starts with the end-stop search; at rest
  // the stop is found once past sample 148.
  EXPECT_EQ(Step("fcapsmd", kAutomatic), kClosedLoop | kAutomatic << 8);
  EXPECT_GT(Step("fcapsmot", 400, 1000, 0), 0u);
  EXPECT_EQ(EndStopDone(), 1u);
  EXPECT_EQ(Status(), 0u);
  EXPECT_NE(log().find("#149: endstop detected"), std::string::npos);
  EXPECT_EQ(log().find("endstop timeout"), std::string::npos);
  EXPECT_EQ(Step("fcapsmdg") & 0xFF, kClosedLoop);

  // 100 µm: the model's lens is there 30 ms later, and the position read back says so. The loop
  // runs on the resonance its controller was designed for.
  chip.SetPlant(kFocus, {.f0Hz = 70.0, .q = 20.0, .gain = 1.0, .sagUmPerG = 0.0});
  ASSERT_EQ(Step("fcapspos", 25600), 0u);
  (void)Step("fcapsmot", 30, 1000, 0);
  EXPECT_NEAR(chip.Position().focus, 100.0, 0.5);
  EXPECT_NEAR(static_cast<double>(static_cast<int64_t>(Step("fcapsget", 0))), 25600.0, 128.0);

  // Shaken (gravity magnitude 2.2 g on average) through a new start: the search cannot find the
  // stop, times out at sample 150 with the motion bits, and the loop falls back.
  chip.SetPlant(kFocus, {.f0Hz = 70.0, .q = 0.7, .gain = 1.0, .sagUmPerG = 0.0});
  chip.Shake(1.2);
  ASSERT_EQ(Step("fcapsrst"), 0u);
  EXPECT_EQ(Step("fcapsmd", kAutomatic), kClosedLoop | kAutomatic << 8);
  (void)Step("fcapsmot", 400, 2200, 500);
  EXPECT_NE(log().find("#150: endstop timeout"), std::string::npos);
  EXPECT_EQ(Status() & kTimeoutMoving, kTimeoutMoving);
  EXPECT_EQ(Step("fcapsmdg") & 0xFF, kOpenLoopGravity);
  EXPECT_EQ(EndStopDone(), 1u);
}

}  // namespace
