// The sensor control module as a driver meets it: one run at a time, and each sample in the ring
// stamped with the instant its run was asked for, also when the run had to wait for the bus.
#include "rig/devices/kernel/scm.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/dev/wire/scm.h"
#include "rig/board/board.h"
#include "rig/board/tests/coarse_core.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
namespace scm = kernel::wire::scm;
namespace ch = scm::channel;

constexpr uint64_t kScmBase = 0x2000'0000;
constexpr uint64_t kRam = 0x1000'0000;
constexpr uint64_t kDescriptor = kRam, kProgram = kRam + 0x100, kRing = kRam + 0x1000;
constexpr uint32_t kRingWords = 64;
/// 1 Mbit/s: a program of 100 one-byte words holds the bus for 800 us.
constexpr uint32_t kBitsPerSecond = 1'000'000;
constexpr uint32_t kLongProgramWords = 100;

class CountingChip : public SpiSlave {
 public:
  uint8_t Exchange(uint8_t) override { return ++count_; }

 private:
  uint8_t count_ = 0;
};

class ScmTest : public testing::Test {
 protected:
  ScmTest() {
    board.bus().AddRam("memory", kRam, 0x2000);
    board.bus().Store(kDescriptor, scm::BusDescriptor{.flags = scm::descriptor::kAlways,
                                                      .clock_ratio = kBitsPerSecond,
                                                      .first_timing = 0,
                                                      .second_timing = 0});
    module.AttachSpi(0, chip);
    module.AttachSpi(1, chip);
    module.Write(scm::kControl, 4, scm::control::kRun.mask());
  }

  void Set(uint32_t channel, uint32_t offset, uint32_t value) {
    module.Write(scm::ChannelBlock(channel) + offset, 4, value);
  }
  void SetAddress(uint32_t channel, uint32_t offset, uint64_t address) {
    Set(channel, offset + 4, uint32_t(address >> 32));
    Set(channel, offset, uint32_t(address));
  }
  /// One chip select a channel; only channel 1 keeps its samples, time-stamped, in the ring.
  void Configure(uint32_t channel, uint32_t words) {
    SetAddress(channel, ch::kDescriptorAddress, kDescriptor);
    SetAddress(channel, ch::kProgramAddress, kProgram);
    Set(channel, ch::kProgramLength, words);
    Set(channel, ch::kChipSelects, 1u << channel);
    if (channel != 1) return;
    Set(channel, ch::kTransfer, ch::kTimestamps.mask());
    SetAddress(channel, ch::kRingAddress, kRing);
    SetAddress(channel, ch::kReadPointer, kRing);
    Set(channel, ch::kRingWords, kRingWords);
    Set(channel, ch::kSample, 1 | ch::kLoadStrobe.mask());
  }
  /// The time stamps of the samples the ring holds, oldest first.
  std::vector<uint64_t> Stamps() {
    std::vector<uint64_t> stamps;
    const uint32_t stride = 1 + scm::kTimestampWords;
    for (uint64_t at = kRing; stamps.size() < module.Runs(1); at += stride * 4) {
      const auto stamp = board.bus().Load<scm::Timestamp>(at);
      stamps.push_back(uint64_t{scm::Timestamp::kHighBits.in(stamp.high)} << 32 | stamp.low);
    }
    return stamps;
  }
  /// Channel 0 takes the bus for 800 us with a single run.
  void HoldTheBus() {
    Configure(0, kLongProgramWords);
    Set(0, ch::kControl, ch::kEnable.mask() | ch::kSingleRun.mask());
  }

  Board board;
  Scm module{board, "spi0", kScmBase};
  CountingChip chip;
  Line trigger;
};

TEST_F(ScmTest, ATriggeredRunCarriesTheInstantItsTriggerRose) {
  Configure(1, 1);
  module.ConnectTrigger(1, trigger);
  Set(1, ch::kAddressing, ch::kTriggerActiveHigh.mask());
  Set(1, ch::kControl, ch::kEnable.mask() | ch::kTriggered.mask());
  CoarseCore core(board);

  // The chip's line rises 30 ns into a core's access: once on a free bus, once while channel 0
  // runs.
  std::vector<uint64_t> asked;
  for (const bool busy : {false, true}) {
    if (busy) HoldTheBus();
    const Time rises = board.now() + 100us + 30ns;
    asked.push_back(board.CounterAt(rises).count());
    board.At(rises, [&] { trigger.Set(true); });
    board.RunFor(1ms);
    trigger.Set(false);
  }
  ASSERT_EQ(module.Runs(0), 1u);
  ASSERT_EQ(module.Runs(1), 2u);
  EXPECT_EQ(Stamps(), asked);
}

TEST_F(ScmTest, APeriodicRunThatWaitedForTheBusCarriesItsPeriodsTime) {
  // Every 500 us from its start: the first tick falls inside channel 0's run, the second after.
  constexpr uint64_t kPeriodTicks = 500 * 24;
  Configure(1, 1);
  Set(1, ch::kControl, ch::kEnable.mask());
  HoldTheBus();
  const uint64_t start = board.Counter().count();
  Set(1, ch::kPeriod, ch::kPeriodEnable.mask() | uint32_t(kPeriodTicks - 1));
  board.RunFor(1100us);
  ASSERT_EQ(module.Runs(0), 1u);
  EXPECT_EQ(Stamps(), (std::vector<uint64_t>{start + kPeriodTicks, start + 2 * kPeriodTicks}));
}

}  // namespace
}  // namespace rig
