// The fixture of the tone and shading image's scenarios: the image's rig (tone_shading_rig.h) on
// a scenario's board.
#pragma once

#include "q6isp/tests/tone_shading/tone_shading_rig.h"
#include "rig/testing/scenario.h"

namespace tone_test {

class ToneShadingScenario : public rig::Scenario, protected ToneShadingRig {
 protected:
  ToneShadingScenario() : ToneShadingRig(board) {}
};

}  // namespace tone_test
