// Board 174 with the vision test image, for its scenarios: the camera board with the neural
// engine's peer on the media bus, the back channel's host, the host's camera client, the debug
// agent's client and the harness's steps over it, and the frames' clock at 30 a second of virtual
// time. Other models that a scenario needs are added by its own fixture on `board` and `camera`.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_peer.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace vision_test {

/// Frames come 30 a second of virtual time.
inline constexpr int64_t kFramesPerSecond = 30;

class VisionScenario : public rig::Scenario {
 protected:
  /// Boots the image and waits until its graph is built, the controller is on and the harness
  /// answers.
  void Boot() {
    camera.Boot();
    client.AwaitReady();
    host.AwaitLog(kReady);
    steps_.FindHarness();
  }
  /// Opens the neural engine's endpoint through the host's command; answers its status.
  q6isp::wire::Status OpenLink() { return engine.Endpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET); }
  q6isp::wire::Status CloseLink() {
    return engine.Endpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_UNSET);
  }
  /// Runs a step of the harness and answers its result.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  /// Frame `n`'s time, frame 0 coming at `first`.
  static rig::Time FrameTime(rig::Time first, uint64_t n) {
    constexpr int64_t kSecond = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    return first + std::chrono::nanoseconds(kSecond * static_cast<int64_t>(n) / kFramesPerSecond);
  }
  /// Runs the board until frame `n` after `first` is due.
  void RunToFrame(rig::Time first, uint64_t n) {
    const rig::Time due = FrameTime(first, n);
    if (due > board.now()) board.RunFor(due - board.now());
  }

  rig::CameraBoard camera{board, kImageName};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::camera::BackChannelHost& back_channel = camera.back_channel();
  rig::NeuralEnginePeer engine{camera, client};
  rig::DebugClient debug{host};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace vision_test
