// The fifth whole-layout format: the dual module's colour override for projects 25 and 26.
#pragma once

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV4.h"

class CNVMParserV5 : public CNVMParserV4 {
 public:
  CNVMParserV5(const char* name, CObject* parent, void* image);

  int Info() const override;
  uint32_t GetABSColorCal(uint16_t* aBG, uint16_t* d50BG, uint16_t* aRG, uint16_t* d50RG) override;
  uint32_t GetAPSCalData(q6isp::sApsCalData* data) override;

 protected:
  /// The override block at dual offset 8 of `dualHeader` when its bit 1 is set, else null.
  const uint8_t* DualOverrideFrom(const uint8_t* dualHeader) const;
  /// The dual colour re-calibration lines of the dumps of formats 5 to 7.
  void InfoDualColorReCal(const char* overrideFormat, uint8_t overrideFlag) const;

  uint8_t overrideColorCalV5 = 0;
};
