// The distortion and extrinsic calibration records of a camera module. Both are packed: the 32-bit
// layout tag is followed directly by doubles, so double k lies at byte 4 + 8k and no double is
// 8-byte aligned. Readers switch on the tag; fields that a layout leaves unused keep what they
// held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

using base::Le;

/// `sDistortionCalData::version`.
enum eDistortionCalLayout : uint32_t {
  kDistortionSensorOld = 0xC301,  ///< A.
  kDistortionOlderFamily = 0xC302,
  kDistortionGeneration1 = 0xC303,
  kDistortionGeneration2 = 0xC304,
  kDistortionGeneration3 = 0xC305,
  kDistortionBlocks = 0xC306,     ///< B.
  kDistortionSensorNew = 0xC401,  ///< C.
};

/// One distortion chart of layout A.
struct sDistortionChartC3 {
  Le<double> mag_oc_x, mag_oc_y;
  Le<double> focus1_pfl, focus2_pfl, focus3_pfl, focus4_pfl, focus5_pfl;
  Le<double> focus1DAC, focus2DAC, focus3DAC, focus4DAC, focus5DAC;  ///< NaN without codes.
  Le<double> zEstimate[5];
  std::byte unused136[16];
  Le<double> focus3_sensor_temp;
  /// The stabiliser's position and drive terms at this chart; NaN where a writer has none.
  Le<double> tilvar_h1, tilvar_h2, tilvar_b1, tilvar_b2;
  Le<double> chartOffset[2];
};
static_assert(sizeof(sDistortionChartC3) == 208 && offsetof(sDistortionChartC3, zEstimate) == 96 &&
              offsetof(sDistortionChartC3, focus3_sensor_temp) == 152 &&
              offsetof(sDistortionChartC3, tilvar_h1) == 160);

/// Layout A, after the tag.
struct sDistortionCalLayoutA {
  Le<double> error_reprojection_mean, error_reprojection_max;
  Le<double> efl;     ///< mm.
  Le<double> radius;  ///< mm.
  Le<double> oc_x, oc_y;
  Le<double> dis_oc_x, dis_oc_y;
  /// Inverse base, inverse dynamic, base and dynamic terms 1-7; only the sensor writer fills them.
  Le<double> sensorTerms[28];
  /// The even orders 2 to 14 of the four polynomials, each followed by a spare that only the
  /// sensor writer fills.
  Le<double> base_approx_inverse_coef_order_2, base_approx_inverse_coef_order_4,
      base_approx_inverse_coef_order_6, base_approx_inverse_coef_order_8,
      base_approx_inverse_coef_order_10, base_approx_inverse_coef_order_12,
      base_approx_inverse_coef_order_14;
  Le<double> base_approx_inverse_coef_spare;
  Le<double> dynamic_approx_inverse_coef_order_2, dynamic_approx_inverse_coef_order_4,
      dynamic_approx_inverse_coef_order_6, dynamic_approx_inverse_coef_order_8,
      dynamic_approx_inverse_coef_order_10, dynamic_approx_inverse_coef_order_12,
      dynamic_approx_inverse_coef_order_14;
  Le<double> dynamic_approx_inverse_coef_spare;
  Le<double> base_approx_coef_order_2, base_approx_coef_order_4, base_approx_coef_order_6,
      base_approx_coef_order_8, base_approx_coef_order_10, base_approx_coef_order_12,
      base_approx_coef_order_14;
  Le<double> base_approx_coef_spare;
  Le<double> dynamic_approx_coef_order_2, dynamic_approx_coef_order_4, dynamic_approx_coef_order_6,
      dynamic_approx_coef_order_8, dynamic_approx_coef_order_10, dynamic_approx_coef_order_12,
      dynamic_approx_coef_order_14;
  Le<double> dynamic_approx_coef_spare;
  sDistortionChartC3 chart[5];  ///< 400, 700, 1000, 1500 and 2000 mm.
  Le<double> aps_model_linear_m, aps_model_linear_b;
  Le<double> apsOpticalOffset;
  Le<double> lensTempEFLTempCo_um_degC, lensTempEFLTempCo_mA_ohm, lensTempEFLTempCo_um_ohm;
  Le<double> lensTempT1EFLmm, lensTempT1Bz_mA, lensTempT1AFRESohm, lensTempT1ze_um, lensTempT1degC;
  Le<double> lensTempChangeEFLmm, lensTempChangeBz_mA, lensTempChangeAFRESohm, lensTempChangeze_um,
      lensTempChangedegC;
  Le<double> pixSize_um;
};

/// Layout B, after the tag.
struct sDistortionCalLayoutB {
  Le<double> efl, radius;
  Le<double> oc_x, oc_y;
  Le<double> dis_oc_x, dis_oc_y;
  Le<double> baseInverseCoef[8], dynInverseCoef[8], baseCoef[8], dynCoef[8];
  uint8_t basePolynomialOrder[8], dynPolynomialOrder[8];
  Le<double> focusTable[8];  ///< Chart focal lengths; [6] the calibration temperature.
  Le<double> aps_model_linear_m, aps_model_linear_b, apsOpticalOffset;
  Le<double> focusPFLChartMin, focusPFLChartMax;
  Le<double> pixelSize;   ///< µm.
  Le<double> pixelScale;  ///< 1.0, or 0.5 for camera project 40.
  std::byte unused[sizeof(sDistortionCalLayoutA) - 440];
};

/// Layout C, after the tag: the head of layout A in single precision.
struct sDistortionCalLayoutC {
  Le<float> error_reprojection_mean, error_reprojection_max, efl, radius;
  Le<float> oc_x, oc_y, dis_oc_x, dis_oc_y;
  Le<float> inverseBaseCoef[8], inverseDynCoef[8];  ///< Coefficients 0 to 7.
  Le<float> sensorSet[2][8];
  std::byte sensorCharts[sizeof(sDistortionCalLayoutA) - 8 - 160];  ///< The sensor writer's own.
  Le<double> pixSize_um;                                            ///< Where layout A holds it.
};

struct sDistortionCalData {
  Le<uint32_t> version;  ///< `eDistortionCalLayout`.
  /// The part that the tag selects.
  union Layout {
    constexpr Layout() : a{} {}
    sDistortionCalLayoutA a;
    sDistortionCalLayoutB b;
    sDistortionCalLayoutC c;
  } layout;
  // The tail that every layout shares.
  Le<double> calTemperature;
  Le<double> spare;
  uint8_t calibrationPosture;  ///< 1: calibrated in the alternate posture (0xC303 and later).
  uint8_t unused1741;
  /// The distortion engine's output per lens slot; a slot is used only when all three are set.
  Le<uint16_t> outputWidth[2], outputHeight4x3[2], outputHeight16x9[2];
  std::byte unused1754[2];
  Le<double> pixelSize_nm;
};
static_assert(sizeof(sDistortionCalLayoutA) == 1720 && sizeof(sDistortionCalLayoutB) == 1720 &&
              sizeof(sDistortionCalLayoutC) == 1720);
static_assert(sizeof(sDistortionCalData) == 1764);
static_assert(offsetof(sDistortionCalData, layout.a.chart[0].zEstimate[2]) == 660 &&
              offsetof(sDistortionCalData, layout.a.chart[0].focus3_sensor_temp) == 700 &&
              offsetof(sDistortionCalData, layout.a.base_approx_inverse_coef_order_2) == 292 &&
              offsetof(sDistortionCalData, layout.a.dynamic_approx_coef_order_14) == 532 &&
              offsetof(sDistortionCalData, layout.a.chart) == 548 &&
              offsetof(sDistortionCalData, layout.a.pixSize_um) == 1716 &&
              offsetof(sDistortionCalData, layout.c.pixSize_um) == 1716 &&
              offsetof(sDistortionCalData, layout.b.pixelScale) == 436 &&
              offsetof(sDistortionCalData, calTemperature) == 1724 &&
              offsetof(sDistortionCalData, calibrationPosture) == 1740 &&
              offsetof(sDistortionCalData, outputWidth) == 1742 &&
              offsetof(sDistortionCalData, pixelSize_nm) == 1756);
/// Double k of the record, as the distortion-information query numbers them.
constexpr size_t DistortionDoubleOffset(size_t k) { return 4 + 8 * k; }
static_assert(DistortionDoubleOffset(215) == offsetof(sDistortionCalData, calTemperature));

/// `sExtBaseCalData::version`.
enum eExtBaseCalLayout : uint32_t {
  kExtBaseWhole1 = 0x6550,  ///< P.
  kExtBaseWhole2 = 0x9010,
  kExtBaseWhole3 = 0x9020,
  kExtBaseSensor = 0xC300,  ///< P with the sensor's extras.
  kExtBasePairs = 0x9030,   ///< M.
  kExtBaseFloats = 0xC400,  ///< F.
};

/// Layout P, after the tag.
struct sExtBaseCalLayoutP {
  Le<double> transX, transY, transZ;
  Le<double> rotX, rotY, rotZ;  ///< Degrees.
  Le<double> disChart400, disChart700, disChart1000, disChart1500, disChart2000;
  Le<double> errEuclideanMean, errParallelMean, errPerpendicularMean;
  Le<double> errEuclideanMax, errParallelMax, errPerpendicularMax;
  Le<double> wideThermCoefOrder0, wideThermCoefOrder1, wideThermCoefOrder2, wideThermCoefOrder3,
      wideThermCoefOrder4;
  Le<double> teleThermCoefOrder0, teleThermCoefOrder1, teleThermCoefOrder2, teleThermCoefOrder3;
  Le<double> teleDEFLdt, teleTempCorrectedEFL, teleTempCorrectedTemp;
  Le<double> wideDEFLdt, wideTempCorrectedEFL, wideTempCorrectedTemp;
  Le<double> refTemp;
  Le<double> wideAPSEFL, wideAPSOffset, teleAPSEFL, teleAPSOffset;
  std::byte unused[84];
};

/// Layout P as one sensor writes it: thirteen doubles, a posture flag, a serial number.
struct sExtBaseCalLayoutSensor {
  Le<double> value[13];
  uint8_t posture;  ///< 1: calibrated in the alternate posture.
  std::byte unused[255];
  char serial[20];  ///< 18 characters.
};

/// Layout M, after the tag: pair 0 "TELE_WIDE", pair 1 "WIDE_SWIDE".
struct sExtBaseCalLayoutM {
  Le<double> transX[2], transY[2], transZ[2];
  Le<double> rotX[2], rotY[2], rotZ[2];
  uint8_t pairValid[2];
  std::byte unused98[2];
  Le<double> DEFLdt, tempCorrectedEFL, tempCorrectedTemp, refTemp;
  uint8_t modelNumber;
  std::byte unused[247];
};

/// Layout F, after the tag.
struct sExtBaseCalLayoutF {
  Le<float> transX, transY, transZ;
  Le<float> rotX, rotY, rotZ;
  std::byte unused[356];
};

struct sExtBaseCalData {
  Le<uint32_t> version;  ///< `eExtBaseCalLayout`.
  /// The part that the tag selects.
  union Layout {
    constexpr Layout() : p{} {}
    sExtBaseCalLayoutP p;
    sExtBaseCalLayoutSensor sensor;
    sExtBaseCalLayoutM m;
    sExtBaseCalLayoutF f;
  } layout;
};
static_assert(sizeof(sExtBaseCalLayoutP) == 380 && sizeof(sExtBaseCalLayoutSensor) == 380 &&
              sizeof(sExtBaseCalLayoutM) == 380 && sizeof(sExtBaseCalLayoutF) == 380);
static_assert(sizeof(sExtBaseCalData) == 384);
static_assert(offsetof(sExtBaseCalData, layout.p.errPerpendicularMean) == 108 &&
              offsetof(sExtBaseCalData, layout.sensor.posture) == 108 &&
              offsetof(sExtBaseCalData, layout.sensor.serial) == 364 &&
              offsetof(sExtBaseCalData, layout.m.pairValid) == 100 &&
              offsetof(sExtBaseCalData, layout.m.DEFLdt) == 104 &&
              offsetof(sExtBaseCalData, layout.m.modelNumber) == 136);

}  // namespace q6isp
