// The system log, seen from the host.
#include <gmock/gmock.h>

#include "kernel/endpoints/tests/fixture.h"

namespace ktest {
namespace {

using rig::PowerValue;
using Texts = std::vector<std::string>;

Texts Numbered(const std::string& word, unsigned count) {
  Texts texts;
  for (unsigned i = 0; i < count; ++i) texts.push_back(word + " " + std::to_string(i));
  return texts;
}

class Syslog : public EndpointScenario {
 protected:
  /// Waits until the host has read everything, and answers what came since the last call.
  Texts NewLines() {
    Ask(Command::kFlushLog);
    Texts texts;
    const std::vector<rig::SyslogLine>& lines = host().syslog().lines();
    for (; seen_ < lines.size(); ++seen_) texts.push_back(lines[seen_].text);
    return texts;
  }

  void BootPastEarlyLines(Config config) {
    Boot(config);
    EXPECT_EQ(NewLines(), Numbered("early", kEarlyLines));
  }

 private:
  size_t seen_ = 0;
};

TEST_F(Syslog, EarlyLinesAreKeptAndASlowHostHoldsTheWriterBack) {
  BootPastEarlyLines(Config::kAop);
  host().syslog().SetReadTime(1ms);
  const rig::Time start = board.now();
  Ask(Command::kLog, 100);
  EXPECT_GE(board.now() - start, 85ms);
  EXPECT_EQ(NewLines(), Numbered("line", 100));
  EXPECT_EQ(host().syslog().most_outstanding(), 15u);
}

TEST_F(Syslog, TheFirmwareMayOfferItsOwnRing) {
  BootPastEarlyLines(Config::kOwnBuffers);
  host().syslog().SetReadTime(1ms);
  Ask(Command::kLog, 20);
  EXPECT_EQ(NewLines(), Numbered("line", 20));
  EXPECT_EQ(host().syslog().most_outstanding(), 7u);
}

TEST_F(Syslog, TheEndpointWorkLoopMayLogMoreThanTheRingHolds) {
  BootPastEarlyLines(Config::kAop);
  host().syslog().SetReadTime(1ms);
  Ask(Command::kLogOnWorkLoop, 40);
  EXPECT_EQ(NewLines(), Numbered("line", 40));
}

TEST_F(Syslog, WhoMayNotWaitLosesWhatDoesNotFit) {
  BootPastEarlyLines(Config::kAop);
  host().syslog().SetReadTime(10ms);
  for (const Command command : {Command::kLogWithoutWaiting, Command::kLogFromInterrupt}) {
    Ask(command, 20);
    EXPECT_EQ(NewLines(), Numbered("line", 15));
  }
}

TEST_F(Syslog, SevenLinesOutlastTheHostsSleep) {
  BootPastEarlyLines(Config::kAop);
  for (const PowerValue sleep : {PowerValue::kRetainedSleep, PowerValue::kSleep}) {
    host().management().ReportHostPower(sleep);
    Ask(Command::kLog, 10);
    EXPECT_EQ(NewLines(), Texts());
    host().management().ReportHostPower(PowerValue::kOn);
    EXPECT_EQ(NewLines(), Numbered("line", 7));
    Ask(Command::kLog, 20);
    EXPECT_EQ(NewLines(), Numbered("line", 20));
  }
}

TEST_F(Syslog, LongTextsAndFileNamesAreCut) {
  BootPastEarlyLines(Config::kAop);
  for (const auto& [length, truncated] : {std::pair(79, false), {80, true}, {100, true}}) {
    Ask(Command::kLogText, length);
    EXPECT_EQ(NewLines(), Texts{std::string(79, 'x')});
    const rig::SyslogLine& line = host().syslog().lines().back();
    EXPECT_EQ(line.truncated, truncated) << length;
    EXPECT_EQ(line.origin, "LMNOPQRSTUVWXYZ.cpp:123");
    EXPECT_EQ(line.level, 1u);
  }
}

TEST_F(Syslog, LevelFiveIsDroppedAndLevelZeroIsFatal) {
  BootPastEarlyLines(Config::kAop);
  Ask(Command::kLogAtLevel, 5);
  Ask(Command::kLogAtLevel, 4);
  EXPECT_EQ(NewLines(), Texts{"at level 4"});
  Tell(Command::kLogAtLevel, 0);
  const rig::CrashLog log = host().crash_log().AwaitCrash();
  EXPECT_EQ(log.header().reason, 32u);
  EXPECT_EQ(log.message(), "at level 0");
  EXPECT_EQ(Peek("_mrl_platform_halt_code"), 4u);
}

TEST_F(Syslog, ARingThatCannotBeMappedDoesNotStopThePowerUp) {
  Start(Config::kAop);
  host().Listen(2, [this](uint64_t word) {
    if (word == 0x0010100000000000) host().Send(2, word);  // At address 0.
  });
  host().AwaitBoot();
  EXPECT_EQ(Ask(Command::kLog, 100), kOk);
}

using Console = EndpointScenario;

TEST_F(Console, InputIsBatchedOnlyIfTheDeviceReportsShortBatches) {
  Boot(Config::kOmbrel);
  EXPECT_EQ(Ask(Command::kUseConsole, 0), 0x15'22'21'04'25'01'6F'6Bu);
  EXPECT_EQ(Ask(Command::kUseConsole, 34), 0x15'22'25'00'6F'6Bu);
  EXPECT_EQ(Ask(Command::kUseConsole, 21), 0x15'6F'6Bu);
}

}  // namespace
}  // namespace ktest
