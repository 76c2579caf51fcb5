// The IMX405 sensor (and, derived from it, the IMX505): a 4224 x 3176 array read out over an LPDP
// link, nine modes of which two carry two exposures one above the other (SIFR), agile link
// rates, two thumbnail streams, flash-strobe outputs, link test patterns, and a 6,144-byte module
// memory that the driver decodes itself, with a host-supplied system-configuration record.
//
// A chip is a constexpr Chip row (address, identity, modes, windows, offsets); the IMX505 class
// changes only what its chip does differently. One class, one file a concern: imx405_device.cpp
// (probe, power, initialisation, modes, readout window, streaming), imx405_exposure.cpp,
// imx405_link.cpp (training, auxiliary channel, agile rate, output level), imx405_functions.cpp
// (thumbnails, patterns, flash, temperature, black level, focus pixels, debug), imx405_nvm.cpp
// (module memory, module information, shading, serial), imx405_defects.cpp,
// imx405_syscfg.cpp (the system-configuration record, focus-actuator record, extrinsic angles).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/LpdpCommon/link_test_patterns.h"
#include "q6isp/drivers/SENSOR/LpdpCommon/sensor_registers.h"
#include "q6isp/drivers/SENSOR/defect_positions.h"
#include "q6isp/drivers/SENSOR/msb_bit_reader.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

namespace PDAF {
struct SensorDescr;
}

/// A point or angle triple of the extrinsic conversion.
struct Coordinate3D {
  double x, y, z;
};

namespace q6isp {
struct sDistortionCalLayoutB;
}

class CImageSensorIMX405 : public CImageSensor {
 public:
  static constexpr uint32_t kNvmBytes = 6144;
  static constexpr uint32_t kDefectCapacity = 500;
  static constexpr uint32_t kAgileRates = 5;
  static constexpr uint32_t kUnitBytes = 5482;  ///< Decoded focus-pixel units.

  /// A mode's readout window in the array and its digital crop.
  struct sIMX405ReadoutWindow {
    uint16_t xStart, xEnd, yStart, yEnd, cropX, cropY;
  };

  /// What tells one chip of the family from the other.
  struct Chip {
    uint16_t address;
    uint8_t identity[2];
    uint32_t number;  ///< IDGet's: 0x405, 0x505.
    const sCImageSensorConfig* modes;
    uint32_t modeCount;
    const sIMX405ReadoutWindow* windows;
    const uint32_t* fineIntegration;
    const uint16_t* linkRates;  ///< kAgileRates codes in 200 kHz units.
    uint32_t binnedModes;       ///< Bit masks over the mode number.
    uint32_t photoModes;
    uint32_t sifrModes;
    uint32_t receiverMode;  ///< The mode whose receiver line value uses 120 and halving.
    uint16_t centreX, centreY;
    int16_t defectRowOffset, defectColumnOffset;
    uint8_t laneSetup;  ///< Written to the lane set-up register at training; 0: not written.
  };

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);

  CImageSensorIMX405(const char* name, CObject* parent, CSMBusController* controller,
                     const sSensorModuleDeviceData* module, const Chip& chip = kIMX405);
  ~CImageSensorIMX405() override;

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
  void PowerOn() override;
  void PowerOff() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t FullLinkTraining() override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  void ImageDataRegionGet(unsigned long mode, q6isp::wire::sBTRect* region) override;
  uint32_t MipiFreqConfigSet(unsigned long value) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16 second) override;
  uint32_t FineIntegrationGet(unsigned int mode) const override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureUpdate(unsigned int exposure, unsigned int second) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int frameLength, unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int frameLength, unsigned int offset,
                                    unsigned int exposure, unsigned int second) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t StreamingStart(unsigned int frameLength, unsigned int exposure,
                          unsigned int gain) override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  uint32_t TotalVSizeSet(unsigned int lines, unsigned int offset) override;
  uint32_t OffsetForSifrRDHeightGet() const override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  void FlashOutPulseConfig(float delayUs, float widthUs) override;
  void FlashOutRequest(bool on) override;
  void FlashOutTrigger() override;
  uint32_t InverseBinningGainFactorSet(unsigned short factor) override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  void StaticDefectTableGet(unsigned int mode, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  uint32_t SensorShutterValueQuery(unsigned int pixelClocks) override;
  uint32_t SifrReadoutOffsetQuery(unsigned int lines) override;
  void PerModuleLSCInfoGet(unsigned char* width, unsigned char* height,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t BlackLevelClampEnable(bool enable) override;
  void UpdateHdrWB(unsigned short first, unsigned short second) override;
  uint32_t IsHDRConfiguration(unsigned int mode) override;
  uint32_t IsPhotoConfiguration(unsigned int mode) const override;
  uint32_t SIFRRatioGet() override;
  void SifrSkipRatioSet(unsigned int ratio) override;
  int SifrSkipRatioGet() override;
  uint32_t HDRConfigGet(unsigned int mode, unsigned int, sSensorHDRInfo* info) override;
  uint32_t SetBinningMode(eImageSensorBinningType type) override;
  void BinningModeSupportGet(unsigned int mode, unsigned int* supported) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t MinEITGet(unsigned int mode) override;
  uint32_t NonImageDataMaxSizeGet(unsigned int mode) const override;
  const StreamInfo* StreamInfoGet(unsigned int index) const override;
  void ThumbnailSet(unsigned long horizontal, unsigned long vertical) override;
  void ThumbnailGet(unsigned int mode, unsigned int* horizontal, unsigned int* vertical,
                    unsigned long* width, unsigned long* height) override;
  void ThumbnailEnable(eImageSensorDataType type, bool enable) override;
  uint32_t FocusPixelMaxCountGet(bool second) const override;
  uint32_t ApsCalDataGet(q6isp::sApsCalData* record) override;
  uint32_t DistCalDataGet(q6isp::sDistortionCalData* record) override;
  uint32_t ExtBaseCalDataGet(q6isp::sExtBaseCalData* record) override;
  uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* record) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  void ReadBlackLevel(int* a, int* b, bool total, bool channels, bool second) override;
  uint32_t InterfaceType() const override;
  void FrameSkipIntervalSet(unsigned int interval) override;
  void ReadOutSizeSet(bool window, unsigned short x0, unsigned short x1, unsigned short yStart,
                      unsigned short yEnd, bool exact) override;
  uint32_t SensorHsOutputLevelSet(unsigned short millivolts) override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  uint32_t SifrBinningFactorGet(unsigned long mode) override;
  int GetFrameCount() override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  uint32_t FrameSizeQuery(unsigned int lines, bool up) const override;

  uint32_t RegOneByteUpdate(uint16_t reg, uint8_t value);
  uint32_t RegOneWordUpdate(uint16_t reg, uint16_t value);
  void PowerOnSequence(const sPowerRailInfo* rails);
  void PowerOffSequence(const sPowerRailInfo* rails);
  int LPDPAuxRead(uint32_t address, uint8_t length, uint8_t* data);
  void SetHSOutputReg(int millivolts);
  virtual uint32_t LoadDefectTable();
  void ModuleInfoSyscfgGet();
  uint32_t GetAPSCalData(q6isp::sApsCalData* record);
  static uint32_t CoordinateConvertByModel(uint8_t model, Coordinate3D& translation,
                                           Coordinate3D& rotation);
  static void Euler2Rot(const Coordinate3D& angles, double (*rotation)[3]);

  const Chip& ChipGet() const { return chip; }
  uint8_t ChipRevision() const { return chipRevision; }
  const uint8_t* NvmImage() const { return nvm; }
  const sensor_kit::CDefectPositionList& Defects() const { return defects; }
  uint16_t HsOutputLevel() const { return hsLevel; }
  uint32_t CurrentPattern() const { return patterns.Current(); }
  uint32_t OverrideCode() const { return overrideCode; }
  uint8_t AgileEnable() const { return agileEnable; }
  uint16_t LscBase() const { return lscBase; }
  uint8_t LscVersion() const { return lscVersion; }
  const char* SerialText() const { return serialText; }
  bool SifrOn() const { return sifrOn != 0; }

  static const Chip kIMX405;
  static inline CImageSensorIMX405* instance = nullptr;

 protected:
  static constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX405";
  static constexpr uint16_t kNoCode = 0xFFFF;

  bool ModeValid(unsigned long mode) const { return mode < chip.modeCount; }
  bool IsSifrMode(unsigned long mode) const {
    return mode < chip.modeCount && ((chip.sifrModes >> mode) & 1) != 0;
  }
  bool IsBinned(unsigned long mode) const {
    return mode < chip.modeCount && ((chip.binnedModes >> mode) & 1) != 0;
  }
  /// Lines of `pixelClocks` past the current mode's fine integration; 0 below it.
  uint32_t LinesOf(unsigned int pixelClocks) const;
  /// At least 2, even.
  static uint32_t EvenLines(int64_t lines);
  void LinkTrainingFinish(uint32_t settleTicks);
  bool ReadPageHeader();
  void ReadNvmPages(uint32_t length);
  void ReadNvmRange(uint32_t offset, uint32_t length);
  bool SelectPage(uint32_t page);
  uint8_t EccValue(bool buildInfoChecked);
  void ChooseShadingBase();
  void FillModuleInformation();
  void DecodeFocusUnits();
  void ReadDefectCategory(unsigned category, uint32_t count, sensor_kit::CMsbBitReader& reader);
  void AddExpanded(unsigned category, int row, int column);
  bool DefectWindowOf(unsigned int mode, sensor_kit::DefectWindow* window) const;
  uint16_t DefaultOutputLevel() const;
  uint32_t ReceiverLineValue(bool exact, uint32_t start, uint32_t end) const;
  void SyscfgMap(uint32_t bootArgument, const uint8_t** payload, uint32_t* length);
  void SyscfgApply(const uint8_t* payload, uint32_t length);
  void DistortionFromSyscfg(const uint8_t* sub, q6isp::sDistortionCalLayoutB& lens) const;
  /// The focus values the distortion-and-focus sub-record gives the APS record; the two 32-bit
  /// focal words only with `focalWords`.
  static void ApsFromDistortionSub(const uint8_t* sub, q6isp::sApsCalData& record, bool focalWords);
  void ApsFromModuleBlocks(q6isp::sApsCalData& record) const;
  void PrintFocusCalibration();
  /// The shared and the IMX505's NVM read, told apart by whether the build information is checked.
  void NvmLoad(unsigned int offset, unsigned int length, bool buildInfoChecked);

  const Chip& chip;
  SensorRegisters regs{busController, i2cAddress};
  LinkTestPatterns patterns{regs, {.reg = 0x0600, .value = 0x0002, .word = true}};
  uint8_t* nvm = nullptr;
  uint8_t* aps = nullptr;         ///< sApsCalData's bytes.
  uint8_t* distortion = nullptr;  ///< sDistortionCalData's bytes, or null (IMX505).
  uint8_t* extBase = nullptr;     ///< sExtBaseCalData's bytes.
  /// The colour re-calibration of the finished unit, as the parsers' record lays it out.
  struct DualColour {
    uint32_t mode;
    uint16_t d50RG, d50BG, secondRG, secondBG;
    float d50AERatio, secondAERatio;
  };
  static_assert(sizeof(DualColour) == 20);
  DualColour dualColor{};
  uint8_t* units = nullptr;  ///< Decoded focus-pixel units.
  const PDAF::SensorDescr* pdafDescriptor = nullptr;
  sensor_kit::CDefectPositionList defects;
  mutable sensor_kit::CPackedDefectBuffer packedTable;
  uint8_t chipRevision = 0;
  uint8_t secondIdentity = 0;
  uint32_t overrideCode = 0;
  uint8_t agileEnable = 0xFF;
  uint16_t hsLevel = 0xFFFF;
  uint8_t sifrOn = 0;
  uint32_t sifrSkipRatio = 0;
  uint16_t lastCodes[2] = {kNoCode, kNoCode};
  uint16_t lastWindowStart = 0xFFFF;
  uint16_t lastWindowEnd = 0xFFFF;
  uint32_t readoutHeight = 0;
  uint32_t secondOffset = 0;
  uint8_t thumbnailH = 8;
  uint8_t thumbnailV = 8;
  uint16_t lscBase = 192;
  uint8_t lscVersion = 0;
  uint8_t lscSwitch = 0;
  bool nvmComplete = false;
  bool syscfgLoaded = false;
  const uint8_t* syscfgPayload = nullptr;  ///< A copy, owned.
  uint32_t syscfgLength = 0;
  const uint8_t* distortionSupplement = nullptr;
  const uint8_t* distortionFocusSub = nullptr;  ///< Inside the payload copy, or null.
  const uint8_t* extrinsicSub = nullptr;        ///< Inside the payload copy, or null.
  const uint8_t* apsChartBlock = nullptr;       ///< The module image's block at 926.
  const uint8_t* apsBlock = nullptr;            ///< The module image's block at 976.
  uint8_t extrinsicModel = 0;
  char serialText[18] = {};
  uint16_t focusPeaks[2] = {};  ///< VCM infinity-up and macro-down peaks.
  uint32_t fixedFocalLengthBits = 0;
  bool fixedFocalLengthValid = false;
  uint8_t binningGainKind = 1;
};
