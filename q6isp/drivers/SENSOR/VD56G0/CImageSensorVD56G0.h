// The VD56G0 infrared sensor of the face-depth camera and its silicon revisions. The chip runs
// firmware that the driver loads at every power-up through a boot sequence; the B revisions of a
// provisioned chip then exchange public keys with the host and stream in a secure mode that
// carries the host's nonce.
//
// One abstract class over several files: probe and power (vd56g0_probe.cpp), modes, timing,
// streaming and the rest of the shared operations (vd56g0_driver.cpp), the boot and key exchange
// (vd56g0_boot.cpp), module data and debug (vd56g0_module.cpp); one class a revision
// (vd56g0_revisions.cpp).
//
// Units: exposures in pixel clocks (ExposureTimeUpdate in µs), frame lengths in lines, gains 8.8.
#pragma once

#include <cstdint>
#include <memory>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/SecureBoot/secure_boot_sequence.h"
#include "q6isp/drivers/SENSOR/SecureBoot/sensor_register_port.h"
#include "q6isp/drivers/SENSOR/VD56G0/wire/vd56g0.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

class CImageSensorVD56G0 : public CImageSensor {
 public:
  static constexpr unsigned kModeCount = 3;
  static constexpr uint32_t kPixelClock = 162'000'000;
  static constexpr uint16_t kNoMode = 0xFFFF;
  /// BootSequence flags.
  static constexpr uint32_t kPartialBoot = 1, kSkipExchange = 2, kNoDump = 4;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDevice);
  static void PowerOnSequence(const sPowerRailInfo* rails);
  static void PowerOffSequence(const sPowerRailInfo* rails);

  ~CImageSensorVD56G0() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t IDGet() const override { return vd56g0::kChipNumber; }
  uint32_t NVMDataSizeGet() override { return vd56g0::kNvmBytes; }
  uint8_t* NVMDataBufferGet() override { return nvm.get(); }
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;

  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  void ConfigUpdate(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  void ImageDataRegionGet(unsigned long config, q6isp::wire::sBTRect* region) override;
  uint32_t ChargePumpFreqConfigSet(unsigned long index) override;
  uint32_t ChargePumpFreqGet(unsigned long index) override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long) override { return kPixelClock; }

  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureTimeUpdate(unsigned int microseconds) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;

  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t StreamingStart(unsigned int totalV, unsigned int exposure, unsigned int gain) override;

  uint32_t OutputSizeSet(unsigned short, unsigned short) override { return 0; }
  uint32_t StartPositionSet(unsigned short, unsigned short) override { return 0; }
  uint32_t TotalVSizeSet(unsigned int lines) override;
  float FrameTimeGet() override { return frameTime; }

  void TestPatternSet(unsigned int pattern, bool enable) override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  uint32_t SensorShutterValueQuery(unsigned int shutter) override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t MinEITGet(unsigned int config) override;
  uint64_t PDPPresetGet(unsigned int) const override;
  uint32_t GetProjectVer() override { return chipStatus >> 8 & 0xFF; }
  uint32_t ValidateConfig() override;

  uint32_t SecureBootSeqSet(void* sequence, unsigned int bytes) override;
  uint32_t EmbeddedDataSet(eImageSensorEmbeddedDataType type, void* data,
                           unsigned int bytes) override;
  uint32_t PublicKeyGet(unsigned char* key, unsigned int length, unsigned char* status,
                        unsigned int statusLength) override;
  uint32_t PublicKeySet(unsigned char* key, unsigned int length, unsigned long long nonce,
                        unsigned char* kdf, unsigned int kdfLength) override;
  /// The boot-state query that precedes Boot: whether the sensor has booted.
  uint32_t SecureBootReservedB() override { return bootDone; }
  uint32_t Boot() override;
  int GetFrameCount() override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;

  // Behind the base's slots.
  virtual uint32_t Preboot() = 0;
  virtual bool BootSequence(uint32_t flags) = 0;
  virtual uint32_t PostStream() { return 0; }
  virtual uint32_t BusSpeedGet() const = 0;
  virtual void SensorConfigUpdate(const unsigned short* table, unsigned long count);
  virtual void UpdateClockConfig();
  virtual void ApplyMiscSettings(uint32_t settings);
  virtual uint32_t SecureStreamingStart();
  virtual void KDF_HMACBoot();
  /// Points the sections at the revision's built-in tables; the A revisions have none.
  virtual void BootSeqLoad() {}

  /// Logs the sensor's status registers.
  void StatusRegistersDump();
  /// The module dump of the debug functions; answers the bar code (0 for build 0x50).
  uint64_t ModuleDump();
  /// Polls `reg` until (value & mask) == expected; see the class comment of the boot.
  bool WaitForState(uint16_t reg, uint8_t expected, uint8_t mask, int tries, uint8_t* out);

  bool BootDone() const { return bootDone != 0; }
  bool SecureStreaming() const { return secureStreaming != 0; }
  uint32_t ChipStatus() const { return chipStatus; }
  bool KdfInputSet() const { return kdfLength != 0; }

  struct LinkEntry {
    uint8_t pll[4];  ///< Byte 0 unused; bytes 1-3 the multiplier.
    uint32_t hz;
  };
  /// What a sibling chip moves: its mode table, exposure limit and timing registers.
  struct Layout {
    const sCImageSensorConfig* modes;  ///< kModeCount rows.
    uint32_t frameLimit;               ///< Lines a frame keeps free of exposure.
    uint16_t frameLength, coarseIntegration, analogGain, digitalGain, frameCount;
  };

 protected:
  /// The VD56G0's own layout.
  CImageSensorVD56G0(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  CImageSensorVD56G0(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module, const Layout& layout);

  /// The shading revision's log line, which names the class.
  virtual void LogShadingRevision(uint8_t revision) const;
  void WaitMs(int ms) const;
  void WaitNs(uint64_t ns) const;
  uint16_t CoarseLines(uint64_t exposure, uint32_t frameLength) const;
  void StreamOn();
  bool Provisioned() const { return vd56g0::kProvisioned.in(chipStatus); }
  void TracePost(uint32_t event) const;

  const Layout& layout;
  secure_boot::RegisterPort port;
  std::unique_ptr<uint8_t[]> nvm;
  uint32_t pendingExposure = 0;
  uint16_t exposureLines = 0;
  float frameTime = 0.0F;
  uint32_t chipStatus = 0;
  const LinkEntry* currentLink = nullptr;
  uint8_t miscA = 3;
  uint8_t miscB = 0;
  uint16_t debugFlags = 0;
  uint8_t bootDone = 0;
  std::unique_ptr<uint8_t[]> pdpPreset;

  // The secure boot.
  uint8_t sensorKeyValid = 0;
  uint8_t sensorKey[vd56g0::kKeyBytes] = {};
  uint8_t hostKeySet = 0;
  uint8_t hostKey[vd56g0::kKeyBytes] = {};
  uint8_t secureStreaming = 0;
  uint64_t nonce = 0;
  uint8_t kdfInput[vd56g0::kKdfBytes] = {};
  uint32_t kdfLength = 0;
  uint8_t keyCheck[4] = {};
  intptr_t bootLock = 0;
  std::unique_ptr<unsigned short[]> upload;
  uint32_t uploadPairs = 0;
  secure_boot::SectionSet sections;
  uint32_t bootAttempts = 0;
  uint16_t revision = 0;
};

/// The A revisions: no boot of their own; on a real bus they never stream.
class CImageSensorVD56G0A0 : public CImageSensorVD56G0 {
 public:
  CImageSensorVD56G0A0(const char* name, CObject* parent, CSMBusController* bus,
                       const sSensorModuleDeviceData* module);
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  float SensorTemperatureReadGet() override;
  uint32_t MinEITGet(unsigned int config) override;
  uint32_t EmbeddedDataSet(eImageSensorEmbeddedDataType, void*, unsigned int) override { return 1; }
  uint32_t Preboot() override { return 0; }
  bool BootSequence(uint32_t) override { return false; }
  uint32_t BusSpeedGet() const override { return 400'000; }
};

class CImageSensorVD56G0A4 final : public CImageSensorVD56G0A0 {
 public:
  using CImageSensorVD56G0A0::CImageSensorVD56G0A0;
  uint32_t InitSettingsSet(unsigned int settings) override;
};

/// The B revisions: the boot sequence, its checks and the key exchange.
class CImageSensorVD56G0B0 : public CImageSensorVD56G0 {
 public:
  CImageSensorVD56G0B0(const char* name, CObject* parent, CSMBusController* bus,
                       const sSensorModuleDeviceData* module, uint16_t revision);
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t Preboot() override;
  bool BootSequence(uint32_t flags) override;
  uint32_t BusSpeedGet() const override { return 1'000'000; }

  virtual uint32_t QueryBootStatus(uint32_t);
  void BootSeqLoad() override;
  virtual uint32_t PublicKeyExchange(uint32_t flags);

 protected:
  /// Step 2 of the initialisation: the revision's pair list.
  virtual void TimingPairsSend();
  /// The writes that close an initialisation.
  virtual void InitFinish(unsigned int settings) { ApplyMiscSettings(settings); }
  bool SendSection(secure_boot::Section section);
  bool BootSections(uint8_t state);
};

class CImageSensorVD56G0B2 final : public CImageSensorVD56G0B0 {
 public:
  CImageSensorVD56G0B2(const char* name, CObject* parent, CSMBusController* bus,
                       const sSensorModuleDeviceData* module, uint16_t revision);
  void BootSeqLoad() override;

 protected:
  void TimingPairsSend() override;
  void InitFinish(unsigned int settings) override;
};

class CImageSensorVD56G0BA final : public CImageSensorVD56G0B0 {
 public:
  CImageSensorVD56G0BA(const char* name, CObject* parent, CSMBusController* bus,
                       const sSensorModuleDeviceData* module, uint16_t revision);
  void BootSeqLoad() override;
  uint32_t PublicKeyExchange(uint32_t flags) override;

 protected:
  void TimingPairsSend() override;
  void InitFinish(unsigned int settings) override;
};
