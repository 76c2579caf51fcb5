// The IDOL plant model: nominal parameters at each calibration end's reference temperature, their
// quadratic temperature laws re-centred there, and the current model for a temperature and a
// target position.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsIDOLModel.h"

#include <algorithm>
#include <cmath>

namespace {

/// Creep quality factor's range without an IDOL calibration.
constexpr double kCreepQLow = 0.65;
constexpr double kCreepQHigh = 1.1;
/// The default reference temperature, and the temperature laws' centre (°C).
constexpr float kDefaultTemperature = 30.0f;
/// A one-end module's weight of end A.
constexpr float kOneEndWeight = 0.9f;

/// The Tustin lead of gain g and time constant τ.
sLeadCoeff Lead(float tau, float gain, float ts) {
  return {2.0f * gain * tau / (2.0f * tau + ts), (2.0f * tau - ts) / (2.0f * tau + ts)};
}

/// The law's value above the nominal one for a step dT.
float Excess(const sIdolTempLaw& law, float dT) { return law.s * (law.c2 * dT * dT + law.c1 * dT); }

}  // namespace

// Version coefficients (c2, c1) of Q, g1 and g2, scales 0: the two-end set is the version's, the
// one-end set the same for all three.
namespace {

constexpr sIdolTempLaw kOneEndG1 = {0.0f, 0.00035985999f, -0.028385f};
constexpr sIdolTempLaw kOneEndG2 = {0.0f, 0.00020883f, -0.017658f};

constexpr CApsIDOLModel::sTempCoefficients Version(sIdolTempLaw q, sIdolTempLaw g1,
                                                   sIdolTempLaw g2) {
  return {.twoEnd = {q, g1, g2}, .oneEnd = {{0.0f, 0.0f, 0.0f}, kOneEndG1, kOneEndG2}};
}

}  // namespace

const CApsIDOLModel::sTempCoefficients CApsIDOLModel::kVersion18 =
    Version({0.0f, 0.0f, 0.0f}, kOneEndG1, kOneEndG2);
const CApsIDOLModel::sTempCoefficients CApsIDOLModel::kVersion19 =
    Version({0.0f, 5.3643042e-05f, 0.015847269f}, {0.0f, 9.0905502e-05f, -0.01374362f},
            {0.0f, 0.00013385181f, -0.01644651f});
const CApsIDOLModel::sTempCoefficients CApsIDOLModel::kVersion20 =
    Version({0.0f, -5.1007552e-05f, 0.0119716f}, {0.0f, 3.100649e-05f, -0.01536034f},
            {0.0f, 5.8389542e-05f, -0.01592012f});

CApsIDOLModel::CApsIDOLModel() {
  base_ = {.f0 = 61.0101204f,
           .zeta = 0.134699002f,
           .tau1 = 0.00188f,
           .gain1 = 1.76705396f,
           .tau2 = 0.0336130001f,
           .gain2 = 0.154756993f,
           .endA = 100.0f,
           .endB = 100.0f};
  model_.creep1 = {1.39582407f, 0.579831958f};
  model_.creep2 = {0.152488694f, 0.970685601f};
}

CApsIDOLModel::CApsIDOLModel(const sTempCoefficients& coefficients) : CApsIDOLModel() {
  coefficients_ = coefficients;
}

void CApsIDOLModel::NominalFromCreep(float tau1, float tau2, float gain1, float gain2, float zeta,
                                     idolTempCompParams_t* end) {
  const sLeadCoeff s1 = Lead(tau1, gain1, ts_);
  const sLeadCoeff s2 = Lead(tau2, gain2, ts_);
  *end = {.Q = 0.5f / zeta, .k1 = s1.k, .k2 = s2.k, .a1 = s1.a, .a2 = s2.a};
}

void CApsIDOLModel::setNVMParameters(CNVMAPSControllerParam* p) {
  // Base resonance and the creep at the reference temperature.
  base_.f0 = p->f0;
  base_.zeta = 0.5f / (3.0f * p->q);
  float tau1, tau2, gain1, gain2, temperature;
  if (p->idolFlag == 0) {
    const float q =
        static_cast<float>(std::clamp(static_cast<double>(p->creepQ), kCreepQLow, kCreepQHigh));
    gain1 = 5.712956f * q - 5.1172104f * q * q + 0.12113388f;
    gain2 = 3.2132232f * q - 2.0058827f * q * q - 1.184482f;
    tau1 = 0.0016649445f;
    tau2 = 0.04386676f;
    temperature = kDefaultTemperature;
  } else {
    float w = kOneEndWeight;
    if (p->secondEndFlag != 0) {
      twoEnd_ = true;
      base_.f0 = p->f0Second;
      base_.zeta = 0.5f / p->qSecond;
      w = 1.0f;
    }
    const auto blend = [w](float a, float b) { return w * a + (1.0f - w) * b; };
    tau1 = blend(p->endA.tau1, p->endB.tau1);
    tau2 = blend(p->endA.tau2, p->endB.tau2);
    gain1 = blend(p->endA.gain1, p->endB.gain1);
    gain2 = blend(p->endA.gain2, p->endB.gain2);
    temperature = blend(p->endA.temperature, p->endB.temperature);
  }
  base_.tau1 = tau1;
  base_.gain1 = gain1;
  base_.tau2 = tau2;
  base_.gain2 = gain2;
  base_.endA = p->endAPosition;
  base_.endB = p->endBPosition;
  model_.f0 = base_.f0;
  model_.zeta = base_.zeta;

  // Nominal ends at their reference temperatures.
  NominalFromCreep(tau1, tau2, gain1, gain2, base_.zeta, &nominalA_);
  model_.creep1 = {nominalA_.k1, nominalA_.a1};
  model_.creep2 = {nominalA_.k2, nominalA_.a2};
  tempCoA_.Tref = temperature;
  if (twoEnd_) {
    NominalFromCreep(p->endB.tau1, p->endB.tau2, p->endB.gain1, p->endB.gain2, base_.zeta,
                     &nominalB_);
    nominalB_.Q = nominalA_.Q;
    tempCoB_.Tref = p->endB.temperature;
  } else {
    nominalB_ = nominalA_;
  }
  currentA_ = nominalA_;
  currentB_ = nominalB_;

  // The base creep is the ends' average; the model's sections follow it.
  base_.tau1 = 0.5f * (p->endA.tau1 + p->endB.tau1);
  base_.gain1 = 0.5f * (p->endA.gain1 + p->endB.gain1);
  base_.tau2 = 0.5f * (p->endA.tau2 + p->endB.tau2);
  base_.gain2 = 0.5f * (p->endA.gain2 + p->endB.gain2);
  model_.creep1 = Lead(base_.tau1, base_.gain1, ts_);
  model_.creep2 = Lead(base_.tau2, base_.gain2, ts_);

  updateIdolTempCoeffs(&tempCoA_, &nominalA_);
  if (twoEnd_) {
    updateIdolTempCoeffs(&tempCoB_, &nominalB_);
  } else {
    tempCoB_ = tempCoA_;
  }
  setTemperature(temperature);
}

void CApsIDOLModel::updateIdolTempCoeffs(idolTempCo_t* tc, idolTempCompParams_t* nominal) {
  const sIdolTempLaw* laws = twoEnd_ ? coefficients_.twoEnd : coefficients_.oneEnd;
  tc->Q = laws[0];
  tc->k1 = laws[1];
  tc->k2 = laws[2];
  const float d0 = tc->Tref - kDefaultTemperature;
  // Each law re-centred at the reference temperature, scaled to the nominal value there.
  const auto centre = [d0](sIdolTempLaw* law, float value) {
    law->s = value / (law->c2 * d0 * d0 + law->c1 * d0 + 1.0f);
    law->c1 = law->c1 + 2.0f * d0 * law->c2;
  };
  if (twoEnd_) centre(&tc->Q, nominal->Q);
  centre(&tc->k1, nominal->k1);
  centre(&tc->k2, nominal->k2);
  // The step to the vertex of the nearer parabola.
  const float vertex1 = std::fmax(-0.5f * tc->k1.c1 / tc->k1.c2, 0.0f);
  const float vertex2 = std::fmax(-0.5f * tc->k2.c1 / tc->k2.c2, 0.0f);
  tc->dTmax = std::fmin(vertex1, vertex2);
}

void CApsIDOLModel::CurrentAt(const idolTempCo_t& tc, const idolTempCompParams_t& nominal,
                              float temperature, idolTempCompParams_t* current) {
  const float dT = std::fmin(temperature - tc.Tref, tc.dTmax);
  current->Q = nominal.Q + Excess(tc.Q, dT);
  current->k1 = nominal.k1 + Excess(tc.k1, dT);
  current->k2 = nominal.k2 + Excess(tc.k2, dT);
  current->a1 = nominal.a1;
  current->a2 = nominal.a2;
}

void CApsIDOLModel::setTemperature(float temperature) {
  CurrentAt(tempCoA_, nominalA_, temperature, &currentA_);
  if (twoEnd_) CurrentAt(tempCoB_, nominalB_, temperature, &currentB_);
}

void CApsIDOLModel::useTemperature(float position, idolModel_t* out) {
  float t = 0.0f;
  if (twoEnd_) {
    t = (position - base_.endA) / (base_.endB - base_.endA);
    if (t < 0.0f) t = 0.0f;
    model_.zeta = 0.5f / currentA_.Q;
  }
  model_.gainScale = currentA_.Q / nominalA_.Q;
  const auto between = [t](float a, float b) { return a + t * (b - a); };
  model_.creep1 = {between(currentA_.k1, currentB_.k1), between(currentA_.a1, currentB_.a1)};
  model_.creep2 = {between(currentA_.k2, currentB_.k2), between(currentA_.a2, currentB_.a2)};
  model_.position = position;
  *out = model_;
}

void CApsIDOLModel::getUpdatedModelCoeff(idolModel_t* out) { *out = model_; }
