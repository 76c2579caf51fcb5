// The fixture of the focus test image's scenarios: the focus rig (focus_rig.h) on a scenario's
// board.
#pragma once

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "rig/testing/scenario.h"

namespace focus_test {

class FocusScenario : public rig::Scenario, protected FocusRig {
 protected:
  explicit FocusScenario(uint32_t board_number = rig::CameraBoard::kPlatformId)
      : FocusRig(board, board_number) {}
};

}  // namespace focus_test
