// What the AD5843's calibration does differently: its DAC limits take their own focal lengths and
// macro-limited modules; the calibration itself sets the linear drives, the search range from the
// open-loop positions of the two peaks and the lower DAC limit, and the linear range from the
// linear-end positions and their slope ratios; the bottom-stop faces come from the quadratic's
// inversion alone; and gravity resets the module's self-coupling limits before it shifts them.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"

namespace {

constexpr float kCountsPerMa = 6.8233333f;
constexpr int32_t kUm = 256;  ///< One µm in Q8.

int32_t Q8(float value) { return base::SaturateCast<int32_t>(value * 256.0f); }

int16_t DriveOfCurrent(float milliamps) {
  return static_cast<int16_t>(
      std::clamp(base::SaturateCast<int32_t>(kCountsPerMa * milliamps), -1023, 1023));
}

}  // namespace

void CAutoFocusAD5843::updateAFDACLimits() {
  const uint8_t id = aps_.cameraModule;
  const float nominal = id == 0x18 || id == 0x1A || id == 0x24 ? 6.6f : 4.0f;
  const float f = aps_.EFL != 0 ? static_cast<float>(aps_.EFL) / 65536.0f : nominal;
  DacLimitsFromMacroCut(f, id == 0x17 || id == 0x23);
}

void CAutoFocusAD5843::BottomStopFaces() {
  const float c0 = aps_.APS_Delta_C0, c1 = aps_.APS_Delta_C1, c2 = aps_.APS_Delta_C2;
  const auto invert = [&](float k) {
    const float root = std::sqrt(c1 * c1 - 4.0f * c2 * k);
    const float r = c1 > 0.0f ? root - c1 : -c1 - root;
    return ad584x::QuotientOrZero(r / 2.0f, c2);
  };
  const float stopShare = ad584x::QuotientOrZero(float{aps_.aps_bottomEndStop_zPos},
                                                 -1022.0f - aps_.Bottom_endStop_DAC);
  focus_.bottomZLinFaceUp = aps_.APS_Lin_C0 + aps_.APS_Lin_C1 * invert(c0);
  focus_.bottomZLinFaceDown =
      aps_.APS_Lin_C0 + aps_.APS_Lin_C1 * invert(c0 - focus_.gravityDriveSpan * stopShare);
}

void CAutoFocusAD5843::CalibrationRanges() {
  // Linear drives: the recorded pair, or the current that holds the default linear ends.
  if (aps_.linear_Bottom_Delta_DAC != 0 && aps_.linear_Top_Delta_DAC != 0) {
    focus_.bottomLinearDrive = aps_.linear_Bottom_Delta_DAC;
    focus_.topLinearDrive = aps_.linear_Top_Delta_DAC;
  } else {
    const closed_loop::Cubic<float> current{aps_.aps_vcm_c0_mAum, aps_.aps_vcm_c1_mAum,
                                            aps_.aps_vcm_c2_mAum, aps_.aps_vcm_c3_mAum};
    focus_.bottomLinearDrive = DriveOfCurrent(current(focus_.linearBottom / 256.0f));
    focus_.topLinearDrive = DriveOfCurrent(current(focus_.linearTop / 256.0f));
  }
  const closed_loop::Cubic<float> position{aps_.aps_vcm_c0_ummA, aps_.aps_vcm_c1_ummA,
                                           aps_.aps_vcm_c2_ummA, aps_.aps_vcm_c3_ummA};
  focus_.bottomLinearPosition = 256.0f * position(focus_.bottomLinearDrive / kCountsPerMa);
  focus_.topLinearPosition = 256.0f * position(focus_.topLinearDrive / kCountsPerMa);

  // Search range from the open-loop positions of the two peaks and of the lower DAC limit.
  int32_t lowest = 0;
  GetOLTargetPosition(static_cast<short>(aps_.mcupPeak - 1024), &focus_.zMacroUp, 1.0f);
  GetOLTargetPosition(static_cast<short>(aps_.infdPeak - 1024), &focus_.zInfDown, 1.0f);
  GetOLTargetPosition(static_cast<short>(focus_.dacLower - 1024), &lowest, -1.0f);
  int32_t top = focus_.zMacroUp + 30 * kUm;
  int32_t bottom = std::min(lowest, focus_.zInfDown) - 25 * kUm;
  if (aps_.aps_topEndStop_zPos != 0.0f) {
    top = std::min(top, Q8(aps_.aps_topEndStop_zPos - 5.0f));
    bottom = std::max(bottom, Q8(aps_.aps_bottomEndStop_zPos + 15.0f));
  }
  focus_.linearGcolTop = top;
  focus_.linearGcolBottom = bottom;

  // Linear range around the linear-end positions, scaled by their slope ratios.
  ApsCalculateLinearRange();
  const bool opticalEnds = aps_.linear_zLaser_BottomLin != 0 && aps_.linear_zLaser_TopLin != 0;
  const int32_t bottomStop = focus_.stopPositions[0], topStop = focus_.stopPositions[1];
  const int32_t bottomEnd = std::min(focus_.stopPositions[2], 45 * kUm);
  const float rb = focus_.slopeRatio[0], rt = focus_.slopeRatio[1];
  int32_t linearBottom = bottomEnd - Q8(rb * 25.0f);
  if (opticalEnds && bottomStop <= bottomEnd) {
    linearBottom = std::max(linearBottom, bottomStop + Q8(rb * 15.0f));
  }
  int32_t linearTop = focus_.stopPositions[3] + Q8(rt * 30.0f);
  const uint8_t id = aps_.cameraModule;
  if (opticalEnds && (aps_.cameraBuild < 0x40 || id == 0x23 || id == 0x24)) {
    linearTop = std::min(linearTop, topStop - Q8(rt * 5.0f));
  }
  focus_.linearBottom = linearBottom;
  focus_.linearTop = linearTop;
}

void CAutoFocusAD5843::ApsCalculateLinearRange() {
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = false;
  const auto reading = [&](int16_t halfSum, float temperatureC) {
    // Both samples carry the half-sum, the second with the sign the model gives it: twice a
    // half-sum beyond 1023 would wrap the 12-bit sample.
    const int32_t second = estimate_.model().channelsAdd ? halfSum : -int32_t{halfSum};
    SetAPSRaw(halfSum, static_cast<int16_t>(std::clamp(second, -2048, 2047)), temperatureC);
    APSDeltaGetPosition(nullptr, 0, 0, 0.0f, false, true);
    return estimate_.linearPosition();
  };
  focus_.stopPositions[2] = reading(aps_.linearBottomReading, aps_.linearBottomTemp);
  focus_.linearEndAps[0] = estimate_.apsPosition();
  focus_.stopPositions[3] = reading(aps_.linearTopReading, aps_.linearTopTemp);
  focus_.linearEndAps[1] = estimate_.apsPosition();
  focus_.stopPositions[0] = reading(aps_.endstop_MI_Delta, aps_.endstop_APS_Delta_temp);
  focus_.stopPositions[1] = reading(aps_.topStopReading, aps_.topStopTemp);
  const auto& z = focus_.stopPositions;
  const float laserBottom = static_cast<float>(aps_.linear_zLaser_BottomLin);
  const float laserTop = static_cast<float>(aps_.linear_zLaser_TopLin);
  const float bottomStop = aps_.aps_bottomEndStop_zPos * 256.0f;
  const float topStop = aps_.aps_topEndStop_zPos * 256.0f;
  focus_.slopeRatio[0] = 1.0f;
  if (laserBottom > bottomStop && z[2] >= z[0] && z[2] != z[0]) {
    focus_.slopeRatio[0] =
        std::clamp(static_cast<float>(z[2] - z[0]) / (laserBottom - bottomStop), 0.0f, 2.0f);
  }
  focus_.slopeRatio[1] = 1.0f;
  if (laserTop < topStop && z[3] < z[1]) {
    focus_.slopeRatio[1] = std::max(static_cast<float>(z[1] - z[3]) / (topStop - laserTop), 0.0f);
  }
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = true;
}

int CAutoFocusAD5843::UpdateZGravity(float g, bool write) {
  focus_.gravityKnown = true;
  if (!GravityLimits(g, write)) return 0;
  UpdateBzLimits(&focus_.selfLimits[0], &focus_.selfLimits[1]);
  if (!focus_.useStopDrives) {
    focus_.effectiveLimits[0] = focus_.selfLimits[0];
    focus_.effectiveLimits[1] = focus_.selfLimits[1];
    return 0;
  }
  const float offset = (1 - focus_.currentGravityZ) / 2 * focus_.gravityDriveSpan;
  const int16_t stops[2] = {aps_.Bottom_endStop_DAC, aps_.Top_endStop_DAC};
  for (size_t i = 0; i < 2; ++i) {
    focus_.effectiveLimits[i] = (stops[i] != 0 ? stops[i] : focus_.selfLimits[i]) + offset;
  }
  return 0;
}

int CAutoFocusAD5843::ApsGetBzNearEndStop(short* nearDrive, short* stopDrive, bool swap) {
  // The bottom drives alone, without the AD5844's limit of the near drive to the stop's.
  float offset = 0.0f;
  if (focus_.gravityKnown) {
    offset = focus_.gravityDriveSpan * (1 - focus_.currentGravityZ) / 2;
  } else if (swap) {
    offset = focus_.gravityDriveSpan;
  }
  if (stopDrive != nullptr) {
    *stopDrive = static_cast<short>(base::SaturateCast<int32_t>(offset + aps_.Bottom_endStop_DAC));
  }
  if (nearDrive != nullptr) {
    *nearDrive =
        static_cast<short>(base::SaturateCast<int32_t>(offset + aps_.linear_Bottom_Delta_DAC));
  }
  return focus_.gravityKnown ? 1 : 0;
}

void CAutoFocusAD5843::ApsSetZOffsetBottomStop(float z) {
  SetBottomStopOffset(z, BottomStopReference(false));  // no stop selector
}
