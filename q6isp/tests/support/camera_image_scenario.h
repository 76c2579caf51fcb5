// What the scenarios of the camera test images that build the processing graph share: board 174
// with the image, the back channel's host, the host's camera client on "IO", the debug agent's
// client with the harness's steps over it, the ISP's whole register window, and in the peer window
// the PMP and id-clear registers with the ISP's power domains at kPmuBase. The multi-scale back
// end takes its one-time set-up at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace test_support {

/// Where the scenarios' host places the ISP's power domains (in the peer window).
inline constexpr uint64_t kPmuBase = rig::CameraBoard::kPmuBase;
/// The data source that the multi-scale back end's one-time set-up starts.
inline constexpr unsigned kMsBESetupSource = 27;

class CameraImageScenario : public rig::Scenario {
 protected:
  explicit CameraImageScenario(std::string image) : camera{board, std::move(image)} {
    // The multi-scale back end takes its set-up at once: its busy bits stay 0.
    camera.configuration().OnGo(kMsBESetupSource,
                                [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
  }

  /// Boots the image and waits until the controller is on and the image has logged `ready` or
  /// `failed` (`what` names the wait); `failed` ends the scenario with the boot's log.
  void BootUntil(std::string_view ready, std::string_view failed, const char* what) {
    camera.Boot();
    client.AwaitReady();
    board.RunUntil(
        [&] {
          return log().find(ready) != std::string::npos || log().find(failed) != std::string::npos;
        },
        std::chrono::seconds(10), what);
    ASSERT_EQ(log().find(failed), std::string::npos) << log();
    steps_.FindHarness();
  }
  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }
  /// Whether the log holds `text`. The image's lines come over the terminal channel, whose
  /// door-bell is served apart from the reply's, so a line logged before a reply can come after it:
  /// a line is waited for up to 10 ms, and as long for one that must not come.
  bool Logged(std::string_view text) {
    const auto found = [&] {
      host.DrainLogBuffer();
      return log().find(text) != std::string::npos;
    };
    return board.TryRunUntil(found, std::chrono::milliseconds(10));
  }

  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back_channel = camera.back_channel();
  rig::DebugClient debug{host};
  rig::camera::IspWindow& isp_window = camera.isp_window();
  rig::camera::PeerRegisters& peer = camera.peer();
  rig::camera::PowerDomainUnit& pmu = camera.power_domains();

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace test_support
