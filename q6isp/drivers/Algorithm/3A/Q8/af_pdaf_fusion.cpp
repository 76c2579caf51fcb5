// Phase-detection fusion: the phase-detection lens estimate smoothed into a target, and one
// phase-detection step of the lens (or, for a result that does not drive the lens, of the
// reference position) along the result's blend curve, dead band and step limit.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/filters/PDAF/engine/PDAFGrid.h"

namespace {

/// Statuses that take the direct target and move only the reference position.
constexpr bool ReferenceOnly(uint32_t status) { return status == 0 || status == 1 || status == 4; }
constexpr bool DrivesLens(uint32_t status) { return status == 2 || status == 3; }

}  // namespace

void CAFAFE::UpdatePDAF(const CPDAFResult& result) {
  const float confidence = result.speed;
  const float estimate = result.targetPos;
  pdafConfidence = confidence;
  pdafLensEstimate = estimate;
  if (pdafSmoothedEstimate == -1.0f || confidence <= 0.0f) {
    pdafSmoothedEstimate = estimate;
    if (confidence == -1.0f) {  // No result: everything restarts from the lens.
      pdafSmoothedEstimate = bestScanPos;
      pdafLensEstimate = bestScanPos;
      pdafLensTarget = static_cast<int16_t>(bestScanPos);
    }
  } else {
    pdafSmoothedEstimate = (estimate + pdafSmoothedEstimate * confidence) / (confidence + 1.0f);
  }
  pdafLensTarget =
      static_cast<int16_t>(af::ClampLens(af::RoundHalfAway<int32_t>(pdafSmoothedEstimate)));
  if (ReferenceOnly(result.status)) pdafLensTarget = static_cast<int16_t>(result.focusPosGoal);
}

void CAFAFE::ProcessPDAF(const CPDAFResult* result, int16_t, uint32_t) {
  const int32_t t = pdafLensTarget;
  const int32_t p = bestScanPos;
  const int32_t d = p - t;

  // Step 1: the blend of target and lens along the result's curve.
  const float w = PDAF::EstimateCurve(result->control, 8, static_cast<float>(std::abs(d)));
  const int32_t blended =
      static_cast<int32_t>(w * static_cast<float>(t) + (1.0f - w) * static_cast<float>(p));

  // Step 2: the dead band.
  const int32_t band = static_cast<int16_t>(result->curveC);
  int32_t next = blended;
  if (band != 0) {
    if (d >= -band && d <= band) {
      next = t;
    } else if (std::abs(blended - p) < band) {
      next = blended < p ? p - band : p + band;
    }
  }

  // Step 3: the step limit.
  const int32_t limit = static_cast<int16_t>(result->curveD);
  if (limit != 0) next = std::clamp(next, p - std::abs(limit), p + std::abs(limit));

  // Steps 4 to 6.
  next = std::min(next, 255);
  pdafStartPosition = static_cast<uint16_t>(p);
  const uint16_t position = static_cast<uint16_t>(std::max(next, 0));
  if (DrivesLens(result->status)) {
    bestScanPos = position;
  } else if (ReferenceOnly(result->status)) {
    referencePosition = position;
    referenceScore = designatedScore;
    std::copy(std::begin(filterDesignatedScore), std::end(filterDesignatedScore),
              filterReferenceScore);
  }
  pdafState = result->status;
  pdafInProcess = result->focusStable;
}
