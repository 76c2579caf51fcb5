// The first whole-layout format: finding the blocks, build information, colour ratios, focus
// limits, shading and the focus-pixel tables.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1.h"

#include <cstring>

#include "q6isp/bases/crc8.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/NVMParser/CNVMParserBase.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"
#include "q6isp/drivers/NVMParser/module_build_info.h"

namespace {
constexpr char kLogSource[] = "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1";

using q6isp::whole_layout::Block;
namespace header = q6isp::whole_layout::header;
namespace first_dual = q6isp::whole_layout::first_dual;
namespace extent = q6isp::whole_layout::extent;

constexpr uint8_t kWholeLayoutFlag = 254;
constexpr uint8_t kBuildWithoutDistortion1 = 'B', kBuildWithoutDistortion2 = '1';
constexpr uint8_t kBuildPromotedExtrinsic = 0x40;
constexpr size_t kPromotedExtrinsicOffset = 1116;
constexpr size_t kShadingTable = 4, kShadingBytes = 660, kShadingCrcStart = 2;
/// The focus limits of these projects are stored 1024 below their value.
constexpr uint16_t kLimitBias = 1024;

bool BiasedLimitProject(uint32_t project) {
  return project == 23 || project == 24 || project == 25 || project == 35 || project == 36;
}

/// A ColorAFCal-layout block's ratio at `offset`, x8 kept to 16 bits.
uint16_t Ratio(const Block& block, size_t offset) {
  return static_cast<uint16_t>(block.U16(offset) * 8);
}

}  // namespace

CNVMParserV1::CNVMParserV1(const char* name, CObject* parent, void* image)
    : CObject(name, parent),
      pNVM(static_cast<uint8_t*>(image)),
      pHeader(static_cast<uint8_t*>(image)),
      pDualHeader(static_cast<uint8_t*>(image) + kDualHeaderOffset),
      distCalData{},
      extBaseCalData{} {
  if (!WholeLayout()) {
    pDualHeader = nullptr;
    CLogger::Print("%s:  NVM is old format\n", "CNVMParserV1");
    return;
  }
  FindBlocks();
  FindDistortionAndExtrinsic();
}

CNVMParserV1::~CNVMParserV1() = default;

bool CNVMParserV1::WholeLayout() const { return pNVM[0] >= kWholeLayoutFlag && pNVM[1] == 0; }

bool CNVMParserV1::Overruns::Add(size_t offset) {
  for (size_t i = 0; i < count; ++i) {
    if (offsets[i] == offset) return false;
  }
  if (count < kKept) offsets[count++] = offset;
  return true;
}

uint8_t* CNVMParserV1::BlockAt(size_t offset, size_t length, const char* label) const {
  if (offset <= kImageSize && length <= kImageSize - offset) return pNVM + offset;
  if (overruns_.Add(offset)) VRN_ERROR("%s block at 0x%zx passes the image's end", label, offset);
  return nullptr;
}

uint8_t* CNVMParserV1::BlockFrom(const uint8_t* table, size_t entry, size_t length,
                                 const char* label) const {
  return table == nullptr ? nullptr : BlockAt(Block(table).U16(entry), length, label);
}

void CNVMParserV1::FindBlocks() {
  pBuildInfo = BlockFrom(pHeader, header::kBuildInfo, extent::kBuildInfo, "BuildInfo");
  pColorAFCal = BlockFrom(pHeader, header::kColorAFCal, extent::kColorAFCal, "ColorAFCal");
  pOverrideColorAFCal = BlockFrom(pHeader, header::kOverride, extent::kOverride, "ColorCalSpec");
  pColorShading = BlockFrom(pHeader, header::kColorShading, extent::kColorShading, "ColorShading");
  pDefectMap = BlockFrom(pHeader, header::kDefectMap, extent::kPointerOnly, "DefectMap");
  pFPCGainTable = BlockFrom(pHeader, header::kFPCGainTable, extent::kPointerOnly, "FPCGainTable");
  pFPCXTalkMap = BlockFrom(pHeader, header::kFPCXTalkMap, extent::kPointerOnly, "FPCXTalkMap");
  pTilvarCal = BlockFrom(pHeader, header::kTilvarCal, extent::kTilvarCal, "TilvarCal");
  pAPSWideCal = BlockFrom(pHeader, header::kAPSCal, extent::kAPSCal, "APSWideCal");
  pAPSTeleCal = pAPSWideCal;
  pFPDC = BlockFrom(pHeader, header::kFPDC, extent::kFPDC, "FPDC");
  if (pFPDC != nullptr && pFPDC[0] != 1) pFPDC = nullptr;
  pDualColorReCal = nullptr;
  pDualCamera = BlockFrom(pDualHeader, first_dual::kDualCamera, extent::kDualCamera, "DualCamera");
}

void CNVMParserV1::FindDistortionAndExtrinsic() {
  const uint8_t build = Block(pBuildInfo).U8(5);
  if (build != kBuildWithoutDistortion1 && build != kBuildWithoutDistortion2) {
    if (Block(pDualHeader).U16(first_dual::kDistortion) == 0) {
      InfoPrint("Distortion Calibration Data not available.\n");
    } else {
      pDistCal =
          BlockFrom(pDualHeader, first_dual::kDistortion, extent::kDistortionFormat1, "Distortion");
    }
  }
  if (build == kBuildPromotedExtrinsic) {
    // Its block lies at a fixed place and is left, as revision 2, to the second format.
    uint8_t* block = pNVM + kPromotedExtrinsicOffset;
    if (block[0] == 1) block[0] = 2;
    if (block[0] == 2) pExtCal = block;
  } else if (build != kBuildWithoutDistortion1 &&
             Block(pDualHeader).U16(first_dual::kExtrinsic) != 0) {
    pExtCal = BlockFrom(pDualHeader, first_dual::kExtrinsic, extent::kExtrinsic, "Extrinsic");
  }
  pTilvarReCal =
      BlockFrom(pDualHeader, first_dual::kTilvarReCal, extent::kTilvarReCal, "TilvarReCal");
  TakeExtrinsicBlock();
  TakeDistortionBlock();
}

void CNVMParserV1::TakeExtrinsicBlock() {
  if (pExtCal == nullptr) return;
  if (pExtCal[0] == 1) {
    CNVMParserV1::ParseExtBaseCalData();
  } else if (Block(pBuildInfo).U8(0) == 1) {
    VRN_ERROR("Extrinsic data revision not match V1! %d(%x)", pExtCal[0],
              Block(pDualHeader).U16(first_dual::kExtrinsic));
    pExtCal = nullptr;
  }
}

void CNVMParserV1::TakeDistortionBlock() {
  if (pDistCal == nullptr) return;
  if (pDistCal[0] == 1) {
    CNVMParserV1::ParseDistCalData();
  } else if (Block(pBuildInfo).U8(0) == 1) {
    VRN_ERROR("Distortion data revision not match V1! %d(%x)", pDistCal[0],
              Block(pDualHeader).U16(first_dual::kDistortion));
    pDistCal = nullptr;
  }
}

uint32_t CNVMParserV1::GetRevision() { return pHeader[2]; }
uint32_t CNVMParserV1::GetBuildInfoCameraProject() { return Block(pBuildInfo).U8(2); }
uint32_t CNVMParserV1::GetBuildInfoProjectVersion() { return Block(pBuildInfo).U8(3); }
uint32_t CNVMParserV1::GetBuildInfoIntegratorPlantCode() { return Block(pBuildInfo).U8(4) >> 3; }
uint32_t CNVMParserV1::GetBuildInfoCameraBuild() { return Block(pBuildInfo).U8(5); }
uint32_t CNVMParserV1::GetBuildInfoConfigNumber() { return Block(pBuildInfo).U8(6); }
uint32_t CNVMParserV1::GetBuildInfoIRCF() { return Block(pBuildInfo).U8(18); }
uint32_t CNVMParserV1::GetBuildInfoSubstrate() { return Block(pBuildInfo).U8(18); }
uint32_t CNVMParserV1::GetBuildInfoSensor() { return pHeader[2]; }
uint32_t CNVMParserV1::GetBuildInfoActuator() { return Block(pBuildInfo).U8(21) >> 5; }
uint32_t CNVMParserV1::GetBuildInfoLens() { return Block(pBuildInfo).U8(22) >> 5; }
uint32_t CNVMParserV1::GetBuildInfoDriver() { return Block(pBuildInfo).U8(23); }
uint32_t CNVMParserV1::GetBuildInfoTilvarSensor() { return Block(pBuildInfo).U8(24); }
uint32_t CNVMParserV1::GetBuildInfoAPS() { return Block(pBuildInfo).U8(25); }
uint32_t CNVMParserV1::GetBuildInfoFlex() { return Block(pBuildInfo).U8(26); }
uint32_t CNVMParserV1::GetBuildInfoStiffener() { return Block(pBuildInfo).U8(27); }
uint32_t CNVMParserV1::GetBuildInfoPPPYWW() { return Block(pBuildInfo).BE32(7); }
uint32_t CNVMParserV1::GetBuildInfoDSSSS() { return Block(pBuildInfo).BE24(11); }
uint32_t CNVMParserV1::GetBuildInfoEEEERX() { return Block(pBuildInfo).BE32(14); }

uint32_t CNVMParserV1::UpdateModuleBuildInfo(sCImageSensorModuleInfo* info) {
  q6isp::StoreModuleBuildInfo(*this, *info);
  return 0;
}

uint32_t CNVMParserV1::GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                      uint16_t* d50RG) {
  const Block override(pOverrideColorAFCal);
  const Block block((override.U8(0) & 1) != 0 ? pOverrideColorAFCal : pColorAFCal);
  *aBG = Ratio(block, 4);
  *d50BG = Ratio(block, 8);
  *aRG = Ratio(block, 2);
  *d50RG = Ratio(block, 6);
  return 0;
}

uint32_t CNVMParserV1::GetAFLimits(uint16_t* lower, uint16_t* upper) {
  const uint16_t bias = BiasedLimitProject(GetBuildInfoCameraProject()) ? kLimitBias : 0;
  const Block override(pOverrideColorAFCal);
  const bool overridden = (override.U8(0) & 2) != 0;
  const Block block(overridden ? pOverrideColorAFCal : pColorAFCal);
  *lower = static_cast<uint16_t>(block.U16(10) + bias);
  *upper = static_cast<uint16_t>(block.U16(12) + bias);
  if (overridden) CLogger::Print("override af limits %4x %4x\n", *lower, *upper);
  return 0;
}

uint32_t CNVMParserV1::GetAFPeakLimits(uint16_t* lower, uint16_t* upper) {
  const uint32_t project = GetBuildInfoCameraProject();
  const Block block(pColorAFCal);
  if (BiasedLimitProject(project) || project == 26) {
    const uint16_t bias = project == 26 ? 0 : kLimitBias;
    *lower = static_cast<uint16_t>(block.U16(16) + bias);
    *upper = static_cast<uint16_t>(block.U16(18) + bias);
    return 0;
  }
  *lower = 0;
  *upper = 0;
  return 1;
}

uint32_t CNVMParserV1::GetDualColorReCalData(sDualColorReCalData* data) {
  *data = {};
  return 0;
}

uint32_t CNVMParserV1::GetLSC(uint8_t* table) {
  const Block block(pColorShading);
  if (table != nullptr) {
    if (block.present()) {
      std::memcpy(table, pColorShading + kShadingTable, kShadingBytes);
    } else {
      std::memset(table, 0, kShadingBytes);
    }
  }
  if ((block.U8(0) & 3) == 0) return 0;
  const uint8_t crc =
      ComputeCRC8(pColorShading + kShadingCrcStart,
                  kShadingTable + kShadingBytes - kShadingCrcStart, kCalibrationCrcPolynomial);
  return crc == pColorShading[1] ? 1 : 0;
}

uint8_t* CNVMParserV1::GetFocusPixelGainMap() { return pFPCGainTable; }
uint8_t* CNVMParserV1::GetFocusPixelXtalk() { return pFPCXTalkMap; }
uintptr_t CNVMParserV1::GetFocusPixelXtalkAddress() {
  return pHeader != nullptr ? Block(pHeader).U16(header::kFPCXTalkMap) : 0;
}

uint32_t CNVMParserV1::GetDistortionCalData(q6isp::sDistortionCalData* data) {
  if (data == nullptr) return 1;
  *data = distCalData;
  return 0;
}

uint32_t CNVMParserV1::GetExtBaseCalData(q6isp::sExtBaseCalData* data) {
  if (data == nullptr || pExtCal == nullptr) return 1;
  *data = extBaseCalData;
  return 0;
}

uint32_t CNVMParserV1::GetFPDCCoeffs(uint32_t* revision, uCIspFPDCCoeff* coefficients,
                                     uint32_t* valid) {
  if (revision != nullptr) *revision = 0;
  if (valid != nullptr) *valid = 0;
  if (coefficients != nullptr) *coefficients = {};
  return revision != nullptr && coefficients != nullptr && valid != nullptr ? 0 : 1;
}

unsigned char CNVMParserV1::ComputeCRC8(const unsigned char* data, unsigned long length,
                                        unsigned char polynomial) {
  return ::ComputeCRC8(data, length, polynomial);
}

bool CNVMParserV1::IsWideProject() {
  const uint32_t project = GetBuildInfoCameraProject();
  return project == 23 || project == 25 || project == 35;
}
