// The load-model controller's two optional paths. The feed-forward (zero-inverse reference, "ZIR")
// shapes the reference and adds the plant model's inverse of it to the drive, from the module's
// resonance or from a temperature model of it. The disturbance observer compares the plant's
// inverse applied to the measurement with the drive it was given, and subtracts the low-passed
// difference.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/ois_load_internal.h"

using ois_load::Within;

namespace {
// Prepares and steps the feed-forward and the disturbance observer of one axis. The two initialize
// methods turn the module's data into gains and filter coefficients and set a ready flag last,
// which runBlocks tests before it uses either path. Within a step ShapeReference comes first, as
// it leaves the position, velocity and acceleration that FeedForward sums, and
// RunDisturbanceObserver runs between them. updateTemperatureModel may replace the feed-forward
// gains between steps.
constexpr char kLogSource[] = "q6isp/drivers/LensCtrlDrv/Ois/ois_load_feedforward";
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

void SetLead(sLeadFilter& filter, const sLeadCoeff& coefficients) {
  filter.k = coefficients.k;
  filter.a = coefficients.a;
  // New coefficients reset the filter, so each recomputation of the temperature model also resets
  // the two anti-damping leads.
  ResetLeadFilter(&filter);
}

void AntiDampingLead(sLeadFilter& filter, float rho, float tau, float T) {
  sLeadCoeff coefficients{};
  GetAntidampingLeadFilterCoeffs(rho, tau, T, &coefficients);
  SetLead(filter, coefficients);
}

/// 0 visco-elastic terms disable both leads, 1 keeps only the first.
bool LeadAllowed(int lead, uint32_t terms) { return terms > static_cast<uint32_t>(lead); }

}  // namespace

void COisControllerLoad::initializeZIR(const sNVMUpdateParams* nvm) {
  if (nvm == nullptr) {
    VRN_ERROR("%s: %s: Invalid NULL param", NameGet(), "initializeZIR");
    return;
  }
  const sTilvarZirParams& p = zir.params;
  // A value outside its range, or a NaN, falls back to the observer's; the extension's pair below
  // replaces both.
  float f = Within(nvm->resonanceFrequency, limits.firstFrequency) ? nvm->resonanceFrequency
                                                                   : observer.firstFrequency;
  float q = Within(nvm->qualityFactor, limits.firstQ) ? nvm->qualityFactor : observer.firstQ;
  if (nvm->extensionPresent != 0 && nvm->viscoResonanceFrequency > 0) {
    f = nvm->viscoResonanceFrequency;
    q = nvm->viscoQualityFactor;
  }
  if (InnerLoopModes()) {
    sLeadCoeff lead{};
    GetInvILLeadFilterCoeffs(innerLoop.gain, -innerLoop.second, innerLoopPeriod, samplePeriod,
                             &lead);
    SetLead(zir.leads[2], lead);
  }
  // The count admits leads in order: with a count of 1 just the first can be on. The third also
  // needs an inner-loop mode, the condition under which its coefficients were set above.
  const uint32_t used = std::min<uint32_t>(p.count, 3);
  zir.leadOn[0] = p.lead1 != 0 && LeadAllowed(0, nvm->viscoElasticTerms) && used > 0;
  zir.leadOn[1] = p.lead2 != 0 && LeadAllowed(1, nvm->viscoElasticTerms) && used > 1;
  zir.leadOn[2] = p.innerLoopLead != 0 && InnerLoopModes() && used > 2;

  if (p.temperatureModel == 0) {
    // The inverse of the one-mode plant is p + v / (q w) + a / w^2. For f = 100 and q = 10, w is
    // about 628.3, the velocity gain 1.59e-4 and the acceleration gain 2.53e-6.
    const float w = kTwoPi * f;
    zir.velocityGain = 1 / (q * w);
    zir.accelerationGain = 1 / (w * w);
    AntiDampingLead(zir.leads[0], nvm->viscoRho1, nvm->viscoTau1, samplePeriod);
    AntiDampingLead(zir.leads[1], nvm->viscoRho2, nvm->viscoTau2, samplePeriod);
  } else {
    float* law = zir.params.temperatureLaw;
    const float temperature =
        nvm->viscoElasticTerms != 0 && nvm->viscoTemperature > 0 ? nvm->viscoTemperature : law[22];
    // This clamp must match the one in ComputeTemperatureModel, otherwise the offsets solved here
    // would not cancel there.
    const float dT = std::clamp(temperature, 0.0f, 70.0f) - law[22];
    const float w = kTwoPi * f;
    const float zeta = 1 / (2 * q);
    // Entries 0, 3, 6, 9, 11 and 14 are solved so that the law gives this module's own values at
    // this temperature. With w = 630, law[16] = 600, law[1] = -0.5, law[2] = 0 and dT = 10, law[0]
    // becomes 35, and the model returns 600 + 35 - 5 = 630.
    law[0] = w - law[16] - law[1] * dT - law[2] * dT * dT;
    law[3] = zeta - law[17] - law[4] * dT - law[5] * dT * dT;
    law[6] = nvm->viscoRho1 - law[18] - law[7] * dT - law[8] * dT * dT;
    law[9] = nvm->viscoTau1 - law[19] - law[10] * dT;
    law[11] = nvm->viscoRho2 - law[20] - law[12] * dT - law[13] * dT * dT;
    law[14] = nvm->viscoTau2 - law[21] - law[15] * dT;
    temperatureModelActive = 1;
    ComputeTemperatureModel(temperature);
    zir.lastTemperature = temperature;
  }
  for (int i = 0; i < 2; ++i) {
    sBiquadCoeff coefficients{};
    CopyBiquadCoeffsFromTFNumDen(zir.params.referenceFilter[i].num,
                                 zir.params.referenceFilter[i].den, &coefficients);
    zir.reference[i] = sBiquadFilter{coefficients.b0, coefficients.b1, coefficients.b2,
                                     coefficients.a1, coefficients.a2};
  }
  zir.positionGain = 1.0f;
  zirReady = 1;
}

void COisControllerLoad::ComputeTemperatureModel(float temperature) {
  const float* law = zir.params.temperatureLaw;
  const float dT = std::clamp(temperature, 0.0f, 70.0f) - law[22];
  const float w = law[16] + (law[0] + law[1] * dT + law[2] * dT * dT);
  const float zeta = law[17] + (law[3] + law[4] * dT + law[5] * dT * dT);
  zir.accelerationGain = 1 / (w * w);
  zir.velocityGain = 2 * zeta / w;
  AntiDampingLead(zir.leads[0], law[18] + law[6] + law[7] * dT + law[8] * dT * dT,
                  law[19] + law[9] + law[10] * dT, samplePeriod);
  AntiDampingLead(zir.leads[1], law[20] + law[11] + law[12] * dT + law[13] * dT * dT,
                  law[21] + law[14] + law[15] * dT, samplePeriod);
}

void COisControllerLoad::updateTemperatureModel(float temperature) {
  if (temperatureModelActive == 0) return;
  // The difference is taken from the temperature last computed with, not the last one reported, so
  // slow drift adds up: with a step of 2 and a start at 25, 26 is skipped and 27.5 recomputes.
  if (std::fabs(temperature - zir.lastTemperature) < zir.params.recomputeStep) return;
  ComputeTemperatureModel(temperature);
  zir.lastTemperature = temperature;
}

void COisControllerLoad::initializeDOB(const sNVMUpdateParams* nvm) {
  if (nvm == nullptr) {
    VRN_ERROR("%s: %s: Invalid NULL param", NameGet(), "initializeDOB");
    return;
  }
  sTilvarDobParams& p = dob.params;
  float f = Within(nvm->resonanceFrequency, limits.firstFrequency) ? nvm->resonanceFrequency
                                                                   : observer.firstFrequency;
  float q = Within(nvm->qualityFactor, limits.firstQ) ? nvm->qualityFactor : observer.firstQ;
  // Unlike in initializeZIR, the extension's pair also needs visco-elastic terms to be present.
  if (nvm->extensionPresent != 0 && nvm->viscoElasticTerms != 0 &&
      nvm->viscoResonanceFrequency > 0) {
    f = nvm->viscoResonanceFrequency;
    q = nvm->viscoQualityFactor;
  }
  // The step reads lastOutputs[delay - 1], so the cap keeps it to the last two drives.
  p.delay = std::min<uint32_t>(p.delay, 2);
  dob.leadOn[0] = p.lead1 != 0 && LeadAllowed(0, nvm->viscoElasticTerms);
  dob.leadOn[1] = p.lead2 != 0 && LeadAllowed(1, nvm->viscoElasticTerms);

  GetPlantRootsZOH(f, q, samplePeriod, &dob.plantRoots);
  sBiquadCoeff inverse{};
  GetInvQuadFilterCoeffs(dob.plantRoots, &inverse);
  dob.inversePlant = sBiquadFilter{inverse.b0, inverse.b1, inverse.b2, inverse.a1, inverse.a2};
  // With an inner loop both inverses are prepared, the biquad with a parallel lead and the single
  // cubic, and useInnerLoopLead selects one in the step.
  if (InnerLoopModes()) {
    sLeadCoeff lead{};
    GetInvILLeadFilterCoeffs(innerLoop.gain, -innerLoop.second, innerLoopPeriod, samplePeriod,
                             &lead);
    SetLead(dob.innerLoopLead, lead);
    GetPlantRootsWithInnerLoop(f, q, innerLoop.second, innerLoop.gain, samplePeriod,
                               &dob.plantRootsInnerLoop);
    sBicubeCoeff cubic{};
    GetInvCubicFilterCoeffs(dob.plantRootsInnerLoop, &cubic);
    dob.inversePlantInnerLoop =
        sBicubeFilter{cubic.b0, cubic.b1, cubic.b2, cubic.b3, cubic.a1, cubic.a2, cubic.a3};
  } else {
    p.useInnerLoopLead = 0;
  }
  AntiDampingLead(dob.antiDamping[0], nvm->viscoRho1, nvm->viscoTau1, samplePeriod);
  AntiDampingLead(dob.antiDamping[1], nvm->viscoRho2, nvm->viscoTau2, samplePeriod);
  sLpf1TustinCoeff lowPass{};
  GetFirstOrderLPFTustinFilterCoeffs(p.lowPass[1], p.lowPass[0], samplePeriod, &lowPass);
  dob.lowPass = sLpf1Tustin{lowPass.k, lowPass.a};
  dobReady = 1;
}

/// The reference through the slew limit and the biquad of the motion rate, with its position,
/// velocity and acceleration from the filter's last outputs.
void COisControllerLoad::ShapeReference(float reference) {
  if (zir.params.slewLimitEnable != 0) {
    // The first reference is taken whole, so the limiter does not ramp up from an old value.
    if (zir.slewStarted == 0) {
      zir.slewReference = reference;
      zir.slewStarted = 1;
    } else {
      // With slewLimit = 2 a jump from 0 to 1000 passes as 512 in the first step and 1000 in the
      // second.
      const float limit = 256.0f * zir.params.slewLimit;
      zir.slewReference += std::clamp(reference - zir.slewReference, -limit, limit);
    }
    reference = zir.slewReference;
  }
  sBiquadFilter& used = zir.reference[motionRate != kAopMotionRateDefault ? 1 : 0];
  sBiquadFilter& other = zir.reference[motionRate != kAopMotionRateDefault ? 0 : 1];
  // Both outputs are read before the filter runs, because the call shifts them.
  const float y1 = used.y1;
  const float y2 = used.y2;
  const float y = CalculateBiquadFilter(reference, &used);
  // The filter not in use follows the same reference, so a change of motion rate finds its states
  // up to date.
  CalculateBiquadFilter(reference, &other);
  const float fs = sampleRate;
  // Position is the middle of three outputs, so that it, the mean slope and the second difference
  // belong to the same instant. With outputs 0, 1, 4 and fs = 10, p is 1, velocity 20 and
  // acceleration 200.
  zir.p = y1;
  zir.velocity = (fs * (y1 - y2) + fs * (y - y1)) / 2;
  zir.acceleration = fs * (fs * (y - y1) - fs * (y1 - y2));
}

float COisControllerLoad::RunDisturbanceObserver(float input, float u) {
  float inverse = dob.params.useInnerLoopLead != 0
                      ? CalculateBiquadFilter(input, &dob.inversePlant) +
                            CalculateLeadFilter(input, &dob.innerLoopLead)
                      : CalculateBicubeFilter(input, &dob.inversePlantInnerLoop);
  for (int i = 0; i < 2; ++i) {
    if (dob.leadOn[i] != 0) inverse += CalculateLeadFilter(input, &dob.antiDamping[i]);
  }
  // A delay of 0 compares with this step's feedback drive; 1 and 2 take the full drives of one and
  // two steps ago, as runBlocks shifts them in after this call.
  const float delayed = dob.params.delay == 0 ? u : dob.lastOutputs[dob.params.delay - 1];
  dob.estimate = CalculateLpf1Tustin(inverse - delayed, &dob.lowPass);
  return dob.estimate;
}

float COisControllerLoad::FeedForward() {
  float sum = zir.positionGain * zir.p + zir.velocityGain * zir.velocity +
              zir.accelerationGain * zir.acceleration;
  for (int i = 0; i < 3; ++i) {
    if (zir.leadOn[i] != 0) sum += CalculateLeadFilter(zir.p, &zir.leads[i]);
  }
  return zir.params.gain * sum;
}
