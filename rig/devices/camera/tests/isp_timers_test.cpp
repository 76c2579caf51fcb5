// The ISP timers' counting, reload, stop at the target, divisor and external trigger, each
// against its closed form in virtual time.
#include "rig/devices/camera/isp_timers.h"

#include <gtest/gtest.h>

#include "q6isp/drivers/timer/wire/isp_timer.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire::isp_timer;

class IspTimersTest : public testing::Test {
 protected:
  void Write(uint32_t offset, uint32_t value) {
    // The model takes offsets from the first timer's registers, so timer 2 lies at the distance
    // between the two bases.
    timers.Write(Base(2) - kFirstBase + offset, value);
  }
  uint32_t Read(uint32_t offset) { return timers.Read(Base(2) - kFirstBase + offset); }
  Line& line() { return timers.timer(2).line(); }
  /// Runs until the line is high and answers when that was.
  Time NextExpiry() {
    board.RunUntil([&] { return line().level(); }, 1s, "the timer");
    const Time at = board.now();
    Write(kInterruptStatus, kTargetReached.mask());
    return at;
  }

  Board board;
  Storage block{0x4000};
  IspTimers timers{board, block};
};

TEST_F(IspTimersTest, StopsAtTheTargetWithoutReloadAndKeepsItsStatusUntilWrittenBack) {
  Write(kTarget, 240);
  Write(kInterruptEnable, kTargetReached.mask());
  Write(kControl, kClear.mask() | kEnable.mask());
  board.RunFor(5us);
  // The timer counts 24 a microsecond: 5 us give 120, and the target of 240 is reached after 10
  // us.
  EXPECT_EQ(Read(kValue), 120u);
  board.RunFor(6us);
  EXPECT_EQ(Read(kValue), 240u) << "held at the target";
  EXPECT_EQ(Read(kInterruptStatus), kTargetReached.mask());
  EXPECT_TRUE(line().level());
  // Disabling lowers the line but leaves the status set, so the status has to be written back
  // before the enable returns, or the line would rise again.
  Write(kInterruptEnable, 0);
  EXPECT_FALSE(line().level()) << "status & enable";
  Write(kInterruptStatus, kTargetReached.mask());
  Write(kInterruptEnable, kTargetReached.mask());
  board.RunFor(1ms);
  EXPECT_FALSE(line().level()) << "no second expiry";
  EXPECT_EQ(Read(kControl), kEnable.mask()) << "the clear bit is an action";
}

TEST_F(IspTimersTest, TheDivisorSlowsTheCountAndReloadKeepsThePeriodExact) {
  // The divisor field holds one less than the divisor, so 3 divides by 4: 6000 counts at 6 a
  // microsecond take 1 ms.
  Write(kConfig, kAutoReload.mask() | kDivisor.of(3));
  Write(kTarget, 6'000);
  Write(kInterruptEnable, kTargetReached.mask());
  const Time start = board.now();
  Write(kControl, kEnable.mask());
  // Each expiry is measured from the first start, not from the one before, so even a small loss at
  // every reload would add up and show.
  for (int period = 1; period <= 3; ++period) EXPECT_EQ(NextExpiry() - start, period * 1ms);
}

TEST_F(IspTimersTest, AnExternalTriggerOfItsSourceAndEdgeStartsTheCount) {
  Write(kConfig, kExternalTrigger.mask() | kTriggerSource.of(2) | kTriggerEdge.of(1));
  Write(kTarget, 24);
  Write(kInterruptEnable, kTargetReached.mask());
  Write(kControl, kEnable.mask());
  board.RunFor(10us);
  EXPECT_EQ(Read(kValue), 0u) << "waits for its trigger";
  Write(kControl, kClear.mask() | kEnable.mask());
  board.RunFor(10us);
  EXPECT_EQ(Read(kValue), 0u) << "a restart of a timer that waits does not start it";
  // The first call has the right edge but the wrong source, the second the right source but the
  // wrong edge. Only the call further down matches both.
  timers.timer(2).ExternalTrigger(1, true);
  timers.timer(2).ExternalTrigger(2, false);
  board.RunFor(10us);
  EXPECT_EQ(Read(kValue), 0u) << "another source, another edge";
  const Time triggered = board.now();
  timers.timer(2).ExternalTrigger(2, true);
  // 24 counts take 1 us, measured from the trigger and not from the earlier write to the control
  // word.
  EXPECT_EQ(NextExpiry() - triggered, 1us);
}

TEST_F(IspTimersTest, ALossOfPowerStopsAndClearsEveryTimer) {
  Write(kTarget, 24);
  Write(kInterruptEnable, kTargetReached.mask());
  Write(kControl, kEnable.mask());
  // The reset comes before the 1 us period has ended, so the timer is stopped in mid-count; the
  // run of 1 ms then gives a surviving count ample time to expire.
  timers.Reset();
  board.RunFor(1ms);
  EXPECT_FALSE(line().level());
  EXPECT_EQ(Read(kTarget), 0u);
  EXPECT_EQ(Read(kValue), 0u);
}

TEST_F(IspTimersTest, EachStartIsLoggedWithItsPeriod) {
  // One-shot 1.5 ms, then 356 us twice: from a stop, again from 0 while counting, and the
  // control word written without the clear bit while counting is no start.
  Write(kTarget, 36'000);
  Write(kInterruptEnable, kTargetReached.mask());
  const Time first = board.now();
  Write(kControl, kClear.mask() | kEnable.mask());
  // 36000 counts at 24 a microsecond.
  EXPECT_EQ(NextExpiry() - first, 1500us);
  Write(kTarget, 8'544);
  const Time second = board.now();
  Write(kControl, kClear.mask() | kEnable.mask());
  // Well inside the 356 us period (8544 / 24), so the timer is still counting at the writes that
  // follow.
  board.RunFor(100us);
  Write(kControl, kEnable.mask());
  Write(kConfig, kDivisor.of(1));
  const Time third = board.now();
  // With the clear bit set, a timer that is already counting starts over, and this is logged as a
  // new start.
  Write(kControl, kClear.mask() | kEnable.mask());
  const std::vector<IspTimer::Start>& starts = timers.timer(2).starts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].at, first);
  EXPECT_EQ(starts[0].period, 1500us);
  EXPECT_FALSE(starts[0].autoReload);
  EXPECT_EQ(starts[1].at, second);
  EXPECT_EQ(starts[1].period, 356us);
  EXPECT_EQ(starts[2].at, third);
  EXPECT_EQ(starts[2].divisor, 2u);
  // The field value 1 divides by 2, which doubles the 356 us of the same target.
  EXPECT_EQ(starts[2].period, 712us);
  timers.timer(2).ClearStarts();
  EXPECT_TRUE(timers.timer(2).starts().empty());
}

}  // namespace
}  // namespace rig::camera
