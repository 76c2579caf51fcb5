// The sixth whole-layout format: a dual-camera header of revision 3, APSCommonCal revision 7 and
// the colour override without the project condition. The IMX353, IMX356 and IMX403 use it.
#pragma once

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV5.h"

class CNVMParserV6 : public CNVMParserV5 {
 public:
  CNVMParserV6(const char* name, CObject* parent, void* image);

  int Info() const override;
  uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

 protected:
  uint8_t overrideColorCalV6 = 0;
  uint8_t* pAPSCommonCalV6 = nullptr;
  uint8_t* pDualHeaderV6 = nullptr;
};
