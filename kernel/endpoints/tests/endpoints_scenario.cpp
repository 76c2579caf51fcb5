// The handshake, the power protocol and the router, seen from the host.
#include <gmock/gmock.h>

#include "kernel/endpoints/tests/fixture.h"

namespace ktest {
namespace {

using rig::PowerValue;

using Words = std::vector<std::pair<uint32_t, uint64_t>>;

class Endpoints : public EndpointScenario {
 protected:
  /// What the firmware has sent since the last call, but for its log lines.
  Words NewWords() {
    constexpr uint64_t kLogEntry = 0x005;
    Words words;
    for (; seen_ < host().transcript().size(); ++seen_) {
      const auto& [direction, endpoint, word] = host().transcript()[seen_];
      const bool is_line = endpoint == 2 && word >> 52 == kLogEntry;
      if (direction == rig::MailboxLink::Exchange::Direction::kToHost && !is_line) {
        words.emplace_back(endpoint, word);
      }
    }
    return words;
  }

  void BootAndListen(Config config) {
    Start(config);
    host().KeepWholeTranscript();
    host().AwaitBoot();
  }

  static Words Join(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  static Words Hello(uint64_t map) {
    return {{0, 0x00100000000A0003}, {0, 0x0080000000000000 | map}};
  }
  static Words Reports(size_t channels) {
    return Join({{{4, 0x0010400000000000}, {4, 0x00C0000000000000}},
                 Words(channels, {4, 0x0080000000000000})});
  }
  const Words kCrashBuffer = {{1, 0x0010200000000000}};
  const Words kRunning = {{0, 0x0070000000000020}};
  const Words kLogRing = {{2, 0x0080000050000010}, {2, 0x0010100000000000}};
  const Words kHostRunning = {{0, 0x00B0000000000020}};

 private:
  size_t seen_ = 0;
};

TEST_F(Endpoints, TheSensorHubTableBootsWordForWord) {
  BootAndListen(Config::kAop);
  EXPECT_EQ(NewWords(),
            Join({Hello(0x3FFFFD7), kCrashBuffer, Reports(10), kRunning, kLogRing, kHostRunning}));
}

TEST_F(Endpoints, TheGraphicsTableBootsWordForWord) {
  BootAndListen(Config::kGpu);
  EXPECT_EQ(NewWords(), Join({Hello(0xC3), kCrashBuffer, kRunning, kHostRunning}));
}

TEST_F(Endpoints, ThePowerManagerTableBootsWordForWord) {
  BootAndListen(Config::kPmp);
  EXPECT_EQ(NewWords(),
            Join({Hello(0x5F), kCrashBuffer, Reports(8), kRunning, kLogRing, kHostRunning}));
}

TEST_F(Endpoints, AQuiescedCoProcessorGivesItsBuffersBackAndAsksAgain) {
  BootAndListen(Config::kAop);
  uint64_t free_heap = 0;
  for (int round = 0; round < 3; ++round) {
    NewWords();
    host().management().RequestPower(PowerValue::kQuiesced);
    EXPECT_EQ(NewWords(), (Words{{0, 0x0070000000000010}}));
    host().management().RequestPower(PowerValue::kOn);
    EXPECT_EQ(NewWords(), Join({Hello(0x3FFFFD7), kCrashBuffer, kLogRing, Reports(10), kRunning}));
    const uint64_t before = std::exchange(free_heap, Ask(Command::kFreeHeap));
    if (round > 0) EXPECT_EQ(free_heap, before);
  }
}

TEST_F(Endpoints, IdlingNeedsNoHandshakeAndLeaksNothing) {
  Boot(Config::kAop);
  host().management().ReleasePowerHold();
  board.RunFor(1ms);
  const uint64_t free_heap = Ask(Command::kFreeHeap);
  for (uint32_t i = 0; i < 50; ++i) {
    board.RunFor(1ms);
    host().management().Ping(0xFFFF0000 + i);
  }
  EXPECT_EQ(Ask(Command::kFreeHeap), free_heap);
  EXPECT_EQ(host().management().hello_count(), 1u);
  EXPECT_GE(host().reports().Refresh()["Sleep count"].value(), 50u);
}

TEST_F(Endpoints, WordsWithoutAMeaningAreIgnored) {
  BootAndListen(Config::kAop);
  NewWords();
  const Words strays = {
      {0, 0x0000000000000001},
      {0, 0x0070000000000020},
      {0, 0x00F0000000000000},
      {0, 0x0060000000000020},  // The state that it is in.
      {0, 0x0060000000000055},  // No state at all.
      {0, 0x0050070300000002},  // An endpoint of a route that was never built.
      {3, 1},
      {26, 1},
      {0xFFFFFFFF, 1},
      {2, 0x0050000000FFFFFF},  // An entry beyond the log's ring.
      {2, 0x0010100000001000},  // A buffer that was not asked for.
      {2, 0x00C0000000000000},
      {4, 0x00C0000000000000},
  };
  for (const auto& [endpoint, word] : strays) host().Send(endpoint, word);
  host().Send(0, 0x003ABCDE12345678);
  board.RunFor(1ms);
  EXPECT_EQ(NewWords(), (Words{{0, 0x0040000012345678}}));
  Ask(Command::kLog, 1);
  host().syslog().AwaitLine("line 0");
}

struct FatalWord {
  uint64_t word;
  const char* message;
};
class FatalManagementWord : public EndpointScenario,
                            public testing::WithParamInterface<FatalWord> {};

TEST_P(FatalManagementWord, StopsTheSystem) {
  Boot(Config::kGpu);
  host().Send(0, GetParam().word);
  EXPECT_EQ(host().crash_log().AwaitCrash().message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, FatalManagementWord,
    testing::Values(FatalWord{0x0020000000090000, "MGMT msg=0x20000000090000 st=8000000b\n"},
                    FatalWord{0x0040000000000000, "MGMT msg=0x40000000000000 st=80000003\n"},
                    FatalWord{0x0090000000000000, "MGMT msg=0x90000000000000 st=8000000b\n"},
                    FatalWord{0x00B0000000000020, "Invalid AP power: 16\n"}));

TEST_F(Endpoints, ASenderWaitsForTheHostToStartItsEndpoint) {
  Start(Config::kAop);
  host().management().settings().endpoints_to_start = ~(uint64_t{1} << kDataEndpoint);
  host().AwaitBoot();
  EXPECT_EQ(Ask(Command::kSend, 0), kNotReady);
  const rig::Time before = board.now();
  EXPECT_EQ(Ask(Command::kSend, 5000), kNotReady);
  EXPECT_NEAR(rig::InSeconds(board.now() - before), 0.005, 0.0002);

  // By its own message, and by a second start bitmap.
  for (const uint64_t start : {0x0050000700000002, 0x0080000000000080}) {
    Tell(Command::kSend, kForever);
    board.RunFor(10ms);
    EXPECT_FALSE(host().TryReceive(kDataEndpoint));
    host().Send(0, start);
    EXPECT_EQ(host().Receive(kCommandEndpoint), kOk);
    EXPECT_TRUE(host().TryReceive(kDataEndpoint));
    host().management().StopEndpoint(kDataEndpoint);
  }
}

TEST_F(Endpoints, BadSendsAreRefused) {
  Boot(Config::kAop);
  EXPECT_EQ(Ask(Command::kSendTo, 3), kNotFound);
  EXPECT_EQ(Ask(Command::kSendTo, 26), kNotFound);
  EXPECT_EQ(Ask(Command::kSendTo, 0x106), kNotInitialized);
  EXPECT_EQ(Ask(Command::kSendTo, 0x806), kNotFound);
  EXPECT_EQ(Ask(Command::kSendFromInterrupt, 1), kBadArgument);
  EXPECT_FALSE(host().TryReceive(kDataEndpoint));
  EXPECT_EQ(Ask(Command::kSendFromInterrupt, 0), kOk);
  EXPECT_TRUE(host().TryReceive(kDataEndpoint));
}

TEST_F(Endpoints, AFullFifoRefusesOrTimesOut) {
  Boot(Config::kAop);
  for (const auto& [timeout, status] : {std::pair(0, kFull), std::pair(2000, kTimedOut)}) {
    host().SetStalled(true);
    Tell(Command::kSendSeries, rig::Mailbox::kDepth - 1);  // Its answer takes the last place.
    Tell(Command::kSend, timeout);
    board.RunFor(3ms);
    host().SetStalled(false);
    EXPECT_EQ(host().Receive(kCommandEndpoint), kOk);
    EXPECT_EQ(host().Receive(kCommandEndpoint), status);
  }
}

TEST_F(Endpoints, SendersOutlastAStalledHostAndTheIdlingMeanwhile) {
  Boot(Config::kAop);
  host().management().ReleasePowerHold();
  host().SetStalled(true);
  Tell(Command::kSendSeries, 100);
  for (int i = 0; i < 5; ++i) {
    board.RunFor(1ms);
    host().Send(0, 0x0030000000000000);  // The ping's reply is a second waiting sender.
  }
  host().SetStalled(false);
  for (uint64_t word = 0; word < 100; ++word) ASSERT_EQ(host().Receive(kDataEndpoint), word);
  EXPECT_EQ(host().Receive(kCommandEndpoint), kOk);
  host().management().Ping();
}

TEST_F(Endpoints, AReceiverTakesQueuedWordsOrTimesOut) {
  Boot(Config::kAop);
  EXPECT_EQ(Ask(Command::kReceive, 0), kEmpty);
  EXPECT_EQ(Ask(Command::kReceive, 1000), kTimedOut);
  Tell(Command::kReceive, 5000);
  board.RunFor(2ms);
  host().Send(kDataEndpoint, 0xFEDCBA9876543210);
  EXPECT_EQ(host().Receive(kCommandEndpoint), 0xFEDCBA9876543210);
}

TEST_F(Endpoints, TheNinthUnreadWordOverflowsAQueueOfEight) {
  Boot(Config::kAop);
  for (uint64_t word = 0; word < 8; ++word) host().Send(kDataEndpoint, word);
  host().management().Ping();
  host().Send(kDataEndpoint, 8);
  const rig::CrashLog log = host().crash_log().AwaitCrash();
  EXPECT_EQ(log.message(), "MBI queue overflow:accel");
  EXPECT_EQ(log.mailbox_messages().size(), 32u);
  EXPECT_EQ(log.mailbox_messages().back().endpoint, kDataEndpoint);
  EXPECT_EQ(log.mailbox_messages().back().message, 8u);
}

TEST_F(Endpoints, ADetachedHandlerGetsWhatItMissedInOrder) {
  Boot(Config::kGpu);
  uint64_t sent = 0;
  const auto burst = [&](uint64_t count) {
    while (count-- > 0) host().Send(kDataEndpoint, sent++);
  };
  Ask(Command::kAttachSink);
  burst(2000);
  Ask(Command::kDetachSink);
  burst(1000);
  EXPECT_EQ(Ask(Command::kSinkCount), 2000u);
  Tell(Command::kReplaySink);
  burst(20);
  EXPECT_EQ(host().Receive(kCommandEndpoint), kOk);
  EXPECT_EQ(Ask(Command::kSinkCount), sent);
}

TEST_F(Endpoints, AHardwareOverflowIsFatal) {
  Boot(Config::kGpu);
  for (size_t i = 0; i <= rig::Mailbox::kDepth; ++i) image().mailbox().Push({kDataEndpoint, i});
  const rig::CrashLog log = host().crash_log().AwaitCrash();
  EXPECT_THAT(log.message(), testing::MatchesRegex(R"(Mbox:overflow \(h=0x.* 108=.0001\))"));
}

}  // namespace
}  // namespace ktest
