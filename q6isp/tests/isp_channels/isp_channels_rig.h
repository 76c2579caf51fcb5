// Board 174 with the channel test image, for its scenarios: the camera board with its rails, the
// host's camera client on "IO", the back channel's host, and the debug agent's client with the
// harness's steps over it. Boot() waits until power-on has made the channel controller.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace channels_test {

class ChannelsScenario : public rig::Scenario {
 protected:
  /// Boots the image and waits until "ISP" is on with its channel controller and the harness
  /// answers; without a channel controller the scenario ends with the boot's log.
  void Boot() {
    camera.Boot();
    client.AwaitReady();
    board.RunUntil(
        [&] {
          return log().find(kReady) != std::string::npos ||
                 log().find(kNotBuilt) != std::string::npos;
        },
        std::chrono::seconds(10), "the channel image's power-on");
    ASSERT_EQ(log().find(kNotBuilt), std::string::npos) << log();
    steps_.FindHarness();
  }
  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera{board, kImageName};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back_channel = camera.back_channel();
  rig::DebugClient debug{host};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace channels_test
