// Every block parser that a registry names, by kind and version. Each static `Create` (name,
// parent, block start) answers the new parser, which belongs to the caller. A class built on an
// older version runs that one's constructor and records, in the older part, the older version.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parser_bases.h"

#define NVM_BLOCK_PARSER_CREATE \
  static CObject* Create(const char* name, CObject* parent, const void* block)

// Build information.
class CNVMParserBuildInfoV2 final : public CNVMParserBuildInfoBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserBuildInfoBase::CNVMParserBuildInfoBase;
  int Info() const override;
  uint32_t GetBuildInfoCameraProject() override;
  uint32_t GetBuildInfoProjectVersion() override;
  uint32_t GetBuildInfoIntegratorPlantCode() override;
  uint32_t GetBuildInfoCameraBuild() override;
  uint32_t GetBuildInfoConfigNumber() override;
  uint32_t GetBuildInfoIRCF() override;
  uint32_t GetBuildInfoSubstrate() override;
  uint32_t GetBuildInfoSensor() override;
  uint32_t GetBuildInfoActuator() override;
  uint32_t GetBuildInfoLens() override;
  uint32_t GetBuildInfoDriver() override;
  uint32_t GetBuildInfoTilvarSensor() override;
  uint32_t GetBuildInfoAPS() override;
  uint32_t GetBuildInfoFlex() override;
  uint32_t GetBuildInfoStiffener() override;
  uint32_t GetBuildInfoPPPYWW() override;
  uint32_t GetBuildInfoDSSSS() override;
  uint32_t GetBuildInfoEEEERX() override;
};

class CNVMParserBuildInfo_H2V1 : public CNVMParserBuildInfoBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserBuildInfoBase::CNVMParserBuildInfoBase;
  int Info() const override;
  uint32_t GetBuildInfoCameraProject() override;
  uint32_t GetBuildInfoProjectVersion() override;
  uint32_t GetBuildInfoIntegratorPlantCode() override;
  uint32_t GetBuildInfoCameraBuild() override;
  uint32_t GetBuildInfoConfigNumber() override;
  uint32_t GetBuildInfoIRCF() override;
  uint32_t GetBuildInfoSubstrate() override;
  uint32_t GetBuildInfoSensor() override;
  uint32_t GetBuildInfoActuator() override;
  uint32_t GetBuildInfoLens() override;
  uint32_t GetBuildInfoDriver() override;
  uint32_t GetBuildInfoTilvarSensor() override;
  uint32_t GetBuildInfoAPS() override;
  uint32_t GetBuildInfoFlex() override;
  uint32_t GetBuildInfoStiffener() override;
  uint32_t GetBuildInfoPPPYWW() override;
  uint32_t GetBuildInfoDSSSS() override;
  uint32_t GetBuildInfoEEEERX() override;
};

class CNVMParserBuildInfo_H2V2 final : public CNVMParserBuildInfo_H2V1 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserBuildInfo_H2V1::CNVMParserBuildInfo_H2V1;
};

// Colour and focus limits.
class CNVMParserColorAFCalV3 : public CNVMParserColorAFCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorAFCalV3(const char* name, CObject* parent, const void* block);
  int Info() const override;
  uint32_t GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA, uint16_t* rgD50) override;
  uint32_t GetAFLimits(uint16_t* first, uint16_t* second) override;
  uint32_t GetAFPeakLimits(uint16_t* first, uint16_t* second, uint16_t* third) override;
  uint32_t GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) override;
  uint32_t GetOISCalFromColorAFCal(q6isp::sOisCalData* data) override;

 protected:
  uint8_t version_;
};

class CNVMParserColorAFCalV4 : public CNVMParserColorAFCalV3 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorAFCalV4(const char* name, CObject* parent, const void* block);

 protected:
  uint8_t versionV4_;
};

class CNVMParserColorAFCalV5 final : public CNVMParserColorAFCalV4 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorAFCalV5(const char* name, CObject* parent, const void* block);

 private:
  uint8_t versionV5_;
};

class CNVMParserColorAFCal_H2V1 : public CNVMParserColorAFCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorAFCal_H2V1(const char* name, CObject* parent, const void* block);
  int Info() const override;
  uint32_t GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA, uint16_t* rgD50) override;
  uint32_t GetAFLimits(uint16_t* first, uint16_t* second) override;
  uint32_t GetAFPeakLimits(uint16_t* first, uint16_t* second, uint16_t* third) override;
  uint32_t GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) override;
  uint32_t GetOISCalFromColorAFCal(q6isp::sOisCalData* data) override;

 protected:
  uint8_t version_;
};

class CNVMParserColorAFCal_H2V2 final : public CNVMParserColorAFCal_H2V1 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorAFCal_H2V2(const char* name, CObject* parent, const void* block);
  uint32_t GetAFLimits(uint16_t* first, uint16_t* second) override;

 private:
  uint8_t versionV2_;
};

// Colour override.
class CNVMParserOverrideCalV2 final : public CNVMParserOverrideCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserOverrideCalBase::CNVMParserOverrideCalBase;
  int Info() const override;
  uint32_t GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                               uint16_t* rgD50) override;
};

class CNVMParserOverrideCal_H2V1 final : public CNVMParserOverrideCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserOverrideCalBase::CNVMParserOverrideCalBase;
  int Info() const override;
  uint32_t GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                               uint16_t* rgD50) override;
};

// Colour shading: one implementation over the table size and version field of each layout.
class CNVMParserColorShading : public CNVMParserColorShadingBase {
 public:
  int Info() const override;
  uint32_t GetLSC(uint8_t* table, size_t capacity) override;
  uint32_t GetLSCRevision(uint8_t* revision) override;
  size_t BlockLength() const override;
  /// The bytes of the table, by the layout and, for the sized layouts, the block's dimensions.
  virtual size_t TableSize() const = 0;

 protected:
  CNVMParserColorShading(const char* name, CObject* parent, const void* block, bool headerRev1);
  /// Bytes beyond the table that the checksum covers.
  virtual size_t ChecksumExtra() const { return 0; }

 private:
  uint8_t VersionField() const;
  bool headerRev1_;
};

class CNVMParserColorShadingV1 final : public CNVMParserColorShading {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorShadingV1(const char* name, CObject* parent, const void* block);
  size_t TableSize() const override { return 660; }
};

class CNVMParserColorShadingV2 final : public CNVMParserColorShading {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorShadingV2(const char* name, CObject* parent, const void* block);
  size_t TableSize() const override { return 884; }
};

class CNVMParserColorShading_H2V1 final : public CNVMParserColorShading {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorShading_H2V1(const char* name, CObject* parent, const void* block);
  size_t TableSize() const override { return 660; }
};

class CNVMParserColorShading_H2V2 : public CNVMParserColorShading {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserColorShading_H2V2(const char* name, CObject* parent, const void* block);
  /// First dimension x second dimension x 4.
  size_t TableSize() const override;
};

class CNVMParserColorShading_H2V3 final : public CNVMParserColorShading_H2V2 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserColorShading_H2V2::CNVMParserColorShading_H2V2;

 protected:
  size_t ChecksumExtra() const override;
};

// Colour re-calibration.
class CNVMParserColorReCalV3 final : public CNVMParserColorReCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserColorReCalBase::CNVMParserColorReCalBase;
  int Info() const override;
  uint32_t GetDualColorReCalData(sDualColorReCalData* data) override;
};

class CNVMParserColorReCal_H2V1 final : public CNVMParserColorReCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserColorReCalBase::CNVMParserColorReCalBase;
  int Info() const override;
  uint32_t GetDualColorReCalData(sDualColorReCalData* data) override;
};

// Dual and multi build information: the calibration posture, at a byte of each version.
class CNVMParserDualBuildInfo : public CNVMParserDualBuildInfoBase {
 public:
  int Info() const override;
  uint32_t ParseDistCalData(q6isp::sDistortionCalData* data) override;

 protected:
  CNVMParserDualBuildInfo(const char* name, CObject* parent, const void* block, size_t configByte,
                          size_t postureByte, bool multi);

 private:
  size_t configByte_, postureByte_;
  bool multi_;
};

#define NVM_DUAL_BUILD_INFO(Class)                               \
  class Class final : public CNVMParserDualBuildInfo {           \
   public:                                                       \
    NVM_BLOCK_PARSER_CREATE;                                     \
    Class(const char* name, CObject* parent, const void* block); \
  }
NVM_DUAL_BUILD_INFO(CNVMParserDualBuildInfoV1);
NVM_DUAL_BUILD_INFO(CNVMParserMultiBuildInfo_H2V1);
NVM_DUAL_BUILD_INFO(CNVMParserMultiBuildInfo_H2V2);
NVM_DUAL_BUILD_INFO(CNVMParserMultiBuildInfo_H2V3);
NVM_DUAL_BUILD_INFO(CNVMParserMultiBuildInfo_H2V4);
#undef NVM_DUAL_BUILD_INFO

// Focus-pixel defect correction and defect tagging.
class CNVMParserFPDCV1 : public CNVMParserFPDCBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserFPDCBase::CNVMParserFPDCBase;
  int Info() const override;
  uint32_t GetCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients, uint32_t* crcGood) override;

 protected:
  uint8_t ComputedCrc() const;
  virtual const char* InfoLabel() const { return "  pFPDCInfo           %p / %3d\n"; }
};

class CNVMParserFPDC_H3V1 final : public CNVMParserFPDCV1 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserFPDCV1::CNVMParserFPDCV1;

 protected:
  const char* InfoLabel() const override { return "  pFPDCInfo_H3V1      %p / %3d\n"; }
};

class CNVMParserMultiDPCTagging_H2V1 final : public CNVMParserMultiDPCTaggingBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserMultiDPCTaggingBase::CNVMParserMultiDPCTaggingBase;
  int Info() const override;
  uint32_t GetD50HermitDefectCount() override;
  uint32_t GetDarkHermitDefectCount() override;
  uint32_t GetD50HermitDefecList(uint8_t* list) override;
  uint32_t GetDarkHermitDefecList(uint8_t* list) override;
};

// Extrinsic calibration.
class CNVMParserExtCalV2 final : public CNVMParserExtCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  using CNVMParserExtCalBase::CNVMParserExtCalBase;
  int Info() const override;
  uint32_t ParseExtBaseCalData(q6isp::sExtBaseCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
};

// The kinds whose parsers follow in their own headers: common focus-actuator calibration,
// stabiliser calibration and re-calibration, distortion, and the extrinsic blocks of header
// revision 2. Their creation functions are declared here for the registries.
namespace nvm_create {
#define NVM_CREATE(Class) CObject* Class(const char* name, CObject* parent, const void* block)
NVM_CREATE(CNVMParserAPSComCalV6);
NVM_CREATE(CNVMParserAPSComCalV7);
NVM_CREATE(CNVMParserAPSComCalV8);
NVM_CREATE(CNVMParserAPSComCalV9);
NVM_CREATE(CNVMParserAPSComCalV16);
NVM_CREATE(CNVMParserAPSComCal_H2V1);
NVM_CREATE(CNVMParserAPSComCal_H2V2);
NVM_CREATE(CNVMParserAPSComCal_H2V3);
NVM_CREATE(CNVMParserAPSComCal_H2V7);
NVM_CREATE(CNVMParserAPSComCal_H2V16);
NVM_CREATE(CNVMParserAPSComCal_H2V17);
NVM_CREATE(CNVMParserAPSComCal_H2V18);
NVM_CREATE(CNVMParserAPSComCal_H2V19);
NVM_CREATE(CNVMParserTilvarCalV4);
NVM_CREATE(CNVMParserTilvarCalV5);
NVM_CREATE(CNVMParserTilvarCalV6);
NVM_CREATE(CNVMParserTilvarCal_H2V5);
NVM_CREATE(CNVMParserTilvarCal_H2V6);
NVM_CREATE(CNVMParserTilvarCal_H2V7);
NVM_CREATE(CNVMParserTilvarCal_H2V8);
NVM_CREATE(CNVMParserTilvarCal_H2V9);
NVM_CREATE(CNVMParserTilvarCal_H2V10);
NVM_CREATE(CNVMParserTilvarCal_H2V16);
NVM_CREATE(CNVMParserTilvarCal_H2V17);
NVM_CREATE(CNVMParserTilvarReCalV4);
NVM_CREATE(CNVMParserTilvarReCal_H2V4);
NVM_CREATE(CNVMParserDistCalV5);
NVM_CREATE(CNVMParserDistCal_H2V1);
NVM_CREATE(CNVMParserDistCal_H2V2);
NVM_CREATE(CNVMParserDistCal_H2V3);
NVM_CREATE(CNVMParserDistCal_H2V4);
NVM_CREATE(CNVMParserDistCal_H2V6);
NVM_CREATE(CNVMParserDistCal_H2V9);
NVM_CREATE(CNVMParserDistCal_H2V10);
NVM_CREATE(CNVMParserExtCal_H2V2);
NVM_CREATE(CNVMParserExtCal_H2V3);
NVM_CREATE(CNVMParserExtCal_H2V4);
NVM_CREATE(CNVMParserExtCal_H2V5);
NVM_CREATE(CNVMParserExtCal_H2V6);
NVM_CREATE(CNVMParserExtCal_H2V7);
#undef NVM_CREATE
}  // namespace nvm_create
