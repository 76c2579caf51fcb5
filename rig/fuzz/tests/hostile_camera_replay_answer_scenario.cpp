// When the host's replay command on streaming channel 0 is answered, on board 174. A replay of
// stored frames runs from files that the host serves; one that runs its frames once is answered
// after its last frame, and one that loops back has no last frame, so it is answered at once.
// Deferred as the other is, a looping replay's command once held the controller, and every host
// command after it, for as long as the replay ran.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

constexpr uint32_t kFrames = 2;
constexpr char kName[] = "stored";

class HostileCameraReplayAnswer : public rig::HostileCameraFixture {
 protected:
  /// The files "stored-0.meta", "stored-0.raw" … of a replay of `kFrames` frames named "stored".
  void StoreFrames() { StoreReplayFrames(kName, kFrames); }

  /// The replay command for the stored frames; its answer, and how long it took in board time.
  std::pair<Status, rig::Duration> Replay(bool loopback) {
    const rig::Time sent = board.now();
    const Status status = ReplayFiles(kName, kFrames, loopback);
    return {status, board.now() - sent};
  }

  /// Each frame replayed from a record of no version says so.
  static constexpr char kReplayedFrame[] = "Metadata version not matching, input(0)";
};

TEST_F(HostileCameraReplayAnswer, ALoopingReplayOnTheStreamingChannelIsAnsweredAtOnce) {
  StoreFrames();
  const auto [status, took] = Replay(/*loopback=*/true);
  EXPECT_EQ(status, Status::kDone);
  EXPECT_LT(took, 100ms);
  // The replay runs on after the answer, frame after frame.
  board.RunFor(50ms);
  EXPECT_NE(log().find(kReplayedFrame), std::string::npos);
  // The loop outlasts a stop; it ends at the first file the host no longer serves, and the main
  // job's channel then streams from its sensor.
  camera.back_channel().files().clear();
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
