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
  void SetUpChannels() {
    Boot();
    const auto started = client.Call<StartStopCommand>(CISP_CMD_START, StartStopCommand{});
    ASSERT_EQ(started.status, Status::kDone);
  }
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
  SetUpChannels();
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
  SetUpChannels();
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
  SetUpChannels();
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
  SetUpChannels();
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

}  // namespace
