// A CD3710 bias supply, "VSPAD", on board 174's I2C bus 0 through the driver test image; the chip
// model judges. Codes are worked out by hand from 4750 mV + 50 mV and -16250 mV - 20 mV a code.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "q6isp/drivers/ADC-DAC/wire/cd3710.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/board/timer.h"
#include "rig/devices/camera/chips/cd3710_chip.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using Bytes = std::vector<uint8_t>;
namespace cd3710 = q6isp::wire::cd3710;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Bias : public drv_test::DriverScenario {
 protected:
  /// Attaches the chip to bus 0, boots and creates the driver.
  void Start() {
    camera.i2c_bus(0).Attach(cd3710::kAddress, chip);
    Boot();
    errors_at_start = Step("errors", 0);
    ASSERT_EQ(Step("cdnew", 0), 0u);
  }
  uint64_t Level(uint32_t output, float millivolts) {
    return Step("cdlevel", output, std::bit_cast<uint32_t>(millivolts));
  }
  /// The writes since the last look, as (register, bytes).
  std::vector<std::pair<uint8_t, Bytes>> Writes() {
    std::vector<std::pair<uint8_t, Bytes>> writes;
    for (const auto& write : chip.writes()) writes.emplace_back(write.reg, write.bytes);
    chip.ClearWrites();
    return writes;
  }

  rig::Cd3710Chip chip{board};
  uint64_t errors_at_start = 0;
};

TEST_F(Bias, ResetTakesTheWakeReadBackAndWritesTheStartUpSettings) {
  Start();
  EXPECT_EQ(Step("errors", 0), errors_at_start) << "the unanswered first address, taken back";
  EXPECT_THAT(log(), HasSubstr("CD3710 NARV VSPAD 3710\n"));
  const Bytes block(std::begin(cd3710::kConfigurationBlock), std::end(cd3710::kConfigurationBlock));
  ASSERT_EQ(block.size(), 35u);
  const std::vector<std::pair<uint8_t, Bytes>> expected = {
      {0x1C, block},  {0x50, {0x20}}, {0x50, {0x18}},       {0x50, {0xAD}},
      {0x4A, {0x02}}, {0x50, {0xBB}}, {0x43, {0xFF, 0xFF}},
  };
  EXPECT_EQ(Writes(), expected);
  EXPECT_FALSE(chip.vpos_millivolts()) << "0x28 = 0x3F: both outputs off";
  EXPECT_FALSE(chip.vneg_millivolts());

  EXPECT_EQ(Step("cdspec", 0xDAC), 0u);
  EXPECT_EQ(Writes(), expected);
  EXPECT_EQ(Step("errors", 0), errors_at_start) << "an answered wake read takes nothing back";
}

TEST_F(Bias, ThePositiveOutputTakesTheCodeBelowItsLevelUpToTheChipsMaximum) {
  struct Case {
    float millivolts;
    uint8_t code;
  };
  chip.SetMaxima(0x40, 0x1FF);
  Start();
  Writes();
  const Case cases[] = {
      {6020, 25},        {5000, 5},       {4799, 0},
      {4750, 0},         {20000, 0x40},   {kNaN, 0},  // not a number: code 0
      {kInfinity, 0x40}, {-kInfinity, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.millivolts);
    EXPECT_EQ(Level(4, c.millivolts), 1u);
    const std::vector<std::pair<uint8_t, Bytes>> written = {{0x1F, {c.code}}, {0x28, {0xBF}}};
    EXPECT_EQ(Writes(), written);
    EXPECT_EQ(chip.vpos_millivolts(), 4750 + 50 * c.code);
  }
  EXPECT_EQ(Level(4, 6020), 1u);
  Writes();
  EXPECT_EQ(Level(4, 6020), 1u) << "the same level again";
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(chip.vpos_millivolts(), 6000);
}

TEST_F(Bias, TheNegativeOutputIsANineBitCodeWrittenEveryTime) {
  struct Case {
    float millivolts;
    uint8_t high, low;  ///< 0x25 and 0x26: 0x0E from the configuration block, bit 0 the code's 8th.
  };
  Start();
  Writes();
  const Case cases[] = {
      {-23000, 0x0F, 0x51},                        // 337
      {-23000, 0x0F, 0x51},                        // again
      {-17000, 0x0E, 0x25},                        // 37
      {-16000, 0x0E, 0x00}, {-30000, 0x0F, 0xFF},  // the maximum, 0x1FF
      {kNaN, 0x0E, 0x00},   {-kInfinity, 0x0F, 0xFF}, {kInfinity, 0x0E, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.millivolts);
    EXPECT_EQ(Level(5, c.millivolts), 1u);
    const std::vector<std::pair<uint8_t, Bytes>> written = {{0x25, {c.high, c.low}},
                                                            {0x28, {0x7F}}};
    EXPECT_EQ(Writes(), written);
    EXPECT_EQ(chip.vneg_millivolts(), -16250 - 20 * ((c.high & 1) << 8 | c.low));
  }
  EXPECT_EQ(Level(5, -23000), 1u);
  EXPECT_EQ(chip.vneg_millivolts(), -22990);
  EXPECT_EQ(Level(4, 6020), 1u);
  EXPECT_EQ(chip.vpos_millivolts(), 6000) << "0x28 now enables both";
  EXPECT_EQ(chip.vneg_millivolts(), -22990);
}

TEST_F(Bias, TheNegativeMaximumIsTheChipsOwn) {
  chip.SetMaxima(0xFF, 0x100);
  Start();
  Writes();
  EXPECT_EQ(Level(5, -30000), 1u);
  EXPECT_EQ(chip.vneg_millivolts(), -16250 - 20 * 0x100);
}

TEST_F(Bias, AnotherOutputIsRefusedWithoutTraffic) {
  Start();
  Writes();
  EXPECT_EQ(Level(3, 5000), 0u);
  EXPECT_EQ(Level(6, -20000), 0u);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(Bias, AnAbsentChipIsReportedAndItsLevelsFail) {
  Boot();
  const uint64_t errors = Step("errors", 0);
  ASSERT_EQ(Step("cdnew", 0), 0u);
  EXPECT_THAT(log(), HasSubstr("CD3710 NARV VSPAD not detected!\n"));
  EXPECT_GT(Step("errors", 0), errors) << "only the wake read is taken back";
  EXPECT_EQ(Level(4, 6020), 0u);
  EXPECT_THAT(log(), HasSubstr("VSPAD SetVPOSLevel failed\n"));
  EXPECT_EQ(Level(4, 6020), 0u) << "a failed level is not remembered";
  EXPECT_EQ(Level(5, -23000), 0u);
  EXPECT_THAT(log(), HasSubstr("VSPAD SetVNEGLevel failed\n"));
}

TEST_F(Bias, TheDebugFunctionPrintsTheStateAndTheRampStopsWithoutItsSupplyGoodLine) {
  Start();
  ASSERT_EQ(Level(4, 6020), 1u);
  ASSERT_EQ(Level(5, -23000), 1u);
  EXPECT_EQ(Step("cdspec", 0), 0u);
  EXPECT_THAT(log(), HasSubstr("VSPAD NARV State: 000000\n"));
  EXPECT_THAT(log(), HasSubstr("VSPAD NARV Outputs: 0f51 1980 ff\n"));

  // GPIO 43, the supply's good line, has no pins driver behind it: never seen good.
  Writes();
  EXPECT_EQ(Step("cdspec", cd3710::kRampGuard, 0x160, 4), 0u);
  EXPECT_EQ(Writes(), (std::vector<std::pair<uint8_t, Bytes>>{{0x28, {0x7F}}}));
  EXPECT_THAT(log(), HasSubstr("VSPAD ramp up failed @ 151 000000\n"));
  EXPECT_THAT(log(), HasSubstr("CD3710 end val: 0f51\n"));
  EXPECT_THAT(log(), HasSubstr("CD3710 reg dump:\n    0x0000: 37 10 00 00 00 00 00 00\n"));
  EXPECT_THAT(log(), HasSubstr("    0x0060: 00 00 00 00 00 00 00 00\n"));
  EXPECT_THAT(log(), Not(HasSubstr("    0x0068:")));

  // From a start value: bit 8 into the first byte, the low byte negated.
  const size_t before = log().size();
  EXPECT_EQ(Step("cdspec", cd3710::kRampFromGuard, 0x100, 0x123u << 16), 0u);
  EXPECT_EQ(Writes(),
            (std::vector<std::pair<uint8_t, Bytes>>{{0x28, {0x7F}}, {0x25, {0x0F, 0xDD}}}));
  EXPECT_THAT(log().substr(before), HasSubstr("CD3710 init val: 0fdd\n"));
  EXPECT_THAT(log().substr(before), HasSubstr("CD3710 end val: 0fdd\n"));
  EXPECT_THAT(log().substr(before), Not(HasSubstr("reg dump"))) << "0x1DD is past the limit";
  EXPECT_THAT(log(), Not(HasSubstr("CD3710 DAC:")));
}

// With the good line high each 10 ms step reads a clear status and writes the next code, until
// the next would pass the limit; a fault ends the ramp short of it, and the registers are dumped.
// From VNEG code 0x151 (-23,000 mV) in steps of 4: 0x155, 0x159, 0x15D; 0x161 is past 0x160.
TEST_F(Bias, TheRampStepsTheNegativeCodeWhileItsSupplyIsGoodAndStopsAtAFault) {
  Start();
  ASSERT_EQ(Level(5, -23000), 1u);
  ASSERT_EQ(Step("cdgood", 1), 1u);
  Writes();
  EXPECT_EQ(Step("cdspec", cd3710::kRampGuard, 0x160, 4), 0u);
  const auto writes = chip.writes();
  EXPECT_EQ(Writes(),
            (std::vector<std::pair<uint8_t, Bytes>>{
                {0x28, {0x7F}}, {0x25, {0x0F, 0x55}}, {0x25, {0x0F, 0x59}}, {0x25, {0x0F, 0x5D}}}));
  for (size_t step = 1; step < writes.size(); ++step) {
    const rig::Duration gap = writes[step].at - writes[step - 1].at;
    EXPECT_GE(gap, std::chrono::milliseconds(10)) << step;
    EXPECT_LT(gap, std::chrono::milliseconds(12)) << step;
  }
  EXPECT_EQ(chip.vneg_millivolts(), -16250 - 20 * 0x15D);
  for (const char* line :
       {"CD3710 DAC: 0f55\nVSPAD ramp up @ 155 000000\n",
        "CD3710 DAC: 0f59\nVSPAD ramp up @ 159 000000\n",
        "CD3710 DAC: 0f5d\nVSPAD ramp up @ 15d 000000\nCD3710 end val: 0f5d\n"}) {
    EXPECT_THAT(log(), HasSubstr(line));
  }
  EXPECT_THAT(log(), Not(HasSubstr("ramp up failed"))) << "0x161 is past the limit, not a fault";
  EXPECT_THAT(log(), Not(HasSubstr("reg dump")));

  // A fault between the second and third check: two steps, then the failure at 0x159.
  ASSERT_EQ(Level(5, -23000), 1u);
  rig::Timer fault(board, [&] { chip.RaiseStatus(0, 0x08, 0); });
  fault.Start(std::chrono::milliseconds(25));
  Writes();
  const size_t before = log().size();
  EXPECT_EQ(Step("cdspec", cd3710::kRampGuard, 0x160, 4), 0u);
  EXPECT_EQ(Writes(), (std::vector<std::pair<uint8_t, Bytes>>{
                          {0x28, {0x7F}}, {0x25, {0x0F, 0x55}}, {0x25, {0x0F, 0x59}}}));
  EXPECT_THAT(log().substr(before), HasSubstr("VSPAD ramp up failed @ 159 000800\n"));
  EXPECT_THAT(log().substr(before), HasSubstr("CD3710 end val: 0f59\nCD3710 reg dump:\n"));
  EXPECT_THAT(log().substr(before), HasSubstr("    0x0040: 00 00 00 00 08 00 00 00\n"))
      << "the fault's status byte at 0x44";
}

}  // namespace
