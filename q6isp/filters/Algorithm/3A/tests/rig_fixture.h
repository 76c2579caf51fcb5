// The fixture of the 3A test image's own scenarios: board 174 with the image, driven in lock step
// (lock_step_host.h).
#pragma once

#include "q6isp/filters/Algorithm/3A/tests/lock_step_host.h"
#include "rig/testing/scenario.h"

namespace test3a {

class RigScenario : public rig::Scenario, protected LockStepHost {
 protected:
  RigScenario() : LockStepHost(board) {}
};

}  // namespace test3a
