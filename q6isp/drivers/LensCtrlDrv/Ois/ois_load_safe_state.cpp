// The safe state of one axis: the drive decays from where the loop left it while the lens
// position is estimated, first from the decay itself and again through the one-mode model of the
// actuator without its inner loop. Left only through `reset`.
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"

// Steps the drive of one axis towards zero and keeps two position estimates beside it.
// setSafeStateParams has to come first, since an unconfigured step just raises a flag and returns
// 0. The first configured step enters the state and seeds the model; the drive continues from the
// value TrackSafeState stored after the last normal step.
float COisControllerLoad::safeState() {
  if (safeConfigured == 0) {
    statusFlags |= kStatusSafeUnconfigured;
    return 0;
  }
  const float start = static_cast<float>(safe.start);
  const float rest = static_cast<float>(safe.rest);
  const bool entry = state != kSafe;
  if (entry) {
    state = kSafe;
    statusFlags |= kStatusSafeEntered;
    safe.modal[0] = safe.B[0] * (rest - start);
    safe.modal[1] = safe.B[1] * (rest - start);
  }
  float output = safe.lastOutput;
  float estimate = safe.estimate;
  // Ends the decay: a drive that is merely multiplied by a factor would approach zero without a
  // definite last step.
  if (std::fabs(output) <= 0.001f) {
    output = 0;
    estimate = rest;
  } else if (safe.mode == 1) {
    // Linear decay: an entry drive of 100 with decay 0.9 loses 10 a step, while the estimate moves
    // a tenth of the way to rest.
    output -= safe.entryOutput * (1 - safe.decay);
    const float step = (1 - safe.decay) * (start - rest);
    if (entry) {
      estimate = start;
    } else {
      estimate -= step;
    }
    // The step has the sign of start - rest, so a drive of the opposite sign has passed zero and
    // the decay stops there.
    if ((output > 0 && step < 0) || (output < 0 && step > 0)) {
      output = 0;
      estimate = rest;
    }
  } else if (safe.mode == 0) {
    output *= safe.decay;
    // With start 500, rest 100 and decay 0.9 the estimate runs 500, 460, 424.
    estimate = entry ? start : safe.decay * (estimate - rest) + rest;
  } else {
    output *= safe.decay;
  }
  const float drive = estimate - start;
  safe.secondEstimate = safe.C[0] * safe.modal[0] + safe.C[1] * safe.modal[1] + start;
  const float modal0 =
      safe.A[0][0] * safe.modal[0] + safe.A[0][1] * safe.modal[1] + safe.B[0] * drive;
  const float modal1 =
      safe.A[1][0] * safe.modal[0] + safe.A[1][1] * safe.modal[1] + safe.B[1] * drive;
  safe.modal[0] = modal0;
  safe.modal[1] = modal1;
  safe.lastOutput = output;
  safe.estimate = estimate;
  return output;
}

float COisControllerLoad::getSafeStatePosEstimate() const {
  return safe.useSecondEstimate != 0 ? safe.secondEstimate : safe.estimate;
}

void COisControllerLoad::setSafeStateParams(sControllerSafeModeParams params) {
  if (params.decay >= 0 && params.decay <= 1) {
    safe.decay = params.decay;
  } else {
    statusFlags |= kStatusDecayRange;
  }
  int32_t start = params.start;
  // A start too far from the tracked position gives way to that position, so the estimate does not
  // begin with a jump.
  if (safe.clampStart != 0 &&
      std::fabs(safe.estimate - static_cast<float>(start)) > safe.clampDistance) {
    start = static_cast<int32_t>(safe.estimate);
  }
  safe.mode = params.mode;
  safe.start = start;
  safe.rest = params.rest;
  // The linear decay takes its slope from the drive at this call, not at entry.
  safe.entryOutput = safe.lastOutput;
  safeConfigured = 1;
}
