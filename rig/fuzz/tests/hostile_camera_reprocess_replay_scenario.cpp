// Replays that a host asks for on channel 0 while its capture filter is started for reprocessed
// frames, on board 174. The filter streams no sensor frame then: each request is answered, and
// the replay waits for a channel start. A replay once prepared its frame at once, which took a
// host-metadata buffer from channel 0's pool and marked a frame in work that no frame end would
// finish: the end of reprocessing waited for it until the controller gave up, and the host never
// got the buffer back. A second request, queued behind the first, once waited for a frame too,
// and held the controller, the end of reprocessing behind it included. A loop-back replay outlives
// the end of reprocessing; the next start of reprocessing once began its frame, with the same
// wait at the end of that reprocessing. A replay of files that the host holds, left set by the
// end of reprocessing, replays them from the channel's next live start.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::CameraClient;

class HostileCameraReprocessReplay : public rig::HostileCameraFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(rig::HostileCameraFixture::SetUp());
    ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
    ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  }

  /// The replay request is answered, and within 100 ms of board time.
  void ExpectReplayAnsweredAtOnce(const sCIspCmdChReplay& replay) {
    const rig::Time sent = board.now();
    EXPECT_EQ(stream.client()
                  .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay)
                  .status,
              Status::kDone);
    EXPECT_LT(board.now() - sent, 100ms);
  }

  /// A replay of one frame from a file that the host does not have, looping or not.
  void ReplayAbsentFile(bool loopBack = false) {
    sCIspCmdChReplay replay{};
    constexpr char kName[] = "replay/absent";
    std::memcpy(replay.fileName, kName, sizeof kName);
    replay.fileArgument = 1;
    replay.loopback = loopBack ? 1 : 0;
    ExpectReplayAnsweredAtOnce(replay);
  }

  /// A replay of one frame from files that the host holds (cleared: a host-metadata record of no
  /// version and no sections, and a raw frame), looping or not.
  void ReplayHeldFiles(bool loopBack) {
    constexpr size_t kFileBytes = 16 * 1024;
    auto& files = camera.back_channel().files();
    files[std::string(kHeldName) + ".meta"] = std::vector<std::byte>(kFileBytes);
    files[std::string(kHeldName) + ".raw"] = std::vector<std::byte>(kFileBytes);
    sCIspCmdChReplay replay{};
    std::memcpy(replay.fileName, kHeldName, sizeof kHeldName);
    std::memcpy(replay.secondText, kHeldName, sizeof kHeldName);
    replay.fileArgument = 1;
    replay.loopback = loopBack ? 1 : 0;
    ExpectReplayAnsweredAtOnce(replay);
  }

  /// The replay's metadata conversion logs this once a replayed frame.
  size_t FramesReplayed() {
    constexpr std::string_view kFrameReplayed =
        "Metadata version not matching, input(0), current(2563).";
    size_t count = 0;
    for (size_t at = log().find(kFrameReplayed); at != std::string::npos;
         at = log().find(kFrameReplayed, at + 1))
      ++count;
    return count;
  }

  static constexpr char kHeldName[] = "replay/held";

  /// No frame is in work, so the end of reprocessing stops the capture filter at once, where the
  /// controller gives up after 1.5 s.
  void EndReprocessing() {
    board.RunFor(100ms);
    ExpectAnswering();
    const rig::Time sent = board.now();
    EXPECT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
    EXPECT_LT(board.now() - sent, 100ms);
    ExpectAnswering();
  }

  /// The end of reprocessing at once; the main job then takes back every buffer lent to channel 0
  /// and streams it again.
  void ExpectTheEndOfReprocessingAtOnce() {
    EndReprocessing();
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
};

TEST_F(HostileCameraReprocessReplay, AReplayDuringRawReprocessingLeavesItsStopToEndAtOnce) {
  ReplayAbsentFile();
  ExpectTheEndOfReprocessingAtOnce();
}

TEST_F(HostileCameraReprocessReplay, ASecondReplayQueuedBehindTheFirstIsAnsweredToo) {
  ReplayAbsentFile();
  ReplayAbsentFile();
  ExpectTheEndOfReprocessingAtOnce();
}

TEST_F(HostileCameraReprocessReplay,
       ALoopBackReplayLeftByReprocessingBeginsNoFrameWhenItStartsAgain) {
  ReplayAbsentFile(/*loopBack=*/true);
  EndReprocessing();
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  ExpectTheEndOfReprocessingAtOnce();
}

TEST_F(HostileCameraReprocessReplay, AReplayLeftByReprocessingReplaysItsFilesFromTheNextLiveStart) {
  for (const bool loopBack : {false, true}) {
    SCOPED_TRACE(loopBack ? "loop-back" : "once through");
    if (loopBack) ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
    const size_t before = FramesReplayed();
    ReplayHeldFiles(loopBack);
    EndReprocessing();
    EXPECT_EQ(FramesReplayed(), before);
    EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
    ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
    EXPECT_GT(FramesReplayed(), before);
    // The replay's own stop ends the channel's, well before the controller would give up on it.
    const rig::Time sent = board.now();
    EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
    EXPECT_LT(board.now() - sent, 1s);
    // A replay of no frames ends the one left set.
    sCIspCmdChReplay none{};
    std::memcpy(none.fileName, kHeldName, sizeof kHeldName);
    std::memcpy(none.secondText, kHeldName, sizeof kHeldName);
    ExpectReplayAnsweredAtOnce(none);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
