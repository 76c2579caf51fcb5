// Adapting a loaded parameter set to the module's calibration. Each modal value has a mode that
// says where its new value comes from; a value outside the bin's limits, or an unknown mode,
// keeps the set's value, clears the applied mode and raises the value's status flag. In the sets
// with an inner loop, the inner-loop modes replace the plain first-mode ones: they compare the
// calibration itself with the limits and write a quadratic law or the pole identified from the
// plant with inner loop.
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/ois_load_internal.h"

using ois_load::Within;

namespace {

// Replaces the set's modal frequencies and quality factors with values derived from the module's
// calibration record, then rebuilds the controller once if anything was accepted.
// updateControlParamsWithNVM runs only in the configured state, estimates the slowest plant pole
// and passes it to the first-mode steps. Each Adapt method picks a source by mode, checks limits,
// writes its value and returns whether it did. The order matters: the second quality factor may
// use the second frequency just adapted, and the step without inner loop needs the verdict of
// AdaptFirstQ.
float Linear(const float (&pair)[2], float value) { return pair[0] + pair[1] * value; }

// A law of {1, 2, 3} at 2 gives 1 + 4 + 12 = 17.
float Quadratic(const float (&law)[3], float value) {
  return law[0] + law[1] * value + law[2] * value * value;
}

/// The continuous frequency and quality factor of the slowest discrete pole.
void DominantPole(const sBicubePoles& roots, float T, float& f, float& q) {
  // The pole with the largest magnitude decays slowest, so 0.99 is chosen over 0.9; on a tie the
  // earlier root stays.
  int slowest = 0;
  for (int i = 1; i < 3; ++i) {
    if (roots.pole[i].GetAbs() > roots.pole[slowest].GetAbs()) slowest = i;
  }
  CComplex continuous;
  GetAnalogFromDiscreteComplex(roots.pole[slowest], T, &continuous);
  GetFandQFromContinuousPole(continuous, &f, &q);
}

}  // namespace

void COisControllerLoad::updateControlParamsWithNVM(const sNVMUpdateParams* nvm) {
  // In any other state the call leaves only a flag behind and changes no parameter.
  if (state != kConfigured) {
    callFlags |= kCallAdaptRefused;
    return;
  }
  if (zir.params.enable != 0) {
    initializeZIR(nvm);
    useRunBlocks = 1;
  }
  if (dob.params.enable != 0) {
    initializeDOB(nvm);
    useRunBlocks = 1;
  }
  // Without a record the initialisations have said so; there is nothing to adapt to.
  if (nvm == nullptr) return;
  // DominantPole below reads dob.plantRootsInnerLoop whether or not the dob is enabled, so the
  // roots are computed here when it is off.
  if (dob.params.enable == 0) {
    GetPlantRootsWithInnerLoop(nvm->resonanceFrequency, nvm->qualityFactor, innerLoop.second,
                               innerLoop.gain, samplePeriod, &dob.plantRootsInnerLoop);
  }
  float fEstimate = 0;
  float qEstimate = 0;
  DominantPole(dob.plantRootsInnerLoop, samplePeriod, fEstimate, qEstimate);
  const float f = nvm->resonanceFrequency;
  const float q = nvm->qualityFactor;
  // For a calibrated 100 the estimate must lie strictly between 90 and 130, and its quality factor
  // between 0.3 and the calibrated one.
  const bool plausible =
      0.9f * f < fEstimate && fEstimate < 1.3f * f && 0.3f < qEstimate && qEstimate < q;
  // An implausible pole does not stop the adaptation; inner-loop mode 2 then uses the quadratic
  // law.
  if (!plausible) statusFlags |= kStatusImplausiblePole;

  bool changed = AdaptFirstFrequency(*nvm, plausible, fEstimate);
  bool firstQKnown = false;
  // The |= form calls every step, where || would skip the rest after the first success.
  changed |= AdaptFirstQ(*nvm, plausible, qEstimate, firstQKnown);
  changed |= AdaptSecondFrequency(*nvm);
  changed |= AdaptSecondQ(*nvm);
  changed |= AdaptQWithoutInnerLoop(*nvm, firstQKnown);
  // One rebuild after all steps keeps the matrices from mixing old and new modal values.
  if (changed) {
    computeControllerMatrices();
    adapted = 1;
  }
}

bool COisControllerLoad::AdaptFirstFrequency(const sNVMUpdateParams& nvm, bool plausible,
                                             float fEstimate) {
  const float f = nvm.resonanceFrequency;
  // An inner-loop mode of 0 hands the choice back to the plain first-mode setting.
  const bool inner = InnerLoopModes() && modes.innerLoopFrequency != 0;
  const int32_t mode = inner ? modes.innerLoopFrequency : modes.firstFrequency;
  float value = 0;
  switch (mode) {
    case 0:
      return false;
    case 1:
      value = inner ? Quadratic(adaptation.innerLoopFrequency, f) : f;
      break;
    case 2:
      value = inner ? (plausible ? fEstimate : Quadratic(adaptation.innerLoopFrequency, f))
                    : Linear(adaptation.firstFrequency, f);
      break;
    default:
      statusFlags |= kStatusFirstFrequencyMode;
      (inner ? appliedModes.innerLoopFrequency : appliedModes.firstFrequency) = 0;
      return false;
  }
  int32_t& applied = inner ? appliedModes.innerLoopFrequency : appliedModes.firstFrequency;
  // With inner loop the limits apply to the calibrated frequency, not to the value about to be
  // written.
  if (!Within(inner ? f : value, limits.firstFrequency)) {
    statusFlags |= kStatusFirstFrequencyRange;
    applied = 0;
    return false;
  }
  observer.firstFrequency = value;
  // An inner-loop value describes the plant with its loop closed, so it must not reach the model
  // without inner loop, from which the safe state's matrices are built.
  if (!inner) withoutInnerLoop.firstFrequency = value;
  applied = mode;
  return true;
}

bool COisControllerLoad::AdaptFirstQ(const sNVMUpdateParams& nvm, bool plausible, float qEstimate,
                                     bool& known) {
  const float q = nvm.qualityFactor;
  const bool inner = InnerLoopModes() && modes.innerLoopQ != 0;
  const int32_t mode = inner ? modes.innerLoopQ : modes.firstQ;
  int32_t& applied = inner ? appliedModes.innerLoopQ : appliedModes.firstQ;
  float value = 0;
  // Stays true for mode 0 and for a range refusal; only an unknown mode clears it, which also
  // stops AdaptQWithoutInnerLoop.
  known = true;
  if (mode == 0) return false;
  if (mode == 1) {
    value = inner ? Quadratic(adaptation.innerLoopQ, q) : q;
  } else if (mode == 2 && inner) {
    value = plausible ? qEstimate : Quadratic(adaptation.innerLoopQ, q);
  } else if (mode == 3) {
    value = Linear(adaptation.firstQ, q);
  } else {
    known = false;
    statusFlags |= kStatusFirstQMode;
    applied = 0;
    return false;
  }
  if (!Within(inner ? q : value, limits.firstQ)) {
    statusFlags |= kStatusFirstQRange;
    applied = 0;
    return false;
  }
  observer.firstQ = value;
  applied = mode;
  return true;
}

bool COisControllerLoad::AdaptSecondFrequency(const sNVMUpdateParams& nvm) {
  float value = 0;
  switch (modes.secondFrequency) {
    case 0:
      return false;
    case 1:
      value = nvm.secondFrequency;
      break;
    case 2:
      value = Linear(adaptation.secondFrequency, nvm.secondFrequency);
      break;
    // Mode 4 reads the record's other second frequency, while mode 3 is unknown here and is
    // refused.
    case 4:
      value = Linear(adaptation.otherSecondFrequency, nvm.otherSecondFrequency);
      break;
    default:
      statusFlags |= kStatusSecondFrequencyMode;
      appliedModes.secondFrequency = 0;
      return false;
  }
  if (!Within(value, limits.secondFrequency)) {
    statusFlags |= kStatusSecondFrequencyRange;
    appliedModes.secondFrequency = 0;
    return false;
  }
  // Mode 6 of AdaptSecondQ reads this value, so it has to be written first.
  observer.secondFrequency = value;
  appliedModes.secondFrequency = modes.secondFrequency;
  return true;
}

bool COisControllerLoad::AdaptSecondQ(const sNVMUpdateParams& nvm) {
  float value = 0;
  switch (modes.secondQ) {
    case 0:
      return false;
    case 1:
      value = nvm.secondQualityFactor;
      break;
    case 3:
      value = Linear(adaptation.secondQ, nvm.secondQualityFactor);
      break;
    case 5:
      value = Linear(adaptation.otherSecondQ, nvm.otherSecondQualityFactor);
      break;
    case 6:
      // A power law of the frequency: {-1, 0.5} at 400 gives 0.1 * 20 = 2. If the second frequency
      // was not adapted, the value already in the observer is used.
      value = std::pow(10.0f, adaptation.powerLaw[0]) *
              std::pow(observer.secondFrequency, adaptation.powerLaw[1]);
      break;
    default:
      statusFlags |= kStatusSecondQMode;
      appliedModes.secondQ = 0;
      return false;
  }
  if (!Within(value, limits.secondQ)) {
    statusFlags |= kStatusSecondQRange;
    appliedModes.secondQ = 0;
    return false;
  }
  observer.secondQ = value;
  appliedModes.secondQ = modes.secondQ;
  return true;
}

bool COisControllerLoad::AdaptQWithoutInnerLoop(const sNVMUpdateParams& nvm, bool firstQKnown) {
  // No status flag is needed here, because AdaptFirstQ raised it when it met the unknown mode.
  if (!firstQKnown) {
    appliedModes.qWithoutInnerLoop = 0;
    return false;
  }
  const float q = nvm.qualityFactor;
  float value = 0;
  switch (modes.qWithoutInnerLoop) {
    case 0:
      return false;
    case 1:
      value = q;
      break;
    case 3:
      value = Linear(adaptation.firstQ, q);
      break;
    default:
      statusFlags |= kStatusFirstQMode;
      appliedModes.qWithoutInnerLoop = 0;
      return false;
  }
  // This value shares the first mode's limits and status flags, so a raised flag alone does not
  // tell which of the two steps refused.
  if (!Within(value, limits.firstQ)) {
    statusFlags |= kStatusFirstQRange;
    appliedModes.qWithoutInnerLoop = 0;
    return false;
  }
  withoutInnerLoop.firstQ = value;
  appliedModes.qWithoutInnerLoop = modes.qWithoutInnerLoop;
  return true;
}
