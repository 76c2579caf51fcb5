#include "q6isp/tests/board172/six_fixture.h"

#include <cstring>

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace six_test {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

/// What "ISP" logs once it can take commands.
constexpr std::string_view kReady = "[ISP] CTRL READY\n";
/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;
/// A one-plane output of the raw's line: the stand-in keeps the host's size (pipeline mode 5).
constexpr uint32_t kOnePlaneFormat = 1;
constexpr uint32_t kInfraredChannel = 3;

}  // namespace

SixChannels::SixChannels() : camera(board, "q6isp", rig::board172::Settings()) {
  // The multi-scale back end takes its set-up at once: its busy bits stay 0.
  camera.configuration().OnGo(kMsBESetupSource,
                              [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
}

void SixChannels::Boot() {
  camera.Boot();
  client.AwaitReady();
  board.RunUntil([&] { return log().find(kReady) != std::string::npos; }, 10s,
                 "the controller's ready line");
  frames_.emplace(host);
}

void SixChannels::StartSystem(uint32_t trace_mask) {
  ASSERT_EQ(client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status, Status::kDone);
  if (trace_mask != 0) {
    ASSERT_EQ(client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = trace_mask}).status,
              Status::kDone);
  }
  ASSERT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone) << log();
}

uint32_t SixChannels::ReportedPoolBytes(uint32_t channel, rig::FrameHost::Kind kind) {
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
  const auto answer = Command(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, channel, report);
  EXPECT_EQ(answer.status, Status::kDone) << "the pool report of channel " << channel;
  const auto got = answer.As<sCIspCmdChBufferPoolInfoGet>();
  const uint32_t pool = rig::FrameHost::HostPool(channel, kind);
  for (uint32_t i = 0; i < got.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
    if (got.entries[i].index == pool) return got.entries[i].size;
  }
  return 0;
}

void SixChannels::StreamChannel(uint32_t channel, uint32_t configuration, uint32_t rate,
                                bool preview) {
  using Kind = rig::FrameHost::Kind;
  sCIspCmdChValue32 select{};
  select.value = configuration;
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, channel, select).status, Status::kDone)
      << "channel " << channel << ", configuration " << configuration;
  if (rate != 0) {
    sCIspCmdChValue32 ceiling{};
    ceiling.value = rate;
    ASSERT_EQ(Command(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, channel, ceiling).status, Status::kDone)
        << "channel " << channel;
  }
  if (preview) {
    sCIspCmdChCameraConfigGet mode{};
    mode.configIndex = configuration;
    const auto got =
        Command(CISP_CMD_CH_CAMERA_CONFIG_GET, channel, mode).As<sCIspCmdChCameraConfigGet>();
    sCIspCmdChOutputConfigSet output{};
    output.width = got.width;
    output.height = got.height;
    output.format = kOnePlaneFormat;
    output.strides[0] = got.width.get() * 2;
    output.bufferHeight = got.height;
    output.bufferWidth = got.width;
    ASSERT_EQ(Command(CISP_CMD_CH_OUTPUT_CONFIG_SET, channel, output).status, Status::kDone);
  }
  for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
    const uint32_t bytes = ReportedPoolBytes(channel, kind);
    ASSERT_NE(bytes, 0u) << "channel " << channel << " reports no pool of kind " << uint32_t(kind);
    // The preview of pipeline mode 5 is the raw copied: the raw's size.
    if (kind == Kind::kRaw && preview) frames().Lend(channel, Kind::kPreview, bytes);
    frames().Lend(channel, kind, bytes);
  }
  ASSERT_EQ(Command(CISP_CMD_CH_START, channel).status, Status::kDone) << "channel " << channel;
  ASSERT_EQ(Command(CISP_CMD_CH_AE_START, channel).status, Status::kDone) << "channel " << channel;
  // The infrared camera has no white balance: the controller refuses its start there.
  if (channel != kInfraredChannel) {
    ASSERT_EQ(Command(CISP_CMD_CH_AWB_START, channel).status, Status::kDone)
        << "channel " << channel;
  }
}

StreamVerdict SixChannels::Judge(uint32_t channel) {
  StreamVerdict verdict;
  const auto& feed = fitting.placed(channel).feed();
  std::optional<uint64_t> first, last, previous_count;
  std::optional<uint64_t> previous;
  for (const rig::FrameHost::Frame& frame : frames().frames(channel)) {
    ++verdict.delivered;
    const std::span<const std::byte> meta(frame.host_metadata);
    uint32_t low = 0, high = 0, count = 0;
    if (meta.size() >= 16) {
      std::memcpy(&low, meta.data() + 4, 4);
      std::memcpy(&high, meta.data() + 8, 4);
      std::memcpy(&count, meta.data() + 12, 4);
    }
    const rig::camera::sensors::FrameTruth* truth = feed.TruthAt(uint64_t{high} << 32 | low);
    if (truth == nullptr) {
      ++verdict.unmatched;
      continue;
    }
    const uint64_t number = truth->frame.frame;
    if ((previous && number != *previous + 1) || (previous_count && count != *previous_count + 1)) {
      ++verdict.out_of_order;
    }
    previous = number;
    previous_count = count;
    if (!first) first = number;
    last = number;
  }
  if (!first) return verdict;
  for (const rig::camera::sensors::FrameTruth& truth : feed.truths()) {
    if (truth.frame.frame < *first || !truth.armed) continue;
    // A frame still in flight at the end is not yet due.
    if (truth.frame.frame > *last) continue;
    ++verdict.expected;
  }
  verdict.missed = verdict.expected > verdict.delivered ? verdict.expected - verdict.delivered : 0;
  return verdict;
}

size_t SixChannels::Occurrences(std::string_view text, size_t from) {
  size_t count = 0;
  for (size_t at = log().find(text, from); at != std::string::npos; at = log().find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace six_test
