// The seventh whole-layout format: a dual-camera header of revision 4, ColorAFCal revision 6,
// TilvarCal revision 7 with its second end-stop table, APSCommonCal revision 17 and the checked
// focus-pixel defect-correction coefficients. The IMX343 uses it.
#pragma once

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV6.h"

class CNVMParserV7 : public CNVMParserV6 {
 public:
  CNVMParserV7(const char* name, CObject* parent, void* image);

  int Info() const override;
  uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) override;
  uint32_t GetAFLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetAFPeakLimits(uint16_t* lower, uint16_t* upper) override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
  void GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) override;
  uint32_t GetFPDCCoeffs(uint32_t* revision, uCIspFPDCCoeff* coefficients,
                         uint32_t* valid) override;

 protected:
  uint8_t overrideColorCalV7 = 0;
  float aRGCorrectionFactorV7 = 1.0f;
  float aBGCorrectionFactorV7 = 1.0f;
  float d50RGCorrectionFactorV7 = 1.0f;
  float d50BGCorrectionFactorV7 = 1.0f;
  uint8_t* pAPSCommonCalV7 = nullptr;
  uint8_t* pDualHeaderV7 = nullptr;
  uint8_t* pColorAFCalV7 = nullptr;
  uint8_t* pTilvarCalV7 = nullptr;
};
