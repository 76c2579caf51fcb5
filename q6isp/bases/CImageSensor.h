// The base of every image-sensor driver. Callers hold a sensor only as a CImageSensor and call it
// by virtual slot, so the order of the virtual functions below is the contract: slots 1-24 are
// CDeviceDriverPeripheral's, 25-218 are this class's, and a driver appends after them. A pure
// operation is one that every concrete driver supplies; the others answer the neutral values a
// sensor without that feature gives.
//
// Units: exposure in main-clock cycles (ExposureTimeUpdate takes µs), line length in main-clock
// cycles, frame length in lines, frame rates in frames a second × 256, gains and ratios 8.8,
// times as float µs.
//
// The base keeps the sensor's event ring, its register overrides, its module record and the
// interface-frequency selections (image_sensor_*.cpp, one file a concern).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/wire/geometry.h"

class CStatusLED;

class CImageSensor : public CDeviceDriverPeripheral {
 public:
  /// The probes of the sensor probe tables: a new driver when the part answers, or null.
  using Probe = CImageSensor* (*)(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char moduleConfig,
                                  unsigned long channel);
  using FakeProbe = CImageSensor* (*)(CSMBusController* bus, const char* name, CObject* parent,
                                      const sSensorModuleDeviceData* module, unsigned char,
                                      unsigned int);

  static constexpr uint32_t kEventCapacity = 256;
  static constexpr size_t kMaxOverrides = 64;
  /// Data bytes of one register-list write at most.
  static constexpr size_t kMaxBurst = 59;
  static constexpr uint32_t kDefaultTimeout = 0x7FFF'FFFF;
  static constexpr uint16_t kUnity = 256;  ///< 1.0 in 8.8.
  static constexpr size_t kStreamInfoBytes = 160;

  /// One record of the event ring.
  struct Event {
    evtType type;
    uint32_t reserved;
    union {
      struct {
        uint64_t timestamp;  ///< ISP time-code ticks.
        uint32_t frame;
      } signal;
      struct {
        uint32_t reg;
        uint32_t value;
      } access;
    };
  };
  static_assert(sizeof(Event) == 24 && offsetof(Event, signal.frame) == 16 &&
                offsetof(Event, access.value) == 12);

  /// One stream of the sensor's stream information. Entry 0 is the main stream, whose first
  /// byte marks the record valid; entries 1-3 are the side-band streams that the link receiver
  /// is set up for. What else a driver keeps of a stream (its width and height) lies in
  /// `driverBytes`.
  struct StreamEntry {
    uint8_t enabled;
    uint16_t sideBandWord;  ///< The side-band data type; 0 selects the stream ids below.
    uint32_t dataSize;      ///< Bytes a frame.
    const void* selection;  ///< The link receiver's stream-id selection, or null.
    uint16_t selectionCount;
    uint8_t driverBytes[22];
  };
  static_assert(sizeof(StreamEntry) == 40 && offsetof(StreamEntry, dataSize) == 4 &&
                offsetof(StreamEntry, selection) == 8 &&
                offsetof(StreamEntry, selectionCount) == 16);
  static constexpr size_t kStreamEntries = 4;
  struct StreamInfo {
    StreamEntry entries[kStreamEntries];
  };
  static_assert(sizeof(StreamInfo) == kStreamInfoBytes);

  CImageSensor(const char* name, CObject* parent, hal::Window registerBase,
               CSMBusController* controller, unsigned short address,
               const sSensorModuleDeviceData* module, bool simulated);
  ~CImageSensor() override;  // 1-2

  // 3 DbgLevelSet, 4 SpecialFn: CObject's.
  int Info() const override;  // 5
  // 6-13: CDeviceDriver's.
  uint32_t Reset() override;              // 14
  uint32_t Standby(bool enter) override;  // 15
  // 16-21: CDeviceDriver's and CDeviceDriverPeripheral's.
  void PowerRailUpdate(const sPowerRailInfo* rails) override;  // 22
  // 23-24: CDeviceDriverPeripheral's.

  // Initialisation, register lists, link training, NVM, configurations, frequencies.
  virtual uint32_t InitSettingsSet(unsigned int settings) = 0;                         // 25
  virtual void sendSensorConfig(unsigned long count, const unsigned short* list);      // 26
  virtual uint32_t sendSensorConfigQueued(unsigned long count, unsigned short* list);  // 27
  virtual uint32_t FullLinkTraining();                                                 // 28
  virtual uint32_t FastLinkTraining();                                                 // 29
  virtual void RegisterListSearch(const sRegSearchEntry* entries, unsigned short count,
                                  const unsigned short* table, unsigned long tableCount,
                                  unsigned char* out, bool useDefaults);  // 30
  virtual uint32_t NVMDataGet(unsigned int offset, unsigned char* buffer, unsigned int length,
                              bool forceLoad);                                          // 31
  virtual void NVMDataLoadFromSensor(unsigned int offset, unsigned int length);         // 32
  virtual uint32_t ModuleInfoGet() = 0;                                                 // 33
  virtual uint32_t NumTestPatternsGet();                                                // 34
  virtual uint32_t ConfigSet(unsigned long config) = 0;                                 // 35
  virtual void ConfigUpdate(unsigned long config);                                      // 36
  virtual const sCImageSensorConfig* ConfigGet(unsigned long config) const = 0;         // 37
  virtual void ImageDataRegionGet(unsigned long config, q6isp::wire::sBTRect* region);  // 38
  virtual int CurrentConfigGet();                                                       // 39
  virtual int ChargePumpFreqCountGet();                                                 // 40
  virtual uint32_t ChargePumpFreqConfigSet(unsigned long index);                        // 41
  virtual uint32_t ChargePumpFreqGet(unsigned long index);                              // 42
  virtual uint32_t MipiFreqConfigSet(unsigned long index);                              // 43
  virtual uint32_t MipiFreqGet(unsigned long index);                                    // 44
  virtual uint64_t LpdpFreqGet(unsigned long index);                                    // 45
  virtual uint32_t PixFreqGet(unsigned long index);                                     // 46
  virtual uint32_t CurrAgileFreqArraySet(unsigned long index, unsigned int* frequencies,
                                         unsigned int count);  // 47

  // Frame rate, exposure and gain.
  virtual uint32_t FrameRateSet(unsigned short rate) = 0;  // 48
  virtual uint32_t AESettingsUpdate(uBTColorEntry16 analog, unsigned int exposure,
                                    uBTColorEntry16 digital);                                 // 49
  virtual uint32_t AnalogGainUpdate(uBTColorEntry16 gain) = 0;                                // 50
  virtual uint32_t AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second);            // 51
  virtual uint32_t DigitalGainUpdate(uBTColorEntry16 gain) = 0;                               // 52
  virtual uint32_t DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second);           // 53
  virtual void MainClockSet(unsigned int hz);                                                 // 54
  virtual uint64_t MainClockGet();                                                            // 55
  virtual uint32_t ExposureUpdateDelayGet();                                                  // 56
  virtual uint32_t GainUpdateDelayGet();                                                      // 57
  virtual uint32_t IsUpdateAllowed(eImageSensorUpdateType type, bool fallingSyncSeen);        // 58
  virtual uint32_t ExposureTimeUpdate(unsigned int microseconds);                             // 59
  virtual uint32_t FineIntegrationGet(unsigned int config) const;                             // 60
  virtual uint32_t coarseIntLinesMinGet(unsigned int config) const;                           // 61
  virtual uint32_t ExposureUpdate(unsigned int exposure) = 0;                                 // 62
  virtual uint32_t ExposureUpdate(unsigned int exposure, unsigned int second);                // 63
  virtual uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) = 0;  // 64
  virtual uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int readoutOffset,
                                            unsigned int exposure, unsigned int second);  // 65

  // Streaming.
  virtual uint32_t StreamingStartSimulate();  // 66
  virtual uint32_t StreamingStopSimulate();   // 67
  virtual uint32_t StreamingStart() = 0;      // 68
  virtual uint32_t StreamingStop() = 0;       // 69
  virtual uint32_t StreamingStart(unsigned int totalV, unsigned int exposure,
                                  unsigned int gain);                                       // 70
  virtual uint32_t StreamingStart(unsigned int, unsigned int, unsigned int, unsigned int);  // 71
  virtual uint32_t StreamingReservedA();                                                    // 72
  virtual uint32_t StreamingReservedB();                                                    // 73
  virtual void ContextSwitchStreamingSuspend();                                             // 74
  virtual void ContextSwitchStreamingResume();                                              // 75

  // Frame geometry and timing.
  virtual uint32_t OutputSizeSet(unsigned short width, unsigned short height) = 0;  // 76
  virtual uint32_t StartPositionSet(unsigned short x, unsigned short y) = 0;        // 77
  virtual uint32_t TotalVSizeSet(unsigned int lines) = 0;                           // 78
  virtual uint32_t TotalVSizeSet(unsigned int lines, unsigned int readoutOffset);   // 79
  virtual uint32_t TotalVSizeGet();                                                 // 80
  virtual uint32_t TotalHSizeGet();                                                 // 81
  virtual uint32_t TotalHSizeSPDGet() const;                                        // 82
  virtual uint32_t ExposureMarginGet();                                             // 83
  virtual uint32_t OffsetForSifrRDHeightGet() const;                                // 84
  virtual float LineTimeGet();                                                      // 85
  virtual float FrameTimeGet();                                                     // 86
  virtual float MinFrameTimeGet() const;                                            // 87
  virtual float ReadOutTimeGet() const;                                             // 88
  virtual uint32_t GetMinVSizeForBracketing();                                      // 89

  // Test pattern and flash output.
  virtual void TestPatternSet(unsigned int pattern, bool enable);        // 90
  virtual void FlashOutPulseConfig(float start, float length);           // 91
  virtual void FlashOutRequest(bool on);                                 // 92
  virtual void StrobeOutputSelect(eImageSensorStrobeOutputType output);  // 93
  virtual void FlashOutTrigger();                                        // 94

  // Register overrides, clocks, binning gain and temperature.
  virtual void CustomSettingsSet(unsigned short count, const unsigned short* registers,
                                 const unsigned char* values);          // 95
  virtual void CustomSettingsProgram();                                 // 96
  virtual void InputClockSet(unsigned int hz);                          // 97
  virtual uint32_t InverseBinningGainFactorSet(unsigned short factor);  // 98
  virtual uint32_t InverseBinningGainFactorGet();                       // 99
  virtual uint32_t InverseBinningGainFlagGet();                         // 100
  virtual float SensorTemperatureReadGet();                             // 101
  virtual float SensorTemperatureGet();                                 // 102
  /// The lens-control calibrations read the temperature while the sensor does not stream.
  void IdleTemperatureReadSet(bool allowed) { idleTemperatureAllowed = allowed ? 1 : 0; }
  /// The time-of-flight capability: true for the drivers on the time-of-flight base.
  bool TofCapableGet() const { return tofCapable != 0; }
  /// The pixel clock in Hz: exposure × 1,000,000 / clock is microseconds.
  [[nodiscard]] uint64_t PixelClockGet() const { return mainClock; }
  /// Whether the sensor changes its second readout's skip ratio on the fly.
  [[nodiscard]] bool SifrSkipChangeSupported() const { return sifrSkipChangeSupported != 0; }
  virtual void SensorAgileMipiTrigger();  // 103

  // Sensor information, latch points, context switch and defect table.
  virtual uint32_t InfoGet(sCImageSensorInfo* info) const = 0;               // 104
  virtual uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) = 0;  // 105
  virtual uint32_t ContextSwitchConfigGet(unsigned int config) const;        // 106
  virtual const sCImageSensorConfig* ContextSensorConfigGet(
      unsigned int config, eContextSwitchConfiguration context) const;  // 107
  virtual void ContextSwitch(unsigned int config);                      // 108
  virtual void StaticDefectTableGet(unsigned int config, sCImageSensorStaticDefecTableInfo* info,
                                    unsigned int* count, sCIspStaticDPCData* data) const;  // 109
  virtual uint32_t SensorAnalogGainQuery(unsigned short& gain) = 0;                        // 110
  virtual uint32_t SensorShutterValueQuery(unsigned int shutter);                          // 111
  virtual uint32_t SifrReadoutOffsetQuery(unsigned int lines);                             // 112
  virtual uint32_t SensorExtraVBGet();                                                     // 113

  // Per-module lens shading, black level and the context-switch decision.
  virtual void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                   unsigned short* version);                           // 114
  virtual void PerModuleLSCGet(unsigned char* table, unsigned char*, float*, float*);  // 115
  virtual void PerModuleComputeUniformLSCGridPos(unsigned char columns, unsigned char rows,
                                                 float x0, float x1, float y0, float y1, float* x,
                                                 float* y);  // 116
  virtual uint32_t LSCReservedGet();                         // 117
  virtual uint32_t BLCUpdateSuspend();                       // 118
  virtual uint32_t BLCUpdateResume();                        // 119
  virtual uint32_t BlackLevelClampEnable(bool enable);       // 120
  virtual uint32_t IsContextSwitchRequired(eContextSwitchConfiguration from,
                                           eContextSwitchConfiguration to,
                                           eContextSwitchConfiguration* next) const;  // 121
  virtual uint32_t IsStreamingGet();                                                  // 122

  // HDR, SIFR, pixel range, binning and exposure limits, non-image data.
  virtual void UpdateHdrWB(unsigned short first, unsigned short second);  // 123
  virtual uint32_t IsHDRConfiguration(unsigned int config);               // 124
  virtual uint32_t IsNonQudraConfiguration(unsigned int config);          // 125
  virtual uint32_t IsPhotoConfiguration(unsigned int config) const;       // 126
  virtual uint32_t UpdateHdrRatio(unsigned short ratio);                  // 127
  virtual uint32_t HDRUpdateDelayGet(unsigned short, unsigned short);     // 128
  virtual void HdrRatioActiveSet(unsigned short ratio);                   // 129
  virtual uint32_t HdrRatioGet();                                         // 130
  virtual uint32_t SIFRRatioGet();                                        // 131
  virtual void SifrSkipRatioSet(unsigned int ratio);                      // 132
  virtual uint32_t SifrReservedGet();                                     // 133
  virtual int SifrSkipRatioGet();                                         // 134
  virtual uint32_t SplitPDOnGet();                                        // 135
  virtual uint32_t PixelMaxValueGet(unsigned int config);                 // 136
  /// Fills `info` and answers its white level.
  virtual uint32_t HDRConfigGet(unsigned int config, unsigned int, sSensorHDRInfo* info);  // 137
  virtual void HDRConfigUpdate(unsigned int config);                                       // 138
  virtual uint32_t SetBinningMode(eImageSensorBinningType mode);                           // 139
  virtual void BinningModeSupportGet(unsigned int config, unsigned int* supported);        // 140
  virtual uint32_t getSensorSerialNumString();                                             // 141
  virtual uint32_t MinEITGet(unsigned int config);                                         // 142
  virtual uint32_t MaxIntegrationTimeGet(unsigned int config);                             // 143
  virtual uint32_t NonImageDataReservedGet();                                              // 144
  virtual uint32_t NonImageDataMaxSizeGet(unsigned int config) const;                      // 145

  // Stream information, thumbnails, focus pixels and module calibration data.
  virtual void StreamInfoSet(unsigned int index);                     // 146
  virtual const StreamInfo* StreamInfoGet(unsigned int index) const;  // 147
  virtual void ThumbnailSet(unsigned long, unsigned long);            // 148
  virtual void ThumbnailGet(unsigned int config, unsigned int*, unsigned int*, unsigned long*,
                            unsigned long*);                             // 149
  virtual void ThumbnailEnable(eImageSensorDataType type, bool enable);  // 150
  virtual uint32_t FocusPixelMaxCountGet(bool) const;                    // 151
  virtual uint32_t OisCalDataGet(q6isp::sOisCalData* record);            // 152
  virtual uint32_t ApsCalDataGet(q6isp::sApsCalData* record);            // 153
  virtual uint32_t UpdateApsCalData(eLensApsCalibrationSource source);   // 154
  virtual uint32_t DistCalDataGet(q6isp::sDistortionCalData* record);    // 155
  virtual uint32_t ExtBaseCalDataGet(q6isp::sExtBaseCalData* record);    // 156
  virtual uint32_t DacFromPFL();                                         // 157
  virtual uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* record);    // 158
  virtual uint32_t OisCalFudgeFactorSet(float factor);                   // 159

  // Phase detection, side band, embedded data, link training, custom configurations, module
  // storage and black level.
  virtual void PDAFInfoGet(unsigned int config, PDAF::Sensor* sensor) const;  // 160
  virtual uint64_t PDPPresetGet(unsigned int config) const;                   // 161
  virtual uint32_t ConfigBinningModeGet(unsigned int config);                 // 162
  virtual void SidebandDisable(unsigned int disable);                         // 163
  virtual uint32_t GetEmbDataHdrSize(unsigned int config);                    // 164
  virtual uint32_t EmbDataReservedGetA();                                     // 165
  virtual uint32_t EmbDataReservedGetB();                                     // 166
  virtual uint32_t LpdpLinkTraining();                                        // 167
  virtual int CreateNewConfig(unsigned char, unsigned short, unsigned short, unsigned short,
                              unsigned short);  // 168
  virtual void NVStorageInit(CNVStorageSerialNumber* serial, CNVStorageColorCal* color,
                             CNVStorageLscCal* lsc, CNVStorageDpc* dpc);  // 169
  virtual void ReadBlackLevel(int* sample, int* second, bool uniform, bool perChannel,
                              bool full);                                      // 170
  virtual void ReadEVMBlackLevel(int* sample, bool uniform, bool perChannel);  // 171

  // Synchronisation, interface identity, frame skipping, read-out window, simulated core.
  virtual void SetSyncMode(eImageSensorMultiSync mode);          // 172
  virtual eImageSensorMultiSync SyncModeGet();                   // 173
  virtual void SyncConfigSet(unsigned int setting);              // 174
  virtual void SyncFlagSet(bool flag);                           // 175
  virtual uint32_t InterfaceType() const;                        // 176
  virtual int GetLPDPChannelAssignment(int position);            // 177
  virtual uint32_t GetProjectID();                               // 178
  virtual uint32_t GetProjectVer();                              // 179
  virtual void FrameSkipIntervalSet(unsigned int interval);      // 180
  virtual uint32_t GetCITLossForSPD(unsigned int config) const;  // 181
  virtual void ReadOutSizeSet(bool enable, unsigned short x0, unsigned short x1, unsigned short y0,
                              unsigned short y1, bool strip);                                 // 182
  virtual uint32_t ReadOutReservedGet();                                                      // 183
  virtual void ReadOutOffsetGet(unsigned short* x, unsigned short* y, unsigned long config);  // 184
  virtual void AttachSema(long frameStart, long verticalSync, long dmaDone);                  // 185
  virtual uint32_t SensorHsOutputLevelSet(unsigned short level);                              // 186
  virtual uint32_t ValidateConfig();                                                          // 187
  virtual void CalTripletGet(unsigned int* a, unsigned int* b, unsigned int* c);              // 188

  // Secure boot: the drivers that need it supply it.
  virtual uint32_t SecureBootSeqSet(void* sequence, unsigned int bytes);  // 189
  virtual uint32_t EmbeddedDataSet(eImageSensorEmbeddedDataType type, void* data,
                                   unsigned int bytes);                                       // 190
  virtual uint32_t ModuleRecordWordGet();                                                     // 191
  virtual uint32_t SecureBootReservedA();                                                     // 192
  virtual uint32_t PublicKeyGet(unsigned char*, unsigned int, unsigned char*, unsigned int);  // 193
  virtual uint32_t PublicKeySet(unsigned char*, unsigned int, unsigned long long, unsigned char*,
                                unsigned int);  // 194
  virtual uint32_t IsBootRequired();            // 195
  virtual uint32_t SecureBootReservedB();       // 196
  virtual uint32_t Boot();                      // 197

  // Optics, SIFR binning, frame count, module summary, crop, quiet time, fixed-pattern data,
  // split phase detection, power device.
  virtual void OpticalCenterGet(short* x, short* y);                              // 198
  virtual uint32_t IsSifrOnGet(unsigned long config) const;                       // 199
  virtual uint32_t SifrBinningFactorGet(unsigned long config);                    // 200
  virtual int GetFrameCount();                                                    // 201
  virtual void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d);  // 202
  virtual void SensorDigitalCropGet(unsigned short* x, unsigned short* y);        // 203
  virtual uint32_t FrameSizeQuery(unsigned int lines, bool up) const;             // 204
  virtual void UpdateQuietTime();                                                 // 205
  virtual uint32_t FPDCGet(sCIspCmdChSensorFPDCGet* record);                      // 206
  /// Null for a sensor without split phase detection.
  virtual const sSensorSplitPDConfig* GetSplitPDConfig();  // 207
  virtual uint32_t SplitPDCropSet(unsigned short x, unsigned short y, unsigned short width,
                                  unsigned short height);        // 208
  virtual int SplitPDEnable(bool enable);                        // 209
  virtual int SplitPDLumiOutEnable(bool enable);                 // 210
  virtual void SplitPDLineTimeUpdate(bool on);                   // 211
  virtual uint32_t ConfigSplitPDSupported(unsigned int config);  // 212
  virtual void PowerDeviceIdSet(unsigned long id);               // 213
  virtual uint64_t PowerDeviceIdGet();                           // 214
  virtual float GetFixedPinHoleFocalLength(bool& fixed);         // 215
  virtual uint32_t IsReadOutWindowSupported();                   // 216
  virtual uint32_t ReservedLastGet();                            // 217
  /// The module's status LED; none on every sensor of this system.
  virtual CStatusLED* StatusLEDGet();  // 218

  /// Appends one event; never blocks, never fails.
  void EventLog(evtType type, unsigned long long value, unsigned int value2);
  /// Prints the last events logged, oldest first.
  void EventDump() const;
  /// The CRC-8 of the module records: see ComputeCRC8 in crc8.h.
  static uint8_t ComputeCRC8(const unsigned char* data, unsigned long length,
                             unsigned char polynomial);
  /// 0, or 1 when `index` is not below the pixel-frequency setting count.
  uint32_t PixFreqConfigSet(unsigned long index);
  /// 1 when the module device data came with the sensor.
  uint32_t IsExternalNVMDataLoaded(unsigned int, unsigned int) const;

  uint32_t EventCounterGet() const { return eventCounter; }
  /// The sensor times its updates against the vertical-blank margin: a driven sensor does, a
  /// simulated one has no blank to time against.
  bool VBlankMarginEnabled() const { return fake == 0; }
  /// 1 when the update timing counts from the rising sync over the whole frame length.
  uint32_t FrameStartTimingGet() const { return frameStartTiming; }
  // The frequency settings of the link: how many each table holds and which one is selected.
  [[nodiscard]] uint32_t MipiFreqCountGet() const {
    return mipi.count > 0 ? static_cast<uint32_t>(mipi.count) : 0;
  }
  [[nodiscard]] uint32_t MipiFreqSelectedGet() const { return mipi.selected; }
  [[nodiscard]] uint32_t PixFreqSelectedGet() const { return pixelFrequency.selected; }
  [[nodiscard]] uint32_t ChargePumpFreqSelectedGet() const { return chargePump.selected; }
  [[nodiscard]] uint32_t AgileFreqCountGet() const {
    return agile.count > 0 ? static_cast<uint32_t>(agile.count) : 0;
  }
  [[nodiscard]] uint32_t AgileFreqSelectedGet() const { return agile.selected; }
  /// Whether the sensor sends a split phase-detection stream, and its bytes a frame.
  [[nodiscard]] bool SplitPDOutputGet() const { return splitPDOutput != 0; }
  [[nodiscard]] uint32_t SplitPDDataSizeGet() const { return splitPDDataSize; }
  const sCImageSensorModuleInfo& ModuleRecordGet() const { return *moduleRecord; }
  /// The module is synchronised for factory focus: lens control re-applies a position after a
  /// run-mode change.
  [[nodiscard]] bool FactoryAFSyncGet() const { return factoryAfSync != 0; }
  void FactoryAFSyncSet(bool on) { factoryAfSync = on ? 1 : 0; }

 protected:
  /// A count of settings and the selected one.
  struct Selection {
    int16_t count;
    uint16_t selected;
    [[nodiscard]] bool Select(unsigned long index);
  };
  /// The configuration record, or null when there is none or it is out of the driver's table.
  const sCImageSensorConfig* CurrentConfig() const;
  /// `config` of 0xFFFFFFFF or more stands for the current configuration.
  const sCImageSensorConfig* ConfigOrCurrent(unsigned long config) const;

 private:
  /// NVStorageInit's steps, from sections that validated.
  void TakeIdentity(CNVStorageSerialNumber& serial);
  void TakeColorCalibration(CNVStorageColorCal& color);

 protected:
  Event* eventRing = nullptr;
  uint32_t eventCounter = 0;
  uint32_t eventCapacity = kEventCapacity;
  const sSensorModuleDeviceData* moduleDeviceData;
  CImageSensorDummyCore* simulatedCore = nullptr;
  uint8_t addressByte = 0;
  uint64_t mainClock = 0;  ///< Hz.
  uint16_t i2cAddress;
  uint16_t totalH = 0;  ///< Main-clock cycles a line.
  uint32_t totalV = 0;  ///< Lines a frame.
  uint16_t exposureMargin = 0;
  uint64_t quietTime = 0;
  int16_t currentConfig = -1;
  Selection mipi{.count = 1, .selected = 0};
  Selection pixelFrequency{.count = 0, .selected = 0};
  Selection chargePump{.count = 0, .selected = 0};
  Selection agile{.count = 1, .selected = 0};
  uint16_t previousAgile = 0;
  uint16_t inverseBinningGainFactor = kUnity;
  uint32_t inputClock = 0;
  uint32_t inverseBinningGainFlag = 1;
  uint8_t nvmLoaded = 0;
  uint32_t testPatternCount = 0;
  sCImageSensorModuleInfo* moduleRecord = nullptr;
  uint16_t overrideCount = 0;
  uint8_t overrideValues[kMaxOverrides] = {};
  uint16_t overrideRegisters[kMaxOverrides] = {};
  uint32_t calibrationValues[3] = {};
  int16_t temperature = -1;  ///< °C.
  float floatTemperature = 0.0F;
  uint8_t streaming = 0;
  /// Set by the lens-control calibration: the temperature is read while the sensor does not
  /// stream too.
  uint8_t idleTemperatureAllowed = 0;
  uint16_t gainState = 0;
  float lineTime = 0.0F;  ///< µs a line.
  uint8_t distortionDataFlag = 0;
  CNVStorageLscCal* lscSection = nullptr;
  uint32_t hdrWhiteBalance = 0;
  uint16_t requestedHdrRatio = kUnity;
  uint16_t activeHdrRatio = kUnity;
  uint64_t ownedListCount = 0;
  uint8_t* ownedList = nullptr;  ///< From new[].
  StreamInfo streamInfo = {.entries = {{.enabled = 1}}};
  uint8_t driverByte = 0;
  eImageSensorMultiSync syncMode = kSyncFreeRunning;
  uint32_t syncSetting = 0;
  uint8_t syncFlag = 0;
  uint16_t hsOutputLevel = 0xFFFF;  ///< Not set.
  uint8_t fake;
  uint8_t sifrSkipState = 0;
  int32_t sifrSkipValue = -1;
  uint8_t moduleInfoState = 0xFF;
  uint32_t moduleInfoWord = 0;
  uint8_t powerRails[20];  ///< sPowerRailInfo, all 0xFF until PowerRailUpdate.
  uint64_t powerDeviceId = ~uint64_t{0};
  uint8_t linkFlag = 1;
  uint8_t fastLink = 0;  ///< LpdpLinkTraining takes the fast training while set.
  /// What a driver's module information says of its readout: two-exposure modes exist, the
  /// lines their readout interleaves, and the byte offset of the shading grid in module memory.
  uint8_t hdrCapable = 0;
  uint8_t lineInterleaveCount = 0;
  uint16_t lensShadingOffset = 0;
  /// Set by the time-of-flight base: the driver is a CTOFSensor.
  uint8_t tofCapable = 0;
  /// Set by a driver whose sensor changes its second readout's skip ratio on the fly.
  uint8_t sifrSkipChangeSupported = 0;
  /// Set by a driver whose updates count from the rising sync (FrameStartTimingGet).
  uint8_t frameStartTiming = 0;
  /// Set by a driver with split phase detection: a split-PD stream exists, and its bytes a frame.
  uint8_t splitPDOutput = 0;
  uint32_t splitPDDataSize = 0;
  /// Two 16-bit words a driver of the IMX343 family sets at construction and carries unchanged.
  uint16_t constantWords[2] = {};

 private:
  uint8_t factoryAfSync = 0;
};
