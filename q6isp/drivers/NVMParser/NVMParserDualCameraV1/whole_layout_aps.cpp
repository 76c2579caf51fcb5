// The focus actuator's calibration from the first whole layout's APS block, read with the tele
// columns for project 24 and the wide ones for project 23, and the chart data of its distortion
// block.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {

using q6isp::sApsCalData;
using q6isp::whole_layout::Block;
using q6isp::whole_layout::Trunc;

/// Where the APS block's fields lie for one lens.
struct ApsColumns {
  bool tele;
  size_t positionPolyMean, fxValue1, fxValue0, paramA, poly2, paramC, limitCode, codeE, limitFx,
      limitValue, gainPair, coeffPairB, coeffSetA, coeffSetC, coeffSetD, coeffSetE, coeffSetF,
      hallGain, strokeCode;
};
constexpr ApsColumns kTele = {true, 0x38, 0x3E, 0x40, 0x5A, 0x60, 0x66, 0x75, 0x7B, 0x7D,
                              0x81, 0x99, 0x9F, 0xA5, 0xB7, 0xC9, 0xDB, 0xED, 0xF9, 0xFC};
constexpr ApsColumns kWide = {false, 0x102, 0x38, 0x3A, 0x54, 0x5A, 0x60, 0x6F, 0x75, 0x77,
                              0x7B,  0x93,  0x99, 0x9F, 0xB1, 0xC3, 0xD5, 0xE7, 0xF3, 0xF6};

void F24s(const Block& block, size_t offset, base::Le<float>* out, int count) {
  for (int k = 0; k < count; ++k) out[k] = block.F24(offset + 3 * static_cast<size_t>(k));
}

void ReadColumns(const Block& aps, const ApsColumns& c, sApsCalData& data) {
  data.moduleIdA = aps.BE16(0x0E);
  data.moduleIdB = aps.U16(0x12);
  if (c.tele) data.moduleIdC = aps.U16(0x10);
  data.moduleIdD = aps.BE16(0x14);
  data.apsBlockRevision = aps.U8(0x0C);
  data.controllerParam0 = aps.I16(0x16);
  data.calCode = aps.U16(0x1A);
  data.centreCode = aps.I16(0x21);
  data.centreCodeFx = aps.FX(0x21);
  F24s(aps, 0x2C, data.positionPoly, 3);
  data.positionPolyMean = aps.F24(c.positionPolyMean);
  data.positionPolyScale = aps.F24(c.positionPolyMean + 3);
  data.fxValue1 = aps.FX(c.fxValue1);
  data.fxValue0 = aps.FX(c.fxValue0);
  if (!c.tele) data.fxValue0Copy = aps.FX(c.fxValue0);
  data.paramA = aps.F24(c.paramA);
  data.paramB = aps.F24(c.paramA + 3);
  F24s(aps, c.poly2, data.poly2, 2);
  data.paramC = aps.F24(c.paramC);
  F24s(aps, 0x69, data.paramPair, 2);
  data.limitCode[0] = aps.U16(c.limitCode);
  data.limitCode[1] = aps.U16(c.limitCode + 2);
  data.limitCodeCopy = aps.U16(c.limitCode);
  data.codeE = aps.U16(c.codeE);
  data.limitFx = aps.FX(c.limitFx);
  F24s(aps, c.limitValue, data.limitValue, 2);
  F24s(aps, c.gainPair, data.gainPair, 2);
  F24s(aps, c.coeffPairB, data.coeffPairB, 2);
  F24s(aps, c.coeffSetA, data.coeffSetA, 6);
  F24s(aps, c.coeffSetC, data.coeffSetC, 6);
  F24s(aps, c.coeffSetD, data.coeffSetD, 6);
  F24s(aps, c.coeffSetE, data.coeffSetE, 6);
  F24s(aps, c.coeffSetF, data.coeffSetF, 4);
  data.hallGain = aps.F24(c.hallGain);
  data.hallGainCopy = aps.F24(c.hallGain);
  data.strokeCode = aps.U16(c.strokeCode);
}

void ReadFirstLayoutCharts(const Block& distortion, sApsCalData& data) {
  data.chartMagnification = Trunc(static_cast<double>(distortion.F32(6)) * 65536);
  data.distCalSerial0 = distortion.U32(0x199);
  data.distCalSerial1 = distortion.U32(0x19D);
  data.chartFocus3 = distortion.F24(0x181);
  F24s(distortion, 0x17B, data.chartFocus, 5);
  data.commonWord = distortion.U32(0x147);
  data.chartFocusRef = distortion.F24(0x190);
}

}  // namespace

uint32_t CNVMParserV1::GetAPSCalData(sApsCalData* out) {
  sApsCalData& data = *out;
  data.projectVersion = static_cast<uint8_t>(GetBuildInfoProjectVersion());
  data.cameraBuild = static_cast<uint8_t>(GetBuildInfoCameraBuild());
  const uint32_t project = GetBuildInfoCameraProject();
  data.cameraProject = static_cast<uint8_t>(project);
  data.plantCode = static_cast<uint8_t>(GetBuildInfoIntegratorPlantCode());
  const Block aps(pAPSWideCal);
  data.reservedA = 0;
  data.reservedB = 0;
  if (project == 23 || project == 24) {
    ReadColumns(aps, project == 24 ? kTele : kWide, data);
    data.tilvarModuleId = Block(pTilvarCal).BE16(2);
    data.hallGain2 = 1 / data.hallGain.get();
    data.controller = project == 24 ? 9 : 8;
  } else {
    data.controllerParam0 = aps.I16(0x16);
  }
  if (pDistCal != nullptr) {
    ReadFirstLayoutCharts(Block(pDistCal), data);
  } else {
    InfoPrint("Some APS data not updated due to distortion calibration data not available.\n");
  }
  constexpr float kDistances[] = {400, 700, 1000, 1500, 2000};
  for (int i = 0; i < 5; ++i) data.chartDistance[i] = kDistances[i];
  uint16_t low = 0, high = 0;
  GetAFPeakLimits(&low, &high);
  data.afPeakLimitLow = low;
  data.afPeakLimitHigh = high;
  data.projectScale = project == 23 || project == 25   ? 100
                      : project == 24 || project == 26 ? 400
                                                       : 0;
  return 0;
}
