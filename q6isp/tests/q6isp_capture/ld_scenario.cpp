// The rear cameras' status LEDs under the core line, on the capture test image with steps: each
// wide camera (channels 0 and 1, one group wrapper) is given a module whose sensor hands out an
// LED of its own; the filter's discovery attaches it with the module's indicator correction, and
// the host's three status-LED commands, which carry no channel among their own arguments, reach
// the LED of the channel that the host named and no other. The expected correction factors are
// worked out by hand in status_led_steps.h, for both capture lines.
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_capture/capture_fixture.h"
#include "q6isp/tests/support/status_led_steps.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/flash_commands.h"

namespace core_test {
namespace {

using q6isp::wire::sCIspCmdChValue;
using q6isp::wire::Status;
using namespace status_led_test;

constexpr uint32_t kWide = wide_mode8::kChannel;
constexpr uint32_t kSecond = kSecondWideChannel;

class CoreStatusLed : public CaptureScenario {
 protected:
  CoreStatusLed() : CaptureScenario(Second::kWide, "q6isp_capture_led") {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(StartSystem(1, start_channels));
  }
  bool LedModule(uint32_t channel, uint64_t ratio) { return Step("ldmodule", channel, ratio) == 1; }
  uint64_t Led(uint32_t channel, Field what) { return Step("ldled", channel, what); }

  Answer BrightnessSet(uint32_t channel, uint16_t value) {
    sCIspCmdChValue<uint16_t> set{};
    set.value = value;
    return Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_SET, channel, set);
  }
  /// The brightness the host reads back; 0xFFFFFFFF when the command failed.
  uint32_t BrightnessGet(uint32_t channel) {
    const Answer got = Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_GET, channel,
                               sCIspCmdChValue<uint16_t>{});
    return got.status == Status::kDone ? got.At<uint16_t>(12) : 0xFFFF'FFFFU;
  }
};

TEST_F(CoreStatusLed, DiscoveryGivesTheLedTheModulesIndicatorCorrection) {
  for (const CorrectionCase& c : kCorrectionCases) {
    EXPECT_TRUE(LedModule(kSecond, c.ratio)) << c.what << log();
    EXPECT_EQ(Led(kSecond, kFactor), c.factor) << c.what;
  }
}

TEST_F(CoreStatusLed, HostCommandsReachTheLedOfTheNamedChannel) {
  ASSERT_TRUE(LedModule(kWide, kNoColorCal)) << log();
  ASSERT_TRUE(LedModule(kSecond, kNoColorCal)) << log();

  // Brightness sets: the second camera's, then the wide camera's with a brightness of 0 (whose
  // first word, the marker alone, would otherwise read as channel 1), then one that fills the
  // upper half with its top bit set, which is no group command.
  ASSERT_EQ(BrightnessSet(kSecond, 0x1234).status, Status::kDone);
  EXPECT_EQ(Led(kSecond, kBrightness), 0x1234U);
  EXPECT_EQ(Led(kSecond, kSets), 1U);
  EXPECT_EQ(Led(kWide, kSets), 0U);
  ASSERT_EQ(BrightnessSet(kWide, 0).status, Status::kDone);
  EXPECT_EQ(Led(kWide, kSets), 1U);
  EXPECT_EQ(Led(kSecond, kSets), 1U);
  EXPECT_EQ(Led(kSecond, kBrightness), 0x1234U);
  ASSERT_EQ(BrightnessSet(kSecond, 0xFFFF).status, Status::kDone);
  EXPECT_EQ(Led(kSecond, kBrightness), 0xFFFFU);
  EXPECT_EQ(Led(kSecond, kSets), 2U);
  EXPECT_EQ(Led(kWide, kBrightness), 0U);

  // Reads answer each camera's own LED.
  ASSERT_EQ(Step("ldput", kWide, 0x0AAA), 0U);
  ASSERT_EQ(Step("ldput", kSecond, 0x0BBB), 0U);
  EXPECT_EQ(BrightnessGet(kWide), 0x0AAAU);
  EXPECT_EQ(BrightnessGet(kSecond), 0x0BBBU);
  EXPECT_EQ(Led(kWide, kReads), 1U);
  EXPECT_EQ(Led(kSecond, kReads), 1U);

  // The debug set keeps its mode and values.
  q6isp::wire::sCIspCmdChStatusLEDDebugSet debug{};
  debug.mode = 2;
  debug.first = 0x1357;
  debug.second = 0x2468;
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_STATUS_LED_DEBUG_SET, kSecond, debug).status,
            Status::kDone);
  EXPECT_EQ(Led(kSecond, kDebugMode), 2U);
  EXPECT_EQ(Led(kSecond, kDebugFirst), 0x1357U);
  EXPECT_EQ(Led(kSecond, kDebugSecond), 0x2468U);
  EXPECT_EQ(Led(kWide, kDebugMode), 0U);
  // Neither a read nor a debug set is a brightness set.
  EXPECT_EQ(Led(kWide, kSets), 1U);
  EXPECT_EQ(Led(kSecond, kSets), 2U);
}

}  // namespace
}  // namespace core_test
