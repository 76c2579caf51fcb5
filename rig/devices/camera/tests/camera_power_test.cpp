// The expander's registers and refusals, and chips that answer only while their rails are on.
#include "rig/devices/camera/camera_power.h"

#include <gtest/gtest.h>

#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "rig/devices/camera/gpio_expander.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::gpio_expander;

/// One register write or read of the expander, as its driver's transactions carry them.
bool WriteRegister(I2cBus& bus, uint16_t address, uint8_t value) {
  // The 7-bit address goes out shifted left with bit 0 clear, which marks a write; the register
  // address follows, high byte first. The && chain ends at the first byte that is refused.
  const bool done = bus.Start(kAddress << 1) && bus.Write(address >> 8) &&
                    bus.Write(address & 0xFF) && bus.Write(value);
  // Outside the chain, so the bus is released even when a byte was refused.
  bus.Stop();
  return done;
}
std::optional<uint8_t> ReadRegister(I2cBus& bus, uint16_t address) {
  std::optional<uint8_t> value;
  // The register address is written first, then a second Start with bit 0 set turns the transfer
  // round to a read, with no Stop between the two. A refusal at any step leaves the value empty.
  if (bus.Start(kAddress << 1) && bus.Write(address >> 8) && bus.Write(address & 0xFF) &&
      bus.Start(kAddress << 1 | 1)) {
    value = bus.Read();
  }
  bus.Stop();
  return value;
}

TEST(GpioExpanderTest, StartsFromItsResetValuesReadsBackBuckZeroAndRefusesReadsWhenTold) {
  I2cBus bus;
  GpioExpander expander;
  bus.Attach(kAddress, expander);
  std::vector<double> volts;
  expander.OnVoltage([&](double millivolts) { volts.push_back(millivolts); });
  EXPECT_EQ(ReadRegister(bus, kSetupA), 0x02);
  EXPECT_EQ(ReadRegister(bus, kSetupB), 0x00);
  EXPECT_TRUE(WriteRegister(bus, kBuck0Code, 1));
  EXPECT_TRUE(WriteRegister(bus, kBuck0CodeReadBack, 9)) << "acknowledged, and ignored";
  EXPECT_EQ(ReadRegister(bus, kBuck0CodeReadBack), 1);
  EXPECT_TRUE(WriteRegister(bus, kBuck0Code, 255));
  // Codes 1 and 255 lie 254 steps and 1905 mV apart, so one step is 7.5 mV. The ignored write to
  // the read-back register adds no third voltage.
  EXPECT_EQ(volts, (std::vector<double>{1447.5, 3352.5}));
  expander.RefuseNextReads(2);
  EXPECT_EQ(ReadRegister(bus, kGpio0), std::nullopt);
  EXPECT_EQ(ReadRegister(bus, kGpio0), std::nullopt);
  EXPECT_TRUE(WriteRegister(bus, kGpio0, 1)) << "writes still go through";
  EXPECT_EQ(ReadRegister(bus, kGpio0), 1);
  EXPECT_TRUE(expander.level());
}

TEST(CameraPowerTest, AChipAnswersOnlyWhileEveryRailOfItIsOnAndEverySwitchIsLogged) {
  Board board;
  CameraPower power(board);
  I2cBus bus;
  I2cRegisterChip sensor(2);
  const CameraPower::Rail clock = power.AddRail("clock", true);
  const CameraPower::Rail enable = power.AddRail("enable");
  power.Attach(bus, 0x10, sensor, {clock, enable});
  // 0x20 is address 0x10 shifted left for a write. The clock rail starts on but enable starts off,
  // so one missing rail is enough to silence the chip.
  EXPECT_FALSE(bus.Start(0x20));
  bus.Stop();
  board.RunFor(std::chrono::milliseconds(1));
  power.Set(enable, true);
  power.Set(enable, true);
  EXPECT_TRUE(bus.Start(0x20));
  bus.Stop();
  power.Set(clock, false);
  EXPECT_FALSE(bus.Start(0x20));
  bus.Stop();
  ASSERT_EQ(power.log().size(), 2u) << "changes only";
  EXPECT_EQ(power.log()[0].text, "enable on");
  EXPECT_EQ(power.log()[0].at, std::chrono::milliseconds(1));
  EXPECT_EQ(power.log()[1].text, "clock off");
}

}  // namespace
}  // namespace rig::camera
