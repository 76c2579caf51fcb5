// The fixture of the focus test image's scenarios: board 174 (or another the scenario names) with
// the image, and the steps of its harness over the debug agent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace focus_test {

class FocusScenario : public rig::Scenario {
 protected:
  explicit FocusScenario(uint32_t board_number = rig::CameraBoard::kPlatformId)
      : camera(board, "q6isp_focus", Settings(board_number)) {}

  static rig::VrnHost::Settings Settings(uint32_t board_number) {
    rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
    settings.platform_id = board_number;
    return settings;
  }

  void Boot() {
    camera.Boot();
    host.AwaitLog(kReady);
    steps_.FindHarness();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace focus_test
