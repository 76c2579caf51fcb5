// The engine's parts where no closed loop reaches: limits and their getters, the tables, the
// exposure program's edges, and the faults that the sound behaviour mends.
#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/ae_engine_fixture.h"

namespace {

using namespace ae_test;

TEST(AEConfiguration, DefaultsAfterConstruction) {
  Engine engine("AEDev00", nullptr);
  EXPECT_EQ(engine.flickerPeriod, 389167u);
  EXPECT_EQ(engine.maxEITOfOneFrame, 3832093u);
  EXPECT_EQ(engine.FlickerPeriods(3832093), 3502503u) << "nine periods";
  const uint64_t p = engine.flickerPeriod;
  EXPECT_EQ(engine.FlickerPeriods(p * 9999 / 1000), 10 * p);
  EXPECT_EQ(engine.FlickerPeriods(p * 995 / 100), 9 * p);
}

TEST(AEConfiguration, GainCapAboveTheLimitBecomesARatio) {
  Engine engine("AEDev00", nullptr);
  const uint32_t cap = 70000;
  engine.SetGainCap(&cap);
  EXPECT_EQ(engine.maxHighAGC, 61440u);
  EXPECT_EQ(engine.gainCapRatio, 291u);
  EXPECT_EQ(engine.GetGainCap(), 69840u);
}

TEST(AEConfiguration, LimitSettersClampAsTheHostExpects) {
  Engine engine("AEDev00", nullptr);
  const uint32_t twenty = 20;
  const uint32_t six = 6;
  engine.SetStabilityToUnstable(&twenty);
  engine.SetStabilityToStable(&six);
  EXPECT_EQ(engine.GetStabilityToUnstable(), 20u);
  EXPECT_EQ(engine.GetStabilityToStable(), 6u);
  engine.SetStabilityToStable(&six);
  engine.SetStabilityToUnstable(&twenty);
  EXPECT_EQ(engine.GetStabilityToStable(), 20u);

  const uint32_t low = 100;
  engine.SetGainCapMin(0, &low);
  EXPECT_EQ(engine.GetGainCapMin(), 256u);
  const uint32_t high = 100000;
  engine.SetGainCapMin(0, &high);
  EXPECT_EQ(engine.GetGainCapMin(), engine.maxAGC);

  engine.PropertyWrite(261, 100);
  EXPECT_EQ(engine.evMinusMaxRatio, 256u);
  engine.SetExposureRatio(0, 100);
  EXPECT_EQ(engine.evMinusMaxRatio, 100u);

  engine.PropertyWrite(280, 3);
  EXPECT_EQ(engine.splitPDMode, 0u);
  uint32_t untouched = 0x1234;
  engine.PropertyRead(270, &untouched);
  EXPECT_EQ(untouched, 0x1234u);
}

TEST(AEConfiguration, MaxIntegrationTimeOutlivesAFrameSizeChange) {
  Loop loop;
  Engine& engine = loop.engine();
  const uint32_t us = 20000;
  engine.SetMaxIntegrationTime(&us);
  EXPECT_EQ(engine.maxIntegrationTime, 840000u);
  engine.SetVirtualFrameSize(0, 1250, 2500, 0);
  EXPECT_EQ(engine.maxIntegrationTime, 840000u);
  EXPECT_EQ(engine.GetMaxIntegrationTime(), 20000u);
  engine.Reset();
  engine.SetVirtualFrameSize(0, 1250, 2500, 0);
  EXPECT_EQ(engine.maxIntegrationTime, 1120u + 2500u * 1120u);
}

TEST(AEQueries, SensorSAnswers) {
  Loop loop;
  Engine& engine = loop.engine();
  sAEControlParam control{};
  engine.GetControlParam(&control);
  const uint32_t expected[13] = {255, 8, 0, 33, 1120, 1250, 1250, 4096, 4096, 60u << 16, 0, 472, 5};
  const uint32_t* words = &control.brightnessConvSpeed;
  for (int i = 0; i < 13; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i + 1;
  EXPECT_EQ(engine.GetMaxIntegrationTime(), 33360u);
  EXPECT_EQ(engine.GetGainCap(), 4096u);
  uint32_t count = 0;
  uint32_t source = 9;
  sCAEExpGainEntry entries[16]{};
  engine.ExposureGainTableGet(4, &count, entries, &source);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(source, 0u);
  EXPECT_EQ(entries[0].eitNs, 33333333u);
  EXPECT_EQ(entries[0].gain, 0x800u);
  EXPECT_EQ(entries[1].eitNs, 66666666u);
  EXPECT_EQ(entries[1].gain, 0x6000u);
  engine.ExposureGainTableGet(15, &count, entries, &source);
  EXPECT_EQ(count, 2u) << "type 15 is refused";
}

TEST(AETables, TypeFourteenAtSourceZeroChangesNothing) {
  Engine engine("AEDev00", nullptr);
  const sCAEExpGainEntry mine[2] = {{1000000, 0x300, 0}, {2000000, 0x400, 0}};
  engine.ExposureGainTableSet(0, 14, 2, mine, 1);
  engine.ExposureGainTableSet(0, 14, 0, nullptr, 0);
  uint32_t count = 0;
  uint32_t source = 0;
  sCAEExpGainEntry read[16]{};
  engine.ExposureGainTableGet(14, &count, read, &source);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(source, 1u);
  EXPECT_EQ(read[1].gain, 0x400u);
  const sCAEExpGainEntry tooMany[17]{};
  engine.ExposureGainTableSet(0, 14, 17, tooMany, 1);
  engine.ExposureGainTableGet(14, &count, read, &source);
  EXPECT_EQ(count, 2u) << "more than 16 entries are refused";
}

TEST(AETables, UnifiedTableOfAChannelWithoutOneIsTheDefaultPair) {
  Engine engine("AEDev00", nullptr);
  engine.ExposureGainTableSet(3, 4, 0, nullptr, 2);
  uint32_t count = 0;
  uint32_t source = 0;
  sCAEExpGainEntry read[16]{};
  engine.ExposureGainTableGet(4, &count, read, &source);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(source, 2u);
  EXPECT_EQ(read[0].eitNs, 33333333u);
  engine.ExposureGainTableSet(1, 4, 0, nullptr, 2);
  engine.ExposureGainTableGet(4, &count, read, &source);
  EXPECT_EQ(count, 8u) << "channel 1's unified table";
}

TEST(AETables, FallingGainTakesTheKneeDownToWholePeriods) {
  Loop loop;
  Engine& engine = loop.engine();
  EITUpdateParams record{};
  // Type 0 falls from 0x200 to 0x180 at its second knee, 16,666,666 ns: just under two periods
  // of 350,000 ticks, so the whole periods below it are one. A rising gain would take two.
  engine.SetParamsToMeetTargetEIT(1000000, 0, &record, false, false, 0, 0, 0.0f, -1);
  EXPECT_EQ(engine.knees.E[1], 350000u);
  EXPECT_EQ(engine.knees.E[2], 700000u) << "the gain falls again at 25 ms: down to two periods";
  EXPECT_EQ(record.exposure % 350000, 0u);
  EXPECT_LE(record.exposure, 1000000u);
}

TEST(AETables, TargetsAndLimitsOfTheLookup) {
  Loop loop;
  Engine& engine = loop.engine();
  EITUpdateParams record{};
  // Below one flicker period: whole lines and about unity gain.
  engine.SetParamsToMeetTargetEIT(200000, 4, &record, false, false, 0, 0, 0.0f, -1);
  EXPECT_EQ(record.exposure, 200000u / 1120u * 1120u);
  EXPECT_NEAR(record.analogGain, 256, 2);
  // Beyond the last breakpoint: the last knee, capped at the frame.
  engine.SetParamsToMeetTargetEIT(100000000, 4, &record, false, false, 0, 0, 0.0f, -1);
  EXPECT_EQ(record.exposure, 1400000u);
  EXPECT_EQ(record.analogGain, 4096);
  EXPECT_EQ(record.status, 94);
}

// A target below one line gets one line, not a division by a zero integration.
TEST(AETables, TargetBelowOneLineGetsOneLine) {
  Engine engine("AEDev00", nullptr);  // line 2,348 ticks, minimum EIT 157
  EITUpdateParams record{};
  engine.SetParamsToMeetTargetEIT(157, 4, &record, false, false, 0, 0, 0.0f, -1);
  EXPECT_EQ(record.exposure, 2348u);
  EXPECT_EQ(record.analogGain, 256);
}

// The sifr turn-off bisection ends when it cannot narrow any more (a lower bound of 0).
TEST(AEProgram, SifrTurnoffSearchEndsAtItsLowerBound) {
  Loop loop;
  Engine& engine = loop.engine();
  engine.fixedSifrRDOffset = 100;
  engine.SetMinimumEIT(0);
  EXPECT_EQ(engine.DetermineSifrTurnoffEIT(4, 0.25f), 0u);
  engine.SetMinimumEIT(1120);
  const uint64_t eit = engine.DetermineSifrTurnoffEIT(4, 0.25f);
  EXPECT_GT(eit, 1120u);
  EITUpdateParams record{};
  engine.SetParamsToMeetTargetEIT(eit, 4, &record, false, false, 0, 0, 0.0f, -1);
  EXPECT_LE((record.exposure + 560) / 1120, 1150u);
}

TEST(AEUpdate, ConvergenceStepCapsAtTheLatency) {
  Engine engine("AEDev00", nullptr);
  engine.exposureLatencyFrames = 2;
  EXPECT_EQ(engine.CalculateNextTargetGain(512, 255, false), 511u);
  engine.exposureLatencyFrames = 3;
  EXPECT_EQ(engine.CalculateNextTargetGain(512, 255, false), 512u);
  // Near unity the step moves two units towards the ratio.
  EXPECT_EQ(engine.CalculateNextTargetGain(260, 10, false), 258u);
}

// Every column of a grid whose width is not a multiple of four or eight is metered.
TEST(AEMetering, EveryColumnCountsWhateverTheWidth) {
  Loop loop;
  Engine& engine = loop.engine();
  Statistics stats;
  stats.Fill(28.0, 15, 16);
  for (uint32_t r = 0; r < 16; ++r) stats.SetTile(r * 15 + 14, 56.0);
  sMetaData meta{};
  sAEMetaData record{};
  record.preStatsGain = record.furtherGain = 256;
  record.analogGainFactor = 256;
  record.wbGainR = record.wbGainB = 16384;
  record.tileSumScale = 8192;
  AERecordSet(meta.exposure, record);
  engine.SetStats(&meta, &stats.Header(), nullptr, nullptr, 0);
  const uint32_t flat = 1;
  engine.SetTileWeights(15, 16, std::vector<uint8_t>(240, 1).data());
  (void)flat;
  engine.EstimateCurrentBrightness();
  EXPECT_EQ(engine.tileBrightness[0][14], 223u);
  EXPECT_EQ(engine.tileBrightness[0][13], 111u);
  // The weighted mean over 15 columns: (14 x 111 + 223) / 15 = 118.
  EXPECT_EQ(engine.GetSceneBrightness(), 118u);
}

// Scene-dynamic weights from host parameters that leave no weight at all give 0, and the inner
// ring never wraps below zero.
TEST(AEMetering, SceneDynamicWithoutAnyWeight) {
  Loop loop;
  Engine& engine = loop.engine();
  for (auto& row : engine.tileBrightness) std::fill(std::begin(row), std::end(row), 100u);
  sCAESceneDynamicMeteringParams p{};
  p.innerRingReduction = 8;
  p.brightDivisor = 2;
  p.darkDivisor = 2;
  engine.SetSceneDynamicMeteringParams(&p);
  EXPECT_EQ(engine.SceneAE(), 0u);
  EXPECT_EQ(engine.sceneDynamicResults.weightedRegionMean, 0u);
  EXPECT_EQ(engine.sceneDynamicWeights[4][6], 0u) << "inner ring";
  EXPECT_EQ(engine.sceneDynamicResults.centreMean, 100u);
}

TEST(AEMetering, AllDarkRegionsLeaveTheCentreFloor) {
  Loop loop;
  Engine& engine = loop.engine();
  for (uint32_t r = 0; r < 16; ++r) {
    for (uint32_t c = 0; c < 16; ++c) engine.tileBrightness[r][c] = 10;
  }
  for (uint32_t r = 4; r < 12; ++r) {
    for (uint32_t c = 4; c < 12; ++c) engine.tileBrightness[r][c] = 200;
  }
  engine.SceneAE();
  EXPECT_EQ(engine.sceneDynamicWeights[7][7], 64u) << "96 - 8 x 12 is raised to 64";
}

// Clipping ranks the tiles as a bubble sort of (value, tile) pairs does: ascending, equal values
// in row-major order, on the largest grid, for tile values of any size.
TEST(AEMetering, RanksAreAStableAscendingOrder) {
  Engine engine("AEDev00", nullptr);
  engine.numTilesX = 32;
  engine.numTilesY = 16;
  constexpr uint32_t kTiles = 512;
  for (const uint32_t scale : {1u, 1u << 26}) {
    std::vector<uint32_t> brightness(kTiles);
    for (uint32_t i = 0; i < kTiles; ++i) brightness[i] = (i * 7919) % 61 * scale;  // many ties
    std::vector<uint32_t> order(kTiles);
    for (uint32_t i = 0; i < kTiles; ++i) order[i] = i;
    for (uint32_t pass = 0; pass + 1 < kTiles; ++pass) {
      for (uint32_t k = 0; k + 1 < kTiles - pass; ++k) {
        if (brightness[order[k]] > brightness[order[k + 1]]) std::swap(order[k], order[k + 1]);
      }
    }
    std::vector<uint32_t> expected(kTiles);
    for (uint32_t k = 0; k < kTiles; ++k) expected[order[k]] = k;
    std::vector<uint32_t> ranks(kTiles);
    engine.RankWindows(brightness.data(), ranks.data());
    EXPECT_EQ(ranks, expected) << "values times " << scale;
  }
}

TEST(AEApplied, FrameGainsBeyondTheLimitGoToTheExtraGain) {
  Engine engine("AEDev00", nullptr);
  engine.gainLimit = 512;
  sAEMetaData frame{};
  frame.exposure = 10000;
  frame.analogGain = 0x200;
  frame.digitalGain = 0x140;
  frame.ispGain = 256;
  frame.extraGain = 256;
  frame.evMinusRatio = 256;
  engine.SetCurrentEITUpdateParam(&frame);
  EXPECT_EQ(engine.currentUpdate.analogGain, 512);
  EXPECT_EQ(engine.currentUpdate.extraGain, 320u);
  EXPECT_EQ(engine.GetCurrentEIT(), 10000u * 640 / 256);
  frame.exposure = 0;
  engine.SetCurrentEITUpdateParam(&frame);
  EXPECT_EQ(engine.currentUpdate.exposure, 4 * 2348u) << "an invalid record takes four lines";
}

TEST(AEResults, AFrameWithoutAnUpdateStoresNothingPending) {
  Engine engine("AEDev00", nullptr);
  sAEMetaDataExt result{};
  engine.GetMetaData(nullptr, &result, nullptr, nullptr, nullptr);
  EXPECT_EQ(result.core.status, 0);
  EXPECT_EQ(engine.pendingUpdateValid, 0);
}

TEST(AEResults, IntermediateGainOnlyWhenTheNewExposureIsLonger) {
  Engine engine("AEDev00", nullptr);
  sMetaData meta{};
  sAEMetaData frame{};
  frame.exposure = 700000;
  frame.analogGain = frame.digitalGain = frame.ispGain = 256;
  AERecordSet(meta.exposure, frame);
  engine.SetStats(&meta, nullptr, nullptr, nullptr, 0);
  sAEMetaData result{};
  result.status = 94;
  result.exposure = 350000;
  result.analogGain = 512;  // the same EIT: halfway is the frame's own integration
  engine.GetIntermediateGain(&meta, &result);
  EXPECT_EQ(result.status, 94) << "no intermediate gain";
  result.exposure = 1400000;
  result.analogGain = 256;
  engine.GetIntermediateGain(&meta, &result);
  EXPECT_EQ(result.status, 94 | 0x8000);
  EXPECT_EQ(result.intermediateGain, 384);  // (700,000 + 1,400,000) / 2 over 700,000
  EXPECT_EQ(result.intermediateEIT, 1050000u);
  result.status = 92;
  result.intermediateGain = 0;
  engine.GetIntermediateGain(&meta, &result);
  EXPECT_EQ(result.intermediateGain, 0) << "gains only: nothing to bridge";
}

TEST(AEResults, FlashLuxBelowTheAmbientIsTheStoredAmbientLux) {
  Engine engine("AEDev00", nullptr);
  engine.flashSequence.flashLux = 50.0f;
  engine.flashSequence.ambientLux = 80.0f;
  engine.flashSequence.ambientLuxValue = 77;
  engine.flashSequence.ratio = 512;
  engine.flashSequence.level = 3;
  sAEMetaData result{};
  engine.EstimateFlashLux(&result);
  EXPECT_EQ(result.lux, 77);
}

}  // namespace
