// The ISP timers, through the driver test image's steps, against the timer models.
#include <regex>
#include <string>
#include <vector>

#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
namespace timer = q6isp::wire::isp_timer;

// A test starts a timer, runs the board and sends tseen, which prints the noted callbacks for
// CallbacksAfterStart() to read from the log. Without tseen there are none to read, and a second
// tseen would print them again and break the check of the expiration counts.
class Timers : public drv_test::DriverScenario {
 protected:
  /// The counter ticks of the last start of `index`, and of its callbacks since, from the log.
  std::vector<int64_t> CallbacksAfterStart(unsigned index) {
    const std::string name = "TIMER " + std::to_string(index);
    const std::string& text = log();
    // Searching from the end finds the latest start, so callbacks printed for an earlier run are
    // left out. The 12 below is the length of the text between name and number.
    const size_t start = text.rfind(name + " started at ");
    int64_t started = std::stoll(text.substr(start + name.size() + 12));
    std::vector<int64_t> offsets;
    const std::regex callback(name + " callback ([0-9]+) at ([0-9]+)\n");
    for (auto it = std::sregex_iterator(text.begin() + start, text.end(), callback);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(std::stoull((*it)[1]), offsets.size() + 1) << "expiration counts";
      offsets.push_back(std::stoll((*it)[2]) - started);
    }
    return offsets;
  }
  static constexpr int64_t kTicksPerMs = 24'000;
};

TEST_F(Timers, APeriodicTimerRunsUntilItIsStopped) {
  Boot();
  const rig::Time start = board.now();
  // Count -1 runs until stopped. The cast keeps it to 32 bits: a plain -1 would widen to 64 and
  // fill the trigger source in the high half with ones.
  ASSERT_EQ(Step("tstart", 1, 2'000'000, uint32_t(-1)), 0u);
  EXPECT_EQ(camera.timers().timer(1).Read(timer::kTarget), 48'000u) << "2 ms at 24 MHz";
  EXPECT_EQ(Step("tstart", 1, 2'000'000, 5), 0xFFFF'FFFFu) << "it runs already";
  // Deducts the time already gone since before the start: 7 ms holds the expirations at 2, 4 and 6
  // ms, and the stop comes before the one at 8 ms.
  board.RunFor(start + 7ms - board.now());
  Step("tstop", 1);
  EXPECT_EQ(camera.timers().timer(1).Read(timer::kInterruptEnable), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Step("tseen", 1), 3u) << "none after the stop";
  const std::vector<int64_t> offsets = CallbacksAfterStart(1);
  ASSERT_EQ(offsets.size(), 3u);
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_NEAR(offsets[i], static_cast<int64_t>(i + 1) * 2 * kTicksPerMs, 2 * 24) << i;
  }
  const std::string info = debug.Info("ISPTimer1");
  EXPECT_THAT(info, HasSubstr("  Interrupt Cnt = 3\n"));
  EXPECT_THAT(info, HasSubstr("  started = NO\n"));
  EXPECT_THAT(info, HasSubstr("  CONFIG REG = 0x100\n"));
  EXPECT_THAT(info, HasSubstr("  TARGET REG = 0xbb80\n"));
  EXPECT_THAT(info, HasSubstr("  INT EN REG = 0x0\n"));
  // 2^32 - 1 is the largest 32-bit period, and 42 ns is one tick at 24 MHz, 41.67 ns, rounded up.
  EXPECT_THAT(info, HasSubstr("  max period [ns] = 4294967295\n  min period [ns] = 42\n"));
}

TEST_F(Timers, AOneShotTimerFiresOnceAndStopsItself) {
  Boot();
  // Count 1, with a trigger source in the high half. The step starts the timer by software, so
  // that source must not show in the config word.
  ASSERT_EQ(Step("tstart", 2, 750'000, uint64_t{0x300000} << 32 | 1), 0u);
  EXPECT_EQ(camera.timers().timer(2).Read(timer::kTarget), 18'000u);
  EXPECT_EQ(timer::kTriggerSource.in(camera.timers().timer(2).Read(timer::kConfig)), 0u);
  // Four periods of 0.75 ms, so a timer that kept running would show more than one callback.
  board.RunFor(3ms);
  EXPECT_EQ(Step("tseen", 2), 1u);
  const std::vector<int64_t> offsets = CallbacksAfterStart(2);
  ASSERT_EQ(offsets.size(), 1u);
  EXPECT_NEAR(offsets[0], 750 * 24, 2 * 24);
  const std::string info = debug.Info("ISPTimer2");
  EXPECT_THAT(info, HasSubstr("  TARGET REG = 0x4650\n")) << "18,000";
  EXPECT_THAT(info, HasSubstr("  started = NO\n"));
  EXPECT_THAT(info, HasSubstr("  CONFIG REG = 0x100\n")) << "source bits 20-24 are 0";
  EXPECT_THAT(info, Not(HasSubstr("call-back")));
  EXPECT_EQ(Step("tstart", 2, 750'000, 0), 0xFFFF'FFFFu) << "a count of 0";
}

}  // namespace
