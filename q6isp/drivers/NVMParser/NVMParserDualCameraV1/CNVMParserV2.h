// The second whole-layout format: BuildInfo revisions 2 and 3, a dual-camera header with the
// distortion, colour re-calibration and DualCamera offsets, and the first APSCommonCal and
// TilvarCal revisions of their own. Each getter answers from this format's block when it has one.
#pragma once

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1.h"

class CNVMParserV2 : public CNVMParserV1 {
 public:
  CNVMParserV2(const char* name, CObject* parent, void* image);

  int Info() const override;
  void ParseDistCalData() override;
  void ParseExtBaseCalData() override;
  void ParseDistChartData(q6isp::sDistortionChartC3* chart, int index) override;
  uint32_t GetBuildInfoCameraProject() override;
  uint32_t GetBuildInfoProjectVersion() override;
  uint32_t GetBuildInfoIntegratorPlantCode() override;
  uint32_t GetBuildInfoCameraBuild() override;
  uint32_t GetBuildInfoConfigNumber() override;
  uint32_t GetBuildInfoIRCF() override;
  uint32_t GetBuildInfoSubstrate() override;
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
  uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) override;
  uint32_t GetAFLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetAFPeakLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetDualColorReCalData(sDualColorReCalData* data) override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

 protected:
  /// The blocks in which the dumps of formats 2 to 7 differ; the others are the same in all.
  struct OwnBlocks {
    const uint8_t *colorAF, *tilvar, *apsCommon, *dualHeader, *dualColorReCal, *tilvarReCal,
        *distortion;
    const uint8_t* fpdc = nullptr;
  };
  /// The section that format `format` (2 to 7) adds to the dump of the format it extends.
  void LaterInfo(int format, const OwnBlocks& own) const;
  /// The chart parse of formats 2 and 5 on `block`.
  void ParseChartFormat2(const uint8_t* block, q6isp::sDistortionChartC3* chart, int index);
  /// Charts 0, 1, 2 and 4 from block charts 0 to 3; chart 3 (1500 mm) is not written.
  void ParseChartsFormat2();
  /// The focus-actuator extraction of whole layout `layout` (2 to 7) from its APSCommonCal block
  /// and distortion block; the third layout on is finished by GetAPSCalFromColorAFCal.
  void ExtractAps(int layout, const uint8_t* common, const uint8_t* distortion,
                  q6isp::sApsCalData& data);
  /// The chart fit of the third layout, as the second layout runs it inline.
  void ThirdLayoutChartFit(q6isp::sApsCalData& data);
  /// The seventh layout's lens line of project 25, version 17, from the two z-estimates.
  void LensLine(const uint8_t* common, q6isp::sApsCalData& data);

  uint8_t* pDistCalV2 = nullptr;
  uint8_t* pDualHeaderV2 = nullptr;
  uint8_t* pBuildInfoV2 = nullptr;
  uint8_t* pColorAFCalV2 = nullptr;
  uint8_t* pTilvarCalV2 = nullptr;
  uint8_t* pAPSCommonCalV2 = nullptr;
  uint8_t* pTilvarReCalV2 = nullptr;
  uint8_t* pDualColorReCalV2 = nullptr;

 private:
  void FindDualHeaderBlocks();
};
