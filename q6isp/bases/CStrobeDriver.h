// The base of every light source of the camera: flash LEDs, the depth camera's projector and
// flood illuminator, the display used as a front flash, the time-of-flight laser. Its callers hold
// a strobe only as a CStrobeDriver and call it by slot (the numbers below); a driver overrides
// what its part supports. The base also keeps the safety state that all share: whether the part
// may fire, and a software watchdog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

/// Which LED model the colour algorithms' white-point projection assumes for a strobe's light.
enum eFlashLEDType : uint32_t {
  kFlashLEDNone = 0,
  kFlashLEDDualChip = 1,   ///< An LM3566 or LM3567 as constructed.
  kFlashLEDProjector = 4,  ///< The face-depth projector.
  kFlashLEDFrontLine = 6,  ///< A GPIO-fired front strobe or the display, as constructed.
  kFlashLEDRear = 10,      ///< An LM3566 or LM3567 bound to a rear sensor.
  kFlashLEDFront = 11,     ///< A front strobe bound to a front sensor.
  kFlashLEDTofLaser = 12,  ///< The time-of-flight laser.
};

// What the strobe drivers and their callers define.
enum eStrobeType : uint32_t;
enum eProjectorComponent : uint32_t;
enum eProjectorOutputParam : uint32_t;
namespace q6isp {
struct ProjectorMode;
}
using q6isp::ProjectorMode;
struct ProjectorError;
struct ProjectorSpec;
struct sProjectorTemperature;
struct sCIspTofProjectorCompliance;

/// A module's LED calibration as GetLEDPerModuleCalibData and GetWhitePointProjector hand it
/// out: values 1-4 are the module's words 3, 4, 1 and 2 over 16384, kept while `valid` is clear.
struct sPerModuleLEDCalibData {
  uint8_t version;  ///< 0-63.
  uint8_t valid;
  uint8_t reserved[2];
  float values[4];
};
static_assert(sizeof(sPerModuleLEDCalibData) == 20 &&
              offsetof(sPerModuleLEDCalibData, valid) == 1 &&
              offsetof(sPerModuleLEDCalibData, values) == 4);

class CStrobeDriver : public CDeviceDriverPeripheral {
 public:
  /// 16.16 fixed point.
  static constexpr uint32_t kOne = 0x10000;
  /// The bytes of a power-rail record (ten 16-bit fields), "none" while all ones.
  static constexpr size_t kPowerRailBytes = 20;
  /// Lock states.
  static constexpr int32_t kLockedDown = -1;
  static constexpr int32_t kNotAllowed = 0;
  static constexpr int32_t kAllowed = 1;

  /// The current-limit words, in order.
  enum CurrentLimit : size_t {
    kPreFlashLimit,
    kMainFlashLimit0,
    kMainFlashLimit1,
    kTorchLimit0,
    kTorchLimit1,
    kFlashlightLimit0,
    kFlashlightLimit1,
    kCurrentLimits,
  };

  /// The strobe high period in frames; every strobe constructor sets it to 2.
  static inline uint32_t strobe_hi_period_frames = 2;

  CStrobeDriver(const char* name, CObject* parent, hal::Window registerBase,
                CSMBusController* controller, unsigned short address);
  ~CStrobeDriver() override;  // 1-2

  // 3 DbgLevelSet; 4 SpecialFn and 5 Info as CObject and CDeviceDriver give them; 6-13 and 16-21,
  // 23 CDeviceDriverPeripheral's; 14 Reset, 15 Standby and 24 PowerOff each strobe supplies.
  void PowerRailUpdate(const sPowerRailInfo* rails) override;  // 22
  void PowerOff() override = 0;                                // 24

  virtual void SetColorMode(unsigned char, unsigned short) {}  // 25
  virtual void SetCCT(unsigned short, unsigned int) {}         // 26
  virtual uint32_t GetCStrMax() { return 0; }                  // 27
  virtual uint32_t GetCPreMax() { return 0; }                  // 28
  virtual uint32_t Fp2Cpre(unsigned char, unsigned int, unsigned int, unsigned int, unsigned short,
                           unsigned short, unsigned int) {  // 29
    return 0;
  }
  virtual uint32_t gStrLookup(unsigned int, unsigned int) { return 0; }             // 30
  virtual uint32_t AdjustMainFlash(unsigned short, unsigned int) { return 0; }      // 31
  virtual void SetTorch(unsigned int) {}                                            // 32
  virtual void SetPreFlash(unsigned int) {}                                         // 33
  virtual void SetStrobe(unsigned int) = 0;                                         // 34
  virtual uint32_t DurationGet(unsigned int*, unsigned int*) = 0;                   // 35
  virtual void LEDIndicatorContrl(unsigned short, unsigned char, unsigned char) {}  // 36
  virtual void LEDTorchControl(unsigned int) {}                                     // 37
  virtual void LEDIndividualFlashlightControl(unsigned int) {}                      // 38
  virtual void LEDConvertStrobeRegisterToCurrents(unsigned int, unsigned int* led0,
                                                  unsigned int* led1);           // 39
  virtual void LEDTorchCurrentsGet(unsigned short* led0, unsigned short* led1);  // 40
  virtual uint32_t StrobeNTCStatusGet() { return 0; }                            // 41
  virtual void SetLEDType(eFlashLEDType, unsigned short) {}                      // 42
  virtual uint32_t GetLEDType() const { return 0; }                              // 43
  virtual void GetWhitePointProjector(unsigned int, float* x, float* y, eFlashLEDType* type,
                                      sPerModuleLEDCalibData* calibration) const;  // 44
  virtual uint32_t GetProjectorDefaultLUT(ProjectorMode*, int) { return 0; }       // 45
  virtual void ProjectorReservedHook() {}                                          // 46
  virtual uint32_t ProjectorModeControl(eStrobeType, unsigned int, unsigned int, unsigned int,
                                        ProjectorMode*) {  // 47
    return 1;
  }
  virtual uint32_t ProjectorModeControl(const ProjectorMode*) { return 1; }      // 48
  virtual uint32_t TorchOnGet() { return 0; }                                    // 49
  virtual void StrobeReservedHook() {}                                           // 50
  virtual uint32_t ISRReady() { return 0; }                                      // 51
  virtual int32_t InterruptCheck(CStrobeDriver*) { return -1; }                  // 52
  virtual uint32_t GetProjectorErrors(ProjectorError*) { return 1; }             // 53
  virtual uint32_t LEDPreFlashCurrentLimitSet(unsigned short, unsigned short) {  // 54
    return 0;
  }
  virtual uint32_t LEDMainFlashCurrentLimitSet(unsigned short led, unsigned short limit);  // 55
  virtual uint32_t LEDTorchCurrentLimitSet(unsigned short, unsigned short) { return 0; }   // 56
  virtual uint32_t LEDFlashlightCurrentLimitSet(unsigned short, unsigned short) {          // 57
    return 0;
  }
  virtual uint32_t LEDTotalStrobeOverrideSet(unsigned int first, unsigned int second);  // 58
  virtual uint32_t GetPrimaryPulseWidth(ProjectorMode*) { return 0; }                   // 59
  virtual uint32_t GetProjectorSpec(ProjectorSpec*) { return 1; }                       // 60
  virtual uint32_t IsPDECompatible(ProjectorMode* mode, eStrobeType* type, unsigned short* first,
                                   unsigned short* second);                           // 61
  virtual uint32_t ProjectorTemperatureReadGet(sProjectorTemperature*) { return 0; }  // 62
  /// 0, or 1 when the driver refuses the table and keeps its own.
  virtual uint32_t LEDColorParamsConfig(unsigned short, unsigned short, unsigned short,
                                        const void*) {  // 63
    return 0;
  }
  virtual uint32_t LEDLumaParamsConfig(unsigned short, unsigned short, const void*) {  // 64
    return 0;
  }
  virtual uint32_t IsPowerOn() { return powerOnFlag; }                                   // 65
  virtual void StrobeFlagSet(bool flag) { strobeFlag = flag ? 1 : 0; }                   // 66
  virtual void StrobeWordASet(unsigned int word) { wordA = word; }                       // 67
  virtual void StrobeWordBSet(unsigned int word) { wordB = word; }                       // 68
  virtual void StrobeWordCSet(unsigned int word) { wordC = word; }                       // 69
  virtual void SetDebugEntry(unsigned int entry) { moduleSettings.debugEntry = entry; }  // 70
  virtual uint32_t StrobeWordDGet() { return wordD; }                                    // 71
  virtual uint32_t MainFlashCurrentLimit1Get() {                                         // 72
    return currentLimits[kMainFlashLimit1];
  }
  virtual uint32_t StrobeWordEGet() { return wordE; }           // 73
  virtual uint32_t ValidateConfig(int) { return 0; }            // 74
  virtual uint32_t RecoverESDFault(unsigned int) { return 0; }  // 75
  virtual uint32_t NVMDataGet(eProjectorComponent, unsigned int, unsigned char*,
                              unsigned int) {  // 76
    return 0;
  }
  virtual void SetCalCurrents(unsigned int*) {}                                         // 77
  virtual void SetVosmereSN(unsigned char*) {}                                          // 78
  virtual void SetBrindoParams(unsigned char*, unsigned int) {}                         // 79
  virtual void SetLEDPerModuleCalibData(unsigned char*, unsigned long) {}               // 80
  virtual void GetLEDPerModuleCalibData(sPerModuleLEDCalibData* record);                // 81
  virtual void LockDown();                                                              // 82
  virtual void AllowOn();                                                               // 83
  virtual void DenyOn();                                                                // 84
  virtual void ResetWDTimer();                                                          // 85
  virtual void SetWDTInterval(unsigned int milliseconds);                               // 86
  virtual uint32_t WDTExpired();                                                        // 87
  virtual uint32_t GetSerialNumberString(char*, unsigned int) { return 1; }             // 88
  virtual void SetErrorRecovery(bool) {}                                                // 89
  virtual int32_t GetProjectorStatus(eProjectorComponent, bool) { return -1; }          // 90
  virtual uint32_t ProjectorHardwareVersionGet() { return 0; }                          // 91
  virtual uint32_t ProjectorIsFiring(unsigned int, bool*, unsigned int*) { return 0; }  // 92
  virtual uint32_t EnterProtectionMode(bool, unsigned int) { return 0; }                // 93
  /// Non-zero while the driver holds the projector in its protection mode.
  virtual uint32_t ProjectorProtectionModeGet() { return 0; }  // 94
  /// The mode last given to ProjectorModeControl; null when none was.
  virtual const ProjectorMode* ProjectorCurrentModeGet() { return nullptr; }              // 95
  virtual uint32_t ProjectorState(bool, unsigned char*) { return 0; }                     // 96
  virtual uint32_t StrobePulseCountGet(bool) { return 0; }                                // 97
  virtual uint32_t ChangeOTPPage(unsigned int) { return 0; }                              // 98
  virtual uint32_t EnableTestMode(bool) { return 0; }                                     // 99
  virtual void ReloadStrobeSN() {}                                                        // 100
  virtual uint32_t TofSetLaserIntensity(unsigned short) { return 1; }                     // 101
  virtual uint32_t TofGetLaserIntensity(unsigned short*) { return 1; }                    // 102
  virtual uint32_t TofSetLaserIntensityScale(float) { return 1; }                         // 103
  virtual uint32_t TofSetBankLaserIntensity(unsigned char) { return 1; }                  // 104
  virtual uint32_t TofGetProjectorCompliance(sCIspTofProjectorCompliance*) { return 1; }  // 105
  virtual void ModuleByteSet(unsigned char byte) { moduleByte = byte; }                   // 106
  virtual uint8_t ModuleByteGet() { return moduleByte; }                                  // 107
  virtual void PositionSet(unsigned long id) { cameraPosition = id; }                     // 108
  virtual uint64_t PositionGet() { return cameraPosition; }                               // 109
  virtual void Resume() {}                                                                // 110
  virtual uint32_t MiscOutputParamGet(eProjectorOutputParam, float*) { return 0; }        // 111

  void StrobeCurrentSet(unsigned short led0, unsigned short led1);
  void StrobeCurrentGet(unsigned short* led0, unsigned short* led1) const;
  uint16_t PreFlashCCTEstimateGet() const { return preFlashCCTEstimate; }
  int32_t LockStateGet() const { return lockState; }
  uint32_t WDTIntervalGet() const { return wdtInterval; }
  uint32_t CurrentLimitGet(CurrentLimit limit) const { return currentLimits[limit]; }
  // The flash module's settings that the capture filter's properties store.
  void NTCEnableSet(uint32_t value) { moduleSettings.ntcEnable = value; }
  void NTCOverrideSet(uint32_t value) { moduleSettings.ntcOverride = value; }
  void IVFMOverrideSet(uint32_t value) { moduleSettings.ivfmOverride = value; }
  void TxPinForceDisableSet(uint32_t value) { moduleSettings.txPinForceDisable = value; }
  /// The debug register selector that SetDebugEntry stores.
  uint32_t DebugEntryGet() const { return moduleSettings.debugEntry; }
  /// The module's LED calibration, as GetLEDPerModuleCalibData copies it out.
  sPerModuleLEDCalibData LEDCalibrationRecord() const;

 protected:
  struct ModuleSettings {
    uint32_t ntcEnable = 0;
    uint32_t ntcOverride = 0;
    uint32_t ivfmOverride = 0;
    uint32_t txPinForceDisable = 0;
    uint32_t debugEntry = 0;
  } moduleSettings;
  uint16_t strobeCurrents[2] = {0, 0};
  uint16_t preFlashCCTEstimate = 0;
  uint16_t setting16 = 100;
  uint32_t currentLimits[kCurrentLimits] = {kOne, kOne, kOne, 50 * kOne, kOne, 50 * kOne, kOne};
  uint32_t totalStrobeOverride[2] = {0, 0};
  uint8_t powerOnFlag = 0;
  uint8_t strobeFlag = 0;
  uint32_t wordA = 0;
  uint32_t wordB = 0;
  uint32_t wordE = 0;
  uint32_t wordC = 0;
  uint32_t wordD = 0;
  int32_t lockState = kNotAllowed;
  uint64_t wdtResetTime = 0;
  /// ISP time-code ticks; 0: no watchdog.
  uint32_t wdtInterval = 0;
  uint32_t setting32 = kOne;
  /// Version in the low byte, the valid flag in the high byte.
  uint16_t ledCalibrationValue = 0;
  float ledCalibrationValues[4] = {};
  uint8_t moduleByte = 0;
  uint8_t powerRails[kPowerRailBytes];
  uint64_t cameraPosition = 0;
};
