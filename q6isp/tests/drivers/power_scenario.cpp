// Board 174's GPIO expander and ISP pins through the driver test image's steps; the expander's
// model and the pins judge. BUCK0 codes are worked out by hand from 1440 mV + 7.5 mV a code.
#include <string>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class Power : public drv_test::DriverScenario {
 protected:
  /// SetVoltage's write is queued: it is on the bus a few tens of microseconds later.
  double Buck0() {
    board.RunFor(std::chrono::milliseconds(1));
    return camera.expander().millivolts();
  }
};

constexpr uint16_t kSetupA = 0x1111, kSetupB = 0x1800, kGpio0 = 0x1113;

TEST_F(Power, TheExpanderWaitsForItsFirstAnswerThenSetsItselfUp) {
  camera.expander()[kGpio0] = 1;
  camera.expander().RefuseNextReads(3);
  Boot();
  EXPECT_EQ(Step("yivinit"), 0u);
  EXPECT_EQ(camera.expander()[kSetupA] & 0x2, 0) << "bit 1 cleared";
  EXPECT_EQ(camera.expander()[kSetupB] & 0x1, 1) << "bit 0 set";
  EXPECT_EQ(camera.expander()[kGpio0], 0) << "GPIO 0 driven low";
  EXPECT_FALSE(camera.expander().level());
  EXPECT_EQ(Step("yivset", 1), 0x101u);
  EXPECT_TRUE(camera.expander().level());
}

TEST_F(Power, AnExpanderThatNeverAnswersFailsInitialize) {
  camera.expander().RefuseNextReads(6);
  Boot();
  EXPECT_EQ(Step("yivinit"), 2u);
  EXPECT_THAT(log(), HasSubstr("GPIODrvYiv: Initialize Yiv fail to respons I2C command"));
}

TEST_F(Power, Buck0TakesTheCodeBelowTheVoltageAndRemembersItsLastOne) {
  Boot();
  ASSERT_EQ(Step("yivinit"), 0u);
  EXPECT_EQ(Step("yivvolt", 2500), 1u);
  EXPECT_DOUBLE_EQ(Buck0(), 1440 + 141 * 7.5);
  EXPECT_EQ(Step("yivout"), 24970u) << "141 * 75 / 10 + 1440 in integers";
  EXPECT_EQ(Step("yivvolt", 4000), 1u);
  EXPECT_DOUBLE_EQ(Buck0(), 1440 + 255 * 7.5);
  EXPECT_EQ(Step("yivvolt", 1000), 0u);
  EXPECT_THAT(log(), HasSubstr("GPIODrvYiv: SetVoltage 1000mV lower than BUCK0 min 1440mV"));
  EXPECT_DOUBLE_EQ(Buck0(), 1440);
  const size_t transactions = camera.i2c(3).log().size();
  EXPECT_EQ(Step("yivvolt", 1000), 1u) << "the same voltage again";
  EXPECT_EQ(camera.i2c(3).log().size(), transactions) << "nothing sent";
}

TEST_F(Power, TheIspPinsAreActiveLowBelowFour) {
  Boot();
  EXPECT_EQ(Step("ispset", 1, 1), 0x101u);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'4220) & 1, 0u);
  EXPECT_EQ(Step("ispset", 17, 0), 0x100u);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'8034), 0x40u);
  EXPECT_EQ(Step("ispset", 20, 1), 0x100u) << "no such pin: nothing touched";
}

}  // namespace
