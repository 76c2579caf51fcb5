// The camera's images beside the neural engine's real image on board 174, for the scenarios of
// their link: the real camera image with the wide camera before the grey card (the core line's
// fixture), or the vision test image with its harness; each with the engine's image on the same
// board, the media bus between them (rig::EngineLink: door-bells, snoop, the engine model's canned
// outputs and stalled call) and the engine's debug agent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/engine_link.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace engine_test {

/// The built-in networks that the AI camera sets up, in its order, with the description versions
/// that its resources expect of them.
struct Network {
  uint32_t program;
  uint32_t version;
};
inline constexpr Network kNetworks[] = {
    {9, 0x1080700}, {10, 0x1030700}, {11, 0x1030700}, {12, 0x1010703}, {13, 0x1040000}};

/// The real camera image and the engine's.
class RealImageWithEngine : public core_test::CoreScenario {
 protected:
  /// Boots both images and opens the link.
  void BootBoth() {
    ASSERT_NO_FATAL_FAILURE(Boot());
    link.Boot();
    ASSERT_NO_FATAL_FAILURE(StartSystem());
    ASSERT_TRUE(link.Open());
  }

  rig::EngineLink link{camera, client};
};

/// The vision test image, its harness, and the engine's image.
class VisionWithEngine : public rig::Scenario {
 protected:
  void BootBoth() {
    camera.Boot();
    client.AwaitReady();
    host.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
    link.Boot();
    ASSERT_TRUE(link.Open());
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera{board, vision_test::kImageName};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back_channel = camera.back_channel();
  rig::DebugClient debug{host};
  rig::EngineLink link{camera, client};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace engine_test
