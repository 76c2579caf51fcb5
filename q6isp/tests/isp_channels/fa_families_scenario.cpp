// The configuration, exposure, sensor and flash families through the host's protocol, on
// channel 0 of the board file's wide module: the host's fields in, the capture command that the
// stand-in takes with its arguments, and the status.
//
// The frame-rate limits follow channel 0's sensor mode 0: 4000 × 3000 at 30 frames a second, 7.5
// at the least, 3100 lines a frame, W0 = 24 and W2 = 2,232,000, so T = W2 × 256 ÷ W0 = 23,808,000
// and a frame rate f (8.8) gives T ÷ f lines.
#include <array>
#include <cstring>
#include <vector>

#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/host_metadata.h"
#include "rig/hosts/vrn/host_memory.h"

namespace {

using namespace q6isp::wire;
using q6isp::eCICCmd;
using Status = rig::CameraClient::Status;
using U32 = sCIspCmdChValue<uint32_t>;

constexpr uint64_t kT = 23'808'000;
constexpr uint32_t kFrameLength = 3100;

/// The lines of a frame at frame rate `rate` (8.8), as the closed form gives them.
constexpr uint32_t LinesAt(uint32_t rate) { return static_cast<uint32_t>(kT / rate); }
static_assert(LinesAt(7680) == kFrameLength && LinesAt(2560) == 9300 && LinesAt(1920) == 12400);

class ChannelFamilies : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override { BootAndStart(); }
  rig::CameraClient::ChannelAnswer Value(uint16_t id, uint32_t value = 0) {
    U32 record{};
    record.value = value;
    return Command(id, 0, record);
  }
  std::pair<uint32_t, uint32_t> VirtualFrameSizes() {
    const uint64_t sizes = Step("faaevfs", 0);
    return {static_cast<uint32_t>(sizes), static_cast<uint32_t>(sizes >> 32)};
  }
};

TEST_F(ChannelFamilies, FrameRateLimitsFollowTheSelectedModeAndClampToItsRange) {
  const auto before = VirtualFrameSizes();

  // No sensor mode yet: done, and the exposure filter is not told.
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 7680).status, Status::kDone);
  EXPECT_EQ(VirtualFrameSizes(), before);
  EXPECT_EQ(CaptureCalls(eCICCmd::InitFrameRateSet, 0), 0u);

  ASSERT_EQ(Value(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0).status, Status::kDone);
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 7680).status, Status::kDone);
  EXPECT_EQ(VirtualFrameSizes(), std::make_pair(LinesAt(7680), 2 * kFrameLength));
  EXPECT_EQ(CaptureArgument(eCICCmd::InitFrameRateSet, 0, 0), 7680u);

  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, 2560).status, Status::kDone);
  EXPECT_EQ(VirtualFrameSizes(), std::make_pair(kFrameLength, LinesAt(2560)));
  // Back from the frame sizes: W1 × 7680 ÷ lines.
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET).At<uint32_t>(12), 7680u);
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET).At<uint32_t>(12), 2560u);

  // Outside the mode's range the limits clamp to it: 7.5 and 30 frames a second.
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, 1280).status, Status::kDone);
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET).At<uint32_t>(12),
            kFrameLength * 7680 / LinesAt(1920));
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 15360).status, Status::kDone);
  EXPECT_EQ(Value(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET).At<uint32_t>(12), 7680u);
}

TEST_F(ChannelFamilies, OneValueRowsHandTheHostsFieldsToTheCaptureFilter) {
  ASSERT_EQ(Value(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0).status, Status::kDone);
  struct Case {
    uint16_t id;
    std::vector<uint8_t> fields;  ///< From byte 12.
    eCICCmd code;
    std::vector<uint64_t> args;  ///< The command's first arguments in its row's order.
  };
  const Case cases[] = {
      {CISP_CMD_CH_AE_AGC_PARAM_SET, {0x80, 0x01}, eCICCmd::ManualAnalogGainSet, {0x180}},
      {CISP_CMD_CH_AE_SDGC_PARAM_SET, {0x00, 0x02}, eCICCmd::ManualSensorDigitalGainSet, {0x200}},
      {CISP_CMD_CH_AE_DGC_PARAM_SET, {0x40, 0x01}, eCICCmd::ManualDigitalGainSet, {0x140}},
      // The sensor's own frame rate, mode 2.
      {CISP_CMD_CH_SENSOR_FRAME_RATE_SET, {0x00, 0x1E}, eCICCmd::ManualFrameRateSet, {0x1E00, 2}},
      {CISP_CMD_CH_SENSOR_TEST_PATTERN_CONFIG, {5, 0, 7, 0}, eCICCmd::TestPatternConfig, {5, 7}},
      // Binning modes 7 to 9 are type 4, 4 to 6 type 1, every other 2.
      {CISP_CMD_CH_SENSOR_BINNING_MODE_SET, {8, 0}, eCICCmd::SensorBinningModeSet, {4}},
      {CISP_CMD_CH_SENSOR_BINNING_MODE_SET, {5, 0}, eCICCmd::SensorBinningModeSet, {1}},
      {CISP_CMD_CH_SENSOR_BINNING_MODE_SET, {0, 0}, eCICCmd::SensorBinningModeSet, {2}},
      {CISP_CMD_CH_SENSOR_INSTALL, {0x34, 0x12, 0, 0}, eCICCmd::SensorInstall, {0x1234}},
      {CISP_CMD_CH_SENSOR_HDR_RATIO_SET, {16, 0}, eCICCmd::SensorHdrRatioSet, {16}},
      {CISP_CMD_CH_SENSOR_CONFIGURATION_CREATE,
       {3, 0, 1, 0, 2, 0, 3, 0, 4, 0},
       eCICCmd::CreateNewConfig,
       {3, 1, 2}},
      {CISP_CMD_CH_LED_TORCH_ON, {77, 0, 0, 0}, eCICCmd::LEDTorchSet, {77}},
      {CISP_CMD_CH_PROJECTOR_ON, {78, 0, 0, 0}, eCICCmd::LEDTorchSet, {78}},
      {CISP_CMD_CH_LED_TORCH_COLOR_MODE_SET, {3, 0, 9, 0}, eCICCmd::LEDTorchColorModeSet, {3, 9}},
      {CISP_CMD_CH_LED_PREFLASH_MAX_CURR_SET,
       {10, 0, 20, 0},
       eCICCmd::LEDPreFlashCurrentSet,
       {10, 20}},
      {CISP_CMD_CH_LED_TOTAL_STROBE_OVERRIDE_SET,
       {1, 0, 0, 0, 2, 0, 0, 0},
       eCICCmd::LEDTotalStrobeOverrideSet,
       {1, 2}},
  };
  for (const Case& c : cases) {
    std::array<std::byte, 32> record{};
    std::memcpy(record.data() + 12, c.fields.data(), c.fields.size());
    const uint64_t before = CaptureCalls(c.code, 0);
    const auto answer = Command(c.id, 0, record);
    EXPECT_EQ(answer.status, Status::kDone) << std::hex << c.id;
    EXPECT_EQ(CaptureCalls(c.code, 0), before + 1) << std::hex << c.id;
    for (size_t n = 0; n < c.args.size(); ++n) {
      EXPECT_EQ(CaptureArgument(c.code, 0, n), c.args[n]) << std::hex << c.id << " argument " << n;
    }
  }
}

TEST_F(ChannelFamilies, ConfigurationAndInformationRepliesCarryTheModeAndTheChannelsPools) {
  // Channel 1, the tele module: its pools are 31 + slot.
  const uint32_t tele = 1;
  sCIspCmdChCameraConfigGet config{};
  const auto answer = Command(CISP_CMD_CH_CAMERA_CONFIG_GET, tele, config);
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(answer.At<uint32_t>(offsetof(sCIspCmdChCameraConfigGet, width)), 3264u);
  EXPECT_EQ(answer.At<uint32_t>(offsetof(sCIspCmdChCameraConfigGet, height)), 2448u);
  EXPECT_EQ(answer.At<uint32_t>(offsetof(sCIspCmdChCameraConfigGet, maxFrameRate)), 7680u);
  EXPECT_EQ(answer.At<uint32_t>(32), 31u + 1);    // preview
  EXPECT_EQ(answer.At<uint32_t>(60), 31u + 3);    // sensor raw
  EXPECT_EQ(answer.At<uint32_t>(132), 31u + 21);  // vision-resize raw
  for (size_t at : {36u, 40u, 44u, 48u, 52u, 56u, 64u, 68u}) {
    EXPECT_EQ(answer.At<uint32_t>(at), 64u) << at;
  }

  // The wide module's information: metadata of 10,000 bytes goes out as 10,048.
  const auto info = Command(CISP_CMD_CH_INFO_GET, 0, sCIspCmdChInfoGet{});
  EXPECT_EQ(info.status, Status::kDone);
  EXPECT_EQ(info.At<uint32_t>(88), 4u);
  EXPECT_EQ(info.At<uint32_t>(92), 16u);
  EXPECT_EQ(info.At<uint32_t>(100), 0u);
  EXPECT_EQ(info.At<uint32_t>(104), 10'048u);
  EXPECT_EQ(info.At<uint32_t>(108), 64u);
  EXPECT_EQ(info.At<uint32_t>(116), 2u);
  EXPECT_EQ(info.At<uint32_t>(180), 8u);
  EXPECT_EQ(info.At<uint32_t>(232), 28u);
  EXPECT_EQ(info.At<uint32_t>(240), 4u);
  EXPECT_EQ(info.At<uint32_t>(244), 4u);
}

TEST_F(ChannelFamilies, RefusedFieldsCallNothing) {
  // Colour mode 4 is done with no call.
  sCIspCmdChPair<uint16_t> colour{};
  colour.first = 4;
  EXPECT_EQ(Command(CISP_CMD_CH_LED_TORCH_COLOR_MODE_SET, 0, colour).status, Status::kDone);
  EXPECT_EQ(CaptureCalls(eCICCmd::LEDTorchColorModeSet, 0), 0u);
  // A bus transfer of more than 4 bytes, and one on bus 16, fail before the bus.
  sCIspCmdChI2C bus{};
  bus.deviceAddress = 0x36;
  bus.subAddressLength = 2;
  bus.dataLength = 5;
  EXPECT_EQ(Command(CISP_CMD_CH_I2C_READ, 0, bus).status, Status::kFailed);
  bus.dataLength = 1;
  EXPECT_EQ(Command(CISP_CMD_CH_I2C_READ, 16, bus).status, Status::kFailed);
  // More sensor settings than the record holds.
  std::array<std::byte, 206> settings{};
  settings[12] = std::byte{65};
  EXPECT_EQ(Command(CISP_CMD_CH_SENSOR_CUSTOM_SETTING_CONFIG, 0, settings).status, Status::kFailed);
  EXPECT_EQ(CaptureCalls(eCICCmd::SensorCustomSettingsSet, 0), 0u);
}

/// Raw processing of a host frame: the metadata's output section (directory word 6) names the
/// output's pixel format, and the firmware writes the format's plane class after it in host
/// memory. A section past the metadata's end, or metadata outside host memory, is not written.
TEST_F(ChannelFamilies, RawProcessingWritesThePlaneClassIntoTheHostsMetadata) {
  rig::HostMemory& memory = host_memory();
  constexpr uint32_t kMetaBytes = 1024;
  constexpr uint32_t kSection = 512;
  constexpr uint16_t kUnwritten = 0xBEEF;
  const uint32_t meta = memory.Allocate(kMetaBytes + 64);
  const uint32_t raw = memory.Allocate(4096);
  const uint32_t output = memory.Allocate(8192);

  // The plane class that the frame's section holds after 0x0108 with output format `format`.
  const auto process = [&](uint16_t format, uint32_t outputAddress, uint32_t section = kSection,
                           uint32_t metaSize = kMetaBytes) {
    memory.WriteBytes(meta, std::vector<std::byte>(kMetaBytes + 64));
    memory.Write(meta + 20 + 4 * kReprocessOutputSection, base::Le<uint32_t>{section});
    memory.Write(meta + section, base::Le<uint16_t>{format});
    memory.Write(meta + section + 2, base::Le<uint16_t>{kUnwritten});
    sCIspCmdChRawFrameProcess request{};
    request.raw = {.address = raw, .size = 4096, .third = 0};
    request.rawTag = 0x11;
    request.metaAddress = meta;
    request.metaSize = metaSize;
    request.metaTag = 0x22;
    request.output0 = {.address = outputAddress, .size = 4096, .third = 0};
    request.output1 = {.address = outputAddress + 4096, .size = 4096, .third = 0};
    request.outputTag = 0x33;
    request.hold = 1;
    EXPECT_EQ(Command(CISP_CMD_CH_RAW_FRAME_PROCESS, 0, request).status, Status::kDone) << format;
    return memory.Read<base::Le<uint16_t>>(meta + section + 2).get();
  };

  struct Case {
    uint16_t format;
    uint16_t planeClass;
  };
  for (const Case& c :
       {Case{0, 4}, Case{1, 4}, Case{2, 3}, Case{3, 2}, Case{4, 1}, Case{12, 1}, Case{13, 5},
        Case{14, 1}, Case{15, 1}, Case{16, kUnwritten}, Case{17, 8}, Case{18, kUnwritten},
        Case{19, kUnwritten}, Case{20, 9}, Case{24, 9}, Case{25, kUnwritten}}) {
    EXPECT_EQ(process(c.format, output), c.planeClass) << "format " << c.format;
  }
  // No output: the section is left alone.
  EXPECT_EQ(process(1, 0), kUnwritten);
  // A section whose plane class would lie past the metadata's 1,024 bytes.
  EXPECT_EQ(process(1, output, kMetaBytes - 2), kUnwritten);
  // Metadata that runs out of host memory links nothing.
  EXPECT_EQ(process(1, output, kSection, 0xFFFFF000), kUnwritten);
}

/// A replay from host memory (no file name) needs both frames' buffer words; the frames reach
/// the capture filter's replay as buffers linked over host memory.
TEST_F(ChannelFamilies, ReplayFromHostMemoryHandsTheLinkedFramesToTheCaptureFilter) {
  rig::HostMemory& memory = host_memory();
  const uint32_t raw = memory.Allocate(4096);
  const uint32_t meta = memory.Allocate(1024);
  sCIspCmdChReplay request{};
  request.fileArgument = 7;
  request.loopback = 1;
  request.inputOption = 5;  // Neither 1 nor 2: 0.
  request.rawData = {.buffer = raw, .size = 4096, .third = 0, .address = 0x1234};
  EXPECT_EQ(Command(CISP_CMD_CH_REPLAY, 0, request).status, Status::kFailed);
  EXPECT_EQ(CaptureCalls(eCICCmd::Replay, 0), 0u);

  request.metaData = {.buffer = meta, .size = 1024, .third = 1, .address = 0x5678};
  EXPECT_EQ(Command(CISP_CMD_CH_REPLAY, 0, request).status, Status::kDone);
  ASSERT_EQ(CaptureCalls(eCICCmd::Replay, 0), 1u);
  // Message bytes: name 68, argument 76, loopback 84, option 88, second 92, frames 100 and 108.
  EXPECT_EQ(CaptureField<uint32_t>(eCICCmd::Replay, 0, 76), 7u);
  EXPECT_EQ(CaptureField<uint8_t>(eCICCmd::Replay, 0, 84), 1u);
  EXPECT_EQ(CaptureField<uint32_t>(eCICCmd::Replay, 0, 88), 0u);
  EXPECT_NE(CaptureField<uint64_t>(eCICCmd::Replay, 0, 100), 0u);
  EXPECT_NE(CaptureField<uint64_t>(eCICCmd::Replay, 0, 108), 0u);

  // A frame outside host memory links nothing, and the replay goes on without it.
  request.metaData.size = 0xFFFFF000;
  EXPECT_EQ(Command(CISP_CMD_CH_REPLAY, 0, request).status, Status::kDone);
  EXPECT_NE(CaptureField<uint64_t>(eCICCmd::Replay, 0, 100), 0u);
  EXPECT_EQ(CaptureField<uint64_t>(eCICCmd::Replay, 0, 108), 0u);
}

/// The focus filter's parameters that the host sets come back through their get rows, byte 12
/// in and out, from channel 0's focus filter.
TEST_F(ChannelFamilies, FocusParametersComeBackFromTheFocusFilter) {
  struct Case {
    uint16_t set, get;
    uint8_t value;
  };
  for (const Case& c :
       {Case{CISP_CMD_CH_AF_EARLYOUT_SET, CISP_CMD_CH_AF_EARLYOUT_GET, 0x5A},
        Case{CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET, CISP_CMD_CH_AF_FOCUSNOWHINTFW_GET, 1},
        Case{CISP_CMD_CH_AF_NEWCBAFSTATS_SET, CISP_CMD_CH_AF_NEWCBAFSTATS_GET, 1},
        Case{CISP_CMD_CH_AF_FOCUS_RANGE_RESTRICTION_SET, CISP_CMD_CH_AF_FOCUS_RANGE_RESTRICTION_GET,
             2},
        Case{CISP_CMD_CH_AF_QUADRANE_SET, CISP_CMD_CH_AF_QUADRANE_GET, 1}}) {
    EXPECT_EQ(Value(c.set, c.value).status, Status::kDone) << std::hex << c.set;
    const auto answer = Value(c.get);
    EXPECT_EQ(answer.status, Status::kDone) << std::hex << c.get;
    EXPECT_EQ(answer.At<uint8_t>(12), c.value) << std::hex << c.get;
  }
}

/// White-balance bracketing: no values is done without effect; more values than the filter's
/// record holds, or than the host's record carries, fail.
TEST_F(ChannelFamilies, WhiteBalanceRowsReachTheWhiteBalanceFilter) {
  std::array<std::byte, 52> bracket{};
  EXPECT_EQ(Command(CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET, 0, bracket).status, Status::kDone);
  bracket[12] = std::byte{9};
  EXPECT_EQ(Command(CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET, 0, bracket).status, Status::kFailed);
  bracket[12] = std::byte{8};
  EXPECT_EQ(Command(CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET, 0, bracket).status, Status::kDone);
  // Eight values need 48 bytes.
  EXPECT_EQ(Command(CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET, 0, bracket, 44).status, Status::kFailed);
}

}  // namespace

namespace {

using Table = sCIspCmdChAEIntegrationTable;

/// A host table of `type` with two entries that no built-in table holds (source 1).
Table HostTable(uint32_t type) {
  Table table{};
  table.type = type;
  table.count = 2;
  table.flag = 1;
  table.entries[0] = {.exposureNs = 1'234'567, .gain = 0x180};
  table.entries[1] = {.exposureNs = 33'333'333, .gain = 0x400};
  return table;
}

}  // namespace

// A selected configuration puts every exposure table back to the filter's built-in one (source 0)
// but type 4, which the channel keeps as the host sent it and gives again.
TEST_F(ChannelFamilies, SelectingAConfigurationResetsTheExposureTablesButTheKeptOne) {
  ASSERT_EQ(Value(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0).status, Status::kDone);
  const auto tableOf = [&](uint32_t type) {
    Table query{};
    query.type = type;
    return Command(CISP_CMD_CH_AE_INTEGRATION_TABLE_GET, 0, query);
  };
  for (const uint32_t type : {2u, 4u}) {
    ASSERT_EQ(Command(CISP_CMD_CH_AE_INTEGRATION_TABLE_SET, 0, HostTable(type)).status,
              Status::kDone);
    const auto set = tableOf(type);
    ASSERT_EQ(set.At<uint8_t>(offsetof(Table, flag)), 1u) << type;
    ASSERT_EQ(set.At<uint16_t>(offsetof(Table, count)), 2u) << type;
  }

  ASSERT_EQ(Value(CISP_CMD_CH_CAMERA_CONFIG_SELECT, 0).status, Status::kDone);
  const auto reset = tableOf(2);
  EXPECT_EQ(reset.status, Status::kDone);
  EXPECT_EQ(reset.At<uint8_t>(offsetof(Table, flag)), 0u);
  EXPECT_NE(reset.At<uint64_t>(offsetof(Table, entries)), 1'234'567u);
  const auto kept = tableOf(4);
  EXPECT_EQ(kept.At<uint8_t>(offsetof(Table, flag)), 1u);
  EXPECT_EQ(kept.At<uint16_t>(offsetof(Table, count)), 2u);
  EXPECT_EQ(kept.At<uint64_t>(offsetof(Table, entries)), 1'234'567u);
  EXPECT_EQ(kept.At<uint32_t>(offsetof(Table, entries) + 8), 0x180u);
  EXPECT_EQ(kept.At<uint64_t>(offsetof(Table, entries) + 12), 33'333'333u);
}

// The exposure filter's context-switch mode from a selection: a configuration without a context
// word is told 0 (twice but for sensor 329); sensor 356 in configuration 0 switches (1, then 0).
TEST_F(ChannelFamilies, SelectingAConfigurationSetsTheExposureContextSwitchMode) {
  struct Case {
    uint32_t sensor, contextWord, configuration;
    uint64_t calls, first, second, contextSwitch;
  };
  const Case cases[] = {
      {0x343, 0xFFFF, 0, 2, 0, 0, 0}, {329, 0xFFFF, 0, 1, 0, 0, 0}, {356, 2, 0, 2, 1, 0, 1},
      {356, 2, 1, 2, 0, 0, 0},        {329, 2, 0, 1, 0, 0, 0},      {0x343, 2, 0, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const uint64_t modes = Step("faaectx", c.sensor, c.contextWord, c.configuration);
    EXPECT_EQ(modes & 0xFF, c.calls) << c.sensor << " " << c.contextWord << " " << c.configuration;
    EXPECT_EQ(modes >> 8 & 0xFF, c.first) << c.sensor << " " << c.configuration;
    EXPECT_EQ(modes >> 16 & 0xFF, c.second) << c.sensor << " " << c.configuration;
    EXPECT_EQ(modes >> 24 & 0xFF, c.contextSwitch) << c.sensor << " " << c.configuration;
  }
}
