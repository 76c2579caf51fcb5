// The front camera's start and stop, on board 174 with channel 0 streaming.
//
// The front camera's sensor interface is not the one its channel number names. Its frames reach
// its statistics engine only since the frame record names the interface they stream from:
// before, the statistics filter routed the interface of the channel's number, which carries none
// of the front's frames, so it waited for every frame's statistics, the capture line waited out
// each hand-over to it and armed late, and the channel's stop waited out the statistics filter's
// own stop deadline (320 ms).
//
// A channel start also stops the channel's tone-mapping filter while its enables are clear; that
// filter has no channels of its own, and a channel stop sent to it was refused and logged as a
// time-out at every start.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

class HostileCameraFrontStop : public rig::HostileCameraFixture {
 protected:
  /// The front's statistics engine: the second of the two (channel 0 has the first).
  static constexpr unsigned kFrontPipe = 1;
  /// Four frame times of the front camera's 30 frames a second: the capture's stop ends at the
  /// next frame start, and the filters behind it wait for no frame of their own.
  static constexpr auto kStopWithinFrames = 133ms;
};

TEST_F(HostileCameraFrontStop, TheFrontsFramesReachItsEngineAndItsStopEndsWithinFrames) {
  const size_t from = log().size();
  const unsigned before = camera.statistics().frames(kFrontPipe);
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(200ms);
  // Six frames in 200 ms; the first two come before the engine is routed for them.
  EXPECT_GE(camera.statistics().frames(kFrontPipe) - before, 3u);
  const auto asked = board.now();
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_LT(board.now() - asked, kStopWithinFrames);
  const std::string since = log().substr(from);
  for (const char* line : {"CaptureDataSend2Stat zirSemaWait timeout!", "FEStat HW timeout"}) {
    EXPECT_EQ(since.find(line), std::string::npos) << line << "\n" << since;
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraFrontStop, AChannelStartStopsItsToneMappingFilterWithoutATimeOut) {
  const size_t from = log().size();
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  EXPECT_EQ(log().find("FlowLTM02 [ch 2]: ChannelStop timed out!", from), std::string::npos)
      << log().substr(from);
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
}

}  // namespace
