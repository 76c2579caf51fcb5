// The distortion and extrinsic records of the whole layouts, filled from inside the constructors:
// distortion formats 1, 2 and 5 (tags 0xC303, 0xC304, 0xC305) and extrinsic formats 1 and 2
// (0x9010, 0x9020). Every value is widened to double; the raw doubles are taken bit for bit.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV3.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"

namespace {
constexpr char kLogSource[] =
    "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_distortion";

using q6isp::sDistortionCalData;
using q6isp::sDistortionCalLayoutA;
using q6isp::sDistortionChartC3;
using q6isp::whole_layout::Block;

constexpr int kCharts = 5;
constexpr size_t kPosture = 25;  ///< DualCamera byte.

void ReadHead(const Block& block, sDistortionCalLayoutA& a) {
  a.error_reprojection_mean = block.F16(2);
  a.error_reprojection_max = block.F16(4);
  a.efl = block.F32(6);
  a.radius = block.F24(10);
  a.dis_oc_x = block.F24(13);
  a.dis_oc_y = block.F24(16);
  a.oc_x = block.F24(19);
  a.oc_y = block.F24(22);
}

/// Seven coefficients of the even orders 2 to 14, from `offset`: raw doubles in format 1, four
/// singles and three doubles from format 2 on.
void ReadPolynomial(const Block& block, size_t offset, bool format1, base::Le<double>* orders) {
  for (int k = 0; k < 7; ++k) {
    if (format1) {
      orders[k] = block.F64(offset + 8 * k);
    } else if (k < 4) {
      orders[k] = block.F32(offset + 4 * k);
    } else {
      orders[k] = block.F64(offset + 16 + 8 * (k - 4));
    }
  }
}

void ReadPolynomials(const Block& block, bool format1, sDistortionCalLayoutA& a) {
  const size_t step = format1 ? 56 : 40;
  ReadPolynomial(block, 25, format1, &a.base_approx_coef_order_2);
  ReadPolynomial(block, 25 + step, format1, &a.dynamic_approx_coef_order_2);
  ReadPolynomial(block, 25 + 2 * step, format1, &a.base_approx_inverse_coef_order_2);
  ReadPolynomial(block, 25 + 3 * step, format1, &a.dynamic_approx_inverse_coef_order_2);
}

/// What formats 2 and 5 share before the charts: the head, the polynomials and the linear model.
void ReadFormat2(const Block& block, sDistortionCalLayoutA& a) {
  ReadHead(block, a);
  ReadPolynomials(block, false, a);
  a.aps_model_linear_m = block.F32(393);
  a.aps_model_linear_b = block.F32(397);
}

/// The format-5 additions: the actuator's optical offset, the lens temperature model and the pixel
/// size.
void ReadLensTemperature(const Block& block, sDistortionCalLayoutA& a) {
  a.apsOpticalOffset = block.F32(401);
  a.lensTempEFLTempCo_um_degC = block.F24(405);
  a.lensTempEFLTempCo_mA_ohm = block.F24(408);
  a.lensTempEFLTempCo_um_ohm = block.F24(411);
  a.lensTempT1EFLmm = block.F32(414);
  a.lensTempT1Bz_mA = block.F16(418);
  a.lensTempT1AFRESohm = block.F16(420);
  a.lensTempT1ze_um = block.F24(422);
  a.lensTempT1degC = block.F16(425);
  a.lensTempChangeEFLmm = block.F32(427);
  a.lensTempChangeBz_mA = block.F16(431);
  a.lensTempChangeAFRESohm = block.F16(433);
  a.lensTempChangeze_um = block.F24(435);
  a.lensTempChangedegC = block.F16(438);
  a.pixSize_um = block.F16(440);
}

}  // namespace

void CNVMParserV1::ParseDistCalData() {
  if (pDistCal == nullptr) {
    VRN_ERROR("Distortion Calibration Data parse failed.");
    return;
  }
  const Block block(pDistCal);
  sDistortionCalLayoutA& a = distCalData.layout.a;
  distCalData.version = q6isp::kDistortionGeneration1;
  ReadHead(block, a);
  ReadPolynomials(block, true, a);
  a.aps_model_linear_m = block.F32(409);
  a.aps_model_linear_b = block.F32(413);
  for (int c = 0; c < kCharts; ++c) ParseDistChartData(&a.chart[c], c);
  distCalData.calTemperature = a.chart[2].focus3_sensor_temp.get();
  if (pDualCamera != nullptr) distCalData.calibrationPosture = pDualCamera[kPosture];
}

void CNVMParserV1::ParseDistChartData(sDistortionChartC3* chart, int index) {
  const Block block(pDistCal);
  const size_t c = static_cast<size_t>(index);
  chart->mag_oc_x = block.F24(249 + 6 * c);
  chart->mag_oc_y = block.F24(252 + 6 * c);
  base::Le<double>* pfl = &chart->focus1_pfl;
  for (size_t k = 0; k < 5; ++k) pfl[k] = block.F32(279 + 20 * c + 4 * k);
  chart->zEstimate[2] = block.F24(379 + 3 * c);
  chart->focus3_sensor_temp = block.F24(394 + 3 * c);
}

void CNVMParserV1::ParseExtBaseCalData() {
  if (pExtCal == nullptr) return;
  extBaseCalData.version = q6isp::kExtBaseWhole2;
  extBaseCalData.layout.p.transX = Block(pExtCal).F24(2);
}

void CNVMParserV2::ParseChartFormat2(const uint8_t* at, sDistortionChartC3* chart, int index) {
  const Block block(at);
  const size_t c = static_cast<size_t>(index);
  chart->mag_oc_x = block.F24(185 + 6 * c);
  chart->mag_oc_y = block.F24(188 + 6 * c);
  base::Le<double>* pfl = &chart->focus1_pfl;
  base::Le<double>* dac = &chart->focus1DAC;
  for (size_t k = 0; k < 5; ++k) {
    pfl[k] = block.F32(209 + 20 * c + 4 * k);
    dac[k] = block.I16(289 + 10 * c + 2 * k);
  }
  chart->zEstimate[0] = block.F16(345 + 2 * c);
  chart->zEstimate[1] = block.F16(353 + 2 * c);
  chart->zEstimate[2] = block.F16(361 + 2 * c);
  chart->focus3_sensor_temp = block.F16(369 + 2 * c);
  chart->chartOffset[0] = block.I16(377 + 4 * c);
  chart->chartOffset[1] = block.I16(379 + 4 * c);
}

void CNVMParserV2::ParseChartsFormat2() {
  constexpr int kRecordChart[] = {0, 1, 2, 4};  // Block chart 3 is the 2000 mm chart.
  for (int c = 0; c < 4; ++c) ParseDistChartData(&distCalData.layout.a.chart[kRecordChart[c]], c);
  distCalData.calTemperature = distCalData.layout.a.chart[2].focus3_sensor_temp.get();
}

void CNVMParserV2::ParseDistCalData() {
  if (pBuildInfoV2 == nullptr) {
    CNVMParserV1::ParseDistCalData();
    return;
  }
  if (pDistCalV2 == nullptr) {
    VRN_ERROR("Distortion Calibration Data parse failed.\n");
    return;
  }
  distCalData.version = q6isp::kDistortionGeneration2;
  ReadFormat2(Block(pDistCalV2), distCalData.layout.a);
  ParseChartsFormat2();
  if (pDualCamera != nullptr) distCalData.calibrationPosture = pDualCamera[kPosture];
}

void CNVMParserV2::ParseDistChartData(sDistortionChartC3* chart, int index) {
  ParseChartFormat2(pDistCalV2, chart, index);
}

void CNVMParserV2::ParseExtBaseCalData() {
  if (pBuildInfoV2 == nullptr) {
    CNVMParserV1::ParseExtBaseCalData();
    return;
  }
  if (pExtCal == nullptr) return;
  const Block block(pExtCal);
  q6isp::sExtBaseCalLayoutP& p = extBaseCalData.layout.p;
  extBaseCalData.version = q6isp::kExtBaseWhole3;
  p.transX = block.F24(2);
  p.transY = block.F24(5);
  p.transZ = block.F24(8);
  p.rotX = block.F24(11);
  p.rotY = block.F24(14);
  p.rotZ = block.F24(17);
  p.disChart400 = block.F24(20);
  p.disChart700 = block.F24(23);
  p.disChart1000 = block.F24(26);
  p.disChart2000 = block.F24(29);
  p.errEuclideanMean = block.F16(32);
  p.errParallelMean = block.F16(34);
  p.errPerpendicularMean = block.F16(36);
  p.errEuclideanMax = block.F16(38);
  p.errParallelMax = block.F16(40);
  p.errPerpendicularMax = block.F16(42);
  p.wideDEFLdt = block.F24(44);
  p.teleDEFLdt = block.F24(47);
  p.wideTempCorrectedEFL = block.F32(50);
  p.wideTempCorrectedTemp = block.F16(54);
  p.teleTempCorrectedEFL = block.F32(56);
  p.teleTempCorrectedTemp = block.F16(60);
  p.refTemp = block.F16(62);
  p.wideAPSEFL = block.F32(64);
  p.teleAPSEFL = block.F32(68);
  p.wideAPSOffset = block.F32(72);
  p.teleAPSOffset = block.F32(76);
}

void CNVMParserV3::ParseDistCalData() {
  if (pDistCalV5 == nullptr) {
    VRN_ERROR("Distortion Calibration Data parse failed.\n");
    return;
  }
  const Block block(pDistCalV5);
  sDistortionCalLayoutA& a = distCalData.layout.a;
  distCalData.version = q6isp::kDistortionGeneration3;
  ReadFormat2(block, a);
  ReadLensTemperature(block, a);
  ParseChartsFormat2();
  distCalData.pixelSize_nm = a.pixSize_um.get() * 1000;
  constexpr uint8_t kRevisionKeepingPosture = 6;
  if (block.U8(0) != kRevisionKeepingPosture && pDualCamera != nullptr) {
    distCalData.calibrationPosture = pDualCamera[kPosture];
  }
}

void CNVMParserV3::ParseDistChartData(sDistortionChartC3* chart, int index) {
  ParseChartFormat2(pDistCalV5, chart, index);
}
