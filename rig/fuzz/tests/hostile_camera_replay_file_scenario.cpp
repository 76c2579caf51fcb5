// A replay of one stored frame from files that the host holds, asked for on channel 0 while it is
// stopped, on board 174. The channel stays a replay channel: every start replays the files again,
// reading them through the back channel, and every stop of it is answered at once, since with the
// camera's devices on the dummy bus only the replay's own stop ends it. A replay of no frames
// ends it, and the main job then streams the sensor's frames again.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

/// Both files are cleared: a host-metadata record of no version and no sections, and a raw frame.
constexpr size_t kFileBytes = 16 * 1024;
constexpr char kName[] = "replay/one";
/// The replay's metadata conversion logs this once a replayed frame.
constexpr std::string_view kFrameReplayed =
    "Metadata version not matching, input(0), current(2563).";

class HostileCameraReplayFile : public rig::HostileCameraFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(rig::HostileCameraFixture::SetUp());
    auto& files = camera.back_channel().files();
    files[std::string(kName) + ".meta"] = std::vector<std::byte>(kFileBytes);
    files[std::string(kName) + ".raw"] = std::vector<std::byte>(kFileBytes);
  }

  /// A replay of `frames` frames of the numbered files named kName (one frame: no index).
  void SendReplay(uint32_t frames) { EXPECT_EQ(ReplayFiles(kName, frames), Status::kDone); }

  size_t FramesReplayed() {
    size_t count = 0;
    for (size_t at = log().find(kFrameReplayed); at != std::string::npos;
         at = log().find(kFrameReplayed, at + 1))
      ++count;
    return count;
  }
};

TEST_F(HostileCameraReplayFile, EveryStartReplaysTheFilesUntilAReplayOfNoFramesEndsIt) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  SendReplay(1);
  for (size_t start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const size_t refused = camera.back_channel().files_refused();
    EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
    ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
    EXPECT_EQ(FramesReplayed(), start);
    EXPECT_EQ(camera.back_channel().files_refused(), refused);
    const rig::Time sent = board.now();
    EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
    EXPECT_LT(board.now() - sent, 100ms);
  }
  SendReplay(0);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  EXPECT_EQ(FramesReplayed(), 3u);
}

}  // namespace
