// The open-loop focus drivers through the driver test image: the walk of the focus probe table on
// bus 0 and a DW9718 woken, moved and parked, judged by the chip model and its lens.
#include <cstdint>

#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/voice_coil_chips.h"

namespace {

using namespace std::chrono_literals;
using Focus = drv_test::DriverScenario;

uint16_t Value16(const rig::ChipWrite& write) {
  return static_cast<uint16_t>(write.bytes.at(1) << 8 | write.bytes.at(2));
}

TEST_F(Focus, TheProbeWalkFindsADw9718AndItRampsItsLensThroughThePositionRegister) {
  rig::VcmLens lens(board, {.z0 = 0, .micronsPerCode = 0.1, .sagPerG = 0, .settling = 2ms});
  rig::RegisterVcm chip(board, lens, rig::RegisterVcm::Kind::kDw9718);
  camera.i2c_bus(0).Attach(0x0C, chip);
  Boot();
  const uint64_t errors = Step("errors", 0);
  const size_t from = camera.i2c(0).log().size();
  EXPECT_EQ(Step("afprobe", 0, 132), 0x9718u);
  EXPECT_EQ(Step("errors", 0), errors);
  // The walk of the focus table: the ROHM64305 and ROHM64303 find no sensor at 0x0D and take
  // their errors back; every other probe before the DW9718 refuses identifier 132 unread.
  const auto& walk = camera.i2c(0).log();
  ASSERT_GE(walk.size(), from + 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((walk[from + i].entries.at(0) & 0xFF) >> 1, i < 2 ? 0x0Du : 0x0Cu) << i;
    EXPECT_EQ(q6isp::wire::i2c_master::kNack.in(walk[from + i].status), i < 2) << i;
  }
  board.RunFor(2ms);  // Staged writes reach the wire after the step has answered.
  const std::vector<std::vector<uint8_t>> reset = {{0x00, 0x01},       {0x00, 0x00}, {0x01, 0x31},
                                                   {0x02, 0x00, 0x00}, {0x04, 0x30}, {0x05, 0x60}};
  ASSERT_EQ(chip.writes().size(), reset.size());
  for (size_t i = 0; i < reset.size(); ++i) EXPECT_EQ(chip.writes()[i].bytes, reset[i]) << i;
  // A tick after the second and the third write; the rest go out back to back.
  const auto gap = [&](size_t i) { return chip.writes()[i].at - chip.writes()[i - 1].at; };
  EXPECT_GT(gap(2), 4 * gap(4));
  EXPECT_GT(gap(3), 4 * gap(4));

  chip.ClearWrites();
  EXPECT_EQ(Step("afstby", 0), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.writes().size(), reset.size()) << "waking repeats the reset";
  EXPECT_EQ(Step("afwake"), 30000000u);
  board.RunFor(1ms);
  EXPECT_EQ(Value16(chip.writes().back()), 0x0060);
  board.RunFor(40ms);
  EXPECT_NEAR(lens.position(), 9.6, 1e-3);
  EXPECT_EQ(Step("afwake"), uint64_t{1} << 32 | 30000000u);

  EXPECT_EQ(Step("afmove", 200), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Value16(chip.writes().back()), 0x0329);
  board.RunFor(40ms);
  EXPECT_NEAR(lens.position(), 80.9, 1e-3);

  int calls = 0;
  double last = lens.position();
  uint64_t result = 0;
  while ((result = Step("afpark")) == 800000u) {
    ++calls;
    board.RunFor(1ms);
    EXPECT_LE(lens.position(), last);
    last = lens.position();
    ASSERT_LT(calls, 300);
  }
  EXPECT_EQ(calls, 269);
  EXPECT_EQ(result, uint64_t{1} << 32 | 800000u);
  board.RunFor(1ms);
  EXPECT_EQ(Value16(chip.writes().back()), 0x0000);
  EXPECT_EQ(Step("afpower"), 1u);
}

TEST_F(Focus, AnAd5816ApproachesItsTopSlowlyAndGivesWayToGravity) {
  rig::VcmLens lens(board, {.z0 = 0, .micronsPerCode = 0.1, .sagPerG = 0, .settling = 2ms});
  rig::RegisterVcm chip(board, lens, rig::RegisterVcm::Kind::kAd5816);
  camera.i2c_bus(0).Attach(rig::RegisterVcm::kAd5816Address, chip);
  Boot();
  EXPECT_EQ(Step("afprobe", 0, 21), 0x5816u);
  EXPECT_EQ(Step("afstby", 0), 0u);
  std::vector<uint64_t> positions;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Step("afmove", 255), 0u);
    positions.push_back(Step("afwhere") >> 16);
  }
  EXPECT_EQ(positions, (std::vector<uint64_t>{204, 224, 244, 254, 255}));
  board.RunFor(1ms);
  EXPECT_EQ(chip.dac(), 1023u);
  // 40 um of margin at 5.44 um/mA and 100/1023 mA a code: 75 codes; face down the top gives way.
  EXPECT_EQ(Step("afgrav", static_cast<uint64_t>(-256), 1), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(chip.dac(), 1023u - 75);
  board.RunFor(40ms);
  EXPECT_NEAR(lens.position(), 94.8, 1e-3);
}

TEST_F(Focus, AModuleWithAnotherIdentifierTakesNoProbeAndTheBusKeepsItsCount) {
  Boot();
  const uint64_t errors = Step("errors", 0);
  EXPECT_EQ(Step("afprobe", 0, 2), 0u) << "a ROHM64241 module with nothing at 0x0C";
  EXPECT_EQ(Step("errors", 0), errors);
}

}  // namespace
