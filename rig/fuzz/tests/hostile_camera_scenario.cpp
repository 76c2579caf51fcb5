// What the hostile host found in the camera image, each as the sound behaviour a plain host sees
// on board 174 with channel 0 streaming: a channel stopped and started again streams the model's
// frames (its capture line no longer arms a frame through the thumbnail channel of the last
// start); a buffer that no pool takes is refused with a line, as are one lent to a pool that has no
// planes yet (which would have gone back naming no buffer) and one lent past its pool's room
// (which once stopped the pool manager), and the image goes on; a second system start leaves the
// running stream alone (it once restarted its capture hardware under it); a stop after the sensor
// went dark under its stream completes without the frame end it waited for; the DMA dump after a
// system stop reads no freed statistics stage; a configuration outside the sensor's list is
// refused; a replay that cannot run its frames is answered while streaming and gives back the
// host metadata it held; a gamma table is answered though no frame reaches the statistics stage; a
// slave camera without a skip ratio leaves the pipeline clock's request whole; the module shading
// reads keep the sensor's table out of their small replies; the front camera, whose frames without
// buffers are never sent, stops and starts again at once; without a configuration its raw
// buffers get no frame; frames armed without their raw output still reach the statistics pipes; a
// suspend after a system stop reads none of the filters it deleted; an SPMI access names a bus
// the processor lacks; the buffers a raw frame for reprocessing names come back once, as named; a
// start while raw reprocessing runs is refused until it ends; the main job stops the recycling a
// host left running; and a channel that reprocessed a frame streams live again.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/platform_commands.h"
#include "q6isp/wire/sensor_commands.h"
#include "q6isp/wire/stat_window_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "q6isp/wire/vio.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"
#include "vrn/wire/buffer_message.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::BufferLender;
using rig::CameraClient;
using rig::CameraStream;
using Kind = rig::FrameHost::Kind;

class HostileCamera : public rig::HostileCameraFixture {
 protected:
  /// Bytes of every shared block that the host holds for the image.
  size_t SharedBytes() {
    size_t bytes = 0;
    for (const auto& [handle, block] : camera.memory().blocks()) bytes += block.size;
    return bytes;
  }

  /// The filled messages on channel 0's pin since delivery `from` that carry buffer `tag`.
  size_t FilledWith(uint64_t tag, size_t from) {
    size_t count = 0;
    const auto& deliveries = stream.frames().deliveries();
    for (size_t d = from; d < deliveries.size(); ++d) {
      if (deliveries[d].kind != vrn::wire::BufferMessageKind::kFilled || deliveries[d].pin != 0)
        continue;
      for (const BufferLender::Returned& buffer : deliveries[d].buffers)
        count += buffer.tag == tag ? 1 : 0;
    }
    return count;
  }

  /// A raw frame for reprocessing: its raw plane at `block`, its metadata one plane above, each
  /// `plane` bytes and under a tag of the host's own.
  sCIspCmdChRawFrameProcess RawFrame(uint32_t block, uint32_t plane) {
    sCIspCmdChRawFrameProcess frame{};
    frame.head.header.id = CISP_CMD_CH_RAW_FRAME_PROCESS;
    frame.raw = {.address = block, .size = plane, .third = 0};
    frame.rawTag = next_tag_++;
    frame.metaAddress = block + plane;
    frame.metaSize = plane;
    frame.metaTag = next_tag_++;
    return frame;
  }

  /// How many times the log holds `text`.
  size_t Count(std::string_view text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1))
      ++count;
    return count;
  }

  /// The image refused buffer `tag` with a line that ends in `why`, and kept nothing of it.
  void ExpectRefused(uint64_t tag, const char* why) {
    board.RunFor(5ms);
    char line[96];
    std::snprintf(line, sizeof line, "buffer %#llx %s", static_cast<unsigned long long>(tag), why);
    EXPECT_NE(log().find(line), std::string::npos) << line;
  }
};

TEST_F(HostileCamera, AChannelStoppedAndStartedAgainStreamsTheModelEachTime) {
  // Each check stops every channel, takes every buffer back, starts channel 0 again and judges
  // a second of its frames against the sensor model.
  for (int restart = 0; restart < 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

TEST_F(HostileCamera, BuffersThatNoPoolTakesAreRefusedAndTheImageGoesOn) {
  const uint32_t block = camera.memory().Allocate(64 * 1024);
  const uint32_t raw_pool = rig::FrameHost::HostPool(kWide, Kind::kRaw);
  // No output is configured, so the preview pools have no planes: a buffer taken there would go
  // back as an empty descriptor, which names no buffer.
  const uint32_t wide_preview = rig::FrameHost::HostPool(kWide, Kind::kPreview);
  const uint32_t front_preview =
      rig::FrameHost::HostPool(CameraStream::kFrontChannel, Kind::kPreview);
  char wide_line[48], front_line[48];
  std::snprintf(wide_line, sizeof wide_line, "refused: pool %u has no planes", wide_preview);
  std::snprintf(front_line, sizeof front_line, "refused: pool %u has no planes", front_preview);
  const struct {
    BufferLender::Buffer buffer;
    const char* line;
  } cases[] = {
      {Foreign(12'345, block), "refused: no pool 12345"},
      {Foreign(0x0FFF'FFFF, block), "refused: no pool 268435455"},
      {Foreign(raw_pool, 0x0000'1000), "refused: not in host memory"},
      // The capture's DMA takes addresses in 64-byte units: it would write from block + 0.
      {Foreign(raw_pool, block + 8), "refused: a plane is not aligned to its pool"},
      {Foreign(wide_preview, block), wide_line},
      {Foreign(front_preview, block), front_line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    lender().Lend(std::span(&c.buffer, 1));
    ExpectRefused(c.buffer.tag, c.line);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, BuffersLentPastAPoolsRoomAreRefusedAndTheImageGoesOn) {
  // Channel 0's metadata pool holds as many as it was lent: sixteen more find no room, and the
  // pool manager, which once waited for room, still serves the stop and the start after.
  const uint32_t block = camera.memory().Allocate(16 * 32 * 1024);
  const uint32_t pool = rig::FrameHost::HostPool(kWide, Kind::kMetadata);
  std::vector<BufferLender::Buffer> extra;
  for (uint32_t n = 0; n < 16; ++n) extra.push_back(Foreign(pool, block + n * 32 * 1024));
  lender().Lend(extra);
  board.RunFor(20ms);
  char line[48];
  std::snprintf(line, sizeof line, "refused: pool %u is full", pool);
  EXPECT_NE(log().find(line), std::string::npos) << line;
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A system start while channel 0 streams sets up only what the first left alone: the stream goes
// on, stops in time and gives back every buffer, and the wrapper is left with no start unawaited.
TEST_F(HostileCamera, ASecondSystemStartWhileStreamingLeavesTheStreamAlone) {
  const auto answer = stream.client().Call(CISP_CMD_START, StartStopCommand{});
  EXPECT_NE(answer.length, 0u);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(ExpectStreamingAndMainJob());
}

// The wide camera's sensor powered off under its stream: its frames end, and a stop then comes
// in time, without waiting for a frame end that never comes, and gives every buffer back.
TEST_F(HostileCamera, AStopAfterTheSensorWentDarkCompletesAndGivesEveryBufferBack) {
  const auto answer =
      stream.client().Channel(CISP_CMD_CH_SENSOR_POWER_OFF, CameraClient::ChannelWord(kWide));
  EXPECT_NE(answer.length, 0u);
  board.RunFor(300ms);
  const auto stop = stream.client().Channel(CISP_CMD_CH_STOP, CameraClient::ChannelWord(kWide));
  EXPECT_EQ(stop.status, Status::kDone);
  // The wide camera's capture filter logs "BackWide [address]: Stop timed out!" when it is late.
  for (size_t at = log().find("BackWide ["); at != std::string::npos;
       at = log().find("BackWide [", at + 1)) {
    const size_t end = log().find('\n', at);
    EXPECT_EQ(log().substr(at, end - at).find("]: Stop timed out!"), std::string::npos);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// Once a system stop tore the channels down, the DMA dump reads no statistics stage that went
// with them (it once read the freed ones through the copies taken at set-up).
TEST_F(HostileCamera, TheDmaDumpAfterASystemStopReadsNoFreedStage) {
  EXPECT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  EXPECT_EQ(stream.client().Call(CISP_CMD_DMAINFO_SHOW, CommandHeader{}).status, Status::kDone);
  EXPECT_NE(log().find("Sys DMA info:"), std::string::npos);
  ExpectAnswering();
}

// The front camera selected in a configuration that its sensor does not have is refused before
// anything changes: no later start streams the sensor in a configuration it lacks.
TEST_F(HostileCamera, AConfigurationOutsideTheSensorsListIsRefused) {
  (void)Front(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 99);
  EXPECT_NE(log().find("CH = 2: configuration 99 is not the sensor's"), std::string::npos);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, AReplayThatRunsNoFrameIsAnsweredWhileStreaming) {
  // A replay of no frames, and one of a file the host does not have.
  for (const uint32_t frames : {0u, 1u}) {
    SCOPED_TRACE("frames " + std::to_string(frames));
    sCIspCmdChReplay replay{};
    std::strcpy(replay.fileName, "replay/none");
    replay.fileArgument = frames;
    replay.inputOption = 1u;
    const rig::Time sent = board.now();
    const auto answer =
        stream.client().Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay);
    EXPECT_LE(board.now() - sent, 100ms);
    EXPECT_NE(answer.length, 0u);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, AGammaTableIsAnsweredWhileTheStatisticsStageHasNoFrame) {
  // In the pipeline mode channel 0 streams, no frame reaches its statistics stage, which runs a
  // queued table at its next frame start; the controller does not wait for one.
  sCIspCmdVelmoChCSCGammaSet gamma{};
  for (size_t i = 0; i < sCIspCmdVelmoChCSCGammaSet::kEntries; ++i) gamma.table[i] = 4 * i;
  const rig::Time sent = board.now();
  const auto answer = stream.client().Channel(CISP_CMD_VELMO_CH_CSC_GAMMA_SET,
                                              CameraClient::ChannelWord(kWide), gamma);
  EXPECT_LE(board.now() - sent, 10ms);
  EXPECT_EQ(answer.status, Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, AStreamingChannelMadeASlaveWithoutASkipRatioKeepsTheImageGoing) {
  // The front camera streams beside channel 0 and takes it as its master, with no skip ratio
  // set: the pipeline clock's request that follows counts no sensor rate for it, as its frame
  // rate gives none.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  EXPECT_EQ(Front(CISP_CMD_CH_MS_SELECT_MASTER, kWide), Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, TheModuleShadingReadsLeaveTheSensorsTableOutOfTheReply) {
  // The wide camera's table is 660 bytes, which neither reply holds: each answers the table's
  // validity and its first byte.
  const uint32_t word = CameraClient::ChannelWord(kWide);
  const auto plain = stream.client().Channel(CISP_CMD_CH_SENSOR_PERMODULE_LSC_GET, word,
                                             sCIspCmdChPair<uint8_t>{});
  EXPECT_EQ(plain.status, Status::kDone);
  const auto grid = stream.client().Channel(CISP_CMD_CH_SENSOR_PERMODULE_LSC_GRID_GET, word,
                                            sCIspCmdChSensorPerModuleLSCGridGet{});
  EXPECT_EQ(grid.status, Status::kDone);
  EXPECT_EQ(grid.At<uint8_t>(12), plain.At<uint8_t>(12));
  EXPECT_EQ(grid.At<uint8_t>(152), plain.At<uint8_t>(13));
  // The grid's first columns, 0.01 and 0.04 of the width.
  EXPECT_FLOAT_EQ(grid.At<float>(16), 0.01f);
  EXPECT_FLOAT_EQ(grid.At<float>(20), 0.04f);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, TheFrontCameraStartedAgainRightAfterItsStopIsAnswered) {
  // The front camera lends no buffers: its frames are standby frames, which are never sent. A
  // stop in one ends at the frame watchdog; a start that comes before that waits for it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
    board.RunFor(100ms);
    ASSERT_EQ(Front(CISP_CMD_CH_STOP), Status::kDone);
  }
  const rig::Time sent = board.now();
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  EXPECT_LE(board.now() - sent, 1s);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, RawBuffersOfACameraWithoutAConfigurationGetNoFrame) {
  // The front camera starts with no configuration selected: its line has no raw size, so the
  // buffers lent to its raw pool are not given to a DMA of nothing; its frames have no raw
  // output, and its stop gives them back.
  ASSERT_EQ(Front(CISP_CMD_CH_START), Status::kDone);
  const uint32_t block = camera.memory().Allocate(2 * 64 * 1024);
  const uint32_t pool = rig::FrameHost::HostPool(CameraStream::kFrontChannel, Kind::kRaw);
  const BufferLender::Buffer buffers[] = {Foreign(pool, block), Foreign(pool, block + 64 * 1024)};
  lender().Lend(buffers);
  board.RunFor(200ms);
  EXPECT_NE(log().find("FrontRGB: Raw output buffer unavailable"), std::string::npos);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, TheDmaDumpSkipsAStatisticsStageThatWasNeverSetUp) {
  // Algorithm control's statistics stages are made but not set up: they have no header to show.
  const auto answer = stream.client().Call(CISP_CMD_DMAINFO_SHOW);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_NE(log().find("Sys DMA info:"), std::string::npos);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, AColourHistogramCaptureIsAnsweredWhileNoStatisticsFrameComes) {
  // The histogram lands in the record when a statistics frame brings one; none does in the
  // pipeline mode channel 0 streams, and the controller does not wait for it.
  const rig::Time sent = board.now();
  const auto answer =
      stream.client().Channel(CISP_CMD_VELMO_CH_COLOR_HIST_CAPTURE,
                              CameraClient::ChannelWord(kWide), sCIspCmdVelmoChColorHistCapture{});
  EXPECT_LE(board.now() - sent, 10ms);
  EXPECT_EQ(answer.status, Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, AVioConfigurationThatEndsWhereItsListBeginsIsTaken) {
  // 20 bytes: the header, the type and a size of 0, no list.
  sCIspCmdChVioSetConfig config{};
  const auto answer =
      stream.client().Channel(CISP_CMD_CH_VIO_SET_CONFIG, CameraClient::ChannelWord(kWide), config,
                              offsetof(sCIspCmdChVioSetConfig, data));
  EXPECT_NE(answer.length, 0u);
  ExpectAnswering();
}

// Configuration 8 selected again takes the pipe mode that the wide camera's tuning gives it (1:
// statistics from the front end's pipe, which the first selection, made before any configuration
// was selected, never took). Its statistics stage then holds each frame until the pipe is done,
// and a pipe that never saw the frame held every metadata buffer: no frame reached the host. A
// host that stops the system and starts it again selects afresh.
TEST_F(HostileCamera, ChannelZeroSelectedAgainStreamsTheModel) {
  for (const Stop stop : {Stop::kChannel, Stop::kSystem}) {
    SCOPED_TRACE(stop == Stop::kSystem ? "system stopped and started" : "channel stopped");
    ASSERT_NO_FATAL_FAILURE(StopAndSelect(stop, 8));
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

// The main job sets channel 0 up as a host does, whatever configuration the traffic before chose.
TEST_F(HostileCamera, TheMainJobSetsChannelZeroUpAgainAfterTheHostChoseAnother) {
  ASSERT_NO_FATAL_FAILURE(StopAndSelect(Stop::kChannel, 0));
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// An edge map asked of channel 0's pipe and its partner's would borrow channel 1's statistics pipe;
// board 174 has no camera there, so no statistics stage: channel 0 keeps its own pipe alone, and
// its next start sizes no statistics memory through the stage that is missing.
TEST_F(HostileCamera, AnEdgeMapWithoutAPartnerCameraLeavesChannelZeroItsOwnPipe) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  sCIspCmdVelmoChEdgeMapConfigure edges{};
  edges.ownSource = 1;
  edges.partnerSource = 1;
  (void)stream.client().Channel(CISP_CMD_VELMO_CH_EDGE_MAP_CONFIGURE, wide, edges);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// Installing sensor 0, the real one, is not supported and installs nothing: the capture filter
// of the stopped channel keeps its devices, and channel 0 streams the model after. (It once tore
// them down first.)
TEST_F(HostileCamera, InstallingTheRealSensorAgainLeavesChannelZeroAsItWas) {
  sCIspCmdChValue32 real{};
  real.value = 0;
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(stream.client()
                .Channel(CISP_CMD_CH_SENSOR_INSTALL, CameraClient::ChannelWord(kWide), real)
                .status,
            Status::kDone);
  // The line comes over the terminal channel, after the answer.
  EXPECT_TRUE(board.TryRunUntil(
      [&] { return log().contains("restore sensor back is NOT supported yet"); }, 10ms));
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// Scaler output 0 enabled with no size set: each frame's direct copy of the whole input would go
// into a stream of 0 x 0. The flow drops those frames instead of writing past the stream's buffer,
// and the raw frames still reach the host.
TEST_F(HostileCamera, AnOutputEnabledWithoutASizeCopiesNoFramePastItsBuffer) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_STOP, wide).status, Status::kDone);
  sCIspCmdChOutputEnable enable{};
  enable.outputIndex = 0;
  enable.enable = 1;
  (void)stream.client().Channel(CISP_CMD_CH_OUTPUT_ENABLE, wide, enable);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, TheSystemStoppedAndStartedAgainKeepsItsKernelObjectsApart) {
  // Each system stop tears the graph down and each start builds it again, the AI camera filter
  // with it: what its task gave back at its end must not be given back twice.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
    ASSERT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  }
  ExpectAnswering();
}

// The storage information is written into the record after its header: a record without room
// for its 48 bytes is refused with a line (it was written through nothing), a whole one answered.
TEST_F(HostileCamera, AStorageInformationRecordWithoutRoomForItsReplyIsRefused) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  const auto short_answer = stream.client().Channel(CISP_CMD_CH_NVSTORAGE_INFO_GET, wide);
  EXPECT_NE(short_answer.status, Status::kDone);
  board.RunFor(10ms);  // The line comes over the terminal channel.
  EXPECT_NE(log().find("12 bytes, the command needs 60"), std::string::npos);
  const auto whole =
      stream.client().Channel(CISP_CMD_CH_NVSTORAGE_INFO_GET, wide, sCIspCmdChNVStorageInfoGet{});
  EXPECT_EQ(whole.length, sizeof(sCIspCmdChNVStorageInfoGet));
  ExpectAnswering();
}

// A time-of-flight preload is the frame set without its last word: a record of just that length
// is taken as it is (it was viewed as the longer frame set, which it does not hold: nothing).
TEST_F(HostileCamera, ATimeOfFlightPreloadOfItsOwnLengthIsTaken) {
  const auto answer =
      stream.client().Channel(CISP_CMD_CH_TOF_PRELOAD_FRAME_SET, CameraClient::ChannelWord(kWide),
                              sCIspCmdChTofFrameSet{}, offsetof(sCIspCmdChTofFrameSet, value));
  EXPECT_EQ(answer.length, offsetof(sCIspCmdChTofFrameSet, value));
  ExpectAnswering();
}

// Raw reprocessing started on a stopped channel runs its graph channel, with the statistics
// memory of its start, until the host ends it: a channel stop leaves it running, and the stop of
// raw reprocessing gives that memory back, so the image at rest holds what it did after boot.
TEST_F(HostileCamera, RawReprocessingOnAStoppedChannelGivesItsMemoryBackWhenItEnds) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_STOP, wide).status, Status::kDone);
  const size_t shared_before = SharedBytes();
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_START, wide).status,
            Status::kDone);
  // The graph channel's statistics block: six buffers of the stage's output.
  EXPECT_GT(SharedBytes(), shared_before);
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_STOP, wide).status, Status::kDone);
  EXPECT_GT(SharedBytes(), shared_before);
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP, wide).status,
            Status::kDone);
  EXPECT_EQ(SharedBytes(), shared_before);
  ExpectAnswering();
}

// Temporal filtering started holds its reference frame: it can be enabled, and its stop gives the
// reference pool back (the controller once looked for the reference where nothing put it: the
// enable failed, and neither the stop nor a channel's stop let the pool go).
TEST_F(HostileCamera, TemporalFilteringStartedCanBeEnabledAndItsStopGivesItsPoolBack) {
  for (const uint16_t id :
       {CISP_CMD_VELMO_CH_TEMPORAL_FILTER_START, CISP_CMD_VELMO_CH_TEMPORAL_FILTER_ENABLE,
        CISP_CMD_VELMO_CH_TEMPORAL_FILTER_STOP}) {
    EXPECT_EQ(Front(id), Status::kDone) << id;
  }
  EXPECT_EQ(log().find("Temporal filtering is not started yet!"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// The processor has SPMI masters 0 to 2: an access to bus 3 or above has no controller, and is
// answered with its failed result (it stopped the image on an assertion).
TEST_F(HostileCamera, AnSpmiAccessToABusThatDoesNotExistIsAnsweredWithItsFailure) {
  for (const uint16_t bus : {3, 0xFFFF}) {
    SCOPED_TRACE("bus " + std::to_string(bus));
    SpmiAccessCommand spmi{};
    spmi.bus = bus;
    spmi.address_length = 1;
    spmi.data_length = 1;
    const auto answer = stream.client().Call(CISP_CMD_SPMI_READ, spmi);
    EXPECT_EQ(answer.status, Status::kDone);
    EXPECT_EQ(answer.record.result, 1u);
  }
  ExpectAnswering();
}

// A system stop deletes the graph's back end; a suspend after it once ended the camera sessions
// through the frame-history filter the stop had deleted.
TEST_F(HostileCamera, ASuspendAfterASystemStopIsAnswered) {
  ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  EXPECT_EQ(stream.client().Call(CISP_CMD_SUSPEND).status, Status::kDone);
  camera.PowerOffWhenStopped();
}

// The main job ends raw reprocessing as it stops each channel: one left running is no holding,
// and channel 0 then starts again with its sensor set up and streams the model (the stop of
// raw reprocessing once left its capture line in reprocessing, so the start waited for ever for
// a streaming start).
TEST_F(HostileCamera, TheMainJobEndsRawReprocessingThatTheHostLeftRunning) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_STOP, wide).status, Status::kDone);
  ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_START, wide).status,
            Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A raw frame that the host hands over for reprocessing is linked under the host's tags and comes
// back as lent buffers do: each of its buffers once, in the image's pool of named memory, as the
// record named it (the host once took them for buffers it never lent). The configured front camera
// reprocesses nothing, and gives back at once: the raw plane and metadata, and then with an output
// of one plane of the two named and a second metadata.
TEST_F(HostileCamera, TheBuffersARawFrameNamesComeBackOnceAsNamed) {
  constexpr uint32_t kPlane = 64 * 1024;
  // Section 6 names the output: format 1, one plane.
  constexpr uint32_t kOutputSection = 512;
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output ? "with output" : "raw and metadata");
    const uint32_t block = camera.memory().Allocate(5 * kPlane);
    sCIspMetaDataShared meta{};
    meta.sectionOffset[kReprocessOutputSection] = output ? kOutputSection : 0;
    camera.memory().Write(block + kPlane, meta);
    camera.memory().Write(block + kPlane + kOutputSection, base::Le<uint16_t>(1));
    sCIspCmdChRawFrameProcess frame = RawFrame(block, kPlane);
    std::vector<uint64_t> tags = {frame.rawTag, frame.metaTag};
    std::vector<uint32_t> planes = {block, block + kPlane};
    if (output) {
      frame.output0 = {.address = block + 2 * kPlane, .size = kPlane, .third = 0};
      frame.output1 = {.address = block + 3 * kPlane, .size = kPlane, .third = 0};
      frame.outputTag = next_tag_++;
      frame.meta2Address = block + 4 * kPlane;
      frame.meta2Size = kPlane;
      frame.meta2Tag = next_tag_++;
      tags.push_back(frame.outputTag);
      tags.push_back(frame.meta2Tag);
      planes.push_back(block + 2 * kPlane);
      planes.push_back(block + 4 * kPlane);
    }
    const size_t from = stream.frames().deliveries().size();
    stream.NameBuffersOf(std::as_bytes(std::span(&frame, 1)));
    (void)stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS,
                                  CameraClient::ChannelWord(CameraStream::kFrontChannel), frame);
    board.RunFor(100ms);
    for (size_t n = 0; n < tags.size(); ++n) {
      SCOPED_TRACE("buffer " + std::to_string(n));
      size_t returns = 0;
      for (size_t d = from; d < stream.frames().deliveries().size(); ++d) {
        for (const BufferLender::Returned& back : stream.frames().deliveries()[d].buffers) {
          if (back.tag != tags[n]) continue;
          ++returns;
          EXPECT_EQ(back.pool, CameraStream::kNamedPool);
          ASSERT_EQ(back.planes.size(), 1u);
          EXPECT_EQ(back.planes[0], planes[n]);
        }
      }
      EXPECT_EQ(returns, 1u);
    }
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A reprocessed frame puts the camera's sensor, lens and strobe on the dummy bus, so that
// reprocessing never touches the module; the capture stop gives them their own buses back. They
// once stayed on the dummy bus for good, and channel 0, set up again after raw reprocessing as a
// host runs it (the channel stopped, reprocessing started, one frame, ended), set up its sensor
// through nothing and never streamed a frame. The stop also gives back the frame's host metadata,
// which the filter keeps until another reprocessed frame replaces it: it once kept the last one for
// good, and the host never got that frame, nor its raw and metadata buffers (both of the pool of
// named memory, in one message).
TEST_F(HostileCamera, AChannelStreamsAgainAfterItReprocessedAFrame) {
  constexpr uint32_t kPlane = 64 * 1024;
  const uint32_t block = camera.memory().Allocate(2 * kPlane);
  camera.memory().Write(block + kPlane, sCIspMetaDataShared{});
  const sCIspCmdChRawFrameProcess frame = RawFrame(block, kPlane);
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_START), Status::kDone);
  stream.NameBuffersOf(std::as_bytes(std::span(&frame, 1)));
  (void)stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS, CameraClient::ChannelWord(kWide),
                                frame);
  board.RunFor(100ms);
  const size_t from = stream.frames().deliveries().size();
  ASSERT_EQ(Wide(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP), Status::kDone);
  board.RunFor(50ms);
  EXPECT_EQ(FilledWith(frame.rawTag, from), 1u);
  EXPECT_EQ(FilledWith(frame.metaTag, from), 1u);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// Raw reprocessing started on the stopped channel 0 leaves its capture filter in reprocessing, also
// across a system stop and start. A channel start then is refused with a line, as the dual-stream
// machine refuses it (the start that board 174's configuration sends straight to the DMA start
// once streamed the sensor without setting it up); once the host ends raw reprocessing, channel 0
// starts and streams the model.
TEST_F(HostileCamera, AStartDuringRawReprocessingIsRefusedUntilItEnds) {
  const uint32_t wide = CameraClient::ChannelWord(kWide);
  for (const bool restart_system : {false, true}) {
    SCOPED_TRACE(restart_system ? "system stopped and started" : "channel stopped");
    ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_STOP, wide).status, Status::kDone);
    ASSERT_EQ(stream.client().Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_START, wide).status,
              Status::kDone);
    if (restart_system) {
      ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
      ASSERT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
    }
    const size_t frames = stream.frames().frames(kWide).size();
    const size_t lines = Count("ch 0 reprocesses raw frames: start refused");
    EXPECT_EQ(stream.client().Channel(CISP_CMD_CH_START, wide).status, Status::kFailed);
    board.RunFor(100ms);
    EXPECT_EQ(Count("ch 0 reprocesses raw frames: start refused"), lines + 1);
    EXPECT_EQ(stream.frames().frames(kWide).size(), frames);
    ExpectAnswering();
    // The main job ends raw reprocessing before it starts channel 0 again.
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

// Recycling of every buffer (the mode "ALL") unbinds channel 0 from the sink, so that no frame goes
// to the host, and a buffer return starts it again after giving the buffers back: the main job
// stops it as it stops each channel, and channel 0 then streams the model to the host (the main
// job once waited for a first frame that recycling kept).
TEST_F(HostileCamera, TheMainJobStopsRecyclingThatTheHostLeftRunning) {
  ASSERT_EQ(Wide(CISP_CMD_CH_BUFFER_RECYCLE_MODE_SET, 0), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_BUFFER_RECYCLE_START), Status::kDone);
  board.RunFor(50ms);  // Frames under way when it started may still come.
  const size_t frames = stream.frames().frames(kWide).size();
  board.RunFor(200ms);
  EXPECT_EQ(stream.frames().frames(kWide).size(), frames);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// Channel 0 selected in configuration 0 arms its frames without the raw output DMA, their go
// naming the statistics pipes: each frame streams to them in line all the same, so the
// statistics stage gets every frame's statistics (board 174's sensor interface once handed the
// pipes only the frames it wrote to memory, and the stage held each frame, its capture line
// waiting out every send).
TEST_F(HostileCamera, FramesArmedWithoutTheirRawOutputStillReachTheStatisticsPipes) {
  ASSERT_NO_FATAL_FAILURE(StopAndSelect(Stop::kChannel, 0));
  ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(300ms);
  EXPECT_EQ(log().find("BackWide CaptureDataSend2Stat zirSemaWait timeout"), std::string::npos);
}

}  // namespace
