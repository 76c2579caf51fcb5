// The IMX343 image sensor and the base of its family (the IMX343A and the later chips derive from
// it). One class over several files, one a concern: probe and power (imx343_device.cpp), register
// programming and the link (imx343_registers.cpp, imx343_link.cpp), exposure and geometry
// (imx343_exposure.cpp, imx343_geometry.cpp), module data (imx343_module.cpp, imx343_ois.cpp) and
// defects, black level and test features (imx343_defects.cpp, imx343_features.cpp).
//
// Slots: the base's 217 in its order, then ComputeQuietTime and UpdateSifrQuietTime, then the
// table accessors (mode table, read-out windows, mode count) through which every base algorithm
// reads its mode and read-out window, so a descendant's tables apply everywhere.
//
// Units: exposure in pixel clocks, lines a frame, gains 8.8 (256 = 1.0), times in µs.
// Everything runs on the owning capture filter's task; the driver has no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"
#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

class CNVMParserV1;
class CNVMParserDualCamera;
namespace PDAF {
struct SensorDescr;
struct SensorUnit;
}  // namespace PDAF
struct sDualColorReCalData;

class CImageSensorIMX343 : public CImageSensor {
 public:
  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  static constexpr uint32_t kTimeout = 0x7FFF'FFFF;
  static constexpr uint32_t kMaxCoarseLines = 0x3FFFE;
  static constexpr uint32_t kMaskUnbinned = 0x3FFFE;
  static constexpr uint32_t kMaskBinned = 0x3FFFC;
  static constexpr uint16_t kMarginUnbinned = 14;
  static constexpr uint16_t kMarginBinned = 24;
  static constexpr size_t kMaxDefects = 500;
  static constexpr size_t kSnapshotWords = imx343::kModes * imx343::kSnapshotValues;
  static constexpr uint16_t kNoGainCode = 0xFFFF;

  /// The last constructed driver of the family.
  static CImageSensorIMX343* instance;

  /// Probes the IMX343 at 0x10: a new, powered driver, or null with the rails off again.
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char ignored,
                                  unsigned long position);
  /// The sensor's NVM answers a page load.
  static bool NVMDataAccessible(unsigned short address, CSMBusController* bus);
  static void PowerOnSequence(const sPowerRailInfo* info);
  static void PowerOffSequence(const sPowerRailInfo* info);

  CImageSensorIMX343(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module, bool fake);
  ~CImageSensorIMX343() override;

  // Device and power (imx343_device.cpp).
  int DbgLevelSet(int level) override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;
  uint32_t InterfaceType() const override;
  uint32_t SifrReservedGet() override;

  // Register programming, modes and the link (imx343_registers.cpp, imx343_link.cpp).
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t FullLinkTraining() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t MipiFreqConfigSet(unsigned long arg) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t StreamingStart(unsigned int totalV, unsigned int exposure, unsigned int gain) override;
  uint32_t StreamingStart(unsigned int totalV, unsigned int exposure, unsigned int gain,
                          unsigned int sifrExposure) override;
  void FlashOutPulseConfig(float delay, float width) override;
  void FlashOutRequest(bool on) override;
  void FlashOutTrigger() override;
  uint32_t SensorHsOutputLevelSet(unsigned short mV) override;

  // Exposure, gain and frame timing (imx343_exposure.cpp).
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 sifr) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 sifr) override;
  uint32_t coarseIntLinesMinGet(unsigned int mode) const override;
  uint32_t ExposureUpdate(unsigned int t) override;
  uint32_t ExposureUpdate(unsigned int t, unsigned int tSifr) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int t) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int sifrTotalV, unsigned int t,
                                    unsigned int tSifr) override;
  uint32_t TotalVSizeSet(unsigned int totalV) override;
  uint32_t TotalVSizeSet(unsigned int totalV, unsigned int sifrTotalV) override;
  uint32_t GetMinVSizeForBracketing() override;
  uint32_t InverseBinningGainFactorSet(unsigned short factor) override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  uint32_t SensorShutterValueQuery(unsigned int t) override;
  uint32_t SifrReadoutOffsetQuery(unsigned int lines) override;
  uint32_t MinEITGet(unsigned int mode) override;
  uint32_t MaxIntegrationTimeGet(unsigned int mode) override;
  uint32_t FrameSizeQuery(unsigned int lines, bool roundUp) const override;

  // Geometry, thumbnails, HDR and SIFR (imx343_geometry.cpp).
  void ImageDataRegionGet(unsigned long mode, q6isp::wire::sBTRect* rect) override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t OffsetForSifrRDHeightGet() const override;
  void ReadOutSizeSet(bool useGiven, unsigned short x0, unsigned short x1, unsigned short yStart,
                      unsigned short yEnd, bool flag) override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  void FrameSkipIntervalSet(unsigned int interval) override;
  const StreamInfo* StreamInfoGet(unsigned int kind) const override;
  void ThumbnailSet(unsigned long hDiv, unsigned long vDiv) override;
  void ThumbnailGet(unsigned int, unsigned int* hDiv, unsigned int* vDiv, unsigned long* width,
                    unsigned long* height) override;
  void ThumbnailEnable(eImageSensorDataType kind, bool on) override;
  uint32_t NonImageDataMaxSizeGet(unsigned int mode) const override;
  void UpdateHdrWB(unsigned short r, unsigned short b) override;
  uint32_t IsHDRConfiguration(unsigned int mode) override;
  uint32_t IsPhotoConfiguration(unsigned int mode) const override;
  uint32_t UpdateHdrRatio(unsigned short ratio) override;
  uint32_t SIFRRatioGet() override;
  void SifrSkipRatioSet(unsigned int ratio) override;
  int SifrSkipRatioGet() override;
  uint32_t HDRConfigGet(unsigned int mode, unsigned int level, sSensorHDRInfo* info) override;
  uint32_t SetBinningMode(eImageSensorBinningType type) override;
  void BinningModeSupportGet(unsigned int mode, unsigned int* out) override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;

  // Module data and calibration (imx343_module.cpp, imx343_ois.cpp).
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x, float* y) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t FocusPixelMaxCountGet(bool binned) const override;
  uint32_t OisCalDataGet(q6isp::sOisCalData* out) override;
  uint32_t ApsCalDataGet(q6isp::sApsCalData* out) override;
  uint32_t UpdateApsCalData(eLensApsCalibrationSource source) override;
  uint32_t DistCalDataGet(q6isp::sDistortionCalData* out) override;
  uint32_t ExtBaseCalDataGet(q6isp::sExtBaseCalData* out) override;
  uint32_t DacFromPFL() override;
  uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* in) override;
  uint32_t OisCalFudgeFactorSet(float factor) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  uint32_t GetProjectID() override;
  uint32_t GetProjectVer() override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* c) override;
  uint32_t FPDCGet(sCIspCmdChSensorFPDCGet* out) override;

  // Defects, black level, temperature, test patterns (imx343_defects.cpp, imx343_features.cpp).
  void TestPatternSet(unsigned int pattern, bool on) override;
  float SensorTemperatureReadGet() override;
  void StaticDefectTableGet(unsigned int mode, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t BlackLevelClampEnable(bool on) override;
  void ReadBlackLevel(int* main, int* sifr, bool total, bool colours, bool withSifr) override;
  void ReadEVMBlackLevel(int* out, bool total, bool colours) override;

  // Appended slots.
  virtual uint32_t ComputeQuietTime(unsigned int lines, bool flag);
  virtual void UpdateSifrQuietTime();
  /// The mode table that the generation and pixel-frequency index choose.
  virtual const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const;
  virtual const imx343::ReadoutWindow* ReadoutWindowTable() const;
  /// The modes of the tables above (a descendant with more modes answers its own count).
  virtual size_t ModeCount() const { return imx343::kModes; }

  // Register helpers shared by the family: immediate and queued writes, each logged as an
  // "I2C_Write" event.
  uint32_t RegOneByteUpdate(uint16_t reg, uint8_t value, uint32_t timeout = kTimeout);
  uint32_t RegOneWordUpdate(uint16_t reg, uint16_t value, uint32_t timeout = kTimeout);
  uint32_t OneByteUpdateQueue(uint16_t reg, uint8_t value, uint32_t timeout = kTimeout);
  uint32_t OneWordUpdateQueue(uint16_t reg, uint16_t value, uint32_t timeout = kTimeout);
  uint32_t TripleBytesUpdateQueue(uint16_t reg, uint32_t value, uint32_t timeout = kTimeout);
  void sendInit(unsigned long count, const imx343::RegPair* list);
  void SetHSOutputReg(uint16_t mV);
  int LPDPAuxRead(uint32_t address, uint8_t length, uint8_t* out);
  void FlashHiPeriod1Line();
  void MultiDeviceSyncConfig();
  void GetRegisterValues(uint16_t* out);

  // Module data helpers.
  uint32_t NVMReadByteFromSensor(uint32_t address, uint8_t* out);
  void ModuleInfoGet_New();
  void ModuleInfoGet_Old();
  /// Decodes the module's focus-pixel calibration into the phase-detection unit.
  void DecodeFocusUnit();
  void ModuleInfoGetKA();
  void OisCalDataLoadFromNVM();
  void ApsCalDataLoadFromNVM();
  uint32_t ParserSysCfgFromBootArg(unsigned int index);
  static float ConvertQS(uint32_t value, int intBits, int fracBits, int shift);
  static float ConvertAS(uint32_t value, int intBits, int fracBits, float scale, float offset);
  static int32_t ConvertWord(uint32_t high, int highBits, uint32_t low16, int lowBits);

  // Defects.
  void LoadDefectTable(uint16_t a, uint16_t b, uint16_t columnMargin, uint16_t rowMargin);
  uint32_t GetNBitsFromNVM(unsigned int bits, bool first, uint32_t startByte, unsigned int startBit,
                           uint32_t a);

  // Read-only views for the family and its tests.
  uint8_t GenerationGet() const { return generation; }
  bool NewLayoutGet() const { return newLayout != 0; }
  const sensor_kit::CDefectPositionList& DefectListGet() const { return defects; }
  uint16_t HsOutputVoltageGet() const { return sensorHsOutputVoltage; }
  uint32_t FrameLengthGet() const { return totalV; }
  uint32_t SifrFrameLengthGet() const { return sifrFrameLength; }

 protected:
  /// The current mode's record from ConfigTable, or mode 0's for a negative mode.
  const sCImageSensorConfig& Mode() const;
  const sCImageSensorConfig* ModeRecord(unsigned long mode) const;
  /// The thumbnail size of `record` at the current divisors: 0 x 0 without a record.
  void ThumbnailSizeOf(const sCImageSensorConfig* record, unsigned long* width,
                       unsigned long* height) const;
  /// The thumbnail and defect geometry: table C below generation 2, else table A.
  const sCImageSensorConfig* GeometryTable() const;
  bool IsHZFamily() const;
  uint8_t NvmFormatByte() const { return nvm[newLayout != 0 ? 2 : 0]; }
  uint16_t SensorCode() const;
  uint32_t SendNow();
  uint32_t TriggerKind(uint32_t kind);
  void ForgetGainCodes();
  void WriteStreamOn();
  void SelectNvmPage(uint32_t page);
  void ReadNvmBytes(uint32_t address, uint8_t* out, uint32_t length);
  /// The InitSettingsSet tail shared by the family: link frequency, read-backs, output level.
  void InitSettingsTail();
  /// The family's log line, the common list, the mode's list and the late-build patch.
  void SendRegisterSets(unsigned int mode);
  /// Register-list choice for a mode (with `patch` and `version` for the log line).
  struct SetChoice {
    const sSensorRegCfgSet* set;
    const sSensorRegCfgSet* patch;
    uint32_t version;
    const char* format;
  };
  SetChoice ChooseSet() const;
  sensor_kit::DefectWindow DefectWindowOf(unsigned int mode) const;
  void AddDefect(int row, int column);
  void LoadHardStops(bool fresh);
  void TestPatternOff();
  void PrintFocusCalibration();
  void LinkTestPattern(unsigned int pattern);

  // Bus and timing. The base keeps line length (totalH), frame length (totalV), pixel clock
  // (mainClock), exposure margin, HDR ratios, the streaming flag and the SIFR skip ratio with its
  // on-flag (sifrSkipValue, sifrSkipState).
  uint8_t address = imx343::kAddress;
  uint32_t maxCoarseLines = kMaxCoarseLines;
  uint32_t alignmentMask = kMaskUnbinned;
  uint32_t syncDelay = 40;
  uint32_t linkFrequencyOverride = 0;
  uint32_t numConfigs = imx343::kModes;
  uint8_t generation = 0;
  uint8_t revision2 = 0;
  uint32_t currentTestPattern = 0;
  uint32_t strobeClock = 0;  ///< Hz.
  uint16_t lastGainCode = kNoGainCode;
  uint16_t lastSifrGainCode = kNoGainCode;
  uint32_t sifrFrameLength = 0;
  uint32_t readoutHeight = 0;
  uint16_t readoutStart = 0;  ///< Register 0x0160 after the last initialisation.
  uint32_t secondWindowHeight = 0;
  int32_t lastSecondStart = -1;
  int32_t lastSecondEnd = -1;
  uint8_t quietTimePending = 0;
  uint8_t thumbnailHDiv = 16;
  uint8_t thumbnailVDiv = 12;
  uint16_t lpdpTransmitterLevel = 512;  ///< Low byte to 0x0551 and 0x0552.
  uint8_t lpdpTransmitter525 = 1;
  uint8_t lpdpTransmitter550 = 1;
  uint16_t sensorHsOutputVoltage = 0;
  uint8_t newLayout = 0;
  float pixFreqStrobe = 0.0F;
  float calibrationFloats[3] = {};  ///< DacFromPFL's slope, offset and intercept, × 1000.

  // Module data (owned).
  uint8_t* nvm = nullptr;  ///< nvmSize bytes, also the base's NVM buffer.
  /// The NVM image size: 4,096 here, a descendant's own where it reads a larger memory.
  uint32_t nvmSize = imx343::kNvmBytes;
  q6isp::sExtBaseCalData* extBaseCalData = nullptr;
  q6isp::sOisCalData* oisCalData = nullptr;
  q6isp::sApsCalData* pApsCalData = nullptr;
  q6isp::sExtBaseCalData* calibrationScratch = nullptr;
  sDualColorReCalData* moduleColorRecord = nullptr;
  uint16_t* registerSnapshot = nullptr;
  CNVMParserV1* nvmParser = nullptr;
  CNVMParserDualCamera* dualCameraParser = nullptr;
  const PDAF::SensorDescr* pdafDescriptor = nullptr;
  PDAF::SensorUnit* pdafUnit = nullptr;
  const uint8_t* focusPixelGainMap = nullptr;
  const uint8_t* focusPixelXtalk = nullptr;
  const void* sysCfgData = nullptr;

  // Defects: the module's list in sensor coordinates and the packed table handed to the front
  // end (count × 4 + 64 bytes), both allocated by LoadDefectTable.
  sensor_kit::CDefectPositionList defects;
  mutable sensor_kit::CPackedDefectBuffer packedDefects;
  // The defect bit stream: the next bit's position in the NVM, and whether a read ran out.
  size_t bitPosition = 0;
  bool bitStreamEnded = false;

  // Link.
  const imx343::RegPair* lpdpLinkList = imx343::kLpdpLinkList;
  unsigned long lpdpLinkCount = imx343::kLpdpLinkPairs;
};
