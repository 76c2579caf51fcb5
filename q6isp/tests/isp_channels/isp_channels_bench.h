// Board 174 with the channel test image, as its benchmarks board it: booted until the harness
// answers, with the host's camera client on "IO" and the harness's steps over the debug agent.
// The multi-scale back end takes its one-time set-up at once, as in the scenarios.
#pragma once

#include <cstdint>
#include <string_view>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/support/camera_image_scenario.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace channels_test {

class BenchBoard {
 public:
  BenchBoard() {
    camera_.configuration().OnGo(test_support::kMsBESetupSource,
                                 [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(kReady);
    steps_.FindHarness();
  }

  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  rig::CameraClient& client() { return client_; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

}  // namespace channels_test
