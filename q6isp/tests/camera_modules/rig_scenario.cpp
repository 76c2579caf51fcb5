// The test image itself: it boots on board 174 and on board 224, and its bus steps reach a chip
// with a two-byte register address on each wired bus.
#include "q6isp/tests/camera_modules/modules_board.h"

namespace {

class Board174 : public modules_test::ModuleScenario {};

class Board224 : public modules_test::ModuleScenario {
 protected:
  Board224() : ModuleScenario(224) {}
};

TEST_F(Board174, TheBusStepsReachAChipOnEachWiredBus) {
  rig::I2cRegisterChip chips[2] = {rig::I2cRegisterChip(2), rig::I2cRegisterChip(2)};
  camera.i2c_bus(0).Attach(0x10, chips[0]);
  camera.i2c_bus(2).Attach(0x10, chips[1]);
  chips[0][0x0000] = 0x03;
  chips[1][0x0000] = 0x54;
  Boot();
  EXPECT_EQ(Step("regread", 0, 0x10, 0x0000), 0x03u);
  EXPECT_EQ(Step("regread", 2, 0x10, 0x0000), 0x54u);
  EXPECT_EQ(Step("regwrite", 2, 0x10, 0x0100 << 8 | 0x01), 0u);
  EXPECT_EQ(chips[1][0x0100], 0x01);
  EXPECT_NE(Step("regread", 0, 0x11, 0x0000) >> 8, 0u) << "nobody at 0x11";
}

TEST_F(Board224, BootsAsBoard224) {
  Boot();
  EXPECT_EQ(camera.board_number(), 224u);
}

}  // namespace
