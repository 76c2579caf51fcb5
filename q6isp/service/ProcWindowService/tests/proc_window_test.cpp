// The processing-window service against closed forms worked out here: the frame lookup, the
// per-frame writes, and rectangles mapped between domains and back.
#include <gtest/gtest.h>

#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/core/CObject.h"

uint32_t ChipIDGet() { return 10; }

namespace {

using q6isp::wire::sBTRect;

sBTRect Rect(int32_t x, int32_t y, uint32_t w, uint32_t h) { return {x, y, w, h}; }

void ExpectRect(const sBTRect& r, int32_t x, int32_t y, uint32_t w, uint32_t h) {
  EXPECT_EQ(r.x.get(), x);
  EXPECT_EQ(r.y.get(), y);
  EXPECT_EQ(r.width.get(), w);
  EXPECT_EQ(r.height.get(), h);
}

class ProcWindow : public ::testing::Test {
 protected:
  /// The windows of the services scenario, written plainly into `current`.
  void WriteScenarioWindows(uint8_t channel) {
    sProcWindowRect crops[kProcWindowCropLast] = {};
    sProcWindowSize sizes[kProcWindowSizeLast] = {};
    crops[PW_CROP_SENSOR] = {40, 30, 4080, 3060};
    crops[PW_CROP_FRONT_END] = {10, 10, 4060, 3040};
    crops[PW_CROP_FSCL] = {20, 10, 3840, 2880};
    crops[PW_CROP_BES] = {60, 45, 2400, 1800};
    sizes[PW_SIZE_RAW] = {4128, 3096};
    sizes[PW_SIZE_FSCL] = {2880, 2160};
    sizes[PW_SIZE_BES] = {1200, 900};
    service.FsclEnableSet(channel, true, false);
    service.ProcWindowSet(channel, 0, crops, sizes, false, 0xF, 0x7, {}, {}, false, 0, false,
                          false);
  }
  CObject root{"ROOT", nullptr};
  CProcWindowService service{"ProcWin", &root, 6, 32};
};

TEST_F(ProcWindow, MapsTheBackEndOutputToTheRawFrameAndBack) {
  WriteScenarioWindows(0);
  sBTRect raw{}, back{};
  ASSERT_EQ(service.MapAbsoluteRect(0, PW_DOMAIN_BES, PW_DOMAIN_RAW, Rect(300, 150, 600, 450), raw,
                                    0, false),
            0);
  ExpectRect(raw, 950, 510, 1600, 1200);
  ASSERT_EQ(service.MapAbsoluteRect(0, PW_DOMAIN_RAW, PW_DOMAIN_BES, raw, back, 0, false), 0);
  ExpectRect(back, 300, 150, 600, 450);
}

TEST_F(ProcWindow, SameDomainCopiesAndDomainFifteenGivesZeros) {
  WriteScenarioWindows(0);
  sBTRect out{};
  for (const uint32_t domain : {15u, 18u, 3u}) {
    (void)service.MapAbsoluteRect(0, domain, domain, Rect(-3, 4, 5, 6), out, 0, false);
    ExpectRect(out, -3, 4, 5, 6);
  }
  (void)service.MapAbsoluteRect(0, PW_DOMAIN_15, PW_DOMAIN_SENSOR_CROP, Rect(7, 8, 9, 10), out, 0,
                                false);
  ExpectRect(out, 0, 0, 0, 0);
  (void)service.MapAbsoluteRect(0, PW_DOMAIN_RAW, PW_DOMAIN_15, Rect(7, 8, 9, 10), out, 0, false);
  ExpectRect(out, 0, 0, 0, 0);
}

// Half a pixel rounds away from zero; a width that ends negative becomes 0.
TEST_F(ProcWindow, RoundsHalvesAwayFromZero) {
  sProcWindowRect crops[kProcWindowCropLast] = {};
  crops[PW_CROP_SENSOR] = {0, 0, 100, 100};
  crops[PW_CROP_FRONT_END] = {0, 0, 100, 100};
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
  sizes[PW_SIZE_RAW] = {100, 100};
  service.ProcWindowSet(1, 0, crops, nullptr, false, 0x3, 0, {}, {}, false, 1, false, false);
  sBTRect out{};
  // Domain 3 with the shift halves x and width: 5 / 2 = 2.5 -> 3.
  (void)service.MapAbsoluteRect(1, PW_DOMAIN_RAW, PW_DOMAIN_FSCL_INPUT, Rect(5, 1, 5, 1), out, 0,
                                false);
  ExpectRect(out, 3, 1, 3, 1);
  (void)service.MapAbsoluteRect(1, PW_DOMAIN_FSCL_INPUT, PW_DOMAIN_RAW, Rect(-5, 1, 5, 1), out, 0,
                                false);
  EXPECT_EQ(out.x.get(), -10);
}

TEST_F(ProcWindow, PlainWritesStopOncePerFrameRecordsExist) {
  sProcWindowRect crops[kProcWindowCropLast] = {};
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
  sizes[PW_SIZE_BES] = {640, 480};
  service.ProcWindowSet(2, 0, nullptr, sizes, false, 0, 1u << PW_SIZE_BES, {}, {}, false, 0, false,
                        false);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(2, PW_SIZE_BES, 77)->width, 640u);
  sizes[PW_SIZE_BES] = {320, 240};
  service.ProcWindowSet(2, 5, nullptr, sizes, true, 0, 1u << PW_SIZE_BES, {}, {}, false, 0, false,
                        false);
  sizes[PW_SIZE_BES] = {100, 100};
  service.ProcWindowSet(2, 0, nullptr, sizes, false, 0, 1u << PW_SIZE_BES, {}, {}, false, 0, false,
                        false);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(2, PW_SIZE_BES, 5)->width, 320u);
  service.FlushData(2);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(2, PW_SIZE_BES, 5)->width, 0u);
  (void)crops;
}

// A frame not held gets the latest record when it lies above latest - depth, else the oldest.
TEST_F(ProcWindow, LookupFallsBackToLatestOrOldest) {
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
  for (uint32_t frame = 100; frame < 140; ++frame) {
    sizes[PW_SIZE_FD] = {frame, 1};
    service.ProcWindowSet(3, frame, nullptr, sizes, true, 0, 1u << PW_SIZE_FD, {}, {}, false, 0,
                          false, false);
  }
  EXPECT_EQ(service.ProcWindowOutputSizeGet(3, PW_SIZE_FD, 120)->width, 120u);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(3, PW_SIZE_FD, 1000)->width, 139u);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(3, PW_SIZE_FD, 108)->width, 108u);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(3, PW_SIZE_FD, 107)->width, 108u);  // the oldest
  EXPECT_EQ(service.ProcWindowOutputSizeGet(3, PW_SIZE_FD, 50)->width, 108u);
}

TEST_F(ProcWindow, FrontEndCropCarriesTheInputOriginAndYccSetsItsSize) {
  const sBTRect input = Rect(8, 6, 0, 0);
  service.ISPInputCropSet(4, &input);
  sProcWindowRect crops[kProcWindowCropLast] = {};
  crops[PW_CROP_FRONT_END] = {10, 10, 100, 100};
  crops[PW_CROP_YCC] = {0, 0, 320, 200};
  service.ProcWindowSet(4, 0, crops, nullptr, false, (1u << 1) | (1u << 6), 0, {}, {}, false, 0,
                        false, false);
  EXPECT_EQ(service.ProcWindowAbsoluteCropGet(4, PW_CROP_FRONT_END, 0)->x, 18);
  EXPECT_EQ(service.ProcWindowAbsoluteCropGet(4, PW_CROP_FRONT_END, 0)->y, 16);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(4, PW_SIZE_YCC, 0)->width, 320u);
}

TEST_F(ProcWindow, ZoomWindowClipsHostRectangles) {
  q6isp::wire::sCIspRectNormalized out{};
  service.MapRawNormalizedRect(0.5f, {.x = 0, .y = 0, .width = 100, .height = 100}, out);
  EXPECT_EQ(out.width.get(), 0u);  // wholly outside the centred half
  service.MapRawNormalizedRect(0.5f, {.x = 200, .y = 250, .width = 200, .height = 500}, out);
  EXPECT_EQ(out.x.get(), 0u);
  EXPECT_EQ(out.y.get(), 0u);
  EXPECT_EQ(out.width.get(), 300u);
  EXPECT_EQ(out.height.get(), 1000u);
}

// Crop 3 (60, 45, 2400, 1800) lies in the scaler's output; over crop 2 / size 1 = 4/3 it is
// (80, 60, 3200, 2400), then moved by crop 2's, crop 1's and crop 0's origins: (150, 110) of the
// 4,128 x 3,096 raw frame. Channel 1's crop 3 is its whole raw frame, so A's corners in it are its
// own normalised crop.
TEST_F(ProcWindow, NormalisedCropsGiveTheRelativeFieldOfView) {
  WriteScenarioWindows(0);
  sProcWindowRect crops[kProcWindowCropLast] = {};
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
  for (const uint32_t c : {PW_CROP_SENSOR, PW_CROP_FRONT_END, PW_CROP_FSCL, PW_CROP_BES}) {
    crops[c] = {0, 0, 1000, 500};
  }
  sizes[PW_SIZE_RAW] = sizes[PW_SIZE_FSCL] = sizes[PW_SIZE_BES] = {1000, 500};
  service.ProcWindowSet(1, 0, crops, sizes, false, 0xF, 0x7, {}, {}, false, 0, false, false);
  float points[8] = {};
  service.GetRelativeFOV(0, 1, PW_CROP_BES, 0, 0, 1.0f, points);
  const float left = 150.0f / 4128, top = 110.0f / 3096;
  const float right = left + 3200.0f / 4128, bottom = top + 2400.0f / 3096;
  const float expected[8] = {left, top, right, top, left, bottom, right, bottom};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(points[i], expected[i]) << i;
  // Zoomed by 0.5 about the centre: m = 0.25, so A's left edge moves to 0.25 + left / 2.
  service.GetRelativeFOV(0, 1, PW_CROP_BES, 0, 0, 0.5f, points);
  EXPECT_FLOAT_EQ(points[0], 0.25f + left * 0.5f);
}

// A new per-frame record takes the windows it does not name from the previous record, or from
// `current` for frame 0.
TEST_F(ProcWindow, NewRecordsInheritFromThePreviousRecordOrFromCurrent) {
  sProcWindowSize sizes[kProcWindowSizeLast] = {};
  sizes[PW_SIZE_FD] = {11, 11};
  service.ProcWindowSet(5, 0, nullptr, sizes, false, 0, 1u << PW_SIZE_FD, {}, {}, false, 0, false,
                        false);
  sizes[PW_SIZE_FD] = {22, 22};
  service.ProcWindowSet(5, 7, nullptr, sizes, true, 0, 1u << PW_SIZE_FD, {}, {}, false, 0, false,
                        false);
  sProcWindowRect crops[kProcWindowCropLast] = {};
  crops[PW_CROP_FD] = {1, 2, 3, 4};
  service.ProcWindowSet(5, 8, crops, nullptr, true, 1u << PW_CROP_FD, 0, {}, {}, false, 0, false,
                        false);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(5, PW_SIZE_FD, 8)->width, 22u) << "from frame 7";
  service.ProcWindowSet(5, 0, crops, nullptr, true, 1u << PW_CROP_FD, 0, {}, {}, false, 0, false,
                        false);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(5, PW_SIZE_FD, 0)->width, 11u) << "from current";
  // A frame already held is written in place: frame 7 again does not take a new slot.
  sizes[PW_SIZE_FD] = {33, 33};
  service.ProcWindowSet(5, 7, nullptr, sizes, true, 0, 1u << PW_SIZE_FD, {}, {}, false, 0, false,
                        false);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(5, PW_SIZE_FD, 7)->width, 33u);
  EXPECT_EQ(service.ProcWindowOutputSizeGet(5, PW_SIZE_FD, 8)->width, 22u);
}

// Side by side, domain 4 is domain 5 halved in all four fields; without it they map alike.
TEST_F(ProcWindow, HalfDomainFollowsTheSideBySideMode) {
  WriteScenarioWindows(0);
  sBTRect half{}, full{};
  (void)service.MapAbsoluteRect(0, PW_DOMAIN_RAW, PW_DOMAIN_FSCL_HALF, Rect(950, 510, 1600, 1200),
                                half, 0, false);
  (void)service.MapAbsoluteRect(0, PW_DOMAIN_RAW, PW_DOMAIN_FSCL, Rect(950, 510, 1600, 1200), full,
                                0, false);
  ExpectRect(full, 660, 345, 1200, 900);
  ExpectRect(half, 660, 345, 1200, 900);
  service.SbsStillEnableSet(0, true);
  sProcWindowRect crops[kProcWindowCropLast] = {};
  service.ProcWindowSet(0, 0, crops, nullptr, false, 0, 0, {}, {}, false, 0, false, false);
  (void)service.MapAbsoluteRect(0, PW_DOMAIN_RAW, PW_DOMAIN_FSCL_HALF, Rect(950, 510, 1600, 1200),
                                half, 0, true);
  // Still mode takes the ISP input crop's origin (0, 0) as the reference instead of crop 1's, and
  // no front-end scaler (stills not enabled): x = 950 - 40 - 0 = 910, halved.
  ExpectRect(half, 455, 240, 800, 600);
}

}  // namespace
