// The IMX414 front-camera sensor: a Bayer sensor behind an LPDP link that runs only after a
// secure boot. ES1 is this class; ES2 (`CImageSensorIMX414ES2`) boots from the host's sequence
// before each initialisation and chooses its boot settings by fuse type and module variant.
//
// One class over several files, one concern each: probe and power (imx414_probe.cpp), modes and
// initialisation (imx414_modes.cpp), exposure and gain (imx414_exposure.cpp), streaming and test
// patterns (imx414_streaming.cpp), the secure boot (imx414_boot.cpp), the link
// (imx414_link.cpp) and the ES2 revision (imx414_es2.cpp). The pieces the IMX514 shares lie in
// imx4x4_*.
//
// Units: exposures in pixel clocks, frame lengths in lines, gains 8.8.
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_defects.h"
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_link.h"
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_secure_boot.h"
#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"
#include "q6isp/drivers/SENSOR/SecureBoot/sensor_register_port.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

class CImageSensorIMX414 : public CImageSensor {
 public:
  static constexpr unsigned kModeCount = 10;
  static constexpr unsigned kTestPatterns = 9;
  static constexpr uint8_t kNoPendingPattern = 9;
  static constexpr uint16_t kMargin = 16;
  static constexpr uint32_t kInputClock = 8'800'000;
  static constexpr uint32_t kPixelClock = 820'800'000;
  static constexpr uint32_t kFineIntegration = 1384;
  static constexpr uint32_t kNvmBufferBytes = imx414::nvm::kBytes + imx414::boot::kUniqueIdBytes;
  static constexpr uint32_t kUniqueIdOffset = imx414::nvm::kBytes;

  /// The probe: a driver when an IMX414 answers at 0x10 and its NVM can be reached, else null.
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDevice);
  static void PowerOnSequence(const sPowerRailInfo* rails);
  static void PowerOffSequence(const sPowerRailInfo* rails);
  static bool NVMDataAccessible(unsigned short address, CSMBusController* bus);

  CImageSensorIMX414(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX414() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  /// The chip number; the strobe choice goes by it.
  uint32_t IDGet() const override { return imx414::kChipNumber; }
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t NVMDataSizeGet() override;
  uint8_t* NVMDataBufferGet() override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;

  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t FullLinkTraining() override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t NumTestPatternsGet() override { return kTestPatterns; }
  uint32_t ConfigSet(unsigned long config) override;
  void ConfigUpdate(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  void ImageDataRegionGet(unsigned long config, q6isp::wire::sBTRect* region) override;
  uint32_t ChargePumpFreqConfigSet(unsigned long index) override;
  uint32_t ChargePumpFreqGet(unsigned long index) override;
  uint32_t MipiFreqConfigSet(unsigned long selection) override;
  uint32_t MipiFreqGet(unsigned long entry) override;
  uint64_t LpdpFreqGet(unsigned long entry) override;
  uint32_t PixFreqGet(unsigned long) override { return kPixelClock; }

  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) override;
  uint32_t FineIntegrationGet(unsigned int config) const override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureUpdate(unsigned int exposure, unsigned int second) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int start, unsigned int exposure,
                                    unsigned int second) override;

  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  void ContextSwitchStreamingSuspend() override { (void)StreamingStop(); }
  void ContextSwitchStreamingResume() override { (void)StreamingStart(); }

  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  uint32_t TotalVSizeSet(unsigned int lines, unsigned int start) override;
  uint32_t OffsetForSifrRDHeightGet() const override { return 69; }

  void TestPatternSet(unsigned int pattern, bool enable) override;
  uint32_t InverseBinningGainFactorSet(unsigned short factor) override;
  float SensorTemperatureReadGet() override;

  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType) override { return 1; }
  uint32_t ContextSwitchConfigGet(unsigned int) const override { return 0xFFFF; }
  const sCImageSensorConfig* ContextSensorConfigGet(
      unsigned int config, eContextSwitchConfiguration context) const override;
  void ContextSwitch(unsigned int config) override;
  void StaticDefectTableGet(unsigned int config, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  uint32_t SensorShutterValueQuery(unsigned int shutter) override;
  uint32_t SifrReadoutOffsetQuery(unsigned int lines) override { return (lines + 1) & ~1U; }

  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  void ReadBlackLevel(int* a, int* b, bool total, bool channels, bool fine) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t BlackLevelClampEnable(bool enable) override;
  uint32_t IsContextSwitchRequired(eContextSwitchConfiguration from, eContextSwitchConfiguration to,
                                   eContextSwitchConfiguration* next) const override;
  uint32_t SIFRRatioGet() override;
  void SifrSkipRatioSet(unsigned int ratio) override;
  int SifrSkipRatioGet() override { return sifrRatio; }
  uint32_t SetBinningMode(eImageSensorBinningType mode) override;
  void BinningModeSupportGet(unsigned int, unsigned int* supported) override { *supported = 0; }
  uint32_t MinEITGet(unsigned int config) override;
  uint32_t NonImageDataMaxSizeGet(unsigned int config) const override;
  void ThumbnailGet(unsigned int config, unsigned int* width, unsigned int* height,
                    unsigned long* x, unsigned long* y) override;
  uint32_t InterfaceType() const override { return 1; }
  uint32_t SensorHsOutputLevelSet(unsigned short level) override;

  uint32_t SecureBootSeqSet(void* sequence, unsigned int bytes) override;
  uint32_t PublicKeyGet(unsigned char* keys, unsigned int length, unsigned char* extra,
                        unsigned int extraLength) override;
  uint32_t PublicKeySet(unsigned char* key, unsigned int length, unsigned long long value,
                        unsigned char*, unsigned int) override;
  uint32_t IsBootRequired() override { return 1; }
  uint32_t Boot() override { return BootSequence(1); }

  uint32_t IsSifrOnGet(unsigned long config) const override { return config == 4 || config == 6; }
  int GetFrameCount() override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  uint32_t FrameSizeQuery(unsigned int lines, bool up) const override;

  // Behind the base's slots.
  virtual uint64_t GetSensorState();
  virtual uint32_t BootSequence(uint32_t flags);

  /// Diagnostic print of the state and key registers.
  void StatusRegistersDump();
  /// 0 on success, 0xFFFFFFFF on failure.
  uint32_t LPDPAuxRead(uint32_t address, uint8_t length, uint8_t* data);

  const imx4x4::SecureBoot& BootState() const { return boot; }

  /// The window of a mode in the pixel array and its digital crop.
  struct ReadoutWindow {
    uint16_t xStart, xEnd, yStart, yEnd, cropX, cropY;
  };

 protected:
  /// For a family member: its link row and its mode table of `count` records.
  CImageSensorIMX414(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module, const imx4x4::LinkVariant& variant,
                     const sCImageSensorConfig* modes, unsigned count);

  /// Sends a table pair by pair: one byte, one trigger each.
  void sendInit(const unsigned short* table, unsigned long count);
  /// A table, then 25 µs a pair in whole ticks.
  void SensorConfigUpdate(const unsigned short* table, unsigned long count);
  void HWReset();
  /// The window every enabled test pattern covers: from `testWindowX`, mode 0's width, the
  /// current mode's height.
  void TestWindowWrite();
  /// The link writes that end every initialisation.
  uint32_t LinkSettingsWrite();
  /// The defect list mapped into `window`, as the front end takes it (its data cache cleaned).
  void DefectTableHandOver(const imx4x4::DefectWindow& window,
                           sCImageSensorStaticDefecTableInfo* info, unsigned int* count,
                           sCIspStaticDPCData* records) const;
  /// What a family member adds to the master-synchronisation table.
  virtual void AfterMasterSync() {}
  /// Where a family member also records a frame-timed register write.
  virtual void LogFrameWrite(uint16_t /*address*/, uint32_t /*value*/) {}
  /// Restarts the NVM read-out and stores `length` bytes from `offset`, page by page; the whole
  /// image counts as loaded.
  void NvmRangeRead(unsigned int offset, unsigned int length);
  /// Configuration number from the NVM map (entries 4 and 5), high byte first.
  uint16_t ConfigurationNumber() const;
  void SecureLinkTablesSet();
  void TraceBoot(uint32_t event) const;
  /// The state word from the state registers and `progressBytes` (4 or 8) progress bytes.
  uint64_t StateRead(unsigned progressBytes);
  void WaitNs(uint64_t ns) const;
  const sCImageSensorConfig* Mode(unsigned long config) const;
  /// The mode table of modules whose lens-shading version is below 6.
  static const sCImageSensorConfig* OlderModuleModes();
  /// The readout window of a mode of this chip's table (the caller checks the mode).
  virtual const ReadoutWindow& ReadoutWindowOf(unsigned long config) const;

  secure_boot::RegisterPort port;
  imx4x4::Link link;
  imx4x4::SecureBoot boot;
  imx4x4::DefectList defects;
  intptr_t bootLock = 0;
  const sCImageSensorConfig* modeTable;
  unsigned modeCount = kModeCount;
  uint16_t testWindowX = 80;  ///< Column where a test pattern's window starts.
  uint8_t* nvm = nullptr;
  uint16_t nvmMap[32] = {};
  bool sifrFlag = false;
  int32_t sifrRatio = -1;
  uint32_t secondExposureStart = 0;
  int32_t cachedGain = -1;
  int32_t cachedSecondGain = -1;
  uint8_t pendingPattern = kNoPendingPattern;
  uint8_t lensShadingVersion = 0;
  uint16_t ratioWords[2] = {0x400, 0x400};
  uint8_t thumbnailDivisors[2] = {8, 8};
};

class CImageSensorIMX414ES2 final : public CImageSensorIMX414 {
 public:
  enum class Variant : uint8_t { kYB, kUW };

  CImageSensorIMX414ES2(const char* name, CObject* parent, CSMBusController* bus,
                        const sSensorModuleDeviceData* module);

  uint32_t Reset() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;

  uint8_t FuseType() const { return fuseType; }
  Variant ModuleVariant() const { return variant; }

 private:
  void IdentityRead();
  void UniqueIdRead();

  uint8_t fuseType = 0;
  uint8_t frev0 = 0;
  uint8_t frev1 = 0;
  Variant variant = Variant::kUW;
};
