// The third whole-layout format: APSCommonCal revision 5, TilvarReCal revision 3 and the format-5
// distortion block, which the later formats read too; it adds the chart fit from ColorAFCal.
#pragma once

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV2.h"

class CNVMParserV3 : public CNVMParserV2 {
 public:
  CNVMParserV3(const char* name, CObject* parent, void* image);

  int Info() const override;
  void ParseDistCalData() override;
  void ParseDistChartData(q6isp::sDistortionChartC3* chart, int index) override;
  uint32_t GetOISCalData(q6isp::sOisCalData* data) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;
  virtual void GetAPSCalFromColorAFCal(q6isp::sApsCalData* data);  // 41

 protected:
  /// The format-5 distortion block at dual offset 14 of `dualHeader`, or null with one error line.
  uint8_t* DistortionV5From(const uint8_t* dualHeader) const;
  /// The extrinsic block at dual offset 12 of `dualHeader`: parsed when of revision 2.
  void TakeExtrinsicFrom(const uint8_t* dualHeader, bool clearOtherRevisions);

  uint8_t* pAPSCommonCalV3 = nullptr;
  uint8_t* pTilvarReCalV3 = nullptr;
  uint8_t* pDistCalV5 = nullptr;
};
