// The blur-metric family of the scan: the blur-metric result as the engine reads it (which object
// drives focus, whether a result belongs to the frame), the blur-metric jitter, its step rule on
// the object's sharpness values, and the recording of the per-step blur values.
//
// Per step and object o the engine keeps the object's four values (the means of its tiles'
// sharpnessL1, sharpnessL2, blurConf and blurExtent) at s x 4 + o, and its tiles' values at
// s x 64 + o + 4t.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/wire/blur_metric.h"

namespace {

// Sixteen tiles of four objects fill the 64 tile entries of a step exactly: object 3's last tile
// lands at 3 + 4 x 15 = 63. A seventeenth tile would spill into the next step.
constexpr uint32_t kTilesPerObject = 16;

const q6isp::wire::BlurM::LevelParams& CurrentSet(const q6isp::wire::sBlurMOutput& output) {
  // A useLevel past the end selects the last parameter set instead of reading beyond the array.
  const uint8_t level = std::min<uint8_t>(output.layout.useLevel, q6isp::wire::BlurM::kLevels - 1);
  return output.layout.levelParams[level];
}

// The tile count is the object's grid width times height in the current set, capped at
// kTilesPerObject. A null result or an object out of range gives 0, so the callers' tile loops do
// nothing.
uint32_t ObjectTiles(const q6isp::wire::sBlurMOutput* output, uint16_t object) {
  if (output == nullptr || object >= kAFBlurObjects) return 0;
  const auto& set = CurrentSet(*output);
  const double tiles = set.tileGridWidth[object].get() * set.tileGridHeight[object].get();
  return std::min(base::SaturateCast<uint32_t>(tiles), kTilesPerObject);
}

// Only the value 1 counts as valid. The object index is not checked here, so callers must keep it
// below kAFBlurObjects.
bool ObjectValid(const q6isp::wire::sBlurMOutput* output, uint16_t object) {
  return output != nullptr && CurrentSet(*output).objectValid[object] == 1;
}

}  // namespace

// Keeps the pointer, not a copy: the result must stay alive until the next call replaces it. Null
// is allowed and makes every object invalid.
void CAFAFE::SetBlurMStats(const q6isp::wire::sBlurMOutput* output) { blurMOutput = output; }

// A result is matched to the frame by lens position, not by a frame number; without a result the
// answer is false.
bool CAFAFE::decideBlurMDataValid(const sMetaData* frame) const {
  return blurMOutput != nullptr && blurMOutput->layout.frame.POS == frame->focusFrame.lensPosition;
}

// Object 1 takes precedence over object 2, and each needs both its presence flag and a valid
// entry. Object 0 is the fallback and is chosen without a validity check.
uint16_t CAFAFE::SetBlurMObjectIdForAf() {
  uint16_t chosen = 0;
  if (blurMOutput != nullptr) {
    const auto& presence = blurMOutput->layout.frame;
    if (presence.isFD != 0 && ObjectValid(blurMOutput, 1)) {
      chosen = 1;
    } else if (presence.isTTF != 0 && ObjectValid(blurMOutput, 2)) {
      chosen = 2;
    }
  }
  blurMObjectId = chosen;
  return chosen;
}

// Step 2, object 1, tile 3 goes to 2 x 64 + 1 + 12 = 141, and the object's mean to 2 x 4 + 1 = 9.
// Null buffers are skipped one by one. Nothing here checks o or s, so the callers must do so
// first.
void CAFAFE::StoreBlurValues(uint16_t o, int16_t s, double* const* tileHistory,
                             double* const* objectHistory) {
  const uint32_t n = ObjectTiles(blurMOutput, o);
  for (size_t v = 0; v < kAFBlurValues; ++v) {
    if (tileHistory[v] != nullptr) {
      for (uint32_t t = 0; t < n; ++t) {
        tileHistory[v][s * kAFTileValuesPerStep + o + 4 * t] = blurMTileScore[v][o][t];
      }
    }
    if (objectHistory[v] != nullptr) objectHistory[v][s * kAFBlurObjects + o] = blurMTileMean[o][v];
  }
}

void CAFAFE::StoreBlurMScoreHistoryPerObjAtSinglePos(uint16_t o, int16_t s) {
  if (o >= kAFBlurObjects || s < 0 || s >= static_cast<int16_t>(kAFScanSteps)) return;
  StoreBlurValues(o, s, blurMTileHistory, blurScoreBuffers);
}

void CAFAFE::StoreJitterBlurMScoreHistoryPerObjAtSinglePos(uint16_t o, int16_t s) {
  if (o >= kAFBlurObjects || s < 0 || s > 2) return;
  StoreBlurValues(o, s, jitterBlurMTileHistory, jitterBlurScoreBuffers);
}

// Moves step s + 1 down onto step s, which is why s + 1 must still be a valid step. To shift a run
// of steps, go from low s to high; the other order would copy one step over all of them.
void CAFAFE::SaveBlurMScoreHistoryPerObjAtSinglePos(uint16_t o, int16_t s) {
  if (o >= kAFBlurObjects || s < 0 || s + 1 >= static_cast<int16_t>(kAFScanSteps)) return;
  const uint32_t n = ObjectTiles(blurMOutput, o);
  for (size_t v = 0; v < kAFBlurValues; ++v) {
    if (blurMTileHistory[v] != nullptr) {
      for (uint32_t t = 0; t < n; ++t) {
        const size_t tile = o + 4 * t;
        blurMTileHistory[v][s * kAFTileValuesPerStep + tile] =
            blurMTileHistory[v][(s + 1) * kAFTileValuesPerStep + tile];
      }
    }
    if (blurScoreBuffers[v] != nullptr) {
      blurScoreBuffers[v][s * kAFBlurObjects + o] =
          blurScoreBuffers[v][(s + 1) * kAFBlurObjects + o];
    }
  }
}

// Copies a jitter sample into the scan history at the same step, so that the scan can continue
// from it. Both buffers of a pair must exist, and the tile count is that of the current result.
void CAFAFE::SaveJitterBlurMScoreHistoryPerObjAtSinglePos(uint16_t o, int16_t s) {
  if (o >= kAFBlurObjects || s < 0 || s > 2) return;
  const uint32_t n = ObjectTiles(blurMOutput, o);
  for (size_t v = 0; v < kAFBlurValues; ++v) {
    if (blurMTileHistory[v] != nullptr && jitterBlurMTileHistory[v] != nullptr) {
      for (uint32_t t = 0; t < n; ++t) {
        const size_t entry = s * kAFTileValuesPerStep + o + 4 * t;
        blurMTileHistory[v][entry] = jitterBlurMTileHistory[v][entry];
      }
    }
    if (blurScoreBuffers[v] != nullptr && jitterBlurScoreBuffers[v] != nullptr) {
      const size_t entry = s * kAFBlurObjects + o;
      blurScoreBuffers[v][entry] = jitterBlurScoreBuffers[v][entry];
    }
  }
}

void CAFAFE::UpdateOneShotBlurMScanData(int16_t s) {
  float gravity[3];
  // The instance test must come before the call through it. If the reading fails, the gravity
  // values already held for this step stay as they were.
  if (CMotionService::instance != nullptr && curScanPositionIndex < 65 && s < 65 &&
      CMotionService::instance->GetGravityByTs(0, gravity, false) == 0) {
    for (int axis = 0; axis < 3; ++axis) gravityHistory[axis][s] = gravity[axis];
  }
  for (uint16_t o = 0; o < kAFBlurObjects; ++o) {
    if (ObjectValid(blurMOutput, o)) StoreBlurMScoreHistoryPerObjAtSinglePos(o, s);
  }
}

void CAFAFE::UpdateOneShotJitterBlurMData(int16_t s) {
  for (uint16_t o : {0, 1, 2, 3}) {
    if (ObjectValid(blurMOutput, o)) {
      StoreJitterBlurMScoreHistoryPerObjAtSinglePos(o, s);
      return;
    }
  }
}

// Must follow the store for step s, whose means it reads. The two values become the level that
// peakPredictTensorBlurMEarlyOut compares later scores with; a missing buffer gives 0 in both
// places, so it never counts as a fall.
void CAFAFE::UpdateScanPrevBlurMMeasurement(int16_t s, bool) {
  const size_t entry = static_cast<size_t>(s) * kAFBlurObjects + blurMObjectId;
  for (size_t j = 0; j < 2; ++j) {
    blurPreMeasurement[j] = blurScoreBuffers[j] != nullptr ? blurScoreBuffers[j][entry] : 0.0;
  }
  blurPeakMeasurement[0] = blurPreMeasurement[0];
}

void CAFAFE::InitScanAfterJitterBlurM() {
  for (uint16_t o = 0; o < kAFBlurObjects; ++o) {
    if (!ObjectValid(blurMOutput, o)) continue;
    for (size_t v = 0; v < kAFBlurValues; ++v) {
      for (size_t step = 0; step < 3; ++step) {
        if (blurMTileHistory[v] != nullptr) {
          // Clears all sixteen tiles, not just those of the current grid, so nothing remains from
          // a result with a larger grid.
          for (uint32_t t = 0; t < kTilesPerObject; ++t) {
            blurMTileHistory[v][step * kAFTileValuesPerStep + o + 4 * t] = 0.0;
          }
        }
        if (blurScoreBuffers[v] != nullptr) blurScoreBuffers[v][step * kAFBlurObjects + o] = 0.0;
      }
    }
  }
}

// Turns the sample at step s into the next step size. The step's history and blurMObjectId must be
// set beforehand. Each call shifts the three-sample windows, so a repeated call for one step
// enters its sample twice.
void CAFAFE::GetStepSizeFromBlurMSharpnessCurve(int16_t s) {
  const size_t entry = static_cast<size_t>(s) * kAFBlurObjects + blurMObjectId;
  double v[4];
  for (size_t i = 0; i < 4; ++i)
    v[i] = blurScoreBuffers[i] != nullptr ? blurScoreBuffers[i][entry] : 0.0;

  // Step 1: the windows of V1, V0 and E = V3 - V2, and the positions.
  const double values[3] = {v[1], v[0], v[3] - v[2]};
  // Index 2 is the newest sample and index 0 the oldest; the position window below shifts in the
  // same way and must stay in step with these.
  for (size_t c = 0; c < 3; ++c) {
    blurWindow[c][0] = blurWindow[c][1];
    blurWindow[c][1] = blurWindow[c][2];
    blurWindow[c][2] = values[c];
  }
  // During the first three steps of state 5 the lens positions come from the jitter, not from
  // scanPos.
  const bool presetJitter = oneShotState == 5 && s <= 2;
  const uint16_t jitter[3] = {jitterStartPosition, jitterPositions[0], jitterPositions[1]};
  blurPositionWindow[0] = blurPositionWindow[1];
  blurPositionWindow[1] = blurPositionWindow[2];
  blurPositionWindow[2] = static_cast<int16_t>(presetJitter ? jitter[s] : scanPos[s]);
  const double dN = blurPositionWindow[2] - blurPositionWindow[1];
  const double dO = blurPositionWindow[1] - blurPositionWindow[0];

  // Step 2: the contrast formulas; V1 in the part of bank 2, V0 in that of bank 3.
  for (size_t c = 0; c < 3; ++c) {
    // Values are taken relative to the newest one, so the slope does not depend on the scale of
    // the scores. For 80, 90, 100 at positions 10, 12, 14, r1 is 0.9 and r2 is 0.8: the slope is
    // (0.05 + 0.05) / 2 = 0.05 and the curvature 0.5 + 0.4 - 0.9 = 0. With 95 in the middle the
    // curvature is -0.05, a curve that flattens.
    const double r1 = blurWindow[c][1] / blurWindow[c][2];
    const double r2 = blurWindow[c][0] / blurWindow[c][2];
    blurSlope[c] = ((1.0 - r1) / dN + (r1 - r2) / dO) / 2.0;
    blurCurvature[c] = 1.0 / dN + r2 / dO - r1 * (dN + dO) / (dN * dO);
  }
  // The first step has no predecessor, so it serves as its own. With equal slopes no sign change
  // can appear, and blurPeakPassed comes out false.
  if (s == 0) {
    std::copy(std::begin(blurSlope), std::end(blurSlope), prevBlurSlope);
    std::copy(std::begin(blurCurvature), std::end(blurCurvature), prevBlurCurvature);
    std::copy(std::begin(v), std::end(v), prevBlurValues);
  }
  blurCurvatureOrSlopeDrop =
      blurCurvature[0] < 0 || blurCurvature[1] < 0 || blurSlope[0] < blurSlope[1];
  // V1 and V0 count as passed when their slope turns from positive to negative, E when it turns
  // from negative to positive. A NaN slope fails these comparisons.
  blurPeakPassed = (blurSlope[0] < 0 && prevBlurSlope[0] > 0) ||
                   (blurSlope[1] < 0 && prevBlurSlope[1] > 0) ||
                   (blurSlope[2] > 0 && prevBlurSlope[2] < 0);

  // Step 3: a line through E and its zero crossing.
  const double x[3] = {double(blurPositionWindow[0]), double(blurPositionWindow[1]),
                       double(blurPositionWindow[2])};
  const double* e = blurWindow[2];
  // The slope is the mean of the two segment gradients and the intercept the mean over the three
  // points. E of -3, -2, -1 at 10, 12, 14 gives slope 0.5, intercept -8 and a crossing at 16.
  blurLineSlope = ((e[1] - e[0]) / (x[1] - x[0]) + (e[2] - e[1]) / (x[2] - x[1])) / 2.0;
  blurLineIntercept = ((e[0] - blurLineSlope * x[0]) + (e[1] - blurLineSlope * x[1]) +
                       (e[2] - blurLineSlope * x[2])) /
                      3.0;
  const double crossing = -blurLineIntercept / blurLineSlope;
  // A flat line divides by zero: an infinite result is clamped to an end of the range, but NaN
  // would pass through std::clamp and needs its own test.
  blurZeroCrossing = std::isnan(crossing) ? 0.0 : std::clamp(crossing, 0.0, 255.0);

  // Steps 4 to 6.
  ApplyBlurStepRule(v, s, 2 * stepSizes[2], s >= 3, s > 1);

  // Step 7.
  std::copy(std::begin(v), std::end(v), prevBlurValues);
  // Saved only now, because the peak test and the step rule above still need the values of the
  // step before.
  std::copy(std::begin(blurSlope), std::end(blurSlope), prevBlurSlope);
  std::copy(std::begin(blurCurvature), std::end(blurCurvature), prevBlurCurvature);
  maxBlurV0 = std::max(maxBlurV0, v[0]);
}

// Sets blurStepSize in two stages: the shared step rule between fine and coarse, then a pull
// toward the zero crossing of E. The cap limits that pull, and the two index flags mask the passed
// and drop signals while a scan has too few samples.
void CAFAFE::ApplyBlurStepRule(const double* v, int16_t s, int32_t cap, bool passedIndex,
                               bool dropIndex) {
  const int16_t fine = stepSizes[0];
  const int16_t coarse = stepSizes[2];
  // Needs positive sharpnessL1 and blurConf means and a blurExtent mean below 0.75. If the current
  // or the previous sample fails, the step returns to coarse and the rule's counters restart.
  const auto valid = [](const double* values) {
    return values[0] > 0 && values[2] > 0 && values[3] < 0.75;
  };
  if (!valid(v) || !valid(prevBlurValues)) {
    blurStepSize = static_cast<uint16_t>(coarse);
    blurStepRaiseCount = 0;
    blurStepFalling = 0;
  } else {
    int16_t step = static_cast<int16_t>(blurStepSize);
    const StepInputs in{.zeroScore = v[0] == 0 || prevBlurValues[0] == 0,
                        .passed = passedIndex && blurPeakPassed != 0,
                        .drop = dropIndex && blurCurvatureOrSlopeDrop != 0,
                        .slope = blurSlope[1]};
    ApplyStepRule(in, step, blurStepRaiseCount, blurStepFalling, blurPeakBracketed);
    // std::clamp requires fine to be no larger than coarse.
    blurStepSize = static_cast<uint16_t>(std::clamp(step, fine, coarse));
  }
  if (s >= 4 && v[2] >= 0) {
    // Distance to the crossing along the scan direction; a crossing behind the lens is negative
    // and ignored. With step 4, position 100, crossing 120 and cap 16, the new step is (4 + 16) /
    // 2 = 10. This runs after the clamp, so a cap of twice coarse allows up to 1.5 times coarse.
    const double ahead = (blurZeroCrossing - blurPositionWindow[2]) * scanDirection;
    if (ahead >= 1.0) {
      const double reach = std::min(ahead, static_cast<double>(cap));
      blurStepSize = static_cast<uint16_t>(static_cast<int32_t>((blurStepSize + reach) / 2.0));
    }
  }
}

void CAFAFE::GetPeakTrackingStepSizeFromBlurMSharpnessCurve(int16_t s) {
  // The blur rule on the current and previous values that peak tracking keeps.
  ApplyBlurStepRule(ptBlurValues, s, stepSizes[2], true, true);
  std::copy(std::begin(ptBlurValues), std::end(ptBlurValues), prevBlurValues);
}

// A state machine that advances over several calls through jitterPhase. Phase 0 sets up and may
// start the scan at once, phases 1 to 3 collect samples at three lens positions, and phase 3 votes
// and hands over to the scan.
void CAFAFE::GetScanDirectionFromBlurCurve(const sMetaData* frame, uint32_t hint, bool allBanks,
                                           bool tiles, bool blur, bool useTarget) {
  // The object is chosen in phase 0 only, so that all three samples describe the same one.
  if (jitterPhase == 0) SetBlurMObjectIdForAf();
  jitterLensPosition = static_cast<int16_t>(frame->focusFrame.lensPosition.get());
  jitterDone = 0;
  const auto takeSample = [&](int16_t k) {
    scanIndex = k;
    if (scanScoreBuffers[3] != nullptr && scanScoreBuffers[4] != nullptr) {
      for (uint32_t j = 0; j < numActiveWindows; ++j) {
        scanScoreBuffers[3][k * numActiveWindows + j] = filterWindowScore[2][j];
        scanScoreBuffers[4][k * numActiveWindows + j] = filterWindowScore[3][j];
      }
    }
    // The order matters: the last two calls read the scan history that UpdateOneShotBlurMScanData
    // has just filled for k.
    UpdateOneShotJitterBlurMData(k);
    UpdateOneShotBlurMScanData(k);
    UpdateScanPrevBlurMMeasurement(k, allBanks);
    GetStepSizeFromBlurMSharpnessCurve(k);
  };
  const auto endStart = [&](int16_t direction) {
    blurStepSize = frame->focusScan.stepSize[1];
    StartScanAtEnd(frame, direction, tiles, blur, useTarget);
  };

  switch (jitterPhase) {
    case 0: {
      scanIndex = 0;
      InitAdaptiveStepSizeParams(frame, hint, blur, useTarget);
      std::fill(std::begin(jitterSlope), std::end(jitterSlope), 0.0);
      std::fill(std::begin(jitterSecondSlope), std::end(jitterSecondSlope), 0.0);
      const float scale = frame->focusScan.focusScale.get();
      jitterSteps = base::SaturateCast<int16_t>(af::QuotientOrZero(25.0f, scale));
      jitterStep = stepSizes[0];
      const int16_t p = jitterLensPosition;
      // Hints 2 and 1 force the direction. Otherwise the lens moves toward the farther end: up
      // from 100, down from 200.
      const int16_t d = hint == 2 ? -1 : hint == 1 ? 1 : (p >= 0 && p <= 126) ? 1 : -1;
      scanDirectionHint = jitterDirection = d;
      jitterStartPosition = static_cast<uint16_t>(p);
      jitterCount = 3;
      if (useTarget) {
        StartScanAtEnd(frame, frame->focusScan.targetPosition > p ? 1 : -1, tiles, blur, true);
        return;
      }
      // The position of the last jitter sample. If it leaves the range, the jitter is skipped and
      // the scan starts at that end, moving inward: from 250 upward with step 3, 256 is too far,
      // so it starts at 255 going down.
      const int32_t e = p + 2 * d * jitterStep;
      if (e < 0) {
        scanPos[0] = 0;
        endStart(1);
      } else if (e >= 255) {
        scanPos[0] = 255;
        endStart(-1);
      } else {
        // Sample 0 uses only the start position, so the two jitter positions may be set after it.
        takeSample(0);
        for (int k = 0; k < 2; ++k)
          jitterPositions[k] = af::ClampLens(p + d * (k + 1) * jitterStep);
        prevScanIndex = scanIndex;
        scanStartPosition = scanTargetPosition = static_cast<uint16_t>(p);
        jitterPhase = 1;
      }
      return;
    }
    case 1:
      takeSample(0);
      scanTargetPosition = jitterPositions[0];
      jitterPhase = 2;
      return;
    case 2:
      // Leaves the phase unchanged, so the next call tries again until a blur result for the
      // current lens position arrives.
      if (!decideBlurMDataValid(frame)) return;
      takeSample(1);
      scanTargetPosition = jitterPositions[1];
      jitterPhase = 3;
      return;
    case 3:
      if (!decideBlurMDataValid(frame)) return;
      takeSample(2);
      if (blur) {
        VoteBlurJitterDirection();
      } else {
        VoteJitterDirection();
      }
      DecideScanAfterJitter(frame, tiles, blur, useTarget);
      return;
    default:
      return;
  }
}

void CAFAFE::VoteBlurJitterDirection() {
  // Per tile of the object: its sharpness values at the three jitter samples; object 1 votes with
  // the tiles of object 0 after its own.
  const uint16_t o = blurMObjectId;
  const uint32_t own = ObjectTiles(blurMOutput, o);
  const uint32_t extra = o == 1 ? ObjectTiles(blurMOutput, 0) : 0;
  // The object's own tiles come first, so the cap drops tiles of object 0 before any of its own.
  const uint32_t n = std::min<uint32_t>(own + extra, kAFWindows);
  // The step has no sign, so a positive slope means the sharpness rose in the direction of the
  // jitter, whichever way the lens moved.
  const double delta = jitterStep;
  for (uint32_t t = 0; t < n; ++t) {
    const uint16_t object = t < own ? o : 0;
    const uint32_t tile = t < own ? t : t - own;
    double a[3], b[3];
    for (size_t k = 0; k < 3; ++k) {
      const size_t entry = k * kAFTileValuesPerStep + object + 4 * tile;
      a[k] = jitterBlurMTileHistory[0] != nullptr ? jitterBlurMTileHistory[0][entry] : 0.0;
      b[k] = jitterBlurMTileHistory[1] != nullptr ? jitterBlurMTileHistory[1][entry] : 0.0;
    }
    const auto slopeOf = [delta](const double* s) {
      const double r1 = s[1] / s[2];
      const double r0 = s[0] / s[2];
      return ((1.0 - r1) / delta + (r1 - r0) / delta) / 2.0;
    };
    jitterSlope[t] = slopeOf(a);
    jitterSecondSlope[t] = slopeOf(b);
    // Votes 0 and 1 are the falling and rising weights of the first value, 2 and 3 those of the
    // second. Samples 80, 90, 100 with step 2 give 0.05 and add to vote 1; a zero or NaN slope
    // also counts as rising. The sums are added to what jitterVotes already holds.
    jitterVotes[jitterSlope[t] < 0 ? 0 : 1] += jitterWindowWeight[t];
    jitterVotes[jitterSecondSlope[t] < 0 ? 2 : 3] += jitterSecondWindowWeight[t];
  }
}
