// The focus actuator's calibration from the APSCommonCal block of whole layouts 2 to 7, the chart
// data of their distortion block, the extrinsic chart distances, and the chart fit that the third
// layout on derives from ColorAFCal.
#include <bit>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_aps_late";

using q6isp::sApsCalData;
using q6isp::whole_layout::Block;
using q6isp::whole_layout::Trunc;

constexpr size_t kFixedInfinity = 0x7BA;       ///< F16 image address.
constexpr size_t kFixedCubic = 0x4C8;          ///< Four F24, then the Hall gain.
constexpr uint8_t kKeepColorAFValue = 1 << 2;  ///< overrideFlags.
constexpr uint8_t kUnswappedGains = 1 << 7;    ///< APSCommonCal byte 3.

void F24s(const Block& block, size_t offset, base::Le<float>* out, int count) {
  for (int k = 0; k < count; ++k) out[k] = block.F24(offset + 3 * static_cast<size_t>(k));
}

/// Block offsets that the second layout has elsewhere.
struct CommonOffsets {
  size_t limitCode, limitFx, limitValue, strokeCode, gainPair, coeffPairB, paramPair, groupP,
      groupR, groupQ, groupS, coeffSetF, hallGain;
};
constexpr CommonOffsets kSecond = {0x82, 0x88, 0x8A, 0x90, 0x98, 0x9E, 0xA4,
                                   0xAA, 0xBC, 0xCE, 0xE0, 0xF2, 0xFE};
constexpr CommonOffsets kLater = {0x86, 0x90, 0x92, 0x98, 0xA8,  0xB8, 0xBE,
                                  0xC4, 0xD6, 0xE8, 0xFA, 0x10C, 0x118};

bool InSet(uint32_t value, std::initializer_list<uint32_t> set) {
  for (uint32_t member : set) {
    if (member == value) return true;
  }
  return false;
}

/// The four coefficient groups, oriented by project; other projects keep theirs.
void Groups(const Block& common, const CommonOffsets& at, int layout, uint32_t project,
            uint32_t version, uint32_t build, sApsCalData& data) {
  const bool first = InSet(project, {23, 25}) || (project == 35 && (layout == 4 || layout == 5));
  const bool second = InSet(project, {24, 26}) || (project == 36 && layout >= 6);
  const bool both = layout >= 6 && project == 25 && build == 0x31 && version == 14;
  if (first || both) {
    F24s(common, at.groupP, data.coeffSetA, 6);
    F24s(common, at.groupR, data.coeffSetC, 6);
    F24s(common, at.groupQ, data.coeffSetD, 6);
    F24s(common, at.groupS, data.coeffSetE, 6);
  }
  if (second || both) {
    F24s(common, at.groupQ, data.coeffSetA, 6);
    F24s(common, at.groupS, data.coeffSetC, 6);
    F24s(common, at.groupP, data.coeffSetD, 6);
    F24s(common, at.groupR, data.coeffSetE, 6);
  }
  if (first || second || both) F24s(common, at.coeffPairB, data.coeffPairB, 2);
  F24s(common, at.coeffSetF, data.coeffSetF, 4);
}

void CommonTable(const Block& c, const CommonOffsets& at, int layout, sApsCalData& data) {
  data.apsBlockRevision = c.U8(0x02);
  data.commonValue = c.I16(0x12);
  data.commonCode[0] = c.I16(0x12);
  data.commonWord = c.U32(0x14);
  data.centreCode = c.F16(0x18);
  data.centreCodeFx = c.F16(0x18);
  data.colorAfFx[0] = c.F16(0x18);
  data.calCode = c.U16(0x1A);
  data.chartFocusRef = c.F16(0x1C);
  data.commonValueX256 = Trunc(c.F16(0x1E) * 256.0);
  data.commonCode[1] = c.I16(0x22);
  data.colorAfFx[1] = c.F16(0x28);
  data.controllerParam0 = c.F16(0x32);
  if (layout >= 3) data.controllerParam1 = c.F16(0x34);
  F24s(c, 0x3E, data.positionPoly, 3);
  data.positionPolyMean = c.F24(0x47);
  data.positionPolyScale = c.F24(0x4A);
  data.paramB = c.F24(0x6D);
  data.paramA = c.F24(0x70);
  data.paramC = c.F24(0x79);
  F24s(c, 0x73, data.poly2, 2);
  data.fxValue0 = c.F16(0x7C);
  data.fxValue0Copy = c.F16(0x7C);
  data.fxValue1 = c.F16(0x7E);
  data.limitCodeCopy = c.U16(0x80);
  data.limitCode[0] = c.U16(at.limitCode);
  data.limitCode[1] = c.U16(at.limitCode + 2);
  data.limitFx = c.F16(at.limitFx);
  data.limitValue[0] = c.F16(at.limitValue);
  data.limitValue[1] = c.F16(at.limitValue + 2);
  data.strokeCode = c.U16(at.strokeCode);
  F24s(c, at.gainPair, data.gainPair, 2);
  F24s(c, at.paramPair, data.paramPair, 2);
  if (layout >= 4) {
    data.overrideFlags = c.U8(0x03);
    data.centreCodeInt = static_cast<int16_t>(Trunc(c.F16(0x18)));
    data.sideCodeInt = static_cast<int16_t>(Trunc(c.F16(0x28)));
    data.infinityOffset = c.F16(0x67);
    data.limitCode2 = c.U16(0x8A);
    data.limitValue2 = c.F16(0x96);
    data.codePair[0] = c.U16(0x9A);
    data.codePair[1] = c.U16(0x9C);
    data.strokeCodeAlt = c.U16(0x9E);
    data.strokeValue[0] = c.F16(0xA0);
    data.strokeValue[1] = c.F16(0xA6);
    data.limitCodeQ8[0] = Trunc(c.F16(0xA2) * 256.0);
    data.limitCodeQ8[1] = Trunc(c.F16(0xA4) * 256.0);
  } else {
    data.limitCodeQ8[0] = c.I16(0xA2) * 256;
    data.limitCodeQ8[1] = c.I16(0xA4) * 256;
  }
}

int32_t Controller(int layout, uint32_t project, int32_t previous) {
  switch (project) {
    case 23:
      return 8;
    case 24:
      return 9;
    case 25:
      return layout == 2 ? 4 : 10;
    case 26:
      return layout == 2 ? 4 : 11;
    case 35:
      return layout == 4 || layout == 5 ? 8 : previous;
    case 36:
      return layout >= 6 ? 9 : previous;
    default:
      return previous;
  }
}

/// The least-squares intercept over the chart points 0, 1, 2 and 4, in single precision.
float Intercept(const sApsCalData& data, int dacOffset) {
  float sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const int i : {0, 1, 2, 4}) {
    const float x = static_cast<float>(data.chartDac[i].get() - dacOffset);
    const float y = data.chartFocus[i];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  return (sy * sxx - sxy * sx) / (4 * sxx - sx * sx);
}

}  // namespace

void CNVMParserV2::ExtractAps(int layout, const uint8_t* commonAt, const uint8_t* distortionAt,
                              sApsCalData& data) {
  const Block c(commonAt);
  const uint32_t version = GetBuildInfoProjectVersion();
  const uint32_t build = GetBuildInfoCameraBuild();
  const uint32_t project = GetBuildInfoCameraProject();
  const uint32_t plant = GetBuildInfoIntegratorPlantCode();
  data.projectVersion = static_cast<uint8_t>(version);
  data.cameraBuild = static_cast<uint8_t>(build);
  data.cameraProject = static_cast<uint8_t>(project);
  data.plantCode = static_cast<uint8_t>(plant);
  data.configNumber = static_cast<uint8_t>(GetBuildInfoConfigNumber());
  const CommonOffsets& at = layout == 2 ? kSecond : kLater;

  const bool headerProject = InSet(project, {23, 24, 25}) ||
                             (project == 35 && (layout == 4 || layout == 5)) ||
                             (project == 36 && layout >= 6);
  if (headerProject && pTilvarCal != nullptr) {
    data.tilvarModuleId = Block(pTilvarCal).BE16(2);
    data.moduleIdA = c.BE16(0x0A);
    data.moduleIdD = c.U16(0x10);
    data.moduleIdB = c.U16(0x0E);
  } else if (project == 26) {
    data.moduleIdA = c.U8(0x0A);
    data.moduleIdD = c.U16(0x10);
    data.moduleIdC = c.U16(0x0E);
    data.moduleIdB = c.U16(0x0C);
  }
  data.reservedA = 0;
  data.reservedB = 0;
  CommonTable(c, at, layout, data);
  Groups(c, at, layout, project, version, build, data);

  if (layout <= 3) {
    data.hallGain = c.F24(at.hallGain);
    data.hallGainCopy = c.F24(at.hallGain);
    data.hallGain2 = 1 / data.hallGain.get();
  } else {
    const bool swapped = (InSet(project, {23, 24}) || (project == 36 && layout >= 6)) &&
                         build == 0x30 && plant == 2 && (c.U8(0x03) & kUnswappedGains) == 0;
    data.hallGain = c.F24(swapped ? 0x118 : 0x127);
    data.hallGainCopy = data.hallGain.get();
    data.hallGain2 = c.F24(swapped ? 0x127 : 0x118);
    bool fixed = project == 25 && build == '0';
    if (layout == 4 || layout == 5) fixed = fixed || (project == 35 && build == 'P');
    if (layout == 7) fixed = fixed && (version == 14 || version == 15);
    if (fixed) {
      const Block image(pNVM);
      F24s(image, kFixedCubic, data.cubicPoly, 4);
      data.hallGain = image.F24(kFixedCubic + 12);
      data.hallGainCopy = data.hallGain.get();
      data.hallGain2 = c.F24(0x118);
    } else {
      F24s(c, 0x11B, data.cubicPoly, 4);
    }
  }

  if (layout == 7) {
    data.modeFlag = 1;
    data.controller = 23;
    data.controllerSecondary = 23;
    data.controllerModel = 23;
    data.wordA = 0;
    data.wordE = 0;
    data.wordB = 0;
    data.flagC = 0;
    data.wordC = 0;
    data.wordD = 0;
    data.ratioMin = 0.8f;
    data.ratioMax = 1.2f;
    data.secondaryCal.tailValue = 20.0f;
  }
  data.controller = Controller(layout, project, data.controller);

  const Block d(distortionAt);
  if (!d.present()) {
    InfoPrint("Some APS data not updated due to distortion calibration data not available.\n");
  } else if (layout != 7) {
    data.chartMagnification = Trunc(static_cast<double>(d.F32(6)) * 65536);
    data.distCalSerial0 = d.U32(0x189);
    data.distCalSerial1 = d.U32(0x18D);
    data.chartFocus3 = d.F16(0x15D);
    constexpr size_t kFocus[] = {0x159, 0x15B, 0x15D, 0x15D, 0x15F};
    constexpr size_t kDac[] = {0x125, 0x12F, 0x139, 0x139, 0x143};
    for (int i = 0; i < 5; ++i) {
      data.chartFocus[i] = d.F16(kFocus[i]);
      data.chartDac[i] = static_cast<int16_t>(d.U16(kDac[i]));
    }
    if (layout >= 3) data.chartCount = d.U32(0x191);
  }
  if (d.present() && layout >= 6 && project == 25 &&
      (version == 14 || (layout == 7 && version == 17))) {
    data.centreCodeExt = d.F24(0x195);
  }
  if (layout == 7 && project == 25 && version == 17) LensLine(commonAt, data);

  constexpr float kDistances[] = {400, 700, 1000, 1000, 2000};
  for (int i = 0; i < 5; ++i) data.chartDistance[i] = kDistances[i];
  const bool extrinsicProject = project == 24 || project == 26 || (project == 36 && layout >= 6);
  if (pExtCal != nullptr && extrinsicProject) {
    const Block e(pExtCal);
    F24s(e, 0x14, data.chartDistance, 4);
    data.centreCode = e.F16(0x3C);
    data.centreCodeFx = e.F16(0x3C);
    data.centreCodeExt = layout >= 3 ? e.F24(0x2F) * 1000 : e.F24(0x2F);
  }
  uint16_t low = 0, high = 0;
  GetAFPeakLimits(&low, &high);
  data.afPeakLimitLow = low;
  data.afPeakLimitHigh = high;
  const bool hundred =
      InSet(project, {23, 25}) || (layout == 4 || layout == 5 ? project == 35 : false);
  const bool fourHundred = InSet(project, {24, 26}) || (layout >= 6 && project == 36);
  data.projectScale = hundred ? 100 : fourHundred ? 400 : 0;

  if (layout == 2) {
    ThirdLayoutChartFit(data);
    data.colorAfFx[0] = c.F16(0x18);
    data.colorAfFx[1] = c.F16(0x28);
    data.commonCode[0] = c.I16(0x12);
    data.commonCode[1] = c.I16(0x22);
    return;
  }
  if (layout >= 4) {
    data.colorAfFx[0] = c.F16(0x18);
    data.colorAfFx[1] = c.F16(0x28);
    data.commonCode[0] = c.I16(0x12);
    data.commonCode[1] = c.I16(0x22);
  }
}

void CNVMParserV2::LensLine(const uint8_t* commonAt, sApsCalData& data) {
  const Block common(commonAt);
  struct Constants {
    double a, b;
  };
  const uint32_t lens = GetBuildInfoLens();
  if (lens != 1 && lens != 2) {
    VRN_ERROR("Unknown lens vendor; need to obtain new values");
    return;
  }
  const Constants k = lens == 1 ? Constants{3.997579049624117, 4.215901047267466}
                                : Constants{4.020398596793892, 4.2377140074165105};
  if (common.U16(0x2E) == common.U16(0x1E)) {
    VRN_ERROR("HZ-H zEst values identical: 0x%02X%02X", common.U8(0x2F), common.U8(0x2E));
    return;
  }
  const double z1 = common.F16(0x2E), z2 = common.F16(0x1E);
  const double slope = (k.a - k.b) / (z2 - z1);
  data.distCalSerial0 = std::bit_cast<uint32_t>(static_cast<float>(slope));
  data.distCalSerial1 = std::bit_cast<uint32_t>(static_cast<float>(k.b - slope * z1));
}

void CNVMParserV2::ThirdLayoutChartFit(sApsCalData& data) {
  const uint32_t build = GetBuildInfoCameraBuild();
  if (GetBuildInfoCameraProject() == 26 && (data.overrideFlags & kKeepColorAFValue) == 0) {
    data.infinityFit = 2 * (Intercept(data, 1024) - data.infinityOffset.get());
  } else if ((build >> 4 == 4 && (build & 0x0E) != 0) || build < 0x40) {
    data.infinityFit = Block(pNVM).F16(kFixedInfinity);
  } else {
    data.infinityFit = 0;
  }
}

uint32_t CNVMParserV2::GetAPSCalData(sApsCalData* data) {
  if (pAPSCommonCalV2 == nullptr) return CNVMParserV1::GetAPSCalData(data);
  ExtractAps(2, pAPSCommonCalV2, pDistCalV2, *data);
  return 0;
}

uint32_t CNVMParserV3::GetAPSCalData(sApsCalData* data) {
  if (pAPSCommonCalV3 == nullptr) return CNVMParserV2::GetAPSCalData(data);
  ExtractAps(3, pAPSCommonCalV3, pDistCalV5, *data);
  GetAPSCalFromColorAFCal(data);
  return 0;
}

void CNVMParserV3::GetAPSCalFromColorAFCal(sApsCalData* data) {
  ThirdLayoutChartFit(*data);
  const Block colorAF(pColorAFCal);
  data->colorAfFx[0] = colorAF.FX(0x20);
  data->colorAfFx[1] = colorAF.FX(0x22);
  const Block common(pAPSCommonCalV3);
  data->commonCode[0] = common.I16(0x12);
  data->commonCode[1] = common.I16(0x22);
}

uint32_t CNVMParserV4::GetAPSCalData(sApsCalData* data) {
  if (pAPSCommonCalV4 == nullptr) return CNVMParserV3::GetAPSCalData(data);
  ExtractAps(4, pAPSCommonCalV4, pDistCalV5, *data);
  GetAPSCalFromColorAFCal(data);
  return 0;
}

void CNVMParserV4::LateChartFit(const uint8_t* colorAF, sApsCalData& data) {
  const bool project26 = GetBuildInfoCameraProject() == 26;
  data.infinityFit = Block(colorAF).F16(0x3C);
  data.infinityFitAux = Intercept(data, project26 ? 1024 : 0);
  if (project26 && (data.overrideFlags & kKeepColorAFValue) == 0) {
    data.infinityFit = data.infinityFitAux.get();
  }
}

void CNVMParserV4::GetAPSCalFromColorAFCal(sApsCalData* data) {
  if (pColorAFCalV4 == nullptr) {
    CNVMParserV3::GetAPSCalFromColorAFCal(data);
    return;
  }
  LateChartFit(pColorAFCalV4, *data);
}

uint32_t CNVMParserV5::GetAPSCalData(sApsCalData* data) {
  if (pAPSCommonCalV4 == nullptr) return CNVMParserV3::GetAPSCalData(data);
  ExtractAps(5, pAPSCommonCalV4, pDistCalV5, *data);
  GetAPSCalFromColorAFCal(data);
  return 0;
}

uint32_t CNVMParserV6::GetAPSCalData(sApsCalData* data) {
  if (pAPSCommonCalV6 == nullptr) return CNVMParserV5::GetAPSCalData(data);
  ExtractAps(6, pAPSCommonCalV6, pDistCalV5, *data);
  GetAPSCalFromColorAFCal(data);
  return 0;
}

uint32_t CNVMParserV7::GetAPSCalData(sApsCalData* data) {
  if (pAPSCommonCalV7 == nullptr) return CNVMParserV6::GetAPSCalData(data);
  ExtractAps(7, pAPSCommonCalV7, pDistCalV5, *data);
  GetAPSCalFromColorAFCal(data);
  return 0;
}

void CNVMParserV7::GetAPSCalFromColorAFCal(sApsCalData* data) {
  if (pColorAFCalV7 == nullptr) {
    CNVMParserV6::GetAPSCalFromColorAFCal(data);
    return;
  }
  LateChartFit(pColorAFCalV7, *data);
}
