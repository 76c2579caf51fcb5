// The ROHM64305's calibration: the record becomes the current-to-position model of the coil, the
// linear ranges of the model and of the sensor, the neutral position, the sag, the sensor's
// end-stop offset and the focus offset; and the thin-lens optics over the lens position. The steps
// evaluate calibration readings through the estimator itself (its own slots), so the model they
// derive is the one the estimate will use.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/closed_loop/thin_lens.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"

namespace {

constexpr float kQ8 = 256.0F;
constexpr uint8_t kLowCurrentBuild = 0x30;
constexpr uint8_t kOldLinearBuild = 0x40;
constexpr float kBaseMaPerCode = 0.13678553F;  // 280 / 2047
constexpr float kGcolMargin = 6400.0F;         // 25 µm
constexpr float kTopStopMarginUm = 10.0F;
constexpr float kBottomStopMarginUm = 15.0F;
constexpr int32_t kHighestLinearBottom = 11520;  // 45 µm
constexpr float kLinearMargin = 6400.0F;
constexpr float kBottomLaserMargin = 3840.0F;
constexpr float kTopLaserMargin = 2560.0F;
constexpr int32_t kDefaultSag = 8960;  // 70 µm x 128
constexpr int32_t kNominalEfl = 432537;
constexpr int32_t kRecalibrationReplaces = 256000;  // 1000 µm

namespace option {
constexpr uint8_t kEndStopByDrive = 1 << 0;  // clear: recalibrate the end stop at the drives
constexpr uint8_t kDriveAtStop = 1 << 4;     // clear: calibration drives the two-value mean
constexpr uint8_t kLensControlFlags = 1 << 6;
}  // namespace option

// The estimator halves the difference of the two sensor words, so a reading is loaded doubled
// beside a zero: 300 goes in as 600 and comes out as (600 - 0) / 2 = 300. This holds from -16384
// to 16383, where the double still fits 16 bits.
int16_t Doubled(int16_t reading) { return static_cast<int16_t>(reading * 2); }

}  // namespace

// Runs a calibration reading through the estimator as if it were the current frame. It overwrites
// rawSensor, apsZ and linearZ, so a live estimate does not survive the call. What comes off for
// the coil depends on couplingEnabled and lastWrittenDAC at that moment.
CAutoFocusROHM64305::Evaluation CAutoFocusROHM64305::Evaluate(int16_t reading, float t) {
  SetAPSRaw(reading, 0, t);
  int z = 0;
  // The call must stay unforced: a forced estimate reads a frame from the sensor and would replace
  // the reading just loaded.
  APSDeltaGetPosition(&z, 0, 0, 0.0F, false, false);
  return {.polynomial = z, .linear = static_cast<int32_t>(linearZ)};
}

void CAutoFocusROHM64305::TakeRecordSettings() {
  const sApsCalData& c = calibration;
  // Builds below 0x30 spread 2047 codes over 245 mA, the others over 280 mA, so 100 mA is about
  // 836 codes on the first and 731 on the second.
  const bool lowCurrent = c.cameraBuild < kLowCurrentBuild;
  codesPerMa = lowCurrent ? 2047.0F / 245.0F : 2047.0F / 280.0F;
  maPerCode = lowCurrent ? 245.0F / 2047.0F : 280.0F / 2047.0F;
  const uint8_t second = c.optionByte2;
  // Set when the two lowest bits are equal: 00 and 11 give 1, 01 and 10 give 0.
  option2Flag = !(((second >> 0) ^ (second >> 1)) & 1);
  // The chip's register values lie in the five words after the controller versions.
  currentBiasReg = c.moduleIdA;
  offsetReg = c.moduleIdB;
  offsetRegC = c.moduleIdC;
  gainReg = c.moduleIdD;
  eflTemperatureCoefficient = c.EFL_Model_Temp_COE;
  if ((c.apsCalibrationOption & option::kLensControlFlags) != 0) {
    lensControlFlags[0] = 1;
    lensControlFlags[1] = 1;
  }
  currentOfPosition = {c.aps_vcm_c0_mAum, c.aps_vcm_c1_mAum, c.aps_vcm_c2_mAum, c.aps_vcm_c3_mAum};
  positionOfCurrent = {c.aps_vcm_c0_ummA, c.aps_vcm_c1_ummA, c.aps_vcm_c2_ummA, c.aps_vcm_c3_ummA};
}

// Derives the model in order of dependence: settings, ranges, neutral position, then the sag in
// codes, which needs that position. The three learned offsets are zeroed first so that earlier
// values do not shift the derived positions, and are restored later. A null record changes
// nothing.
void CAutoFocusROHM64305::APSCalibrationDataSet(const sApsCalData* cal) {
  if (cal == nullptr) return;
  calibration = *cal;
  const float savedZOffset = zOffsetEst;
  const float savedRawOffset = apsRawOffset;
  const float savedEndStopOffset = endStopOffset;
  zOffsetEst = 0;
  apsRawOffset = 0;
  endStopOffset = 0;
  TakeRecordSettings();

  APSGetFocusOffset();
  updateAFDACLimits();

  sensitivity = calibration.vcmSensitivity;
  sensitivityFactor[0] = sensitivity;
  sensitivityFactor[1] = kBaseMaPerCode;
  const float far = calibration.defaultFocusDistance[0];
  const float near = calibration.defaultFocusDistance[1];
  sfrChart[0] = far != 0 ? far : 7800.0F;
  sfrChart[1] = near != 0 ? near : 400.0F;
  peakInfDown = calibration.infdPeak;
  peakMacroUp = calibration.mcupPeak;
  infDown = infDeltaLimit;
  macroUp = macDeltaLimit;

  CalculateLinearCurrentRange();
  CalculateGcolRange();
  ApsCalculateLinearRange();
  // Needs the slopes and the end-stop positions that ApsCalculateLinearRange has just filled in.
  LimitLinearRange();

  // ApsCalculateLinearRange left both corrections on; the neutral readings are evaluated without
  // them.
  couplingEnabled = 0;
  oisInteractionEnabled = 0;
  ApsGetNeutralPosition();
  // Restored before the bottom stop is evaluated, so bottomEndStop carries the same offset as live
  // estimates; the linear range and the neutral position were derived without it.
  endStopOffset = savedEndStopOffset;

  SetAPSRaw(Doubled(calibration.endstop_MI_Delta), 0, calibration.endstop_APS_Delta_temp);
  if ((calibration.apsCalibrationOption & option::kDriveAtStop) == 0) {
    couplingEnabled = 1;
    ApsSetRawActuatorValueManual(static_cast<short>(
        (int{calibration.bottomStopDrive0} + int{calibration.bottomStopDrive1}) / 2));
  } else {
    couplingEnabled = 0;
  }
  int bottom = 0;
  APSDeltaGetPosition(&bottom, 0, 0, 0.0F, false, false);
  bottomEndStop = static_cast<uint32_t>(bottom);
  couplingEnabled = 1;
  oisInteractionEnabled = 1;

  ApsGetGravitySag();
  apsZ = linearZ = apsNeutralPosition;
  linearZCopy = static_cast<int32_t>(apsNeutralPosition);
  couplingWindow[0] = 660.0F;
  couplingWindow[1] = 1900.0F;
  CalculateSagInCodes();

  velocity.RestartInputs();
  zOffsetEst = savedZOffset;
  apsRawOffset = savedRawOffset;
}

// The record's two codes count as a pair: if either is zero, both are computed from the positions
// linearBottom and linearTop instead.
void CAutoFocusROHM64305::CalculateLinearCurrentRange() {
  const sApsCalData& c = calibration;
  if (c.linear_Top_Delta_DAC != 0 && c.linear_Bottom_Delta_DAC != 0) {
    linearTopCode = c.linear_Top_Delta_DAC;
    linearBottomCode = c.linear_Bottom_Delta_DAC;
  } else {
    // Takes 1/256 µm to a code through the current cubic: a result of 20 mA on a 280 mA build is
    // 146 codes above zero current, about 1170.
    const auto codeAt = [&](int32_t z) {
      const float code = codesPerMa * currentOfPosition(static_cast<float>(z) / kQ8) + 1024.0F;
      return static_cast<int16_t>(base::SaturateCast<int32_t>(code));
    };
    linearBottomCode = codeAt(linearBottom);
    linearTopCode = codeAt(linearTop);
  }
  const auto zAt = [&](int16_t code) {
    return positionOfCurrent(static_cast<float>(code - 1024) / codesPerMa) * kQ8;
  };
  zAtLinearTop = zAt(linearTopCode);
  zAtLinearBottom = zAt(linearBottomCode);
}

void CAutoFocusROHM64305::CalculateGcolRange() {
  int a = 0;
  int b = 0;
  int c = 0;
  GetOLTargetPosition(static_cast<short>(minPosition), &a, 1.0F);
  GetOLTargetPosition(static_cast<short>(calibration.mcupPeak), &b, 1.0F);
  GetOLTargetPosition(static_cast<short>(calibration.infdPeak), &c, -1.0F);
  float top = static_cast<float>(b) + kGcolMargin;
  float bottom = static_cast<float>(std::min(a, c)) - kGcolMargin;
  // A zero top stop switches off both bounds. Otherwise the range ends 10 µm below the top stop
  // and 15 µm above the bottom one: a predicted top of 400 µm widens to 425, and a stop at 420 µm
  // pulls it back to 410.
  const float topStop = calibration.aps_topEndStop_zPos;
  if (topStop != 0) {
    top = std::min(top, (topStop - kTopStopMarginUm) * kQ8);
    bottom = std::max(bottom, (calibration.aps_bottomEndStop_zPos + kBottomStopMarginUm) * kQ8);
  }
  linearGcolTop = base::SaturateCast<int32_t>(top);
  linearGcolBottom = base::SaturateCast<int32_t>(bottom);
}

void CAutoFocusROHM64305::ApsCalculateLinearRange() {
  const sApsCalData& c = calibration;
  couplingEnabled = 0;
  oisInteractionEnabled = 0;
  const Evaluation first = Evaluate(Doubled(c.linearBottomReading), c.linearBottomTemp);
  zApsBottomLin = first.polynomial;
  zLinBottomLin = first.linear;
  const Evaluation second = Evaluate(Doubled(c.linearTopReading), c.linearTopTemp);
  zApsTopLin = second.polynomial;
  zLinTopLin = second.linear;
  zThirdPoint = Evaluate(Doubled(c.endstop_MI_Delta), c.endstop_APS_Delta_temp).linear;
  zFourthPoint = Evaluate(Doubled(c.topStopReading), c.topStopTemp).linear;

  bottomSlope = 1.0F;
  topSlope = 1.0F;
  const float laserBottom = static_cast<float>(int32_t{c.linear_zLaser_BottomLin});
  const float laserTop = static_cast<float>(int32_t{c.linear_zLaser_TopLin});
  const float bottomStop = c.aps_bottomEndStop_zPos * kQ8;
  const float topStop = c.aps_topEndStop_zPos * kQ8;
  // The slope compares the linear estimate's travel from the stop with the laser's. The tests keep
  // both differences positive, which also rules out a zero divisor. An estimate going from 5120 to
  // 12800 while the laser goes from 5120 to 11520 gives 7680 / 6400 = 1.2.
  if (laserBottom != 0 && laserBottom > bottomStop && zThirdPoint <= zLinBottomLin &&
      zThirdPoint != zLinBottomLin) {
    const float slope =
        static_cast<float>(zLinBottomLin - zThirdPoint) / (laserBottom - bottomStop);
    bottomSlope = std::clamp(slope, 0.0F, 2.0F);
  }
  if (laserTop != 0 && laserTop < topStop && zLinTopLin < zFourthPoint) {
    // Both differences are negative here, so the quotient is positive; unlike the bottom slope it
    // has no upper cap.
    const float slope = static_cast<float>(zLinTopLin - zFourthPoint) / (laserTop - topStop);
    topSlope = std::max(slope, 0.0F);
  }
  couplingEnabled = 1;
  oisInteractionEnabled = 1;
}

// Widens the range by 25 µm times the slope at both ends, then keeps it off the stops if both
// laser positions exist. With zLinBottomLin 11520, slope 1.2 and a stop estimate of 2560, widening
// gives 3840, the stop margin gives 4608 + 2560 = 7168, and the higher value wins.
void CAutoFocusROHM64305::LimitLinearRange() {
  zLinBottomLin = std::min(zLinBottomLin, kHighestLinearBottom);
  const float zBottom = static_cast<float>(zLinBottomLin);
  const float zTop = static_cast<float>(zLinTopLin);
  float bottom = zBottom - bottomSlope * kLinearMargin;
  float top = topSlope * kLinearMargin + zTop;
  if (calibration.linear_zLaser_BottomLin != 0 && calibration.linear_zLaser_TopLin != 0) {
    bottom = std::max(bottom, bottomSlope * kBottomLaserMargin + static_cast<float>(zThirdPoint));
    const float lowered = static_cast<float>(zFourthPoint) - topSlope * kTopLaserMargin;
    if (calibration.cameraBuild < kOldLinearBuild && lowered < top) top = lowered;
  }
  linearBottom = base::SaturateCast<int32_t>(bottom);
  linearTop = base::SaturateCast<int32_t>(top);
}

void CAutoFocusROHM64305::ApsGetNeutralPosition() {
  const sApsCalData& c = calibration;
  const float t = c.ApsInitialTemp_Delta;
  // Doubling before the cut to an integer keeps half units: 100.5 becomes 201, which the estimator
  // halves back to 100.5.
  const auto raw = [](float c0) { return base::SaturateCast<int16_t>(2.0F * c0); };
  dualHeightN = Evaluate(raw(c.oisInterWide.ois_inter_c0), t).polynomial;
  dualHeightM = Evaluate(raw(c.oisInterWide.ois_inter_c0_M), t).polynomial;
  const float override = c.pAps_B_zPos;
  const int32_t neutral = override != 0 ? base::SaturateCast<int32_t>(override * kQ8) : dualHeightN;
  apsNeutralPosition = static_cast<uint32_t>(neutral);
  // Without the two lowest terms the model falls back to the VCM sensitivity as slope, passing
  // through the neutral position at zero current. The calibration copy is updated too, so both
  // agree.
  if (c.aps_vcm_c0_ummA == 0 && c.aps_vcm_c1_ummA == 0) {
    positionOfCurrent.c1 = c.vcmSensitivity;
    positionOfCurrent.c0 = static_cast<float>(neutral) / kQ8;
    calibration.aps_vcm_c0_ummA = positionOfCurrent.c0;
    calibration.aps_vcm_c1_ummA = positionOfCurrent.c1;
  }
}

// The sag has 7 fraction bits, not the 8 of the positions: 55.5 µm is 7104. Its sign is dropped,
// and zero selects the default.
void CAutoFocusROHM64305::ApsGetGravitySag() {
  const float sag = calibration.vcmSag;
  gravitySag = sag != 0 ? static_cast<uint32_t>(base::SaturateCast<int32_t>(std::fabs(sag) * 128))
                        : kDefaultSag;
}

// This is currentOfPosition(n + s) - currentOfPosition(n), expanded so that c0 cancels, then
// scaled to codes and negated. With c1 = 0.5 mA/µm, zero higher terms and s = 70 µm, the 35 mA
// come to about -256 codes on a 280 mA build.
void CAutoFocusROHM64305::CalculateSagInCodes() {
  const float n = static_cast<float>(static_cast<int32_t>(apsNeutralPosition)) / kQ8;
  const float s = static_cast<float>(static_cast<int32_t>(gravitySag)) / 128;
  const closed_loop::Cubic<float>& p = currentOfPosition;
  sagInCodes =
      -codesPerMa * s * (p.c1 + p.c2 * (2 * n + s) + p.c3 * (3 * n * s + 3 * n * n + s * s));
}

void CAutoFocusROHM64305::APSGetFocusOffset() {
  const sApsCalData& c = calibration;
  pflOffset = 0;
  const closed_loop::FocusPoint points[4] = {
      {c.focusPointPosition[0], c.focusPointDistance[0]},
      {c.focusPointPosition[1], c.focusPointDistance[1]},
      {c.focusPointPosition[2], c.focusPointDistance[2]},
      {c.focusPointPosition[3], c.focusPointDistance[3]},
  };
  const int32_t offset = closed_loop::FocusOffsetFromPoints(c.EFL, points);
  // SetRecalibratedOffsetValue may move pflOffset later, while focusOffset and pflOffsetNvm keep
  // what the record gave.
  pflOffset = focusOffset = pflOffsetNvm = offset;

  couplingEnabled = 1;
  ApsSetRawActuatorValueManual(static_cast<short>(minPosition));
  infinityFocusPosition = Evaluate(Doubled(c.infinityReading), c.PFL_Temp_Delta).polynomial;
  couplingEnabled = 0;
}

// A direct value leaves pflOffset alone and stores the rest, so pflOffset + zOffsetSys equals it.
// Otherwise a value within 1000 µm is a correction and a larger one a new offset: 2560 adds 10 µm,
// 300000 replaces pflOffset.
void CAutoFocusROHM64305::SetRecalibratedOffsetValue(int value, bool direct) {
  usingNewFocusOffset = 1;
  if (direct) {
    zOffsetSys = base::WrappingSubtract(value, pflOffset);
    return;
  }
  if (value >= -kRecalibrationReplaces && value <= kRecalibrationReplaces) {
    pflOffset = base::WrappingAdd(pflOffset, value);
    pflCorrection = value;
  } else {
    pflOffset = value;
  }
  zOffsetSys = 0;
}

// Estimates twice, from the calibration's bottom-stop reading and from the caller's readings, and
// keeps the difference of the corrected sensor values as endStopOffset. If the caller's reading
// gives 310 and the calibration's 298, later estimates subtract 12. The result is in sensor units,
// not µm.
void CAutoFocusROHM64305::SetRecalibratedApsRawOffsetValue(short rawA, short rawB, float t,
                                                           short drive, int oisX, int oisY,
                                                           bool keep) {
  const sApsCalData& c = calibration;
  const float savedZOffset = zOffsetEst;
  zOffsetEst = 0;
  sysOffsetW = rawA;
  sysOffsetE = rawB;
  sysSensorTemp = t;
  const float savedNeutral[2] = {oisNeutral[0], oisNeutral[1]};
  oisNeutral[0] = oisNeutral[1] = 0;
  oisInteractionEnabled = oisX != 0 || oisY != 0;
  couplingEnabled = 0;

  SetAPSRaw(rawA, rawB, t);
  ApsSetRawActuatorValueManual(drive);
  int z = 0;
  if ((c.apsCalibrationOption & option::kEndStopByDrive) == 0) {
    ApsSetRawActuatorValueManual(drive);
    couplingEnabled = 1;
    SetAPSRaw(Doubled(c.endstop_MI_Delta), 0, c.endstop_APS_Delta_temp);
    ApsSetRawActuatorValueManual(
        static_cast<short>((int{c.bottomStopDrive0} + int{c.bottomStopDrive1}) / 2));
  } else {
    couplingEnabled = 0;
    SetAPSRaw(Doubled(c.endstop_MI_Delta), 0, c.endstop_APS_Delta_temp);
  }
  APSDeltaGetPosition(&z, oisX, oisY, 0.0F, false, false);
  // Copied at once, because the second estimate overwrites correctedSensor; the position in z is
  // not used.
  const float atStop = correctedSensor;

  couplingEnabled = 1;
  SetAPSRaw(rawA, rawB, t);
  ApsSetRawActuatorValueManual(drive);
  APSDeltaGetPosition(&z, oisX, oisY, 0.0F, false, false);
  const float atSystem = correctedSensor;

  couplingEnabled = 1;
  oisInteractionEnabled = 1;
  usingApsRawOffset = 1;
  endStopOffset = atSystem - atStop;
  // The baseline against which ApsGetZOffsetEstBesc reports the change.
  if (keep) keptEndStopOffset = endStopOffset;
  oisNeutral[0] = savedNeutral[0];
  oisNeutral[1] = savedNeutral[1];
  zOffsetEst = savedZOffset;
}

void CAutoFocusROHM64305::SetEFLTemperatureCoe(float coefficient) {
  eflTemperatureCoefficient = coefficient;
}

void CAutoFocusROHM64305::UseNominalEFL() {
  calibration.EFL = kNominalEfl;
  APSGetFocusOffset();
}

// Optics.

float CAutoFocusROHM64305::GetNominalEFL() {
  // Focal lengths are in 1/65536 mm. The module number matters here only when the record holds no
  // EFL.
  const int32_t efl = calibration.EFL;
  if (efl != 0) return static_cast<float>(efl);
  switch (calibration.cameraModule) {
    case 24:
      return 393216.0F;  // 6.0 mm
    case 26:
      return 432537.0F;  // 6.6 mm
    default:
      return 262144.0F;  // 4.0 mm
  }
}

int32_t CAutoFocusROHM64305::FocalLengthAt() const {
  return closed_loop::TemperatureCorrectedFocalLength(
      calibration.EFL, temperature, calibration.EFL_Temp_Delta, eflTemperatureCoefficient);
}

float CAutoFocusROHM64305::ApsGetEFL() { return static_cast<float>(FocalLengthAt()); }

void CAutoFocusROHM64305::GetHyperFocalObjectDistance(int efl, float* nc, int* distance) {
  float product = 0.00244F * 1.8F;
  if (calibration.cameraModule == 24) product = 0.002F * 2.4F;
  if (calibration.cameraModule == 26) product = 0.002F * 2.8F;
  if (nc != nullptr) *nc = product;
  if (distance != nullptr) *distance = closed_loop::HyperfocalDistance(efl, product);
}

float CAutoFocusROHM64305::ApsGetDDF() {
  const uint8_t build = calibration.cameraBuild;
  if (build < kOldLinearBuild && build != kLowCurrentBuild) {
    const float ddf = calibration.dynamicDistortionFactor_m *
                          static_cast<float>(static_cast<int32_t>(apsZ)) * 1000 +
                      calibration.dynamicDistortionFactor_b * 1000 * kQ8;
    return static_cast<float>(base::SaturateCast<int32_t>(ddf));
  }
  // Uses the image distance left by the last APSGetOpticalFocusPosition call. Times 1000 / 256 it
  // goes from 1/65536 mm to 1/256 µm: 262144 (4 mm) gives 1024000 (4000 µm). The product is taken
  // in 64 bits because it passes 32 bits above about 32.8 mm.
  return static_cast<float>(int64_t{opticalFocusPosition} * 1000 / 256);
}

int CAutoFocusROHM64305::APSGetOpticalFocusPosition(int z) {
  opticalFocusPosition = closed_loop::ImageDistanceOfPosition(focusOffset, z);
  return opticalFocusPosition;
}

int CAutoFocusROHM64305::APSGetZEstimateFromDi(int di) {
  const double z = di / 256.0 * 1000.0 - focusOffset;
  return base::SaturateCast<int>(static_cast<double>(base::SaturateCast<int>(z)) + 0.5);
}

// Thin-lens equation, 1/u = 1/f - 1/di, with a result in 1/256 cm. For f = 262144 (4 mm) and di =
// 266240 (4.0625 mm), 1/1024 - 1/1040 is 1/66560, and a tenth of 66560 is 6656, or 26 cm.
int CAutoFocusROHM64305::APSGetObjectDistance(int di) {
  const auto focal = static_cast<float>(1.0 / (FocalLengthAt() / 256.0));
  const auto image = static_cast<float>(1.0 / (di / 256.0));
  float u = focal - image;
  // Near infinity the difference shrinks toward zero; the floor of 1e-8 bounds the quotient and
  // keeps its sign.
  if (u > 0 && u < 1e-8F) u = 1e-8F;
  if (u < 0 && u > -1e-8F) u = -1e-8F;
  objectDistance = base::SaturateCast<int32_t>((1.0F / u) * 0.1F);
  return objectDistance;
}

// Works from pflOffset, so recalibration shifts the result, whereas APSGetOpticalFocusPosition
// uses the unshifted focusOffset.
int CAutoFocusROHM64305::APSGetPositionFromObjectDistance(int inverseDistance) {
  return closed_loop::PositionOfInverseObjectDistance(FocalLengthAt(), inverseDistance, pflOffset);
}
