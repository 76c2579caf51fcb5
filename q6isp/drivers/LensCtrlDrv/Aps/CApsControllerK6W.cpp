// The scheduled observer controller with feed-forward (a reference model and the inverse plant)
// and a disturbance observer, switched by the control architecture. Gravity is stored but its
// step feeds 0 as the third input.
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/feed_forward_design.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"

namespace {

/// The reference model: an 80 Hz resonance of damping 0.9 by zero-order hold.
constexpr float kReferenceF = 80.0f;
constexpr float kReferenceZeta = 0.9f;
/// The observer's and the command's low-pass, k = 1 − a (static gain 2).
constexpr float kLowPassK = 0.19812636f;
constexpr float kLowPassA = 0.8018736f;

}  // namespace

CApsControllerPositionStabilizationK6W::CApsControllerPositionStabilizationK6W() {
  setFFWDLPF(kReferenceF, kReferenceZeta);
  setDOBLPF(kLowPassK, kLowPassA);
  commandLowPass_.k = kLowPassK;
  commandLowPass_.a = kLowPassA;
  reset();
}

void CApsControllerPositionStabilizationK6W::setFFWDLPF(float f, float zeta) {
  GetPlantRootsZOH(f, 0.5f / zeta, ts_, &referencePoles_);
  aps::SetReferenceFilter(referencePoles_, &reference_);
}

void CApsControllerPositionStabilizationK6W::setDOBLPF(float k, float a) {
  dobLowPassPoles_ = aps::LowPassPoles(k, a);
}

float CApsControllerPositionStabilizationK6W::run(float target, float position) {
  return core_.StepWithFeedThrough(target, position, d_);
}

void CApsControllerPositionStabilizationK6W::reset() {
  core_.ClearStates();
  ResetBiquadFilter(&reference_);
  ResetBicubeFilter(&ffwdInverse_);
  ResetBicubeFilter(&dobInverse_);
  ResetDOBLPFFilter(&commandLowPass_);
  for (float& r : referenceDelay_) r = 0.0f;
  for (float& c : commandDelay_) c = 0.0f;
  disturbance_ = 0.0f;
}

void CApsControllerPositionStabilizationK6W::setF0(float f0) {
  d_[0] = d_[1] = 0.0f;
  core_.Schedule(f0);
}

void CApsControllerPositionStabilizationK6W::setGravity(float g) { core_.SetGravity(g); }

void CApsControllerPositionStabilizationK6W::setGravitySag(float sag) { core_.SetGravitySag(sag); }

void CApsControllerPositionStabilizationK6W::setNVMParameters(CNVMAPSControllerParam* params) {
  sBiquadPoles plant;
  GetPlantRootsZOH(params->f0, params->q, ts_, &plant);
  aps::updateCombinedPlantLPF(plant, referencePoles_, &ffwdInverse_);
  aps::updateCombinedPlantLPF(plant, dobLowPassPoles_, &dobInverse_);
}

void CApsControllerPositionStabilizationK6W::setControlArch(APSControlArchTypes arch) {
  controlArch_ = arch & 15u;
  dobEnabled_ = controlArch_ == 1 || controlArch_ == 3;
  ffwdEnabled_ = controlArch_ == 2 || controlArch_ == 3 || controlArch_ == 4 || controlArch_ == 5;
}

bool CApsControllerPositionStabilizationK6W::queryFFWDEnabled() const { return ffwdEnabled_; }

float CApsControllerPositionStabilizationK6W::run(float target, float position,
                                                  float* feedForward) {
  float u = 0.0f;
  float f = 0.0f;
  switch (controlArch_) {
    case 2:
    case 3:
    case 4: {
      const float r = CalculateBiquadFilter(target, &reference_);
      aps::Shift(referenceDelay_, r);
      f = CalculateBicubeFilter(target, &ffwdInverse_);
      // Feedback on the reference of the previous sample; none in architecture 4.
      if (controlArch_ != 4) u = run(referenceDelay_[1], position);
      break;
    }
    case 5:
      f = target;
      break;
    default:
      u = run(target, position);
      break;
  }
  if (dobEnabled_) {
    const float v = CalculateBicubeFilter(position, &dobInverse_);
    const float w = CalculateLpf1Tustin(u + f, &commandLowPass_);
    aps::Shift(commandDelay_, w);
    disturbance_ = v - commandDelay_[2];
    u = u - disturbance_;
  }
  *feedForward = f;
  return u;
}
