// The crash log, seen from the host.
#include <gmock/gmock.h>

#include "base/fourcc.h"
#include "kernel/endpoints/tests/fixture.h"

namespace ktest {
namespace {

using rig::CrashLog;
using testing::AllOf;
using testing::Contains;
using testing::Field;
using testing::HasSubstr;
using testing::IsSupersetOf;

class Crash : public EndpointScenario {
 protected:
  rig::CrashLogHost& crash_log() { return host().crash_log(); }

  static std::vector<std::string> TagsOf(const CrashLog& log) {
    std::vector<std::string> tags;
    for (const auto& section : log.sections()) tags.push_back(base::FourCcText(section.tag).data());
    return tags;
  }
};

TEST_F(Crash, ASnapshotLeavesTheSystemRunning) {
  Boot(Config::kAop);
  const CrashLog log = crash_log().Snapshot();
  EXPECT_EQ(log.header().reason, 0x40u);
  EXPECT_EQ(log.message(), "Message Log");
  EXPECT_THAT(log.banner(), testing::MatchesRegex("Marlo: .+ - Client: ktest_aop"));
  EXPECT_THAT(TagsOf(log), IsSupersetOf({"Cstr", "Cver", "Ctim", "Ccst", "CasC", "Cmbx", "Ccdp",
                                         "Cmrl", "Csta"}));
  for (const char* name : {"main", "power", "mrl_ep_work"}) {
    EXPECT_THAT(log.threads(), Contains(Field(&CrashLog::Thread::name, name)));
  }
  EXPECT_EQ(uint64_t{log.memory_map().at(0).physical_address}, core().image().load_address);

  board.RunFor(11s);
  host().management().Ping(1);
  EXPECT_GT(crash_log().Snapshot().time(), log.time());

  crash_log().Clear();
  host().management().Ping(2);
  EXPECT_FALSE(crash_log().Inspect());
}

TEST_F(Crash, ANullStoreAfterASnapshotIsADataAbortAtItsInstruction) {
  Boot(Config::kAop);
  crash_log().Snapshot();
  Tell(Command::kStoreToNull);
  const CrashLog log = crash_log().AwaitCrash();
  EXPECT_EQ(log.header().reason, 4u);
  EXPECT_EQ(Peek("_mrl_platform_halt_code"), 3u);
  EXPECT_EQ(crash_log().logs().size(), 2u);
  ASSERT_TRUE(log.registers());
  EXPECT_EQ(log.registers()->fault_address, 0u);
  if (emulated()) {
    const uint64_t pc = log.registers()->elr;
    EXPECT_THAT(core().FormatBacktrace({&pc, 1}), HasSubstr("StoreToNull"));
    EXPECT_EQ(log.backtrace().at(0), pc);
  }
}

TEST_F(Crash, AnAbortFailsTheRunWithAReadableReport) {
  Boot(Config::kGpu);
  const std::string report = rig::FailureOf([&] { Ask(Command::kAbort, 42); });
  board.Log("scenario", report);
  EXPECT_THAT(report, AllOf(HasSubstr("abort (reason 0x20)"), HasSubstr("\"gave up at 42\""),
                            HasSubstr("\"main\" running"), HasSubstr("\"power\" parked")));
  const std::vector<uint64_t> backtrace = crash_log().Inspect()->backtrace();
  EXPECT_THAT(core().FormatBacktrace(backtrace),
              AllOf(HasSubstr("GiveUp"), HasSubstr("RunCommand")));
}

TEST_F(Crash, TheHostMayStopTheSystem) {
  Boot(Config::kPmp);
  EXPECT_EQ(crash_log().Stop().header().reason, 34u);
  EXPECT_EQ(Peek("_mrl_platform_halt_code"), 6u);
}

TEST_F(Crash, AnOfferedBufferIsUsedAndAnEndlessSectionIsCut) {
  Boot(Config::kOwnBuffers);
  EXPECT_TRUE(crash_log().logs().empty());
  Ask(Command::kAddEndlessSection);
  const CrashLog log = crash_log().Snapshot();
  EXPECT_EQ(log.header().reason, 0x840u);
  EXPECT_EQ(log.header().used, 4096u);
  EXPECT_EQ(TagsOf(log).back(), "Cend");
}

TEST_F(Crash, TheWakeGateIsLetGoOnlyIfTheSystemCarriesOn) {
  Boot(Config::kOwnBuffers);
  crash_log().Snapshot();
  EXPECT_EQ(Peek("wake_gate_holds"), 0u);
  crash_log().Stop();
  EXPECT_EQ(Peek("wake_gate_holds"), 1u);
}

TEST_F(Crash, ACrashWithinASectionClosesTheLogAsItStands) {
  Boot(Config::kAop);
  Ask(Command::kAddCrashingSection);
  Tell(Command::kAbort, 1);
  const CrashLog log = crash_log().AwaitCrash();
  EXPECT_EQ(log.header().reason, 0x220u);
  EXPECT_EQ(log.second_crash(), CrashLog::Kind::kAbort);
  EXPECT_EQ(log.message(), "gave up at 1");
  EXPECT_EQ(crash_log().logs().size(), 1u);
}

TEST_F(Crash, ASnapshotWithoutABufferDoesNotSpoilTheNextLog) {
  Boot(Config::kAop);
  host().management().RequestPower(rig::PowerValue::kQuiesced);
  host().Send(1, 64);
  host().management().RequestPower(rig::PowerValue::kOn);
  Tell(Command::kAbort, 2);
  EXPECT_EQ(crash_log().AwaitCrash().message(), "gave up at 2");
}

TEST_F(Crash, TheSmallestBufferStillHoldsAClosedLog) {
  Boot(Config::kOmbrel);
  EXPECT_EQ(Ask(Command::kSetCrashBuffer, 1023), kTooSmall);
  EXPECT_EQ(Ask(Command::kSetCrashBuffer, 1024), kOk);
  Tell(Command::kStoreToNull);
  const CrashLog log = crash_log().AwaitCrash();
  EXPECT_EQ(log.header().reason, 0x804u);
  EXPECT_LE(log.header().used, 1024u);
}

TEST_F(Crash, AnImageWithoutTheEndpointKeepsItsLogForTheDebugger) {
  Boot(Config::kOmbrel);
  EXPECT_EQ(host().management().announced_endpoints(), 0x80000055u);
  Tell(Command::kAbort, 3);
  EXPECT_EQ(crash_log().AwaitCrash().message(), "gave up at 3");
}

}  // namespace
}  // namespace ktest
