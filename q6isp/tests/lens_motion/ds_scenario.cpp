// The distortion drivers in the image, as the multi-camera capture wrapper and algorithm control
// use them: records and sizes through the multi-camera driver, the static correction tables
// against the inverse polynomial in closed form, the lookup by camera, the crop window of two
// aligned modules on board 174's output window, and what one pair driver takes from the heap.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "q6isp/tests/lens_motion/lens_motion_rig.h"

namespace {

constexpr uint64_t kWide = 0, kTele = 1, kDepth = 3;
constexpr uint64_t kPairTeleWide = 0;
constexpr double kTerm = -0.5;  ///< The order-2 inverse term, % per mm².

/// Entry of the correction table at sample radius r (pixels of 1 µm): r (1/(1 + c ρ²/100) − 1)
/// in 1/256 pixel, r capped at the sensor's farthest corner.
int64_t Entry(double sample, double corner) {
  const double r = std::min(sample, std::trunc(corner));
  const double rho = r / 1000.0;
  return std::lround(r * (1.0 / (1.0 + kTerm * rho * rho / 100.0) - 1.0) * 256.0);
}

class Distortion : public lens_motion::LensMotionScenario {
 protected:
  /// Pair 0, then Wide and Tele alike (efl 4.5 mm) with the extrinsic, 4032 × 3024 sensors,
  /// Wide's processed image. (A record stored before its pair reaches the pair without the
  /// extrinsic, which comes with the next record.)
  void SetUpPair() {
    Boot();
    ASSERT_EQ(Step("dspair", kPairTeleWide), 0u);
    const auto term = static_cast<uint64_t>(static_cast<int64_t>(kTerm * 1000));
    for (uint64_t camera : {kWide, kTele}) ASSERT_EQ(Step("dscal", camera, 4500, term), 0u);
    for (uint64_t camera : {kWide, kTele}) ASSERT_EQ(Step("dssensor", camera, 4032, 3024), 0u);
    ASSERT_EQ(Step("dsimage", kTele, 640, 480), 0u);
    ASSERT_EQ(Step("dsimage", kWide, 4032, 3024), 0u);
  }
};

TEST_F(Distortion, StaticTablesFollowTheInversePolynomial) {
  SetUpPair();
  EXPECT_EQ(Step("dsnew", kPairTeleWide, 0), 1u);
  EXPECT_EQ(Step("dsnew", kPairTeleWide, 1), 1u);
  // Centre (2016, 1512); the corner (4032, 3024) lies 2520 away; samples every 4080/255 pixels.
  const double corner = std::hypot(2016.0, 1512.0);
  EXPECT_EQ(Step("dsentry", kPairTeleWide, 0, 256), static_cast<uint64_t>(corner));
  for (uint64_t lens : {0, 1}) {
    for (int i : {0, 1, 64, 128, 157, 200, 255}) {
      const auto entry = static_cast<int16_t>(Step("dsentry", kPairTeleWide, lens, i));
      EXPECT_NEAR(entry, Entry(i * 4080.0 / 255.0, corner), 1) << "lens " << lens << " entry " << i;
    }
  }
  EXPECT_EQ(Step("dsdone", kPairTeleWide, 0), 0u);
  EXPECT_EQ(Step("dsnew", kPairTeleWide, 0), 0u);
  EXPECT_EQ(Step("dsnew", kPairTeleWide, 1), 1u) << "each lens is acknowledged on its own";
  EXPECT_EQ(log().find("Unsurpported platform"), std::string::npos) << "board 174 has a window";
}

TEST_F(Distortion, LookupByCameraAndCropWindow) {
  SetUpPair();
  // Wide is pair 0's destination; Depth lies in no pair and is served from its own record.
  const uint64_t wide = Step("dslookup", kWide);
  EXPECT_EQ(wide >> 32, 0u);
  EXPECT_NEAR(static_cast<double>(wide & 0xFFFFFFFF), 4500.0, 1.0);  // efl / 1 µm.
  ASSERT_EQ(Step("dscal", kDepth, 3000, 0), 0u);
  const uint64_t depth = Step("dslookup", kDepth);
  EXPECT_EQ(depth >> 32, 0u);
  EXPECT_NEAR(static_cast<double>(depth & 0xFFFFFFFF), 3000.0, 1.0);

  // The stabiliser holds Wide 0.3 µm (0.3 px) off in x and y: its view of the source's centre
  // ((4033/2, 3025/2) through the identity extrinsic) lands at (2016.8, 1512.8). Board 174's
  // window: source 640 × 480, destination 640 × 512. The source output fits each sensor whole
  // (4032 × 3024); width round(4031 · 639/639), height round(3023 · 511/479).
  ASSERT_EQ(Step("dscentre", kWide, 300, 300), 0u);
  const double cx = 4033.0 / 2 + 0.3, cy = 3025.0 / 2 + 0.3;
  const double w = std::round(4031.0 * 639 / 639), h = std::round(3023.0 * 511 / 479);
  const auto x0 = static_cast<int32_t>(std::floor(cx - w / 2));
  const auto x1 = static_cast<int32_t>(std::floor(cx + w / 2));
  const auto y0 = static_cast<int32_t>(std::floor(cy - h / 2));
  const auto y1 = static_cast<int32_t>(std::floor(cy + h / 2));
  EXPECT_EQ(static_cast<int32_t>(Step("dscrop", kPairTeleWide, 0)), x0);
  EXPECT_EQ(static_cast<int32_t>(Step("dscrop", kPairTeleWide, 1)), y0);
  EXPECT_EQ(Step("dscrop", kPairTeleWide, 2), static_cast<uint64_t>(x1 - x0 + 1));
  EXPECT_EQ(Step("dscrop", kPairTeleWide, 3), static_cast<uint64_t>(y1 - y0 + 1));
  // The region: the source's fitted size centred on its sensor.
  EXPECT_EQ(Step("dscrop", kPairTeleWide, 4), 0u);
  EXPECT_EQ(Step("dscrop", kPairTeleWide, 6), 4032u);
  EXPECT_EQ(Step("dscrop", kPairTeleWide, 7), 3024u);

  EXPECT_EQ(Step("dscentre", kDepth, 0, 0), 1u);
  EXPECT_NE(log().find("DistMultiDrv: CenterXYAdjust: Failed, lens Depth not in a pair"),
            std::string::npos);
}

TEST_F(Distortion, APairDriverTakesAboutTwentyFiveKilobytes) {
  Boot();
  const uint64_t taken = Step("dsheap");
  std::printf("one pair driver with its record copies: %llu bytes\n",
              static_cast<unsigned long long>(taken));
  // The object with its tables, the 12,288-byte work buffer and two 1,764-byte records.
  EXPECT_GT(taken, 12288u + 2 * 1764u + 8000u);
  EXPECT_LT(taken, 30000u);
}

}  // namespace
