// The inner-loop plant-model controller: a three-state compensator on the position error, with
// feed-forward (a reference model, the inverse of the plant closed by the actuator's inner loop,
// and the creep sections) and a disturbance observer from the same plant. The reference is slow
// (70 Hz) for long moves and fast (150 Hz) for short ones.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/feed_forward_design.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"

namespace {

constexpr float kSlowReference = 70.0f;
constexpr float kFastReference = 150.0f;
constexpr float kReferenceZeta = 0.9f;
/// A move longer than this takes the slow reference (position units).
constexpr float kLongMove = 70.0f;
constexpr float kInitialTarget = -200.0f;
/// The creep's and the command's low-pass: static gain 1.
constexpr float kLowPassK = 0.09906318f;
constexpr float kLowPassA = 0.8018736f;

}  // namespace

CApsControllerPositionStabilizationZ7V::CApsControllerPositionStabilizationZ7V() {
  setFFWDLPF(referenceFrequency_, kReferenceZeta);
  creepLowPass_.k = commandLowPass_.k = kLowPassK;
  creepLowPass_.a = commandLowPass_.a = kLowPassA;
  setDOBLPF(kLowPassK, kLowPassA);
  model_.gainScale = 1.0f;
}

void CApsControllerPositionStabilizationZ7V::Take(const sProduct& product) {
  loop_.Take(product.compensator);
  schedule_ = product.schedule;
  innerLoop_ = product.innerLoop;
  reset();
}

void CApsControllerPositionStabilizationZ7V::setFFWDLPF(float f, float zeta) {
  GetPlantRoots(f, 0.5f / zeta, ts_, &referencePoles_);
  aps::SetReferenceFilter(referencePoles_, &reference_);
}

void CApsControllerPositionStabilizationZ7V::setDOBLPF(float k, float a) {
  dobLowPassPoles_ = aps::LowPassPoles(k, a);
}

float CApsControllerPositionStabilizationZ7V::run(float target, float position) {
  return loop_.Step(target, position);
}

void CApsControllerPositionStabilizationZ7V::reset() {
  loop_.ClearStates();
  ResetBiquadFilter(&reference_);
  ResetBicubeFilter(&ffwdInverse_);
  ResetBicubeFilter(&dobInverse_);
  for (sLeadFilter* creep : {&ffwdCreep1_, &ffwdCreep2_, &dobCreep1_, &dobCreep2_}) {
    ResetLeadFilter(creep);
  }
  ResetDOBLPFFilter(&creepLowPass_);
  ResetDOBLPFFilter(&commandLowPass_);
  for (float& r : referenceDelay_) r = 0.0f;
  for (float& c : commandDelay_) c = 0.0f;
  disturbance_ = 0.0f;
  referenceFrequency_ = kSlowReference;
  setFFWDLPF(kSlowReference, kReferenceZeta);
  lastTarget_ = kInitialTarget;
}

void CApsControllerPositionStabilizationZ7V::getInnerLoopParam(sInnerLoopParams* params) {
  if (params != nullptr) *params = innerLoop_;
}

void CApsControllerPositionStabilizationZ7V::setNVMParameters(CNVMAPSControllerParam* params) {
  const float q = params->q;
  const sGainSchedule& s = schedule_;
  float g;
  if (q < s.qLow) {
    g = s.gainLow;
  } else if (q > s.qHigh) {
    g = s.gainHigh;
  } else if (s.qHigh > s.qLow) {
    g = s.gainLow + (q - s.qLow) * (s.gainHigh - s.gainLow) / (s.qHigh - s.qLow);
  } else {
    g = s.gainMid;
  }
  innerLoop_.gain = std::clamp(g, s.gainLow, s.gainHigh);
}

float CApsControllerPositionStabilizationZ7V::getILGain(float) {
  return std::clamp(model_.gainScale * innerLoop_.gain, schedule_.gainLow, schedule_.gainHigh);
}

void CApsControllerPositionStabilizationZ7V::setControlArch(APSControlArchTypes arch) {
  controlArch_ = arch & 15u;
  dobEnabled_ = false;
  ffwdEnabled_ = false;
  switch (controlArch_) {
    case 1:
      dobEnabled_ = true;
      break;
    case 2:
    case 4:
    case 5:
      ffwdEnabled_ = true;
      break;
    case 3:
      if (referenceFrequency_ != kFastReference) {
        referenceFrequency_ = kFastReference;
        setFFWDLPF(kFastReference, kReferenceZeta);
      }
      dobEnabled_ = ffwdEnabled_ = true;
      break;
    default:
      break;
  }
}

void CApsControllerPositionStabilizationZ7V::DesignFeedForward(const idolModel_t& m) {
  sBicubePoles plant;
  GetPlantRootsWithInnerLoop(m.f0, 0.5f / m.zeta, innerLoop_.second, innerLoop_.gain, ts_, &plant);
  aps::updateCombinedPlantLPF(plant, referencePoles_, &ffwdInverse_);
  ffwdCreep1_.k = m.creep1.k;
  ffwdCreep1_.a = m.creep1.a;
  ffwdCreep2_.k = m.creep2.k;
  ffwdCreep2_.a = m.creep2.a;
}

void CApsControllerPositionStabilizationZ7V::DesignObserver(const idolModel_t& m) {
  sBicubePoles plant;
  GetPlantRootsWithInnerLoop(m.f0, 0.5f / m.zeta, innerLoop_.second, innerLoop_.gain, ts_, &plant);
  aps::updateCombinedPlantLPF(plant, dobLowPassPoles_, &dobInverse_);
  dobCreep1_.k = m.creep1.k;
  dobCreep1_.a = m.creep1.a;
  dobCreep2_.k = m.creep2.k;
  dobCreep2_.a = m.creep2.a;
}

void CApsControllerPositionStabilizationZ7V::setPlantModel(idolModel_t* model) {
  model_ = *model;
  DesignFeedForward(model_);
  DesignObserver(model_);
}

void CApsControllerPositionStabilizationZ7V::updatePlantModel(idolModel_t* model) {
  model_ = *model;
  DesignFeedForward(model_);
}

void CApsControllerPositionStabilizationZ7V::setZTarget(float target) {
  const float wanted =
      std::fabs(target - lastTarget_) > kLongMove ? kSlowReference : kFastReference;
  if (wanted != referenceFrequency_) {
    referenceFrequency_ = wanted;
    setFFWDLPF(wanted, kReferenceZeta);
  }
  lastTarget_ = target;
}

bool CApsControllerPositionStabilizationZ7V::queryFFWDEnabled() const { return ffwdEnabled_; }

float CApsControllerPositionStabilizationZ7V::FeedForwardStep(float target) {
  const float r = CalculateBiquadFilter(target, &reference_);
  aps::Shift(referenceDelay_, r);
  return CalculateBicubeFilter(target, &ffwdInverse_) +
         (CalculateLeadFilter(r, &ffwdCreep1_) + CalculateLeadFilter(r, &ffwdCreep2_));
}

float CApsControllerPositionStabilizationZ7V::ObserverCorrection(float position, float command,
                                                                 float feedForward) {
  const float creep =
      CalculateLeadFilter(position, &dobCreep1_) + CalculateLeadFilter(position, &dobCreep2_);
  const float v =
      CalculateBicubeFilter(position, &dobInverse_) + CalculateLpf1Tustin(creep, &creepLowPass_);
  const float w = CalculateLpf1Tustin(command + feedForward, &commandLowPass_);
  aps::Shift(commandDelay_, w);
  disturbance_ = v - commandDelay_[2];
  return disturbance_;
}

float CApsControllerPositionStabilizationZ7V::run(float target, float position,
                                                  float* feedForward) {
  float u = 0.0f;
  float f = 0.0f;
  switch (controlArch_) {
    case 2:
    case 3:
      f = FeedForwardStep(target);
      u = run(referenceDelay_[2], position);
      break;
    case 4:
      f = FeedForwardStep(target);
      break;
    case 5:
      f = target;
      break;
    default:
      u = run(target, position);
      break;
  }
  if (dobEnabled_) u = u - ObserverCorrection(position, u, f);
  *feedForward = f;
  return u;
}
