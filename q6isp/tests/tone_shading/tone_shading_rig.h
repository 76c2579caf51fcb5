// Board 174 with the tone and shading image, for the scenarios and the benchmarks: the image
// booted to its ready line, and the harness's steps over the debug agent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/tone_shading/tone_shading.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace tone_test {

class ToneShadingRig {
 public:
  explicit ToneShadingRig(rig::Board& board) : camera(board, kImageName) {}

  void Boot() {
    camera.Boot();
    host.AwaitLog(kReady);
    steps_.FindHarness();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

}  // namespace tone_test
