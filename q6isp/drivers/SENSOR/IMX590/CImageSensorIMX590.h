// The IMX590 time-of-flight depth sensor of the rear depth camera. It has no exposure, gain or
// frame-length path: the depth path programs it through the time-of-flight operations (banks,
// global configuration, modulation and transmitter sequences, calibration), and in I2C-triggered
// sync its own frame-sync task fires each frame. One class, one file a concern:
//   imx590_device.cpp      probe, construction, power, standby, modes, sensor information
//   imx590_settings.cpp    initial settings and the self-test (DNL) frames
//   imx590_streaming.cpp   streaming, pause, frame sync and its task, PLL, output parameters
//   imx590_banks.cpp       bank loads, validation, offset frames
//   imx590_global.cpp      global configuration, modulation, dithering, transmitter, bias monitor
//   imx590_calibration.cpp the module calibration image and the bias-voltage record
//   imx590_debug.cpp       the debug functions, register dump, bit-field lists
//   imx590_link.cpp        link training and the health check
//   imx590_module.cpp      one-time-programmable memory, module information, temperature
// The register cache (imx590_cache.h) is module-wide: one IMX590 per system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/bases/probe_tables.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/wire/tof.h"

class CISPTimer;
struct sChannelConnectivity;

namespace imx590 {
struct BitFieldEntry;
enum class Silicon : uint32_t { kES1 = 0, kES2 = 1, kES21 = 2 };
}  // namespace imx590

/// The rear time-of-flight position's sensor table: the IMX590, then the closing row.
extern const sSensorProbeRow _sensorArrayZ7vTolvane[2];

class CImageSensorIMX590 final : public CTOFSensor {
 public:
  static constexpr uint32_t kModeCount = 15;
  static constexpr uint32_t kNvmBytes = 2048;
  static constexpr uint32_t kInterfaceLpdp = 1;
  /// Bytes. The task used 496 on arm64 streaming, more than three quarters of 512.
  static constexpr size_t kFSyncStackBytes = 768;
  /// ValidateConfig's bits.
  static constexpr uint32_t kFault = 0x100000;
  static constexpr uint32_t kVbdHigh = 0x200000;
  /// Reads of a status register before a poll gives up.
  static constexpr uint32_t kPollLimit = 1001;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDevice);

  CImageSensorIMX590(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX590() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;
  using CTOFSensor::TofBankConfigSet;
  using CTOFSensor::TofGlobalConfigSet;
  using CTOFSensor::TriggerManualSync;

  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t FullLinkTraining() override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  const StreamInfo* StreamInfoGet(unsigned int index) const override;
  void SetSyncMode(eImageSensorMultiSync mode) override;
  uint32_t ValidateConfig() override;
  /// The frames leave the chip over its LPDP link (1), so the capture line trains the link at
  /// every stream start rather than setting up a MIPI receiver the module is not wired to.
  uint32_t InterfaceType() const override { return kInterfaceLpdp; }

  uint32_t TriggerManualSync() override;
  uint32_t TriggerManualSync(unsigned long long when) override;
  uint32_t TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                            const sCIspTofBankConfig* config) override;
  uint32_t TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                            const sCIspTofBankConfigES1* config) override;
  uint32_t TofBankXyShiftSet(const sCIspTofBankCommandParams* command, bool* changed,
                             const sCIspTofBankXyShiftParams* shift, const unsigned char* refSpx,
                             unsigned int bankWord, unsigned int flags,
                             sCIspTofOffsetFrameInternal* offsetFrame) override;
  uint32_t TofGlobalConfigSet(const sCIspTofGlobalConfig* config, bool* changed,
                              unsigned int mask) override;
  uint32_t TofGlobalConfigSet(const sCIspTofGlobalConfigES1* config, bool* changed,
                              unsigned int mask) override;
  uint32_t TofTbcSeqSet(const sCIspTofTransmitterBankContext* sequence) override;
  uint32_t TofTbcConfigSet(unsigned char a, unsigned char b) override;
  /// The slot has no result; TofEnableI2CCutoff answers the bus's.
  void TofEnableI2CCutoffDetection() override;
  uint32_t TofI2CCutoffDetectionVerify() override;
  /// The slot has no result; PauseStreaming answers it.
  void TofPauseStreaming(bool pause) override;
  uint32_t TofCalDataGet(sTofCalData* record) override;
  uint32_t TofSetExternalNVM(void* nvm) override;
  void TofPllVtMpySet(unsigned short multiplier, bool apply) override;
  /// Slot 233 answers the VT PLL multiplier.
  uint32_t TofReservedGet() override;
  /// The slot has no result; FakeFSyncBlankingSet answers it.
  void TofSetFakeFSyncBlanking(unsigned int period) override;
  uint32_t MiscOutputParamGet(eTofOutputParam param, float* value, unsigned char bank) override;

  unsigned short TofPllVtMpyGet() const { return vtPllMultiplier; }
  uint32_t TofEnableI2CCutoff();
  uint32_t PauseStreaming(bool pause);
  uint32_t FakeFSyncBlankingSet(unsigned int period);

  /// Reloads the cached registers and forgets every bank and record.
  void InitCache();

  // Parts of the time-of-flight configuration.
  uint32_t TofPriModulationSet(const sCIspTofPriModulation* record, bool* changed);
  uint32_t TofPriModulationSet(const sCIspTofPriModulationES1* record, bool* changed);
  uint32_t TofDitheringSet(const sCIspTofDithering* record, const uint8_t* ditheringWord,
                           bool* changed);
  uint32_t TofSpecConfigSet(const sCIspTofSpecConfigES1* record, bool* changed);
  uint32_t TofVbdMonitorParamsSet(uint32_t period, const sCIspTofPriModulation* modulation);
  uint32_t TofValidateBankConfig(const sCIspTofBankSpCfg* config) const;
  uint32_t WriteBankCached(const uint8_t* image, uint32_t bytes, uint32_t bank, bool* changed);

  // Calibration and debug.
  uint32_t TofRegisterDump();
  void sendSensorBistConfig(uint32_t count, const imx590::BitFieldEntry* list);
  uint32_t ApplyDnlBistPhase(uint32_t phase);

  uint32_t ManualFastLinkTraining(int32_t receiver);
  uint8_t ReadOneByte(uint16_t reg, uint32_t* result = nullptr);
  uint32_t WriteBytes(uint16_t reg, const uint8_t* bytes, uint16_t count);

  imx590::Silicon Revision() const { return revision; }
  bool IsES1() const { return revision == imx590::Silicon::kES1; }
  uint32_t SyncMode() const { return tofSyncMode; }

 private:
  /// One stream id of the stream information's table.
  struct StreamId {
    uint8_t index;
    uint8_t id;
    uint8_t enabled;
  };

  // Device: power and the bus.
  static void PowerOnSequence(const sPowerRailInfo& rails);
  static void PowerOffSequence(const sPowerRailInfo& rails);
  uint32_t WriteByte(uint16_t reg, uint8_t value);
  uint32_t WriteByteFired(uint16_t reg, uint8_t value);
  uint32_t WriteWord(uint16_t reg, uint16_t value);
  uint32_t WriteLong(uint16_t reg, uint32_t value);
  uint32_t Read(uint16_t reg, uint8_t* bytes, uint32_t count);
  const sChannelConnectivity* Connectivity() const;
  void ReadRevision();
  void FillStreamInfo();

  // Initial settings.
  void SendPairs(const unsigned short* pairs, unsigned long count);
  void SendLinkTable();
  void SendDefaultBankIfNone();
  void SendStartupEs2();
  void RunDnlPath(unsigned int settings);
  void AssembleDnlFrames();

  // Streaming and frame sync.
  void ProgramVbdSpots();
  void ProgramVbdSpotsEs2(uint16_t testByte, uint16_t maskByte, bool secondLayout);
  static void FSyncTaskEntry();
  [[noreturn]] void FSyncTask();
  void FireUntilTaken();
  static void FSyncTimerISRCallBack(uint64_t expirations, void* context);
  void ReleaseTimer();

  // Banks.
  uint32_t LoadBank(const sCIspTofBankCommandParams& command, bool* changed, const uint8_t* image,
                    uint32_t bytes, bool es1);
  void WaitTbcNotBusy();
  uint32_t CheckTbcError(bool shift);

  // Global configuration.
  uint32_t WriteIfChanged(uint16_t reg, uint8_t value, bool* changed);

  // Calibration.
  uint8_t CalByte(uint32_t offset) const;
  uint16_t CalWordBE(uint32_t offset) const;
  uint32_t CalWordLE(uint32_t offset) const;
  float CalFloat(uint32_t offset) const;
  void SetCalibrationImage(const uint8_t* image, size_t bytes);
  void PrintIdentity() const;

  // Debug.
  void VbdStatistics(uint64_t a, uint64_t b, uint64_t* result);
  void CompareLinkList();
  void SendEsdRecovery(uint64_t event);

  // Module memory.
  uint32_t LoadOtpPage(uint32_t page);
  void PrintFaults(const uint8_t status[4], uint8_t streamState) const;

  imx590::Silicon revision = imx590::Silicon::kES1;
  uint16_t vtPllMultiplier = 0;
  uint16_t hsOutputVoltage = 0;  ///< mV.
  uint32_t tofSyncMode = kSyncExternalFrame;
  float vbdAverage = 0.0F;
  uint64_t vbdCount = 1;
  long fsyncSemaphore = 0;
  intptr_t fsyncTask = 0;
  bool signalHeld = false;
  CISPTimer* fsyncTimer = nullptr;
  uint32_t fakeFSyncPeriod = 0;  ///< ns.
  uint64_t fsyncReference = 0;   ///< ISP time code.
  const uint8_t* externalNvm = nullptr;
  size_t externalNvmBytes = 0;
  uint32_t modeSizeWord = 0;
  StreamId streamIds[4] = {};
};
