// What the classic capture filter finds on a camera module beyond its sensor: the status LED,
// found with the sensor by the filter's discovery, given the module's indicator correction and
// driven by the host's three status-LED commands; and the sensor's split phase-detection readout
// in the hardware information. The expected correction factors are worked out by hand in
// status_led_steps.h, for both capture lines.
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "q6isp/tests/support/status_led_steps.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/flash_commands.h"

namespace classic_test {
namespace {

using q6isp::wire::Status;
using namespace status_led_test;

class StatusLed : public ClassicScenario {
 protected:
  /// Boots and starts the system; whether the front channel runs the classic filter.
  bool BootWithClassicFilter() {
    Boot();
    if (Step("qcreal", kFrontRgbChannel) != 1) return false;
    using q6isp::wire::StartStopCommand;
    EXPECT_EQ(client.Call<StartStopCommand>(q6isp::wire::CISP_CMD_START, StartStopCommand{}).status,
              Status::kDone);
    return true;
  }
  /// Gives the front channel the module with the LED; whether the filter found the LED.
  bool LedModule(uint64_t ratio) { return Step("qlmodule", kFrontRgbChannel, ratio) == 1; }
  /// Both.
  bool BootWithLedModule(uint64_t ratio) { return BootWithClassicFilter() && LedModule(ratio); }
  uint64_t Led(Field what) { return Step("qlled", what); }
  uint32_t Word() const { return rig::CameraClient::ChannelWord(kFrontRgbChannel); }
};

TEST_F(StatusLed, DiscoveryGivesTheLedTheModulesIndicatorCorrection) {
  ASSERT_TRUE(BootWithLedModule(kNoColorCal)) << log();
  for (const CorrectionCase& c : kCorrectionCases) {
    EXPECT_EQ(Step("qlmodule", kFrontRgbChannel, c.ratio), 1U) << c.what;
    EXPECT_EQ(Led(kFactor), c.factor) << c.what;
  }
}

TEST_F(StatusLed, HostCommandsReachTheLed) {
  ASSERT_TRUE(BootWithLedModule(kNoColorCal)) << log();
  using q6isp::wire::sCIspCmdChValue;
  sCIspCmdChValue<uint16_t> set{};
  set.value = 0x1234;
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_SET, Word(), set).status,
            Status::kDone);
  EXPECT_EQ(Led(kBrightness), 0x1234U);
  EXPECT_EQ(Led(kSets), 1U);
  // The brightness fills the camera word's upper half: its top bit is no group command.
  set.value = 0xFFFF;
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_SET, Word(), set).status,
            Status::kDone);
  EXPECT_EQ(Led(kBrightness), 0xFFFFU);
  EXPECT_EQ(Led(kSets), 2U);

  ASSERT_EQ(Step("qlput", 0x0ABC), 0U);
  const auto got = Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_GET, Word(),
                           sCIspCmdChValue<uint16_t>{});
  ASSERT_EQ(got.status, Status::kDone);
  EXPECT_EQ(got.At<uint16_t>(12), 0x0ABCU);

  q6isp::wire::sCIspCmdChStatusLEDDebugSet debug{};
  debug.mode = 2;
  debug.first = 0x1357;
  debug.second = 0x2468;
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_DEBUG_SET, Word(), debug).status,
            Status::kDone);
  EXPECT_EQ(Led(kDebugMode), 2U);
  EXPECT_EQ(Led(kDebugFirst), 0x1357U);
  EXPECT_EQ(Led(kDebugSecond), 0x2468U);
  // Neither the read nor the debug set is a brightness set.
  EXPECT_EQ(Led(kBrightness), 0xFFFFU);
  EXPECT_EQ(Led(kSets), 2U);
}

TEST_F(StatusLed, HardwareInformationCarriesTheSplitReadout) {
  ASSERT_TRUE(BootWithClassicFilter()) << log();
  // The front sensor has no split readout.
  EXPECT_EQ(Step("qlhw", kFrontRgbChannel, 0), 0U);
  EXPECT_EQ(Step("qlhw", kFrontRgbChannel, 1), 0U);
  ASSERT_TRUE(LedModule(kNoColorCal)) << log();
  // The stand-in's capacity and padded line width (its first and tenth words).
  EXPECT_EQ(Step("qlhw", kFrontRgbChannel, 0), 0x0012'3450U);
  EXPECT_EQ(Step("qlhw", kFrontRgbChannel, 1), 704U);
}

// The frame record's split block (8-byte time, six words, pixel count, pattern, the region's
// start, width and height, line mask, second mode byte, on) from the stand-in's readout: region
// {64, 32} to {575, 447} inclusive, 10-bit values, scaling codes 2 and 3, capacity 0x123450; the
// six words are the sensor record's frame size, line bytes, padded line bytes, values a line,
// lines a side and packet size, in the record's order.
TEST_F(StatusLed, TheFrameRecordsSplitBlockFollowsTheSensorsReadout) {
  constexpr uint64_t kUntouched4 = 0xA5A5'A5A5;
  ASSERT_TRUE(BootWithLedModule(kNoColorCal)) << log();
  auto u32 = [this](uint64_t at) { return Step("qlspb", at, 4); };
  auto u8 = [this](uint64_t at) { return Step("qlspb", at, 1); };

  ASSERT_EQ(Step("qlspd", kFrontRgbChannel, 1, 1), 0U);
  EXPECT_NE(Step("qlspb", 0, 8), 0xA5A5'A5A5'A5A5'A5A5U) << "the time is written";
  const uint64_t words[6] = {53'264, 80, 128, 64, 208, 384};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(u32(8 + 4 * k), words[k]) << "word " << k;
  EXPECT_EQ(u32(32), 0x0012'3450U) << "pixel count";
  EXPECT_EQ(u32(36), 1U) << "pattern: 10-bit values";
  EXPECT_EQ(u32(40), 64U);
  EXPECT_EQ(u32(44), 32U);
  EXPECT_EQ(u32(48), 512U) << "575 - 64 + 1";
  EXPECT_EQ(u32(52), 416U) << "447 - 32 + 1";
  EXPECT_EQ(u8(56), 4U) << "1 << 2";
  EXPECT_EQ(u8(57), 3U);
  EXPECT_EQ(u8(58), 1U);

  // The host's split section takes the block's fields at its own offsets, the words by place.
  struct HostField {
    uint64_t at, width, value;
    const char* what;
  };
  const HostField host[] = {{0x08, 4, 1, "version word"},
                            {0x0C, 4, 0x0012'3450, "pixel count"},
                            {0x10, 2, 1, "pattern"},
                            {0x12, 2, 64, "the fourth word"},
                            {0x14, 4, 64, "start x"},
                            {0x18, 4, 32, "start y"},
                            {0x1C, 4, 80, "the second word"},
                            {0x20, 4, 208, "the fifth word"},
                            {0x24, 1, 4, "line mask"},
                            {0x25, 1, 3, "lines byte"},
                            {0x26, 1, 1, "on"}};
  for (const HostField& f : host) EXPECT_EQ(Step("qlsph", f.at, f.width), f.value) << f.what;

  struct Case {
    const char* what;
    uint64_t active, on;
    uint64_t startX;  // untouched when the readout is not active
  };
  const Case off[] = {{"active but off: filled, not valid", 1, 0, 64},
                      {"not active: only marked not valid", 0, 1, kUntouched4}};
  for (const Case& c : off) {
    ASSERT_EQ(Step("qlspd", kFrontRgbChannel, c.active, c.on), 0U) << c.what;
    EXPECT_EQ(u8(58), 0U) << c.what;
    EXPECT_EQ(u32(40), c.startX) << c.what;
    EXPECT_EQ(Step("qlsph", 0x08, 4), 1U) << c.what;
    EXPECT_EQ(Step("qlsph", 0x26, 1), 0U) << c.what;
    EXPECT_EQ(Step("qlsph", 0x14, 4), 0U) << c.what << ": nothing more when off";
  }
}

}  // namespace
}  // namespace classic_test
