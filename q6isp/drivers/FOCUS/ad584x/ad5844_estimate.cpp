// The AD5844's focus position estimate: the coils' fields taken out of the sensor's half-sum,
// the learnt offsets, temperature drift, the quadratic and straight-line models; the injected
// readings and offset re-learning of the calibration; and the end-stop clamp.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/ad584x_frame.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace {
// Fixed point with 8 fraction bits: 1.5 becomes 384. Values out of range saturate.
int32_t Q8(float value) { return base::SaturateCast<int32_t>(value * 256.0f); }
}  // namespace

using namespace q6isp::focus;

// Collects the coupling terms, fetches the sensor pair, runs the estimate and records the
// intermediate values in sample_. A null out still updates all the state, which the calibration
// code relies on.
void CAutoFocusAD5844::APSDeltaGetPosition(int* out, int stabX, int stabY, float, bool read,
                                           bool model) {
  ad584x::CoilTerms terms;
  // When this is off the terms keep their defaults, and sample words 0 and 1 keep the values of
  // the previous call.
  if (focus_.stabiliserInteractionOn) {
    terms.stabiliserPosition = ApsDeltaGetOisPositionInterOffset(
        static_cast<float>(stabX) / 256.0f, static_cast<float>(stabY) / 256.0f, true);
    const q6isp::sApsOisInteraction& wide = aps_.oisInterWide;
    terms.stabiliserDrive = wide.ois_inter_b1 * oisRaw_[0] + wide.ois_inter_b2 * oisRaw_[1];
    sample_.word[0] = stabiliserPositionInteraction_;
    sample_.word[1] = Q8(terms.stabiliserDrive);
  }
  if (focus_.selfCouplingOn) {
    // Passing true lets this call also refresh the coefficient in the chip.
    terms.selfCoupling = ApsDeltaGetSelfAFInterOffset(focus_.lastDrive, focus_.effectiveLimits[0],
                                                      focus_.effectiveLimits[1], true);
  }
  sample_.word[13] = 0;
  sample_.word[12] = Q8(terms.selfCoupling);
  GetOLTargetPosition(focus_.lastDrive, &focus_.olEstimate, focus_.currentGravityZ);
  sample_.word[5] = focus_.olEstimate;
  sample_.word[6] = Q8(focus_.currentGravityZ);

  short a = 0, b = 0;
  (void)OisGetRawSensorMeasurement(nullptr, nullptr, read, &a, &b);
  // An injected model reading (read false, model true) bypasses the inner loop, because its
  // samples do not come from the running loop.
  const ad584x::InnerLoopReading loop{.used = focusLoopClosed_ && (read || !model),
                                      .scale = static_cast<int32_t>(focus_.innerLoopScale)};
  // The learnt offset has to be in place before Estimate runs.
  estimate_.SetOffsetEstimate(focus_.offsetEstimate, focus_.useOffsetEstimate);
  estimate_.Estimate(a, b, temperature, terms, loop);
  for (size_t w : {4u, 7u, 8u, 9u, 10u, 11u}) sample_.word[w] = estimate_.samples()[w];
  focus_.hybridPosition = estimate_.feedbackPosition();
  // Ties the stored position to the drive it was estimated at.
  focus_.estimateDrive = focus_.lastDrive;
  if (out != nullptr) *out = estimate_.apsPosition();
}

// Returns the coefficient times the drive. If the chip does its own correction, the coefficient is
// also written there.
float CAutoFocusAD5844::ApsDeltaGetSelfAFInterOffset(float drive, float lower, float upper,
                                                     bool write) {
  const float k = ad584x::SelfCouplingCoefficient(estimate_.model(), drive, lower, upper);
  if (write && aps_.selfCouplingInChip != 0) {
    // The coefficient is scaled by 4096 in all, so 0.125 is sent as 512.
    const int16_t value = static_cast<int16_t>(base::SaturateCast<int32_t>(2.0f * k * 2048.0f));
    // The estimate calls this each time the correction is on, so comparing with the last word
    // keeps repeated values off the bus.
    if (value != loopWords_.selfCoupling) {
      loopWords_.selfCoupling = value;
      (void)Stage(ad584x::reg::kSelfCoupling, static_cast<uint16_t>(value));
      (void)Send();
    }
  }
  return k * drive;
}

// Computes the same product as the estimate's term, but asks for the limits afresh and writes
// nothing to the chip.
float CAutoFocusAD5844::ApsBzCorrection(float drive) {
  // A module in neither list keeps the stored limits.
  float lower = focus_.selfLimits[0], upper = focus_.selfLimits[1];
  UpdateBzLimits(&lower, &upper);
  return ad584x::SelfCouplingCoefficient(estimate_.model(), drive, lower, upper) * drive;
}

// Encodes the pair into the sample frame as if the sensor had delivered it, ready for an estimate
// with read set to false.
void CAutoFocusAD5844::SetAPSRaw(short a, short b, float temperatureC) {
  ad584x::EncodeSensorSamples({frame_.data(), frame_.size()}, a, b);
  TemperatureSet(temperatureC);
}

// Changes the recorded drive without a bus write. Estimates use it at once, and ApsDACWrite will
// judge later drives against it.
void CAutoFocusAD5844::ApsSetRawActuatorValueManual(short drive) {
  focus_.lastDrive = static_cast<int16_t>(std::clamp<int>(drive, -1023, 1023));
}

// Relearns the end-stop offset as the difference between the new reading and the calibrated stop
// reading, both in corrected counts. Learnt offsets and the stabiliser neutral are zeroed
// meanwhile and restored at the end.
void CAutoFocusAD5844::SetRecalibratedApsRawOffsetValue(short a, short b, float temperatureC,
                                                        short drive, int stabX, int stabY,
                                                        bool keepSysCfg) {
  focus_.sysOffsetW = a;
  focus_.sysOffsetE = b;
  focus_.sysSensorTemp = temperatureC;
  const float savedOe = focus_.offsetEstimate, savedSecond = focus_.secondOffset;
  focus_.offsetEstimate = focus_.secondOffset = 0.0f;
  focus_.stabiliserInteractionOn = stabX != 0 || stabY != 0;
  const std::array<float, 2> savedNeutral = oisNeutral_;
  oisNeutral_ = {};
  // The reference is taken without self-coupling; the correction comes back for the new reading,
  // which was made at a real drive.
  focus_.selfCouplingOn = false;
  RunHalfSumReading(aps_.endstop_MI_Delta, aps_.endstop_APS_Delta_temp, StopReadingWithDrive());
  const float reference = estimate_.lastCorrectedCounts();
  estimate_.SetResult(reference, 0, estimate_.linearPosition());  // APS position 0
  focus_.selfCouplingOn = true;
  SetAPSRaw(a, b, temperatureC);
  // Set before the estimate, which takes the self-coupling drive from lastDrive. The value stays
  // in place afterwards.
  focus_.lastDrive = drive;
  APSDeltaGetPosition(nullptr, stabX, stabY, 0.0f, false, true);
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = true;
  focus_.usingRawOffset = true;
  // A new reading of 210 against a reference of 180 gives an offset of 30 counts.
  const float offset = estimate_.lastCorrectedCounts() - reference;
  estimate_.SetEndstopOffset(offset);
  // Becomes the baseline that ApsGetZOffsetEstBesc subtracts for its third result.
  if (keepSysCfg) focus_.sysCfgOffset = offset;
  oisNeutral_ = savedNeutral;
  focus_.offsetEstimate = savedOe;
  focus_.secondOffset = savedSecond;
}

// The offset is stored in sensor counts, so the position is divided by the model's slope: 30 at a
// slope of 1.5 is 20 counts.
void CAutoFocusAD5844::ApsSetZOffsetEst(float z) {
  focus_.offsetEstimate = ad584x::QuotientOrZero(z, float{aps_.APS_Lin_C1});
}

void CAutoFocusAD5844::ApsGetZOffsetEst(float* a, float* b, float* c) const {
  const float base = focus_.useOffsetEstimate ? focus_.offsetEstimate * aps_.APS_Lin_C1 : 0.0f;
  float besc[3];
  ApsGetZOffsetEstBesc(&besc[0], &besc[1], &besc[2]);
  if (a != nullptr) *a = base + besc[0];
  if (b != nullptr) *b = base + besc[1];
  if (c != nullptr) *c = base + besc[2];
}

// Converts count offsets to position with the slope. With bottom stop 10, end stop 30, baseline 25
// and slope 2, the results are 80, 20 and 30.
void CAutoFocusAD5844::ApsGetZOffsetEstBesc(float* total, float* stopOnly,
                                            float* sysCfgRelative) const {
  const float l1 = aps_.APS_Lin_C1;
  const float bs = estimate_.bottomStopOffset();
  const float e = estimate_.endstopOffset();
  if (total != nullptr) *total = (bs + e) * l1;
  if (stopOnly != nullptr) *stopOnly = bs * l1;
  if (sysCfgRelative != nullptr) *sysCfgRelative = (bs + e - focus_.sysCfgOffset) * l1;
}

void CAutoFocusAD5844::ApsSetZOffsetBottomStop(float z) {
  SetBottomStopOffset(z, BottomStopReference(aps_.stopSelector != 0));
}

// Gives the expected stop position: the modelled stop when no face data is flagged, otherwise a
// mix of the face-up and face-down values.
float CAutoFocusAD5844::BottomStopReference(bool top) const {
  if (aps_.facePositionFlag == 0) {
    return static_cast<float>(top ? focus_.stopPositions[1] : focus_.stopPositions[0]) / 256.0f;
  }
  // Without a gravity reading the midpoint is used, the same as g = 0.
  if (!focus_.gravityKnown) return (focus_.bottomZLinFaceUp + focus_.bottomZLinFaceDown) / 2;
  const float g = focus_.currentGravityZ;
  // With -30 face up and -50 face down, g = 0.5 gives -35.
  return focus_.bottomZLinFaceUp * (g + 1) / 2 + focus_.bottomZLinFaceDown * (1 - g) / 2;
}

void CAutoFocusAD5844::SetBottomStopOffset(float z, float reference) {
  focus_.bottomStopEstimateValid = true;
  estimate_.SetBottomStopOffset(ad584x::QuotientOrZero(z - reference, float{aps_.APS_Lin_C1}));
}

// Reports the drive at the selected stop and one near it, both shifted for gravity. The return
// value is 1 when the shift came from a known gravity and 0 when it was assumed from swap.
int CAutoFocusAD5844::ApsGetBzNearEndStop(short* nearDrive, short* stopDrive, bool swap) {
  const bool top = aps_.stopSelector != 0;
  const int16_t stop = top ? aps_.Top_endStop_DAC : aps_.Bottom_endStop_DAC;
  const int16_t linear = top ? aps_.linear_Top_Delta_DAC : aps_.linear_Bottom_Delta_DAC;
  float offset = 0.0f;
  if (focus_.gravityKnown) {
    offset = focus_.gravityDriveSpan * (1 - focus_.currentGravityZ) * 0.5f;
  } else if (swap != top) {
    offset = focus_.gravityDriveSpan;
  }
  const int32_t s = base::SaturateCast<int32_t>(offset + stop);
  int32_t n = base::SaturateCast<int32_t>(offset + linear);
  // Brings the near drive to within 30 counts of the stop, or leaves it beyond. For a bottom stop
  // at -500 and a linear end at -420, the result is -470.
  n = top ? std::max(n, s - 30) : std::min(n, s + 30);
  if (stopDrive != nullptr) *stopDrive = static_cast<short>(s);
  if (nearDrive != nullptr) *nearDrive = static_cast<short>(n);
  return focus_.gravityKnown ? 1 : 0;
}

void CAutoFocusAD5844::APSDeltaGetTempCorrZ(int* out) {
  *out = Q8(estimate_.lastCorrectedCounts());
}

// The position is signed, so a negative one comes back in two's complement and must be cast back
// by the caller.
uint32_t CAutoFocusAD5844::APSGetLastZFeedbackValue() {
  return static_cast<uint32_t>(focus_.useHybrid ? focus_.hybridPosition
                                                : estimate_.linearPosition());
}

void CAutoFocusAD5844::setEndStopClampFlag(int mode) {
  clamp_.SetMode(mode);
  CLogger::Print("the new clamping mode is %d \n", mode);
}

// Limits the target and, when the clamp calls for a different gain, writes it to the chip before
// handing the target back.
void CAutoFocusAD5844::APSEndStopClampCompute(int target, int measured, int* out) {
  const closed_loop::CEndStopClamp::Output result = clamp_.Compute(target, measured);
  if (result.gainRegister) {
    const uint32_t gain = *result.gainRegister;
    const uint32_t second = loopFocus_.secondRegister();
    // Packs two 19-bit values: the upper 16 bits of each get a word, and the low three bits share
    // the last. Gain 0x12345 gives 0x2468 and 0xA000 in the third word.
    const uint16_t words[3] = {static_cast<uint16_t>(gain >> 3), static_cast<uint16_t>(second >> 3),
                               static_cast<uint16_t>((gain & 7) << 13 | (second & 7) << 5)};
    // High byte first, in one six-byte transfer that carries both values.
    const uint8_t bytes[6] = {uint8_t(words[0] >> 8), uint8_t(words[0]),
                              uint8_t(words[1] >> 8), uint8_t(words[1]),
                              uint8_t(words[2] >> 8), uint8_t(words[2])};
    focus_.gainRegister = gain;
    (void)WriteRegister(*busController, registerAddress_, ad584x::reg::kInnerLoopGain, bytes, 6);
  }
  *out = result.target;
}

int CAutoFocusAD5844::ApsBottomEndStopClampGet() { return clamp_.bottomEndStop(); }
int CAutoFocusAD5844::ApsTopEndStopClampGet() { return clamp_.topEndStop(); }
