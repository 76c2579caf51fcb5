// Formats 2 to 7: each constructor runs the one of the format it extends, then takes the blocks
// of the revisions that it reads; each getter answers from its own block or hands on.
#include "q6isp/bases/crc8.h"
#include "q6isp/drivers/NVMParser/CNVMParserBase.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"

namespace {

using q6isp::whole_layout::Block;
namespace header = q6isp::whole_layout::header;
namespace dual = q6isp::whole_layout::dual;
namespace extent = q6isp::whole_layout::extent;

constexpr size_t kTilvarReCalV2Offset = 1104;
constexpr size_t kFPDCCoefficients = 2, kFPDCWords = 14;
/// The AF limits of project 25 are stored 1024 below their value in ColorAFCal revision 6.
constexpr uint16_t kLimitBias = 1024;

/// `block` when its revision byte passes `accepts`, else null.
template <typename Accepts>
uint8_t* When(uint8_t* block, Accepts accepts) {
  return block != nullptr && accepts(block[0]) ? block : nullptr;
}

uint16_t Ratio(const Block& block, size_t offset) {
  return static_cast<uint16_t>(block.U16(offset) * 8);
}

}  // namespace

CNVMParserV2::CNVMParserV2(const char* name, CObject* parent, void* image)
    : CNVMParserV1(name, parent, image) {
  if (!WholeLayout()) return;
  pBuildInfoV2 = When(BlockFrom(pHeader, header::kBuildInfo, extent::kBuildInfo, "BuildInfo"),
                      [](uint8_t r) { return r == 2 || r == 3; });
  FindDualHeaderBlocks();
}

void CNVMParserV2::FindDualHeaderBlocks() {
  const uint32_t project = GetBuildInfoCameraProject();
  const uint32_t version = GetBuildInfoProjectVersion();
  const uint32_t build = GetBuildInfoCameraBuild();
  const uint32_t plant = GetBuildInfoIntegratorPlantCode();
  const bool firstDualHeader = build > 0x3F || (project == 25 && version == 14 && build == 4);
  uint8_t* dualHeader =
      firstDualHeader ? BlockAt(kDualHeaderOffset, extent::kDualHeader, "DualHeader")
                      : BlockFrom(pHeader, header::kDualHeader, extent::kDualHeader, "DualHeader");
  pDualHeaderV2 = When(dualHeader, [](uint8_t r) { return r == 1 || r == 2; });
  pColorAFCalV2 = When(BlockFrom(pHeader, header::kColorAFCal, extent::kColorAFCal, "ColorAFCal"),
                       [](uint8_t r) { return r == 2; });
  pAPSCommonCalV2 = When(BlockFrom(pHeader, header::kAPSCal, extent::kAPSCommonCal, "APSCommonCal"),
                         [](uint8_t r) { return r == 3 || r == 4; });
  const bool anyTilvar = project == 25 && version == 14 && plant == 2 && build == 4;
  pTilvarCalV2 = When(BlockFrom(pHeader, header::kTilvarCal, extent::kTilvarCal, "TilvarCal"),
                      [anyTilvar](uint8_t r) { return r == 3 || anyTilvar; });
  pTilvarReCalV2 = When(pNVM + kTilvarReCalV2Offset, [](uint8_t r) { return r >> 5 == 1; });
  if (pDualHeaderV2 == nullptr) return;

  pDualColorReCalV2 = When(
      BlockFrom(pDualHeaderV2, dual::kDualColorReCal, extent::kDualColorReCal, "DualColorReCal"),
      [](uint8_t r) { return r == 2; });
  pDualCamera = BlockFrom(pDualHeaderV2, dual::kDualCamera, extent::kDualCamera, "DualCamera");
  if (pBuildInfoV2 == nullptr || build == 'B') return;

  pDistCalV2 =
      BlockFrom(pDualHeaderV2, dual::kDistortion, extent::kDistortionFormat2, "Distortion");
  if (pExtCal != nullptr) {
    if (pExtCal[0] == 2) {
      CNVMParserV2::ParseExtBaseCalData();
    } else {
      pExtCal = nullptr;
    }
  }
  if (pDistCalV2 != nullptr) {
    // A build of 0x4n keeps the second format under revision 1.
    if (pDistCalV2[0] == 2 || (pDistCalV2[0] == 1 && (build & 0xF0) == 0x40)) {
      CNVMParserV2::ParseDistCalData();
    } else {
      pDistCalV2 = nullptr;
    }
  }
}

#define Q6ISP_BUILD_INFO_V2(getter, expression)                 \
  uint32_t CNVMParserV2::getter() {                             \
    if (pBuildInfoV2 == nullptr) return CNVMParserV1::getter(); \
    const Block block(pBuildInfoV2);                            \
    return expression;                                          \
  }
Q6ISP_BUILD_INFO_V2(GetBuildInfoCameraProject, block.U8(2))
Q6ISP_BUILD_INFO_V2(GetBuildInfoProjectVersion, block.U8(3))
Q6ISP_BUILD_INFO_V2(GetBuildInfoIntegratorPlantCode, block.U8(4) >> 3)
Q6ISP_BUILD_INFO_V2(GetBuildInfoCameraBuild, block.U8(5))
Q6ISP_BUILD_INFO_V2(GetBuildInfoConfigNumber, block.U8(6))
Q6ISP_BUILD_INFO_V2(GetBuildInfoIRCF, block.U8(18))
Q6ISP_BUILD_INFO_V2(GetBuildInfoSubstrate, block.U8(18))
Q6ISP_BUILD_INFO_V2(GetBuildInfoActuator, block.U8(21) >> 5)
Q6ISP_BUILD_INFO_V2(GetBuildInfoLens, block.U8(22) >> 5)
Q6ISP_BUILD_INFO_V2(GetBuildInfoDriver, block.U8(23))
Q6ISP_BUILD_INFO_V2(GetBuildInfoTilvarSensor, block.U8(24))
Q6ISP_BUILD_INFO_V2(GetBuildInfoAPS, block.U8(25))
Q6ISP_BUILD_INFO_V2(GetBuildInfoFlex, block.U8(26))
Q6ISP_BUILD_INFO_V2(GetBuildInfoStiffener, block.U8(27))
Q6ISP_BUILD_INFO_V2(GetBuildInfoPPPYWW, block.BE32(7))
Q6ISP_BUILD_INFO_V2(GetBuildInfoDSSSS, block.BE24(11))
Q6ISP_BUILD_INFO_V2(GetBuildInfoEEEERX, block.BE32(14))
#undef Q6ISP_BUILD_INFO_V2

uint32_t CNVMParserV2::GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                      uint16_t* d50RG) {
  if (pColorAFCalV2 == nullptr) return CNVMParserV1::GetABSColorCal(aBG, d50BG, aRG, d50RG);
  const Block block(pColorAFCalV2);
  *aBG = Ratio(block, 4);
  *d50BG = Ratio(block, 8);
  *aRG = Ratio(block, 2);
  *d50RG = Ratio(block, 6);
  return 0;
}

namespace {

/// The first format's focus limits on `at`, without the override.
uint32_t LimitsOf(const uint8_t* at, uint32_t project, size_t first, uint16_t* lower,
                  uint16_t* upper) {
  const bool biased =
      project == 23 || project == 24 || project == 25 || project == 35 || project == 36;
  if (first == 16 && !biased && project != 26) {
    *lower = 0;
    *upper = 0;
    return 1;
  }
  const uint16_t bias = biased ? kLimitBias : 0;
  const Block block(at);
  *lower = static_cast<uint16_t>(block.U16(first) + bias);
  *upper = static_cast<uint16_t>(block.U16(first + 2) + bias);
  return 0;
}

}  // namespace

uint32_t CNVMParserV2::GetAFLimits(uint16_t* lower, uint16_t* upper) {
  if (pColorAFCalV2 == nullptr) return CNVMParserV1::GetAFLimits(lower, upper);
  return LimitsOf(pColorAFCalV2, GetBuildInfoCameraProject(), 10, lower, upper);
}

uint32_t CNVMParserV2::GetAFPeakLimits(uint16_t* lower, uint16_t* upper) {
  if (pColorAFCalV2 == nullptr) return CNVMParserV1::GetAFPeakLimits(lower, upper);
  return LimitsOf(pColorAFCalV2, GetBuildInfoCameraProject(), 16, lower, upper);
}

uint32_t CNVMParserV2::GetDualColorReCalData(sDualColorReCalData* data) {
  if (pDualColorReCalV2 == nullptr) return CNVMParserV1::GetDualColorReCalData(data);
  const Block block(pDualColorReCalV2);
  *data = {.mode = 2,
           .d50RG = Ratio(block, 8),
           .d50BG = Ratio(block, 10),
           .secondRG = Ratio(block, 2),
           .secondBG = Ratio(block, 4),
           .d50AERatio = block.F16(12),
           .secondAERatio = block.F16(6)};
  return 0;
}

CNVMParserV3::CNVMParserV3(const char* name, CObject* parent, void* image)
    : CNVMParserV2(name, parent, image) {
  if (!WholeLayout()) return;
  const bool buildB = pBuildInfoV2 != nullptr && pBuildInfoV2[5] == 'B';
  pAPSCommonCalV3 = When(BlockFrom(pHeader, header::kAPSCal, extent::kAPSCommonCal, "APSCommonCal"),
                         [buildB](uint8_t r) { return r == 5 || (r == 4 && buildB); });
  if (pDualHeaderV2 == nullptr) return;
  pTilvarReCalV3 =
      When(BlockFrom(pDualHeaderV2, dual::kTilvarReCal, extent::kTilvarReCalV3, "TilvarReCal"),
           [](uint8_t r) { return r >> 4 == 3; });
  pDistCalV5 = DistortionV5From(pDualHeaderV2);
  TakeExtrinsicFrom(pDualHeaderV2, pBuildInfoV2 != nullptr);
  if (pDistCalV5 != nullptr) {
    if (pDistCalV5[0] == 5) {
      CNVMParserV3::ParseDistCalData();
    } else {
      pDistCalV5 = nullptr;
    }
  }
}

uint8_t* CNVMParserV3::DistortionV5From(const uint8_t* dualHeader) const {
  return BlockFrom(dualHeader, dual::kDistortion, extent::kDistortionFormat5, "DistCalV5");
}

void CNVMParserV3::TakeExtrinsicFrom(const uint8_t* dualHeader, bool clearOtherRevisions) {
  if (Block(dualHeader).U16(dual::kExtrinsic) == 0) {
    pExtCal = nullptr;
    return;
  }
  pExtCal = BlockFrom(dualHeader, dual::kExtrinsic, extent::kExtrinsic, "Extrinsic");
  if (pExtCal == nullptr) return;
  if (pExtCal[0] == 2) {
    CNVMParserV2::ParseExtBaseCalData();
  } else if (clearOtherRevisions) {
    pExtCal = nullptr;
  }
}

CNVMParserV4::CNVMParserV4(const char* name, CObject* parent, void* image)
    : CNVMParserV3(name, parent, image) {
  if (!WholeLayout()) return;
  pColorAFCalV4 = When(BlockFrom(pHeader, header::kColorAFCal, extent::kColorAFCal, "ColorAFCal"),
                       [](uint8_t r) { return r == 3; });
  pTilvarCalV4 = When(BlockFrom(pHeader, header::kTilvarCal, extent::kTilvarCal, "TilvarCal"),
                      [](uint8_t r) { return (r & 0x7F) == 4; });
  pAPSCommonCalV4 = When(BlockFrom(pHeader, header::kAPSCal, extent::kAPSCommonCal, "APSCommonCal"),
                         [](uint8_t r) { return r == 6; });
  if (pDualHeaderV2 == nullptr) return;
  pDualColorReCalV4 = When(
      BlockFrom(pDualHeaderV2, dual::kDualColorReCal, extent::kDualColorReCal, "DualColorReCal"),
      [](uint8_t r) { return r == 3; });
  pTilvarReCalV4 =
      When(BlockFrom(pDualHeaderV2, dual::kTilvarReCal, extent::kTilvarReCal, "TilvarReCal"),
           [](uint8_t r) { return r >> 4 == 4; });
}

CNVMParserV4::CorrectionFactors CNVMParserV4::FactorsForModule() {
  if (GetBuildInfoCameraProject() == 25 && GetBuildInfoProjectVersion() == 14 &&
      GetBuildInfoCameraBuild() == 48 && GetBuildInfoIntegratorPlantCode() == 1) {
    return {.aRG = 1.0168f, .aBG = 0.99943f, .d50RG = 1.0156f, .d50BG = 0.99881f};
  }
  return {1.0f, 1.0f, 1.0f, 1.0f};
}

void CNVMParserV4::CorrectedRatios(const uint8_t* at, const CorrectionFactors& factors,
                                   uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) {
  const Block block(at);
  const auto corrected = [&block](float factor, size_t offset) {
    const float value = factor * static_cast<float>(Ratio(block, offset)) + 0.5f;
    return static_cast<uint16_t>(base::SaturateCast<int32_t>(value));
  };
  *aBG = corrected(factors.aBG, 4);
  *d50BG = corrected(factors.d50BG, 8);
  *aRG = corrected(factors.aRG, 2);
  *d50RG = corrected(factors.d50RG, 6);
}

uint32_t CNVMParserV4::GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                      uint16_t* d50RG) {
  if (pColorAFCalV4 == nullptr) return CNVMParserV2::GetABSColorCal(aBG, d50BG, aRG, d50RG);
  const CorrectionFactors factors = FactorsForModule();
  aRGCorrectionFactor = factors.aRG;
  aBGCorrectionFactor = factors.aBG;
  d50RGCorrectionFactor = factors.d50RG;
  d50BGCorrectionFactor = factors.d50BG;
  CorrectedRatios(pColorAFCalV4, factors, aBG, d50BG, aRG, d50RG);
  return 0;
}

uint32_t CNVMParserV4::GetAFLimits(uint16_t* lower, uint16_t* upper) {
  if (pColorAFCalV4 == nullptr) return CNVMParserV2::GetAFLimits(lower, upper);
  return LimitsOf(pColorAFCalV4, GetBuildInfoCameraProject(), 10, lower, upper);
}

uint32_t CNVMParserV4::GetAFPeakLimits(uint16_t* lower, uint16_t* upper) {
  if (pColorAFCalV4 == nullptr) return CNVMParserV2::GetAFPeakLimits(lower, upper);
  return LimitsOf(pColorAFCalV4, GetBuildInfoCameraProject(), 16, lower, upper);
}

uint32_t CNVMParserV4::GetDualColorReCalData(sDualColorReCalData* data) {
  if (pDualColorReCalV4 == nullptr) return CNVMParserV2::GetDualColorReCalData(data);
  const Block block(pDualColorReCalV4);
  *data = {
      .mode = 1, .d50RG = Ratio(block, 2), .d50BG = Ratio(block, 4), .d50AERatio = block.F16(6)};
  return 0;
}

CNVMParserV5::CNVMParserV5(const char* name, CObject* parent, void* image)
    : CNVMParserV4(name, parent, image) {}

const uint8_t* CNVMParserV5::DualOverrideFrom(const uint8_t* dualHeader) const {
  if (pColorAFCalV4 == nullptr || Block(dualHeader).U16(dual::kOverride) == 0) return nullptr;
  const uint8_t* block =
      BlockFrom(dualHeader, dual::kOverride, extent::kDualOverride, "OverrideColorAFCal");
  return block != nullptr && (block[0] & 2) != 0 ? block : nullptr;
}

uint32_t CNVMParserV5::GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                      uint16_t* d50RG) {
  const uint32_t project = GetBuildInfoCameraProject();
  const uint8_t* override =
      project == 25 || project == 26 ? DualOverrideFrom(pDualHeaderV2) : nullptr;
  if (override == nullptr) {
    overrideColorCalV5 = 0;
    return CNVMParserV4::GetABSColorCal(aBG, d50BG, aRG, d50RG);
  }
  const Block block(override);
  *aBG = Ratio(block, 4);
  *d50BG = Ratio(block, 8);
  *aRG = Ratio(block, 2);
  *d50RG = Ratio(block, 6);
  overrideColorCalV5 = 1;
  return 0;
}

CNVMParserV6::CNVMParserV6(const char* name, CObject* parent, void* image)
    : CNVMParserV5(name, parent, image) {
  if (!WholeLayout()) return;
  pAPSCommonCalV6 = When(BlockFrom(pHeader, header::kAPSCal, extent::kAPSCommonCal, "APSCommonCal"),
                         [](uint8_t r) { return r == 7; });
  pDualHeaderV6 = When(BlockFrom(pHeader, header::kDualHeader, extent::kDualHeader, "DualHeader"),
                       [](uint8_t r) { return r == 3; });
  if (pDualHeaderV6 == nullptr) return;
  TakeExtrinsicFrom(pDualHeaderV6, true);
  pDistCalV5 = DistortionV5From(pDualHeaderV6);
  if (pDistCalV5 != nullptr) {
    if (pDistCalV5[0] == 5) {
      CNVMParserV3::ParseDistCalData();
    } else {
      pDistCalV5 = nullptr;
    }
  }
  pTilvarReCalV4 =
      When(BlockFrom(pDualHeaderV6, dual::kTilvarReCal, extent::kTilvarReCal, "TilvarReCal"),
           [](uint8_t r) { return r >> 4 == 4; });
  pDualColorReCalV4 = When(
      BlockFrom(pDualHeaderV6, dual::kDualColorReCal, extent::kDualColorReCal, "DualColorReCal"),
      [](uint8_t r) { return r == 3; });
  pDualCamera = BlockFrom(pDualHeaderV6, dual::kDualCamera, extent::kDualCamera, "DualCamera");
}

uint32_t CNVMParserV6::GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                      uint16_t* d50RG) {
  const uint8_t* override = DualOverrideFrom(pDualHeaderV6);
  if (override == nullptr) {
    overrideColorCalV6 = 0;
    return CNVMParserV5::GetABSColorCal(aBG, d50BG, aRG, d50RG);
  }
  const Block block(override);
  *aBG = Ratio(block, 4);
  *d50BG = Ratio(block, 8);
  *aRG = Ratio(block, 2);
  *d50RG = Ratio(block, 6);
  overrideColorCalV6 = 1;
  return 0;
}

CNVMParserV7::CNVMParserV7(const char* name, CObject* parent, void* image)
    : CNVMParserV6(name, parent, image) {
  if (!WholeLayout()) return;
  pColorAFCalV7 = When(BlockFrom(pHeader, header::kColorAFCal, extent::kColorAFCal, "ColorAFCal"),
                       [](uint8_t r) { return r == 6; });
  pTilvarCalV7 = When(BlockFrom(pHeader, header::kTilvarCal, extent::kTilvarCal, "TilvarCal"),
                      [](uint8_t r) { return (r & 0x7F) == 7; });
  pDualHeaderV7 = When(BlockFrom(pHeader, header::kDualHeader, extent::kDualHeader, "DualHeader"),
                       [](uint8_t r) { return r == 4; });
  if (pDualHeaderV7 != nullptr) {
    pDistCalV5 = DistortionV5From(pDualHeaderV7);
    if (pDistCalV5 != nullptr) {
      if (pDistCalV5[0] == 5 || pDistCalV5[0] == 6) {
        CNVMParserV3::ParseDistCalData();
      } else {
        pDistCalV5 = nullptr;
      }
    }
  }
  pAPSCommonCalV7 = When(BlockFrom(pHeader, header::kAPSCal, extent::kAPSCommonCal, "APSCommonCal"),
                         [](uint8_t r) { return r == 17; });
}

uint32_t CNVMParserV7::GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG,
                                      uint16_t* d50RG) {
  overrideColorCalV7 = 0;
  if (pColorAFCalV7 == nullptr) return CNVMParserV6::GetABSColorCal(aBG, d50BG, aRG, d50RG);
  const CorrectionFactors factors = FactorsForModule();
  aRGCorrectionFactorV7 = factors.aRG;
  aBGCorrectionFactorV7 = factors.aBG;
  d50RGCorrectionFactorV7 = factors.d50RG;
  d50BGCorrectionFactorV7 = factors.d50BG;
  CorrectedRatios(pColorAFCalV7, factors, aBG, d50BG, aRG, d50RG);
  return 0;
}

uint32_t CNVMParserV7::GetAFLimits(uint16_t* lower, uint16_t* upper) {
  if (pColorAFCalV7 == nullptr) return CNVMParserV4::GetAFLimits(lower, upper);
  const uint16_t bias = GetBuildInfoCameraProject() == 25 ? kLimitBias : 0;
  const Block block(pColorAFCalV7);
  *lower = static_cast<uint16_t>(block.U16(10) + bias);
  *upper = static_cast<uint16_t>(block.U16(12) + bias);
  return 0;
}

uint32_t CNVMParserV7::GetAFPeakLimits(uint16_t* lower, uint16_t* upper) {
  if (pColorAFCalV7 == nullptr) return CNVMParserV4::GetAFPeakLimits(lower, upper);
  if (GetBuildInfoCameraProject() != 25) {
    *lower = 0;
    *upper = 0;
    return 1;
  }
  const Block block(pColorAFCalV7);
  *lower = static_cast<uint16_t>(block.U16(16) + kLimitBias);
  *upper = static_cast<uint16_t>(block.U16(18) + kLimitBias);
  return 0;
}

uint32_t CNVMParserV7::GetFPDCCoeffs(uint32_t* revision, uCIspFPDCCoeff* coefficients,
                                     uint32_t* valid) {
  if (pFPDC == nullptr) return CNVMParserV1::GetFPDCCoeffs(revision, coefficients, valid);
  const uint8_t crc =
      ComputeCRC8(pFPDC + kFPDCCoefficients, kFPDCWords * 4, kCalibrationCrcPolynomial);
  if (revision != nullptr) *revision = pFPDC[0];
  if (valid != nullptr) *valid = crc == pFPDC[1] ? 1 : 0;
  if (coefficients != nullptr) {
    for (size_t k = 0; k < kFPDCWords; ++k) {
      coefficients->words[k] = Block(pFPDC).U32(kFPDCCoefficients + 4 * k);
    }
  }
  return revision != nullptr && coefficients != nullptr && valid != nullptr ? 0 : 1;
}
