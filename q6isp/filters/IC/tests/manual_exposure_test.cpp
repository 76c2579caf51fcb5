// The manual commands' arithmetic, against the closed forms of the IMX354's mode 4 and small modes.
#include <gtest/gtest.h>

#include "q6isp/filters/IC/ic_manual_exposure.h"

namespace q6isp {
namespace {

// 3856 × 1170: line length 4616, frame length 1264, 349,714,284 Hz, 15,344 at most, 296 at least.
constexpr sManualModeTerms kMode4{.lineLength = 4616,
                                  .minFrameLength = 1264,
                                  .pixelRate = 349'714'284,
                                  .maxFrameRate = 15'344,
                                  .minFrameRate = 296};

TEST(ManualExposure, ExposureInClocksAndItsFreeFrameLength) {
  const uint64_t clocks = ExposureClocks(349'714'284, 6'500);
  EXPECT_EQ(clocks, 2'273'142u);
  EXPECT_EQ(FreeFrameLength(kMode4, clocks), 1264u);  // 492 lines, raised to the minimum.
  // 10 s of exposure: capped at the frame length of the minimum rate.
  EXPECT_EQ(FreeFrameLength(kMode4, ExposureClocks(349'714'284, 10'000'000)),
            (349'714'284ull * 256 / 296) / 4616);
  EXPECT_EQ(FreeFrameLength(kMode4, 4616ull * 2000), 2000u);
}

TEST(ManualExposure, ZeroTermsGiveZeroNotATrap) {
  sManualModeTerms empty{};
  EXPECT_EQ(FreeFrameLength(empty, 1'000'000), 0u);
  EXPECT_EQ(RateFrameLength(kMode4, 0), 0u);
  EXPECT_EQ(RateFrameLength(empty, 7680), 0u);
  EXPECT_EQ(FrameRateChange(kMode4, 0, 100).frameLength, 1264u);
  // Without a line time the offset is 0.
  EXPECT_EQ(SecondReadoutPlan(true, 4'000'000'000, 10'000, 0, 7680, 0.0f).readoutOffset, 0u);
}

TEST(ManualExposure, RateFrameLength) {
  EXPECT_EQ(RateFrameLength(kMode4, 7680), (349'714'284ull * 256 / 7680) / 4616);
  // 1 frame a second (256): 75,761 lines; code 93 keeps only the low 16 bits of it.
  EXPECT_EQ(RateFrameLength(kMode4, 256), 75'761u);
}

TEST(ManualExposure, SecondReadoutAtThirtyFramesASecond) {
  const float lineTime = 13.19935f;
  const uint64_t x10 = 349'714'284ull * 10'000;
  const sSecondReadoutPlan on = SecondReadoutPlan(true, x10, 10'000, 7680, 7680, lineTime);
  EXPECT_EQ(on.exposure, x10 / 4'000'000);
  EXPECT_EQ(on.readoutOffset, static_cast<uint32_t>(16'085.0f / lineTime));  // 1218 lines.
  // 20 ms + 16,085 µs does not fit 33,333 µs.
  const sSecondReadoutPlan off =
      SecondReadoutPlan(true, 349'714'284ull * 20'000, 20'000, 7680, 7680, lineTime);
  EXPECT_EQ(off.exposure, 0u);
  EXPECT_EQ(off.readoutOffset, 0u);
  // Free running, it is used whatever the exposure.
  EXPECT_NE(SecondReadoutPlan(true, x10, 60'000, 0, 7680, lineTime).exposure, 0u);
  EXPECT_EQ(SecondReadoutPlan(false, x10, 10'000, 0, 7680, lineTime).exposure, 0u);
  EXPECT_EQ(SecondReadoutTimeUs(59 * 256), 7'800u);
  EXPECT_EQ(SecondReadoutTimeUs(59 * 256 - 1), 16'085u);
}

TEST(ManualExposure, FrameRateChangeCutsTheExposureToFit) {
  // 30 fps: 1264 × 15,344 / 7680 = 2525 lines.
  const sRateChange change = FrameRateChange(kMode4, 7680, 3000 * 4616);
  EXPECT_EQ(change.frameLength, 3000u);  // The exposure's own lines win.
  EXPECT_EQ(change.exposure, 2996u * 4616);
  const sRateChange slower = FrameRateChange(kMode4, 7680, 1000 * 4616);
  EXPECT_EQ(slower.frameLength, 2525u);
  EXPECT_EQ(slower.exposure, 1000u * 4616);
}

TEST(ManualExposure, BookkeepingShiftsAfterEachGain) {
  EXPECT_EQ(ExposureBookkeeping(0x100, 1000, 0x100, 0x100, 0x100), 1000u);
  // 0x180 × 1001 >> 8 = 1501, × 0x200 >> 8 = 3002, × 0x80 >> 8 = 1501, × 0x100 >> 8 = 1501.
  EXPECT_EQ(ExposureBookkeeping(0x180, 1001, 0x200, 0x80, 0x100), 1501u);
  EXPECT_EQ(ExposureBookkeeping(0x100, 1000, 0, 0x100, 0x100), 0u);
}

}  // namespace
}  // namespace q6isp
