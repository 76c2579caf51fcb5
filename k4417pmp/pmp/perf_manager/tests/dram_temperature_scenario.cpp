// The DRAM's temperature: the manager reads the on-chip sensor of the DRAM controllers and lowers
// the DRAM's static power while it is cool, halving it for each whole step of 0x500 below 0x1540.
// The host sees it in the energy of the hub's "DCS" node. With both of the DRAM's residency
// counters running faster than the timebase, all of its time is resident and none is active, so
// at DCS level 0 the node gains the level's static power each microsecond. The expected powers
// come from the model's formula over the board's coefficient and voltage, not from the firmware.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"
#include "k4417pmp/wire/energy_hub.h"

namespace pmp_test {
namespace {

/// DCS's voltage words: bank 1, register 0x08, word 2 x code x 4, the byte at bits 24-31.
constexpr uint64_t kDcsVoltageWords = wp::kLevelController + 0x4000 + 0x08;
constexpr uint32_t kDcsCodes[] = {4, 5, 6};
/// 0xC0 is 600 mV above the base of 400 mV.
constexpr uint32_t kVoltageBytes[] = {0xC0, 0xD0, 0xE0};
/// The DRAM's static coefficient, and the power at level 0: 240 x 1000 mV x 1000 mV / 722500.
constexpr uint64_t kStaticCoefficient = 240;
constexpr uint64_t kLevel0Power = 332;
static_assert(kStaticCoefficient * 1000 * 1000 / 722500 == kLevel0Power);
/// The DRAM's residency counters A and B of the power-domain controller's counter block.
constexpr uint64_t kCounterA = 12 * wp::pd::kCounterStride;
constexpr uint64_t kCounterB = 59 * wp::pd::kCounterStride;
/// Where the DRAM's temperature sensor sits.
constexpr uint32_t kDramBank = 7, kDramChannel = 0;
constexpr rig::Duration kSpan = 100ms;
/// The host powers VENC on, and the answer.
constexpr uint64_t kVencOn = 0x0020800000830001, kVencOnAnswer = 0x0020900000830001;

class DramTemperature : public PerfScenario {
 protected:
  /// Boots with the DCS voltages and the residency counters running; starts the sampling.
  void Begin() {
    pmp.Boot();
    for (uint32_t level = 0; level < 3; ++level)
      board.bus().Write32(kDcsVoltageWords + 2 * kDcsCodes[level] * 4, kVoltageBytes[level] << 24);
    pmp.domain_counters().SetRate(kCounterA, 48e6);
    pmp.domain_counters().SetRate(kCounterB, 48e6);
    pmp.pmp().SetUp();
    SetMode(1);
    ASSERT_EQ(Call(kVencOn), kVencOnAnswer) << "the manager samples while a device is on";
    board.RunFor(1ms);
    for (uint32_t n = 0; n < pw::hub::kMostNodes && dcs_node_ < 0; ++n)
      if (pmp.pmp().NodeName(n) == "DCS") dcs_node_ = static_cast<int>(n);
    ASSERT_GE(dcs_node_, 0) << "the hub has a DCS node";
  }

  /// The DCS node's energy gained each microsecond over kSpan.
  double PowerOver() {
    board.RunFor(1ms);  // one sample at the new temperature
    const uint64_t before = pmp.pmp().NodeEnergy(dcs_node_);
    board.RunFor(kSpan);
    const uint64_t after = pmp.pmp().NodeEnergy(dcs_node_);
    return static_cast<double>(after - before) / (rig::InSeconds(kSpan) * 1e6);
  }

  int dcs_node_ = -1;
};

TEST_F(DramTemperature, ACoolDramHalvesItsStaticPowerForEachWholeStep) {
  Begin();
  const struct {
    const char* what;
    int32_t temperature;
    uint64_t power;
  } kCases[] = {
      {"warm", 0x1540, kLevel0Power},
      {"less than a step below", 0x153F, kLevel0Power},
      {"one step below", 0x1040, kLevel0Power / 2},
      {"two steps below", 0x0B40, kLevel0Power / 4},
      {"four steps below", 0x0040, kLevel0Power >> 4},
      {"hot", 0x3000, kLevel0Power},
      // Samples are signed: below zero is cooler than any positive reading.
      {"just below zero", -1, kLevel0Power >> 4},
      {"coldest", -0x4000, 0},
  };
  for (const auto& c : kCases) {
    pmp.sensors().Set(kDramBank, kDramChannel, c.temperature);
    EXPECT_NEAR(PowerOver(), c.power, c.power * 0.01) << c.what;
  }
  EXPECT_EQ(Level(kDcs), 0u);
}

TEST_F(DramTemperature, ASensorWithoutAValidSampleCountsAsNoTemperature) {
  Begin();
  pmp.sensors().Set(kDramBank, kDramChannel, 0x0B40);
  EXPECT_NEAR(PowerOver(), kLevel0Power / 4, kLevel0Power * 0.01);
  pmp.sensors().Clear(kDramBank, kDramChannel);
  EXPECT_NEAR(PowerOver(), kLevel0Power, kLevel0Power * 0.01) << "the full static power";
  // Another bank's sensors are not the DRAM's.
  pmp.sensors().Set(4, kDramChannel, 0x0B40);
  EXPECT_NEAR(PowerOver(), kLevel0Power, kLevel0Power * 0.01);
}

// The board's sensors as the driver finds them: bank 7 at 0x68000 and bank 4 at 0x64000 of the
// window, channels 0x4000 apart in bank 7 and 0x200 in the others; bit 31 valid over a 15-bit
// two's-complement sample.
TEST_F(DramTemperature, TheBoardsSensorRegistersAreTheChipsLayout) {
  constexpr uint64_t kWindow = 0x2'3B28'0000;
  pmp.sensors().Set(7, 0, -16383);
  EXPECT_EQ(board.bus().Read32(kWindow + 0x68000), 0x80004001u);
  pmp.sensors().Set(4, 3, 0x123);
  EXPECT_EQ(board.bus().Read32(kWindow + 0x64000 + 3 * 0x200), 0x80000123u);
  EXPECT_EQ(board.bus().Read32(kWindow + 0x64000), 0u) << "a channel never set has no sample";
  pmp.sensors().Clear(7, 0);
  EXPECT_EQ(board.bus().Read32(kWindow + 0x68000), 0u);
}

}  // namespace
}  // namespace pmp_test
