// Every block parser that a registry names, by kind and version. Each static `Create` (name,
// parent, block start) answers the new parser, which belongs to the caller. A class built on an
// older version runs that one's constructor and records, in the older part, the older version.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parser_bases.h"

#define NVM_BLOCK_PARSER_CREATE \
  static CObject* Create(const char* name, CObject* parent, const void* block)

// Build information: one reader over the field places of each layout.
class CNVMParserBuildInfo : public CNVMParserBuildInfoBase {
 public:
  /// How a field is read: a byte (shifted right), bits 12-15 of a little-endian u16, a
  /// little-endian u16, or a big-endian u24 or u32.
  enum class Form : uint8_t { kByte, kPartCode, kU16, kU24Be, kU32Be };
  struct Field {
    uint8_t offset;
    Form form;
    uint8_t shift = 0;
  };
  /// The eighteen fields in the getters' order.
  struct Layout {
    Field project, version, plant, build, config, ircf, substrate, sensor, actuator, lens, driver,
        tilvarSensor, aps, flex, stiffener, pppyww, dssss, eeeerx;
  };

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

 protected:
  CNVMParserBuildInfo(const char* name, CObject* parent, const void* block, const Layout& layout);

 private:
  uint32_t Read(const Field& field) const;
  const Layout& layout_;
};

class CNVMParserBuildInfoV2 final : public CNVMParserBuildInfo {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserBuildInfoV2(const char* name, CObject* parent, const void* block);
};

class CNVMParserBuildInfo_H2V1 : public CNVMParserBuildInfo {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserBuildInfo_H2V1(const char* name, CObject* parent, const void* block);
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

// Stabiliser re-calibration: a Hall scale and Hall offsets that replace the calibration's.
class CNVMParserTilvarReCal : public CNVMParserTilvarReCalBase {
 public:
  int Info() const override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data, CNVMParserTilvarCalBase* calibration) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
  float GetFudgeFactor() const override;

 protected:
  CNVMParserTilvarReCal(const char* name, CObject* parent, const void* block);
};

class CNVMParserTilvarReCalV4 final : public CNVMParserTilvarReCal {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserTilvarReCalV4(const char* name, CObject* parent, const void* block);
};

class CNVMParserTilvarReCal_H2V4 final : public CNVMParserTilvarReCal {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserTilvarReCal_H2V4(const char* name, CObject* parent, const void* block);
};

// Stabiliser calibration of header revision 1.
class CNVMParserTilvarCalV4 : public CNVMParserTilvarCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserTilvarCalV4(const char* name, CObject* parent, const void* block);
  int Info() const override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data, float hallScale) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

 protected:
  uint8_t version_;
};

class CNVMParserTilvarCalV5 : public CNVMParserTilvarCalV4 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserTilvarCalV5(const char* name, CObject* parent, const void* block);
  uint32_t GetOISCalData(q6isp::sOisCalData* data, float hallScale) override;

 protected:
  uint8_t versionV5_;
};

class CNVMParserTilvarCalV6 final : public CNVMParserTilvarCalV5 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserTilvarCalV6(const char* name, CObject* parent, const void* block);

 private:
  uint8_t versionV6_;
};

// Stabiliser calibration of header revision 2: version 5 told whole, the later ones by what they
// add.
class CNVMParserTilvarCal_H2V5 : public CNVMParserTilvarCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserTilvarCal_H2V5(const char* name, CObject* parent, const void* block);
  int Info() const override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data, float hallScale) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

 protected:
  /// What one run chose, for the versions that build on it: Hall scale, scale S, passes.
  struct Choice {
    float hallScale = 0, scale = 0;
    uint8_t passes = 0;
  };
  /// Both end-stop sets with `passes`; the second set's cross-drive and Hall codes start at
  /// `secondDrive` and `secondHall`.
  void EndStops(q6isp::sOisCalData* data, uint8_t passes, size_t secondDrive,
                size_t secondHall) const;
  /// The visco-elastic words of versions 7 and 8, from `first` (four f32) and `temperature`.
  void ViscoElastic(q6isp::sOisCalData* data, size_t first, size_t temperature) const;
  int ViscoLines(size_t first, size_t temperature) const;
  int SecondViscoLines(size_t first) const;
  int ViscoTemperatureLine(size_t at) const;

  Choice choice_;
  uint8_t version_;
};

#define NVM_TILVAR_H2(Class, Base)                                              \
  class Class : public Base {                                                   \
   public:                                                                      \
    NVM_BLOCK_PARSER_CREATE;                                                    \
    Class(const char* name, CObject* parent, const void* block);                \
    int Info() const override;                                                  \
    uint32_t GetOISCalData(q6isp::sOisCalData* data, float hallScale) override; \
                                                                                \
   protected:                                                                   \
    uint8_t version##Class##_;                                                  \
  }
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V6, CNVMParserTilvarCal_H2V5);
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V7, CNVMParserTilvarCal_H2V6);
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V8, CNVMParserTilvarCal_H2V7);
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V9, CNVMParserTilvarCal_H2V8);
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V10, CNVMParserTilvarCal_H2V9);
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V17, CNVMParserTilvarCal_H2V9);
NVM_TILVAR_H2(CNVMParserTilvarCal_H2V16, CNVMParserTilvarCal_H2V7);
#undef NVM_TILVAR_H2

// Extrinsic calibration of header revision 2: camera pairs in layout M of the record.
class CNVMParserExtCal_H2 : public CNVMParserExtCalBase {
 public:
  /// Where one version keeps its fields; a pair at 0 is absent.
  struct Layout {
    uint8_t version;
    uint16_t pair[2];
    uint16_t deflDt, efl, temp, refTemp;
    uint8_t pairValid[2];
    uint32_t length;  ///< For the dump.
  };

  int Info() const override;
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t ParseExtBaseCalData(q6isp::sExtBaseCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
  uint8_t ModelNumberGet() override;

 protected:
  CNVMParserExtCal_H2(const char* name, CObject* parent, const void* block, const Layout& layout);
  /// Fills layout M from the block.
  void ParsePairs(q6isp::sExtBaseCalData* data);
  void PrintCalibration();

  const Layout& layout_;
};

#define NVM_EXT_CAL_H2(Class, Base)                                                    \
  class Class : public Base {                                                          \
   public:                                                                             \
    NVM_BLOCK_PARSER_CREATE;                                                           \
    Class(const char* name, CObject* parent, const void* block);                       \
    Class(const char* name, CObject* parent, const void* block, const Layout& layout); \
  }
NVM_EXT_CAL_H2(CNVMParserExtCal_H2V2, CNVMParserExtCal_H2);
NVM_EXT_CAL_H2(CNVMParserExtCal_H2V4, CNVMParserExtCal_H2);
NVM_EXT_CAL_H2(CNVMParserExtCal_H2V5, CNVMParserExtCal_H2);
NVM_EXT_CAL_H2(CNVMParserExtCal_H2V6, CNVMParserExtCal_H2V5);
#undef NVM_EXT_CAL_H2

class CNVMParserExtCal_H2V3 : public CNVMParserExtCal_H2 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserExtCal_H2V3(const char* name, CObject* parent, const void* block);
  void PrintData() override;
  uint32_t BlockLengthGet() override;

 protected:
  CNVMParserExtCal_H2V3(const char* name, CObject* parent, const void* block, const Layout& layout);
  uint8_t version_;
};

/// Version 3 with the module serial, which must match the build information's.
class CNVMParserExtCal_H2V7 final : public CNVMParserExtCal_H2V3 {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserExtCal_H2V7(const char* name, CObject* parent, const void* block);
  uint32_t Valid() override;
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t ParseExtBaseCalData(q6isp::sExtBaseCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
  uint32_t BlockLengthGet() override;

 private:
  void WarnInvalid(const char* operation);
  uint8_t versionV7_;
};

// Distortion calibration: the lens model of header revision 1 (layout A with five charts) and of
// revision 2 (layout B), with the focus-actuator values derived from it.
class CNVMParserDistCalV5 final : public CNVMParserDistCalBase {
 public:
  NVM_BLOCK_PARSER_CREATE;
  CNVMParserDistCalV5(const char* name, CObject* parent, const void* block);
  int Info() const override;
  uint32_t ParseDistCalData(q6isp::sDistortionCalData* data) override;
  uint32_t ParseDistChartData(q6isp::sDistortionChartC3* chart, int index) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
};

class CNVMParserDistCal_H2 : public CNVMParserDistCalBase {
 public:
  int Info() const override;
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t ParseDistCalData(q6isp::sDistortionCalData* data) override;
  uint32_t ParseDistChartData(q6isp::sDistortionChartC3* chart, int index) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

 protected:
  /// `version` picks the layout's pixel-size place, project rows and dump.
  CNVMParserDistCal_H2(const char* name, CObject* parent, const void* block, uint8_t version);

 private:
  void PrintCalibration();
  uint8_t layoutVersion_;
};

#define NVM_DIST_CAL_H2(Class, Base)                                              \
  class Class : public Base {                                                     \
   public:                                                                        \
    NVM_BLOCK_PARSER_CREATE;                                                      \
    Class(const char* name, CObject* parent, const void* block);                  \
                                                                                  \
   protected:                                                                     \
    Class(const char* name, CObject* parent, const void* block, uint8_t version); \
  }
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V1, CNVMParserDistCal_H2);
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V2, CNVMParserDistCal_H2V1);
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V3, CNVMParserDistCal_H2V2);
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V4, CNVMParserDistCal_H2);
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V6, CNVMParserDistCal_H2);
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V9, CNVMParserDistCal_H2V4);
NVM_DIST_CAL_H2(CNVMParserDistCal_H2V10, CNVMParserDistCal_H2V9);
#undef NVM_DIST_CAL_H2

// Common focus-actuator (APS) calibration: one implementation over the field places of each
// layout, with the per-project rules of each version.
struct sApsLayout;

class CNVMParserAPSComCal : public CNVMParserAPSComCalBase {
 public:
  int Info() const override;

 protected:
  CNVMParserAPSComCal(const char* name, CObject* parent, const void* block,
                      const sApsLayout& layout);
  /// The build-information numbers into the record, and `overrideFlags`.
  void BuildNumbers(q6isp::sApsCalData* rec) const;
  /// The rows of the layout table from `apsBlockRevision` to `gainPair`.
  void Rows(q6isp::sApsCalData* rec) const;
  /// `coeffSetA`, `coeffPairB`, `coeffSetC`, `coeffSetD`, `coeffSetE` from groups a, c, d, e
  /// (1 to 4; 0 leaves the set).
  void Groups(q6isp::sApsCalData* rec, int a, int c, int d, int e) const;
  void PeakLimits(q6isp::sApsCalData* rec) const;
  void LogNote(const char* className, unsigned older, const char* format) const;

  const sApsLayout& layout_;
  uint8_t version_;
};

#define NVM_APS(Class, Base)                                                               \
  class Class : public Base {                                                              \
   public:                                                                                 \
    NVM_BLOCK_PARSER_CREATE;                                                               \
    Class(const char* name, CObject* parent, const void* block);                           \
    uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;                             \
                                                                                           \
   protected:                                                                              \
    Class(const char* name, CObject* parent, const void* block, const sApsLayout& layout); \
    uint8_t version##Class##_;                                                             \
  }
NVM_APS(CNVMParserAPSComCalV6, CNVMParserAPSComCal);
NVM_APS(CNVMParserAPSComCalV7, CNVMParserAPSComCal);
NVM_APS(CNVMParserAPSComCalV8, CNVMParserAPSComCalV7);
NVM_APS(CNVMParserAPSComCalV9, CNVMParserAPSComCalV8);
NVM_APS(CNVMParserAPSComCalV16, CNVMParserAPSComCalV9);
NVM_APS(CNVMParserAPSComCal_H2V1, CNVMParserAPSComCal);
NVM_APS(CNVMParserAPSComCal_H2V2, CNVMParserAPSComCal);
NVM_APS(CNVMParserAPSComCal_H2V3, CNVMParserAPSComCal);
NVM_APS(CNVMParserAPSComCal_H2V19, CNVMParserAPSComCal);
NVM_APS(CNVMParserAPSComCal_H2V7, CNVMParserAPSComCal_H2V2);
NVM_APS(CNVMParserAPSComCal_H2V16, CNVMParserAPSComCal_H2V3);
NVM_APS(CNVMParserAPSComCal_H2V17, CNVMParserAPSComCal_H2V3);
NVM_APS(CNVMParserAPSComCal_H2V18, CNVMParserAPSComCal_H2V3);
#undef NVM_APS
