// Board 174 with the graph test image, for its scenarios: the camera board, the back channel's
// host, the host's camera client, and the debug agent's client with the harness's steps over it;
// the ISP's whole register window, and in the peer window the PMP and id-clear registers with the
// ISP's power domains at kPmuBase. The configuration block's sensor-interface queue chains are
// read through `camera.configuration()`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace graph_test {

/// Where the scenarios' host places the ISP's power domains (in the peer window).
inline constexpr uint64_t kPmuBase = 0xF140'0000;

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
  rig::camera::IspWindow isp_window{board};
  rig::camera::PeerRegisters peer{board};
  rig::camera::PowerDomainUnit pmu{board, kPmuBase};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace graph_test
