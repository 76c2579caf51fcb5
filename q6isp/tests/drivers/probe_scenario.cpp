// The stabiliser probe table walked through the driver test image: on an empty bus every probe's
// identity reads go unanswered and are taken back (but the AD5841's first), while the supply's
// focus rail of position 0 powers the AD5844 and AD5843 for their reads; an AD5843 strapped at the
// alternate address is found without a bus error left over.
#include <cstdint>
#include <regex>
#include <string_view>
#include <vector>

#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kBus = 1;

class StabiliserWalk : public drv_test::DriverScenario {
 protected:
  /// Boots with the power supply and bus 1's master ready; the bus's error count.
  uint64_t Ready() {
    Boot();
    EXPECT_EQ(Step("psunew"), 1u << 8 | 9u);
    const uint64_t errors = Step("oismastr", kBus);
    board.RunFor(5ms);  // the master's first reset
    from_ = camera.i2c(kBus).log().size();
    return errors;
  }
  /// The transactions on bus 1 since Ready.
  std::vector<rig::camera::I2cMaster::Transaction> Traffic() {
    const auto& log = camera.i2c(kBus).log();
    return {log.begin() + static_cast<std::ptrdiff_t>(from_), log.end()};
  }
  static uint8_t Address(const rig::camera::I2cMaster::Transaction& t) {
    return static_cast<uint8_t>((t.entries.at(0) & 0xFF) >> 1);
  }
  /// The times at which the focus supply went on or off, in order.
  std::vector<rig::Time> Switches(std::string_view text) {
    std::vector<rig::Time> at;
    for (const auto& event : camera.power().log()) {
      if (event.text == text) at.push_back(event.at);
    }
    return at;
  }

 private:
  size_t from_ = 0;
};

TEST_F(StabiliserWalk, OnAnEmptyBusNoProbeAnswersAndOnlyTheAD5841sErrorStays) {
  const uint64_t errors = Ready();
  EXPECT_EQ(Step("oiswalk", kBus, 0), 0u);
  const auto traffic = Traffic();
  std::vector<uint8_t> addresses;
  for (const auto& t : traffic) {
    addresses.push_back(Address(t));
    EXPECT_TRUE(q6isp::wire::i2c_master::kNack.in(t.status)) << "0x" << std::hex << +Address(t);
  }
  // AD5844 and AD5843 at 0x3C then 0x1C, the AD5842 at 0x1C, the AD5841 and AD5840 at 0x0E.
  EXPECT_EQ(addresses, (std::vector<uint8_t>{0x3C, 0x1C, 0x3C, 0x1C, 0x1C, 0x0E, 0x0E}));
  EXPECT_EQ(Step("oismastr", kBus), errors + 1) << "the AD5841's first read is not taken back";
  EXPECT_TRUE(std::regex_search(
      log(),
      std::regex("Failed to instantiate CAutoFocusAD5843 for QF line [0-9]+ rcv: 00 00 !!!!")))
      << "the failed read's bytes are zero";

  // GPIO 8 (the expander's output) on a millisecond before each of the first two probes' reads,
  // off after their second, and never for the others.
  const auto on = Switches("focus supply on");
  const auto off = Switches("focus supply off");
  ASSERT_EQ(on.size(), 2u);
  ASSERT_EQ(off.size(), 2u);
  ASSERT_EQ(traffic.size(), 7u);
  for (size_t probe = 0; probe < 2; ++probe) {
    const auto& first = traffic[2 * probe];
    const auto& second = traffic[2 * probe + 1];
    EXPECT_GE(first.started - on[probe], 1ms) << probe;
    EXPECT_LT(first.started - on[probe], 2ms) << probe;
    EXPECT_GT(off[probe], second.ended) << probe;
  }
  EXPECT_LT(off[0], on[1]);
  EXPECT_LT(off[1], traffic[4].started);
  EXPECT_FALSE(camera.expander().level());
}

TEST_F(StabiliserWalk, AnAD5843AtTheAlternateAddressIsFoundAndEachFailedReadIsTakenBackOnce) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, true};
  chip.Attach(camera.i2c_bus(kBus));
  const uint64_t errors = Ready();
  EXPECT_EQ(Step("oiswalk", kBus, 0), 0x5843u);
  // The AD5844 reads a wrong id at 0x1C after its failed read at 0x3C: one error taken back, not
  // two; the AD5843 fails at 0x3C and finds itself at 0x1C.
  const auto traffic = Traffic();
  ASSERT_GE(traffic.size(), 4u);
  std::vector<uint8_t> probes;
  for (size_t i = 0; i < 4; ++i) probes.push_back(Address(traffic[i]));
  EXPECT_EQ(probes, (std::vector<uint8_t>{0x3C, 0x1C, 0x3C, 0x1C}));
  EXPECT_EQ(Step("oismastr", kBus), errors);
  EXPECT_TRUE(camera.expander().level()) << "the driver found keeps its supply on";
}

}  // namespace
