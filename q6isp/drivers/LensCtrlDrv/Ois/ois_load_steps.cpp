// The load-model controller's steps. The first step after a reset fixes the method: `run` steps
// the whole controller as one state-space system, `runBlocks` steps its blocks (LQI with observer
// and notch, disturbance observer, feed-forward); the other method then answers 0.
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/ois_load_internal.h"

/// The state handling both methods share: false when the step ends with `drive`. In recovery
/// the reference is replaced by the next point of the ramp.
bool COisControllerLoad::EnterStep(uint32_t method, uint32_t unconfiguredFlag, float& reference,
                                   float& drive) {
  drive = 0;
  if (state == kNotConfigured) {
    callFlags |= unconfiguredFlag;
    return false;
  }
  if ((state == kMatrix || state == kBlocks) && state != method) {
    callFlags |= kCallOtherMethod;
    return false;
  }
  if (state == kSafe) {
    drive = safeState();
    return false;
  }
  if (state == kRecovery) {
    recoveryCurrent =
        std::trunc(recoveryCurrent + recoveryRate * (recoveryTarget - recoveryCurrent));
    reference = recoveryCurrent;
  } else {
    state = method;
  }
  return true;
}

float COisControllerLoad::run(float reference, float position) {
  float drive = 0;
  if (!EnterStep(kMatrix, kCallMatrixUnconfigured, reference, drive)) return drive;
  MatrixForm& m = matrix;
  m.lastReference = reference;
  m.lastPosition = position;
  const int n = order.full;
  float output = m.D[0] * reference + m.D[1] * position;
  for (int i = 0; i < n; ++i) output += m.C[i] * m.x[i];
  float next[kTilvarMaxOrder];
  for (int row = 0; row < n; ++row) {
    float sum = m.B[row][0] * reference + m.B[row][1] * position;
    for (int column = 0; column < n; ++column) sum += m.A[row][column] * m.x[column];
    next[row] = sum;
  }
  for (int i = 0; i < n; ++i) m.x[i] = next[i];
  m.lastOutput = output;
  TrackSafeState(output, position);
  return output;
}

float COisControllerLoad::runBlocks(float reference, float position) {
  float drive = 0;
  if (!EnterStep(kBlocks, kCallBlocksUnconfigured, reference, drive)) return drive;
  const bool feedForward = zirReady != 0 && useZIR != 0;
  if (feedForward) ShapeReference(reference);
  float error = 0;
  const float u = runBlocksLQI(reference, position, error);
  drive = u;
  if (dobReady != 0) drive = u - RunDisturbanceObserver(feedForward ? -error : position, u);
  if (feedForward) drive += FeedForward();
  dob.lastOutputs[2] = dob.lastOutputs[1];
  dob.lastOutputs[1] = dob.lastOutputs[0];
  dob.lastOutputs[0] = drive;
  TrackSafeState(drive, position);
  return drive;
}

float COisControllerLoad::runBlocksLQI(float reference, float position, float& error) {
  BlockForm& b = blocks;
  const int n = order.observer;
  float u = -(b.integralGain * b.integrator);
  for (int i = 0; i < n; ++i) u -= b.stateFeedback[i] * b.state[i];
  float notched = u;
  if (appliedNotchEnable != 0) {
    float* s = b.notchState;
    notched = b.notch[0] * u + b.notch[1] * s[0] + b.notch[2] * s[1] + b.notch[3] * s[2] +
              b.notch[4] * s[3];
    s[1] = s[0];
    s[0] = u;
    s[3] = s[2];
    s[2] = notched;
  }
  error = reference - position;
  b.integrator += error * samplePeriod;
  float estimate = 0;
  for (int i = 0; i < n; ++i) estimate += b.C[i] * b.state[i];
  const bool feedForward = zirReady != 0 && useZIR != 0;
  const float measured = feedForward ? -error : position;
  float next[4];
  for (int row = 0; row < n; ++row) {
    float sum = b.observerGain[row] * (measured - estimate) + b.B[row] * u;
    for (int column = 0; column < n; ++column) sum += b.A[row][column] * b.state[column];
    next[row] = sum;
  }
  for (int i = 0; i < n; ++i) b.state[i] = next[i];
  return notched * b.outputGain;
}

/// Keeps what the safe state starts from: the last drive and a low-passed position.
void COisControllerLoad::TrackSafeState(float drive, float position) {
  safe.lastOutput = drive;
  const float filtered = safe.filter[0] * position + safe.filter[1] * safe.previousPosition -
                         safe.filter[2] * safe.previousFiltered;
  safe.previousPosition = position;
  safe.previousFiltered = filtered;
  safe.estimate = filtered;
}
