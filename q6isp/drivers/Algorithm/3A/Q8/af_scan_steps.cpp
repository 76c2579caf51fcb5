// The contrast scan's steps: the adaptive step size from the shape of the bank-2 and bank-3
// curves, the recording of a step's scores and histories, and the per-bank best record.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/service/MotionService/CMotionService.h"

namespace {

/// At most 16 tiles of a set fit a step's record (four sets of 16).
constexpr uint32_t kTilesPerSet = 16;

struct CurveShape {
  double slope;
  double curvature;
};

/// Slope and curvature of a curve over three positions, from its scores divided by the newest.
CurveShape ShapeOf(double oldest, double middle, double newest, double dN, double dO) {
  const double r1 = middle / newest;
  const double r2 = oldest / newest;
  return {((1.0 - r1) / dN + (r1 - r2) / dO) / 2.0,
          1.0 / dN + r2 / dO - r1 * (dN + dO) / (dN * dO)};
}

template <typename T>
void Shift(T (&window)[3], T newest) {
  window[0] = window[1];
  window[1] = window[2];
  window[2] = newest;
}

}  // namespace

void CAFAFE::ApplyStepRule(const StepInputs& in, int16_t& c, int16_t& count, uint8_t& falling,
                           uint8_t& bracketed) const {
  const int16_t fine = stepSizes[0];
  const int16_t medium = stepSizes[1];
  const int16_t coarse = stepSizes[2];
  const int16_t inc = stepSizes[3];
  const auto up = [&] { c = std::min<int16_t>(coarse, static_cast<int16_t>(c + inc)); };
  const auto down = [&] { c = std::max<int16_t>(fine, static_cast<int16_t>(c - inc)); };
  if (in.zeroScore) {
    c = coarse;
    count = 0;
    falling = 0;
  } else if (in.passed) {
    falling = 0;
    up();
    if (++count >= 2) bracketed = 1;
  } else if (in.drop) {
    down();
    falling = 1;
    count = 0;
  } else if (in.slope > 0 && falling) {
    down();
    count = 0;
  } else if (in.slope >= 0) {
    falling = 0;
    up();
    count = 0;
  } else {
    ++count;
    if (falling) down();
    if (count >= static_cast<int16_t>(stepRaiseLimit)) {
      c = medium;
      falling = 0;
    }
  }
}

void CAFAFE::GetStepSizeFromFocusCurve(int16_t s) {
  // Step 1: shift the bank windows and the position window.
  const bool presetJitter = oneShotState == 5 && s <= 2;
  const uint16_t jitterSteps3[3] = {jitterStartPosition, jitterPositions[0], jitterPositions[1]};
  const int16_t position = static_cast<int16_t>(presetJitter ? jitterSteps3[s] : scanPos[s]);
  Shift(bank2Window, filterScore[2][s]);
  Shift(bank3Window, filterScore[3][s]);
  Shift(positionWindow, position);
  newestStepDelta = static_cast<int16_t>(positionWindow[2] - positionWindow[1]);
  olderStepDelta = static_cast<int16_t>(positionWindow[1] - positionWindow[0]);

  // Step 2: slopes and curvatures.
  const double dN = newestStepDelta;
  const double dO = olderStepDelta;
  const uint64_t* windows[2] = {bank2Window, bank3Window};
  for (int b = 0; b < 2; ++b) {
    const CurveShape shape =
        ShapeOf(static_cast<double>(windows[b][0]), static_cast<double>(windows[b][1]),
                static_cast<double>(windows[b][2]), dN, dO);
    bankSlope[b] = shape.slope;
    bankCurvature[b] = shape.curvature;
  }
  bank3Score = filterScore[3][s];
  if (s == 0) {
    std::copy(std::begin(bankSlope), std::end(bankSlope), prevBankSlope);
    std::copy(std::begin(bankCurvature), std::end(bankCurvature), prevBankCurvature);
    prevBank3Score = maxBank3Score = bank3Score;
  }
  bank3Difference = bank3Score - prevBank3Score;

  // Step 3.
  curvatureOrSlopeDrop =
      bankCurvature[0] < 0 || bankCurvature[1] < 0 || bankSlope[0] < bankSlope[1];
  peakPassed =
      (bankSlope[0] < 0 && prevBankSlope[0] > 0) || (bankSlope[1] < 0 && prevBankSlope[1] > 0);

  // Step 4.
  const StepInputs in{.zeroScore = bank3Score == 0 || prevBank3Score == 0,
                      .passed = s >= 3 && peakPassed != 0,
                      .drop = s > 1 && curvatureOrSlopeDrop != 0,
                      .slope = bankSlope[1]};
  ApplyStepRule(in, currentStepSize, stepRaiseCount, stepFalling, peakBracketed);

  // Step 5.
  prevBank3Score = bank3Score;
  maxBank3Score = std::max(maxBank3Score, bank3Score);
  std::copy(std::begin(bankSlope), std::end(bankSlope), prevBankSlope);
  std::copy(std::begin(bankCurvature), std::end(bankCurvature), prevBankCurvature);
}

void CAFAFE::GetPeakTrackingStepSizeFromFocusCurve(int16_t) {
  // The scan's rule on what peak tracking computed for this step, without an index test.
  const uint64_t current = bank3Score;
  const uint64_t previous = filterPreMeasurement[3];
  bank3Difference = current - previous;
  const StepInputs in{.zeroScore = current == 0 || previous == 0,
                      .passed = peakPassed != 0,
                      .drop = curvatureOrSlopeDrop != 0,
                      .slope = bankSlope[1]};
  ApplyStepRule(in, currentStepSize, stepRaiseCount, stepFalling, peakBracketed);
}

void CAFAFE::UpdateOneShotScanData(int16_t s, bool allBanks, bool tiles) {
  // Step 1: gravity of the first 65 steps.
  float gravity[3];
  if (CMotionService::instance != nullptr && curScanPositionIndex < 65 && s < 65 &&
      CMotionService::instance->GetGravityByTs(0, gravity, false) == 0) {
    for (int axis = 0; axis < 3; ++axis) gravityHistory[axis][s] = gravity[axis];
  }

  // Step 2: the score source.
  const uint64_t* bankSource = filterWeightedScore;
  uint64_t main = weightedScore;
  if (slaveWindowId != -1) {
    main = slaveWindowScore;
    bankSource = filterSlaveWindowScore;
  } else if (scoreSourceSelect != 0 && pdafState != 0) {
    main = designatedScore;
    bankSource = filterDesignatedScore;
  } else if (singleWindowMode != 0) {
    main = singleWindowScore;
    bankSource = filterSingleWindowScore;
  }
  score[s] = main;
  if (allBanks) {
    for (size_t f = 0; f < kAFFilterBanks; ++f) filterScore[f][s] = bankSource[f];
  }

  // Step 3: the window histories.
  for (uint32_t k = 0; k < numActiveWindows && k < kAFWindows; ++k) {
    const size_t entry = static_cast<size_t>(s) * numActiveWindows + k;
    windowScoreHistory[entry] = windowScore[k];
    if (!allBanks || historyBuffersRequested == 0) continue;
    for (size_t f = 0; f < kAFFilterBanks; ++f)
      filterWindowScoreHistory[f][entry] = filterWindowScore[f][k];
    for (size_t a = 0; a < 4; ++a) windowAuxHistory[a][entry] = windowAux[a][k];
  }

  // Step 4: the tile sets of the statistics.
  if (!tiles || stats == nullptr) return;
  const q6isp::sAFTileSection& section = q6isp::AFTileSection(*stats);
  for (uint16_t q = 0; q < kAFTileSets; ++q) {
    if (section.objectEnable[q] == 1 && section.tileCount[q] != 0) {
      StoreAFScoreHistoryPerObjAtSinglePos(q, s);
    }
  }
}

void CAFAFE::UpdateScanPrevMeasurement(int16_t s, bool allBanks) {
  preMeasurement = score[s];
  if (!allBanks) return;
  for (size_t f = 0; f < kAFFilterBanks; ++f) filterPreMeasurement[f] = filterScore[f][s];
}

void CAFAFE::UpdateWeightedSumModeDataPerFilter() {
  const int16_t i = curScanPositionIndex;
  if (i < 0 || i >= static_cast<int16_t>(kAFScanSteps)) return;
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    if (filterScore[b][i] <= filterBestScore[b]) continue;
    filterBestScore[b] = filterScore[b][i];
    filterBestIndex[b] = i;
    filterBestScanPos[b] = scanPos[i];
    filterEarlyOutScoreLimit[b] = (filterScore[b][i] >> 6) * earlyOutParam[3];
  }
}

// The contrast tile records: 64 values a step, tile t of set q at q + 4t. A set holds at most 16
// tiles there; the statistics' counts beyond that are bounded, so no step spills into the next.

namespace {

uint32_t TileCount(const q6isp::_FE_3A_Stats_Q8* stats, uint16_t set) {
  if (stats == nullptr || set >= kAFTileSets) return 0;
  return std::min<uint32_t>(q6isp::AFTileSection(*stats).tileCount[set], kTilesPerSet);
}

}  // namespace

void CAFAFE::StoreAFScoreHistoryPerObjAtSinglePos(uint16_t q, int16_t s) {
  const uint32_t n = TileCount(stats, q);
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    if (tileScoreHistory[b] == nullptr) continue;
    for (uint32_t t = 0; t < n; ++t) {
      tileScoreHistory[b][s * kAFTileValuesPerStep + q + 4 * t] = tileScore[b][q][t];
    }
  }
}

void CAFAFE::StoreJitterAFScoreHistoryPerObjAtSinglePos(uint16_t q, int16_t s) {
  const uint32_t n = TileCount(stats, q);
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    if (jitterTileScoreHistory[b] == nullptr || s > 2) continue;
    for (uint32_t t = 0; t < n; ++t) {
      jitterTileScoreHistory[b][s * kAFTileValuesPerStep + q + 4 * t] = tileScore[b][q][t];
    }
  }
}

void CAFAFE::SaveAFScoreHistoryPerObjAtSinglePos(uint16_t q, int16_t s) {
  const uint32_t n = TileCount(stats, q);
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    if (tileScoreHistory[b] == nullptr || s + 1 >= static_cast<int16_t>(kAFScanSteps)) continue;
    for (uint32_t t = 0; t < n; ++t) {
      const size_t tile = q + 4 * t;
      tileScoreHistory[b][s * kAFTileValuesPerStep + tile] =
          tileScoreHistory[b][(s + 1) * kAFTileValuesPerStep + tile];
    }
  }
}

void CAFAFE::SaveJitterAFScoreHistoryPerObjAtSinglePos(uint16_t q, int16_t s) {
  const uint32_t n = TileCount(stats, q);
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    if (tileScoreHistory[b] == nullptr || jitterTileScoreHistory[b] == nullptr || s > 2) continue;
    for (uint32_t t = 0; t < n; ++t) {
      const size_t entry = s * kAFTileValuesPerStep + q + 4 * t;
      tileScoreHistory[b][entry] = jitterTileScoreHistory[b][entry];
    }
  }
}
