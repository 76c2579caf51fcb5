// The IMX303 sensor: eight modes on two silicon revisions (revision code 1 is the first
// engineering sample, "ES1"; every other code is the production part), an LPDP output link whose
// auxiliary channel the chip bridges, and a 4,096-byte module memory that the driver decodes
// itself into the stabiliser, focus, distortion, shading and defect data.
//
// It is created only by the simulated-sensor probe, on the dummy bus with a simulation core; every
// register sequence still goes out as on a real bus. One class, one file a concern:
// imx303_device.cpp (creation, power, modes, initialisation), imx303_exposure.cpp (the per-frame
// path, readout window, thumbnails, sync), imx303_functions.cpp (patterns, flash, temperature,
// black level, output level and patch), imx303_link.cpp (auxiliary channel, training, agile
// rate, channel assignment), imx303_nvm.cpp (module memory and module information),
// imx303_calibration.cpp (field converters and records), imx303_defects.cpp (defects, shading),
// imx303_debug.cpp (debug levels and printers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/LpdpCommon/link_test_patterns.h"
#include "q6isp/drivers/SENSOR/LpdpCommon/sensor_registers.h"
#include "q6isp/drivers/SENSOR/defect_positions.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

/// One field of the module memory and where its conversion lands in a record.
struct sNvmDataMap {
  uint32_t source;       ///< Offset in the module memory.
  uint32_t size;         ///< Bytes: 1, 2, 4, 6 or 8.
  uint32_t destination;  ///< Byte offset in the record.
  uint32_t kind;         ///< sNvmDataMap::Kind.
  uint32_t integerBits;
  uint32_t fractionBits;
  uint32_t shift;
  float scale;
  float offset;

  enum Kind : uint32_t {
    kInteger = 0,
    kAS = 1,  ///< Sign bit above the integer and fraction fields.
    kQS = 2,  ///< Two's complement.
    kA = 3,   ///< Unsigned.
    kQSDouble = 4,
    kASDouble = 5,
  };
};
static_assert(sizeof(sNvmDataMap) == 36);

class CImageSensorIMX303 : public CImageSensor {
 public:
  static constexpr uint32_t kModes = 8;
  static constexpr uint32_t kNvmBytes = 4096;
  static constexpr uint32_t kAgileRates = 8;
  static constexpr uint32_t kDefectCapacity = 308;
  static constexpr uint32_t kLscBytes = 660;
  /// What the module information reports of the readout to the base.
  static constexpr uint8_t kLineInterleave = 8;
  static constexpr uint16_t kLscOffset = 96;
  /// Bytes of the records as the lens and stabiliser code lay them out.
  static constexpr size_t kOisBytes = 304;
  static constexpr size_t kApsBytes = 2048;
  static constexpr size_t kDistortionBytes = 1764;
  static constexpr size_t kReadoutWords = 10;

  /// The readout window of a mode: full-array columns and rows and the digital crops.
  struct ReadoutWindow {
    uint16_t columnStart, columnEnd, rowStart, rowEnd, columnCrop, rowCrop;
  };

  static CImageSensor* IsFakeAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sSensorModuleDeviceData* module, unsigned char position,
                                      unsigned int id);

  CImageSensorIMX303(const char* name, CObject* parent, CSMBusController* controller,
                     const sSensorModuleDeviceData* module, bool simulated);
  ~CImageSensorIMX303() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  int DbgLevelSet(int level) override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t FullLinkTraining() override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int size) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int frameLength, unsigned int exposure) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t StreamingStart(unsigned int frameLength, unsigned int exposure,
                          unsigned int gain) override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  void FlashOutRequest(bool on) override;
  uint32_t InverseBinningGainFactorSet(unsigned short factor) override;
  float SensorTemperatureReadGet() override;
  void SensorAgileMipiTrigger() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  void StaticDefectTableGet(unsigned int mode, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  uint32_t SensorShutterValueQuery(unsigned int shutter) override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t BlackLevelClampEnable(bool enable) override;
  void UpdateHdrWB(unsigned short red, unsigned short blue) override;
  uint32_t IsHDRConfiguration(unsigned int mode) override;
  uint32_t IsPhotoConfiguration(unsigned int mode) const override;
  uint32_t SIFRRatioGet() override;
  uint32_t HDRConfigGet(unsigned int mode, unsigned int, sSensorHDRInfo* info) override;
  uint32_t SetBinningMode(eImageSensorBinningType type) override;
  void BinningModeSupportGet(unsigned int mode, unsigned int* supported) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t NonImageDataMaxSizeGet(unsigned int type) const override;
  const StreamInfo* StreamInfoGet(unsigned int type) const override;
  void ThumbnailSet(unsigned long decimationX, unsigned long decimationY) override;
  void ThumbnailGet(unsigned int type, unsigned int* decimationX, unsigned int* decimationY,
                    unsigned long* width, unsigned long* height) override;
  void ThumbnailEnable(eImageSensorDataType type, bool enable) override;
  uint32_t OisCalDataGet(q6isp::sOisCalData* record) override;
  uint32_t ApsCalDataGet(q6isp::sApsCalData* record) override;
  uint32_t DistCalDataGet(q6isp::sDistortionCalData* record) override;
  uint32_t ExtBaseCalDataGet(q6isp::sExtBaseCalData* record) override;
  uint32_t OisCalFudgeFactorSet(float factor) override;
  void ReadBlackLevel(int* blc, int* extra, bool total, bool channels, bool second) override;
  uint32_t InterfaceType() const override;
  int GetLPDPChannelAssignment(int channel) override;
  uint32_t GetProjectID() override;
  uint32_t GetProjectVer() override;
  void ReadOutSizeSet(bool window, unsigned short, unsigned short, unsigned short rowStart,
                      unsigned short rowEnd, bool fixedOffset) override;
  uint32_t SensorHsOutputLevelSet(unsigned short millivolts) override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;

  // The chip's own operations.
  uint32_t RegOneByteUpdate(uint16_t reg, uint8_t value);
  uint32_t RegOneWordUpdate(uint16_t reg, uint16_t value);
  void MultiDeviceSyncConfig();
  int LPDPAuxWrite(uint32_t dpcdAddress, uint8_t length, const uint8_t* data);
  int LPDPAuxRead(uint32_t dpcdAddress, uint8_t length, uint8_t* data);
  void UpdateLpdpOutPatch();
  void GetRegisterValues(uint16_t* out);
  void ModuleInfoGetQM();
  uint32_t LoadDefectTable();
  void ShowDistortionData() const;
  void ShowExtBaseData() const;
  void DumpDistortionC4(const void* block, int chartDistance, bool qm) const;
  void DumpDistortionC3(const void* block, int chartDistance, bool qm) const;

  /// Converts the fields of `map` from the module memory into `record`.
  void ParseDataByMap(void* record, const sNvmDataMap* map, int count) const;
  static float ConvertQS(uint32_t value, uint32_t integerBits, uint32_t fractionBits,
                         uint32_t shift);
  static float ConvertAS(uint32_t value, uint32_t integerBits, uint32_t fractionBits, float scale,
                         float offset);
  static int32_t ConvertWord(uint32_t high, uint32_t highBits, uint32_t low, uint32_t lowBits);

  uint8_t RevisionCode() const { return revisionCode; }
  bool IsEs1() const { return revisionCode == kRevisionEs1; }
  uint32_t AgileRates() const { return static_cast<uint32_t>(agile.count); }
  const uint8_t* NvmImage() const { return nvm; }
  const sensor_kit::CDefectPositionList& Defects() const { return defects; }
  const uint16_t* FocusEndPoints() const { return focusEndPoints; }
  const int16_t* FocusRangeWords() const { return focusRange; }
  const char* SerialText() const { return serialNumber; }
  uint16_t OutputLevel() const { return outputLevel; }
  uint32_t CurrentPattern() const { return patterns.Current(); }
  const uint16_t* ReadoutRegisters() const { return readoutRegisters; }
  const uint8_t* DistortionRecord() const { return distortion; }

  static inline CImageSensorIMX303* instance = nullptr;

 private:
  static constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX303";
  static constexpr uint8_t kRevisionEs1 = 1;
  static constexpr uint16_t kNoGainCode = 0xFFFF;
  static constexpr uint16_t kNoWindow = 0xFFFF;

  /// The eight values of the agile link-rate sequence as last computed.
  struct AgileRegisters {
    uint16_t control = 0x0210;  ///< 0x0551 low byte, 0x0567 high byte.
    uint8_t byte564 = 0x3E;
    uint16_t wordA = 1000;
    uint16_t wordB = 1000;
    uint8_t lineCount = 0x18;
    uint8_t start = 1;
    uint8_t enable = 1;
  };

  /// The stabiliser values as the module memory gives them.
  struct OisValues {
    uint8_t actuatorBit = 0;
    uint8_t present = 0;
    float hallToAngle = 0.0F;
    uint16_t typeWords[2] = {};
    int32_t gainX = 0, gainY = 0;
    int32_t crossX = 0, crossY = 0;
    uint16_t hallBias[2] = {};
    float angles[4] = {};  ///< Radians.
    int32_t hallOffsetX = 0, hallOffsetY = 0;
    uint16_t focusWord = 0;
    uint16_t focusFlag = 0;
    int32_t endStops[4] = {};  ///< X+, X-, Y+, Y-.
    uint32_t controller = 0;
    uint8_t moduleByte = 0;
  };

  const sCImageSensorConfig* ModeRow(unsigned long mode) const;
  const ReadoutWindow* WindowRow(unsigned long mode) const;
  uint32_t ReadoutWindows() const;
  bool ModeValid(unsigned long mode) const { return mode < kModes; }
  bool HdrMode(unsigned long mode) const;
  /// Lines of the usable frame: half the frame length in production mode 7.
  uint32_t UsableFrame(uint32_t frameLength) const;
  uint16_t CoarseLines(unsigned int exposure, uint32_t usable) const;
  void QueueShortExposure(uint16_t coarse);
  void SendInitialTables(unsigned int mode);
  void ReadReadoutReferences();
  uint8_t SwingCode() const;
  /// The line time of `row`, µs; 0 for a row without a pixel clock.
  static float LineTimeOf(const sCImageSensorConfig& row);
  /// Stores the agile line count for link-rate `code`; false, with nothing stored, when the code
  /// or the line time is zero.
  [[nodiscard]] bool AgileLineCount(uint32_t code);
  void QueueAgileRegisters();
  uint32_t AgileCode() const;
  uint32_t OverrideChange(unsigned long code);
  void ReadNvmPages(unsigned int size, bool eccOff);
  void ReadNvmRange(unsigned int offset, unsigned int size);
  bool SelectNvmPage(unsigned int page);
  void FillModuleRecord();
  void LoadFocusEndPoints();
  void LoadFocusRange();
  void OisCalDataLoadFromNVM();
  void ApsCalDataLoadFromNVM();
  void DistortionCalDataLoadFromNVM();
  void PostDistortionCaldataLoad();
  bool AddDefect(int row, int column);
  bool DefectWindowOf(unsigned int mode, sensor_kit::DefectWindow* out) const;
  void OisEndStops();
  void WriteOisRecord(void* record) const;
  void WriteApsRecord(void* record) const;
  void WriteDistortionRecord(void* record) const;
  void PrintFocusSummary() const;
  uint32_t LayoutByte() const { return nvm[4]; }
  float OisFudgeFactor() const;

  SensorRegisters regs{busController, i2cAddress};
  LinkTestPatterns patterns{regs, {.reg = 0x0601, .value = 2, .word = false}};
  uint8_t* nvm = nullptr;
  uint8_t* ois = nullptr;                ///< The stabiliser record's bytes.
  uint8_t* aps = nullptr;                ///< The focus-actuator record's bytes.
  uint8_t* distortion = nullptr;         ///< The distortion record's bytes.
  uint16_t* readoutRegisters = nullptr;  ///< 8 modes x 10 words.
  sensor_kit::CDefectPositionList defects;
  mutable sensor_kit::CPackedDefectBuffer packedTable;
  OisValues oisValues;
  uint16_t focusEndPoints[4] = {};  ///< INFD+, MCUP+, pINFD, pMCUP: 11-bit DAC codes.
  int16_t focusRange[3] = {};
  char serialNumber[18] = {};
  uint8_t revisionCode = 0;
  uint8_t identityByte = 0;
  uint8_t hdr = 0;
  uint16_t hdrRatio = 0x0800;
  uint16_t hdrActualRatio = 0x0800;
  uint16_t lastGainCode = kNoGainCode;
  uint32_t syncDelay = 40;
  uint8_t thumbnailX = 16;
  uint8_t thumbnailY = 12;
  uint32_t agileCountdown = 0;
  uint32_t overrideCode = 0;
  AgileRegisters agileRegs;
  uint16_t outputLevel = 400;
  uint32_t readoutReference = 0;
  uint32_t readoutHeight = 0;
  uint16_t lastWindowStart = kNoWindow;
  uint16_t lastWindowEnd = kNoWindow;
  float oisFudge = 1.0F;
  uint8_t binningGainMode = 1;
};
