// The noise-model service against the model's closed form, evaluated here in double precision:
// sigma(g, L) = a 2^22 sqrt(R^2 + g^2 P^2 + g L / a) with P^2 = (64 c^2 - b^2) / 63 and
// R^2 = 64 (b^2 - c^2) / 63, a, b and c the model's 16.16 words.
#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

constexpr uint32_t kLevels = CNoiseModel::kLevels;
using Table = std::array<uint32_t, kLevels>;

constexpr sSensorNoiseModel kModel{.m0 = 0, .a = 1u << 15, .c = 2u << 16, .b = 4u << 16};
constexpr sSensorNoiseModel kOtherModel{.m0 = 0, .a = 1u << 16, .c = 3u << 16, .b = 5u << 16};

double Reference(const sSensorNoiseModel& m, double g, double level) {
  const double a = m.a / 65536.0, b = m.b / 65536.0, c = m.c / 65536.0;
  const double p2 = (64 * c * c - b * b) / 63, r2 = 64 * (b * b - c * c) / 63;
  return a * 4194304.0 * std::sqrt(r2 + g * g * p2 + (a > 0 ? g * level / a : 0.0));
}

std::array<double, kLevels> ReferenceTable(const sSensorNoiseModel& m, double g) {
  std::array<double, kLevels> table{};
  for (uint32_t i = 0; i < kLevels; ++i) table[i] = Reference(m, g, CNoiseModel::kStdLevel[i]);
  return table;
}

/// Each entry within single-precision rounding of the reference.
void ExpectNear(const Table& got, const std::array<double, kLevels>& want) {
  for (uint32_t i = 0; i < kLevels; ++i) {
    EXPECT_NEAR(got[i], want[i], 2e-6 * want[i] + 2) << "level " << CNoiseModel::kStdLevel[i];
  }
}

struct Request {
  bool combine = false, second = false, quarter = false, precomputed = true;
  uint16_t key = 0, analog = 256, digital = 256, scale = 256;
};

class NoiseModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    noise.SensorNoiseModelSet(0, 0x229, kModel, kCIspCameraConfigModeNormal, false);
  }
  Table Get(const Request& r, uint8_t camera = 0) {
    Table out{};
    noise.GetStdTable(camera, r.combine, r.second, r.quarter, r.precomputed, false, r.key, r.analog,
                      r.digital, 0, r.scale, CNoiseModel::kStdLevel, kLevels, out.data(), false);
    return out;
  }
  CNoiseModel noise{"NoiseModel", nullptr, 6};
};

TEST_F(NoiseModelTest, PrecomputedTablesInterpolateBetweenTheTableGains) {
  ExpectNear(Get({.analog = 512}), ReferenceTable(kModel, 2));
  ExpectNear(Get({.analog = 200}), ReferenceTable(kModel, 1));  // Below x1 counts as x1.
  const auto one = ReferenceTable(kModel, 1), two = ReferenceTable(kModel, 2);
  std::array<double, kLevels> mean{};
  for (uint32_t i = 0; i < kLevels; ++i) mean[i] = (one[i] + two[i]) / 2;
  ExpectNear(Get({.analog = 384}), mean);
}

TEST_F(NoiseModelTest, AnalogGainAboveSixteenFoldsIntoTheDigitalGain) {
  // g_a = 8192: the x16 table, then a digital gain of (256 × 8192) >> 12 = 512: the floor doubles
  // and the signal variance doubles once.
  const auto sixteen = ReferenceTable(kModel, 16);
  std::array<double, kLevels> want{};
  for (uint32_t i = 0; i < kLevels; ++i) {
    want[i] = 2 * std::sqrt(sixteen[0] * sixteen[0] +
                            0.5 * (sixteen[i] * sixteen[i] - sixteen[0] * sixteen[0]));
  }
  ExpectNear(Get({.analog = 8192}), want);
}

TEST_F(NoiseModelTest, CombinedGainsAboveSixteenGrowTheFloorTwice) {
  ExpectNear(Get({.combine = true, .analog = 256, .digital = 1024}), ReferenceTable(kModel, 4));
  // G = (1024 × 2048) >> 8 = 8192, e = 2: v_i = e sigma_i^2 + (e - 1) e sigma_0^2.
  const auto sixteen = ReferenceTable(kModel, 16);
  std::array<double, kLevels> want{};
  for (uint32_t i = 0; i < kLevels; ++i) {
    want[i] = std::sqrt(2 * sixteen[i] * sixteen[i] + 2 * sixteen[0] * sixteen[0]);
  }
  ExpectNear(Get({.combine = true, .analog = 2048, .digital = 1024}), want);
}

TEST_F(NoiseModelTest, DirectPathUsesTheModelAtAnyGain) {
  ExpectNear(Get({.precomputed = false, .analog = 768}), ReferenceTable(kModel, 3));
  const auto three = ReferenceTable(kModel, 3);
  std::array<double, kLevels> want{};
  for (uint32_t i = 0; i < kLevels; ++i) {
    // A quarter of g_d = 2048: x2.
    want[i] =
        2 * std::sqrt(three[0] * three[0] + 0.5 * (three[i] * three[i] - three[0] * three[0]));
  }
  ExpectNear(Get({.quarter = true, .precomputed = false, .analog = 768, .digital = 2048}), want);
}

TEST_F(NoiseModelTest, ZeroGainModelGivesZeros) {
  noise.SensorNoiseModelSet(1, 0x300, {.m0 = 0, .a = 0, .c = 2u << 16, .b = 4u << 16},
                            kCIspCameraConfigModeNormal, false);
  for (uint16_t gain : {256, 600, 5000}) {
    EXPECT_EQ(Get({.analog = gain}, 1), Table{});
    EXPECT_EQ(Get({.precomputed = false, .analog = gain}, 1), Table{});
  }
}

TEST_F(NoiseModelTest, TheCacheAnswersARepeatedRequestEvenAfterANewModel) {
  const Table first = Get({.key = 9, .analog = 700});
  noise.SensorNoiseModelSet(0, 0x229, kOtherModel, kCIspCameraConfigModeNormal, false);
  EXPECT_EQ(Get({.key = 9, .analog = 700}), first);
  // A new key word computes afresh from the new model.
  ExpectNear(Get({.key = 10, .analog = 512}), ReferenceTable(kOtherModel, 2));
  // Mode 1 leaves the current tables as they were; the slot-1 tables answer the second model.
  noise.SensorNoiseModelSet(0, 0x229, kModel, static_cast<eCIspCameraConfigModeEnum>(1), false);
  ExpectNear(Get({.key = 11, .analog = 512}), ReferenceTable(kOtherModel, 2));
  noise.SensorNoiseModelSet(0, 0x229, kModel, kCIspCameraConfigModeNormal, true);
  ExpectNear(Get({.second = true, .key = 12, .analog = 512}), ReferenceTable(kModel, 2));
}

TEST_F(NoiseModelTest, OwnLevelsInterpolateBetweenTheStandardOnes) {
  const auto two = ReferenceTable(kModel, 2);
  const std::array<uint16_t, 10> levels = {0, 1, 3, 17, 100, 333, 500, 1000, 1023, 2000};
  std::array<uint32_t, 10> out{};
  noise.GetStdTableByID(0x229, false, false, false, true, false, 0, 512, 256, 0, 256, levels.data(),
                        levels.size(), out.data(), false);
  for (size_t n = 0; n < levels.size(); ++n) {
    const uint16_t x = levels[n];
    double want = x >= 1023 ? two[kLevels - 1] : two[0];
    for (uint32_t k = 1; x > 0 && x < 1023 && k < kLevels; ++k) {
      if (CNoiseModel::kStdLevel[k] < x) continue;
      const double lo = CNoiseModel::kStdLevel[k - 1], hi = CNoiseModel::kStdLevel[k];
      want = (two[k - 1] * (hi - x) + two[k] * (x - lo)) / (hi - lo);
      break;
    }
    EXPECT_NEAR(out[n], want, 2e-6 * want + 2) << "level " << x;
  }

  // 33 levels that differ from the standard ones in one place ask per level: 900 lies between
  // 896 and 1023, and 1023 is asked as 1024, which reads the last entry.
  std::array<uint16_t, kLevels> nearly{};
  std::copy_n(CNoiseModel::kStdLevel, kLevels, nearly.begin());
  nearly[31] = 900;
  nearly[32] = 1024;
  Table per{};
  noise.GetStdTableByID(0x229, false, false, false, true, false, 0, 512, 256, 0, 256, nearly.data(),
                        kLevels, per.data(), false);
  const Table standard = Get({.analog = 512});
  for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(per[i], standard[i]) << i;
  const uint64_t at900 = (uint64_t{standard[31]} * (1023 - 900) + uint64_t{standard[32]} * 4) / 127;
  EXPECT_EQ(per[31], at900);
  EXPECT_EQ(per[32], standard[32]);
}

/// The standard level index of `level`, or -1.
int StdIndexOf(double level) {
  for (uint32_t i = 0; i < kLevels; ++i) {
    if (CNoiseModel::kStdLevel[i] == level) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(NoiseModelTest, ALevelScaleStretchesTheCurveOverTheLevels) {
  // w = 512: the curve's levels and sigmas halve, its first point goes; each standard level x
  // whose double 2x is a standard level reads sigma(2x) / 2, and above the last point (511) the
  // line through the last two continues.
  const auto one = ReferenceTable(kModel, 1);
  const Table got = Get({.precomputed = false, .scale = 512});
  for (uint32_t j = 0; j < kLevels; ++j) {
    const int doubled = StdIndexOf(2.0 * CNoiseModel::kStdLevel[j]);
    if (doubled <= 0) continue;
    EXPECT_NEAR(got[j], one[doubled] / 2, 2e-6 * one[doubled] + 2) << CNoiseModel::kStdLevel[j];
  }
  const double top = one[32] / 2 + (one[32] / 2 - one[31] / 2) * (1023.0 - 511) / (511 - 448);
  EXPECT_NEAR(got[32], top, 2e-6 * top + 4);
}

class NonMonotonicTuning : public CSensorTuningParam {
 public:
  NonMonotonicTuning() : CSensorTuningParam("Tuning", nullptr) {}
  int NoiseModelNonMonotonicGet() override { return 1; }
};

TEST_F(NoiseModelTest, ANonMonotonicSensorsTopHalvesItsSignalVariance) {
  CTuningParamService tuning("tuning", nullptr);
  NonMonotonicTuning params;
  tuning.TuningParamRegister(0, &params);
  noise.SensorNoiseModelSet(0, 0x229, kModel, kCIspCameraConfigModeNormal, false);
  // Scaled points stay below the level of point n - 5 (256); above the level of point n - 2
  // (448) come the standard levels with sqrt(t0^2 + (t^2 - t0^2) / 2) x 2^17.
  const auto one = ReferenceTable(kModel, 1);
  const Table got = Get({.precomputed = false, .scale = 512});
  const double t0 = one[0] / 65536;
  for (uint32_t j : {28u, 29u, 30u, 31u, 32u}) {  // 512, 640, 768, 896, 1023.
    const double t = one[j] / 65536;
    const double want = std::sqrt(t0 * t0 + (t * t - t0 * t0) * 0.5) * 131072;
    EXPECT_NEAR(got[j], want, 2e-6 * want + 2) << CNoiseModel::kStdLevel[j];
  }
  EXPECT_NEAR(got[20], one[24] / 2, 2e-6 * one[24] + 2) << "level 128 keeps its scaled point";
}

TEST_F(NoiseModelTest, AnUnknownSensorTakesCameraZero) {
  noise.SensorNoiseModelSet(2, 0x414, kOtherModel, kCIspCameraConfigModeNormal, false);
  Table out{};
  noise.GetStdTableByID(0x414, false, false, false, true, false, 0, 512, 256, 0, 256,
                        CNoiseModel::kStdLevel, kLevels, out.data(), false);
  ExpectNear(out, ReferenceTable(kOtherModel, 2));
  noise.GetStdTableByID(0x999, false, false, false, true, false, 0, 512, 256, 0, 256,
                        CNoiseModel::kStdLevel, kLevels, out.data(), false);
  ExpectNear(out, ReferenceTable(kModel, 2));
  EXPECT_EQ(noise.SensorNoiseModelGet(2)->b, kOtherModel.b);
  EXPECT_EQ(noise.SensorNoiseModelGet(6), nullptr);
}

}  // namespace
