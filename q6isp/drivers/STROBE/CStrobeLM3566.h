// The rear flash of one or two LM3566 dual flash-LED chips: the primary at 0x63 on the flash bus,
// an optional secondary at 0x67 on the second flash bus. Each chip drives a cool LED (LED1) and a
// warm LED (LED2); on platforms 172 and 173 the chips are wired by colour instead, the primary
// cool and the secondary warm. Probe, reset, power, limits and faults are in CStrobeLM3566.cpp,
// the colour computation in lm3566_color.cpp, the torch and flash programming in
// lm3566_firing.cpp. Every register write is one queued quick write fired at once.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/STROBE/flash_color.h"

class CSMBusController;

class CStrobeLM3566 : public CStrobeDriver {
 public:
  static constexpr uint8_t kPrimaryAddress = 0x63;
  static constexpr uint8_t kSecondaryAddress = 0x67;

  /// Reads the primary chip's revision on the platform's flash bus: a driver for revision 3 and
  /// up, else null. The last word is not read.
  static CStrobeDriver* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                   unsigned long channel);
  CStrobeLM3566(const char* name, CObject* parent, CSMBusController* bus);
  ~CStrobeLM3566() override;

  int Info() const override;
  uint32_t IDGet() const override { return 0x3566; }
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
  void SetLEDPerModuleCalibData(unsigned char* bytes, unsigned long length) override;

  /// The automatic colour mapping of a temperature and blend level into CPre and CStr.
  void MapCCT(unsigned short cct, unsigned int level, uint16_t* pre, uint16_t* str) const;
  void RegisterToNormalizedLuminance(uint32_t kind, uint32_t word, uint32_t out[2]) const;
  uint16_t NormalizedLuminanceToRegister(uint32_t kind, const uint32_t in[2]) const;
  /// The torch code of a 16.16 mA current: 0 below 1 mA, 0x7F above 179 mA.
  uint32_t LEDConvertCurrentToTorchRegister(uint32_t milliamps16) const;

  /// The chips that the last reset programmed.
  uint32_t ChipCountGet() const { return chipCount_; }
  CSMBusController* SecondaryBusGet() const { return secondaryBus_; }

 protected:
  /// The torch override, which nothing in the system sets, and the main-flash mode flag.
  q6isp::strobe::sFlashSettings settings_{.mainFlashMode = 1};

 private:
  struct sLimitRow;
  static const sLimitRow kLimitRows[];
  enum class eTorchPath : uint8_t { kGiven, kRescaled, kOverride };
  enum class eFlashPath : uint8_t { kPlain, kScaled, kOverride };
  enum eLed : uint8_t { kPrimaryCool, kPrimaryWarm, kSecondaryCool, kSecondaryWarm, kLeds };

  // Registers and bytes (CStrobeLM3566.cpp).
  void WriteByte(CSMBusController* bus, uint8_t address, uint8_t reg, uint8_t value) const;
  void WritePair(CSMBusController* bus, uint8_t address, uint8_t reg, uint16_t value) const;
  bool ReadByte(CSMBusController* bus, uint8_t address, uint8_t reg, uint8_t* value) const;
  void WriteBoth(uint8_t reg, uint8_t value) const;
  void ResetChip(CSMBusController* bus, uint8_t address);
  uint8_t IvfmByte(const char* operation, bool atReset);
  uint8_t NtcByte(bool inSetTorch) const;
  void PinWrite(uint32_t word) const;
  uint32_t LimitSet(const sLimitRow& row, unsigned short selector, unsigned short value);
  void FlagsLog(bool secondary, uint8_t a, uint8_t b) const;

  // Firing (lm3566_firing.cpp).
  void TorchLike(unsigned int word, bool preFlash);
  void ProgramTorchChip(char sequence, CSMBusController* bus, uint8_t address, uint16_t word,
                        uint8_t enable, uint8_t ivfm, uint8_t ntc) const;
  uint32_t FlashCode(float amperes) const;
  uint32_t TorchCurrentOf(uint32_t code) const;
  uint32_t FlashCurrentOf(uint32_t code) const;
  bool Split() const;

  CSMBusController* secondaryBus_ = nullptr;
  uint32_t chipCount_ = 1;
  bool powered_ = false;
  bool torchOn_ = false;
  bool ledOn_[kLeds] = {};
  uint16_t torchLevel_ = 0;
  uint16_t chipWord_[2] = {};
  uint16_t cPre_ = 0;
  uint16_t cStr_ = 0;
  uint8_t ivfmByte_ = 0;
  uint8_t ntcByte_ = 0;
  uint8_t colorMode_ = 0;
  uint16_t fixedPre_ = 0;
  uint16_t fixedStr_ = 0;
  uint16_t lastCct_ = 0;
  uint32_t lastLevel_ = 0;
  q6isp::strobe::sFlashLimits limits_;
  eFlashLEDType ledType_ = kFlashLEDNone;
  uint32_t platform_ = 0;
  const hal::Window pinWindow_;
  q6isp::strobe::CFlashColor color_;
};
