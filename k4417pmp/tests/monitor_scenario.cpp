// The image on a board with the Dialog PMU as its rail ADC and a power monitor: the same windows
// through the other driver, with its offset trim, and the monitor's power limit.
#include <cstring>

#include "k4417pmp/wire/message.h"
#include "rig/devices/pmp/dialog_pmu.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;
using testing::ElementsAre;

constexpr uint32_t kUnlock = 0x5A3C961E;
constexpr uint8_t kPcpuVoltage = 1, kPcpuTemperature = 108, kPcpuCurrent = 79;

uint64_t Subscribe(uint64_t rows) {
  return pw::WideWord(pw::Type::kTelemetry, 0) | pw::telemetry::kSubscribe.mask() |
         pw::telemetry::kChannels.of(rows);
}

class Monitor : public rig::Scenario {
 protected:
  Monitor() {
    pmp.spmi().Attach(15, dialog);
    dialog.SetCode(kPcpuVoltage, 2500);
    dialog.SetCode(kPcpuTemperature, 1400);
    dialog.SetCode(kPcpuCurrent, 200);
    dialog[0x31CA] = 0x7D;  // trims codes 1 and 2 by -2 a round
    pmp.loader().Patch("PMUT", 1);
    pmp.loader().Patch("DUNL", kUnlock);
  }
  void Boot() {
    hello = pmp.Boot();
    pmp.pmp().SetUp();
    pmp.host().trace().Start();
  }
  std::vector<rig::TraceHost::Record> Records(uint32_t code) {
    const auto records = pmp.host().trace().Drain(code);
    pmp.host().trace().ForgetRecords();
    return records;
  }

  rig::PmpBoard pmp{board, "k4417pmp_monitor"};
  rig::DialogPmu dialog{board, pmp.spmi(), {50, 51}, kUnlock};
  uint64_t hello = 0;
};

TEST_F(Monitor, ReadsTheRailThroughTheOtherDriverWithItsTrim) {
  Boot();
  // Both ADCs, both limiters, option byte 1.
  EXPECT_EQ(hello, pw::Word(pw::Type::kSystem, pw::SystemSubtype::kHello,
                            0x2 | 1u << 8 | 1u << 9 | 1u << 11));
  EXPECT_TRUE(dialog.test_mode()) << "unlocked with the board's sequence";
  EXPECT_EQ(pmp.pmp().Call(Subscribe(0x70)), Subscribe(0x70));
  pmp.host().trace().Drain();
  pmp.host().trace().ForgetRecords();
  board.RunFor(55ms);
  const auto records = Records(0x86D00000);
  ASSERT_GE(records.size(), 4u);
  // The voltage code reads 2498 after its trim: 366 µV x 2498.
  const uint32_t millivolts = 366 * 2498 / 1000;
  const auto power = static_cast<uint32_t>(((2037400ll * 366 * 2498) >> 3) / 125 / 1000 / 1000);
  for (const auto& record : records)
    EXPECT_THAT(record.arguments, ElementsAre(power, millivolts, 2037, 38197));
}

TEST_F(Monitor, TellsTheHostThePowerLimitOfItsControllers) {
  Boot();
  // Switching the battery node on starts the monitor's subscription.
  const uint64_t enable =
      pw::Word(pw::Type::kEnergy, pw::EnergySubtype::kEnable, pw::energy::kNodeMask.of(1));
  EXPECT_EQ(pmp.pmp().Call(enable), pw::message::kSubtype.with(enable, 1u));
  EXPECT_TRUE(dialog.port_running(0));
  board.RunFor(500ms);
  std::vector<uint64_t> limits;
  while (const auto word = pmp.pmp().TryReceive()) limits.push_back(*word);
  ASSERT_FALSE(limits.empty());
  for (const uint64_t word : limits) {
    EXPECT_EQ(pw::TypeOf(word), pw::Type::kPowerLimit);
    EXPECT_EQ(pw::SubtypeOf(word), 0);
  }
  for (size_t i = 1; i < limits.size(); ++i) EXPECT_NE(limits[i], limits[i - 1]);
  const auto samples = Records(0x86FC0000);
  ASSERT_FALSE(samples.empty());
  // Power = voltage x current: 914 mV x 2037 mA.
  EXPECT_THAT(samples.back().arguments, ElementsAre(914 * 2037 / 1000, 914, 2037, 0));
  EXPECT_GT(pmp.pmp().NodeEnergy(0), 0u);
}

}  // namespace
