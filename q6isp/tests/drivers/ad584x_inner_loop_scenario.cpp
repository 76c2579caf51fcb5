// The AD5844's stabiliser inner loop through the driver test image, judged by the chip model's
// registers: the gain words that every reset programs, the loop-mode word of each state with the
// Hall spin mode in its top bits, the open bits of register 0x56 (with the Hall axes swapped or
// not), and the refused transitions, which write nothing.
#include <cstdint>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

struct LoopCase {
  std::string name;
  uint8_t oisFlags;  ///< Bit 4: Hall axes swapped.
  uint16_t open;     ///< Register 0x56 as the calibration reset leaves it.
};

class Ad5844InnerLoop : public drv_test::DriverScenario,
                        public ::testing::WithParamInterface<LoopCase> {
 protected:
  /// Runs an inner-loop step (a: 0 enable, 1 close, 2 settled) and lets its writes arrive.
  uint64_t Loop(uint64_t which, uint64_t argument) {
    const uint64_t result = Step("adil", which, argument);
    board.RunFor(1ms);
    return result;
  }
  size_t WritesTo(uint8_t reg) const {
    size_t n = 0;
    for (const auto& write : chip.writes()) n += write.reg == reg ? 1 : 0;
    return n;
  }

  rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
};

TEST_P(Ad5844InnerLoop, StepsThroughItsStatesAndRefusesTheOthers) {
  const LoopCase& c = GetParam();
  chip.Attach(camera.i2c_bus(0));
  Boot();
  (void)Step("adchange", 3, c.oisFlags);
  (void)Step("adchange", 18, 0x08);  // high spin-mode bits 2
  ASSERT_EQ(Step("adprobe", 0), 0x5844u);
  (void)Step("adoiscal");
  board.RunFor(2ms);

  // The default X and Y loop: gain 0x0F186, second parameter 0x5F63F, as bits 18..3 of each and
  // their low three bits at the top of each byte of the third word.
  for (const uint8_t first : {0x28, 0x35}) {
    EXPECT_EQ(chip.reg(first), 0x1E30u) << int{first};
    EXPECT_EQ(chip.reg(first + 1), 0xBEC7u) << int{first};
    EXPECT_EQ(chip.reg(first + 2), 0xC0E0u) << int{first};
  }
  EXPECT_EQ(chip.reg(0x54), 0x8006u) << "disabled, spin 2 in bits 15..14";
  EXPECT_EQ(chip.reg(0x56), c.open);

  // Closing a disabled loop is refused without a write.
  const size_t modeWrites = WritesTo(0x54), openWrites = WritesTo(0x56);
  EXPECT_EQ(Loop(1, 1), 1u);
  EXPECT_EQ(WritesTo(0x54), modeWrites);
  EXPECT_EQ(WritesTo(0x56), openWrites);

  // Enabled with no second notch: 0x1015 | 0x2 under the spin bits.
  EXPECT_EQ(Loop(0, 1), 0u);
  EXPECT_EQ(chip.reg(0x54), 0x9017u);
  EXPECT_EQ(Loop(0, 1), 0u) << "unchanged";

  // Closed: the mode read back with bit 3, the stabiliser's open bit cleared.
  EXPECT_EQ(Loop(1, 1), 0u);
  EXPECT_EQ(chip.reg(0x54), 0x901Fu);
  EXPECT_EQ(chip.reg(0x56), c.open & ~1u);

  // Disabling a closed loop is refused; opened, it may be.
  const size_t closedWrites = WritesTo(0x54);
  EXPECT_EQ(Loop(0, 0), 1u);
  EXPECT_EQ(WritesTo(0x54), closedWrites);
  EXPECT_EQ(Loop(1, 0), 0u);
  EXPECT_EQ(chip.reg(0x56), c.open);
  EXPECT_EQ(chip.reg(0x54), 0x901Fu);
  EXPECT_EQ(Loop(0, 0), 0u);
  EXPECT_EQ(chip.reg(0x54), 0x8006u);

  EXPECT_EQ(Step("adil", 2, 39), 0u);
  EXPECT_EQ(Step("adil", 2, 40), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ad584x, Ad5844InnerLoop,
                         ::testing::Values(LoopCase{"HallAxesAsBuilt", 0x00, 0x57FF},
                                           LoopCase{"HallAxesSwapped", 0x10, 0xD7FF}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
