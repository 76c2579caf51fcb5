// The lens distortion driver against closed forms worked out here: the extrinsic matrix, the
// correction table of a one-term inverse polynomial, the radial sample reach, the gravity sag,
// the crop window of two identical lenses and its top-row de-noise, and the order in which data
// may arrive.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/tests/dist_records.h"
#include "q6isp/drivers/Distortion/tests/host_locks.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"

namespace {

using dist_test::ExtrinsicP;
using dist_test::LensA;

constexpr double kPi = 3.1415926;  // As the calibration conversion takes it.

/// R = Rz·Ry·Rx, angles in degrees.
void Rotation(const double deg[3], double r[3][3]) {
  const double x = deg[0] * kPi / 180, y = deg[1] * kPi / 180, z = deg[2] * kPi / 180;
  const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
  const double cz = std::cos(z), sz = std::sin(z);
  const double m[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                          {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                          {-sy, cy * sx, cy * cx}};
  std::copy(&m[0][0], &m[0][0] + 9, &r[0][0]);
}

/// Entry i of the correction table: r (1/(1 + c·ρ²/100) − 1)·256, r the sample capped at the
/// corner and the radius, ρ = r µm in mm.
int Entry(double sample, double corner, double radiusPx, double c) {
  const double r = std::min({std::trunc(corner), sample, radiusPx});
  const double rho = r * 0.001;
  return static_cast<int>(std::lround(r * (1.0 / (1.0 + c * rho * rho / 100.0) - 1.0) * 256.0));
}

class DistDrv : public ::testing::Test {
 protected:
  DistDrv() { drv.DbgLevelSet(20); }

  /// Both records, an extrinsic, 4032 × 3024 sensors.
  void Calibrate(const q6isp::sExtBaseCalData& extrinsic = ExtrinsicP(0, 0, 0, 0, 0, 0)) {
    drv.SetCalibrationData(0, &lens0, &extrinsic);
    drv.SetCalibrationData(1, &lens1, nullptr);
    drv.SetSensorSize(0, 4032, 3024);
    drv.SetSensorSize(1, 4032, 3024);
  }

  nvm_test::LogCapture log;
  q6isp::sDistortionCalData lens0 = LensA(), lens1 = LensA();
  CDistDrv drv{"DistDrv", nullptr, kLensPairTeleWide, true};
};

TEST_F(DistDrv, ExtrinsicIsRzRyRxWithTheTranslationSeenThroughTheAxisFlip) {
  const double t[3] = {12.5, -3.0, 0.75}, deg[3] = {1.5, -2.25, 30.0};
  const auto extrinsic = ExtrinsicP(t[0], t[1], t[2], deg[0], deg[1], deg[2]);
  drv.SetCalibrationData(0, &lens0, &extrinsic);
  sDistStatic s{};
  ASSERT_EQ(drv.GetDistortionStatic(1, &s), 1) << "lens 1 has no record yet";
  EXPECT_EQ(s.extrinsicValid, 1u) << "the extrinsic is copied once known";
  double r[3][3];
  Rotation(deg, r);
  const double flip[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    double rt = 0;
    for (int k = 0; k < 3; ++k) rt += r[i][k] * t[k];
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.extrinsic[i][j], flip[i] * r[i][j] * flip[j], 1e-12);
    EXPECT_NEAR(s.extrinsic[i][3], flip[i] * rt, 1e-12);
  }
  ASSERT_EQ(drv.GetDistortionStatic(0, &s), 0);
  EXPECT_EQ(s.extrinsic[0][0], 1.0);
  EXPECT_EQ(s.extrinsic[1][1], 1.0);
  EXPECT_EQ(s.extrinsic[0][3], 0.0);
  EXPECT_FLOAT_EQ(s.focalLengthPx, 4500.0f) << "efl / pixel size";
  EXPECT_EQ(std::memcmp(&s.calibration, &lens0, sizeof lens0), 0);
}

TEST_F(DistDrv, PairsExtrinsicTakesThePairsSlotOrWarns) {
  q6isp::sExtBaseCalData pairs{};
  pairs.version = q6isp::kExtBasePairs;
  pairs.layout.m.rotZ[1] = 90.0;  // Pair 1's slot; this driver is pair 0.
  pairs.layout.m.pairValid[0] = 0;
  drv.SetCalibrationData(0, &lens0, &pairs);
  EXPECT_NE(
      log.Take().find("DistDrv: SetCalibrationData: Extrinsic missing from lens 0 calibration"),
      std::string::npos);
  pairs.layout.m.pairValid[0] = 1;
  pairs.layout.m.rotZ[0] = 90.0;
  drv.SetCalibrationData(1, &lens1, &pairs);
  sDistStatic s{};
  ASSERT_EQ(drv.GetDistortionStatic(1, &s), 0);
  EXPECT_EQ(s.extrinsicValid, 1u);
  EXPECT_NEAR(s.extrinsic[0][1], -1.0, 1e-7) << "sin 90° of the pair's own slot";
}

TEST_F(DistDrv, RefusesWhatItCannotTake) {
  drv.SetCalibrationData(3, &lens0, nullptr);
  EXPECT_NE(log.Take().find("DistDrv: ERROR - unsupported lens type!"), std::string::npos);
  drv.SetCalibrationData(0, nullptr, nullptr);
  EXPECT_NE(
      log.Take().find("DistDrv: SetCalibrationData: Invalid NULL distorition calibration param"),
      std::string::npos);
  auto odd = LensA();
  odd.version = 0xC307;
  drv.SetCalibrationData(0, &odd, nullptr);
  EXPECT_NE(log.Take().find("NVM Distortion data version unsupported - c307 please fix it!!!"),
            std::string::npos);
  sDistStatic s{};
  s.extrinsicValid = 7;
  EXPECT_EQ(drv.GetDistortionStatic(0, &s), 1);
  EXPECT_EQ(s.extrinsicValid, 0u);
  EXPECT_NE(
      log.Take().find("DistDrv: GetDistortionStatic: None of pair calibration data set 0x80!"),
      std::string::npos);
  EXPECT_EQ(drv.GetDistortionStatic(0, nullptr), 1);
  EXPECT_NE(log.Take().find("DistDrv: GetDistortionStatic: NULL input!"), std::string::npos);
  int16_t table[kGDCTableEntries];
  EXPECT_EQ(drv.GetGDCMemTable(table, 0, 0, nullptr, false), -1);
  EXPECT_NE(log.Take().find("DistDrv: ERROR - data not ready or null input."), std::string::npos);
  EXPECT_EQ(drv.GetGDCMemTable(table, 2, 0, nullptr, false), -2);
  EXPECT_EQ(drv.GetStaticGDCMemTable(table, 0, nullptr), -1);
  EXPECT_EQ(drv.GetStaticGDCMemTable(nullptr, 0, nullptr), -2);
  EXPECT_EQ(drv.GetStaticGDCMemTable(nullptr, 5, nullptr), 0);
}

TEST_F(DistDrv, AZeroPixelSizeTakesTheLensDefault) {
  const auto bad = LensA(-2.0, 0.0);
  drv.SetCalibrationData(1, &bad, nullptr);
  EXPECT_NE(log.Take().find("BAD NVM data for pixSize_um field, USING DEFAULTS\n"),
            std::string::npos);
  sDistStatic s{};
  ASSERT_EQ(drv.GetDistortionStatic(1, &s), 0);
  EXPECT_FLOAT_EQ(s.pixelSize, 0.0014f);
  EXPECT_FLOAT_EQ(s.focalLengthPx, 4.5f / 0.0014f);
}

TEST_F(DistDrv, StaticTablesFollowTheInversePolynomialOnceEverythingIsKnown) {
  Calibrate();
  // The image size counts as known from construction: the last sensor size made the tables.
  EXPECT_TRUE(drv.NewStaticGDCTable(0));
  drv.StaticGDCTableDone(0);
  drv.StaticGDCTableDone(1);
  EXPECT_FALSE(drv.NewStaticGDCTable(1));
  drv.SetImageSize(1, 4032, 3024);  // A new width: half diagonal 2520, samples reach 4080.
  ASSERT_TRUE(drv.NewStaticGDCTable(0));
  ASSERT_TRUE(drv.NewStaticGDCTable(1));
  int16_t table[kGDCTableEntries];
  int32_t corner = 0;
  ASSERT_EQ(drv.GetStaticGDCMemTable(table, 0, &corner), 0);
  // Centre (2016, 1512); the farthest corner is (4032, 3024).
  const double far = std::hypot(2016.0, 1512.0);
  EXPECT_EQ(corner, static_cast<int32_t>(far));
  for (int i = 0; i < 256; ++i) {
    EXPECT_NEAR(table[i], Entry(i * 4080.0 / 255.0, far, 5000.0, -0.5), 1) << "entry " << i;
  }
  EXPECT_EQ(table[0], 0);
  EXPECT_GT(table[100], 0) << "a barrel lens moves points outward";
  drv.StaticGDCTableDone(0);
  EXPECT_FALSE(drv.NewStaticGDCTable(0));
  EXPECT_TRUE(drv.NewStaticGDCTable(1));

  // The same at another focus position: z adds the dynamic term.
  lens0 = LensA();
  EXPECT_EQ(drv.GetGDCMemTable(table, 0, 256000, &corner, false), 0);
  EXPECT_NEAR(table[200], Entry(200 * 16.0, far, 5000.0, -0.5), 1);
}

TEST_F(DistDrv, TheImagesHalfDiagonalPicksTheSampleReach) {
  Calibrate();
  struct Case {
    uint16_t width, height;
    double reach;  ///< Of entry 255; 0: the previous one stays.
  } cases[] = {
      {1600, 1200, 1020},  // 1000.
      {1632, 1224, 0},     // Exactly 1020: unchanged.
      {3000, 2000, 2040},  // 1802.8.
      {3264, 2448, 0},     // Exactly 2040.
      {4032, 3024, 4080},  // 2520.
      {9000, 6000, 0},     // 5408: refused.
  };
  double reach = 4080;
  for (const Case& c : cases) {
    drv.SetImageSize(1, c.width, c.height);
    if (c.reach != 0) reach = c.reach;
    int16_t table[kGDCTableEntries];
    int32_t corner = 0;
    ASSERT_EQ(drv.GetGDCMemTable(table, 1, 0, &corner, false), 0);
    // Entry 128 lies inside the corner and the radius for every size here.
    const double scale = 4032.0 / c.width;
    const double r = 128 * reach / 255.0;
    ASSERT_LT(r, std::trunc(corner / scale));
    const double rho = r * 0.001 * scale;
    const auto expected = std::lround(r * (1 / (1 - 0.5 * rho * rho / 100) - 1) * 256);
    EXPECT_NEAR(table[128], expected, 1) << c.width << " x " << c.height;
  }
  EXPECT_NE(log.Take().find("Not supported size radius 5408.3"), std::string::npos);
}

TEST_F(DistDrv, EachInstanceKeepsItsOwnSampleReach) {
  CDistDrv other{"Other", nullptr, kLensPairWideSWide, false};
  Calibrate();
  const auto extrinsic = ExtrinsicP(0, 0, 0, 0, 0, 0);
  other.SetCalibrationData(0, &lens0, &extrinsic);
  other.SetCalibrationData(1, &lens1, nullptr);
  other.SetSensorSize(0, 4032, 3024);
  other.SetSensorSize(1, 4032, 3024);
  drv.SetImageSize(1, 4032, 3024);
  int16_t before[kGDCTableEntries], after[kGDCTableEntries];
  ASSERT_EQ(drv.GetGDCMemTable(before, 1, 0, nullptr, false), 0);
  other.SetImageSize(1, 1600, 1200);  // Another instance's small image.
  ASSERT_EQ(drv.GetGDCMemTable(after, 1, 0, nullptr, false), 0);
  EXPECT_TRUE(std::equal(before, before + 256, after));
}

TEST_F(DistDrv, GravitySagIsTakenAgainstTheCalibrationPosture) {
  Calibrate();
  // Calibrated standing on its side, (−1, 0, 0): lying on its back moves both centres.
  const _sVector3d flat{0, 0, 1};
  drv.CenterXYAdjust(nullptr, nullptr, &flat);
  sDistortion p{};
  ASSERT_EQ(drv.GetDistortionParams(0, &p), 0);
  // θ from π/2 to 0, φ from π to 0: kx·b of lens 0 goes from 0 to 1.034086 (sin θ), ky·b from
  // −2.510263 (cos φ cos θ) to 0; the shift is −(now − then) µm at 1 µm a pixel.
  EXPECT_NEAR(p.sagShiftX, -1.034086f, 1e-5);
  EXPECT_NEAR(p.sagShiftY, -2.510263f, 1e-5);
  EXPECT_NEAR(p.adjOpticalCenterX, 2016 + 1.034086f, 1e-3);
  EXPECT_NEAR(p.unadjOpticalCenterY, 1512 + 2.510263f, 1e-3);
  EXPECT_FLOAT_EQ(p.gravity[2], 1.0f);
  ASSERT_EQ(drv.GetDistortionParams(2, &p), 0) << "2 reads lens 1";
  // k·(b then − b now), b then − b now = (−1, 1, −π/2, −1, 0, 0, 0).
  EXPECT_NEAR(p.sagShiftX, 0.4442f + 0.4507f, 1e-5);
  EXPECT_NEAR(p.sagShiftY, 0.5483f - 3.727f, 1e-5);

  // A module calibrated lying flat (posture byte 1 of the sensor's extrinsic) has no sag flat.
  CDistDrv flatOne{"Flat", nullptr, kLensPairTeleWide, false};
  auto sensor = ExtrinsicP(0, 0, 0, 0, 0, 0);
  sensor.version = q6isp::kExtBaseSensor;
  sensor.layout.sensor.posture = 1;
  flatOne.SetCalibrationData(0, &lens0, &sensor);
  flatOne.SetSensorSize(0, 4032, 3024);
  flatOne.CenterXYAdjust(nullptr, nullptr, &flat);
  ASSERT_EQ(flatOne.GetDistortionParams(0, &p), 0);
  EXPECT_EQ(p.sagShiftX, 0.0f);
  EXPECT_EQ(p.sagShiftY, 0.0f);
}

TEST_F(DistDrv, StabiliserOffsetsMoveOnlyTheirLensAndGoWhenNoneIsGiven) {
  Calibrate();
  const _sVector3d side{-1, 0, 0};             // The calibration posture: no sag.
  const sCenterCorrection shift{3.0f, -2.0f};  // µm: pixels at 1 µm.
  drv.CenterXYAdjust(nullptr, &shift, &side);
  sDistortion p0{}, p1{};
  ASSERT_EQ(drv.GetDistortionParams(0, &p0), 0);
  ASSERT_EQ(drv.GetDistortionParams(1, &p1), 0);
  EXPECT_FLOAT_EQ(p0.adjOpticalCenterX, 2016.0f);
  EXPECT_FLOAT_EQ(p1.adjOpticalCenterX, 2019.0f);
  EXPECT_FLOAT_EQ(p1.adjDistortionCenterY, 1510.0f);
  EXPECT_FLOAT_EQ(p1.unadjOpticalCenterX, 2016.0f);
  drv.CenterXYAdjust(nullptr, nullptr, &side);
  ASSERT_EQ(drv.GetDistortionParams(1, &p1), 0);
  EXPECT_FLOAT_EQ(p1.adjOpticalCenterX, 2016.0f);
}

TEST_F(DistDrv, CropWindowOfTwoAlignedLensesWithTopRowDeNoise) {
  dist_test::WithOutputs(lens0, 640, 480, 360);
  dist_test::WithOutputs(lens1, 640, 512, 400);
  Calibrate();
  drv.SetImageSize(0, 640, 480);
  drv.SetImageSize(1, 4032, 3024);
  const _sVector3d side{-1, 0, 0};
  q6isp::wire::sBTRect crop{}, region{};
  auto cropWith = [&](float dy) {
    const sCenterCorrection shift{0.3f, 0.3f + dy};
    drv.CenterXYAdjust(nullptr, &shift, &side);
    drv.GetCropWindow(&crop, &region, 0, 0, nullptr, 0.0f);
  };
  // Equal lenses, no rotation or translation: the centre (2016.5, 1512.5) lands 0.3 px on.
  // Output 640 × 480 fits the sensor whole (4032 × 3024); the width is round(4031·639/639) and
  // the height round(3023·511/479) = 3225.
  cropWith(0);
  EXPECT_EQ(crop.x.get(), 1);           // floor(2016.8 − 2015.5)
  EXPECT_EQ(crop.width.get(), 4032u);   // floor(2016.8 + 2015.5) − 1 + 1
  EXPECT_EQ(crop.y.get(), -100);        // floor(1512.8 − 1612.5)
  EXPECT_EQ(crop.height.get(), 3226u);  // floor(1512.8 + 1612.5) + 100 + 1
  EXPECT_EQ(region.x.get(), 0);
  EXPECT_EQ(region.width.get(), 4032u);
  EXPECT_EQ(region.height.get(), 3024u);
  cropWith(1);  // Top row −99: within two rows, stays.
  EXPECT_EQ(crop.y.get(), -100);
  cropWith(4);  // −96: moves by all but two.
  EXPECT_EQ(crop.y.get(), -98);
  drv.SpecialFn(0, 0, 0, 0);
  EXPECT_NE(log.Take().find("bCropWinDeNoise : 0\n"), std::string::npos);
  cropWith(0);
  EXPECT_EQ(crop.y.get(), -100);

  // The principal-point offsets of the destination go onto the crop.
  drv.UpdatePrincipalOffsetAndPFLScale(5.0f, -3.0f, 1.0f, 9);
  cropWith(0);
  EXPECT_EQ(crop.x.get(), 6);
  EXPECT_EQ(crop.y.get(), -103);
  sDistortion p{};
  ASSERT_EQ(drv.GetDistortionParams(1, &p), 0);
  EXPECT_EQ(p.frameTag, 9u);
  EXPECT_EQ(p.rect.y.get(), -103);

  // A fixed debug window wins while its size is not zero.
  drv.DbgFixedCropWindow(10u << 16 | 20u, 300u << 16 | 200u);
  drv.GetCropWindow(&crop, &region, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(crop.x.get(), 10);
  EXPECT_EQ(crop.height.get(), 200u);
  drv.DbgFixedCropWindow(0xFFFFFFFF, 0);
  cropWith(0);
  EXPECT_EQ(crop.x.get(), 6);
}

TEST_F(DistDrv, WideSWideCropGoesThroughBothLensesAndTheZoom) {
  // Lenses without distortion, aligned: the source's sensor centre (2015.5, 1511.5) lands on the
  // same place of the destination. Without a zoom the source's output (640 × 480) is the view,
  // s = 1, the focal lengths equal: the destination's 640 × 512 about that point, each side
  // rounded, x1 − x0 wide.
  CDistDrv wide{"WideSWide", nullptr, kLensPairWideSWide, false};
  lens0 = LensA(0.0);
  lens1 = LensA(0.0);
  dist_test::WithOutputs(lens0, 640, 480, 360);
  dist_test::WithOutputs(lens1, 640, 512, 400);
  const auto extrinsic = ExtrinsicP(0, 0, 0, 0, 0, 0);
  wide.SetCalibrationData(0, &lens0, &extrinsic);
  wide.SetCalibrationData(1, &lens1, nullptr);
  wide.SetSensorSize(0, 4032, 3024);
  wide.SetSensorSize(1, 4032, 3024);
  wide.SetImageSize(0, 640, 480);
  wide.SetImageSize(1, 4032, 3024);
  q6isp::wire::sBTRect crop{}, region{};
  wide.GetCropWindow(&crop, &region, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(crop.x.get(), 1696);  // round(2015.5 − 319.5)
  EXPECT_EQ(crop.y.get(), 1256);  // round(1511.5 − 255.5)
  EXPECT_EQ(crop.width.get(), 639u);
  EXPECT_EQ(crop.height.get(), 511u);
  EXPECT_EQ(region.width.get(), 640u);
  EXPECT_EQ(region.height.get(), 480u);
  // A 2× zoom rectangle: s = 2, the crop half as wide about the same point.
  const q6isp::wire::sBTRect zoom{0, 0, 320, 240};
  wide.GetCropWindow(&crop, &region, 0, 0, &zoom, 0.0f);
  EXPECT_EQ(crop.x.get(), 1856);  // round(2015.5 − 159.5)
  EXPECT_EQ(crop.width.get(), 319u);
  EXPECT_EQ(region.width.get(), 320u);
}

TEST_F(DistDrv, CropBeforeCalibrationCentresTheDestinationWindow) {
  dist_test::WithOutputs(lens1, 640, 512, 400);
  drv.SetCalibrationData(1, &lens1, nullptr);
  drv.SetSensorSize(1, 4032, 3024);
  q6isp::wire::sBTRect crop{};
  drv.GetCropWindow(&crop, nullptr, 0, 0, nullptr, 0.0f);
  // Without lens 0's record the constructor's window stands; board 0 has none.
  EXPECT_EQ(crop.width.get(), 0u);
  EXPECT_NE(log.Take().find("Unsurpported platform 0! Please update the OUTPUT WINDOW CONFIG."),
            std::string::npos);
}

TEST_F(DistDrv, ResetReturnsTheScalesAndOffsets) {
  Calibrate();
  drv.UpdatePrincipalOffsetAndPFLScale(1.5f, 2.5f, 1.25f, 4);
  sDistortion p{};
  ASSERT_EQ(drv.GetDistortionParams(1, &p), 0);
  EXPECT_FLOAT_EQ(p.scaledFocalLengthPx, 4500.0f * 1.25f);
  EXPECT_EQ(p.offsetY, 2.5f);
  drv.Reset();
  ASSERT_EQ(drv.GetDistortionParams(1, &p), 0);
  EXPECT_EQ(p.focalLengthScale, 1.0f);
  EXPECT_FLOAT_EQ(p.scaledFocalLengthPx, 4500.0f);
  EXPECT_EQ(p.offsetY, 0.0f);
  EXPECT_EQ(p.frameTag, 0u);
}

TEST_F(DistDrv, PlaneHomographyOfAPureTranslation) {
  // f 1000 px both, principal points (500, 400) and (510, 390), t = (10, 0, 0) mm, depth 1000:
  // H = K_d (I + t nᵀ/1000) K_s⁻¹ moves every point by 10 px plus the principal-point change.
  const sHomographyParams s{1000, {500, 400}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
  const sHomographyParams d{1000, {510, 390}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0}};
  float h[9];
  CDistDrv::CalcHomographyNew(s, d, 1000.0f, h);
  const float expected[9] = {1, 0, 20, 0, 1, -10, 0, 0, 1};
  for (int n = 0; n < 9; ++n) EXPECT_NEAR(h[n], expected[n], 1e-4) << n;
}

TEST_F(DistDrv, DistortLooksUpOneTableAndInterpolatesTheOther) {
  float ideal[256], distorted[256];
  for (int i = 0; i < 256; ++i) {
    ideal[i] = i * 0.01f;
    distorted[i] = i * 0.011f;  // Everything 10 % farther out.
  }
  const float p[2] = {0.3f, 0.4f};  // r 0.5.
  float out[2];
  CDistDrv::Distort(p, 2, ideal, distorted, 4.5f, nullptr, 10.0f, true, false, out);
  EXPECT_NEAR(out[0], 0.33f, 1e-5);
  EXPECT_NEAR(out[1], 0.44f, 1e-5);
  CDistDrv::Distort(out, 2, ideal, distorted, 4.5f, nullptr, 10.0f, true, true, out);
  EXPECT_NEAR(out[0], 0.3f, 1e-5);
  const float homogeneous[3] = {0.6f, 0.8f, 2.0f};
  float o3[3];
  CDistDrv::Distort(homogeneous, 3, ideal, distorted, 4.5f, nullptr, 10.0f, false, false, o3);
  EXPECT_FLOAT_EQ(o3[0], 0.3f);
  EXPECT_EQ(o3[2], 1.0f);
}

TEST_F(DistDrv, ADistortionOfMinusHundredPercentSaturates) {
  // c1·ρ² = −100 at entry 100 (ρ = 1.6 mm): 1/(1 + D/100) has no bound there.
  lens0 = LensA(-100.0 / (1.6 * 1.6));
  Calibrate();
  drv.SetImageSize(1, 4032, 3024);
  int16_t table[kGDCTableEntries];
  ASSERT_EQ(drv.GetStaticGDCMemTable(table, 0, nullptr), 0);
  EXPECT_TRUE(table[100] == INT16_MAX || table[100] == INT16_MIN) << table[100];
  EXPECT_NEAR(table[10], Entry(160, 2520, 5000, -100.0 / 2.56), 1);
}

TEST_F(DistDrv, SelfCheckPrintsBothTablesAndTheCrop) {
  dist_test::WithOutputs(lens0, 640, 480, 360);
  dist_test::WithOutputs(lens1, 640, 512, 400);
  Calibrate();
  log.Take();
  drv.SpecialFn(12, 0, 0, 0);
  const std::string text = log.Take();
  EXPECT_NE(text.find("#000:    0000, "), std::string::npos) << text;
  EXPECT_NE(text.find("#248:    "), std::string::npos);
  EXPECT_NE(text.find("GetCropWindow: {"), std::string::npos);
  drv.SpecialFn(1, 0, 0, 0);
  EXPECT_NE(log.Take().find("rMat:    1.000000, "), std::string::npos);
}

// The capture wrapper's task and algorithm control's call one driver: each operation holds that
// driver's own lock for its whole length, and leaves another driver's alone.
TEST_F(DistDrv, EveryOperationHoldsItsOwnDriversLock) {
  CDistDrv other{"Other", nullptr, kLensPairTeleWide, false};
  const intptr_t otherLock = dist_test::Locks().lastAcquired;
  CDistDrv own{"Own", nullptr, kLensPairTeleWide, true};
  const intptr_t ownLock = dist_test::Locks().lastAcquired;
  ASSERT_NE(ownLock, otherLock);
  const auto extrinsic = ExtrinsicP(0, 0, 0, 0, 0, 0);
  const sCenterCorrection shift{1, 1};
  const _sVector3d side{-1, 0, 0};
  int16_t table[kGDCTableEntries];
  sDistStatic staticData{};
  sDistortion params{};
  q6isp::wire::sBTRect crop{}, region{};
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"SetCalibrationData 0", [&] { own.SetCalibrationData(0, &lens0, &extrinsic); }},
      {"SetCalibrationData 1", [&] { own.SetCalibrationData(1, &lens1, nullptr); }},
      {"SetSensorSize", [&] { own.SetSensorSize(0, 4032, 3024); }},
      {"SetImageSize", [&] { own.SetImageSize(1, 4032, 3024); }},
      {"CenterXYAdjust", [&] { own.CenterXYAdjust(&shift, nullptr, &side); }},
      {"GetGDCMemTable", [&] { (void)own.GetGDCMemTable(table, 0, 0, nullptr, true); }},
      {"NewStaticGDCTable", [&] { (void)own.NewStaticGDCTable(0); }},
      {"GetStaticGDCMemTable", [&] { (void)own.GetStaticGDCMemTable(table, 0, nullptr); }},
      {"StaticGDCTableDone", [&] { own.StaticGDCTableDone(0); }},
      {"GetCropWindow", [&] { own.GetCropWindow(&crop, &region, 0, 0, nullptr, 0.0f); }},
      {"GetDistortionStatic", [&] { (void)own.GetDistortionStatic(0, &staticData); }},
      {"GetDistortionParams", [&] { (void)own.GetDistortionParams(1, &params); }},
      {"UpdatePrincipalOffsetAndPFLScale",
       [&] { own.UpdatePrincipalOffsetAndPFLScale(1, 2, 1.1f, 3); }},
      {"DbgFixedCropWindow", [&] { own.DbgFixedCropWindow(0xFFFFFFFF, 0xFFFFFFFF); }},
      {"Reset", [&] { own.Reset(); }},
      {"SpecialFn 0", [&] { (void)own.SpecialFn(0, 1, 0, 0); }},
      {"SpecialFn 12", [&] { (void)own.SpecialFn(12, 0, 0, 0); }},
  };
  auto& locks = dist_test::Locks();
  for (const auto& [name, call] : operations) {
    const int before = locks.taken[ownLock], otherBefore = locks.taken[otherLock];
    call();
    EXPECT_GT(locks.taken[ownLock], before) << name;
    EXPECT_EQ(locks.depth[ownLock], 0) << name << " returns with the lock released";
    EXPECT_EQ(locks.taken[otherLock], otherBefore) << name;
  }
}

}  // namespace
