// The parser of a block-structured module calibration image: a header (revision 1 to 4) whose
// directory gives the offset of each block, and blocks that begin with their layout version. At
// creation it walks the directory and creates, from the registries, one block parser per kind
// present; its getters forward to them and assemble the stabiliser and focus-actuator records.
//
// Invariants: the image is the caller's and outlives the parser, which keeps pointers into it and
// never copies it; three module-batch fix-ups rewrite header entries in place. A block counts only
// when everything its parser reads lies inside the image (4,096 bytes, 6,144 for sensor 0x505);
// every held block parser is owned and was created from a row whose key matched its block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/NVMParser/CNVMParserBase.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_registry.h"
#include "q6isp/drivers/NVMParser/calibration_numbers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"

class CNVMParserBuildInfoBase;
class CNVMParserColorAFCalBase;
class CNVMParserColorShadingBase;
class CNVMParserColorReCalBase;
class CNVMParserAPSComCalBase;
class CNVMParserTilvarCalBase;
class CNVMParserDualBuildInfoBase;
class CNVMParserTilvarReCalBase;
class CNVMParserDistCalBase;
class CNVMParserExtCalBase;
class CNVMParserOverrideCalBase;
class CNVMParserFPDCBase;
class CNVMParserMultiDPCTaggingBase;

class CNVMParserDualCamera : public CNVMParserBase {
 public:
  static constexpr size_t kImageSize = 4096;
  static constexpr size_t kImageSizeLarge = 6144;  ///< Sensor 0x505.
  /// SpecialFn's guard value that adds the byte dumps.
  static constexpr uint64_t kDumpGuard = 0x5A3C96E1D2470BF8;

  /// A parser for the image of this sensor, parsed at once; null for sensors without block images.
  [[nodiscard]] static CNVMParserDualCamera* IsSupported(const char* name, CObject* parent,
                                                         const void* image, unsigned int sensorID);
  ~CNVMParserDualCamera() override;

  uint64_t SpecialFn(uint64_t function, uint64_t sub, uint64_t guard, uint64_t d) override;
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
  uint32_t GetBuildInfoFlex() override;
  uint32_t GetBuildInfoStiffener() override;
  uint32_t GetBuildInfoPPPYWW() override;
  uint32_t GetBuildInfoDSSSS() override;
  uint32_t GetBuildInfoEEEERX() override;
  uint32_t GetBuildInfoTilvarSensor() override;
  uint32_t GetBuildInfoAPS() override;

  uint32_t UpdateModuleBuildInfo(sCImageSensorModuleInfo* info) override;
  uint32_t GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA, uint16_t* rgD50) override;
  uint32_t GetAFLimits(uint16_t* first, uint16_t* second) override;
  uint32_t GetAFPeakLimits(uint16_t* first, uint16_t* second, uint16_t* third) override;
  uint32_t GetLSC(uint8_t* table, size_t capacity) override;
  uint32_t GetLSCRevision(uint8_t* revision) override;
  const uint8_t* GetFocusPixelGainMap() override;
  const uint8_t* GetFocusPixelXtalk() override;
  uintptr_t GetFocusPixelXtalkAddress() override;
  uint32_t GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                               uint16_t* rgD50) override;
  uint32_t GetDualColorReCalData(sDualColorReCalData* data) override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data, eLensApsCalibrationSource source) override;
  uint32_t GetDistortionCalData(q6isp::sDistortionCalData* data) override;
  uint32_t GetExtBaseCalData(q6isp::sExtBaseCalData* data) override;
  uint32_t GetFPDCCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients,
                         uint32_t* crcGood) override;
  uint32_t GetD50HermitDefectCount() override;
  uint32_t GetDarkHermitDefectCount() override;
  uint32_t GetD50HermitDefecList(uint8_t* list) override;
  uint32_t GetDarkHermitDefecList(uint8_t* list) override;

  uint32_t ParseNVMData(const void* image) override;
  uint32_t ParseSyscfgData(const void* image) override;
  uint32_t ParseFdrData(const void* image) override;
  /// Walks the directory of `image` and creates the block parsers; 0 in every case.
  virtual uint32_t ParseData(const void* image);
  virtual void ShowExtBaseData();
  virtual void ShowDistortionData(void* section, int distance);

  /// The image's number forms (no subnormals, no NaN) and its CRC-8.
  static float Float16ToFloat32(tagRCAM_FLOAT_16 value) { return q6isp::Float16ToFloat32(value); }
  static float Float24ToFloat32(tagRCAM_FLOAT_24 value) { return q6isp::Float24ToFloat32(value); }
  static unsigned char ComputeCRC8(const unsigned char* data, unsigned long length,
                                   unsigned char polynomial);

  size_t ImageSizeGet() const { return imageSize_; }

 private:
  /// The block kinds, one parser slot each.
  enum class Kind : uint8_t {
    BuildInfo,
    ColorAFCal,
    OverrideCal,
    ColorShading,
    APSCal,
    TilvarZCal,
    TilvarCal,
    DualBuildInfo,
    MultiBuildInfo,
    TilvarReCal,
    ColorReCal,
    Extrinsic,
    Distortion,
    FPDC,
    MultiDPCTagging,
  };
  static constexpr size_t kKinds = 15;
  struct KindRules;
  /// By `Kind`: texts, version rule, extent and registries.
  static const KindRules kKindRules[kKinds];

  CNVMParserDualCamera(const char* name, CObject* parent, const void* image, size_t imageSize);

  // The directory walks, one a header revision.
  void ParseRevision1(const uint8_t* image);
  void ParseRevision2(const uint8_t* image);
  void ParseRevision3(const uint8_t* image);
  void ParseRevision4(const uint8_t* image);
  /// One entry of revisions 1 to 3: the block at `offset`, its parser from `list`.
  void VisitBlock(Kind kind, const uint8_t* image, uint16_t offset, int revision,
                  NVMParserRegistry list);
  /// One entry of revision 4; `override` lets a valid new parser replace the one held.
  void VisitBlockByModule(Kind kind, const uint8_t* image, uint16_t offset, bool override);
  void VisitExtrinsicRevision2(const uint8_t* image, uint16_t offset, NVMParserRegistry list);
  /// After the distortion entry: the model number, then the distortion record.
  void FinishDistortion(int revision, bool entryPresent);
  /// A pointer entry (defect map, focus-pixel tables, dual header).
  void VisitPointer(const uint8_t*& slot, const uint8_t* image, uint16_t offset, size_t skip,
                    size_t extent, const char* alreadyText);
  /// The block at `offset` when the `extent` bytes it needs lie inside the image; else null and
  /// one error line.
  const uint8_t* BlockInImage(const uint8_t* image, uint16_t offset, size_t extent,
                              const char* kind);
  void SensorCalFixUp(const uint8_t* image, size_t entry);
  void Adopt(Kind kind, CObject* parser, const uint8_t* block);
  /// The kind's `Valid`, through its base: whether a new parser may replace the one held.
  static uint32_t ValidOf(Kind kind, CObject* parser);

  /// The revision-4 search over `list`, from its last row.
  CObject* SearchRegistry(CObject* parent, const char* kind, uint16_t module, uint8_t generation,
                          uint8_t version, NVMParserRegistry list, int32_t rows, const void* block);
  /// The revision 1-3 choice: the first row of the block's version.
  CObject* SelectByVersion(NVMParserRegistry list, const char* kind, uint8_t version,
                           bool versionNames, const void* block);

  template <typename Parser>
  Parser* ParserOf(Kind kind) const {
    return static_cast<Parser*>(parsers_[static_cast<size_t>(kind)]);
  }
  const uint8_t* BlockOf(Kind kind) const { return blocks_[static_cast<size_t>(kind)]; }
  /// The APS parser that `source` chooses, null when none.
  CNVMParserAPSComCalBase* ChooseAps(eLensApsCalibrationSource source, bool* second);

  bool IsWideProject();
  void ShowDistortionRecord(uint64_t guard);
  void ShowExtrinsicRecord(uint64_t guard);
  int InfoOffsets() const;

  size_t imageSize_;
  const uint8_t* pHeadr_V1 = nullptr;
  const uint8_t* pHeadr_V2 = nullptr;
  const uint8_t* pHeadr_V3 = nullptr;
  const uint8_t* pHeadr_V4 = nullptr;

  /// The blocks by kind, null when absent; the parsers by kind, owned.
  const uint8_t* blocks_[kKinds] = {};
  CObject* parsers_[kKinds] = {};
  /// The second APS slot, which no image fills.
  CNVMParserAPSComCalBase* pNVMParserAPSComCal2 = nullptr;
  const uint8_t* pDefectMap = nullptr;
  const uint8_t* pFPCGainTable = nullptr;
  const uint8_t* pFPCXTalkMap = nullptr;
  const uint8_t* pDualHeader = nullptr;

  q6isp::sDistortionCalData distortionCalData_{};
  q6isp::sExtBaseCalData extBaseCalData_{};
};
