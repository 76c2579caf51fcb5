// Flicker detection through the exposure filter: channel 0 of "AE" on a grey surface under mains
// light, the detector starting on the 60 Hz hypothesis. The host's exposure section says which
// mains frequency the exposure avoids; the judge is the scene's mains frequency.
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

constexpr size_t kHostIsStable = 16;
constexpr size_t kHostFlickerFreq = 20;  ///< 16.16 Hz.
constexpr size_t kHostFlickerChanged = 24;
constexpr size_t kHostBrightness = 28;  ///< The metered scene brightness.

class FlickerScenario : public ThreeAScenario {
 protected:
  void SetUp() override { Boot(); }
  /// Mains of `hz`: the light flickers at twice that, 20 % deep.
  void Mains(double hz) { scene_.FlickerSet({.frequencyHz = 2 * hz, .depth = 0.2}); }
  static uint32_t Hz(const FrameResult& frame) {
    return (frame.HostAE<uint32_t>(kHostFlickerFreq) + 0x8000) >> 16;
  }
};

// The first frames at 10 ms (1.2 periods of 120 Hz) restart the detector; from the first step to
// two 120 Hz periods on, the moving bands of 100 Hz light halve its confidence every frame, and
// the ninth such frame switches the exposure to 50 Hz.
TEST_F(FlickerScenario, FiftyHertzMainsSwitchTheExposureTo50Hz) {
  Mains(50);
  int switched = -1;
  for (uint32_t frame = 0; frame < 40 && switched < 0; ++frame) {
    const FrameResult result = Step(0, 1);
    if (Hz(result) == 50) {
      switched = static_cast<int>(frame);
      EXPECT_EQ(result.HostAE<uint32_t>(kHostFlickerFreq), 3'276'800u);
      EXPECT_EQ(result.HostAE<uint32_t>(kHostFlickerChanged), 1u);
      EXPECT_EQ(result.HostAE<uint32_t>(kHostIsStable), 0u);
    } else {
      EXPECT_EQ(Hz(result), 60u) << "frame " << frame;
    }
    // From the first step's landing the bands move through the frame, the metering does not.
    if (frame >= 3) EXPECT_EQ(result.HostAE<uint32_t>(kHostBrightness), 201u) << "frame " << frame;
  }
  EXPECT_EQ(switched, 12) << "three restarts, one priming frame, nine banded frames";
  for (uint32_t frame = 13; frame < 43; ++frame) {
    const FrameResult result = Step(0, 1);
    EXPECT_EQ(Hz(result), 50u) << "the scene's mains frequency";
    EXPECT_EQ(result.HostAE<uint32_t>(kHostFlickerChanged), 0u);
    // Frame 12's record, two 100 Hz periods, lands at 15: on target, nothing more asked.
    if (frame < 15) continue;
    EXPECT_EQ(result.sensor.inEffect.exposure.integration, 420'000u) << "frame " << frame;
    EXPECT_EQ(result.HostAE<uint32_t>(kHostBrightness), 200u) << "frame " << frame;
    EXPECT_EQ(result.Exposure().core.status, 0) << "frame " << frame;
  }
}

TEST_F(FlickerScenario, SixtyHertzMainsNeverSwitch) {
  Mains(60);
  for (uint32_t frame = 0; frame < 300; ++frame) {
    const FrameResult result = Step(0, 1);
    ASSERT_EQ(Hz(result), 60u) << "frame " << frame;
    // The first step's record, two 120 Hz periods, stays from its landing on.
    if (frame >= 3) {
      ASSERT_EQ(result.sensor.inEffect.exposure, (scene::Exposure{700'000, 277, 256, 1250}))
          << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace test3a
