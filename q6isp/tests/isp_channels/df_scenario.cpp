// A channel's tone-curve start-up values from its tuning, and the exposure filter's main-flash
// parameters from a configuration select.
#include <cstdint>
#include <iterator>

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
  void SetUp() override { BootAndStart({.prints = true}); }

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
    EXPECT_EQ(Step("dfheld", p),
              Packed(2, static_cast<uint16_t>(100 + p), static_cast<int16_t>(20 * p + 2), 3,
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
  ASSERT_EQ(
      Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, CameraClient::ChannelWord(kWide, 0, false), record)
          .status,
      Status::kDone);
  const uint64_t expected[] = {0x0A040A04, 200, 0, 0, 1, 142'848, 4096, 256};
  for (uint64_t n = 0; n < std::size(expected); ++n) {
    EXPECT_EQ(Step("dtflash", kWide, n), expected[n]) << n;
  }
}

// With a strobe, the flash frame count is t / r + 1 with t = W2 = 2,232,000, the strobe period
// q = rate / p (p the strobe's high period, property 12) and r = ceil(1000 / q) x W0 (24); a q of
// 0 makes r 0 and the count 1.
TEST_F(ChannelDefaults, ConfigurationSelectCountsTheMainFlashFramesOfTheStrobePeriod) {
  struct Case {
    uint32_t period, rate;
    uint64_t frames;
  };
  // rate 8000 / 2: q 4000, r 1 x 24; 600 / 2: q 300, r 4 x 24; 600 / 4: q 150, r 7 x 24.
  const Case cases[] = {
      {2, 8000, 93'001}, {2, 600, 23'251}, {4, 600, 13'286}, {0, 600, 1}, {2, 1, 1},
  };
  for (const Case& c : cases) {
    sCIspCmdChProperty period{};
    period.property = 12;
    period.value = c.period;
    ASSERT_EQ(
        Command(CISP_CMD_CH_PROPERTY_WRITE, CameraClient::ChannelWord(kWide, 0, false), period)
            .status,
        Status::kDone);
    EXPECT_EQ(Step("dtstrobe", c.rate), c.frames) << c.period << " " << c.rate;
  }
}

// The selection answers the capture filter's last result: an exposure filter that refuses the
// main-flash parameters does not fail it.
TEST_F(ChannelDefaults, ConfigurationSelectAnswersTheCaptureFiltersResult) {
  EXPECT_EQ(Step("dtflashfail"), 0u);
}

// A configuration's SIFR byte becomes the channel's SIFR switch at its selection.
TEST_F(ChannelDefaults, ConfigurationSelectTakesTheConfigurationsSifrSwitch) {
  EXPECT_EQ(Step("dtsifr", 1), 1u);
  EXPECT_EQ(Step("dtsifr", 0), 0u);
}

}  // namespace
