// The stabiliser and focus-actuator calibration records that the module-calibration parsers fill
// from a camera module's calibration memory and that the lens drivers copy whole. Fields keep the
// parsers' names; "x256" and "x65536" are signed fixed point with 8 and 16 fraction bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

using base::Le;

/// The stabiliser's calibration, in the parsers' order with natural alignment.
struct sOisCalData {
  /// `flags`: bits 0-1 re-calibration, 3 calibration present, 4 block parser, 5 second end-stop
  /// set valid, 6 gains and end-stop limits computed, 7 cleared by the block parsers.
  static constexpr uint8_t kCalibrationPresent = 1 << 3;
  static constexpr int32_t kDefaultStrokeLimit = 23040;  ///< Target counts.

  uint8_t flags;
  std::byte pad1[3];
  Le<int32_t> gainX, gainY;              ///< x256, target counts per Hall code.
  Le<int32_t> crossX, crossY;            ///< x65536.
  Le<int32_t> hallOffsetX, hallOffsetY;  ///< x256.
  Le<int16_t> hallBiasX, hallBiasY;      ///< x256.
  Le<float> axisAngleX, axisAngleY;      ///< Radians.
  Le<float> tiltAngleX, tiltAngleY;      ///< Radians.
  Le<float> hardStopX0, hardStopX1, hardStopY0, hardStopY1;
  Le<int32_t> endStopLimit[4];  ///< +X, -X, +Y, -Y.
  Le<int32_t> endStopLimitAlt[4];
  Le<uint16_t> calRevision, calSubRevision;
  Le<float> hallSlopeY, hallSlopeYNeg, hallSlopeX, hallSlopeXNeg;
  /// Never written by a parser; drivers read a float at byte 124, a u16 at 128, a u8 at 130.
  Le<uint32_t> reserved0[4];
  Le<float> strokeQuadX[2], strokeQuadY[2];
  Le<float> strokeLinX[2], strokeLinY[2];
  Le<float> strokeExtra[4];
  Le<float> plantParam[8];
  Le<uint32_t> plantParamExt[15];
  uint8_t plantParamExtFlag;
  std::byte pad273[3];
  Le<float> hallScale;
  Le<int32_t> controller;  ///< `eOpticalImageStabilizatioController`.
  Le<int32_t> controllerAlt;
  uint8_t actuatorType;
  uint8_t blockFlag;
  std::byte pad290[2];
  Le<int32_t> signX, signY;   ///< +1 or -1.
  Le<int32_t> modelRevision;  ///< 25 or 35.
};
static_assert(sizeof(sOisCalData) == 304);
static_assert(offsetof(sOisCalData, hallBiasX) == 28 && offsetof(sOisCalData, hallBiasY) == 30 &&
              offsetof(sOisCalData, axisAngleX) == 32 && offsetof(sOisCalData, tiltAngleX) == 40 &&
              offsetof(sOisCalData, endStopLimit) == 64 &&
              offsetof(sOisCalData, calRevision) == 96 && offsetof(sOisCalData, reserved0) == 116 &&
              offsetof(sOisCalData, strokeQuadX) == 132 &&
              offsetof(sOisCalData, plantParam) == 180 &&
              offsetof(sOisCalData, plantParamExt) == 212 &&
              offsetof(sOisCalData, hallScale) == 276 && offsetof(sOisCalData, controller) == 280 &&
              offsetof(sOisCalData, actuatorType) == 288 &&
              offsetof(sOisCalData, blockFlag) == 289 && offsetof(sOisCalData, signX) == 292 &&
              offsetof(sOisCalData, signY) == 296 && offsetof(sOisCalData, modelRevision) == 300);

/// How the stabiliser's position and drive add to the focus sensor, for one module set.
struct sApsOisInteraction {
  Le<float> ois_inter_c0, ois_inter_c1, ois_inter_c2, ois_inter_c3, ois_inter_c4, ois_inter_c5;
  Le<float> ois_inter_b1, ois_inter_b2;  ///< Weights of the stabiliser's X and Y drive.
  Le<float> ois_inter_c0_M, ois_inter_c1_M, ois_inter_c2_M, ois_inter_c3_M, ois_inter_c4_M,
      ois_inter_c5_M;
};
static_assert(sizeof(sApsOisInteraction) == 56);

/// The sub-record that the block-image parser fills from a module's second calibration source.
struct sApsSecondaryCal {
  Le<uint32_t> words[21];
  Le<float> tailValue;  ///< 20.0 from the seventh whole layout.
};
static_assert(sizeof(sApsSecondaryCal) == 88);

/// The focus actuator's calibration. Its leading region is fixed; the groups after the module
/// words are placed by the parsers and the focus drivers together, within the record's size.
struct sApsCalData {
  /// Not written by a parser; some drivers read two sets of 20 i16 from it.
  Le<uint32_t> reserved[42];
  /// `eAbsolutePositionSystemController` each: the primary, always created, and two optional ones.
  Le<int32_t> controller, controllerSecondary, controllerModel;
  Le<uint16_t> moduleIdA, moduleIdB, moduleIdC, moduleIdD;
  Le<uint16_t> tilvarModuleId;  ///< Big-endian in the calibration block.
  // From here the closed-loop focus drivers' fields, in their record order; each module's parser
  // fills those of its chip family. Names are the drivers' dump labels where they are names.
  int8_t microsToB;  ///< `microsToB(calculated)`; printed only.
  std::byte pad191[1];
  Le<float> vcmSensitivity;              ///< `VCM sensitivity(um/mA)`.
  Le<int32_t> tableFocalLength;          ///< Table model: focal length, Q16 mm.
  Le<float> tableFocalLengthTemp;        ///< Table model: its reference temperature, °C.
  Le<int16_t> tableChartRaw[2];          ///< Table model: the chart reading, raw W and E.
  Le<float> tableChartTemp[2];           ///< Table model: their temperatures, °C.
  Le<float> tableChartDistance;          ///< Table model: chart distance, mm.
  Le<float> tableImageDistance;          ///< Table model: image distance, mm.
  Le<int32_t> tableStoredImageDistance;  ///< Table model: stored image distance, Q16 mm.
  Le<int32_t> tableStoredPosition;       ///< Table model: stored lens position, µm.
  Le<float> EFL_Model_Temp_COE;     ///< µm of focal length per °C ("EFL Temperature Coefficient").
  Le<float> PFL_zEstimate;          ///< `PFL zEstimate`; printed only.
  Le<float> vcmHigherPrecision;     ///< `VCM higher precision`, µm per mA.
  Le<float> vcmSensitivityMaPerUm;  ///< `VCM sensitivity(mA/um)`.
  Le<float> aps_vcm_d0_Delta;       ///< Current-of-position cubic about the neutral position;
  Le<float> aps_vcm_d1_Delta;       ///< rewritten by the drivers.
  Le<float> aps_vcm_d2_Delta;
  Le<float> aps_vcm_d3_Delta;
  // The BuildInfo bytes, under the drivers' dump labels and the parsers' names.
  union {
    uint8_t cameraModule;   ///< `Camera Module`.
    uint8_t cameraProject;  ///< BuildInfo camera project.
  };
  union {
    uint8_t cameraVer;       ///< `Camera Ver`.
    uint8_t projectVersion;  ///< BuildInfo project version.
  };
  uint8_t cameraBuild;  ///< `Camera Build` ("Camera Buil"): BuildInfo camera build.
  union {
    uint8_t cameraConfig;  ///< `Camera Config`.
    uint8_t configNumber;  ///< BuildInfo configuration number.
  };
  uint8_t apsCalibrationOption;
  uint8_t optionByte2;  ///< Option byte 2 (bits 0-1 a flag for the lens controller).
  uint8_t sensorSign;   ///< Bits 0 and 1 equal: the two Hall channels add.
  std::byte pad271[1];
  Le<float> afResFrequency;        ///< `AF res frequency`, Hz.
  Le<float> afResFrequencyQ;       ///< `AF res frequency Q`.
  Le<float> afResFrequencyHTemp;   ///< `AF res frequency HTemp`.
  Le<float> afResFrequencyQHTemp;  ///< `AF res frequency Q HTemp`.
  Le<float> dynamicDistortionFactor_m;
  Le<float> dynamicDistortionFactor_b;
  Le<int16_t> bottomStopDrive0;  ///< The drive pair recorded at the bottom stop, each at the start
  std::byte pad298[2];
  Le<int16_t> bottomStopDrive1;  ///< of a 4-byte slot.
  std::byte pad302[2];
  Le<int16_t> Bottom_endStop_DAC;    ///< 0 = unknown.
  Le<int16_t> Top_endStop_DAC;       ///< 0 = unknown.
  Le<float> aps_bottomEndStop_zPos;  ///< µm.
  Le<float> aps_topEndStop_zPos;     ///< µm; 0 disables the stop clamps of estimate and moves.
  Le<float> pAps_B_zPos;             ///< µm; neutral position override, 0 = measure it.
  Le<int16_t> linear_Bottom_Delta_DAC;
  Le<int16_t> linear_Top_Delta_DAC;
  Le<float> APS_Delta_C0;  ///< Counts to µm.
  Le<float> APS_Delta_C1;
  Le<float> APS_Delta_C2;
  Le<float> APS_Delta_C3;
  Le<float> APS_Delta_C4;
  Le<float> APS_Delta_C5;
  Le<float> APS_Delta_A1;  ///< Position-dependent temperature gain.
  Le<float> APS_Delta_A2;
  Le<float> APS_Delta_A3;
  Le<float> APS_Delta_A4;
  Le<float> APS_Delta_A5;
  Le<float> alpha_Delta;  ///< Printed only.
  Le<float> alphaWeight;  ///< Not read.
  Le<float> beta_Delta;   ///< Counts per °C.
  Le<float> beta2_Delta;  ///< Quadratic drift, counts per °C².
  Le<float> betaWeight;   ///< Not read.
  Le<float> rho_Delta;
  Le<float> ApsInitialTemp_Delta;  ///< °C.
  Le<float> coilInitialRes_Delta;
  Le<float> coil_init_temp;
  Le<float> APS_Lin_C0;  ///< Counts to µm, straight line.
  Le<float> APS_Lin_C1;
  sApsOisInteraction oisInterWide;  ///< Stabiliser interaction, wide module set.
  sApsOisInteraction oisInterTele;  ///< The same for the tele module set.
  Le<float> Bz_emCoupling_p_Delta;  ///< Self-coupling at positive drive, counts per drive count.
  Le<float> Bz_emCoupling_n_Delta;  ///< At negative drive.
  Le<float> UT_AF_emCOupling_Delta;
  Le<float> Cross_AF_emCoupling_C0;
  Le<float> Cross_AF_emCoupling_C1;
  Le<float> aps_vcm_c0_mAum;  ///< Position (µm) to current (mA).
  Le<float> aps_vcm_c1_mAum;
  Le<float> aps_vcm_c2_mAum;
  Le<float> aps_vcm_c3_mAum;
  Le<float> aps_vcm_c0_ummA;  ///< Current (mA) to position (µm).
  Le<float> aps_vcm_c1_ummA;
  Le<float> aps_vcm_c2_ummA;
  Le<float> aps_vcm_c3_ummA;
  Le<int16_t> linearBottomReading;  ///< Half-sum at the bottom end of the linear region
  std::byte pad578[2];
  Le<float> linearBottomTemp;    ///< and its temperature.
  Le<int16_t> linearTopReading;  ///< Half-sum at the top end.
  std::byte pad586[2];
  Le<float> linearTopTemp;
  Le<int32_t> linear_zLaser_BottomLin;  ///< Q8 µm, 0 = unknown.
  Le<int32_t> linear_zLaser_TopLin;     ///< Q8 µm, 0 = unknown.
  Le<int16_t> endstop_MI_Delta;         ///< Half-sum at the bottom stop
  std::byte pad602[2];
  Le<float> endstop_APS_Delta_temp;  ///< and its temperature (`endstop_APS_Delta temp`).
  Le<int16_t> topStopReading;        ///< Half-sum at the top stop
  std::byte pad610[2];
  Le<float> topStopTemp;        ///< and its temperature.
  Le<int16_t> infinityReading;  ///< Raw reading at the infinity chart.
  std::byte pad618[2];
  Le<float> EFL_Temp_Delta;         ///< °C.
  Le<float> PFL_Temp_Delta;         ///< `PFL_Temp -- single module`, °C.
  Le<int32_t> EFL;                  ///< Q16 mm; 0 = nominal.
  Le<float> singleModulePFL;        ///< `Single module PFL`, mm.
  Le<float> PFL_chart_distance;     ///< `PFL chart_distance`, mm.
  Le<int32_t> chartFocusPosition;   ///< Q8 µm (`Infinity focus position`).
  Le<float> focusPointPosition[4];  ///< µm.
  Le<float> focusPointDistance[4];  ///< mm.
  Le<float> focusOffsetOverride;    ///< mm; non-zero: the focus offset itself.
  Le<uint16_t> infdPeak;            ///< DAC codes of best focus.
  Le<uint16_t> mcupPeak;
  Le<uint16_t> infUpPeak;  ///< Infinity with the lens facing up.
  std::byte pad686[2];
  Le<float> macroLimitDistance;  ///< mm; 0 = no limit.
  Le<uint16_t> vcmStartStepDAC;
  uint8_t vcmStartStepValid;
  std::byte pad695[1];
  Le<uint16_t> vcmEndStepDAC;
  uint8_t vcmEndStepValid;
  uint8_t vcmEndStepFlag;
  Le<float> defaultFocusDistance[2];  ///< Far and near (SFR chart distances), mm; 0 = default.
  Le<float> vcmSag;                   ///< `VCM sag in um`.
  Le<float> vcmSagStereo;             ///< `VCM sag in um (Stereo)`.
  Le<float> afResFrequencyQSaddle;
  Le<float> afResFrequencyQSaddleHTemp;
  Le<float> afResFrequencyPhaseSaddle;
  int8_t innerLoopGainStep;  ///< Steps of 61830 / 16384.
  uint8_t loopGainFlag;
  std::byte pad730[2];
  Le<float> aps_bottomFullLinearRegionZPos;  ///< Q8 µm.
  Le<float> aps_topFullLinearRegionZPos;     ///< Q8 µm.
  Le<int16_t> aps_bottomFullLinearRegionADC;
  Le<int16_t> aps_topFullLinearRegionADC;
  Le<int16_t> aps_bottomFullLinearRegionDAC;
  Le<int16_t> aps_topFullLinearRegionDAC;
  uint8_t clampTargetFlag;   ///< Closed-loop slope at the last clamp target.
  uint8_t facePositionFlag;  ///< Bottom-stop estimate from the two faces.
  std::byte pad750[2];
  Le<float> viscoElastic[8];  ///< Printed only.
  Le<float> slopeClampLow;    ///< × `VCM sensitivity(mA/um)`.
  Le<float> slopeClampHigh;
  Le<float> EFL_Temp_Delta_Offset;         ///< °C.
  Le<int16_t> bottomStopFullDriveReading;  ///< 0 = not measured.
  Le<uint16_t>
      useHybridZFeedback;  ///< `use Hybrid Z feedback`: low byte hybrid, high byte gain scheduling.
  Le<float> loopGainValue;
  uint8_t stopSelector;  ///< Set: stop calibration on the top stop.
  uint8_t selfCouplingInChip;
  std::byte pad806[2];
  Le<int32_t> dualHeightN;              ///< `dual height N`, Q8 µm.
  Le<int32_t> dualHeightM;              ///< `dual height M`, Q8 µm.
  Le<int16_t> coilReferenceResistance;  ///< ROHM: 8.8.
  Le<int16_t> coilReferenceTemp;        ///< ROHM: 8.8 °C.
  Le<float> velocityGain[3];            ///< ROHM: velocity gain polynomial g0..g2.
  Le<int16_t> bottomEndStopZDAC;
  Le<int16_t> topEndStopZDAC;
  Le<float> aps_vcm_down_c0_mAum;  ///< ROHM64293 face-down cubics.
  Le<float> aps_vcm_down_c1_mAum;
  Le<float> aps_vcm_down_c2_mAum;
  Le<float> aps_vcm_down_c3_mAum;
  Le<float> aps_vcm_down_c0_ummA;
  Le<float> aps_vcm_down_c1_ummA;
  Le<float> aps_vcm_down_c2_ummA;
  Le<float> aps_vcm_down_c3_ummA;
  Le<int16_t> linearDownBottomDAC;  ///< Face-down linear codes.
  Le<int16_t> linearDownTopDAC;
  Le<float> aps_down_bottomEndStop_zPos;
  Le<float> aps_down_topEndStop_zPos;
  Le<float> infDownPeakZPos;       ///< `InfDownPeak zPos (NVM)`.
  Le<float> macroUpZPos;           ///< `MacroUp  zPos (NVM)`.
  Le<float> focusOffsetMm;         ///< mm.
  Le<float> secondTempOffset;      ///< °C.
  Le<float> focusPoint5Position;   ///< The AD5842's fifth focus point, µm
  Le<float> focusPoint5Distance;   ///< and its object distance, mm.
  Le<int16_t> tableEndStopRaw[2];  ///< Table model: raw W and E at the bottom stop (NVM).
  Le<float> tableEndStopTemp;      ///< and their temperature, °C.
  // From here the whole-layout and block parsers' own fields, in their record order.
  Le<float> hallGainCopy;   ///< copy of `hallGain`
  Le<uint32_t> sensorWord;  ///< sensor-driver value
  Le<float> centreCode;     ///< centre code
  Le<float> centreCodeExt;  ///< extrinsic-calibration centre value
  Le<float> chartFocus3;    ///< focus value of the middle distortion chart
  Le<int16_t> sideCodeInt;
  Le<int16_t> centreCodeInt;  ///< integer codes
  Le<float> hallGain;   ///< APS Hall gain (first to third layouts: `hallGain2` = 1 / `hallGain`)
  Le<float> hallGain2;  ///< second Hall gain
  Le<uint16_t> codeE;   ///< first-layout block word
  uint8_t apsBlockRevision;
  uint8_t plantCode;      ///< BuildInfo integrator plant code
  uint8_t overrideFlags;  ///< bit 2: keep the ColorAFCal value instead of the chart fit
  std::byte pad949[3];
  Le<float> controllerParam0;  ///< values handed to the APS controllers
  Le<float> controllerParam1;
  Le<float> controllerParam2[2];  ///< values of the common-calibration block parsers
  Le<uint32_t> distCalSerial0;    ///< distortion-block words; the seventh layout's lens-line slope
                                  ///< and intercept (f32)
  Le<uint32_t> distCalSerial1;
  Le<uint16_t> strokeCode;
  Le<uint16_t> strokeCodeAlt;
  Le<float> strokeValue[2];
  Le<float> infinityOffset;  ///< subtracted from the chart fit
  Le<uint16_t> codePair[2];
  Le<float> positionPoly[3];  ///< quadratic position model c0, c1, c2
  Le<float> poly2[2];
  Le<float> paramA;
  Le<float> paramB;
  Le<float> paramC;
  Le<float> fxValue0;  ///< fixed-point or half-float values
  Le<float> fxValue1;
  Le<float> fxValue0Copy;
  Le<float> positionPolyMean;  ///< centring and scaling of the position-model input
  Le<float> positionPolyScale;
  Le<float> coeffSetA[6];  ///< coefficient groups, oriented by project
  Le<float> coeffPairB[2];
  Le<float> coeffSetC[6];
  Le<float> coeffSetD[6];
  Le<float> coeffSetE[6];
  Le<float> gainPair[2];
  Le<uint16_t> codePairC[2];  ///< common-calibration block parsers only
  Le<float> paramPair[2];
  Le<float> coeffSetF[4];
  Le<float> cubicPoly[4];  ///< cubic c0..c3 that the APS model evaluates
  Le<uint16_t> reservedA;  ///< always 0
  std::byte pad1206[2];
  Le<uint32_t> reservedB;  ///< always 0
  Le<uint16_t> limitCode[2];
  Le<float> limitValue[2];
  Le<int32_t> limitCodeQ8[2];  ///< codes x256
  Le<uint16_t> limitCodeCopy;
  std::byte pad1234[2];
  Le<float> limitFx;
  Le<uint16_t> limitCode2;
  std::byte pad1242[2];
  Le<float> limitValue2;
  Le<uint16_t> calCode;
  std::byte pad1250[2];
  Le<float> centreCodeFx;          ///< centre value as fixed point or half float
  Le<float> chartFocusRef;         ///< reference focus value
  Le<int32_t> chartMagnification;  ///< x65536
  Le<uint32_t> commonWord;
  Le<float> commonValue;
  Le<int32_t> commonValueX256;  ///< x256
  Le<float> chartFocus[5];      ///< focus of the distortion charts (slot 3 repeats slot 2 from the
                                ///< second layout)
  Le<float> chartDistance[5];   ///< chart distances, mm
  Le<uint32_t> chartCount;
  Le<int16_t> chartDac[5];      ///< chart DAC codes
  Le<uint16_t> afPeakLimitLow;  ///< the two values of GetAFPeakLimits
  Le<uint16_t> afPeakLimitHigh;
  Le<uint16_t> afPeakLimitAux;  ///< common-calibration block parsers only
  Le<float> projectScale;       ///< 100 or 400 by project
  Le<float> colorAfFx[2];       ///< ColorAFCal or common-calibration values
  Le<float> commonCode[2];      ///< signed common-calibration codes
  Le<float> infinityFit;        ///< chart-fit results
  Le<float> infinityFitAux;
  Le<float> idolParam[3];  ///< IDOL model parameters
  uint8_t modeFlag;
  uint8_t idolParamFlag;
  std::byte pad1378[2];
  Le<float> apsParamPair[2];
  Le<uint16_t> apsCodes[4];
  Le<uint16_t> wordA;
  uint8_t idolModelEnable;  ///< non-zero: the IDOL model is used
  std::byte pad1399[1];
  Le<uint32_t> idolCoeff[4];
  Le<float> idolParam3;
  Le<uint32_t> idolCoeffB[4];
  Le<float> idolParam4;
  uint8_t idolFlag;
  std::byte pad1441[3];
  Le<float> ratioMin;  ///< ratio band
  Le<float> ratioMax;
  Le<uint32_t> wordB;
  uint8_t flagC;  ///< read by the APS model
  std::byte pad1457[1];
  Le<uint16_t> wordC;
  Le<uint16_t> distWordC;  ///< distortion-block-parser word
  std::byte pad1462[2];
  Le<float> distValueC;  ///< distortion-block-parser value
  Le<uint16_t> wordD;
  std::byte pad1470[2];
  Le<float> apsParamE;  ///< common-calibration value
  Le<uint16_t> wordE;
  uint8_t flagE;  ///< read by the AD5844 driver
  std::byte pad1479[1];
  Le<uint32_t> sensorParams[8];  ///< sensor-driver values
  Le<uint16_t> sensorWords[2];
  Le<uint32_t> sensorParamsB[4];
  sApsSecondaryCal secondaryCal;  ///< sub-record of the second calibration source
  std::byte unplaced[2048 - 1620];
};
static_assert(sizeof(sApsCalData) == 2048);
static_assert(offsetof(sApsCalData, controller) == 168 &&
              offsetof(sApsCalData, controllerSecondary) == 172 &&
              offsetof(sApsCalData, controllerModel) == 176 &&
              offsetof(sApsCalData, moduleIdA) == 180 &&
              offsetof(sApsCalData, tilvarModuleId) == 188);
// The drivers' fields keep natural alignment, so that a parser may also fill them as plain data.
static_assert(
    offsetof(sApsCalData, microsToB) == 190 && offsetof(sApsCalData, vcmSensitivity) == 192 &&
    offsetof(sApsCalData, EFL_Model_Temp_COE) == 232 &&
    offsetof(sApsCalData, cameraModule) == 264 &&
    offsetof(sApsCalData, apsCalibrationOption) == 268 &&
    offsetof(sApsCalData, sensorSign) == 270 && offsetof(sApsCalData, bottomStopDrive1) == 300 &&
    offsetof(sApsCalData, Bottom_endStop_DAC) == 304 &&
    offsetof(sApsCalData, APS_Delta_C0) == 324 && offsetof(sApsCalData, APS_Delta_A1) == 348 &&
    offsetof(sApsCalData, APS_Lin_C1) == 408 && offsetof(sApsCalData, oisInterWide) == 412 &&
    offsetof(sApsCalData, oisInterTele) == 468 &&
    offsetof(sApsCalData, Bz_emCoupling_p_Delta) == 524 &&
    offsetof(sApsCalData, aps_vcm_c0_ummA) == 560 &&
    offsetof(sApsCalData, linear_zLaser_BottomLin) == 592 &&
    offsetof(sApsCalData, endstop_MI_Delta) == 600 && offsetof(sApsCalData, EFL) == 628 &&
    offsetof(sApsCalData, focusPointPosition) == 644 && offsetof(sApsCalData, infdPeak) == 680 &&
    offsetof(sApsCalData, vcmStartStepDAC) == 692 && offsetof(sApsCalData, vcmSag) == 708 &&
    offsetof(sApsCalData, innerLoopGainStep) == 728 &&
    offsetof(sApsCalData, useHybridZFeedback) == 798 &&
    offsetof(sApsCalData, selfCouplingInChip) == 805 && offsetof(sApsCalData, dualHeightN) == 808 &&
    offsetof(sApsCalData, velocityGain) == 820 && offsetof(sApsCalData, secondTempOffset) == 892 &&
    offsetof(sApsCalData, focusPoint5Position) == 896 &&
    offsetof(sApsCalData, tableEndStopRaw) == 904 && offsetof(sApsCalData, hallGainCopy) == 912);
static_assert(
    offsetof(sApsCalData, cameraProject) == 264 && offsetof(sApsCalData, configNumber) == 267 &&
    offsetof(sApsCalData, controllerParam0) == 952 && offsetof(sApsCalData, positionPoly) == 996 &&
    offsetof(sApsCalData, cubicPoly) == 1188 && offsetof(sApsCalData, chartFocus) == 1276 &&
    offsetof(sApsCalData, afPeakLimitHigh) == 1332 && offsetof(sApsCalData, infinityFit) == 1356 &&
    offsetof(sApsCalData, idolModelEnable) == 1398 && offsetof(sApsCalData, flagE) == 1478 &&
    offsetof(sApsCalData, secondaryCal) == 1532 && offsetof(sApsCalData, unplaced) == 1620);

}  // namespace q6isp
