// Board 174 with the graph test image, for its scenarios: the camera board, the back channel's
// host, the host's camera client, and the debug agent's client with the harness's steps over it.
// The rig's models of the peer window (PMU, PMP and id-clear registers) are the board's; a
// scenario reaches them, and the configuration block's SIF queues, through `camera`.
#pragma once

#include <string>
#include <string_view>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace graph_test {

class GraphScenario : public rig::Scenario {
 protected:
  /// Boots the image and waits until its rows have built, the controller is on and the harness
  /// answers.
  void Boot() {
    camera.Boot();
    client.AwaitReady();
    host.AwaitLog(kReady);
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

}  // namespace graph_test
