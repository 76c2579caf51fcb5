// Faults and aborts, as the host sees them.
#include "kernel/arch/tests/fixture.h"

namespace ktest {
namespace {

using enum ArchCommand;
using testing::HasSubstr;

class Exceptions : public SomeConfigs {
 protected:
  Exceptions() { image.Boot(); }

  std::string Place(uint64_t address) { return image.core().FormatBacktrace({&address, 1}); }
  std::string Backtrace(const rig::CrashLog& log) {
    return image.core().FormatBacktrace(log.backtrace());
  }
};
INSTANTIATE_TEST_SUITE_P(Some, Exceptions,
                         testing::Values(Config::kAop, Config::kOmbrel, Config::kGpu),
                         testing::PrintToStringParamName());

TEST_P(Exceptions, NullStoreLeavesItsPlaceInTheCrashLogAndHalts) {
  constexpr uint32_t kDataAbortClass = 0x25, kWrite = 1 << 6;
  const rig::CrashLog log = image.Crash(kPoke, 8);
  EXPECT_EQ(std::to_underlying(log.kind()), 4);
  EXPECT_EQ(image.halt_code(), 3);

  const auto registers = log.registers();
  ASSERT_TRUE(registers);
  EXPECT_THAT(Place(registers->elr), HasSubstr("StoreWord"));
  EXPECT_EQ(uint64_t{registers->fault_address}, 8);
  EXPECT_EQ(uint64_t{registers->fault_physical_address}, UINT64_MAX);
  EXPECT_EQ(registers->esr >> 26, kDataAbortClass);
  EXPECT_TRUE(registers->esr & kWrite);
  EXPECT_THAT(Backtrace(log), HasSubstr("ktest::Main"));
}

TEST_P(Exceptions, FaultInAnInterruptHandlerIsReportedAsSuch) {
  constexpr uint64_t kModeMask = 0xF, kHandlerMode = 5;
  const rig::CrashLog log = image.Crash(kPokeFromInterrupt, 0);
  EXPECT_EQ(log.registers()->spsr & kModeMask, kHandlerMode);
  EXPECT_THAT(Backtrace(log), HasSubstr("HandleInterrupt"));
}

TEST_P(Exceptions, AbortLeavesItsMessage) {
  const rig::CrashLog log = image.Crash(kAbort, 42);
  EXPECT_EQ(std::to_underlying(log.kind()), 0x20);
  EXPECT_EQ(log.message(), "asked to, with 42");
  EXPECT_EQ(image.halt_code(), 4);
}

TEST_P(Exceptions, HookCanSkipTheInstruction) {
  EXPECT_EQ(image.Run(kSkipDataAborts), 0);
  image.Run(kPoke, 0);
  image.Run(kPokeFromInterrupt, 0);
  board.RunFor(1ms);
  EXPECT_EQ(image.Run(kSkipDataAborts), 2);
}

TEST_P(Exceptions, FaultInAHookIsNotOfferedToTheHooks) {
  image.Run(kFaultInHook);
  EXPECT_THAT(Backtrace(image.Crash(kPoke, 0)), HasSubstr("FaultAgain"));
  EXPECT_EQ(image.halt_code(), 3);
}

TEST_P(Exceptions, BacktraceEndsInAMarkerOnlyWhenItLacksRoom) {
  EXPECT_EQ(image.Run(kBacktrace, 0), 0);
  EXPECT_EQ(image.Run(kBacktrace, 1), 0x1'FFFFFF01);
  EXPECT_EQ(image.Run(kBacktrace, 2), 0x2'FFFFFF01);
  const uint64_t last = base::Low32(image.Run(kBacktrace, 8));
  EXPECT_LT(last - base::Low32(image.core().image().virtual_base), base::kMiB);
}

TEST_P(Exceptions, FastInterruptIsFatalArm64Only) {
  image.Run(kStartTicker, 1000);  // Only created threads have fast interrupts unmasked.
  image.core().SetFiq(true);
  EXPECT_EQ(std::to_underlying(image.host().crash_log().AwaitCrash().kind()), 33);
  EXPECT_EQ(image.halt_code(), 6);
}

TEST_P(Exceptions, TextCannotBeWrittenArm64Only) {
  const rig::ImageInfo& info = image.core().image();
  EXPECT_EQ(uint64_t{image.Crash(kPoke, info.virtual_base).registers()->fault_physical_address},
            info.load_address);
}

}  // namespace
}  // namespace ktest
