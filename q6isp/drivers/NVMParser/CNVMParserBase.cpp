// What a parser answers for calibration that its image does not hold.
#include "q6isp/drivers/NVMParser/CNVMParserBase.h"

#include <cstdio>
#include <cstring>

CNVMParserBase::CNVMParserBase(const char* name, CObject* parent, const void* image)
    : CObject(name, parent), pNVM(static_cast<const uint8_t*>(image)) {}

CNVMParserBase::~CNVMParserBase() = default;

uint64_t CNVMParserBase::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }

int CNVMParserBase::Info() const {
  return Print("\n") + Print("CNVMParserBase\n") + Print("  pNVM    %p\n", pNVM) + Print("\n");
}

uint32_t CNVMParserBase::GetBuildInfoCameraProject() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoProjectVersion() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoIntegratorPlantCode() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoCameraBuild() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoConfigNumber() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoIRCF() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoSubstrate() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoSensor() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoActuator() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoLens() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoDriver() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoFlex() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoStiffener() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoPPPYWW() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoDSSSS() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoEEEERX() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoTilvarSensor() { return 0; }
uint32_t CNVMParserBase::GetBuildInfoAPS() { return 0; }

uint32_t CNVMParserBase::UpdateModuleBuildInfo(sCImageSensorModuleInfo*) { return 1; }
uint32_t CNVMParserBase::GetABSColorCal(uint16_t*, uint16_t*, uint16_t*, uint16_t*) { return 1; }
uint32_t CNVMParserBase::GetAFLimits(uint16_t*, uint16_t*) { return 1; }
uint32_t CNVMParserBase::GetAFPeakLimits(uint16_t*, uint16_t*, uint16_t*) { return 1; }
uint32_t CNVMParserBase::GetLSC(uint8_t*, size_t) { return 1; }
uint32_t CNVMParserBase::GetLSCRevision(uint8_t*) { return 1; }
const uint8_t* CNVMParserBase::GetFocusPixelGainMap() { return nullptr; }
const uint8_t* CNVMParserBase::GetFocusPixelXtalk() { return nullptr; }
uintptr_t CNVMParserBase::GetFocusPixelXtalkAddress() { return 0; }
uint32_t CNVMParserBase::GetColorCalOverride(uint16_t*, uint16_t*, uint16_t*, uint16_t*) {
  return 0;
}
uint32_t CNVMParserBase::GetDualColorReCalData(sDualColorReCalData*) { return 1; }
uint32_t CNVMParserBase::GetOISCalData(q6isp::sOisCalData*) { return 1; }
uint32_t CNVMParserBase::GetAPSCalData(q6isp::sApsCalData*, eLensApsCalibrationSource) { return 1; }
uint32_t CNVMParserBase::GetDistortionCalData(q6isp::sDistortionCalData*) { return 1; }
uint32_t CNVMParserBase::GetExtBaseCalData(q6isp::sExtBaseCalData*) { return 1; }

uint32_t CNVMParserBase::GetFPDCCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients,
                                       uint32_t* crcGood) {
  if (version != nullptr) *version = 0;
  if (coefficients != nullptr) std::memset(coefficients, 0, sizeof(*coefficients));
  if (crcGood != nullptr) *crcGood = 0;
  return version != nullptr && coefficients != nullptr && crcGood != nullptr ? 0 : 1;
}

uint32_t CNVMParserBase::GetD50HermitDefectCount() { return 0; }
uint32_t CNVMParserBase::GetDarkHermitDefectCount() { return 0; }

void CNVMParserBase::CStyleByteMapDump(const void* data, int length, const char* name) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (name != nullptr) Print("\n%s[%d] = {\n", name, length);
  char line[80] = {};
  size_t used = 0;
  for (int i = 0; i < length; ++i) {
    if (i != 0 && i % 16 == 0) {
      Print("%s\n", line);
      used = 0;
      line[0] = '\0';
    }
    used +=
        static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, " %02x,", bytes[i]));
  }
  if (used != 0) Print("%s\n", line);
  if (name != nullptr) Print("};\n");
}
