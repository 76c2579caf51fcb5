// What the host leaves the camera in, on board 174 with channel 0 streaming: temporal filtering
// started on a channel that is configured but not streaming holds its reference pool through the
// channel's stop (a stop of a configured channel does nothing), and the host's driver ends it as it
// ends raw reprocessing, while a system stop ends it with the channel it tears down; a
// configuration selected by a channel word whose upper bits name further channels or the master is
// refused, where it once read the record of a channel that is not there; and a sensor installed on
// a streaming camera is refused, where it once took the capture filter's state machines away while
// its frames still ran through them.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraHostState : public rig::HostileCameraFixture {};

TEST_F(HostileCameraHostState, TemporalFilteringStartedOnAConfiguredChannelEndsWithTheMainJob) {
  // The front camera, stopped after its first start, stays configured; the filter's start takes a
  // reference pool of the channel's own, which the channel's stop leaves as it is.
  for (const uint16_t id : {CISP_CMD_VELMO_CH_TEMPORAL_FILTER_START,
                            CISP_CMD_VELMO_CH_TEMPORAL_FILTER_ENABLE, CISP_CMD_CH_STOP}) {
    ASSERT_EQ(Front(id), Status::kDone) << id;
  }
  // The host's driver stops the filter with the channel; the kernel's pools are then as after
  // boot, at this main job and the next.
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHostState, ASystemStopTearsDownTemporalFilteringWithItsChannel) {
  // Started on the configured front camera, the filter is still running when the system stop
  // tears the channel down: the tear-down once deleted the flow's table that named its reference
  // pool and left the pool, its two queues and its memory to nobody.
  ASSERT_EQ(Front(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_START), Status::kDone);
  ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  ASSERT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHostState, AConfigurationSelectedByAWordWithUpperBitsIsRefused) {
  struct Case {
    const char* what;
    uint32_t word;
  };
  const Case cases[] = {
      {"channel 2 with channel 0 in its mask", CameraClient::ChannelWord(2, 1)},
      {"channel 0 as the master", CameraClient::ChannelWord(kWide, 0, true)},
      {"channel 0 with every mask bit", CameraClient::ChannelWord(kWide, 0x7FFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = stream.client().Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, c.word,
                                                sCIspCmdChValue32{.value = 8});
    EXPECT_EQ(answer.status, Status::kFailed);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHostState, ASensorInstalledOnAStreamingCameraIsRefused) {
  // The front camera streams standby frames; any sensor id but the real one's (0) would take its
  // devices down first.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(100ms);
  EXPECT_EQ(Front(CISP_CMD_CH_SENSOR_INSTALL, 1), Status::kRejected);
  // Its frames go on through the filter as before.
  board.RunFor(200ms);
  ExpectAnswering();
  ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
