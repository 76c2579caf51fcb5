// The back-end scaler and warp driver as the board's models see it: its register writes on a
// shadow and its buffers (checked in the image against words worked out by hand), and the warp
// and sensor co-processors it loads, starts and stops.
#include <regex>
#include <string>
#include <vector>

#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::HasSubstr;
using testing::Not;

class IspEngineWarp : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  /// The two bus addresses that a log line of `prefix` gives.
  std::pair<uint64_t, uint64_t> Planes(const std::string& prefix) {
    std::smatch match;
    const std::regex line(prefix + " 0x([0-9a-f]+) 0x([0-9a-f]+)\n");
    if (!std::regex_search(log(), match, line)) ADD_FAILURE() << "no line " << prefix;
    return {std::stoull(match[1], nullptr, 16), std::stoull(match[2], nullptr, 16)};
  }
  /// An NV12 picture of `width` x `height` whose lines lie `stride` apart in two planes.
  std::vector<uint8_t> Nv12(std::pair<uint64_t, uint64_t> planes, uint32_t width, uint32_t height,
                            uint32_t stride) {
    std::vector<uint8_t> picture;
    for (uint32_t y = 0; y < height * 3 / 2; ++y) {
      const uint64_t row = y < height ? planes.first + uint64_t{y} * stride
                                      : planes.second + uint64_t{y - height} * stride;
      const std::span<std::byte> bytes = board.bus().Bytes(row, width);
      for (std::byte b : bytes) picture.push_back(std::to_integer<uint8_t>(b));
    }
    return picture;
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(IspEngineWarp, TheDriverProgramsTheBlockAndRunsTheCoprocessorsWhileItLives) {
  Run(Job::kBesDriver);
  EXPECT_THAT(log(), HasSubstr(": ok\n"));
  EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  // Unsupported scaler numbers and one-plane warps are reported.
  for (const char* text : {"EnableScaler(): Scaler 2 is not supported in Q8's BES.",
                           "SetScalerVertNumTap(): Scaler 2 is not supported in Q8's BES.",
                           "SetupWarpConfig(): Scaler 5 is not supported in Q8's BES.",
                           "Does not support 1 plane for Faskel WARP", "Invalid passId: 2",
                           "Invalid numPass: 3, not initialized"}) {
    EXPECT_THAT(log(), HasSubstr(text));
  }
  // The first driver loaded both images and started both processors once; the second driver
  // loaded nothing; power-off and resume restarted the warp processor; the last driver stopped
  // both.
  const rig::camera::BackEndScaler& back_end = camera.back_end();
  EXPECT_EQ(back_end.warp().starts(), 2u);
  EXPECT_EQ(back_end.sensor().starts(), 1u);
  EXPECT_FALSE(back_end.warp().running());
  EXPECT_FALSE(back_end.sensor().running());
  // The images are opaque: most of their words are not 0, and what lies beyond them was cleared.
  auto nonzero = [](rig::Storage& memory, uint32_t first, uint32_t end) {
    unsigned count = 0;
    for (uint32_t offset = first; offset < end; offset += 4) count += memory.Peek32(offset) != 0;
    return count;
  };
  EXPECT_GT(nonzero(camera.back_end().warp_memory(), 0, 2'940), 700u);
  EXPECT_GT(nonzero(camera.back_end().sensor_memory(), 0, 1'784), 400u);
  EXPECT_EQ(nonzero(camera.back_end().warp_memory(), 2'940, 4'092), 0u);
}

}  // namespace
