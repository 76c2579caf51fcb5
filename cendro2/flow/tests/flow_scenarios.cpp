// The flow of commands through the host's protocol, on the encoder's model: a FLUSH, STOP or
// CONFIG that comes while frames are in flight, and commands the firmware must answer whatever
// becomes of their work. Every command that names a client completes exactly once.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rig/hosts/cendro2/avc_stream.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/cendro2/test_picture.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace wire = cendro::wire;
namespace pm = wire::picture_management;
using rig::AvcStream;
using rig::EncoderClient;

constexpr uint32_t kClient = 0x51, kOther = 0x52;
constexpr uint32_t kFirmwareDecides = 5;
/// ENCODEs that the firmware holds for one client, queued or in flight.
constexpr uint32_t kHeld = 5;

class FlowScenario : public rig::Scenario {
 protected:
  void Start(const AvcStream::Settings& settings = {}) {
    image.Boot();
    client.emplace(image.host());
    stream.emplace(image.memory(), settings);
    wire::ConfigCommand config{};
    config.mcpu = 1;
    config.pipe_transcode_overlap = 1;
    config.lrme_overlap = 1;
    client->Config(kClient, wire::kCodecH264, config);
    client->Init(kClient, wire::kCodecH264, stream->VideoParameters());
    client->AwaitCompletions(2);
    ASSERT_EQ(client->completions().back().status, wire::kDone);
  }

  /// Sends frame `n` of the moving picture without waiting; answers its plane number.
  uint32_t SendFrame(uint32_t n) {
    const std::vector<uint8_t> picture =
        rig::MovingBox(stream->settings().width, stream->settings().height, n);
    return client->Encode(kClient, wire::kCodecH264,
                          stream->EncodeRecord(n, picture, kFirmwareDecides));
  }

  /// Lets the board run until nothing more comes, then answers the completions of a plane.
  std::vector<EncoderClient::Completion> Settled(uint32_t plane) {
    board.RunFor(200ms);
    return client->For(plane);
  }

  /// Where in the order of arrival the first completion of `plane` came.
  size_t PositionOf(uint32_t plane) const {
    const auto& all = client->completions();
    return static_cast<size_t>(
        std::ranges::find_if(
            all, [&](const auto& completion) { return completion.plane_number == plane; }) -
        all.begin());
  }

  rig::EncoderBoard image{board};
  std::optional<EncoderClient> client;
  std::optional<AvcStream> stream;
};

TEST_F(FlowScenario, FlushWithFramesInFlightAnswersEveryFrameOnceAndThenItself) {
  Start();
  std::vector<uint32_t> planes;
  for (uint32_t n = 0; n < kHeld; ++n) planes.push_back(SendFrame(n));
  // The marks must be read before the areas come round again.
  const uint32_t flush = client->Send(wire::CCENDRO_CMD_FLUSH, kClient, wire::kCodecH264);
  const auto flushes = Settled(flush);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].code, wire::kFlushDone);
  EXPECT_EQ(flushes[0].status, wire::kDone);
  uint32_t marked = 0, in_flight = 0;
  for (uint32_t n = 0; n < kHeld; ++n) {
    const auto answers = client->For(planes[n]);
    ASSERT_EQ(answers.size(), 1u) << "frame " << n;
    EXPECT_EQ(answers[0].code, wire::kEncodeDone);
    EXPECT_EQ(answers[0].status, wire::kDone);
    EXPECT_LT(PositionOf(planes[n]), PositionOf(flush)) << "frame " << n;
    const auto [frame, status] = client->AbortMark(planes[n]);
    if (status == pm::kAborted) {
      EXPECT_EQ(frame, n);
      ++marked;
    } else {
      ++in_flight;
    }
  }
  // The frames still queued were dropped; those in flight ran, and the newest of them, which the
  // FLUSH waited for, carries the mark as well.
  EXPECT_GE(marked, 1u);
  EXPECT_EQ(image.encoder().counts().avc_transcodes, in_flight + 1);
  // The client goes on.
  const uint32_t later = SendFrame(kHeld);
  const auto answers = Settled(later);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, wire::kDone);
}

TEST_F(FlowScenario, FlushOfAFrameCodedInPartsEndsItOnce) {
  // 14 MB rows, coded four at a time: three pipe runs a frame.
  Start({.height = 224, .context_rows = 4});
  const uint32_t first = SendFrame(0);
  const uint32_t flush = client->Send(wire::CCENDRO_CMD_FLUSH, kClient, wire::kCodecH264);
  const auto flushes = Settled(flush);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].code, wire::kFlushDone);
  const auto answers = client->For(first);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].code, wire::kEncodeDone);
  EXPECT_LT(PositionOf(first), PositionOf(flush));
  EXPECT_EQ(client->AbortMark(first).second, pm::kAborted);
  const uint32_t runs = image.encoder().counts().avc_pipe_runs;
  EXPECT_GE(runs, 1u);
  EXPECT_LT(runs, 3u);
}

TEST_F(FlowScenario, FlushKeepsAQueuedStopWhichStillEndsTheClient) {
  Start();
  std::vector<uint32_t> planes;
  for (uint32_t n = 0; n < kHeld; ++n) planes.push_back(SendFrame(n));
  const uint32_t stop = client->Send(wire::CCENDRO_CMD_STOP, kClient, wire::kCodecH264);
  const uint32_t second_stop = client->Send(wire::CCENDRO_CMD_STOP, kClient, wire::kCodecH264);
  const uint32_t flush = client->Send(wire::CCENDRO_CMD_FLUSH, kClient, wire::kCodecH264);
  board.RunFor(200ms);
  for (const uint32_t plane : planes) EXPECT_EQ(client->For(plane).size(), 1u);
  ASSERT_EQ(client->For(flush).size(), 1u);
  ASSERT_EQ(client->For(second_stop).size(), 1u);
  EXPECT_EQ(client->For(second_stop)[0].status, wire::kFailed);
  const auto stops = client->For(stop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].code, wire::kStopDone);
  EXPECT_EQ(stops[0].status, wire::kDone);
  for (const uint32_t plane : planes) EXPECT_LT(PositionOf(plane), PositionOf(stop));
  const uint32_t after = SendFrame(kHeld);
  const auto refused = Settled(after);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].status, wire::kNotRegistered);
}

TEST_F(FlowScenario, StopInMidFlightEndsEveryFrameFirstAndLeavesTheOtherClientWhole) {
  Start();
  AvcStream other(image.memory(), {.width = 64, .height = 48});
  client->Send(wire::CCENDRO_CMD_START, kOther, wire::kCodecH264);
  client->Init(kOther, wire::kCodecH264, other.VideoParameters());
  client->AwaitCompletions(4);
  ASSERT_EQ(client->completions().back().status, wire::kDone);

  std::vector<uint32_t> mine, theirs;
  std::vector<uint8_t> other_source;
  for (uint32_t n = 0; n < 4; ++n) {
    mine.push_back(SendFrame(n));
    const std::vector<uint8_t> small = rig::MovingBox(64, 48, n);
    other_source.insert(other_source.end(), small.begin(), small.end());
    theirs.push_back(
        client->Encode(kOther, wire::kCodecH264, other.EncodeRecord(n, small, kFirmwareDecides)));
  }
  const uint32_t stop = client->Send(wire::CCENDRO_CMD_STOP, kClient, wire::kCodecH264);
  // Sent behind the STOP, so queued behind it: it completes as stopped.
  const uint32_t behind = SendFrame(4);
  board.RunFor(300ms);
  for (const uint32_t plane : mine) {
    const auto answers = client->For(plane);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, wire::kDone);
    EXPECT_LT(PositionOf(plane), PositionOf(stop));
  }
  const auto behind_answers = client->For(behind);
  ASSERT_EQ(behind_answers.size(), 1u);
  EXPECT_EQ(behind_answers[0].code, wire::kEncodeDone);
  EXPECT_EQ(behind_answers[0].status, wire::kDone);
  EXPECT_EQ(client->AbortMark(behind).second, pm::kAborted);
  ASSERT_EQ(client->For(stop).size(), 1u);
  EXPECT_EQ(client->For(stop)[0].status, wire::kDone);

  for (const uint32_t plane : theirs) {
    const auto answers = client->For(plane);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status, wire::kDone);
    other.Collect(client->AreaOf(plane));
  }
  // The remaining client's frames still run after the STOP.
  for (uint32_t n = 4; n < 8; ++n) {
    const std::vector<uint8_t> small = rig::MovingBox(64, 48, n);
    other_source.insert(other_source.end(), small.begin(), small.end());
    const uint32_t plane =
        client->Encode(kOther, wire::kCodecH264, other.EncodeRecord(n, small, kFirmwareDecides));
    const auto answers = Settled(plane);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].status, wire::kDone);
    other.Collect(client->AreaOf(plane));
  }
  const std::vector<uint8_t> decoded =
      rig::ffmpeg::Decode(rig::ffmpeg::Codec::kH264, other.Stream());
  EXPECT_TRUE(decoded == other_source) << "the other client's stream differs from its source";
}

TEST_F(FlowScenario, ConfigInMidFlightWaitsForTheFramesAndTheStreamStaysWhole) {
  Start();
  std::vector<uint8_t> source;
  std::vector<uint32_t> planes;
  const auto send = [&](uint32_t n) {
    const std::vector<uint8_t> picture = rig::MovingBox(128, 96, n);
    source.insert(source.end(), picture.begin(), picture.end());
    planes.push_back(SendFrame(n));
  };
  // Collected before the client's picture areas come round again.
  const auto collect = [&] {
    for (const uint32_t plane : planes) {
      const auto answers = client->For(plane);
      ASSERT_EQ(answers.size(), 1u);
      ASSERT_EQ(answers[0].status, wire::kDone);
      stream->Collect(client->AreaOf(plane));
    }
    planes.clear();
  };
  for (uint32_t n = 0; n < 4; ++n) send(n);
  const uint32_t resets = image.encoder().counts().resets;
  wire::ConfigCommand config{};
  config.mcpu = 1;
  config.pipe_transcode_overlap = 1;
  config.lrme_overlap = 1;
  const uint32_t reconfigure = client->Config(kClient, wire::kCodecH264, config);
  board.RunFor(300ms);
  ASSERT_EQ(client->For(reconfigure).size(), 1u);
  EXPECT_EQ(client->For(reconfigure)[0].status, wire::kDone);
  EXPECT_GT(image.encoder().counts().resets, resets);
  collect();
  for (uint32_t n = 4; n < 8; ++n) send(n);
  board.RunFor(300ms);
  collect();
  EXPECT_TRUE(rig::ffmpeg::Decode(rig::ffmpeg::Codec::kH264, stream->Stream()) == source)
      << "the stream differs from its source";
}

TEST_F(FlowScenario, AnInjectedCoderErrorFailsOnlyItsFrame) {
  Start();
  const uint32_t good = SendFrame(0);
  ASSERT_EQ(Settled(good).size(), 1u);
  image.encoder().FailNextTranscode();
  const uint32_t failing = SendFrame(1);
  const auto answers = Settled(failing);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, wire::kTranscoderError);
  const uint32_t next = SendFrame(2);
  ASSERT_EQ(Settled(next).size(), 1u);
  EXPECT_EQ(client->For(next)[0].status, wire::kDone);
}

/// The host gave the image its extra heap: a command record that the host names in it is not
/// taken, but its slot comes back empty, and the channel goes on.
TEST_F(FlowScenario, ARecordInTheImagesOwnHeapIsReturnedUntaken) {
  Start();
  const vrn::wire::StartupBlock& block = image.host().startup_block();
  ASSERT_GE(block.extra_heap_size, 0x1000u);
  const uint32_t address = block.extra_heap_base + block.extra_heap_size - 0x1000;
  std::optional<rig::Slot> answer;
  image.host().channel("IO").Send({address, 20, 20}, [&](const rig::Slot& slot) { answer = slot; });
  board.RunUntil([&] { return answer.has_value(); }, 100ms, "the slot back");
  EXPECT_EQ(answer->address, address);
  EXPECT_EQ(answer->length, 0u);
  image.host().AwaitLog("is not in host memory");
  const uint32_t start = client->Send(wire::CCENDRO_CMD_START, kOther, wire::kCodecH264);
  client->AwaitCompletions(client->completions().size() + 1);
  EXPECT_EQ(client->For(start).at(0).status, wire::kDone);
}

TEST_F(FlowScenario, IdsWithoutAHandlerAreReturnedUnansweredAndHoldNothingUp) {
  Start();
  const size_t before = client->completions().size();
  for (const uint16_t id : {uint16_t{0}, uint16_t{wire::CCENDRO_CMD_NONE}, uint16_t{12}})
    client->Send(id, kClient, wire::kCodecH264);
  const uint32_t start = client->Send(wire::CCENDRO_CMD_START, kOther, wire::kCodecH264);
  board.RunFor(100ms);
  // The set-up's last record may come back after its completion, so the records are counted as
  // those still out, not from a count taken after the set-up.
  EXPECT_EQ(client->unacknowledged(), 0u);
  ASSERT_EQ(client->completions().size(), before + 1);
  EXPECT_EQ(client->completions().back().plane_number, start);
  EXPECT_EQ(client->completions().back().status, wire::kDone);
}

/// A record too short to hold a command's header is carried out as nothing, but its slot comes
/// back at once whatever reply length the host gave, so that no later answer lands in its slot.
TEST_F(FlowScenario, RecordsTooShortForAHeaderAreReturnedWhateverTheirReplyLength) {
  Start();
  const size_t before = client->completions().size();
  const uint32_t record = image.memory().Allocate(sizeof(wire::CommandHeader));
  struct Case {
    uint32_t length, argument;
  };
  const Case cases[] = {{0, 0}, {9, 0}, {9, 9}};
  std::vector<std::optional<rig::Slot>> answers(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    image.host().channel("IO").Send({record, cases[i].length, cases[i].argument},
                                    [&answers, i](const rig::Slot& slot) { answers[i] = slot; });
  }
  const uint32_t start = client->Send(wire::CCENDRO_CMD_START, kOther, wire::kCodecH264);
  board.RunFor(100ms);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answers[i].has_value());
    EXPECT_EQ(answers[i]->address, record);
    EXPECT_EQ(answers[i]->length, cases[i].argument);
  }
  EXPECT_EQ(client->unacknowledged(), 0u);
  ASSERT_EQ(client->completions().size(), before + 1);
  EXPECT_EQ(client->completions().back().plane_number, start);
  EXPECT_EQ(client->completions().back().status, wire::kDone);
}

// Nothing in the encoder wires or unwires pages: not its start, its channels nor the host's
// buffers that INIT and ENCODE hand it.
TEST_F(FlowScenario, TheMmuLogShowsNoWiringAfterInitAndEncodes) {
  Start();
  std::vector<uint32_t> planes;
  for (uint32_t n = 0; n < 3; ++n) planes.push_back(SendFrame(n));
  for (const uint32_t plane : planes) ASSERT_FALSE(Settled(plane).empty());

  rig::DebugClient debug(image.host());
  const std::string log = debug.Text(rig::DebugClient::Command::kMmuLog);
  EXPECT_THAT(log, testing::HasSubstr("\n  LOG: There no wiring/unwiring operations\n"));
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("Buffers operations")));
}

}  // namespace
