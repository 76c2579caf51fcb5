// The white-point search helpers, the face and photometer assists and the dual-LED projector, on
// small fixtures that show each rule.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/awb_fixture.h"

namespace {
using namespace q6isp;

class Engine : public CAWBAFEQ8 {
 public:
  Engine() : CAWBAFEQ8("AWBBRGBDev", nullptr) {}
  using CAWBAFE::ccm;
  using CAWBAFE::chromaHist;
  using CAWBAFE::flashGain;
  using CAWBAFE::flashLock;
  using CAWBAFE::flashProjectionConfig;
  using CAWBAFE::stable;
  using CAWBAFE::targetWP;
  using CAWBAFE::wbGain;
};

TEST(AWBTrim, ABinLowersTheBinsAboveItByTheFilterTaps) {
  Engine e;
  uint32_t h[1024] = {};
  h[4 * 32 + 20] = 256;  // below the region cut of lux 400
  e.TrimHistogram(h, 400);
  const uint32_t* t = e.TrimmedHist();
  EXPECT_EQ(t[4 * 32 + 20], 256u);  // a single bin comes out unchanged
  h[5 * 32 + 20] = 100;
  h[5 * 32 + 19] = 100;
  h[5 * 32 + 21] = 10;
  e.TrimHistogram(h, 400);
  EXPECT_EQ(t[5 * 32 + 20], 100u - 49);
  EXPECT_EQ(t[5 * 32 + 19], 100u - 25);
  EXPECT_EQ(t[5 * 32 + 21], 0u);  // never below 0
}

TEST(AWBTrim, HalfResolutionProbabilitiesOfAnEmptyHistogramAreEqual) {
  uint32_t h[1024] = {};
  float p[256];
  CAWBAFE::MakeHalfResProbHist(h, p);
  for (float v : p) EXPECT_FLOAT_EQ(v, 1.0f / 256);
}

TEST(AWBProjection, PointAboveTheTopEdgeMovesOntoIt) {
  Engine e;
  float left;
  float x = 2.0f;
  float y = 30.0f;
  const float projected = e.ComputeProjection(400, &left, &x, &y, projPosDefault);
  EXPECT_FLOAT_EQ(projected, 1977 / 256.0f);
  EXPECT_FLOAT_EQ(y, 5828 / 256.0f);
  // Inside the polygon nothing moves.
  x = 16.5f;
  y = 18.5f;
  EXPECT_FLOAT_EQ(e.ComputeProjection(400, &left, &x, &y, projPosDefault), 16.5f);
  EXPECT_FLOAT_EQ(y, 18.5f);
}

TEST(AWBLowStatistics, OutsideItsLuxRangeOnlyTheTotalCounts) {
  Engine e;
  for (float lux : {60.0f, 20000.0f}) {
    EXPECT_EQ(e.calculateWPNoEnoughStats(lux, 10, 512), 0);
    EXPECT_EQ(e.LowStatsWP().x, 0.0f);
    EXPECT_EQ(e.LowStatsWP().y, 0.0f);
  }
  uint32_t h[1024] = {};
  EXPECT_FLOAT_EQ(e.postWPCalcTinting(h, 400, 1.0f), 0.0f);
}

TEST(AWBTuningCurve, HeldAtItsEndsAndExactAtItsPoints) {
  const sTuningCurvePoint curve = {3, {10, 20, 30}, {256, 128, 0}};
  EXPECT_FLOAT_EQ(CAWBAFE::calculateWeightFromTuningTable(curve, 0), 1.0f);
  EXPECT_FLOAT_EQ(CAWBAFE::calculateWeightFromTuningTable(curve, 20), 0.5f);
  EXPECT_FLOAT_EQ(CAWBAFE::calculateWeightFromTuningTable(curve, 25), 0.25f);
  EXPECT_FLOAT_EQ(CAWBAFE::calculateWeightFromTuningTable(curve, 99), 0.0f);
}

TEST(AWBColourTemperature, TableEndsAndDarkScenes) {
  Engine e;
  EXPECT_EQ(e.GetCCTFromColorRatio(5809 / 256.0f), 2500u);
  EXPECT_FLOAT_EQ(e.GetColorRatioXFromCCT(2000), 5809 / 256.0f);
  // 18 bins lies between 3,192 K and 3,721 K, linear in reciprocal temperature.
  const double t = (4608.0 - 4808) / (4255 - 4808);
  const double want = 1e6 / (1e6 / 3192 + (1e6 / 3721 - 1e6 / 3192) * t);
  EXPECT_NEAR(e.GetCCTFromColorRatio(18.0f), want, 0.5);
  uint16_t rgb[3];
  e.calculateRGBFromCCT(6500, rgb);  // scene lux 0: drawn to 4,000 K
  EXPECT_EQ(e.ReportedCCT(), 4000);
}

// Grey world holds its gains at 1.0 or more (not the 0.5 of the other schemes), and a frame whose
// tiles all saturate falls back to its fixed means.
TEST(AWBGreyWorld, GainsStayAtOneOrAboveAndSaturatedFramesTakeTheFixedMeans) {
  struct Case {
    const char* what;
    awb_test::Light light;
    double green;
    uint32_t red, blue;
  };
  const Case cases[] = {
      {"reddish and bluish light: R/G 1.25 gives 0.8, held at 1.0", {1.25, 0.8}, 100, 4096, 5120},
      {"every tile's green above 255", awb_test::kWarm, 300, 7611, 9183},
  };
  for (const Case& c : cases) {
    Engine e;
    awb_test::StatsFrame stats;
    stats.Light(c.light, c.green);
    e.SetStats(stats.Block(), nullptr);
    e.Process(awb_test::Frame().get());
    EXPECT_EQ(e.wbGain[0], c.red) << c.what;
    EXPECT_EQ(e.wbGain[1], 4096u) << c.what;
    EXPECT_EQ(e.wbGain[2], c.blue) << c.what;
  }
}

// With the statistics' own histogram off, the tiles alone fill the frame's histogram: each tile's
// means raised by half a level (their 256-fold values lie above 3,840), logarithms from the
// rounded table interpolated between entries, and the weight G × N / 138 spread bilinearly over
// the four bins whose centres surround the point.
TEST(AWBTileHistogram, TilesInsideTheLumaWindowSpreadTheirWeightOverFourBins) {
  Engine e;
  sFEStatColorHistConfig config{};
  config.lumaThreshold[0] = 0;
  config.lumaThreshold[1] = 255;
  config.range = 256;
  config.scaleA = 16384;
  config.scaleB = 65536;
  e.UpdateColorHistConfig(config);
  e.SetScheme(kAWBSchemeAutomatic);
  e.MinimalReset();
  awb_test::StatsFrame stats;
  stats.Light(awb_test::kWarm);
  stats.Header().colorHistEnable = 0;
  e.SetStats(stats.Block(), nullptr);
  e.Process(awb_test::Frame().get());

  constexpr double kPixels = awb_test::StatsFrame::kTilePixels;
  const auto mean = [&](double level) { return std::lround(kPixels * level) / kPixels + 0.5; };
  const auto log = [](double v) {
    const auto entry = [](int i) {
      return i == 0 ? 0.0 : i == 1 ? 16.0 : std::min(255.0, std::round(32 * std::log2(i)));
    };
    const int i = static_cast<int>(v);
    return entry(i) + (entry(i + 1) - entry(i)) * (v - i);
  };
  const double g = mean(100);
  const double u = log(mean(57.657)) - log(g);
  const double v = log(mean(45.325)) - log(g);
  const awb_test::ColourSetup c0;
  const double x = c0.scaleX / 65536 * ((u * c0.cosine - v * c0.sine) / 4096 + c0.offX) - 16;
  const double y = c0.scaleY / 65536 * ((v * c0.cosine + u * c0.sine) / 4096 + c0.offY) - 16;
  const double weight = 256 * g * kPixels / 138;
  const int column = static_cast<int>(std::floor(x - 0.5));
  const int row = static_cast<int>(std::floor(y - 0.5));
  const double ax = x - 0.5 - column;
  const double ay = y - 0.5 - row;
  uint64_t total = 0;
  for (int r = 0; r < 32; ++r) {
    for (int k = 0; k < 32; ++k) {
      const uint32_t count = e.chromaHist[r * 32 + k];
      total += count;
      const int dc = k - column;
      const int dr = r - row;
      if (dc < 0 || dc > 1 || dr < 0 || dr > 1) {
        EXPECT_EQ(count, 0u) << r << " " << k;
        continue;
      }
      const double share = (dc ? ax : 1 - ax) * (dr ? ay : 1 - ay);
      // Single-precision sums over 256 tiles: a few counts in a million.
      EXPECT_NEAR(count, weight * share, weight * 1e-5) << r << " " << k;
    }
  }
  EXPECT_NEAR(static_cast<double>(total), weight, weight * 1e-5);
}

// Host set-ups with zero scales or gains are computed on without dividing by zero: the inverse
// mapping gives finite gains, and a zero gain maps (after its log line) without reading outside
// the logarithm table.
TEST(AWBChroma, ZeroScalesAndGainsAreComputedOnWithoutDividingByZero) {
  Engine e;
  e.UpdateColorHistConfig(sFEStatColorHistConfig{});
  float gR = 0;
  float gB = 0;
  e.ComputeChannelGainsfromHistWP(11.5f, 18.5f, &gR, &gB);
  EXPECT_TRUE(std::isfinite(gR) && std::isfinite(gB)) << gR << " " << gB;
  Engine fresh;
  const float gains[3] = {0.0f, 1.0f, 1.0f};
  float x = -1;
  float y = -1;
  fresh.GetBinIndices(&x, &y, gains, kAWBStatGains);
  EXPECT_FALSE(std::isnan(x) || std::isnan(y)) << x << " " << y;
}

TEST(AWBColourMatrix, WithoutTheHigherTermsTheBaseRowsAreNormalised) {
  Engine e;
  int16_t sets[6][9] = {{1348, 749, 278, 95, 713, -47, -622, -641, 590}};
  int32_t out[9];
  e.InterpCCMfromBases(10, 20, 400, out, _defaultCCMStrengthTuningTable, sets, 1.0f);
  const int32_t sums[3] = {1348 + 749 + 278, 95 + 713 - 47, -622 - 641 + 590};
  for (int k = 0; k < 9; ++k) {
    const double want = std::round(double(sets[0][k]) * 4096 / sums[k / 3]);
    EXPECT_EQ(out[k], std::min(want, 16383.0)) << k;
  }
  // A row that sums to nothing becomes the identity row.
  int16_t zero[6][9] = {{1, -1, 0, 0, 0, 0, 0, 0, 0}};
  e.InterpCCMfromBases(10, 20, 400, out, _defaultCCMStrengthTuningTable, zero, 1.0f);
  EXPECT_EQ(out[0], 4096);
  EXPECT_EQ(out[1], 0);
}

TEST(AWBResult, ManualCalibrationGainsApplyAsGivenAndCalibratedGainsSaturate) {
  Engine e;
  e.Suspend(true);
  e.SetManualColorCalGain(15000, 18842);
  e.wbGain[0] = 65535;
  e.wbGain[2] = 8000;
  sAWBMetaData record{};
  e.GetMetaData(&record, nullptr);
  EXPECT_EQ(uint16_t{record.appliedColorCalGain[0]}, 15000);
  EXPECT_EQ(uint16_t{record.appliedColorCalGain[1]}, 18842);
  EXPECT_EQ(uint16_t{record.calWBGain[0]}, (65535u * 15000) >> 14);
  EXPECT_EQ(uint16_t{record.calWBGain[3]}, (8000u * 18842) >> 14);
  e.wbGain[2] = 65535;  // 65535 × 18842 passes 2^30
  e.GetMetaData(&record, nullptr);
  EXPECT_EQ(uint16_t{record.calWBGain[3]}, 65535);
  EXPECT_EQ(record.hostSectionPresent, 0);
  EXPECT_EQ(uint16_t{record.resultValid}, 5);
  EXPECT_EQ(uint16_t{record.ratioUnit}, 16384);
}

// Face assist.

TEST(AWBFaceAssist, OneSkinPointAppliesNothing) {
  CAWBAFEFDAssistQ8 assist;
  auto record = std::make_unique<fdAWBMetaData>();
  record->skinPointCount = 1;
  record->appliedStrength = 0.5f;
  uint32_t h[1024] = {};
  h[100] = 7;
  assist.ModifyColorHistogramFD_fdProbApproach(*record, _skin2whiteLUTDefault, h, 0);
  EXPECT_EQ(record->resetWord, 1u);
  EXPECT_EQ(record->appliedStrength, 0.0f);
  EXPECT_EQ(h[100], 7u);
}

constexpr uint64_t kUnity = (65536ull << 32) | 65536;  // face scale 1.0 in both directions

TEST(AWBFaceAssist, AFaceThatStaysRaisesItsCellsToProbableOnTheSixthFrame) {
  CAWBAFEFDAssistQ8 assist;
  auto record = std::make_unique<fdAWBMetaData>();
  record->faceCount = 2;
  record->largestFace = 0;
  // The inner box of the first face covers cells 2-5 whole; the second is too small to count.
  record->face[0] = {144, 102, 480, 340};
  record->face[1] = {96 * 10, 68 * 10, 96, 68};
  const uint8_t expected[] = {40, 72, 104, 136, 168, 200};
  for (uint8_t want : expected) {
    assist.UpdateFDTileProbTable(*record, 1536, 1088, 0, 0, 96, 68, 0, 0, kUnity, 0);
    EXPECT_EQ(record->probTable[3][3], want);
  }
  EXPECT_EQ(record->probTable[10][10], 0);
  EXPECT_GE(record->candidateCount, 16u);  // the covered cells are face candidates now
  record->faceCount = 0;
  assist.UpdateFDTileProbTable(*record, 1536, 1088, 0, 0, 96, 68, 0, 0, kUnity, 0);
  EXPECT_EQ(record->probTable[3][3], 192);
  EXPECT_EQ(record->updateCounter, 0u);
}

// Face boxes come in the coordinates of the whole image: a statistics window that starts one tile
// right and one tile down sees the same face one cell up and to the left.
TEST(AWBFaceAssist, FacesAreMeasuredFromTheStatisticsWindowsOrigin) {
  CAWBAFEFDAssistQ8 assist;
  auto record = std::make_unique<fdAWBMetaData>();
  record->faceCount = 1;
  record->largestFace = 0;
  record->face[0] = {144, 102, 480, 340};  // inner box 192..576 × 136..408
  assist.UpdateFDTileProbTable(*record, 1536, 1088, 96, 68, 96, 68, 0, 0, kUnity, 0);
  EXPECT_EQ(record->probTable[1][1], 40);
  EXPECT_EQ(record->probTable[4][4], 40);
  EXPECT_EQ(record->probTable[5][5], 0);
}

TEST(AWBFaceAssist, StrengthRisesByAtMostOneThirtySecondAFrame) {
  CAWBAFEFDAssistQ8 assist;
  auto record = std::make_unique<fdAWBMetaData>();
  uint32_t h[1024];
  float last = 0;
  for (int frame = 0; frame < 40; ++frame) {
    std::fill_n(h, 1024, 5000u);
    record->skinPointCount = 16;
    for (int i = 0; i < 16; ++i) record->skinPoint[i] = {18.5f + 0.01f * i, 17.75f};
    record->tableUpdated = 1;
    assist.ModifyColorHistogramFD_fdProbApproach(*record, _skin2whiteLUTDefault, h, 0);
    EXPECT_LE(record->appliedStrength - last, 1.0f / 32 + 1e-6f);
    last = record->appliedStrength;
  }
  EXPECT_EQ(record->resetWord, 0u);
  EXPECT_GT(record->spread, 0.0f);
  EXPECT_GE(last, 32.0f / 32 - 1e-4f);  // 32 frames from 0 to 1
}

// Photometer assist.

TEST(AWBPhotometer, BoardOfKindZeroNeverReportsAStrength) {
  CAWBAFEPhotometerAssist assist(1);
  EXPECT_EQ(assist.BoardKind(), 0u);
  sPhotometerAWBMetadata record{};
  record.B[0] = 0.5f;
  record.A[0] = 10;
  assist.updatePhotometerDetectionOutput(record);
  EXPECT_EQ(record.p, 0.0f);
  EXPECT_EQ(record.q, 0.0f);
  EXPECT_EQ(record.r, 0.0f);
}

TEST(AWBPhotometer, HistoryOfSamples) {
  CAWBAFEPhotometerAssist assist(194);  // the default tuning
  sPhotometerAWBMetadata record{};
  const auto sample = [&](float b) {
    record.B[record.sampleIndex] = b;
    record.A[record.sampleIndex] = 10;
    record.brightness[record.sampleIndex] = 40;
    assist.updatePhotometerDetectionOutput(record);
  };
  sample(0.5f);
  EXPECT_EQ(record.r, 0.0f);
  EXPECT_FLOAT_EQ(record.p, 1.0f);  // the B curve alone on the first detection
  sample(0.3f);
  EXPECT_FLOAT_EQ(record.estimateB, 0.4f);
  for (int i = 0; i < 7; ++i) sample(0.5f);
  EXPECT_EQ(record.sampleCount, 8);
  EXPECT_EQ(record.sampleIndex, 1);  // the ninth went into slot 0
  // A first detection below its floor reports 0.
  sPhotometerAWBMetadata low{};
  low.B[0] = 0.2f + 0.15f * 0.04f;  // curve 0 gives 0.04 there
  assist.updatePhotometerDetectionOutput(low);
  EXPECT_EQ(low.p, 0.0f);
}

// Dual-LED projector.

TEST(AWBDualLED, TypesWithoutAModelKeepTheOneInUse) {
  CDualLEDsWhitePointProjector projector;
  const sPerModuleLEDCalibData none{};
  projector.ParamInit(1, 0, kFlashLEDDeepRed, none, _ledWhitePointProjectionConfigClassic);
  projector.ParamInit(1, 0, static_cast<eFlashLEDType>(4), none,
                      _ledWhitePointProjectionConfigClassic);
  EXPECT_EQ(&projector.Config(), &_ledWhitePointProjectionConfigDeepRed);
}

TEST(AWBDualLED, AnAmbientPointInsideTheEllipseIsUsedAsItIs) {
  CDualLEDsWhitePointProjector projector;
  const sPerModuleLEDCalibData none{};
  projector.ParamInit(1, 0, kFlashLEDClassic, none, _ledWhitePointProjectionConfigClassic);
  // Gains whose chromaticity is the LED's own white point.
  const float* N = _ledWhitePointProjectionConfigClassic.xyzToCamera;
  const float x = projector.LedX();
  const float y = projector.LedY();
  const float xyz[3] = {x / y, 1, (1 - x - y) / y};
  const auto row = [&](int r) {
    return N[3 * r] * xyz[0] + N[3 * r + 1] * xyz[1] + N[3 * r + 2] * xyz[2];
  };
  CDualLEDsWhitePointProjector::Projection io = {row(1) / row(0), row(1) / row(2), 0, 0, 0};
  const float gR = io.gainR;
  const float gB = io.gainB;
  float ccm[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // All counts zero: ratio 1, so curve A gives 0.25 and the strength is 0.25.
  projector.WhitePointProject(0, 0, 0, 0, 0, 0, io, ccm);
  EXPECT_NEAR(io.strength, 0.25f, 1e-4);
  EXPECT_NEAR(io.projectedGainR, gR, 1e-3);
  EXPECT_NEAR(io.projectedGainB, gB, 1e-3);
  EXPECT_NEAR(io.gainR, gR, 1e-3);
}

}  // namespace

namespace {

// The engine's use of the projection: the flash gain lock keeps gains and matrix, type 10 takes
// the projected gains but keeps the matrix, type 6 marks the result stable, and the flash gains
// are set whatever the lock. The engine's own model here blends the matrix (the deep-red model).
TEST(AWBFlashProjection, LockTypeTenAndTypeSixDecideWhatTheProjectionWrites) {
  struct Case {
    const char* what;
    uint32_t type;
    bool lock;
    bool gainsMove;
    bool matrixMoves;
    bool stable;
  };
  const Case cases[] = {
      {"type 11, the engine's own model", 11, false, true, true, false},
      {"type 10: gains only", 10, false, true, false, false},
      {"the flash gain lock keeps both", 11, true, false, false, false},
      {"type 6, the display model, is stable at once", 6, false, true, true, true},
  };
  for (const Case& c : cases) {
    Engine e;
    awb_test::StatsFrame stats;
    stats.Light(awb_test::kWarm);
    e.SetStats(stats.Block(), nullptr);
    e.Process(awb_test::Frame().get());
    e.flashProjectionConfig = _ledWhitePointProjectionConfigDeepRed;
    e.stable = 0;
    e.flashLock = c.lock;
    const std::array<uint32_t, 3> gains = {e.wbGain[0], e.wbGain[1], e.wbGain[2]};
    std::array<int32_t, 9> matrix;
    std::copy_n(e.ccm, 9, matrix.begin());
    e.ProjectFlashWP(1.0f, 0.0f, static_cast<eFlashLEDType>(c.type), sPerModuleLEDCalibData{});
    const std::array<uint32_t, 3> after = {e.wbGain[0], e.wbGain[1], e.wbGain[2]};
    std::array<int32_t, 9> matrixAfter;
    std::copy_n(e.ccm, 9, matrixAfter.begin());
    EXPECT_EQ(after != gains, c.gainsMove) << c.what;
    EXPECT_EQ(matrixAfter != matrix, c.matrixMoves) << c.what;
    EXPECT_EQ(e.stable == 1, c.stable) << c.what;
    EXPECT_EQ(e.flashGain[1], 4096u) << c.what;
    EXPECT_NE(e.flashGain[0], 4096u) << c.what;
    for (uint32_t g : {e.flashGain[0], e.flashGain[2]}) {
      EXPECT_GE(g, 2048u) << c.what;
      EXPECT_LE(g, 65535u) << c.what;
    }
  }
}

}  // namespace
