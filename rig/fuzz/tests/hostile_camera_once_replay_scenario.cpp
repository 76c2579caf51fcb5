// A replay of several frames that does not loop, asked for on streaming channel 0, on board 174.
// It runs its frames once, from frame 0 to the last, each as the next frame of the stream, and
// its command is answered at the last frame. From files the host serves, frame k is read from the
// files numbered k; from host memory, every frame from the host's two buffers. Such a replay once
// ran its first frame only, and its command, waiting for a last frame that never came, held the
// controller and every host command after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

constexpr uint32_t kFrames = 3;
/// Frame k's host-metadata record is of version kFirstVersion + k, which the replay logs frame by
/// frame.
constexpr uint32_t kFirstVersion = 40;
constexpr char kName[] = "stored";
/// The replay's metadata conversion logs this once a replayed frame, with the record's version.
constexpr std::string_view kFrameReplayed = "Metadata version not matching, input(";

class HostileCameraOnceReplay : public rig::HostileCameraFixture {
 protected:
  void StoreFrames() { StoreReplayFrames(kName, kFrames, kFirstVersion); }
  Status ReplayFiles(uint32_t frames) { return HostileCameraFixture::ReplayFiles(kName, frames); }

  /// The versions of the records replayed so far, in the order they were replayed.
  std::vector<uint32_t> VersionsReplayed() {
    std::vector<uint32_t> versions;
    for (size_t at = log().find(kFrameReplayed); at != std::string::npos;
         at = log().find(kFrameReplayed, at + 1)) {
      versions.push_back(
          static_cast<uint32_t>(std::stoul(log().substr(at + kFrameReplayed.size(), 12))));
    }
    return versions;
  }
};

TEST_F(HostileCameraOnceReplay, FromFilesItReadsFrameZeroToTheLastAndIsAnsweredAtTheLast) {
  StoreFrames();
  const rig::Time sent = board.now();
  ASSERT_EQ(ReplayFiles(kFrames), Status::kDone);
  // Answered once the last frame is done, each frame paced a sensor frame after the one before.
  EXPECT_EQ(VersionsReplayed(), (std::vector<uint32_t>{40, 41, 42}));
  EXPECT_GE(board.now() - sent, 30ms);
  EXPECT_EQ(camera.back_channel().files_refused(), 0u);
  // Its frames ran: none is read again while the channel goes on.
  ASSERT_NO_FATAL_FAILURE(board.RunFor(200ms));
  EXPECT_EQ(VersionsReplayed().size(), kFrames);
  ExpectAnswering();
  // The files stay the channel's replay source until a replay of no frames ends it.
  ASSERT_EQ(ReplayFiles(0), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  EXPECT_EQ(VersionsReplayed().size(), kFrames);
}

// A frame whose files the host does not serve ends the replay there, and the command is answered
// then: nothing is replayed from data that was never read.
TEST_F(HostileCameraOnceReplay, AFrameTheHostDoesNotServeEndsItAndAnswersTheCommand) {
  StoreFrames();
  camera.back_channel().files().erase(std::string(kName) + "-1.meta");
  ASSERT_EQ(ReplayFiles(kFrames), Status::kDone);
  EXPECT_EQ(VersionsReplayed(), (std::vector<uint32_t>{40}));
  EXPECT_EQ(camera.back_channel().files_refused(), 1u);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  EXPECT_EQ(VersionsReplayed().size(), 1u);
}

TEST_F(HostileCameraOnceReplay, FromHostMemoryItRunsEveryFrameThenTheSensorStreamsAgain) {
  ASSERT_EQ(ReplayFromHostMemory(kFrames), Status::kDone);
  EXPECT_EQ(VersionsReplayed(), (std::vector<uint32_t>{0, 0, 0}));
  // The host's buffers are back and the replay is over: the sensor's frames reach the host again.
  ASSERT_NO_FATAL_FAILURE(ExpectStreamingAndMainJob());
  EXPECT_EQ(VersionsReplayed().size(), kFrames);
}

}  // namespace
