// The IMX343 family's use of the calibration parsers: the dual-camera (block) parser first where
// the module has one, else the whole-layout parser; without either, every query answers absent.
#include <cstring>

#include "q6isp/drivers/NVMParser/CNVMParserBase.h"
#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "vrn/core/CObject.h"

namespace imx343::parsers {

// The whole-layout parser is created even when the block parser exists, since FpdcCoefficients
// works with that one alone. Both pointers are overwritten without being freed, so release earlier
// parsers through Delete first. The caller owns the results.
void CreateNew(CObject& driver, uint32_t sensorId, uint8_t* nvm, CNVMParserV1*& parser,
               CNVMParserDualCamera*& dual) {
  dual = CNVMParserDualCamera::IsSupported(driver.NameAppend("NVMV2").text, &driver, nvm, sensorId);
  if (dual != nullptr) (void)dual->Info();
  parser = new CNVMParserV7(driver.NameAppend("NVM").text, &driver, nvm);
}

// Leaves any block parser alone. The queries prefer a block parser, so one left over from another
// module would hide the parser made here.
void CreateI65(CObject& driver, uint8_t* nvm, CNVMParserV1*& parser) {
  parser = new CNVMParserI65V1(driver.NameAppend("NVM").text, &driver, nvm);
}

// Needs at least five readable bytes. Both the module code in byte 0 and the 'P' in byte 4 must
// match.
bool IsI65Layout(const uint8_t* nvm) {
  return (nvm[0] == CNVMParserI65V1::kTeleModule || nvm[0] == CNVMParserI65V1::kWideModule) &&
         nvm[4] == 'P';
}

// Builds the 11 bytes from three build-info numbers of 4, 3 and 4 bytes, all from the same parser.
// Without a parser the result is 11 zero bytes.
void SerialWords(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint8_t (&words)[11]) {
  uint32_t first = 0, second = 0, third = 0;
  if (dual != nullptr) {
    first = dual->GetBuildInfoPPPYWW();
    second = dual->GetBuildInfoDSSSS();
    third = dual->GetBuildInfoEEEERX();
  } else if (parser != nullptr) {
    first = parser->GetBuildInfoPPPYWW();
    second = parser->GetBuildInfoDSSSS();
    third = parser->GetBuildInfoEEEERX();
  }
  // Writes the low bytes of the value, highest first: put(4, 0x123456, 3) stores 0x12, 0x34, 0x56
  // at positions 4 to 6. With a width of 3, bits 24 to 31 are dropped.
  const auto put = [&words](size_t at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
      words[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
  };
  put(0, first, 4);
  put(4, second, 3);
  put(7, third, 4);
}

// Clearing both references makes a repeated call harmless and turns later queries that check for
// null into "absent" answers.
void Delete(CNVMParserV1*& parser, CNVMParserDualCamera*& dual) {
  delete parser;
  parser = nullptr;
  delete dual;
  dual = nullptr;
}

// Unlike the other queries this one has no absent answer: parser must not be null. The parser's
// status is dropped, so the caller has to judge the result by valid.
void FpdcCoefficients(CNVMParserV1* parser, uint32_t* revision, uint32_t (&words)[14],
                      uint32_t* valid) {
  uCIspFPDCCoeff coefficients{};
  (void)parser->GetFPDCCoeffs(revision, &coefficients, valid);
  // The copy below takes its length from the destination, so the two arrays must keep the same
  // size.
  static_assert(sizeof words == sizeof coefficients.words);
  std::memcpy(words, coefficients.words, sizeof words);
}

// Returns 0 when there is no parser, which a caller can't tell from a field whose value is 0.
uint32_t BuildInfo(CNVMParserV1* parser, CNVMParserDualCamera* dual, BuildField field) {
  if (dual != nullptr) {
    switch (field) {
      case kProject:
        return dual->GetBuildInfoCameraProject();
      case kVersion:
        return dual->GetBuildInfoProjectVersion();
      case kBuild:
        return dual->GetBuildInfoCameraBuild();
      case kConfig:
        return dual->GetBuildInfoConfigNumber();
    }
  }
  if (parser == nullptr) return 0;
  switch (field) {
    case kProject:
      return parser->GetBuildInfoCameraProject();
    case kVersion:
      return parser->GetBuildInfoProjectVersion();
    case kBuild:
      return parser->GetBuildInfoCameraBuild();
    case kConfig:
      return parser->GetBuildInfoConfigNumber();
  }
  return 0;
}

// The pattern of most wrappers below: the block parser's answer is final, even if it reports a
// failure, and the whole-layout parser is asked only when there is no block parser. With neither,
// the result is 1 and the output stays untouched.
uint32_t UpdateBuildInfo(CNVMParserV1* parser, CNVMParserDualCamera* dual,
                         sCImageSensorModuleInfo* info) {
  if (dual != nullptr) return dual->UpdateModuleBuildInfo(info);
  return parser != nullptr ? parser->UpdateModuleBuildInfo(info) : 1;
}

uint32_t OisCalData(CNVMParserV1* parser, CNVMParserDualCamera* dual, q6isp::sOisCalData* out) {
  if (dual != nullptr) return dual->GetOISCalData(out);
  return parser != nullptr ? parser->GetOISCalData(out) : 1;
}

// The source matters to the block parser alone; the whole-layout parser is called without it.
uint32_t ApsCalData(CNVMParserV1* parser, CNVMParserDualCamera* dual, q6isp::sApsCalData* out,
                    uint32_t source) {
  if (dual != nullptr) {
    return dual->GetAPSCalData(out, static_cast<eLensApsCalibrationSource>(source));
  }
  return parser != nullptr ? parser->GetAPSCalData(out) : 1;
}

uint32_t AbsColor(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint16_t (&values)[4]) {
  if (dual != nullptr) return dual->GetABSColorCal(&values[0], &values[1], &values[2], &values[3]);
  return parser != nullptr ? parser->GetABSColorCal(&values[0], &values[1], &values[2], &values[3])
                           : 1;
}

uint32_t DualColor(CNVMParserV1* parser, CNVMParserDualCamera* dual, sDualColorReCalData* out) {
  if (dual != nullptr) return dual->GetDualColorReCalData(out);
  return parser != nullptr ? parser->GetDualColorReCalData(out) : 1;
}

uint32_t AFLimits(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint16_t* infinity,
                  uint16_t* macro) {
  if (dual != nullptr) return dual->GetAFLimits(infinity, macro);
  return parser != nullptr ? parser->GetAFLimits(infinity, macro) : 1;
}

// Here 0 means absent, whereas the status wrappers return 1 for that. The capacity reaches only
// the block parser, so the table must be large enough for whatever the whole-layout parser writes.
uint8_t Lsc(CNVMParserV1* parser, CNVMParserDualCamera* dual, uint8_t* table, size_t capacity) {
  if (dual != nullptr) return static_cast<uint8_t>(dual->GetLSC(table, capacity));
  return parser != nullptr ? static_cast<uint8_t>(parser->GetLSC(table)) : 0;
}

void FocusPixelData(CNVMParserV1* parser, CNVMParserDualCamera* dual, const uint8_t** gainMap,
                    const uint8_t** xtalk) {
  *gainMap = nullptr;
  *xtalk = nullptr;
  // Both outputs are already null here, so without a parser the caller sees null pointers, not
  // stale ones.
  if (dual != nullptr) {
    *gainMap = dual->GetFocusPixelGainMap();
    *xtalk = dual->GetFocusPixelXtalk();
    (void)dual->GetFocusPixelXtalkAddress();
  } else if (parser != nullptr) {
    *gainMap = parser->GetFocusPixelGainMap();
    *xtalk = parser->GetFocusPixelXtalk();
    (void)parser->GetFocusPixelXtalkAddress();
  }
}

uint32_t Distortion(CNVMParserV1* parser, CNVMParserDualCamera* dual,
                    q6isp::sDistortionCalData* out) {
  if (dual != nullptr) return dual->GetDistortionCalData(out);
  return parser != nullptr ? parser->GetDistortionCalData(out) : 1;
}

uint32_t ExtBase(CNVMParserV1* parser, CNVMParserDualCamera* dual, q6isp::sExtBaseCalData* out) {
  if (dual != nullptr) return dual->GetExtBaseCalData(out);
  return parser != nullptr ? parser->GetExtBaseCalData(out) : 1;
}

// Only the block parser takes this data; a module with just a whole-layout parser gets 1.
uint32_t ParseSyscfg(CNVMParserDualCamera* dual, const void* data) {
  return dual != nullptr ? dual->ParseSyscfgData(data) : 1;
}

// The braces value-initialise the record. The caller owns it and gives it back through
// DeleteColorRecord.
sDualColorReCalData* NewColorRecord() { return new sDualColorReCalData{}; }

// Takes the pointer by reference so that the caller's copy is cleared too; a null record is
// accepted.
void DeleteColorRecord(sDualColorReCalData*& record) {
  delete record;
  record = nullptr;
}

}  // namespace imx343::parsers
