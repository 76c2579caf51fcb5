// The fixture of the scenarios that run the focus filter in the capture loop: one plane of the
// focus scene over every window, the filter made and channel 0 started by the first frame, and
// frames in lock step at 30 fps with the statistics taken at mid-exposure.
#pragma once

#include <chrono>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "q6isp/wire/host_metadata.h"
#include "rig/testing/scenario.h"

namespace focus_test {

class LoopScenario : public rig::Scenario {
 protected:
  static constexpr auto kFrame = std::chrono::microseconds(33'333);
  static constexpr auto kMidExposure = std::chrono::milliseconds(5);

  explicit LoopScenario(uint32_t board_number = rig::CameraBoard::kPlatformId)
      : rig(board, board_number) {}

  /// Boots the image over a plane in focus at `inFocus` (logical lens units) and runs the frame
  /// that wires and starts channel 0, as the graph does when the channel starts.
  void Start(double inFocus) {
    rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = inFocus, .contrast = 64, .meanLuma = 128});
    rig.Boot();
    ASSERT_NE(rig.Step("afattach"), 0u);
    ASSERT_NE(rig.Step("mkfocus", 1) & made::kAF, 0u);
    ASSERT_NE(Frame() & posted::kResult, 0u);
  }
  /// One frame; the posted:: bits.
  uint64_t Frame() {
    const uint64_t bits = rig.Frame(frame++, kMidExposure);
    board.RunFor(kFrame);
    return bits;
  }
  const q6isp::wire::sCIspMetaDataSharedAF& Section() {
    return *reinterpret_cast<const q6isp::wire::sCIspMetaDataSharedAF*>(rig.exchange().afSection);
  }

  FocusRig rig;
  uint32_t frame = 0;
};

}  // namespace focus_test
