// The I2C masters and the driver bases, through the driver test image's steps.
#include <string>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using testing::HasSubstr;

using Bases = drv_test::DriverScenario;

TEST_F(Bases, AWriteAndAReadReachARegisterChipOnBusZero) {
  rig::I2cRegisterChip chip(2);
  chip[0x0304] = 0x5A;
  camera.i2c_bus(0).Attach(0x1A, chip);
  Boot();
  EXPECT_EQ(Step("write", 0, 0x1A, 0x0300A5), 0u);
  EXPECT_EQ(chip[0x0300], 0xA5);
  EXPECT_EQ(Step("read", 0, 0x1A, 0x0304), 0x5Au);
  EXPECT_EQ(Step("nothing"), drv_test::kNoSuchStep);
}

}  // namespace
