// The stabiliser model in the lens-and-motion image: the controller table as the selection and
// the calibration apply it, the names the model reports, and the electrostatic-oscillation
// detector on a module that oscillates against its end stop.
#include <string>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"

namespace {

class StabiliserModel : public lens_motion::LensMotionScenario {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_NE(Step("stmnew"), 0u);
  }
};

/// The load parameter set of each controller value (X), or -1 for a fixed pair.
int LoadSetOf(int controller) {
  static constexpr int kSets[] = {0, 2, 20, 20, 20, 10, 10, 14, 14, 18, 18, 22, 23, 24, 25, 26, 27};
  return controller >= 9 && controller <= 25 ? kSets[controller - 9] : -1;
}

TEST_F(StabiliserModel, SelectionFollowsTheControllerTable) {
  for (int controller = 0; controller < 28; ++controller) {
    const uint64_t r = Step("stmsel", static_cast<uint64_t>(controller));
    const bool load = LoadSetOf(controller) >= 0;
    EXPECT_EQ(r & 0xFF, load ? 1u : 0u) << controller;
    EXPECT_EQ(r >> 8 & 0xFF, static_cast<uint64_t>(controller)) << controller;
    EXPECT_EQ(r >> 16 & 0xFF, controller >= 20 && controller <= 25 ? 1u : 0u) << controller;
  }
}

TEST_F(StabiliserModel, InfoNamesTheLoadSetsOrTheFixedPair) {
  Step("stmsel", 1);
  Step("stminfo");
  EXPECT_NE(log().find("  controller [x]: LQGv15\n"), std::string::npos);
  EXPECT_NE(log().find("  controller [y]: LQGv15\n"), std::string::npos);
  Step("stmsel", 10);
  Step("stminfo");
  EXPECT_NE(log().find("  controller [x]: TLR_BRACKEL_MTM_C4_X\n"), std::string::npos);
  EXPECT_NE(log().find("  controller [y]: TLR_BRACKEL_MTM_C4_Y\n"), std::string::npos);
  EXPECT_NE(log().find("Initializing X-axis controller with NVM params:\n"), std::string::npos);
  EXPECT_NE(log().find("Initializing Y-axis controller with NVM params:\n"), std::string::npos);
  // A load selection leaves the fixed pair where it was.
  Step("stmsel", 27);
  Step("stminfo");
  Step("stmsel", 30);
  Step("stminfo");
  EXPECT_NE(log().find("  controller [x]: LQGv14\n"), std::string::npos);
}

TEST_F(StabiliserModel, CalibrationSelectsTheAlternativeFirstOnlyBelow26) {
  // controllerAlt 26: only `controller` (5) is selected, no inner-loop set is copied.
  uint64_t r = Step("stmcal", 5, 26);
  EXPECT_EQ(r & 0xFF, 5u);
  EXPECT_EQ(r >> 16 & 0xFFFF, 0u);
  // controllerAlt 20 (an inner-loop set) first: its inner-loop parameters are kept, then 5 runs.
  r = Step("stmcal", 5, 20);
  EXPECT_EQ(r & 0xFF, 5u);
  EXPECT_EQ(r >> 8 & 0xFF, 0u) << "5 does not run with the inner loop";
  EXPECT_EQ(r >> 16 & 0xFF, 1u);
  EXPECT_EQ(r >> 24 & 0xFF, 1u);
  // A negative alternative is below 26 too: it selects the default pair, whose load sets have
  // no inner loop, and then `controller`.
  r = Step("stmcal", 21, static_cast<uint64_t>(-3));
  EXPECT_EQ(r & 0xFF, 21u);
  EXPECT_EQ(r >> 8 & 0xFF, 1u);
}

/// Over the end-stop band (19200 = 23040 - 3840) the 50 Hz error's energy, 276 a step against
/// 240, and the position's 12 crossings in 600 steps (7 confirm) are an oscillation.
TEST_F(StabiliserModel, AnOscillationAgainstTheStopIsDetectedOnceASection) {
  Step("stmcal", 0, 26);
  const uint64_t r = Step("stmes", 1, 0);
  EXPECT_NE(r & 1u << 4, 0u) << "state 4 was reached";
  EXPECT_EQ(r & 1u << 5, 0u) << "never state 5 without a buffer";
  EXPECT_NE(r >> 8 & 0xFF, 0u);
  EXPECT_EQ(r >> 32 & 0xFFFF, 1u) << "one oscillation";
  EXPECT_EQ(r >> 48 & 0xFFFF, 2u) << "found in the first section, which re-arms a second";
  EXPECT_NE(log().find("OisModel0: EsDetection ElectroStatic oscillation detected! Occurance 1 in "
                       "the 1 checking sections. \n"),
            std::string::npos);
  // The counters were read and cleared.
  EXPECT_EQ(Step("stmes", 0, 0) >> 32, 0u);
}

/// Near the inner band with the dynamic buffer the detector widens the buffer's +X entry by
/// 2560 once a section (7 of its 12 crossings confirm, then count again from 0) up to the
/// 7680 maximum, and checks on in state 5.
TEST_F(StabiliserModel, AnInnerBandPatternWidensTheBufferUpToItsMaximum) {
  Step("stmcal", 0, 26);
  uint64_t r = Step("stmes", 1, 3);
  EXPECT_NE(r & 1u << 5, 0u);
  EXPECT_EQ(r >> 16 & 0xFF, 2560u / 256);
  EXPECT_EQ(r >> 24 & 0xFF, 0u);
  r = Step("stmes", 5, 3);
  EXPECT_EQ(r >> 16 & 0xFF, 7680u / 256);
}

}  // namespace
