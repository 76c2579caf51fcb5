// What the AD584x drivers keep: the stabiliser calibration as these chips read it, the chip words
// of the analogue set-up and of the inner loop, and the focus model's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "q6isp/drivers/FOCUS/closed_loop/polynomial.h"

namespace ad584x {

/// a / b, or 0 where b is 0: a calibration that leaves a divisor out gives no term.
constexpr float QuotientOrZero(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

/// The calibration flags byte as the AD584x drivers read it.
namespace ois_flags {
inline constexpr uint8_t kDecoupleTargets = 1 << 0;  ///< Inner-loop decoupling on targets.
inline constexpr uint8_t kQuadraticGain = 1 << 1;
inline constexpr uint8_t kNewCalculation = 1 << 3;  ///< `Using new calculation` (AD5842).
inline constexpr uint8_t kHallSwap = 1 << 4;        ///< `Hall Swap`.
inline constexpr uint8_t kContactStops = 1 << 5;
}  // namespace ois_flags

/// The 304-byte stabiliser calibration record (`sOisCalData`) under the labels these drivers give
/// its fields; the parsers' names hold them by position and type.
struct sAD584xOisCalData {
  uint8_t flags;
  uint8_t pad1[3];
  int32_t hToMicrons[2];           ///< µm per Hall count, 16 fraction bits.
  int32_t emCoupling[2];           ///< Hall counts per drive code, 16 fraction bits.
  int32_t neutralHallPosition[2];  ///< Hall counts, 8 fraction bits.
  int16_t micronsToB[2];           ///< Drive codes per µm, 8 fraction bits.
  float radiansFromXtoH[2];
  float radiansFromXtoB[2];
  float hToBScaling[2];   ///< `H to B X scaling`, `H to B Y scaling`.
  float emCorrection[2];  ///< `Em X correction`, `EM Y correction`.
  int32_t hardStop[4];    ///< +X, -X, +Y, -Y, Q8 µm.
  int32_t contactHardStop[4];
  uint16_t hallOffsetTrim[2];
  float tlr_BzH_emCoupling_n[2];
  float tlr_BzH_emCoupling_p[2];
  uint8_t autofocusDampingGel;
  uint8_t tilvarDampingGel;  ///< The AD5842's.
  uint8_t pad118[2];
  float unusedFloat;  ///< Not read by these drivers.
  float vcmSensitivity;
  uint16_t vcmStartStepDAC;  ///< Printed with its valid byte.
  uint8_t vcmStartStepValid;
  uint8_t pad131;
  float tlr_H0_quad_y[2];  ///< Linear, square.
  float tlr_H1_quad_x[2];
  float tlr_B1_quad_y[2];
  float tlr_B2_quad_x[2];
  float tlr_H1_quad_y[2];
  float tlr_H0_quad_x[2];
  float apsXResFreq;
  float apsXResQ;
  float viscoElastic[14];  ///< tau1, tau2, rho1, rho2, resFreqHz, resFreqQ, Temp; X then Y.
  uint8_t unplaced244[32];
  float calFudgeFactor;  ///< `Cal fudge factor`.
  uint32_t controllerVersion;
  uint32_t controllerVersionIL;
  uint8_t focusActuatorId;  ///< Bits 7..5: the focus actuator type.
  uint8_t tlr_Hall_Spin_Mode;
  uint8_t pad290[2];
  int32_t signHx[2];
  uint32_t contactMargin;  ///< µm.
};
static_assert(sizeof(sAD584xOisCalData) == 304 && std::is_trivially_copyable_v<sAD584xOisCalData>);
static_assert(offsetof(sAD584xOisCalData, micronsToB) == 28 &&
              offsetof(sAD584xOisCalData, radiansFromXtoH) == 32 &&
              offsetof(sAD584xOisCalData, hardStop) == 64 &&
              offsetof(sAD584xOisCalData, hallOffsetTrim) == 96 &&
              offsetof(sAD584xOisCalData, autofocusDampingGel) == 116 &&
              offsetof(sAD584xOisCalData, vcmSensitivity) == 124 &&
              offsetof(sAD584xOisCalData, vcmStartStepDAC) == 128 &&
              offsetof(sAD584xOisCalData, tlr_H0_quad_y) == 132 &&
              offsetof(sAD584xOisCalData, apsXResFreq) == 180 &&
              offsetof(sAD584xOisCalData, calFudgeFactor) == 276 &&
              offsetof(sAD584xOisCalData, controllerVersion) == 280 &&
              offsetof(sAD584xOisCalData, focusActuatorId) == 288 &&
              offsetof(sAD584xOisCalData, signHx) == 292 &&
              offsetof(sAD584xOisCalData, contactMargin) == 300);

/// The analogue set-up words the driver holds; a non-zero calibrated value replaces a default.
struct ChipWords {
  uint16_t apsCurrentBias = 0x2121;  ///< Register 0x0C.
  uint16_t afeOffset = 0x0C0C;       ///< 0x0D.
  uint16_t afeGain = 0x06E4;         ///< 0x11.
  uint16_t oisBias = 0;              ///< 0x0B.
};

/// The inner loop's words and their float mirror (the decoupling matrix f and its inverse i).
struct InnerLoopWords {
  std::array<int16_t, 12> matrix{};  ///< Registers 0x1C-0x27.
  std::array<float, 4> f{};
  std::array<float, 4> inverse{};
  int32_t focusScale = 0;             ///< 20 bits, registers 0x42-0x43.
  int16_t selfCoupling = 0;           ///< 0x44.
  std::array<int16_t, 2> gradient{};  ///< 0x45, 0x46.
};

/// The focus model's state beyond the estimate, the clamp and the velocity filter.
struct FocusState {
  // DAC codes and drives.
  uint16_t minHWPos = 0, maxHWPos = 2047, maxHWPosLimited = 2047;
  uint16_t commandedCode = 1024, requestedCode = 1024;
  uint16_t gravityInf = 0, gravityMac = 2047;
  uint16_t dacLower = 0, dacUpper = 2047;
  uint16_t dacLimitsCopy[2] = {0, 2047};
  int16_t lastDrive = 0;
  int16_t velocityTarget = 0;
  int32_t lastDriveValue = 0;
  int16_t logicalPosition = 0;
  bool enabled = true;
  uint16_t disabledCode = 1024;
  bool bEnableFocusDACLimiting = true;
  uint32_t macroLimitingMode = 1;
  // Gravity.
  float currentGravityZ = -1.0f;
  bool gravityKnown = false;
  bool clampToGravityLimits = false;
  // Ringing control.
  uint16_t ringValue = 0x19F;
  uint16_t ringMode = 1;
  uint16_t ringPeriod = 0x9F;
  bool ringActive = true, ringEnabled = true, ringRequested = true, ringResetPending = false;
  // Model.
  int32_t neutral = 85 * 256;
  int32_t gravitySag = 50 * 256;
  float gravityDriveSpan = 0.0f;
  std::array<int32_t, 2> neutralReadings{};
  float vcmSensitivity = 2.73f;
  float maPerCount = 0.14655593f;
  float defaultDistances[2] = {3600.0f, 100.0f};
  uint16_t infPeak = 0, macPeak = 0;
  float loopGain = 1.0f;
  float velocityGain = -1.5f;
  bool useHybrid = false, gainScheduling = false;
  int32_t linearTop = 220 * 256, linearBottom = 20 * 256;
  int32_t linearGcolTop = 220 * 256, linearGcolBottom = 20 * 256;
  int32_t zMacroUp = 0, zInfDown = 0, zInfUp = 0;
  int16_t bottomLinearDrive = -1023, topLinearDrive = 1023;
  float bottomLinearPosition = 0.0f, topLinearPosition = 0.0f;
  std::array<int32_t, 4> stopPositions{};  ///< Bottom stop, top stop, bottom and top linear end.
  std::array<int32_t, 2> linearEndAps{};
  float slopeRatio[2] = {1.0f, 1.0f};
  bool linearRangeKnown = false;
  float linearEndCounts[2] = {0.0f, 0.0f};
  closed_loop::Line<float> bottomTangent{}, topTangent{};
  float selfLimits[2] = {0.0f, 0.0f};
  float effectiveLimits[2] = {0.0f, 0.0f};
  bool useStopDrives = true;
  int32_t bottomEndstop = 0;
  float bottomZLinFaceUp = 0.0f, bottomZLinFaceDown = 0.0f;
  // Interactions.
  bool selfCouplingOn = true, stabiliserInteractionOn = true;
  // Offsets.
  float offsetEstimate = 0.0f, secondOffset = 0.0f;
  bool useOffsetEstimate = false;
  bool bottomStopEstimateValid = false;
  bool usingNewFocusOffset = false, usingRawOffset = false;
  int32_t zOffset = 0;
  float sysCfgOffset = 0.0f;
  int16_t sysOffsetW = 0, sysOffsetE = 0;
  float sysSensorTemp = 0.0f;
  int32_t pflCorrection = 0;
  // Optics.
  float eflTemperatureCoefficient = 1.07f;
  int32_t focusOffset = 0, focusOffsetCopy = 0;
  float chartImageDistance = 0.0f;
  int32_t infinityFocusPosition = 0;
  // Inner loop of the focus.
  uint32_t innerLoopScale = 0;
  uint32_t gainRegister = 61830;
  float ilGainC0 = 0.0f, ilGainC1 = 0.0f;
  int32_t coilTemperature[2] = {0, 0};
  int16_t estimateDrive = 0;
  int16_t olRegion = 0;
  int32_t olEstimate = 0;
  int32_t hybridPosition = 0;
};

}  // namespace ad584x
