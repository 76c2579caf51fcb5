// I/O reporting and the trace ring, seen from the host.
#include <algorithm>

#include <gmock/gmock.h>

#include "kernel/endpoints/tests/fixture.h"

namespace ktest {
namespace {

using IoReport = EndpointScenario;

TEST_F(IoReport, ChannelsOfEachKindAreFilledAndRefreshed) {
  Boot(Config::kAop);
  EXPECT_EQ(Ask(Command::kAddStateChannel, 1), kBadArgument);
  EXPECT_EQ(Ask(Command::kNameStates, 0), kNotFound);
  ASSERT_EQ(Ask(Command::kAddChannels), kOk);
  EXPECT_EQ(host().reports().announcements(), 13u);
  EXPECT_EQ(host().reports().Read()[kSimpleChannel].value(), 1u);
  EXPECT_FALSE(host().reports().Read()[kStateChannel].names_changed);
  EXPECT_EQ(Ask(Command::kNameStates, 3), kNotFound);
  EXPECT_EQ(Ask(Command::kNameStates, 0), kOk);
  EXPECT_EQ(Ask(Command::kNameStates, 1), kOk);  // The third name has no state left.

  const rig::Report report = host().reports().Refresh();
  board.Log("scenario", report.ToString());
  const rig::ReportChannel& simple = report["A name of more t"];
  EXPECT_EQ(std::tuple(simple.value(), simple.attributes, simple.unit), std::tuple(2u, 7u, 9u));
  const rig::ReportChannel& states = report["Probe", "States"];
  EXPECT_TRUE(states.names_changed);
  EXPECT_EQ(std::pair(states["ON"].value, states["ON"].second_value), std::pair(4ul, 200ul));
  EXPECT_EQ(report[kArrayChannel].values.at(3).value, 9u);
}

TEST_F(IoReport, AFullBufferRefusesChannelsAndScribblingOnItDoesNoHarm) {
  Boot(Config::kAop);
  // The kernel's own: five simple channels, one of two states, four arrays of 32.
  constexpr size_t kUsed = 16 + 5 * 88 + (80 + 2 * 24) + 4 * (80 + 32 * 16);
  EXPECT_EQ(Ask(Command::kFillReportBuffer), (16384 - kUsed) / 88);

  std::ranges::fill(host().reports().buffer().bytes, std::byte{0x7F});
  host().Listen(4, {});
  EXPECT_EQ(host().Call(4, 0x0040000000000000), 0x0040000000000000u);
}

TEST_F(IoReport, ABufferOfNoSizeIsRefused) {
  Start(Config::kAop);
  const rig::HostBuffer page = host().Allocate(4096);
  host().Listen(4, [&](uint64_t) { host().Send(4, page.address); });
  host().AwaitBoot();
  EXPECT_EQ(Ask(Command::kAddChannels), kNotReady);
  EXPECT_EQ(Ask(Command::kNameStates), kNotInitialized);
  EXPECT_THAT(page.bytes, testing::Each(std::byte{0}));
}

using Trace = EndpointScenario;
using kernel::wire::trace::Record;

TEST_F(Trace, AFloodCallsTheHostOnceAndEndsInTheOverflowCode) {
  Boot(Config::kPmp);
  host().Listen(3, {});
  EXPECT_EQ(host().Call(3, 0x0008000000000000), 0x0001000000000000u | kTraceEntries);
  const rig::HostBuffer ring = host().Allocate(kTraceEntries * sizeof(Record));
  const auto slot = [&](size_t index) {
    return *base::Load<Record>(ring.bytes, index * sizeof(Record));
  };
  host().Send(3, 0x0003000000000001);  // Without a ring there is nothing to have read.
  host().Send(3, 0x0001000000000000 | ring.address);
  host().Send(3, 0x0007000000000000);
  host().Send(3, 0x0006000000000000);

  Ask(Command::kTrace, 500);
  EXPECT_EQ(host().Receive(3), 0x0006000000000001u);
  EXPECT_EQ(host().Receive(3), 0x0004000000000000u | (kTraceEntries - kTraceThreshold));
  EXPECT_FALSE(host().TryReceive(3));
  EXPECT_EQ(slot(98).code, kTraceCode);
  EXPECT_THAT(slot(98).arguments, testing::ElementsAre(98, 2, 3, 4));
  EXPECT_EQ(slot(99).code, kTraceOverflowCode);
  EXPECT_THAT(slot(99).arguments, testing::Each(0));
  EXPECT_EQ(slot(100).time, 0u);

  host().Send(3, 0x0003000000000000 | kTraceEntries);  // Out of range.
  Ask(Command::kTrace, 1);
  EXPECT_EQ(slot(100).time, 0u);

  host().Send(3, 0x0003000000000000 | 100);
  Ask(Command::kTrace, 2);
  EXPECT_EQ(slot(100).arguments[0], 501u);
  EXPECT_EQ(slot(0).arguments[0], 502u);
  EXPECT_EQ(slot(1).time, 0u);
  EXPECT_FALSE(host().TryReceive(3));
}

class TraceBuffers : public EndpointScenario, public testing::WithParamInterface<Config> {};

TEST_P(TraceBuffers, AHostThatKeepsUpGetsEveryEventThatPassesItsFilter) {
  Boot(GetParam());
  rig::TraceHost& trace = host().trace();
  trace.Start();
  EXPECT_EQ(trace.ring_entries(), kTraceEntries);
  for (int i = 0; i < 100; ++i) Ask(Command::kTrace, 5);
  EXPECT_GE(trace.calls(), 5u);
  const std::vector<Record> records = trace.Drain();
  ASSERT_EQ(records.size(), 500u);
  for (uint32_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].arguments[0], i);
  trace.ForgetRecords();

  trace.SetFilter(kTraceCode, false);
  Ask(Command::kTrace, 5);
  Ask(Command::kTraceOtherClass);
  trace.SetRecording(false);
  Ask(Command::kTraceOtherClass);
  EXPECT_EQ(trace.Drain().size(), 1u);

  trace.SetRecording(true);
  Ask(Command::kTraceOtherClass);
  trace.ResetRing();
  Ask(Command::kTraceOtherClass);
  EXPECT_EQ(trace.Drain(kOtherTraceCode).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Trace, TraceBuffers, testing::Values(Config::kPmp, Config::kOwnBuffers),
                         testing::PrintToStringParamName());

TEST_F(Trace, SleepWaitsUntilTheHostHasAnsweredItsCall) {
  Boot(Config::kPmp);
  host().trace().Start();
  host().trace().SetDrainsWhenCalled(false);
  Ask(Command::kTrace, 95);
  host().Send(0, 0x0060000000000201);
  board.RunFor(10ms);
  EXPECT_EQ(host().management().power(), rig::PowerValue::kOn);
  host().trace().Drain();
  board.RunFor(10ms);
  EXPECT_EQ(host().management().power(), rig::PowerValue::kRetainedSleep);
}

}  // namespace
}  // namespace ktest
