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

// A darkening step at full speed forms 1 / (1 / x), single-precision 1 / x, the rest in double:
// q = 65 gives m = 3.9384615421... (just above 256 / 65), so the step is 64.99999... x 256 / 256.
TEST(AEUpdate, DarkeningStepIsFormedInDoublePrecision) {
  Engine engine("AEDev00", nullptr);
  engine.exposureLatencyFrames = 3;
  EXPECT_EQ(engine.CalculateNextTargetGain(65, 171, false), 64u);
}

// EV-minus at 42 MHz with the defaults (362, 2,083 us, 7,692 us): 1 ms wants the whole half
// stop, 4,887 us the goal 362 + (-106 x 127 >> 8) = 309; a slow step is 3 units.
TEST(AEUpdate, EvMinusStepsTowardsItsGoal) {
  Loop loop;
  Engine& engine = loop.engine();
  uint32_t ratio = 256;
  EXPECT_EQ(engine.EVMinuAdjustment(42000, ratio, false), 42000u) << "disabled";
  EXPECT_EQ(ratio, 256u);
  engine.PropertyWrite(260, 1);
  EXPECT_EQ(engine.EVMinuAdjustment(42000, ratio, false), 41513u);
  EXPECT_EQ(ratio, 259u);
  ratio = 256;
  EXPECT_EQ(engine.EVMinuAdjustment(42000, ratio, true), 29701u);
  EXPECT_EQ(ratio, 362u) << "the fast step reaches the goal at once";
  ratio = 256;
  engine.EVMinuAdjustment(4887 * 42, ratio, true);
  EXPECT_EQ(ratio, 309u);
  engine.EVMinuAdjustment(420000, ratio, true);
  EXPECT_EQ(ratio, 256u) << "10 ms is beyond the ramp";
}

// Binning only: crossing the largest EIT halves the target once (mode gain 128); it returns
// when the target falls below a third of it (22,417,920 / 3 = 7,472,640).
TEST(AEUpdate, BinningHalvesTheTargetAboveTheLargestEIT) {
  Loop loop;
  Engine& engine = loop.engine();
  sEITParams binned = SensorS();
  binned.binningGain = 128;
  engine.SetEITBoundaries(0, &binned);
  engine.UpdateEITBoundaries(0);
  engine.binningGain = 256;
  EXPECT_EQ(engine.maxEIT, 22417920u);
  EXPECT_EQ(engine.AdjustTargetEIT(30000000, false), 15000000u);
  EXPECT_EQ(engine.binningGain, 128);
  EXPECT_EQ(engine.AdjustTargetEIT(30000000, false), 30000000u) << "already binned";
  EXPECT_EQ(engine.AdjustTargetEIT(7500000, false), 7500000u);
  EXPECT_EQ(engine.AdjustTargetEIT(7000000, false), 14000000u);
  EXPECT_EQ(engine.binningGain, 256);
}

// Context switching between sensor S (configuration 0) and a binned configuration 1 (binning
// 128, so k = 4,096 / 4,096 x 256 / 128 = 2): mode 3 always enters the binned configuration at
// half the EIT with speeds 40, 40 and target 100; mode 2 always leaves it at twice the EIT and
// restores them. A skipped frame never switches.
TEST(AEUpdate, ContextSwitchModesMoveBetweenTheConfigurations) {
  Loop loop;
  Engine& engine = loop.engine();
  sEITParams binned = SensorS();
  binned.binningGain = 128;
  engine.SetEITBoundaries(1, &binned);
  engine.ConfigureContextSwitch(3);
  EXPECT_EQ(engine.AdjustTargetEIT(5000000, true), 5000000u);
  EXPECT_EQ(engine.activeConfiguration, 0u) << "skipped";
  EXPECT_EQ(engine.AdjustTargetEIT(5000000, false), 150000u) << "the current 300,000 halved";
  EXPECT_EQ(engine.activeConfiguration, 1u);
  EXPECT_EQ(engine.contextSwitch.decision, 1);
  EXPECT_EQ(engine.GetTargetBrightness(), 100u);
  uint8_t down = 0;
  uint8_t up = 0;
  engine.GetConvergenceSpeed(&down, &up);
  EXPECT_EQ(down, 40);
  EXPECT_EQ(up, 40);

  engine.ConfigureContextSwitch(2);
  EXPECT_EQ(engine.AdjustTargetEIT(1000, false), 600000u) << "the current 300,000 doubled";
  EXPECT_EQ(engine.activeConfiguration, 0u);
  EXPECT_EQ(engine.contextSwitch.decision, 0);
  EXPECT_EQ(engine.GetTargetBrightness(), 200u);
  engine.GetConvergenceSpeed(&down, &up);
  EXPECT_EQ(down, 128);
  EXPECT_EQ(up, 128);
}

// A held frame keeps its exposure and is stable, even when the mains frequency changed with it.
TEST(AEUpdate, HeldFrameIsStableThroughAFlickerChange) {
  Loop loop(50000.0);
  EXPECT_EQ(loop.Step(50u << 16, true).status, 0);
  EXPECT_EQ(loop.host().flickerChanged, 1u) << "60 Hz became 50 Hz in this frame";
  bool stable = false;
  bool dark = true;
  bool bright = true;
  loop.engine().GetStability(&stable, &dark, &bright);
  EXPECT_TRUE(stable);
  EXPECT_FALSE(dark);
  EXPECT_FALSE(bright);
  EXPECT_EQ(loop.host().isStable, 1u);
}

// A statistics window twice the reference in height and four times in width: the erf profiles
// (X from 2.0 along the rows, Y from 4.0 along the columns, each summing to 63.94788) blend half
// and half with the default quadrant, e.g. 0.5 x 16.1238 x 30.3729 + 51.5 + 0.5 = 296 at the
// centre, values worked out from the formula in single precision with a double erf.
TEST(AEMetering, CentreWeightingFollowsAWiderWindow) {
  Engine engine("AEDev00", nullptr);
  engine.AdjustTileWeightingMatrix(2176, 6144, 1088, 1536);
  EXPECT_EQ(engine.tileWeights[7][7], 296u);
  EXPECT_EQ(engine.tileWeights[8][8], 296u);
  EXPECT_EQ(engine.tileWeights[0][0], 13u);
  EXPECT_EQ(engine.tileWeights[15][15], 13u);
  EXPECT_EQ(engine.tileWeights[7][0], 26u) << "outermost column, centre rows";
  EXPECT_EQ(engine.tileWeights[0][8], 40u) << "outermost row, centre columns";
  EXPECT_EQ(engine.tileWeights[4][12], 37u);
  // A window below the reference behaves as the reference: the defaults again.
  engine.AdjustTileWeightingMatrix(500, 700, 1088, 1536);
  EXPECT_EQ(engine.tileWeights[8][8], 103u);
  EXPECT_EQ(engine.tileWeights[0][0], 25u);
}

// Initialising the engine again gives the automatic centre weighting back the tile weights.
TEST(AEMetering, InitialiseReleasesTheHostTileWeights) {
  Engine engine("AEDev00", nullptr);
  engine.SetTileWeights(16, 16, std::vector<uint8_t>(256, 1).data());
  engine.AdjustTileWeightingMatrix(1088, 1536, 1088, 1536);
  EXPECT_EQ(engine.tileWeights[8][8], 1u) << "host weights survive the centre weighting";
  engine.Initialize();
  EXPECT_EQ(engine.tileWeights[8][8], 103u);
  engine.tileWeights[15][15] = 1;
  engine.AdjustTileWeightingMatrix(1088, 1536, 1088, 1536);
  EXPECT_EQ(engine.tileWeights[15][15], 25u) << "the centre weighting writes them again";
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
  engine.SetTileWeights(15, 16, std::vector<uint8_t>(240, 1).data());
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

// A bracket's focus tracks lengthen the frame before each lens move by the next frame's
// integration and 16 ms (sensor S: 600 lines), and the last frame by the frame's own integration.
TEST(AEBracketFocus, LensMovesLengthenTheFramesBeforeThem) {
  Loop loop;
  Engine& engine = loop.engine();
  loop.Step();  // frame metadata: integration 420,000 ticks (375 lines), camera flag clear
  sAEBracketingParams params{};
  const int16_t trackA[3] = {0, 100, 100};
  const int16_t trackB[3] = {0, 0, 50};
  std::copy_n(trackA, 3, params.focusTracks[0]);
  std::copy_n(trackB, 3, params.focusTracks[1]);
  sAEMetaDataExt result{};
  const uint32_t exposures[3] = {350000, 700000, 1400000};
  for (uint32_t k = 0; k < 3; ++k) {
    for (EITUpdateParams* set : {result.records.sets.a, result.records.sets.b}) {
      set[k].exposure = exposures[k];
      set[k].vFrameSize = 1250;
    }
  }
  result.records.sets.b[1].bracketValue = 1;  // the frame's marker
  sMetaData meta{};
  sAEMetaData frame = engine.frameAE;
  frame.cameraFlag = 0;  // the second track is the master's: it feeds the first set
  AERecordSet(meta.exposure, frame);
  engine.AdjustBracketingVsizeForFocus(0, 3, &params, &result, &meta);
  const EITUpdateParams* a = result.records.sets.a;
  const EITUpdateParams* b = result.records.sets.b;
  EXPECT_EQ(a[2].focusPosition, 50);
  EXPECT_EQ(b[1].focusPosition, 100);
  // Frame 0: track A moves at frame 1 (625 + 600 lines); both sets take the longer frame.
  EXPECT_EQ(a[0].vFrameSize, 2475u);
  EXPECT_EQ(b[0].vFrameSize, 2475u);
  EXPECT_EQ(b[0].status & ae_status::kFocusMoved, 0);
  // Frame 1: track B moves at frame 2 (1,250 + 600); track A has just moved.
  EXPECT_EQ(a[1].vFrameSize, 3100u);
  EXPECT_EQ(b[1].status & ae_status::kFocusMoved, ae_status::kFocusMoved);
  EXPECT_EQ(a[1].status & ae_status::kFocusMoved, 0);
  EXPECT_EQ(a[1].focusFrame, 1) << "after a lengthened frame, with the marker";
  EXPECT_EQ(b[1].focusFrame, 1);
  // Frame 2, the last: away from rest, it grows by the frame's own integration (375 + 600).
  EXPECT_EQ(a[2].vFrameSize, 2225u);
  EXPECT_EQ(a[2].status & ae_status::kFocusMoved, ae_status::kFocusMoved);
  EXPECT_EQ(a[2].focusFrame, 0) << "no marker";
  EXPECT_EQ(result.bracketFlag, 1) << "flagged frames";

  // A track that starts away from rest flags the first frame of both sets, with the camera
  // flag set putting the first track on the first set.
  params.focusTracks[0][0] = 30;
  frame.cameraFlag = 1;
  AERecordSet(meta.exposure, frame);
  sAEMetaDataExt second{};
  engine.AdjustBracketingVsizeForFocus(0, 1, &params, &second, &meta);
  EXPECT_EQ(second.records.sets.a[0].focusPosition, 30);
  EXPECT_EQ(second.records.sets.a[0].focusFrame, 1);
  EXPECT_EQ(second.records.sets.b[0].focusFrame, 1);
  EXPECT_EQ(second.bracketFlag, 1);
}

// Panorama mode keeps every EIT within a stop of the reference taken when it was set; the
// record's ratio is reference over last EIT, the host's its inverse.
TEST(AEUpdate, PanoramaModeKeepsWithinAStopOfItsReference) {
  Loop loop;
  loop.Step();  // frame 0 issues 757,421
  loop.engine().PropertyWrite(258, 1);
  loop.SetSceneK(50000.0);
  for (int n = 1; n < 12; ++n) {
    loop.Step();
    EXPECT_LE(loop.result().core.currentEIT, 2 * 757421u + 256) << n;
  }
  const sAEMetaData& record = loop.result().core;
  const auto& host = loop.host();
  EXPECT_GT(host.lastEIT, 757421u * 3 / 2) << "the darker scene pushed the EIT up to the bound";
  EXPECT_EQ(host.panoReferenceEIT, 757421u);
  EXPECT_LT(record.panoramaRatio, 256);
  EXPECT_GT(host.panoRatio, 256);
  EXPECT_NEAR(static_cast<double>(record.panoramaRatio) * host.panoRatio, 65536.0, 65536.0 * 0.01);
}

// The host's tile area: the tiles' brightness, then with debug flag bit 4 the face-exposure
// histogram (scaled to 10 bits once a count reaches 16 bits), the rest zero.
TEST(AEResults, HostTileAreaCarriesTheHistogramOnRequest) {
  Loop loop;
  Engine& engine = loop.engine();
  engine.EnableTilesMatrixMetaData(1);
  loop.Step();
  EXPECT_EQ(loop.host().tileMatrix, 1);
  EXPECT_EQ(loop.host().tileBrightness[255], 111);
  EXPECT_EQ(loop.host().tileBrightness[256], 0) << "no histogram without the flag";

  uint32_t* histogram = FaceExposureBlockOf(engine.fdaeState)->state.histogram;
  histogram[0] = 7;
  histogram[255] = 300;
  engine.PropertyWrite(279, 0x10);
  loop.Step();
  EXPECT_EQ(loop.host().tileBrightness[256], 7);
  EXPECT_EQ(loop.host().tileBrightness[511], 300);

  histogram[1] = 131072;  // the largest count: 1,024
  loop.Step();
  EXPECT_EQ(loop.host().tileBrightness[257], 1024);
  EXPECT_EQ(loop.host().tileBrightness[511], 300 * 1024 / 131072);
  EXPECT_EQ(loop.host().tileBrightness[256], 0) << "7 x 1,024 / 131,072 truncates";

  engine.EnableTilesMatrixMetaData(0);
  loop.Step();
  EXPECT_EQ(loop.host().tileMatrix, 0);
  EXPECT_EQ(loop.host().tileBrightness[0], 0);
  EXPECT_EQ(loop.host().tileBrightness[257], 0) << "the area is zero without the tile matrix";
}

// A manual exposure longer than the frame rate allows keeps the frame's time: 40 ms at 30 fps
// is 33,333 us, 1,399,986 ticks of sensor S in a frame of 1,250 lines.
TEST(AEResults, ManualExposureKeepsToTheFrameRate) {
  Loop loop;
  Engine& engine = loop.engine();
  sMetaData meta{};
  engine.SetStats(&meta, nullptr, nullptr, nullptr, 0);
  const CAEManualExposureGainSet manual{.integrationTime = 40000,
                                        .analogGain = 512,
                                        .digitalGain = 256,
                                        .frameRate = 30 * 256,
                                        .exposureTimeUs = 11,
                                        .frameLength = 22};
  SensorConfigParams sensor{};
  sensor.clockRate = 42000000;
  sensor.lineLength = 1120;
  sensor.minFrameRate = 2 * 256;
  sensor.maxFrameRate = 30 * 256;
  sAEMetaDataExt result{};
  engine.GetMetaDataExpManual(&meta, &result, &manual, nullptr, nullptr, &sensor);
  EXPECT_EQ(result.core.exposure, 1399986u);
  EXPECT_EQ(result.core.vFrameSize, 1250u);
  EXPECT_EQ(result.core.analogGain, 512);
  EXPECT_EQ(result.core.status, 94);
  EXPECT_EQ(result.core.manualValue, kAEManualMarker);
  EXPECT_EQ(result.manualValues[0], 11u);
  EXPECT_EQ(result.manualValues[1], 22u);
  EXPECT_EQ(result.core.currentEIT, 1399986u * 2);
  EXPECT_EQ(engine.pendingUpdateValid, 0) << "a manual result is not stored as pending";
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
