// The fourth whole-layout format: ColorAFCal revision 3 with per-module colour correction,
// TilvarCal revision 4 with its optional extended calibration, APSCommonCal revision 6, and the
// revision-3 and revision-4 colour and stabiliser re-calibration blocks.
#pragma once

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV3.h"

class CNVMParserV4 : public CNVMParserV3 {
 public:
  CNVMParserV4(const char* name, CObject* parent, void* image);

  int Info() const override;
  uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) override;
  uint32_t GetAFLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetAFPeakLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetDualColorReCalData(sDualColorReCalData* data) override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
  void GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) override;

 protected:
  /// The four correction factors of this module, in the order A R/G, A B/G, D50 R/G, D50 B/G.
  struct CorrectionFactors {
    float aRG, aBG, d50RG, d50BG;
  };
  CorrectionFactors FactorsForModule();
  /// The corrected ratios of a ColorAFCal block of revision 3 or 6.
  static void CorrectedRatios(const uint8_t* block, const CorrectionFactors& factors, uint16_t* aBG,
                              uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG);
  /// The stabiliser extraction of formats 4 to 7 on TilvarCal `tilvar`; `seventh` drops the
  /// extended calibration and adds the second limit set.
  uint32_t ExtractOis(const uint8_t* tilvar, const uint8_t* colorAF, bool seventh,
                      q6isp::sOisCalData* data);
  /// The fourth and seventh layouts' fit on ColorAFCal block `colorAF`.
  void LateChartFit(const uint8_t* colorAF, q6isp::sApsCalData& data);

  float aRGCorrectionFactor = 1.0f;
  float aBGCorrectionFactor = 1.0f;
  float d50RGCorrectionFactor = 1.0f;
  float d50BGCorrectionFactor = 1.0f;
  uint8_t* pColorAFCalV4 = nullptr;
  uint8_t* pTilvarCalV4 = nullptr;
  uint8_t* pAPSCommonCalV4 = nullptr;
  uint8_t* pDualColorReCalV4 = nullptr;
  uint8_t* pTilvarReCalV4 = nullptr;
};
