// Board 174 with the lens-and-motion test image, for its scenarios: the camera board, the debug
// agent's client and the harness's steps over it. Models that a scenario needs (the hub peer, the
// actuators) are added by the scenario's own fixture on `board` and `camera`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace lens_motion {

inline constexpr char kImage[] = "lens_motion";

class LensMotionScenario : public rig::Scenario {
 protected:
  /// Boots the image and waits until its graph is built and the harness answers.
  void Boot() {
    camera.Boot();
    host.AwaitLog(kReady);
    steps_.FindHarness();
  }
  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera{board, kImage};
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace lens_motion
