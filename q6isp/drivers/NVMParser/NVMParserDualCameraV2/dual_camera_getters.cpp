// The calibration getters: each forwards to the parser of its block kind and reports the block's
// absence; the stabiliser and focus-actuator records are assembled from several block parsers in a
// fixed order.
#include <cstring>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/module_build_info.h"

namespace {
constexpr char kLogSource[] = "CNVMParserDualCamera";
}

// Each getter looks the parser up afresh and answers 0 when there is no build-info parser. The
// directory walk compares these values with non-zero numbers to recognise module batches, so
// without build info those fix-ups stay off.
#define NVM_BUILD_INFO_GETTER(Getter)                                 \
  uint32_t CNVMParserDualCamera::Getter() {                           \
    auto* build = ParserOf<CNVMParserBuildInfoBase>(Kind::BuildInfo); \
    return build != nullptr ? build->Getter() : 0;                    \
  }
NVM_BUILD_INFO_GETTER(GetBuildInfoCameraProject)
NVM_BUILD_INFO_GETTER(GetBuildInfoProjectVersion)
NVM_BUILD_INFO_GETTER(GetBuildInfoIntegratorPlantCode)
NVM_BUILD_INFO_GETTER(GetBuildInfoCameraBuild)
NVM_BUILD_INFO_GETTER(GetBuildInfoConfigNumber)
NVM_BUILD_INFO_GETTER(GetBuildInfoIRCF)
NVM_BUILD_INFO_GETTER(GetBuildInfoSubstrate)
NVM_BUILD_INFO_GETTER(GetBuildInfoSensor)
NVM_BUILD_INFO_GETTER(GetBuildInfoActuator)
NVM_BUILD_INFO_GETTER(GetBuildInfoLens)
NVM_BUILD_INFO_GETTER(GetBuildInfoDriver)
NVM_BUILD_INFO_GETTER(GetBuildInfoFlex)
NVM_BUILD_INFO_GETTER(GetBuildInfoStiffener)
NVM_BUILD_INFO_GETTER(GetBuildInfoPPPYWW)
NVM_BUILD_INFO_GETTER(GetBuildInfoDSSSS)
NVM_BUILD_INFO_GETTER(GetBuildInfoEEEERX)
NVM_BUILD_INFO_GETTER(GetBuildInfoTilvarSensor)
NVM_BUILD_INFO_GETTER(GetBuildInfoAPS)
#undef NVM_BUILD_INFO_GETTER

// The same six fields as the whole-layout parser fills; the record word stays the driver's.
uint32_t CNVMParserDualCamera::UpdateModuleBuildInfo(sCImageSensorModuleInfo* info) {
  // The object passes itself as the source of the fields. The status is 0 whether or not a
  // build-info parser exists, and info is dereferenced here, so it must not be null.
  q6isp::StoreModuleBuildInfo(*this, *info);
  return 0;
}

// Status 1 stands for a missing ColorAFCal parser, and then none of the four outputs is written.
// Otherwise the parser's own status is passed on unchanged.
uint32_t CNVMParserDualCamera::GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                              uint16_t* rgD50) {
  auto* colour = ParserOf<CNVMParserColorAFCalBase>(Kind::ColorAFCal);
  return colour != nullptr ? colour->GetABSColorCal(bgA, bgD50, rgA, rgD50) : 1;
}

uint32_t CNVMParserDualCamera::GetAFLimits(uint16_t* first, uint16_t* second) {
  auto* colour = ParserOf<CNVMParserColorAFCalBase>(Kind::ColorAFCal);
  return colour != nullptr ? colour->GetAFLimits(first, second) : 1;
}

uint32_t CNVMParserDualCamera::GetAFPeakLimits(uint16_t* first, uint16_t* second, uint16_t* third) {
  auto* colour = ParserOf<CNVMParserColorAFCalBase>(Kind::ColorAFCal);
  return colour != nullptr ? colour->GetAFPeakLimits(first, second, third) : 1;
}

// Without a shading parser nothing is valid to copy: the answer is 0, not the status 1 of the
// other getters, so that no caller takes an absent table for a checked one.
uint32_t CNVMParserDualCamera::GetLSC(uint8_t* table, size_t capacity) {
  auto* shading = ParserOf<CNVMParserColorShadingBase>(Kind::ColorShading);
  return shading != nullptr ? shading->GetLSC(table, capacity) : 0;
}

uint32_t CNVMParserDualCamera::GetLSCRevision(uint8_t* revision) {
  auto* shading = ParserOf<CNVMParserColorShadingBase>(Kind::ColorShading);
  return shading != nullptr ? shading->GetLSCRevision(revision) : 1;
}

// The pointer leads into the parsed image and is not a copy, so it is usable only while that image
// lives. It is null when the header entry was 0 or lay outside the image.
const uint8_t* CNVMParserDualCamera::GetFocusPixelGainMap() { return pFPCGainTable; }
const uint8_t* CNVMParserDualCamera::GetFocusPixelXtalk() { return pFPCXTalkMap; }

uintptr_t CNVMParserDualCamera::GetFocusPixelXtalkAddress() {
  // The result is the 16-bit header field widened, an offset and not a machine pointer. Byte 20 is
  // the same field that ParseRevision1 resolves into pFPCXTalkMap.
  return pHeadr_V1 != nullptr ? nvm_block::U16At(pHeadr_V1, 20) : 0;
}

uint32_t CNVMParserDualCamera::GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                                   uint16_t* rgD50) {
  auto* override = ParserOf<CNVMParserOverrideCalBase>(Kind::OverrideCal);
  // A missing override block yields 0, where GetABSColorCal yields 1 for its missing block. The
  // outputs are then left as the caller set them.
  return override != nullptr ? override->GetColorCalOverride(bgA, bgD50, rgA, rgD50) : 0;
}

uint32_t CNVMParserDualCamera::GetDualColorReCalData(sDualColorReCalData* data) {
  auto* recal = ParserOf<CNVMParserColorReCalBase>(Kind::ColorReCal);
  return recal != nullptr ? recal->GetDualColorReCalData(data) : 1;
}

uint32_t CNVMParserDualCamera::GetOISCalData(q6isp::sOisCalData* data) {
  auto* recal = ParserOf<CNVMParserTilvarReCalBase>(Kind::TilvarReCal);
  auto* tilvar = ParserOf<CNVMParserTilvarCalBase>(Kind::TilvarCal);
  auto* colour = ParserOf<CNVMParserColorAFCalBase>(Kind::ColorAFCal);
  // The tilvar parser takes the factor as an argument because it belongs to another block. Without
  // a recalibration parser it is handed -1.0f.
  const float fudge = recal != nullptr ? recal->GetFudgeFactor() : -1.0f;
  // All three parsers work on the same record, so the order matters: tilvar first, then the
  // recalibration, which also receives the tilvar parser and may receive null for it, then the
  // colour block.
  if (tilvar != nullptr) (void)tilvar->GetOISCalData(data, fudge);
  if (recal != nullptr) (void)recal->GetOISCalData(data, tilvar);
  if (colour != nullptr) (void)colour->GetOISCalFromColorAFCal(data);
  // The statuses of the parsers are dropped, so 0 is returned even when none of the three blocks
  // was present and the record was not touched.
  return 0;
}

// Returns null when the wanted parser is missing, and sets second to tell the caller whether the
// single calibration was taken. An explicit source has no fallback; the automatic one tries the
// other parser.
CNVMParserAPSComCalBase* CNVMParserDualCamera::ChooseAps(eLensApsCalibrationSource source,
                                                         bool* second) {
  auto* bracket = ParserOf<CNVMParserAPSComCalBase>(Kind::APSCal);
  CNVMParserAPSComCalBase* single = pNVMParserAPSComCal2;
  CNVMParserAPSComCalBase* chosen = nullptr;
  switch (source) {
    case kLensApsCalibrationSourceBracket:
      chosen = bracket;
      break;
    case kLensApsCalibrationSourceSingle:
      chosen = single;
      break;
    case kLensApsCalibrationSourceAuto: {
      // Project 0x39 prefers the single calibration and any other project the bracket one. With
      // project 0x39 and pNVMParserAPSComCal2 null, chosen becomes the bracket parser and second
      // ends up false.
      const bool preferSingle = GetBuildInfoCameraProject() == 0x39;
      chosen = preferSingle ? single : bracket;
      if (chosen == nullptr) chosen = preferSingle ? bracket : single;
      break;
    }
    default:
      break;
  }
  *second = chosen != nullptr && chosen == single;
  return chosen;
}

uint32_t CNVMParserDualCamera::GetAPSCalData(q6isp::sApsCalData* data,
                                             eLensApsCalibrationSource source) {
  // An unknown source is turned away before any parser has written to the record.
  if (source >= 3) {
    CLogger::Print("%s: %s: Unhandled source: %d\n", NameGet(), "GetAPSCalData",
                   static_cast<int>(source));
    return 1;
  }
  bool second = false;
  CNVMParserAPSComCalBase* aps = ChooseAps(source, &second);
  // The result reflects the APS block alone: it starts as failure and turns 0 when the chosen
  // parser loads. The blocks visited later do not change it.
  uint32_t result = 1;
  if (aps != nullptr) {
    if (aps->GetAPSCalData(data) == 0) {
      CLogger::Print(second ? "%s: %s: Loading single cal\n" : "%s: %s: Loading bracket cal\n",
                     NameGet(), "GetAPSCalData");
      result = 0;
    } else {
      VRN_ERROR("%s: %s: APSComCal load failed", NameGet(), "GetAPSCalData");
    }
  }
  // The tilvar and distortion blocks contribute even when no APS parser was found, so the record
  // can be partly filled although the call returns 1.
  if (auto* tilvar = ParserOf<CNVMParserTilvarCalBase>(Kind::TilvarCal); tilvar != nullptr) {
    (void)tilvar->GetAPSCalData(data);
  }
  if (auto* distortion = ParserOf<CNVMParserDistCalBase>(Kind::Distortion); distortion != nullptr) {
    (void)distortion->GetAPSCalData(data);
  } else {
    Print("Some APS data not updated due to distortion calibration data not available.\n");
  }
  // These two contributions depend on an APS parser having been chosen, not on its load having
  // succeeded.
  if (aps != nullptr) {
    if (auto* colour = ParserOf<CNVMParserColorAFCalBase>(Kind::ColorAFCal); colour != nullptr) {
      (void)colour->GetAPSCalFromColorAFCal(data);
    }
    if (auto* extrinsic = ParserOf<CNVMParserExtCalBase>(Kind::Extrinsic); extrinsic != nullptr) {
      (void)extrinsic->GetAPSCalData(data);
    }
  }
  return result;
}

// The copy getters ask for the block, not its parser: a block of a version that no parser reads
// still answers the zero-filled record.
uint32_t CNVMParserDualCamera::GetDistortionCalData(q6isp::sDistortionCalData* data) {
  // The copied record is the one FinishDistortion has the parsers fill during the walk. On status
  // 1 the caller's record is not written.
  if (data == nullptr || BlockOf(Kind::Distortion) == nullptr) return 1;
  std::memcpy(static_cast<void*>(data), &distortionCalData_, sizeof(distortionCalData_));
  return 0;
}

uint32_t CNVMParserDualCamera::GetExtBaseCalData(q6isp::sExtBaseCalData* data) {
  // The copied record is filled in Adopt, at the moment an extrinsic parser is taken over.
  if (data == nullptr || BlockOf(Kind::Extrinsic) == nullptr) return 1;
  std::memcpy(static_cast<void*>(data), &extBaseCalData_, sizeof(extBaseCalData_));
  return 0;
}

uint32_t CNVMParserDualCamera::GetFPDCCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients,
                                             uint32_t* crcGood) {
  auto* fpdc = ParserOf<CNVMParserFPDCBase>(Kind::FPDC);
  // A missing block is answered by the base class and not by a fixed status. The qualified name is
  // needed, since a plain call would enter this same method again.
  if (fpdc == nullptr) return CNVMParserBase::GetFPDCCoeffs(version, coefficients, crcGood);
  return fpdc->GetCoeffs(version, coefficients, crcGood);
}

// A result of 0 covers both a missing tagging block and a count of zero, so it cannot be used to
// tell whether the block exists.
uint32_t CNVMParserDualCamera::GetD50HermitDefectCount() {
  auto* tagging = ParserOf<CNVMParserMultiDPCTaggingBase>(Kind::MultiDPCTagging);
  return tagging != nullptr ? tagging->GetD50HermitDefectCount() : 0;
}
uint32_t CNVMParserDualCamera::GetDarkHermitDefectCount() {
  auto* tagging = ParserOf<CNVMParserMultiDPCTaggingBase>(Kind::MultiDPCTagging);
  return tagging != nullptr ? tagging->GetDarkHermitDefectCount() : 0;
}
uint32_t CNVMParserDualCamera::GetD50HermitDefecList(uint8_t* list) {
  auto* tagging = ParserOf<CNVMParserMultiDPCTaggingBase>(Kind::MultiDPCTagging);
  // With no tagging parser the list is not written and the answer is 0.
  return tagging != nullptr ? tagging->GetD50HermitDefecList(list) : 0;
}
uint32_t CNVMParserDualCamera::GetDarkHermitDefecList(uint8_t* list) {
  auto* tagging = ParserOf<CNVMParserMultiDPCTaggingBase>(Kind::MultiDPCTagging);
  return tagging != nullptr ? tagging->GetDarkHermitDefecList(list) : 0;
}
