// The fixture of the camera-module scenarios: a camera board (174 unless the scenario names
// another) with the camera_modules image, the harness's steps over the debug agent, and the
// placement of chip models on the board's buses, rails and links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/camera_power.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"
#include "vrn/wire/debug.h"

namespace modules_test {

class ModuleScenario : public rig::Scenario {
 protected:
  explicit ModuleScenario(uint32_t board_number = rig::CameraBoard::kPlatformId)
      : camera(board, "camera_modules", Settings(board_number)) {}

  static rig::VrnHost::Settings Settings(uint32_t board_number) {
    rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
    settings.platform_id = board_number;
    return settings;
  }

  /// Boots, and lets the buses' tasks finish their first reset.
  void Boot() {
    camera.Boot();
    board.RunFor(std::chrono::milliseconds(20));
    steps_.FindHarness();
  }
  /// Runs a step of the harness and answers its result.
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

}  // namespace modules_test
