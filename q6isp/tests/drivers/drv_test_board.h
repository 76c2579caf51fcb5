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

/// Runs the harness's steps over the debug agent, each answered by its "STEP <n>" line.
class HarnessSteps {
 public:
  HarnessSteps(rig::VrnHost& host, rig::DebugClient& debug) : host_(host), debug_(debug) {}

  uint64_t Run(std::string_view name, uint64_t a, uint64_t b, uint64_t c) {
    if (harness_ == 0) harness_ = debug_.Find(kHarnessName)->handle;
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host_.AwaitLog(mark);
    const std::string& text = host_.log().text();
    const size_t at = text.find(" = ", text.find(mark));
    return std::stoull(text.substr(at + 3), nullptr, 16);
  }
  /// Once the image has booted.
  void FindHarness() { harness_ = debug_.Find(kHarnessName)->handle; }

 private:
  rig::VrnHost& host_;
  rig::DebugClient& debug_;
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

class DriverScenario : public rig::Scenario {
 protected:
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

  rig::CameraBoard camera{board, DRV_TEST_IMAGE};
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};

 private:
  HarnessSteps steps_{host, debug};
};

}  // namespace drv_test
