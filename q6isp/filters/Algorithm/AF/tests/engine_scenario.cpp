// The focus engine in the capture loop: a one-shot scan with its peak prediction, judged by the
// lens model and the scene's in-focus position.
#include <chrono>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "q6isp/wire/host_metadata.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kFrame = 33'333us;
constexpr auto kMidExposure = 5ms;

class EngineLoop : public rig::Scenario {
 protected:
  void Start(double inFocus) {
    rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = inFocus, .contrast = 64, .meanLuma = 128});
    rig.Boot();
    ASSERT_NE(rig.Step("afattach"), 0u);
    ASSERT_NE(rig.Step("mkfocus", 1) & focus_test::made::kAF, 0u);
    ASSERT_NE(Frame() & focus_test::posted::kResult, 0u);
  }
  uint64_t Frame() {
    const uint64_t posted = rig.Frame(frame++, kMidExposure);
    board.RunFor(kFrame);
    return posted;
  }
  const q6isp::wire::sCIspMetaDataSharedAF& Section() {
    return *reinterpret_cast<const q6isp::wire::sCIspMetaDataSharedAF*>(rig.exchange().afSection);
  }

  rig::Board board;
  focus_test::FocusRig rig{board};
  uint32_t frame = 0;
};

TEST_F(EngineLoop, PeakPredictionPutsTheLensAtTheParabolasIntegerVertex) {
  // Scores at 96, 128 and 160 in the ratio of exp(-(L - 142)^2 / 3200): A = 1,180,192 and
  // B = 14,760,416 for the steps' differences, so x = 5 and the lens goes to 128 + 28 / 2 = 142.
  Start(142);
  ASSERT_EQ(rig.Step("peakpred", 0, 1), 0u);  // After the channel started, which clears it.
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  bool scanning = false;
  for (int i = 0; i < 60; ++i) {
    Frame();
    scanning = scanning || Section().focusStatus == 1u;
    if (scanning && Section().focusStatus == 0u) break;
  }
  ASSERT_TRUE(scanning);
  EXPECT_EQ(Section().bestScanPos, 142);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NEAR(rig.LensIn(0us), 142.0, 1.0) << "the lens model's logical position";
}

}  // namespace
