// The rear flash of one LM3567 four-output flash-LED chip at 0x65, the fallback where no LM3566
// answers: LED1 and LED2 carry the cool colour, LED3 and LED4 the warm one, and every operation
// programs the two LEDs of a colour alike. Same operations and code-word convention as the
// LM3566 with 8-bit codes; the colour computation is the LM3566's with this chip's constants.
// Probe, reset, overrides, power and faults in CStrobeLM3567.cpp, firing in lm3567_firing.cpp,
// the colour side in lm3567_color.cpp.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/STROBE/flash_color.h"

class CSMBusController;

class CStrobeLM3567 : public CStrobeDriver {
 public:
  static constexpr uint8_t kAddress = 0x65;

  /// Reads the chip's revision on the platform's flash bus and builds, powers off and resets the
  /// driver; null when the read fails. The last word is not read.
  static CStrobeDriver* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                   unsigned long channel);
  ~CStrobeLM3567() override;

  int Info() const override;
  uint32_t IDGet() const override { return 0x3567; }
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  void PowerOn() override;
  void PowerOff() override;
  void SetColorMode(unsigned char mode, unsigned short value) override;
  void SetCCT(unsigned short cct, unsigned int level) override;
  uint32_t GetCStrMax() override { return cStr_; }
  uint32_t GetCPreMax() override { return cPre_; }
  uint32_t Fp2Cpre(unsigned char, unsigned int a2, unsigned int a3, unsigned int a4,
                   unsigned short a5, unsigned short a6, unsigned int) override;
  uint32_t gStrLookup(unsigned int preWord, unsigned int strWord) override;
  uint32_t AdjustMainFlash(unsigned short gain, unsigned int strWord) override;
  void SetTorch(unsigned int word) override;
  void SetPreFlash(unsigned int word) override;
  void SetStrobe(unsigned int word) override;
  uint32_t DurationGet(unsigned int* first, unsigned int* second) override;
  void LEDIndicatorContrl(unsigned short, unsigned char, unsigned char) override;
  void LEDTorchControl(unsigned int level) override;
  void LEDIndividualFlashlightControl(unsigned int word) override;
  void LEDConvertStrobeRegisterToCurrents(unsigned int word, unsigned int* total,
                                          unsigned int* cool) override;
  void LEDTorchCurrentsGet(unsigned short* cool, unsigned short* warm) override;
  uint32_t StrobeNTCStatusGet() override;
  void SetLEDType(eFlashLEDType type, unsigned short) override { ledType_ = type; }
  uint32_t GetLEDType() const override { return ledType_; }
  void GetWhitePointProjector(unsigned int strWord, float* level, float* warmShare,
                              eFlashLEDType* type,
                              sPerModuleLEDCalibData* calibration) const override;
  uint32_t TorchOnGet() override { return torchOn_ ? 1 : 0; }
  uint32_t LEDPreFlashCurrentLimitSet(unsigned short selector, unsigned short value) override;
  uint32_t LEDMainFlashCurrentLimitSet(unsigned short selector, unsigned short value) override;
  uint32_t LEDTorchCurrentLimitSet(unsigned short selector, unsigned short value) override;
  uint32_t LEDFlashlightCurrentLimitSet(unsigned short selector, unsigned short value) override;
  uint32_t LEDColorParamsConfig(unsigned short cctMin, unsigned short cctMax, unsigned short rows,
                                const void* table) override;
  uint32_t LEDLumaParamsConfig(unsigned short warmReference, unsigned short rows,
                               const void* table) override;
  /// Asks the chip: true unless register 0x00 reads 0x80 (false without a bus).
  uint32_t IsPowerOn() override;
  void SetLEDPerModuleCalibData(unsigned char* bytes, unsigned long length) override;

  /// Applies the NTC and IVFM settings to the chip.
  void UpdateStrobeOverrides();
  uint32_t IvfmTripCountGet() const { return ivfmTrips_; }

 protected:
  /// The probe builds the driver; `Reset` follows.
  CStrobeLM3567(const char* name, CObject* parent, CSMBusController* bus, uint8_t revision);
  /// The torch override, which nothing in the system sets, and the main-flash mode flag.
  q6isp::strobe::sFlashSettings settings_;

 private:
  void Write(uint8_t reg, uint32_t bytes, unsigned long count) const;
  bool ReadByte(uint8_t reg, uint8_t* value) const;
  void PinWrite(uint32_t word) const;
  bool ChipIdle() const;
  void TorchLike(unsigned int word, bool preFlash);
  uint32_t TorchCode(float milliamps) const;
  uint32_t FlashCode(float milliamps) const;

  bool powered_ = false;
  bool torchOn_ = false;
  bool coolPairOn_ = false;
  bool warmPairOn_ = false;
  uint8_t enableBase_ = 0x50;
  uint8_t revision_ = 0;
  uint16_t torchWord_ = 0;
  uint16_t torchLevel_ = 0;
  uint16_t cPre_ = 0;
  uint16_t cStr_ = 0;
  uint8_t colorMode_ = 0;
  uint16_t fixedPre_ = 0;
  uint16_t fixedStr_ = 0;
  uint16_t lastCct_ = 0;
  uint32_t lastLevel_ = 0;
  uint32_t ivfmTrips_ = 0;
  q6isp::strobe::sFlashLimits limits_;
  eFlashLEDType ledType_ = kFlashLEDNone;
  uint32_t platform_ = 0;
  const hal::Window pinWindow_;
  q6isp::strobe::CFlashColor color_;
};
