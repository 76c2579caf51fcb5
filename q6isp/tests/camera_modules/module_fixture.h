// The fixture of the camera-module scenarios: a camera board (174 unless the scenario names
// another) with the camera_modules image, the harness's steps over the debug agent, and the
// placement of chip models on the board's buses, rails and links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/drivers/drv_steps.h"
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
  }
  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    if (harness_ == 0) harness_ = debug.Find(drv_test::kHarnessName)->handle;
    debug.Call(vrn::wire::DebugCommand::kSpecialFn,
               vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host.AwaitLog(mark);
    const size_t at = log().find(" = ", log().find(mark));
    return std::stoull(log().substr(at + 3), nullptr, 16);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};

 private:
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

}  // namespace modules_test
