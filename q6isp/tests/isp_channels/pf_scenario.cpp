// What the channel controller costs the image: no heap operation on a command path once the
// channels are set up, one capture command for a filter setter's row, the row tables' read-only
// size, the pools and pipes that a channel's set-up makes, and the "ISP" stack after the deepest
// rows (0x0251's 1,152-byte record, 0x025D and the multi-camera zoom's four records).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/tests/support/task_stacks.h"
#include "q6isp/wire/command.h"

namespace {

using namespace q6isp::wire;
using Status = rig::CameraClient::Status;

/// The row as the controller's table holds it: id, least length, needs, flag, handler, trace.
constexpr uint64_t kRowBytes = 24;

/// A channel command with its fields from byte 12; the rest of its 1,300 bytes zero.
struct Sent {
  uint16_t id;
  std::vector<uint8_t> fields;
  size_t length = 1300;
};

class ChannelCosts : public channels_test::ChannelsScenario {
 protected:
  /// Channels 0 and 1 set up, channel 0 in configuration 0 and streaming.
  void SetUpChannels() {
    ASSERT_NO_FATAL_FAILURE(BootAndStart({.selection = channels_test::kStartWideAndTele}));
    std::array<std::byte, 16> select{};
    ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0, select).status, Status::kDone);
    ASSERT_EQ(Command(CISP_CMD_CH_START, 0).status, Status::kDone);
  }
  Status Send(const Sent& sent) {
    std::array<std::byte, 1300> record{};
    if (!sent.fields.empty())
      std::memcpy(record.data() + 12, sent.fields.data(), sent.fields.size());
    return Command(sent.id, 0, record, sent.length).status;
  }
  Status MultiCameraZoom() {
    struct {
      MultiCamZoomCount head;
      MultiCamZoomEntry entries[2];
    } zoom{};
    zoom.head.count = 2;
    zoom.entries[0] = {.channel = 0, .bes = 2048, .aux = 2048, .ycc = 2048};
    zoom.entries[1] = {.channel = 1, .bes = 2048, .aux = 2048, .ycc = 2048};
    return client.Call(CISP_CMD_MULTICAM_ZOOM, zoom).status;
  }
};

/// One row of each family, base layer, Q4 layer and Q8 layer; the deepest rows among them.
const std::vector<Sent>& RepresentativeRows() {
  static const std::vector<Sent> rows = {
      // Base layer: configuration, exposure, white balance, focus, sensor, flash.
      {CISP_CMD_CH_CAMERA_CONFIG_CURRENT_GET, {}},
      {CISP_CMD_CH_AE_AGC_PARAM_SET, {0x80, 0x01}},
      {CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, {0x00, 0x1E}},
      {CISP_CMD_CH_AWB_START, {}},
      {CISP_CMD_CH_AF_START, {}},
      {CISP_CMD_CH_SENSOR_FRAME_RATE_SET, {0x00, 0x1E}},
      {CISP_CMD_CH_LED_TORCH_ON, {77}},
      // Q4 layer: a statistics window, the zoom, the projector bracket of three frames and the
      // unified bracket of one camera and three frames.
      {CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET, {0, 0, 0, 0, 100, 0, 100, 0, 200, 1, 200, 1}},
      {CISP_CMD_CH_ZOOM_FACTOR_SET, {0x00, 0x0C}},
      {CISP_CMD_CH_AE_BRACKETING_PROJECTOR_MANUAL_SET, {3, 0}},
      {CISP_CMD_CH_MULTI_UNIFIED_BRACKETING_PARAMS_SET, {1, 0, 3, 0}},
      // Q8 layer.
      {CISP_CMD_CH_AE_MS_RATIO_SET, {0x00, 0x01}},
  };
  return rows;
}

TEST_F(ChannelCosts, CommandsAfterTheSetUpTakeNothingFromTheHeap) {
  SetUpChannels();
  // The count itself: nothing between two steps.
  EXPECT_EQ(Step("pfheapon"), 0u);
  const uint64_t idle = Step("pfheapof");
  EXPECT_EQ(idle, 0u) << "heap operations with no command";
  for (const Sent& sent : RepresentativeRows()) {
    Send(sent);  // The first of a row may set up what stays (a filter's first post).
    EXPECT_EQ(Step("pfheapon"), 0u);
    const Status status = Send(sent);
    EXPECT_EQ(Step("pfheapof"), idle)
        << std::hex << sent.id << " answered " << static_cast<int>(status);
  }
  Step("pfheapon");
  EXPECT_EQ(MultiCameraZoom(), Status::kDone);
  EXPECT_EQ(Step("pfheapof"), idle) << "multi-camera zoom";
}

TEST_F(ChannelCosts, AFilterSetterIsOneCaptureCommand) {
  SetUpChannels();
  for (const auto& [id, code] :
       {std::pair{uint16_t{CISP_CMD_CH_AE_AGC_PARAM_SET}, q6isp::eCICCmd::ManualAnalogGainSet},
        std::pair{uint16_t{CISP_CMD_CH_SENSOR_FRAME_RATE_SET}, q6isp::eCICCmd::ManualFrameRateSet},
        std::pair{uint16_t{CISP_CMD_CH_LED_TORCH_ON}, q6isp::eCICCmd::LEDTorchSet}}) {
    const uint64_t before = CaptureCalls(code, 0);
    EXPECT_EQ(Send({id, {0x00, 0x1E}}), Status::kDone) << std::hex << id;
    EXPECT_EQ(CaptureCalls(code, 0), before + 1) << std::hex << id;
  }
}

TEST_F(ChannelCosts, RowTablesAreReadOnlyRowsOfTwentyFourBytes) {
  Boot();
  for (uint64_t layer = 0; layer < 3; ++layer) {
    const uint64_t table = Step("pfrows", layer);
    const uint64_t bytes = table & 0xFFFF'FFFF, count = table >> 32;
    std::printf("layer %llu: %llu rows, %llu bytes\n", static_cast<unsigned long long>(layer),
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(bytes));
    if (!emulated()) EXPECT_EQ(bytes, count * kRowBytes) << "layer " << layer;
  }
}

TEST_F(ChannelCosts, ASetUpChannelHasItsPoolsAndPipes) {
  SetUpChannels();
  for (uint64_t ch = 0; ch < 2; ++ch) {
    const uint64_t pools = Step("pfpools", ch);
    std::printf("channel %llu: %llu pools, %llu of 16 descriptors\n",
                static_cast<unsigned long long>(ch),
                static_cast<unsigned long long>(pools & 0xFFFF),
                static_cast<unsigned long long>(pools >> 16));
    EXPECT_EQ(pools & 0xFFFF, pools >> 16) << "channel " << ch << ": every pool of 16";
    // PipeReprocess, GeneralProcessPipe, UserAgentGPGP, PipeOfflineFD, PipeOfflineFDDcn.
    EXPECT_EQ(Step("pfpipes", ch), 16u | 8u << 8 | 8u << 16 | 5u << 24 | uint64_t{5} << 32)
        << "channel " << ch;
  }
  // What the debug agent describes: buffers, and the block of the pools that have memory.
  struct Pool {
    std::string name;
    int buffers;
    int block;  ///< Bytes; 0 for a dummy pool.
  };
  for (const Pool& pool :
       {Pool{"MSCControllerMetaBP00", 2, 10752}, Pool{"MSCControllerMetaBP01", 2, 10752},
        Pool{"MSCBPDummy", 64, 0}, Pool{"MSCBPVideoDummy", 128, 0},
        Pool{"MSCControllerGenProIODescrBP", 8, 256}, Pool{"MSCControllerGenProcInfo", 8, 176}}) {
    const std::string text = Describe(pool.name);
    EXPECT_NE(text.find("total/max buffers = " + std::to_string(pool.buffers) + "\n"),
              std::string::npos)
        << text;
    if (pool.block != 0) {
      EXPECT_NE(text.find("block[0] size = " + std::to_string(pool.block) + ","), std::string::npos)
          << text;
    }
  }
}

TEST_F(ChannelCosts, Arm64OnlyTheControllersTaskKeepsAQuarterOfItsStackAfterTheDeepestRows) {
  SetUpChannels();
  for (const Sent& sent : RepresentativeRows()) Send(sent);
  EXPECT_EQ(MultiCameraZoom(), Status::kDone);
  const std::optional<task_stacks::Task> task =
      task_stacks::Find(debug.Info("TaskPool"), channels_test::kTopControllerName);
  ASSERT_TRUE(task.has_value());
  std::printf("ISP asked %zu, used %zu after the deepest rows\n", task->asked, task->used);
  EXPECT_EQ(task->asked, 14'336u);
  EXPECT_TRUE(task_stacks::KeepsAQuarter(*task));
}

}  // namespace
