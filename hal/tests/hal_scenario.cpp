// The seam, seen from both sides: the probe must behave alike on either core.
#include <algorithm>
#include <string_view>

#include "hal/tests/probe_board.h"
#include "rig/testing/scenario.h"

namespace probe {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

class Probe : public rig::Scenario {
 protected:
  // Only Finish runs inside rig::FailureOf, so the text is that of a failure while the job runs.
  // The 5 ms are the deadline that SpinForever misses.
  std::string FailureOf(Job job) {
    probe.Start(job);
    return rig::FailureOf([this] { probe.Finish(5ms); });
  }

  // A view of the board's own memory, not a copy: it shows the bytes as they are when compared.
  std::string_view TextAt(uint64_t address, size_t length) {
    return {reinterpret_cast<const char*>(board.bus().Bytes(address, length).data()), length};
  }

  ProbeBoard probe{board};
};

TEST_F(Probe, ReachesRegistersOfEveryWidthAndSystemRegisters) {
  // The first four values are one storage word after overlapping writes, then parts of it. The
  // fifth is bit 0 as written plus bit 50 as set afterwards.
  EXPECT_THAT(probe.Do(Job::kRegisters),
              ElementsAre(0x8877'6655'BBAA'CC00, 0x8877'6655, 0xBBAA, 0x88, 0x4'0000'0000'0001,
                          ProbeBoard::kMidr, ProbeBoard::kAidr, 24'000'000));
}

TEST_F(Probe, SharesMemoryBothWaysAlsoInRamAddedWhileItRuns) {
  // The text starts three bytes below 0x8'0000'4000 and ends five bytes above it, so it straddles
  // a page boundary at 4 KiB and at 16 KiB pages alike.
  constexpr uint64_t kLateRam = 0x8'0000'3000, kText = kLateRam + 0xFFD;
  constexpr std::string_view kWord = "stressed";
  probe.Start(Job::kSharedMemory);
  // Lets the job reach its polling loop before the RAM exists.
  board.RunFor(1ms);
  board.bus().AddRam("late", kLateRam, 8 * base::kKiB);
  board.bus().StoreBytes(kText, std::as_bytes(std::span(kWord)));
  // This releases the job, so the RAM and the text must be in place before it.
  board.bus().Store(kSharedBase, Request{.address = kText, .length = kWord.size(), .ready = 1});
  probe.Finish(10us);

  EXPECT_EQ(TextAt(kText, kWord.size()), "desserts");
  // The job left the bus address of its copy in storage. The copy was taken before the reversal
  // and so still reads forwards.
  EXPECT_EQ(TextAt(board.bus().Read64(kStorageBase), kWord.size()), kWord);
}

TEST_F(Probe, SleepsUntilEachTimerInterrupts) {
  // Both are readings of the counter in microseconds, not intervals: a countdown of 2 ms, then a
  // compare value of 5 s.
  EXPECT_THAT(probe.Do(Job::kTimerInterrupts), ElementsAre(2'000, 5'000'000));
  EXPECT_THAT(board.log(), ElementsAre(HasSubstr("physical timer"), HasSubstr("virtual timer")));
}

TEST_F(Probe, TakesADeviceInterruptOnlyWhenUnmasked) {
  // Still masked, just unmasked, and after a second interrupt that broke into a spin.
  EXPECT_THAT(probe.Do(Job::kDeviceInterrupt), ElementsAre(0, 1, 2));
}

TEST_F(Probe, RestartsWithRamKeptOrCold) {
  EXPECT_THAT(probe.Do(Job::kRestart), ElementsAre(0, 100, 0));
  // RAM survives this, so both variables come back one higher, while the registers and the mask
  // read as reset.
  probe.core().PowerOff();
  board.RunFor(1ms);
  EXPECT_THAT(probe.Do(Job::kRestart), ElementsAre(1, 101, 0));
  // Loading the image again restores its initial data, hence 0 and 100 once more.
  probe.core().Load();
  EXPECT_THAT(probe.Do(Job::kRestart), ElementsAre(0, 100, 0));
}

TEST_F(Probe, ChecksAddressesAgainstItsOwnTablesUntilAReset) {
  board.bus().Write32(kSharedBase, 0xC0FFEE);
  // The four refusals are a write to a read-only block, a range that begins below the block, a
  // length that overflows, and the block once unmapped.
  EXPECT_THAT(probe.Do(Job::kTranslation),
              ElementsAre(0xC0FFEE, kSharedBase + 0x1234, false, false, false, false));
  probe.Start(Job::kSharedMemory);  // Its request lies where the tables map nothing.
  board.RunFor(1ms);
}

TEST_F(Probe, Arm64OnlyMovesAndFillsAtEveryAlignment) {
  EXPECT_THAT(probe.Do(Job::kCopying), ElementsAre(0));
}

TEST_F(Probe, Arm64OnlyKeepsDataThatLooksLikeAnInstruction) {
  EXPECT_EQ(board.bus().Read32(probe.core().Symbol("probe_look_alike").address), 0xD503207F);
}

TEST_F(Probe, Arm64OnlyTakesAFastInterruptWhileIrqsAreMasked) {
  // This job never enables interrupts and leaves the probe asleep. ExpectStop must precede the
  // signal, because the handler ends in hal::Stop().
  probe.Do(Job::kRegisters);
  probe.core().ExpectStop();
  probe.core().SetFiq(true);
  board.RunFor(1ms);
  EXPECT_TRUE(board.LogContains("fast interrupt"));
}

// Bad endings.

TEST_F(Probe, FailsOnAnAccessThatNothingAnswers) {
  EXPECT_THAT(FailureOf(Job::kReadNowhere),
              AllOf(HasSubstr("probe: nothing answers a read of 4 bytes at 0x22b000040"),
                    HasSubstr("ReadNowhere")));
}

TEST_F(Probe, FailsOnAnAbortWithItsTextAndABacktrace) {
  EXPECT_THAT(FailureOf(Job::kAbort),
              AllOf(HasSubstr("the firmware stopped"), HasSubstr("abort: out of patience"),
                    ContainsRegex("GiveUp.* at probe.cpp:[1-9].*Abort.*ProbeMain")));
}

TEST_F(Probe, FailsOnAMissedDeadlineAndSaysWhereItSpins) {
  EXPECT_THAT(FailureOf(Job::kSpinForever),
              AllOf(HasSubstr("missed a deadline of 5.000 ms"), HasSubstr("SpinForever")));
}

TEST_F(Probe, FailsOnADeadlock) {
  // The finished probe sleeps with no timer armed and no device work under way, so nothing can
  // wake it, and the run fails as a deadlock instead of reaching its limit of 1 s.
  probe.Do(Job::kRegisters);
  EXPECT_THAT(rig::FailureOf([this] { board.RunUntil([] { return false; }, 1s, "more"); }),
              AllOf(HasSubstr("deadlock"), HasSubstr("probe is waiting for an interrupt"),
                    HasSubstr("ProbeMain")));
}

TEST(Watchdog, EndsASpinThatNeverLetsTimePass) {
  rig::Options options = rig::ScenarioOptions();
  // A deadline in board time cannot catch a spin during which that time stands still.
  options.watchdog = 200ms;
  rig::Board board(options);
  ProbeBoard probe(board);
  EXPECT_THAT(
      rig::FailureOf([&] { probe.Do(Job::kSpinWithoutRelaxing); }),
      AllOf(HasSubstr("without a register access or a relax()"), HasSubstr("SpinWithoutRelaxing")));
}

// Repeatability.

/// The log of jobs whose timing the seed varies, with the time at each one's end to the nanosecond.
std::vector<std::string> History(rig::CoreKind core_kind, uint64_t seed) {
  rig::Board board({.core_kind = core_kind, .seed = seed});
  ProbeBoard probe(board);
  for (int round = 0; round < 20; ++round) {
    for (const Job job : {Job::kRegisters, Job::kDeviceInterrupt, Job::kTimerInterrupts}) {
      // Resets the interrupt count along with the rest of RAM. With the 2 that DeviceInterrupt
      // leaves, TimerInterrupts would skip its loop and wait for neither timer.
      probe.core().Load();
      probe.Do(job);
      board.Log("host", std::to_string(board.now().count()));
    }
  }
  return board.log();
}

TEST(Repeatability, ARunDependsOnItsSeedAlone) {
  const rig::CoreKind core_kind = rig::ScenarioOptions().core_kind;
  const std::vector<std::string> first = History(core_kind, 7);
  EXPECT_EQ(History(core_kind, 7), first);
  // Without this, a run that ignored its seed would pass too.
  EXPECT_NE(History(core_kind, 8), first);
}

TEST(Repeatability, Arm64OnlyBothCoresKeepTheSameTimes) {
  EXPECT_EQ(History(rig::CoreKind::kEmulated, 7), History(rig::CoreKind::kNative, 7));
}

}  // namespace
}  // namespace probe
