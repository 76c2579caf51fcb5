// The laser transmitter of the rear time-of-flight camera: an I2C chip at 0x33 with its own safety
// logic (arming, latched faults, a tamper trace across the optics, die and NTC temperatures, an
// over-voltage monitor at 0x34, brick states). The driver probes it after resetting its I2C
// interface through the time-of-flight sensor, programs it from a fixed script, and switches
// emission between standby and active only while the strobe base permits firing and its watchdog
// runs. Probe, reset and emission in CStrobeMoltane.cpp; temperatures, the tamper trace, the
// safety state, faults and the host's compliance record in moltane_safety.cpp. Every transmitter
// transfer of an operation runs under the driver's lock, which nests for its owner.
#pragma once

#include <cstdint>

#include "q6isp/bases/CStrobeDriver.h"
#include "rtxc/rtxc.h"

class CSMBusController;

/// The transmitter's safety state; the names are those of the state's log line.
enum eMoltaneState : uint32_t {
  kMoltaneUnarmed = 0,
  kMoltaneArmed = 1,
  kMoltaneSoftBricked = 2,
  kMoltaneHardBricked = 3,
};

/// The transmitter's ADC channels in use.
enum eMoltaneAdcCh : uint32_t {
  kMoltaneAdcDie = 0,
  kMoltaneAdcTamperTrace = 1,
  kMoltaneAdcChannel3 = 3,
  kMoltaneAdcNtc = 4,
  kMoltaneAdcChannel8 = 8,
};

class CStrobeMoltane : public CStrobeDriver {
 public:
  static constexpr uint8_t kTransmitterAddress = 0x33;
  /// Operating states, as ProjectorState answers them.
  enum eOperatingState : uint32_t {
    kOff = 0,
    kStandbyState = 1,
    kProbed = 2,
    kResetDone = 3,
    kEmitting = 4,
  };

  /// Resets the transmitter's I2C interface and reads its identity: a driver for 0E 75, else
  /// null.
  static CStrobeDriver* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                   unsigned long position);
  /// Resets the transmitter's I2C interface through the time-of-flight sensor: 0, or 1.
  static uint32_t ResetI2C(CSMBusController* bus, uint8_t* address);
  ~CStrobeMoltane() override;

  uint64_t SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t IDGet() const override { return 0xE75; }
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  void PowerOn() override;
  void PowerOff() override;
  void SetStrobe(unsigned int) override {}
  uint32_t DurationGet(unsigned int* first, unsigned int* second) override;
  void LEDTorchControl(unsigned int command) override;
  uint32_t GetLEDType() const override { return kFlashLEDTofLaser; }
  uint32_t ISRReady() override { return 1; }
  uint32_t GetProjectorErrors(ProjectorError* record) override;
  uint32_t ProjectorTemperatureReadGet(sProjectorTemperature* record) override;
  uint32_t ValidateConfig(int) override;
  uint32_t RecoverESDFault(unsigned int) override;
  int32_t GetProjectorStatus(eProjectorComponent component, bool kept) override;
  uint32_t ProjectorState(bool, unsigned char*) override { return operatingState_; }
  uint32_t TofSetLaserIntensity(unsigned short value) override;
  uint32_t TofGetLaserIntensity(unsigned short* value) override;
  uint32_t TofSetLaserIntensityScale(float scale) override;
  uint32_t TofSetBankLaserIntensity(unsigned char bank) override;
  uint32_t TofGetProjectorCompliance(sCIspTofProjectorCompliance* record) override;
  uint32_t MiscOutputParamGet(eProjectorOutputParam parameter, float* output) override;

  /// Volts of an ADC channel; 0.0 on a failed read or a conversion that never ends.
  float ADCMeasurement(eMoltaneAdcCh channel);
  /// Volts of a head-room sampler channel 0-3; 0.0 for another channel or a failed read.
  float HeadRoomSamplerMeasurement(uint8_t channel);
  /// Measures the tamper trace, setting the tamper flag on an open or shorted trace. 0.
  uint32_t ValidateTamperTrace(float* resistance);
  /// 0 when the state was determined, 1 otherwise (the state then stays).
  uint32_t GetSafetyState(eMoltaneState& state);

  /// The die temperature of a channel-0 voltage, °C.
  static float DieTemperature(float volts);
  /// The NTC temperature of a channel-4 voltage, °C.
  static float NtcTemperature(float volts);

  eMoltaneState SafetyStateGet() const { return safetyState_; }
  bool ThermalShutdownGet() const { return thermalShutdown_ != 0; }
  bool TamperGet() const { return tamperDetected_ != 0; }

 private:
  /// Holds the driver's lock for a scope; the lock nests for its owner.
  class Guard {
   public:
    explicit Guard(RESOURCE lock) : lock_(lock) {
      if (lock_ != 0) (void)KS_lockw(lock_);
    }
    ~Guard() {
      if (lock_ != 0) (void)KS_unlock(lock_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    RESOURCE lock_;
  };

  CStrobeMoltane(const char* name, CObject* parent, CSMBusController* bus);

  bool Read(uint8_t reg, uint8_t* data, unsigned long length) const;
  bool Write(uint8_t reg, uint8_t value) const;
  void RunScript(const uint8_t* script, unsigned long pairs);
  void ReadBankIntensities();
  void LogFaults(const uint8_t faults[4]) const;
  bool Permitted() const { return lockState == kAllowed; }
  float TraceResistance(float volts) const;
  bool VoltageSettingValid() const;

  uint8_t thermalShutdown_ = 0;
  uint8_t standby_ = 0;
  uint8_t tamperDetected_ = 0;
  uint8_t temperatureBypass_ = 0;
  uint8_t laserIntensity_ = 0;
  RESOURCE lock_ = 0;
  uint32_t operatingState_ = kProbed;
  uint32_t savedOperatingState_ = kProbed;
  eMoltaneState safetyState_ = kMoltaneUnarmed;
  float intensityScale_ = 1.0f;
  uint8_t address_ = kTransmitterAddress;
  uint8_t bankIntensity_[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  float voltageSetting_ = 0.0f;
  /// Registers 0x44, 0x45, 0x46 of the last armed safety read, then 0x43 of the last that found
  /// faults.
  uint8_t bootFaults_[4] = {0xFF, 0xFF, 0xFF, 0xFF};
};
