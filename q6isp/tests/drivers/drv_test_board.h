// The fixture of the driver test image's scenarios: board 174 with the image, and the steps of its
// harness called over the debug agent.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"
#include "vrn/wire/debug.h"

/// The image whose harness the scenarios drive; the front-end image repeats some of them.
#ifndef DRV_TEST_IMAGE
#define DRV_TEST_IMAGE "camera_drivers"
#endif

namespace drv_test {

class DriverScenario : public rig::Scenario {
 protected:
  /// Boots, and lets the buses' tasks finish their first reset.
  void Boot() {
    camera.Boot();
    board.RunFor(std::chrono::milliseconds(20));
    harness_ = debug.Find(kHarnessName)->handle;
  }
  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    if (harness_ == 0) harness_ = debug.Find(kHarnessName)->handle;
    debug.Call(vrn::wire::DebugCommand::kSpecialFn,
               vrn::wire::DebugSpecialFn{harness_, {StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host.AwaitLog(mark);
    const size_t at = log().find(" = ", log().find(mark));
    return std::stoull(log().substr(at + 3), nullptr, 16);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera{board, DRV_TEST_IMAGE};
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};

 private:
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

}  // namespace drv_test
