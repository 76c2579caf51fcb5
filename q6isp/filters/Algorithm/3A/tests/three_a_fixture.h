// The fixture of the 3A scenarios: board 174 with the 3A test image, the scene, the sensors and
// the statistics writer, stepped in lock step (lock_step_scene.h).
#pragma once

#include "q6isp/filters/Algorithm/3A/tests/lock_step_scene.h"
#include "rig/testing/scenario.h"

namespace test3a {

class ThreeAScenario : public rig::Scenario, protected LockStepScene {
 protected:
  ThreeAScenario() : LockStepScene(board) {}
};

}  // namespace test3a
