// A front strobe whose only control is one line of the ISP's GPIO driver: setting line 6 fires it,
// clearing the line stops it. No bus traffic; what it reports (currents, the colour temperature's
// range, durations, gain) are the driver's constants. CStrobeDisplay, the screen used as a front
// flash, derives from it.
#pragma once

#include <cstdint>

#include "q6isp/bases/CStrobeDriver.h"

class CGPIODriver;
class CSMBusController;

class CStrobeKelv : public CStrobeDriver {
 public:
  /// A driver on platforms 160, 161, 174, 175 and 196, null elsewhere; nothing is read.
  static CStrobeDriver* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                   unsigned long channel);
  CStrobeKelv(const char* name, CObject* parent, CSMBusController* bus);
  ~CStrobeKelv() override;

  uint32_t IDGet() const override { return 0xFFC0; }
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  void PowerOff() override;
  void SetCCT(unsigned short cct, unsigned int level) override;
  uint32_t gStrLookup(unsigned int preWord, unsigned int strWord) override;
  uint32_t AdjustMainFlash(unsigned short, unsigned int) override { return 0; }
  void SetStrobe(unsigned int word) override;
  uint32_t DurationGet(unsigned int* first, unsigned int* second) override;
  void LEDTorchControl(unsigned int) override {}
  void LEDConvertStrobeRegisterToCurrents(unsigned int word, unsigned int* led0,
                                          unsigned int* led1) override;
  void SetLEDType(eFlashLEDType type, unsigned short) override { ledType_ = type; }
  uint32_t GetLEDType() const override { return ledType_; }
  void GetWhitePointProjector(unsigned int strWord, float* level, float* warmShare,
                              eFlashLEDType* type,
                              sPerModuleLEDCalibData* calibration) const override;

 protected:
  /// Drives the strobe line when a GPIO driver exists.
  void LineSet(bool level) const;
  uint32_t strobeGpio_ = 6;
  CGPIODriver* gpio_ = nullptr;

 private:
  uint16_t cct_ = 5500;
  uint16_t cctMax_ = 7000;
  uint16_t cctMin_ = 2500;
  eFlashLEDType ledType_ = kFlashLEDNone;
};
