// Energy counters: the energy of each block group and, with PNRB, of each block follows the SOC
// voltage in the level controller's words, the time at the level and what the block's power state
// or activity counter says of that time. Expected values come from the estimate's formula applied
// to the board's coefficients, not from the firmware.
#include <string_view>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"
#include "kernel/dev/wire/power_manager.h"

namespace pmp_test {
namespace {

namespace pmgr = kernel::wire::pmgr;

/// SOC's voltage words: bank 0, register 0x0C, word (3 + 5 x code) x 4, the byte at bits 8-15.
constexpr uint64_t kSocVoltageWords = wp::kLevelController + 0x0C;
constexpr uint32_t kSocCodes[] = {2, 3, 4};
/// The byte of each SOC level: 0xC0 is 600 mV above the base, 1000 mV in all.
constexpr uint32_t kVoltageBytes[] = {0xC0, 0xD0, 0xE0};
constexpr rig::Duration kSpan = 10s;

/// The board's coefficients of one block: static, level-0 frequency (MHz), dynamic.
struct Block {
  uint64_t static_coefficient;
  uint64_t mhz;
  uint64_t dynamic_coefficient;
};
constexpr Block kUsb{30, 120, 800};
constexpr Block kAf{300, 600, 12000};
constexpr Block kSio{50, 200, 1500};
constexpr uint32_t kUsbTable = 109, kSioTable = 107;

uint64_t SocMillivolts(uint32_t level) { return kVoltageBytes[level] * 3125 / 1000 + 400; }

/// nJ of `span` at SOC level 0 with `active` and `resident` the fractions of it that count.
double Energy(const Block& block, rig::Duration span, double active, double resident) {
  const uint64_t v = SocMillivolts(0);
  const uint64_t dynamic_term = block.dynamic_coefficient * v * v * block.mhz / 1'000'000'000;
  const uint64_t static_term = block.static_coefficient * v * v / 722500;
  const double us = rig::InSeconds(span) * 1e6;
  return us * active * dynamic_term + us * resident * static_term / 8;
}

uint64_t TextId(std::string_view text) {
  uint64_t id = 0;
  for (size_t i = 0; i < 8; ++i) id = id << 8 | (i < text.size() ? uint8_t(text[i]) : 0);
  return id;
}

class EnergyCounters : public PerfScenario {
 protected:
  void StartWithVoltages() {
    pmp.Boot();
    for (uint32_t level = 0; level < 3; ++level)
      board.bus().Write32(kSocVoltageWords + (3 + 5 * kSocCodes[level]) * 4,
                          kVoltageBytes[level] << 8);
    pmp.pmp().SetUp();
    board.RunFor(1ms);
  }

  /// The channel's energy in mJ, as the host reads it now.
  uint64_t Read(std::string_view id) { return pmp.host().reports().Refresh()[TextId(id)].value(); }
  bool Has(std::string_view id) {
    for (const rig::ReportChannel& channel : pmp.host().reports().Refresh().channels())
      if (channel.id == TextId(id)) return true;
    return false;
  }
  /// What the channel gains over `kSpan`, in nJ.
  double GainOver(std::string_view id) {
    const uint64_t before = Read(id);
    board.RunFor(kSpan);
    return (Read(id) - before) * 1e6;
  }
};

TEST_F(EnergyCounters, AGroupFollowsTheSocVoltageAndItsBlocksPowerState) {
  StartWithVoltages();
  EXPECT_FALSE(Has("DEVNRG00")) << "no block channels without PNRB";
  EXPECT_FALSE(Has("BLOCK3"));
  const struct {
    uint32_t state;
    double active, resident;
  } kStates[] = {{pmgr::kOn, 1, 1}, {pmgr::kClockGated, 0, 1}, {pmgr::kOff, 0, 0}};
  for (const auto& c : kStates) {
    pmp.power_domains().ForceState(kUsbTable, c.state);
    EXPECT_NEAR(GainOver("BLOCK2"), Energy(kUsb, kSpan, c.active, c.resident), 1.5e6)
        << "state " << c.state;
  }
  EXPECT_EQ(Level(kSoc), 0u);
}

TEST_F(EnergyCounters, PnrbAddsEachBlockOfTheGroupsThatAskForIt) {
  pmp.loader().Patch("PNRB", 1);
  StartWithVoltages();
  for (const char* id : {"DEVNRG00", "DEVNRG01", "DEVNRG10"}) EXPECT_TRUE(Has(id)) << id;
  EXPECT_FALSE(Has("DEVNRG20")) << "the IO group has no block channels";

  // AF's counter A, the block counter's first, runs at half the timebase: half its time active.
  pmp.domain_counters().SetRate(0, 12e6);
  pmp.power_domains().ForceState(kSioTable, pmgr::kOn);
  board.RunFor(1ms);
  const char* kIds[] = {"BLOCK0", "DEVNRG00", "DEVNRG01"};
  std::array<double, 3> gain{};
  const rig::Report before = pmp.host().reports().Refresh();
  board.RunFor(kSpan);
  const rig::Report after = pmp.host().reports().Refresh();
  for (size_t i = 0; i < gain.size(); ++i)
    gain[i] = (after[TextId(kIds[i])].value() - before[TextId(kIds[i])].value()) * 1e6;
  EXPECT_NEAR(gain[1], Energy(kAf, kSpan, 0.5, 1), 1.5e6);
  EXPECT_NEAR(gain[2], Energy(kSio, kSpan, 1, 1), 1.5e6);
  EXPECT_NEAR(gain[0], gain[1] + gain[2], 3e6) << "the group is its blocks' sum";
}

}  // namespace
}  // namespace pmp_test
