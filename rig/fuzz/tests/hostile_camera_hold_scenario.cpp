// Host commands that once held the controller for ever, on board 174 with channel 0 streaming: an
// exposure-mode set, which the tone-mapping filter answers only with a later frame, and none
// reaches it in the pipeline mode channel 0 streams; and a buffer return after a pool return on a
// channel that is not recycling, which took and released the same buffers without end; and raw
// reprocessing started by a channel word with upper bits, which once looked up no channel; raw
// reprocessing started on the streaming channel, after which its stop waited for the ready sensor
// for ever; and a system stop of a channel that reprocesses no frame, whose tear-down waited for
// the metadata buffers its capture filter kept; configurations selected on the streaming front
// camera, after which its capture filter held every command; and a system stop after
// configuration 0 streamed, whose tear-down waited for the two metadata buffers the AFE stage
// held. Each is answered, and the image goes on.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/multicam_session.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::BufferLender;
using rig::CameraClient;
using rig::CameraStream;
using Kind = rig::FrameHost::Kind;

class HostileCameraHold : public rig::HostileCameraFixture {};

TEST_F(HostileCameraHold, ExposureModeSetsAreAnsweredThoughNoToneMappingFrameComes) {
  // The tone-mapping filter answers the exposure mode's property with its next buffer, and none
  // comes. More sets than a filter can hold answers for: each is answered within the second the
  // controller waits, and no answer is left held behind a newer one.
  for (const uint16_t mode : {1, 0, 1, 0, 1, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const rig::Time sent = board.now();
    const auto answer =
        stream.client().Channel(CISP_CMD_CH_AE_MODE_SET, CameraClient::ChannelWord(kWide),
                                sCIspCmdChValue<uint16_t>{.value = mode});
    EXPECT_LE(board.now() - sent, 1100ms);
    EXPECT_EQ(answer.status, Status::kDone);
  }
  EXPECT_EQ(log().find("commands deferred already"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHold, ABufferReturnAfterAPoolReturnGivesTheBuffersBackOnce) {
  // Channel 0 is not recycling. Its metadata pool returned, named by its own number and by the
  // same slot's number of channel 1: the pool's buffers go back to the host, and its recycle mode
  // stays the channel's, so that its buffer return gives back what it takes.
  const uint32_t word = CameraClient::ChannelWord(kWide);
  const uint32_t pool = rig::FrameHost::HostPool(kWide, Kind::kMetadata);
  for (const uint32_t number : {pool, pool + 31}) {
    SCOPED_TRACE("pool number " + std::to_string(number));
    const auto returned = stream.client().Channel(CISP_CMD_CH_BUFFER_POOL_RETURN, word,
                                                  sCIspCmdChValue<uint32_t>{.value = number});
    EXPECT_EQ(returned.status, Status::kDone);
    // A buffer lent now waits in the pool for a frame when the buffer return comes.
    const BufferLender::Buffer lent = Foreign(pool, camera.memory().Allocate(32 * 1024));
    lender().Lend(std::span(&lent, 1));
    board.RunFor(1ms);
    EXPECT_EQ(stream.client().Channel(CISP_CMD_CH_BUFFER_RETURN, word).status, Status::kDone);
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHold, RawReprocessingStartedAndStoppedByAWordWithUpperBitsIsChannel0s) {
  // Bits 16 on of the channel word name no channel: both reach channel 0's record.
  const uint32_t word = CameraClient::ChannelWord(kWide) | 0x7'0000;
  EXPECT_NE(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_START, word).length, 0u);
  EXPECT_NE(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP, word).length, 0u);
  ExpectAnswering();
}

}  // namespace

TEST_F(HostileCameraHold, RawReprocessingOfTheStreamingChannelIsRefusedAndItStopsAndStartsAgain) {
  // The system configuration starts channel 0 straight by DMA, past the dual-stream machine: a
  // raw start on it once started its graph channel again in reprocessing, whose capture start
  // never ended, so that the next stop waited for the ready sensor for ever.
  EXPECT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kFailed);
  // The line comes over the terminal channel, after the answer.
  EXPECT_TRUE(board.TryRunUntil(
      [&] { return log().contains("ch 0 streams: raw reprocessing refused"); }, 10ms));
  (void)Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHold, ASystemStopTearsDownAChannelThatReprocessesNoFrame) {
  // A capture filter in reprocessing sees no frame end unless the host sends a frame: its stop
  // once waited for one, kept its metadata buffers, and the tear-down waited for them for ever.
  EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  EXPECT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  EXPECT_EQ(log().find("BackWide CAPTURE_STOP: ic prep task still running!"), std::string::npos);
  EXPECT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
}

TEST_F(HostileCameraHold, ConfigurationSelectsOnTheStreamingFrontCameraAreAnswered) {
  // The front camera streams standby frames. A configuration selected on it once set its capture
  // filter's streaming mode to 2, so that its next frame went down the on-the-fly path, which
  // that stream never ends: the next select, and every later command that the filter holds,
  // waited for ever. Its own configuration 0 and two it lacks are answered, as is its stop.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  for (const uint32_t configuration : {8u, 136u, 0u, 8u}) {
    SCOPED_TRACE("configuration " + std::to_string(configuration));
    const rig::Time sent = board.now();
    (void)Front(CISP_CMD_CH_CAMERA_CONFIG_SELECT, configuration);
    EXPECT_LE(board.now() - sent, 100ms);
    board.RunFor(50ms);
  }
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHold, TheFrontCameraStopsAndStartsAgainAfterAConfigurationSelectedOnIt) {
  // One select of its own configuration on the streaming front camera, then a stop (which ends
  // its standby frame at the frame watchdog), a start and a stop: each is answered.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  (void)Front(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0);
  board.RunFor(100ms);
  for (const uint16_t id : {CISP_CMD_CH_STOP, CISP_CMD_CH_START, CISP_CMD_CH_STOP}) {
    SCOPED_TRACE("command " + std::to_string(id));
    EXPECT_EQ(Front(id), Status::kDone);
  }
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHold, ASystemStopTearsDownTheAfeStageOfConfiguration0) {
  // Configuration 0 routes each frame the AFE stage prepares to its AFE unit. The capture filter
  // once read a route nothing wrote, so no unit saw a frame, the stage held its two frames and
  // the system stop's tear-down waited for their metadata buffers for ever.
  EXPECT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(stream.client()
                .Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, CameraClient::ChannelWord(kWide),
                         sCIspCmdChValue32{.value = 0})
                .status,
            Status::kDone);
  EXPECT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(300ms);
  EXPECT_EQ(log().find("input dropped, state = "), std::string::npos);
  EXPECT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  EXPECT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
}

TEST_F(HostileCameraHold, TheRawLineFollowsTheConfigurationSelectedAfterTheSystemStarts) {
  // The system's start makes the channel's pools afresh, without geometry. Configuration 0 (the
  // full 4224-pixel line) selected first once gave "SensorRaw" its line for good: configuration 8
  // selected after kept it, and each 2112-pixel frame went out at twice its line, over twice the
  // buffer the host lends for the pool's reported size, so that no frame was the model's.
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  ASSERT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  ASSERT_EQ(stream.client()
                .Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, wide, sCIspCmdChValue32{.value = 0})
                .status,
            Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHold, ChannelZeroStreamsAfterASessionThatLeftItOut) {
  // A multi-camera session of the front camera alone gives channel 0 no front-end processor. Its
  // sensor interface then made a thumbnail channel without registers, and the next frame that
  // turned the thumbnail path off wrote through address 0.
  sCIspCmdMultiCamSessionCreate session{};
  session.numCh = 1;
  session.chMask = 1u << CameraStream::kFrontChannel;
  (void)stream.client().Call(CISP_CMD_MULTICAM_SESSION_CREATE, session);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}
