// The doubles' call record: counts by target, operation and channel, keeps the last call's
// arguments, counts what it can no longer keep, and starts again when cleared; the boot's records.
#include "q6isp/common/imageflow/tests/graph_doubles.h"

#include <memory>

#include <gtest/gtest.h>

#include "q6isp/common/imageflow/tests/graph_steps.h"

namespace graph_test::doubles {
namespace {

// A CallLog holds its arrays inline, about 176 KiB (2048 calls of 32 bytes, 2048 kept entries of 8
// and 96 KiB of records), so each test puts its own on the heap, not the stack.
TEST(GraphDoublesCallLog, CountsAndKeepsTheLastCallOfEachKind) {
  auto log = std::make_unique<CallLog>();
  log->Record(Target::kCapture, 2, Op::kCaptureStop, 3000);
  log->Record(Target::kCapture, 0, Op::kCaptureStop, 1000);
  log->Record(Target::kVideoFlow, 0, Op::kStartFlow, 7, 0);
  log->Record(Target::kCapture, 2, Op::kCaptureStop, 2000);
  EXPECT_EQ(log->Count(Target::kCapture, Op::kCaptureStop, 2), 2u);
  EXPECT_EQ(log->Count(Target::kCapture, Op::kCaptureStop, CallLog::kAny), 3u);
  // The same operation under another target must not match, even with any channel allowed.
  EXPECT_EQ(log->Count(Target::kChronel, Op::kCaptureStop, CallLog::kAny), 0u);
  ASSERT_NE(log->Last(Target::kCapture, Op::kCaptureStop, 2), nullptr);
  EXPECT_EQ(log->Last(Target::kCapture, Op::kCaptureStop, 2)->args[0], 2000u);
  // The sequence runs over all targets and channels: the calls on channel 0 took 2 and 3, so
  // channel 2's second stop is 4.
  EXPECT_EQ(log->Last(Target::kCapture, Op::kCaptureStop, 2)->sequence, 4u);
  EXPECT_EQ(log->Last(Target::kVideoFlow, Op::kStartFlow, 1), nullptr);
  log->Clear();
  EXPECT_TRUE(log->calls().empty());
  EXPECT_EQ(log->Count(Target::kCapture, Op::kCaptureStop, CallLog::kAny), 0u);
}

TEST(GraphDoublesCallLog, CallsBeyondItsRoomAreOnlyCounted) {
  auto log = std::make_unique<CallLog>();
  // 2053 calls go in: 2048 are kept and 5 overflow.
  for (size_t n = 0; n < CallLog::kMostCalls + 5; ++n) log->Record(Target::kChronel, 0, Op::kReset);
  EXPECT_EQ(log->calls().size(), CallLog::kMostCalls);
  EXPECT_EQ(log->overflow(), 5u);
  log->Clear();
  EXPECT_EQ(log->overflow(), 0u);
}

TEST(GraphDoublesState, BootsWithTheBoardsTwoCamerasAndNoFrames) {
  // This is the shared State, not a fresh one, so the expectations hold only while nothing earlier
  // in the process has changed it.
  const State& state = Doubles();
  for (size_t ch = 0; ch < kChannels; ++ch) {
    EXPECT_EQ(state.channels[ch].sensorPresent, ch == 0 || ch == 2 ? 1 : 0) << ch;
    EXPECT_EQ(state.channels[ch].focusCapable, 0) << ch;
    EXPECT_EQ(state.streams[ch].framesPerSecond, 0u) << ch;
  }
  EXPECT_EQ(state.channels[2].width, 4096);
  // Slots 0, 2 and 7 give 1 + 4 + 128 = 0x85.
  EXPECT_EQ(state.flow.carrierSlots, 0x85);
  // Target 7 and operation 500 pack to 0x701F4; 500 needs more than eight bits, so this also
  // checks the operation's wider mask.
  EXPECT_EQ(TargetOf(What(Target::kAFEProc, Op::kConfigSensorSet)), Target::kAFEProc);
  EXPECT_EQ(OpOf(What(Target::kAFEProc, Op::kConfigSensorSet)), Op::kConfigSensorSet);
}

}  // namespace
}  // namespace graph_test::doubles
