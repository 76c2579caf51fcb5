// The adaptive shading stages: the first one's temperature tracking and reference planes, the
// second one's profile set checks, decode and first update.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/drivers/Algorithm/tests/lsc_calibration.h"

namespace {

using Profile = q6isp::wire::sLensShadingProfile;
using q6isp::testing::MakeCalibration;

struct Stage {
  Stage() {
    const auto config = *q6isp::LscCalibration::From(record);
    sLSParamsCropped crop{};
    crop.cropWidth = crop.fesOut[2] = crop.fesCrop[2] = crop.sensorWidth = crop.fesInWidth = 4032;
    crop.cropHeight = crop.fesOut[3] = crop.fesCrop[3] = crop.sensorHeight = crop.fesInHeight =
        3024;
    engine->GenerateLSProfile(config, crop, false, 1.0f, 256, false, profile.get());
    als->SetParamsFullImage(4032, 3024);
    als->SetParamsCroppedImage(&crop, profile.get());
    als->SetEnable(true, kALSMethodPolynomial);
  }
  /// Plane 2 of the profile adapted to `cct`.
  std::unique_ptr<Profile> Adapted(uint32_t cct) {
    auto copy = std::make_unique<Profile>(*profile);
    als->UpdateALS(cct, copy.get());
    return copy;
  }
  std::vector<std::byte> record = MakeCalibration({});
  std::unique_ptr<CLensShadingQ3> engine = std::make_unique<CLensShadingQ3>();
  std::unique_ptr<Profile> profile = std::make_unique<Profile>();
  std::unique_ptr<CAdaptiveLS2> als = std::make_unique<CAdaptiveLS2>();
};

TEST(AdaptiveShading, ReferencePlanesInterpolateInTemperature) {
  Stage s;
  const auto neutral = s.Adapted(4000);  // reference 1's polynomial is zero: plane 2 kept
  for (size_t cell : {0u, 412u, 824u})
    EXPECT_EQ(neutral->plane[2][cell], s.profile->plane[2][cell]);
  const auto warm = s.Adapted(2000);
  const auto between = s.Adapted(3000);
  for (size_t cell : {0u, 100u, 412u, 824u}) {
    EXPECT_EQ(between->plane[2][cell], (warm->plane[2][cell] + neutral->plane[2][cell]) / 2)
        << cell;
  }
  // Below zero the polynomial gives no gain: at the far corner (r = 1260) the 2000 K sum is
  // negative, and so is the plane.
  EXPECT_EQ(warm->plane[2][824], 0);
  // Operation mode 2 uses references 1 and 2: 3000 K lies below both and takes reference 0.
  s.als->SetALSCOperationMode(kALSCInnerCCTs);
  const auto inner = s.Adapted(3000);
  for (size_t cell : {0u, 412u}) EXPECT_EQ(inner->plane[2][cell], warm->plane[2][cell]);
}

TEST(AdaptiveShading, TemperatureTracking) {
  CAdaptiveLS als;
  als.SetEnable(true, kALSMethodPolynomial);
  sLsConfigMeta in{};
  in.alsUpdateAllowed = 1;
  unsigned cct = 5000;
  als.SetALSManualCCT(1, 5500);
  EXPECT_EQ(als.UpdateT(&in, &cct), 1);  // the force of the enable: straight to the target
  EXPECT_EQ(cct, 5500u);
  als.SetCCTDeltaThres(100);
  als.SetCCTFilter(kCCTFilterIIR);
  als.SetCCTConvSpeed(64, 255);
  cct = 5000;
  als.SetALSManualCCT(1, 5050);
  EXPECT_EQ(als.UpdateT(&in, &cct), 1);
  EXPECT_EQ(cct, 5050u);  // inside the dead band: at once
  cct = 5000;
  als.SetALSManualCCT(1, 5500);
  EXPECT_EQ(als.UpdateT(&in, &cct), 1);
  EXPECT_EQ(cct, (64u * 5500 + 191u * 5000) / 255);  // 5125
  // Full-scale lux collapses the limits onto 4000 K.
  als.SetCCTLimits(3000, 5000);
  als.SetCCTFilter(kCCTFilterNone);
  in.lux = 65535;
  als.SetALSManualCCT(1, 7000);
  EXPECT_EQ(als.UpdateT(&in, &cct), 1);
  EXPECT_EQ(cct, 4000u);
  // Without the frame's permission nothing moves.
  in.alsUpdateAllowed = 0;
  als.SetALSManualCCT(1, 3000);
  EXPECT_EQ(als.UpdateT(&in, &cct), 0);
  EXPECT_EQ(cct, 4000u);
}

TEST(AdaptiveShading, HostTablesAreBounded) {
  CAdaptiveLS als;
  const long long coefficients[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_FALSE(als.SetALSPolynomialTable(4, 4, 5000, coefficients));
  EXPECT_TRUE(als.SetALSPolynomialTable(3, 9, 9000, coefficients));
  unsigned char count = 0;
  unsigned cct = 0;
  long long out[4] = {};
  ASSERT_TRUE(als.GetALSPolynomialTable(3, &count, &cct, out));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(cct, 9000u);
  EXPECT_EQ(out[3], 4);
  EXPECT_FALSE(als.GetALSPolynomialTable(7, &count, &cct, out));
  const unsigned ccts[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  als.SetCCTTableForALS(9, ccts);
  EXPECT_EQ(als.ReferenceCCTs()[3], 4u);
}

TEST(AdaptiveShading2, ProfileSetChecks) {
  EXPECT_EQ(CAdaptiveLS2::CheckProfileSet(kALS2BuiltInSets[0]), nullptr);
  EXPECT_EQ(CAdaptiveLS2::CheckProfileSet(kALS2BuiltInSets[1]), nullptr);
  auto set = std::make_unique<q6isp::wire::sALS2ProfileSet>(kALS2BuiltInSets[0]);
  set->profileCount = 64;
  EXPECT_NE(CAdaptiveLS2::CheckProfileSet(*set), nullptr);
  set->profileCount = 10;
  EXPECT_NE(CAdaptiveLS2::CheckProfileSet(*set), nullptr);  // N0 63 above 10 profiles
  set->defaultCount = 10;
  set->list2Count = 10;
  EXPECT_EQ(CAdaptiveLS2::CheckProfileSet(*set), nullptr);
  set->list1[1] = 10;
  EXPECT_NE(CAdaptiveLS2::CheckProfileSet(*set), nullptr);
  set->list1[1] = 2;
  set->mapX[5] = set->mapX[4];
  EXPECT_NE(CAdaptiveLS2::CheckProfileSet(*set), nullptr);
  set->mapX[5] = static_cast<uint16_t>(set->mapX[4] + 1);
  set->mapCols = 66;
  EXPECT_NE(CAdaptiveLS2::CheckProfileSet(*set), nullptr);
}

TEST(AdaptiveShading2, BuiltInProfilesDecodeToTheirRadialMaps) {
  auto als = std::make_unique<CAdaptiveLS2>();
  als->SetCameraChannel(0, 4032, 3024, 32, 32, 33, 25);
  const auto& set = kALS2BuiltInSets[0];
  uint16_t x[65], y[49];
  for (size_t i = 0; i < 65; ++i) x[i] = set.mapX[i];
  for (size_t i = 0; i < 49; ++i) y[i] = set.mapY[i];
  std::vector<uint16_t> red(65 * 49), blue(65 * 49);
  for (int p : {0, 31, 62}) {
    als->calcGainMap(p, &set.red, &set.blue, 65, 49, x, y, red.data(), blue.data());
    // 1 + a rho^2 + b rho^4 of the illuminant's temperature, 0x8000 = 1.0.
    const double t = 4000.0 / (2300.0 + 5200.0 * p / 62) - 1.0;
    const double cx = 4095 / 2.0, cy = 3024 / 2.0, half = std::hypot(cx, cy);
    for (size_t j : {0u, 1000u, 1592u, 3184u}) {
      const double rho = std::hypot(x[j % 65] - cx, y[j / 65] - cy) / half;
      const double expected =
          32768.0 * (1 + 0.18 * t * rho * rho + 0.05 * t * t * rho * rho * rho * rho);
      const double blueExpected =
          32768.0 * (1 - 0.18 * t * rho * rho - 0.05 * t * t * rho * rho * rho * rho);
      EXPECT_NEAR(red[j], expected, 5) << p << " " << j;
      EXPECT_NEAR(blue[j], blueExpected, 5) << p << " " << j;
    }
  }
}

}  // namespace

namespace {

TEST(AdaptiveShading2, FirstUpdatePicksTheProfileThatFlattensTheThumbnail) {
  auto als = std::make_unique<CAdaptiveLS2>();
  als->SetEnable(true, kALSMethodProfiles);
  als->SetCameraChannel(0, 4032, 3024, 63, 63, 33, 25);
  // 32 x 24 cells of 128 x 126 pixels at full scale: cell centres at 64 + 128c, 63 + 126r.
  ASSERT_EQ(als->prepareThumbnailGainMaps(4096, 3024, 128, 126, 0, 0, 65536, 65536), 1);
  uint16_t x[32], y[24];
  for (size_t c = 0; c < 32; ++c) x[c] = static_cast<uint16_t>(64 + 128 * c);
  for (size_t r = 0; r < 24; ++r) y[r] = static_cast<uint16_t>(63 + 126 * r);
  const auto& set = kALS2BuiltInSets[0];
  std::vector<uint16_t> red(768), blue(768);
  constexpr int kScene = 40;
  als->calcGainMap(kScene, &set.red, &set.blue, 32, 24, x, y, red.data(), blue.data());
  // Ratios that this illuminant's gains flatten, up to a small pattern of their own.
  std::vector<float> redRatios(768), blueRatios(768);
  std::vector<uint8_t> mask(768, 1);
  for (size_t i = 0; i < 768; ++i) {
    const float ripple = 1.0f + 0.001f * static_cast<float>(i % 3);
    redRatios[i] = ripple / red[i];
    blueRatios[i] = ripple / blue[i];
  }
  auto meta = std::make_unique<q6isp::sMetaData>();
  als->StatisticsReady(meta.get());
  auto profile = std::make_unique<Profile>();
  profile->gridCols = 33;
  profile->gridRows = 25;
  for (auto& plane : profile->plane) {
    for (size_t i = 0; i < 825; ++i) plane[i] = 9000;
  }
  als->ApplyALS2(0, 0, -1, profile.get(), redRatios.data(), blueRatios.data(), mask.data(),
                 mask.data(), false, false);
  EXPECT_EQ(als->CurrentProfileGet(), kScene);
  // The first update starts from unit gains: the planes are only kept at or above 1.0.
  EXPECT_EQ(als->AppliedGainRed(0), 32768.0f);
  EXPECT_EQ(profile->plane[2][0], 9000);
  q6isp::wire::sALS2state state{};
  als->getALS2state(&state);
  EXPECT_EQ(state.profileHistory[0], kScene);
  EXPECT_EQ(state.method, 2u);
}

}  // namespace

namespace {

std::unique_ptr<Profile> FlatProfile(uint16_t gain) {
  auto profile = std::make_unique<Profile>();
  profile->gridCols = 33;
  profile->gridRows = 25;
  for (auto& plane : profile->plane) std::fill_n(plane, 825, gain);
  return profile;
}

TEST(AdaptiveShading2, RawReprocessingOfAProfileBeyondTheSetAppliesNothing) {
  auto als = std::make_unique<CAdaptiveLS2>();
  als->SetEnable(true, kALSMethodProfiles);
  als->SetCameraChannel(0, 4032, 3024, 63, 63, 33, 25);
  // Profile 40 lies in the set: its targets shade the corner node (red down, blue up).
  auto known = FlatProfile(9000);
  als->ApplyALS2(0, 0, 40, known.get(), nullptr, nullptr, nullptr, nullptr, true, false);
  ASSERT_NE(known->plane[2][0], 9000);
  ASSERT_NE(known->plane[3][0], 9000);
  // Profile 63 is past the 63 of the set: neither profile takes the previous targets.
  auto adjusted = FlatProfile(9000);
  als->ApplyALS2(0, 0, 63, adjusted.get(), nullptr, nullptr, nullptr, nullptr, true, false);
  auto base = FlatProfile(9000);
  als->ApplyALS2BaseProfile(63, base.get(), true, false, false);
  for (const Profile* p : {adjusted.get(), base.get()}) {
    EXPECT_EQ(p->plane[2][0], 9000);
    EXPECT_EQ(p->plane[3][0], 9000);
  }
}

TEST(AdaptiveShading2, RefusedHostSetKeepsThePreviousOne) {
  auto als = std::make_unique<CAdaptiveLS2>();
  // A host set of ten profiles.
  auto host = std::make_unique<q6isp::wire::sCIspCmdChAls2ProfileSet>();
  host->set = kALS2BuiltInSets[0];
  host->set.profileCount = 10;
  host->set.defaultCount = 10;
  host->set.list2Count = 10;
  ASSERT_TRUE(als->ProfileSet(host.get()));
  auto bad = std::make_unique<q6isp::wire::sCIspCmdChAls2ProfileSet>(*host);
  bad->set.profileCount = 64;
  EXPECT_FALSE(als->ProfileSet(bad.get()));
  bad->set.profileCount = 63;
  bad->set.mapY[7] = bad->set.mapY[6];
  EXPECT_FALSE(als->ProfileSet(bad.get()));
  EXPECT_FALSE(als->ProfileSet(nullptr));
  // Profile 20 decodes in the built-in and the refused sets, not in the ten of the host's, which
  // stays in force also through a channel change.
  const auto& set = kALS2BuiltInSets[0];
  uint16_t x[65], y[49];
  for (size_t i = 0; i < 65; ++i) x[i] = set.mapX[i];
  for (size_t i = 0; i < 49; ++i) y[i] = set.mapY[i];
  for (uint32_t channel : {0u, 1u}) {
    als->SetCameraChannel(channel, 4032, 3024, 63, 63, 33, 25);
    std::vector<uint16_t> red(65 * 49, 1), blue(65 * 49, 1);
    als->calcGainMap(20, &set.red, &set.blue, 65, 49, x, y, red.data(), blue.data());
    EXPECT_EQ(red[0], 1) << channel;
    als->calcGainMap(9, &set.red, &set.blue, 65, 49, x, y, red.data(), blue.data());
    EXPECT_NE(red[0], 1) << channel;
  }
}

}  // namespace
