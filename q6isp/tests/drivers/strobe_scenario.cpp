// The strobe base's safety state and watchdog, through a test strobe.
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using namespace std::chrono_literals;

using Strobes = drv_test::DriverScenario;

/// The time code's rate in the mode the image runs it.
constexpr uint64_t kTimeCodeHz = 6'000'000;

TEST_F(Strobes, TheWatchdogExpiresAfterItsIntervalAndNeverWrapsToAShortOne) {
  Boot();
  EXPECT_EQ(Step("wdt", 100), kTimeCodeHz / 1000 * 100);
  EXPECT_EQ(Step("wdtexp"), 0u);
  board.RunFor(101ms);
  EXPECT_EQ(Step("wdtexp"), 1u);
  // In 32 bits these would give an interval of 0 (disarmed) and of 704 ticks.
  for (const uint64_t milliseconds : {268'435'456ull, 715'828ull}) {
    EXPECT_EQ(Step("wdt", milliseconds), 0xFFFF'FFFFu) << milliseconds;
    board.RunFor(10s);
    EXPECT_EQ(Step("wdtexp"), 0u) << milliseconds;
  }
  EXPECT_EQ(Step("wdt", 0), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(Step("wdtexp"), 0u) << "disarmed";
}

TEST_F(Strobes, ALockedDownStrobeStaysLockedDown) {
  Boot();
  EXPECT_EQ(Step("lock", 2), 0u) << "deny: not allowed stays";
  EXPECT_EQ(Step("lock", 1), 1u);
  EXPECT_EQ(Step("lock", 2), 0u);
  EXPECT_EQ(Step("lock", 0), 0xFFFF'FFFFu);
  EXPECT_EQ(Step("lock", 1), 0xFFFF'FFFFu);
  EXPECT_EQ(Step("lock", 2), 0xFFFF'FFFFu);
}

TEST_F(Strobes, CurrentsAndLimits) {
  Boot();
  EXPECT_EQ(Step("strcur", 0, 300, 400), 300u << 16 | 400) << "as set";
  // (100 + 100) x 1000 = 200,000: >> 7 and >> 8.
  EXPECT_EQ(Step("strcur", 0x0064'0064, 300, 400), 1562u << 16 | 781);
  // LED 1's limit below 17 is ignored; the result is the limit's low byte.
  EXPECT_EQ(Step("mflim", 1, 16), 16u | 0x10000ull << 8 | 0x10000ull << 36);
  EXPECT_EQ(Step("mflim", 1, 0x180), 0x80u | 0x10000ull << 8 | 0x18000ull << 36);
  EXPECT_EQ(Step("mflim", 0, 0x120), 0x20u | 0x12000ull << 8 | 0x10000ull << 36)
      << "LED 0 returns LED 1 to 1.0";
}

}  // namespace
