// The frame timing arithmetic against the IMX354's mode 4 and against a sensor double that
// answers a rate or clock of 0.
#include "q6isp/filters/IC/capture_timing.h"

#include <gtest/gtest.h>

namespace q6isp::capture {
namespace {

constexpr uint32_t kClock = 349'714'284;  // Hz.
constexpr uint32_t kLineLength = 4616;
constexpr uint32_t kFrameLength = 1264;

TEST(CaptureTiming, WatchdogPeriodOfFourFrames) {
  EXPECT_EQ(WatchdogMilliseconds(4, 15'344), 64u);  // 4 × (256,000 / 15,344).
  EXPECT_EQ(WatchdogMilliseconds(4, 256), 4000u);
  // A sensor double's FrameRateSet answers 0: the watchdog gets 0 ms, no division by zero.
  EXPECT_EQ(WatchdogMilliseconds(4, 0), 0u);
}

TEST(CaptureTiming, FrameRateOfTheMode) {
  EXPECT_EQ(FrameRateOf(kClock, kFrameLength, kLineLength), 15'344u);
  EXPECT_EQ(FrameRateOf(kClock, 0, kLineLength), 0u);
  EXPECT_EQ(FrameRateOf(kClock, kFrameLength, 0), 0u);
}

TEST(CaptureTiming, SecondReadoutOffsetAndExposure) {
  // 59 frames a second and above: 7.8 ms; 58 and below: 16.086 ms.
  EXPECT_EQ(SifrOffsetLines(59 << 8, kClock, kLineLength), 590u);   // 0.0078 × clock / 4616.
  EXPECT_EQ(SifrOffsetLines(58 << 8, kClock, kLineLength), 1218u);  // 0.016086 × clock / 4616.
  EXPECT_EQ(SifrOffsetLines(59 << 8, kClock, 0), 0u);
  EXPECT_EQ(ClocksToMicroseconds(2'273'142, kClock), 6'499u);
  EXPECT_EQ(ClocksToMicroseconds(2'273'142, 0), 0u);
}

}  // namespace
}  // namespace q6isp::capture
