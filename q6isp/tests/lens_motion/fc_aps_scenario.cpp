// The focus position system in closed loop on an AD5844, with the board's focus record: the
// automatic run mode's end-stop search at rest, a target reached and read back, and the search
// timing out on a shaken module, which falls back to the open loop. The chip model has neither
// ringing control nor a mechanical stop: the search's full-drive first command would ring the
// module's 70 Hz, Q 20 resonance past the Hall range (which the saturation check rightly
// refuses), so the search runs on the damped lens that ringing control gives, and the loop on
// the resonance its controller was designed for.
#include <bit>
#include <cmath>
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
  ASSERT_EQ(Step("fcapslog", 0), 0u);
  ASSERT_EQ(Step("fcapspos", 25600), 0u);
  (void)Step("fcapsmot", 30, 1000, 0);
  // Each sample went into the switched-on log, in time order, with its target and run mode.
  const uint64_t samples = Step("fcapslog", 1);
  EXPECT_GE(samples & 0xFFFF, 20u);
  EXPECT_EQ((samples >> 16) & 0xFFFFFFFF, 25600u);
  EXPECT_EQ((samples >> 48) & 0x7FFF, kClosedLoop);
  EXPECT_EQ(samples >> 63, 0u) << "time codes rise";
  EXPECT_NEAR(chip.Position().focus, 100.0, 0.5);
  EXPECT_NEAR(static_cast<double>(static_cast<int64_t>(Step("fcapsget", 0))), 25600.0, 128.0);

  // The stability monitor watching the held target (scheme 2) while the device moves prints
  // nothing unless asked to.
  ASSERT_EQ(Step("fcapscor", 2), 0u);
  (void)Step("fcapsmot", 200, 1300, 0);
  for (const char* line : {"SS DSIABLED", "Estimate skipped", "SS VALID"}) {
    EXPECT_EQ(log().find(line), std::string::npos) << line;
  }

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

/// The module's resonance measured from a drive step and its gain from a 10 Hz sine, judged by
/// the plant's own figures: f0 within 2 Hz, Q within 20 % (the step response's 400 ms and the
/// Fourier bins of 0.24 Hz), the gain |G(j 2π 10 Hz)| µm a drive code over the record's
/// sensitivity within 10 %. An overdamped lens has no resonance to report: zeros, not NaN.
TEST_F(ApsClosedLoop, PlantIdentificationMeasuresTheResonance) {
  const auto field = [this](uint64_t k) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("fcapsid", k)));
  };
  EXPECT_EQ(Step("fcapsid", 0), 0u) << "status";
  for (uint64_t k = 1; k <= 7; ++k) EXPECT_TRUE(std::isfinite(field(k))) << k;

  constexpr double kF0 = 70, kQ = 20;
  chip.SetPlant(kFocus, {.f0Hz = kF0, .q = kQ, .gain = 1.0, .sagUmPerG = 0.0});
  EXPECT_EQ(Step("fcapsid", 0), 0u) << "status";
  EXPECT_NEAR(field(1), kF0 * 256, 2 * 256);
  EXPECT_NEAR(field(2), kQ * 256, 0.2 * kQ * 256);
  const double r = 10 / kF0;
  const double magnitude = 1 / std::sqrt((1 - r * r) * (1 - r * r) + (r / kQ) * (r / kQ));
  const double umPerCode = module.sensitivityUmPerMa / rig::camera::kAd584xCountsPerMa;
  const double gain = magnitude * umPerCode / module.sensitivityUmPerMa * 256;
  EXPECT_NEAR(field(3), gain, 0.1 * gain);
}

}  // namespace
