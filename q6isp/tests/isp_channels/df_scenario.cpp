// A channel's tone-curve start-up values from its tuning, and the controller's properties that
// reach the engine's retention check and the MMU registry's log.
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;

constexpr uint32_t kWide = 0;
constexpr uint64_t kNone = ~uint64_t{0};

class ChannelDefaults : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override {
    Boot();
    PrintEnableCommand print{};
    print.enable = 1;
    ASSERT_EQ(client.Call(CISP_CMD_PRINT_ENABLE, print).status, Status::kDone);
    ASSERT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone) << log();
  }

  Status Write(uint32_t id, uint32_t value) {
    sCIspCmdChProperty record{};
    record.property = id;
    record.value = value;
    return Command(CISP_CMD_CH_PROPERTY_WRITE, CameraClient::ChannelWord(kWide, 0, false), record)
        .status;
  }
  Status Read(uint32_t id) {
    sCIspCmdChProperty record{};
    record.property = id;
    return Command(CISP_CMD_CH_PROPERTY_READ, CameraClient::ChannelWord(kWide, 0, false), record)
        .status;
  }

  /// A lux table and its bias as the steps pack them.
  static uint64_t Packed(uint16_t count, uint16_t lux1, int16_t value1, uint8_t mode,
                         uint8_t bias) {
    return uint64_t{count} | uint64_t{lux1} << 16 | uint64_t{static_cast<uint16_t>(value1)} << 32 |
           uint64_t{mode} << 48 | uint64_t{bias} << 56;
  }
};

// Each curve parameter's table and bias reach the tone curve's engine as the tuning gives them,
// then the tuning's exposure-ratio pair becomes the least and greatest HDR ratio.
TEST_F(ChannelDefaults, ToneCurveTakesTheTuningsLuxTablesAndExposureRatioRange) {
  ASSERT_EQ(Step("dtuse", 0, kWide), 0u);
  ASSERT_EQ(Step("dfdef", kWide), 0u);
  ASSERT_EQ(Step("dtuse", 2, kWide), 0u);
  for (uint32_t p = 0; p < 5; ++p) {
    // The test tuning: points (0, 10p + 1) and (100 + p, 20p + 2); bias "add to result", p + 3.
    EXPECT_EQ(Step("dfheld", p), Packed(2, static_cast<uint16_t>(100 + p),
                                        static_cast<int16_t>(20 * p + 2), 3,
                                        static_cast<uint8_t>(p + 3)))
        << p;
  }
  EXPECT_EQ(Step("dfprop", 0), 0xA21u | uint64_t{384} << 32);
  EXPECT_EQ(Step("dfprop", 1), 0xA22u | uint64_t{1536} << 32);
  EXPECT_EQ(Step("dfprop", 2), kNone);
}

// Tables without their biases load nothing, and a tuning without a ratio pair writes no ratio.
TEST_F(ChannelDefaults, ToneCurveKeepsItsOwnTablesWithoutTheBiases) {
  ASSERT_EQ(Step("dtuse", 1, kWide), 0u);
  ASSERT_EQ(Step("dfdef", kWide), 0u);
  ASSERT_EQ(Step("dtuse", 2, kWide), 0u);
  for (uint32_t p = 0; p < 5; ++p) {
    const uint64_t held = Step("dfheld", p);
    ASSERT_NE(held, kNone) << p;
    EXPECT_NE(held >> 16 & 0xFFFF, 100u + p) << p;
  }
  EXPECT_EQ(Step("dfprop", 0), kNone);
}

// Selecting the wide module's configuration 0 (W2 2,232,000; no strobe) gives the exposure filter
// its main-flash parameters: pre-flash frames 4-10 twice, 200, 0, no flash frames, 1, the flash
// time 8 × W2 / 125 = 142,848, the default flash word 4096 and 256.
TEST_F(ChannelDefaults, ConfigurationSelectGivesTheExposureFilterItsMainFlashParameters) {
  sCIspCmdChValue<uint32_t> record{};
  record.value = 0;
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, CameraClient::ChannelWord(kWide, 0, false),
                    record)
                .status,
            Status::kDone);
  const uint64_t expected[] = {0x0A040A04, 200, 0, 0, 1, 142'848, 4096, 256};
  for (uint64_t n = 0; n < std::size(expected); ++n) {
    EXPECT_EQ(Step("dtflash", kWide, n), expected[n]) << n;
  }
}

// Property 519 makes the local tone mapping produce the RGB tone curve; once selected, the tone
// curve's switch starts and stops it there, and turning the property off stops it.
TEST_F(ChannelDefaults, SelectedLtmToneCurveFollowsTheToneCurveSwitch) {
  const uint32_t word = CameraClient::ChannelWord(kWide, 0, false);
  ASSERT_NE(Step("dfltm", kWide), kNone);
  ASSERT_EQ(Write(519, 1), Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x001u) << "made, not running while the tone curve is off";
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START, word).status, Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x101u) << "started by the tone curve's switch";
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_STOP, word).status, Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x001u) << "stopped by it";
  ASSERT_EQ(Command(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START, word).status, Status::kDone);
  ASSERT_EQ(Write(519, 0), Status::kDone);
  EXPECT_EQ(Step("dfltm", kWide), 0x000u) << "off: neither made nor running";
}

TEST_F(ChannelDefaults, RetentionPropertyStartsTheEnginesCheckOfTheSection) {
  // Section 29 lies outside the checked sections: the engine says so and does nothing else.
  ASSERT_EQ(Write(20481, 29), Status::kDone);
  EXPECT_TRUE(Logged("then valid sectionIdx should be in the range of [32, 45]: idx=29")) << log();
}

// Both reads print the registry's counts, the short one and the whole one alike.
TEST_F(ChannelDefaults, MmuLogReadsPrintTheRegistry) {
  for (uint32_t id : {24576u, 24577u}) {
    const size_t before = log().size();
    ASSERT_EQ(Read(id), Status::kDone) << id;
    const bool printed = board.TryRunUntil(
        [&] {
          host.DrainLogBuffer();
          return log().find("    UnWired: successful = ", before) != std::string::npos;
        },
        std::chrono::milliseconds(10));
    EXPECT_TRUE(printed) << id << log().substr(before);
    EXPECT_NE(log().find("      Wired: successful = ", before), std::string::npos) << id;
  }
}

}  // namespace
