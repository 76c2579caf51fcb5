// Build-information blocks: which project, build and parts a module is, and the dual and multi
// build-information blocks, of which the firmware reads the calibration posture.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"

using nvm_block::U16At;
using nvm_block::U24BeAt;
using nvm_block::U32BeAt;

namespace {
template <typename Parser>
CObject* CreateLogged(const char* className, const char* pointerName, const char* name,
                      CObject* parent, const void* block) {
  auto* parser = new Parser(name, parent, block);
  CLogger::Print("%s %s = %p version = 0x%x\n", className, pointerName, block,
                 static_cast<const uint8_t*>(block)[0]);
  return parser;
}

/// The part code in bits 12 to 15 of the word at `offset`.
uint32_t PartCode(const uint8_t* block, size_t offset) { return U16At(block, offset) >> 12; }
}  // namespace

CObject* CNVMParserBuildInfoV2::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserBuildInfoV2>("CNVMParserBuildInfoV2", "pBuildInfo", name, parent,
                                             block);
}
CObject* CNVMParserBuildInfo_H2V1::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserBuildInfo_H2V1>("CNVMParserBuildInfo_H2V1", "pBuildInfo", name,
                                                parent, block);
}
CObject* CNVMParserBuildInfo_H2V2::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserBuildInfo_H2V2>("CNVMParserBuildInfo_H2V2", "pBuildInfo", name,
                                                parent, block);
}

uint32_t CNVMParserBuildInfoV2::GetBuildInfoCameraProject() { return pNVM[2]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoProjectVersion() { return pNVM[3]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoIntegratorPlantCode() { return pNVM[4] >> 3; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoCameraBuild() { return pNVM[5]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoConfigNumber() { return pNVM[6]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoIRCF() { return pNVM[18]; }
// The substrate code reads the filter's byte, as the modules were written.
uint32_t CNVMParserBuildInfoV2::GetBuildInfoSubstrate() { return pNVM[18]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoSensor() { return pNVM[20]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoActuator() { return pNVM[21] >> 5; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoLens() { return pNVM[22] >> 5; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoDriver() { return pNVM[23]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoTilvarSensor() { return pNVM[24]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoAPS() { return pNVM[25]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoFlex() { return pNVM[26]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoStiffener() { return pNVM[27]; }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoPPPYWW() { return U32BeAt(pNVM, 7); }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoDSSSS() { return U24BeAt(pNVM, 11); }
uint32_t CNVMParserBuildInfoV2::GetBuildInfoEEEERX() { return U32BeAt(pNVM, 14); }

uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoCameraProject() { return U16At(pNVM, 2); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoProjectVersion() { return pNVM[4]; }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoIntegratorPlantCode() { return pNVM[5] >> 3; }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoCameraBuild() { return pNVM[6]; }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoConfigNumber() { return pNVM[7]; }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoIRCF() { return PartCode(pNVM, 19); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoSubstrate() { return PartCode(pNVM, 21); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoSensor() { return PartCode(pNVM, 23); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoActuator() { return PartCode(pNVM, 25); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoLens() { return PartCode(pNVM, 27); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoDriver() { return PartCode(pNVM, 29); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoTilvarSensor() { return PartCode(pNVM, 31); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoAPS() { return PartCode(pNVM, 33); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoFlex() { return PartCode(pNVM, 35); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoStiffener() { return PartCode(pNVM, 37); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoPPPYWW() { return U32BeAt(pNVM, 8); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoDSSSS() { return U24BeAt(pNVM, 12); }
uint32_t CNVMParserBuildInfo_H2V1::GetBuildInfoEEEERX() { return U32BeAt(pNVM, 15); }

namespace {
int BuildInfoLines(const CNVMParserBuildInfoBase& parser, auto print, uint32_t project,
                   uint32_t version, uint32_t build, uint32_t config, uint32_t tilvar) {
  const uint8_t* block = parser.BlockGet();
  return print("  pBuildInfo          %p / %3d\n", static_cast<const void*>(block), block[0]) +
         print("    Camera Project                         0x%02X\n", project) +
         print("    Camera Version                         0x%02X\n", version) +
         print("    Camera Build                           0x%02X\n", build) +
         print("    Camera Config                          0x%02X\n", config) +
         print("    Tilvar Sensor                          0x%02X\n", tilvar >> 5);
}
}  // namespace

int CNVMParserBuildInfoV2::Info() const {
  if (pNVM == nullptr) return 0;
  auto print = [this](const char* format, auto... values) { return InfoPrint(format, values...); };
  return BuildInfoLines(*this, print, pNVM[2], pNVM[3], pNVM[5], pNVM[6], pNVM[24]);
}

int CNVMParserBuildInfo_H2V1::Info() const {
  if (pNVM == nullptr) return 0;
  auto print = [this](const char* format, auto... values) { return InfoPrint(format, values...); };
  return BuildInfoLines(*this, print, U16At(pNVM, 2), pNVM[4], pNVM[6], pNVM[7],
                        U16At(pNVM, 31) & 0xFF);
}

CNVMParserDualBuildInfo::CNVMParserDualBuildInfo(const char* name, CObject* parent,
                                                 const void* block, size_t configByte,
                                                 size_t postureByte, bool multi)
    : CNVMParserDualBuildInfoBase(name, parent, block),
      configByte_(configByte),
      postureByte_(postureByte),
      multi_(multi) {}

uint32_t CNVMParserDualBuildInfo::ParseDistCalData(q6isp::sDistortionCalData* data) {
  if (pNVM != nullptr) data->calibrationPosture = pNVM[postureByte_];
  return 0;
}

int CNVMParserDualBuildInfo::Info() const {
  const int block = pNVM != nullptr ? pNVM[0] : -1;
  if (multi_) {
    return InfoPrint("  pMultiBuildInfo      %p / %3d\n", static_cast<const void*>(pNVM), block) +
           (pNVM != nullptr ? InfoPrint("    Multi Camera Config                          0x%02X\n",
                                        pNVM[configByte_])
                            : 0);
  }
  return InfoPrint("  pDualBuildInfo      %p / %3d\n", static_cast<const void*>(pNVM), block) +
         (pNVM != nullptr ? InfoPrint("    Dual Camera Config                          0x%02X\n",
                                      pNVM[configByte_])
                          : 0);
}

#define NVM_DUAL_BUILD_INFO_DEFINE(Class, configByte, postureByte, multi, pointerName)  \
  Class::Class(const char* name, CObject* parent, const void* block)                    \
      : CNVMParserDualBuildInfo(name, parent, block, configByte, postureByte, multi) {} \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {        \
    return CreateLogged<Class>(#Class, pointerName, name, parent, block);               \
  }
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserDualBuildInfoV1, 8, 25, false, "pDualBuildInfo")
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V1, 9, 37, true, "pMultiBuildInfo")
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V2, 9, 26, true, "pMultiBuildInfo")
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V3, 9, 48, true, "pMultiBuildInfo")
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V4, 9, 15, true, "pMultiBuildInfo")
#undef NVM_DUAL_BUILD_INFO_DEFINE
