// The AD5844's focus drive write with its ringing control, the logical 0..255 moves, the native,
// DAC and gravity limits, the search and linear ranges of the model, and the slew configuration.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/ad584x/ad5844_drive";
// Divides a signed drive into the current that the cubics take, and multiplies a current back into
// counts. A full drive of 1023 comes to about 149.9.
constexpr float kCountsPerMa = 6.8233333f;

// Codes are offset by 1024, so code 0 would give -1024. The clamp makes the range symmetric at
// -1023..1023, which also fits the 11-bit field of the drive word.
int16_t ClampDrive(int32_t drive) { return static_cast<int16_t>(std::clamp(drive, -1023, 1023)); }
}  // namespace

// --- The drive write ----------------------------------------------------------------------------

uint16_t CAutoFocusAD5844::UpdateARCControl(int16_t last, int16_t next, uint16_t value) {
  if (!focus_.ringActive) return value;
  if (focus_.ringResetPending) {
    focus_.ringResetPending = false;
    // A word with mode bits is reduced to the bare period for this one write. The next write
    // chooses a mode from the step size again.
    return value > 0xFF ? focus_.ringPeriod : value;
  }
  // Widened to int before subtracting. A move from 100 to 105 is a step of 5 and selects mode 2;
  // steps below 4 select mode 1, and steps of 8 or more select mode 3.
  const int step = std::abs(int{next} - int{last});
  const uint16_t mode = step < 4 ? 1 : step < 8 ? 2 : 3;
  // Returning the same word tells ApsDACWrite that there is no ring register write to stage.
  if ((value >> 8) == mode) return value;
  return static_cast<uint16_t>(focus_.ringPeriod | mode << 8);
}

// Stages the ring word, the PWM mode and the drive or target as needed, then sends them together.
// lastDrive moves on only after a successful send, so a failed drive still counts as changed on
// the next call.
int CAutoFocusAD5844::ApsDACWrite(int16_t drive, bool force) {
  const uint16_t ring = UpdateARCControl(focus_.lastDrive, drive, focus_.ringValue);
  bool ringChanged = false;
  if (ring != focus_.ringValue) {
    focus_.ringValue = ring;
    if (Stage(row_.ringRegister, ring) != 0) {
      VRN_ERROR("%s: %s: ARC control %u I2C enqueue fail", NameGet(), "ApsDACWrite",
                unsigned{ring});
    } else {
      ringChanged = true;
    }
  }
  // A ring change alone is enough to send. Repeating a drive right after a step of 8 or more gives
  // step 0, so the mode falls from 3 to 1 although the drive is the same.
  bool queued = ringChanged;
  bool forceAfter = false;
  // The argument repeats the drive or target for this call. The member forceApsDacWrite lasts
  // until a send succeeds and, in closed loop, repeats the mode word instead of the target.
  const bool changed = drive != focus_.lastDrive || force;
  if (!focusLoopClosed_) {
    if (forceApsDacWrite || changed) {
      const uint32_t result =
          Stage(ad584x::reg::kFocusDrive, static_cast<uint16_t>((drive & 0x7FF) | afPwmMode << 11));
      if (result != 0) {
        VRN_ERROR("%s: %s: AF_CODE I2C enqueue fail, dac %u PWMMode %u", NameGet(), "ApsDACWrite",
                  unsigned(drive), unsigned{afPwmMode});
        // Leaves before lastDrive and the force flag are touched, so the next call stages the
        // drive again.
        return static_cast<int>(result);
      }
      queued = true;
      forceAfter = true;
    }
  } else {
    // With the inner loop closed the drive field is sent as zero, because the position goes to the
    // separate target register. An enqueue failure here is logged and the target is still staged.
    if (forceApsDacWrite) {
      if (Stage(ad584x::reg::kFocusDrive, static_cast<uint16_t>(afPwmMode << 11)) != 0) {
        VRN_ERROR("%s: %s: PWMMode %u I2C enqueue fail", NameGet(), "ApsDACWrite",
                  unsigned{afPwmMode});
      } else {
        queued = true;
        forceAfter = true;
      }
    }
    if (changed) {
      const uint32_t result =
          Stage(ad584x::reg::kFocusTarget, static_cast<uint16_t>(drive & 0x7FF));
      if (result != 0) {
        VRN_ERROR("%s: %s: AF_POS I2C enqueue fail, dac %u", NameGet(), "ApsDACWrite",
                  unsigned(drive));
        return static_cast<int>(result);
      }
      queued = true;
    }
  }
  // Nothing staged means the drive equals lastDrive, so there is no state to update.
  if (!queued) return 0;
  const uint32_t result = Send();
  if (result != 0) {
    const double ms = static_cast<double>(IspTimeCodeGet()) / IspTimestampFrequency() * 1000.0;
    CLogger::Print("%s: %s [%.2f ms]: I2C trigger fail! INNER %s, %8.8d afDAC 0x%03x\n", NameGet(),
                   "ApsDACWrite", ms, focusLoopClosed_ ? "CLOSE" : "OPEN", int{drive},
                   unsigned(drive & 0x7FF));
    return static_cast<int>(result);
  }
  // A write that went out consumes the force; the next unchanged drive is not sent again.
  if (forceAfter) forceApsDacWrite = false;
  // Recorded in open and closed loop alike. The position estimate, the self-coupling term and the
  // next ring step all work from this value.
  focus_.lastDrive = drive;
  return 0;
}

// The velocity target follows the clamped drive whatever the write returns.
void CAutoFocusAD5844::ApsSetRawActuatorValue(short drive) {
  const int16_t clamped = ClampDrive(drive);
  (void)ApsDACWrite(clamped, false);
  focus_.velocityTarget = clamped;
}

void CAutoFocusAD5844::APSGetRawActuatorValue(short* out) { *out = focus_.lastDrive; }
void CAutoFocusAD5844::APSGetLastDriveValue(int* out) { *out = focus_.lastDriveValue; }

// Position is in half-resolution units, so it is doubled to a native code: 512 gives code 1024 and
// drive 0. Enabling moves nothing by itself; disabling parks the lens at the given position.
int CAutoFocusAD5844::FocusEnable(bool enable, unsigned short position) {
  focus_.enabled = enable;
  focus_.disabledCode = static_cast<uint16_t>(2 * position);
  if (!enable) {
    focus_.commandedCode = focus_.disabledCode;
    // In standby just the codes are stored and no drive is issued.
    if (powerState != kPowerStandby) FocusDrive(ClampDrive(2 * position - 1024));
  }
  return 0;
}

// --- Logical moves ------------------------------------------------------------------------------

uint16_t CAutoFocusAD5844::GravityLimited(uint16_t code) const {
  if (!focus_.enabled) return focus_.disabledCode;
  return std::min(std::max(code, focus_.gravityInf), focus_.gravityMac);
}

// Maps 0..255 onto the inclusive native range. With limits 0 and 2047 the range is 2048, so p =
// 128 gives code 1024 and drive 0, and p = 255 gives 2040, a little short of the end.
int CAutoFocusAD5844::MoveToPosition(unsigned short p) {
  const uint32_t range = uint32_t{focus_.maxHWPosLimited} - focus_.minHWPos + 1;
  // The unlimited request is kept beside the commanded code so that GravityLimits can apply new
  // limits to what was asked for, not to an already limited value.
  focus_.requestedCode = static_cast<uint16_t>(focus_.minHWPos + ((range * p) >> 8));
  focus_.commandedCode = GravityLimited(focus_.requestedCode);
  FocusDrive(ClampDrive(focus_.commandedCode - 1024));
  focus_.logicalPosition = static_cast<int16_t>(p);
  return 0;
}

// The fraction is in 1/65536 of a logical step. With a range of 2048 one step is 8 codes, so p =
// 128 with fraction 32768 gives 1028 and drive 4.
void CAutoFocusAD5844::MoveToPosition(unsigned short p, unsigned short fraction) {
  // Must be set before FocusDrive, so that a drive write made by this move can already take the
  // reset branch of UpdateARCControl.
  focus_.ringResetPending = true;
  const float range = static_cast<float>(focus_.maxHWPosLimited - focus_.minHWPos + 1);
  focus_.requestedCode = static_cast<uint16_t>(
      focus_.minHWPos +
      base::SaturateCast<int32_t>((fraction * (1.0f / 65536.0f) + p) * range / 256.0f));
  focus_.commandedCode = GravityLimited(focus_.requestedCode);
  FocusDrive(ClampDrive(focus_.commandedCode - 1024));
  focus_.logicalPosition = static_cast<int16_t>(p);
}

// Does the same mapping as the integer move but issues no drive; the result is left in
// velocityTarget.
void CAutoFocusAD5844::MoveToPositionVelOL(unsigned short p) {
  const uint32_t range = uint32_t{focus_.maxHWPosLimited} - focus_.minHWPos + 1;
  focus_.requestedCode = static_cast<uint16_t>(focus_.minHWPos + ((range * p) >> 8));
  focus_.commandedCode = GravityLimited(focus_.requestedCode);
  focus_.logicalPosition = static_cast<int16_t>(p);
  focus_.velocityTarget = static_cast<int16_t>(focus_.commandedCode - 1024);
}

// Starts from the last recorded drive, not from logicalPosition, so raw drives and gravity
// limiting show in the answer.
int CAutoFocusAD5844::GetLogicalOLPosFromCurrentDAC() {
  return ad584x::LogicalOfDrive(
      {focus_.minHWPos, focus_.maxHWPosLimited, focus_.dacLower, focus_.dacUpper},
      focus_.lastDrive);
}

int CAutoFocusAD5844::DoZtoOLMapping(unsigned short z) {
  return ad584x::LogicalOfGravity(
      {focus_.minHWPos, focus_.maxHWPosLimited, focus_.dacLower, focus_.dacUpper}, z,
      focus_.currentGravityZ);
}

// --- Limits -------------------------------------------------------------------------------------

void CAutoFocusAD5844::NativeFocusLimitsSet(unsigned short inf, unsigned short mac) {
  focus_.minHWPos = inf;
  focus_.maxHWPos = focus_.maxHWPosLimited = mac;
  focus_.gravityInf = inf;
  focus_.gravityMac = mac;
  updateAFDACLimits();
}

void CAutoFocusAD5844::NativeFocusLimitsGet(unsigned short* inf, unsigned short* mac,
                                            unsigned short* bits) {
  *inf = focus_.minHWPos;
  *mac = focus_.maxHWPos;
  *bits = 11;
}

int CAutoFocusAD5844::NativeDacUnitsGet() { return 11; }

// The mask keeps the doubled value within 16 bits. A limit of 1023 is stored as 2046.
void CAutoFocusAD5844::FocusLimitsSet(unsigned short inf, unsigned short mac) {
  NativeFocusLimitsSet(static_cast<unsigned short>((inf & 0x7FFF) << 1),
                       static_cast<unsigned short>((mac & 0x7FFF) << 1));
  updateAFDACLimits();
}

// Halving loses the lowest bit: a native limit of 2047 reads as 1023, and setting that again
// stores 2046.
void CAutoFocusAD5844::FocusLimitsGet(unsigned short* inf, unsigned short* mac) {
  *inf = focus_.minHWPos >> 1;
  *mac = focus_.maxHWPos >> 1;
}

void CAutoFocusAD5844::FocusDACLimitingEnable(bool enable) {
  focus_.bEnableFocusDACLimiting = enable;
  updateAFDACLimits();
}

void CAutoFocusAD5844::FocusMacroLimitingMode(unsigned int mode) {
  focus_.macroLimitingMode = mode;
  updateAFDACLimits();
}

// Recomputes the DAC limits and then the model ranges. The order matters: the cut may fall back on
// linearBottom, which the search range rewrites afterwards, so it sees the value of the previous
// run. The gravity window is not refreshed here.
void CAutoFocusAD5844::updateAFDACLimits() {
  // The focal length is held in 16.16 fixed point.
  DacLimitsFromMacroCut(GetNominalEFL() / 65536.0f, WideModule());
  ApsCalculateSearchRange();
}

void CAutoFocusAD5844::DacLimitsFromMacroCut(float f, bool macroLimited) {
  const float distance = aps_.macroLimitDistance;
  // With limiting off or no macro distance the DAC limits equal the native ones, which makes the
  // gravity blend constant.
  if (!focus_.bEnableFocusDACLimiting || distance == 0.0f) {
    focus_.dacLower = focus_.minHWPos;
    focus_.dacUpper = focus_.maxHWPosLimited;
    return;
  }
  // The thin lens equation gives the image distance for an object at the macro limit. With f = 4
  // and distance 100, v is about 4.167, so the lens must extend by about 0.167 from its infinity
  // position.
  const float v = ad584x::QuotientOrZero(distance * f, distance - f);
  const float e = std::fabs(v - f);
  // Travel per count, from travel per unit of current.
  const float s = aps_.vcmSensitivity / kCountsPerMa;
  // Counts left unused at the macro end. With e = 0.1667, s = 0.15, mcupPeak 1800 and infdPeak
  // 300, the extension takes about 1111 counts and m is about 389.
  float m = aps_.mcupPeak - ad584x::QuotientOrZero(e * 1000.0f, s) - aps_.infdPeak;
  if (focus_.macroLimitingMode != 0 && macroLimited) {
    // Travel remaining between the macro peak and the native maximum. When it is under 15, the cut
    // becomes the counts for 85 units of travel instead, about 567 at s = 0.15.
    const float margin = aps_.vcmSensitivity * (focus_.maxHWPos - aps_.mcupPeak) / kCountsPerMa;
    if (margin < 15.0f) m = ad584x::QuotientOrZero(85.0f, s);
  }
  const int32_t laser = aps_.linear_zLaser_BottomLin;
  // Positions are stored times 256. A laser value of 0 counts as absent and linearBottom stands
  // in; 7680 gives 30 - 25 = 5.
  const float zb = static_cast<float>(laser != 0 ? laser : focus_.linearBottom) / 256.0f - 25.0f;
  const closed_loop::Cubic<float> current{aps_.aps_vcm_c0_mAum, aps_.aps_vcm_c1_mAum,
                                          aps_.aps_vcm_c2_mAum, aps_.aps_vcm_c3_mAum};
  float i = kCountsPerMa * current(zb);
  // A nonzero calibrated drive caps the modelled one, so the model cannot raise the lower limit
  // beyond it. Zero means no cap.
  if (aps_.linear_Bottom_Delta_DAC != 0)
    i = std::min(i, static_cast<float>(aps_.linear_Bottom_Delta_DAC));
  // Adding 1024 turns the signed drive into a code, and the max keeps it from falling below
  // minHWPos. With minHWPos 200, i = -700.3 gives 324, while i = -900.3 would give 124 and yields
  // 200.
  const int32_t lower =
      focus_.minHWPos +
      std::max(0, base::SaturateCast<int32_t>(i + 0.5f + 1024.0f) - int32_t{focus_.minHWPos});
  // A negative m puts this above maxHWPosLimited; GravityLimits then uses the native maximum.
  const int32_t upper = focus_.maxHWPosLimited - base::SaturateCast<int32_t>(m + 0.5f);
  // Clamped before the cast, which would otherwise wrap a negative limit to a large code.
  focus_.dacLower = static_cast<uint16_t>(std::clamp(lower, 0, 0xFFFF));
  focus_.dacUpper = static_cast<uint16_t>(std::clamp(upper, 0, 0xFFFF));
}

// Derives the search ends in position units, then either uses them directly (hybrid) or turns them
// into sensor readings and back through the straight-line model.
void CAutoFocusAD5844::ApsCalculateSearchRange() {
  focus_.bottomLinearDrive = aps_.linear_Bottom_Delta_DAC;
  focus_.topLinearDrive = aps_.linear_Top_Delta_DAC;
  const closed_loop::Cubic<float> position{aps_.aps_vcm_c0_ummA, aps_.aps_vcm_c1_ummA,
                                           aps_.aps_vcm_c2_ummA, aps_.aps_vcm_c3_ummA};
  focus_.bottomLinearPosition = 256.0f * position(focus_.bottomLinearDrive / kCountsPerMa);
  focus_.topLinearPosition = 256.0f * position(focus_.topLinearDrive / kCountsPerMa);
  // The range ends are modelled at opposite gravity values, 1 for the upper drive and -1 for the
  // lower, so the span covers both orientations.
  GetOLTargetPosition(static_cast<short>(focus_.maxHWPosLimited - 1024), &focus_.zMacroUp, 1.0f);
  GetOLTargetPosition(static_cast<short>(focus_.minHWPos - 1024), &focus_.zInfDown, -1.0f);
  GetOLTargetPosition(static_cast<short>(aps_.infUpPeak - 1024), &focus_.zInfUp, 1.0f);
  // Takes the lower of two candidates, then stays 15 above the bottom stop. Laser 2560 gives -15
  // and zInfDown 1280 gives -35; with the stop at -40 the result is -25. The end stops are not
  // scaled by 256, unlike the laser values.
  const float bottom = std::max(std::min(aps_.linear_zLaser_BottomLin / 256.0f - 25.0f,
                                         focus_.zInfDown / 256.0f - 15.0f - 25.0f),
                                aps_.aps_bottomEndStop_zPos + 15.0f);
  const float top = std::min(std::max(aps_.linear_zLaser_TopLin / 256.0f + 30.0f,
                                      focus_.zMacroUp / 256.0f + 15.0f + 30.0f),
                             aps_.aps_topEndStop_zPos - 10.0f);
  focus_.linearGcolBottom = base::SaturateCast<int32_t>(bottom * 256.0f);
  focus_.linearGcolTop = base::SaturateCast<int32_t>(top * 256.0f);
  // Runs ahead of the hybrid return because both modes need its stop positions, tangents and slope
  // ratios.
  ApsCalculateLinearRange();
  if (focus_.useHybrid) {
    focus_.linearBottom = focus_.linearGcolBottom;
    focus_.linearTop = focus_.linearGcolTop;
    return;
  }
  // Two points that coincide or are out of order return the second value, which avoids a division
  // by zero.
  const auto lerp = [](float z, float z0, float v0, float z1, float v1) {
    return z1 > z0 ? v0 + (v1 - v0) * (z - z0) / (z1 - z0) : v1;
  };
  const float zg = static_cast<float>(focus_.linearGcolBottom);
  const float laserB = aps_.linear_zLaser_BottomLin;
  float vb;
  // Inside the laser point the calibrated reading is held. Further out the reading is interpolated
  // towards the full linear region and then towards the end stop.
  if (zg >= laserB) {
    vb = aps_.linearBottomReading;
  } else if (zg >= aps_.aps_bottomFullLinearRegionZPos) {
    vb = lerp(zg, aps_.aps_bottomFullLinearRegionZPos, aps_.aps_bottomFullLinearRegionADC, laserB,
              aps_.linearBottomReading);
  } else {
    // The stop position is scaled by 256 to match the other positions. Halfway between points
    // reading 100 and 300 gives 200.
    vb = lerp(zg, aps_.aps_bottomEndStop_zPos * 256.0f, aps_.endstop_MI_Delta,
              aps_.aps_bottomFullLinearRegionZPos, aps_.aps_bottomFullLinearRegionADC);
  }
  const float zt = static_cast<float>(focus_.linearGcolTop);
  const float laserT = aps_.linear_zLaser_TopLin;
  float vt;
  if (zt <= laserT) {
    vt = aps_.linearTopReading;
  } else if (zt <= aps_.aps_topFullLinearRegionZPos) {
    vt = lerp(zt, laserT, aps_.linearTopReading, aps_.aps_topFullLinearRegionZPos,
              aps_.aps_topFullLinearRegionADC);
  } else {
    vt = lerp(zt, aps_.aps_topFullLinearRegionZPos, aps_.aps_topFullLinearRegionADC,
              aps_.aps_topEndStop_zPos * 256.0f, aps_.topStopReading);
  }
  // The readings pass through the straight-line model, so the range is on the same scale as the
  // model's linear position.
  focus_.linearBottom = base::SaturateCast<int32_t>((aps_.APS_Lin_C0 + aps_.APS_Lin_C1 * vb) * 256);
  focus_.linearTop = base::SaturateCast<int32_t>((aps_.APS_Lin_C0 + aps_.APS_Lin_C1 * vt) * 256);
}

// Replays four calibration readings through the normal estimate and collects the results. On
// return the sample frame and estimate_ hold the last of them, the top stop.
void CAutoFocusAD5844::ApsCalculateLinearRange() {
  // The calibration readings must not pick up the present drive or stabiliser position, so both
  // corrections stay off until the last one is done.
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = false;
  const auto reading = [&](int16_t halfSum, float temperatureC) {
    // Both samples carry the half-sum, the second with the sign the model gives it: twice a
    // half-sum beyond 1023 would wrap the 12-bit sample.
    const int32_t second = SensorChannelsAdd() ? halfSum : -int32_t{halfSum};
    SetAPSRaw(halfSum, static_cast<int16_t>(std::clamp(second, -2048, 2047)), temperatureC);
    APSDeltaGetPosition(nullptr, 0, 0, 0.0f, false, true);
  };
  // Each result has to be copied out before the next reading overwrites it. In stopPositions, 0
  // and 1 are the bottom and top stops, 2 and 3 the bottom and top linear ends.
  reading(aps_.linearBottomReading, aps_.linearBottomTemp);
  focus_.linearEndAps[0] = estimate_.apsPosition();
  focus_.stopPositions[2] = estimate_.linearPosition();
  reading(aps_.linearTopReading, aps_.linearTopTemp);
  focus_.linearEndAps[1] = estimate_.apsPosition();
  focus_.stopPositions[3] = estimate_.linearPosition();
  reading(aps_.endstop_MI_Delta, aps_.endstop_APS_Delta_temp);
  focus_.stopPositions[0] = estimate_.linearPosition();
  const float xb = estimate_.lastCorrectedCounts();
  reading(aps_.topStopReading, aps_.topStopTemp);
  focus_.stopPositions[1] = estimate_.linearPosition();
  const float xt = estimate_.lastCorrectedCounts();
  focus_.linearRangeKnown = true;
  // Sorted by count, not by travel, since the sensor may count down as the lens rises.
  // bottomTangent therefore belongs to the lower count.
  focus_.linearEndCounts[0] = std::min(xb, xt);
  focus_.linearEndCounts[1] = std::max(xb, xt);
  const closed_loop::Quadratic<float> q{aps_.APS_Delta_C0, aps_.APS_Delta_C1, aps_.APS_Delta_C2};
  focus_.bottomTangent = closed_loop::TangentAt(q, focus_.linearEndCounts[0]);
  focus_.topTangent = closed_loop::TangentAt(q, focus_.linearEndCounts[1]);
  estimate_.SetHybrid(focus_.useHybrid, focus_.linearEndCounts[0], focus_.linearEndCounts[1],
                      focus_.bottomTangent, focus_.topTangent);
  // Ratio of modelled to measured travel between the linear end and its stop. A modelled 6400 over
  // a measured 5120 gives 1.25; without laser data the ratio stays 1.
  focus_.slopeRatio[0] = 1.0f;
  if (aps_.linear_zLaser_BottomLin != 0) {
    focus_.slopeRatio[0] =
        std::clamp(ad584x::QuotientOrZero(
                       static_cast<float>(focus_.stopPositions[2] - focus_.stopPositions[0]),
                       aps_.linear_zLaser_BottomLin - aps_.aps_bottomEndStop_zPos * 256.0f),
                   0.0f, 2.0f);
  }
  focus_.slopeRatio[1] = 1.0f;
  if (aps_.linear_zLaser_TopLin != 0) {
    focus_.slopeRatio[1] =
        std::clamp(ad584x::QuotientOrZero(
                       static_cast<float>(focus_.stopPositions[1] - focus_.stopPositions[3]),
                       aps_.aps_topEndStop_zPos * 256.0f - aps_.linear_zLaser_TopLin),
                   0.0f, 2.0f);
  }
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = true;
}

// The effective limits feed the self-coupling term, and are refreshed when GravityLimits accepts
// the value. gravityKnown is set even if it does not.
int CAutoFocusAD5844::UpdateZGravity(float g, bool write) {
  focus_.gravityKnown = true;
  if (!GravityLimits(g, write)) return 0;
  if (!focus_.useStopDrives) {
    UpdateBzLimits(&focus_.effectiveLimits[0], &focus_.effectiveLimits[1]);
  } else {
    // The offset falls from the whole span at g = -1 to zero at g = 1. A span of 60 at g = 0
    // shifts both stop drives by 30.
    const float offset = (1 - focus_.currentGravityZ) / 2 * focus_.gravityDriveSpan;
    focus_.effectiveLimits[0] = offset + aps_.Bottom_endStop_DAC;
    focus_.effectiveLimits[1] = offset + aps_.Top_endStop_DAC;
  }
  return 0;
}

bool CAutoFocusAD5844::GravityLimits(float g, bool write) {
  if (gravityOverride != 0) g = gravityOverrideValue;
  // An unchanged gravity is skipped unless gravityPending asks for one recalculation.
  if (!focus_.enabled || (g == focus_.currentGravityZ && gravityPending == 0)) return false;
  gravityPending = 0;
  const float lower = focus_.dacLower, upper = focus_.dacUpper;
  const float minimum = focus_.minHWPos, maximum = focus_.maxHWPosLimited;
  // The blends are taken in float and truncated last.
  focus_.gravityInf =
      lower < minimum ? focus_.minHWPos
                      : static_cast<uint16_t>((lower + minimum) / 2 + g * (lower - minimum) / 2);
  focus_.gravityMac =
      upper > maximum ? focus_.maxHWPosLimited
                      : static_cast<uint16_t>((upper + maximum) / 2 + g * (maximum - upper) / 2);
  // Limits the original request again, so a lens held back by the old window moves on when the new
  // one is wider.
  const uint16_t code =
      std::min(std::max(focus_.requestedCode, focus_.gravityInf), focus_.gravityMac);
  if (write && code != focus_.commandedCode && powerState == kPowerActive) {
    // Rescales so that focusMid maps to drive 0.
    FocusDrive(ClampDrive(code * 1024 / row_.focusMid - 1024));
    focus_.commandedCode = code;
  }
  focus_.currentGravityZ = g;
  return true;
}

// The upper bound is tested first. With limits 300 and 1600 at g = 0.5 the bounds are 150 and
// 2400: code 200 passes unchanged and 100 becomes 300.
uint16_t CAutoFocusAD5844::checkBzClampLimits(uint16_t code, float g) const {
  const int32_t low = base::SaturateCast<int32_t>((1 - g) * focus_.gravityInf);
  const int32_t high = base::SaturateCast<int32_t>((g + 1) * focus_.gravityMac);
  if (code > high) return focus_.gravityMac;
  if (code < low) return focus_.gravityInf;
  return code;
}

// --- Ringing control ----------------------------------------------------------------------------

int CAutoFocusAD5844::FocusARCControlSet(unsigned int value) {
  focus_.ringValue = static_cast<uint16_t>(value);
  return 0;
}

// Modes 0 and 1 become 1 and higher ones become 3; mode 2 comes from the step size in
// UpdateARCControl. Nothing is sent unless ringing control is both enabled and active.
int CAutoFocusAD5844::ARCModeSet(unsigned int mode) {
  if (!focus_.ringEnabled || !focus_.ringActive) return 0;
  focus_.ringMode = mode <= 1 ? 1 : 3;
  focus_.ringValue = static_cast<uint16_t>(focus_.ringPeriod | focus_.ringMode << 8);
  (void)Stage(row_.ringRegister, focus_.ringValue);
  return static_cast<int>(Send());
}

// Moves the ringing state between off and mode 1, then writes the stored word when the part is
// active. Without a change of state the existing word is sent again.
int CAutoFocusAD5844::ARCOnOff(bool on) {
  if (!focus_.ringEnabled) {
    focus_.ringMode = 0;
    focus_.ringValue = 0;
    focus_.ringActive = false;
    // The request is remembered while the feature is disabled, so EnableAFRingingControlSet can
    // apply it later.
    focus_.ringRequested = on;
  } else if (on && !focus_.ringActive) {
    focus_.ringActive = true;
    focus_.ringMode = 1;
    focus_.ringValue = static_cast<uint16_t>(focus_.ringPeriod | 0x100);
    focus_.ringRequested = on;
  } else if (!on && focus_.ringActive) {
    focus_.ringMode = 0;
    focus_.ringValue = 0;
    focus_.ringActive = false;
    focus_.ringRequested = false;
  } else {
    focus_.ringActive = on;
    focus_.ringRequested = on;
  }
  // Outside the active state the new settings are just kept in memory.
  if (powerState != kPowerActive) return 0;
  (void)Stage(row_.ringRegister, focus_.ringValue);
  return static_cast<int>(Send());
}

// Replays the remembered request under the new setting: an "on" received while disabled takes
// effect here.
int CAutoFocusAD5844::EnableAFRingingControlSet(unsigned char enable) {
  focus_.ringEnabled = enable != 0;
  return ARCOnOff(focus_.ringRequested);
}

int CAutoFocusAD5844::EnableAFRingingControlGet(unsigned char* out) {
  *out = focus_.ringEnabled ? 1 : 0;
  return 0;
}

// A fixed configuration in logical 0..255 units. The direction decides which end is the soft
// landing limit and which the slew limit.
void CAutoFocusAD5844::SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* cfg,
                                                        bool towardInfinity) {
  *cfg = {.softLandingLimit = static_cast<uint16_t>(towardInfinity ? 255 : 0),
          .softLandingStepSize = 1,
          .softLandingStepDelay = 16667,
          .slewLimit = static_cast<uint16_t>(towardInfinity ? 0 : 255),
          .slewStepSize = 1,
          .slewStepDelay = 1000,
          .stepControl = 1,
          .rate = 1,
          .maximumStep = 255,
          .buffer = 0};
}
