// Board 172 whole: the real image boots on both PMUs and their bridges, and START sets up the six
// channels of the board's table, each with the sensor of its position.
#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

/// The trace event of a channel's hardware start.
constexpr uint32_t kHardwareStarted = 0x1A7;

class BoardWhole : public six_test::SixChannels {};

TEST_F(BoardWhole, StartSetsUpAllSixChannelsEachWithItsSensor) {
  Boot();
  const size_t from = log().size();
  StartSystem(0x100);
  board.RunFor(20ms);
  size_t started = 0;
  for (const auto& trace : back_channel.Traces()) started += trace.event == kHardwareStarted;
  EXPECT_EQ(started, 6u) << log().substr(from);
  EXPECT_EQ(Occurrences("sensor not available", from), 0u);
  EXPECT_EQ(Occurrences("No sensor found on channel"), 0u);
  // Each chip heard its driver over its PMU's bridge: the sensors their set-up, the depth
  // camera's projector and the time-of-flight camera's laser their strobe drivers' probes.
  for (unsigned channel = 0; channel < rig::board172::kPositions; ++channel) {
    EXPECT_FALSE(fitting.sensor(channel).writes().empty()) << "channel " << channel;
  }
  EXPECT_FALSE(fitting.projector().writes().empty());
  EXPECT_FALSE(fitting.laser().writes().empty());
}

// The back wide module's memory is of the block layout, which reports an actuator and a focus
// unit; no focus-only chip answers on its bus, so discovery finds the focus-and-stabiliser chip
// and the channel takes stabiliser commands. The tele module reports none.
TEST_F(BoardWhole, TheBackWideModuleBringsItsStabiliser) {
  Boot();
  StartSystem();
  board.RunFor(20ms);
  EXPECT_EQ(Occurrences("IsAttached AD5844 succeed"), 1u) << log();
  EXPECT_FALSE(fitting.focus().writes().empty());
  using q6isp::wire::sCIspCmdChValue;
  constexpr uint16_t kOisRunModeSet = q6isp::wire::CISP_CMD_CH_OIS_RUN_MODE_SET;
  EXPECT_EQ(client
                .Channel(kOisRunModeSet, rig::CameraClient::ChannelWord(0),
                         sCIspCmdChValue<uint32_t>{.value = 1})
                .status,
            q6isp::wire::Status::kDone)
      << log();
  EXPECT_EQ(client
                .Channel(kOisRunModeSet, rig::CameraClient::ChannelWord(1),
                         sCIspCmdChValue<uint32_t>{.value = 1})
                .status,
            q6isp::wire::Status::kFailed);
}

}  // namespace

// The front pair's capture filters run inside their wrapper, which holds the channel's command
// port: a stop of either front camera is answered and the image streams on.
TEST_F(BoardWhole, AFrontCameraStopsAndStartsAgain) {
  Boot();
  StartSystem();
  for (const uint32_t channel : rig::board172::kJudgedByCount) {
    SCOPED_TRACE(channel);
    ASSERT_NO_FATAL_FAILURE(StreamChannel(channel));
    board.RunFor(200ms);
    ASSERT_TRUE(streams().Stop(channel)) << log();
    const size_t stopped = frames().frames(channel).size();
    EXPECT_GT(stopped, 0u);
    board.RunFor(100ms);
    EXPECT_EQ(frames().frames(channel).size(), stopped) << "a frame after the stop";
    ASSERT_NO_FATAL_FAILURE(StreamChannel(channel));
    board.RunFor(200ms);
    EXPECT_GT(frames().frames(channel).size(), stopped) << "no frame after the new start";
  }
}
