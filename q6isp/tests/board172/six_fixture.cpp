#include "q6isp/tests/board172/six_fixture.h"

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
  for (const Kind kind : {Kind::kMetadata, Kind::kPreview, Kind::kRaw}) {
    if (kind == Kind::kPreview && !preview) continue;
    const uint32_t bytes = ReportedPoolBytes(channel, kind);
    ASSERT_NE(bytes, 0u) << "channel " << channel << " reports no pool of kind " << uint32_t(kind);
    frames().Lend(channel, kind, bytes);
  }
  for (const uint16_t id : {CISP_CMD_CH_START, CISP_CMD_CH_AE_START, CISP_CMD_CH_AWB_START}) {
    ASSERT_EQ(Command(id, channel).status, Status::kDone) << "channel " << channel << " " << id;
  }
}

size_t SixChannels::Occurrences(std::string_view text, size_t from) {
  size_t count = 0;
  for (size_t at = log().find(text, from); at != std::string::npos; at = log().find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace six_test
