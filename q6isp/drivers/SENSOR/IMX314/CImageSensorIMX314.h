// The IMX314 (ES1 and ES2 silicon) and the IMX354 derived from it: 9-megapixel Bayer sensors on
// MIPI CSI-2 at 0x10. The IMX314 is created only as a simulated sensor and as the IMX354's base;
// real modules are probed as IMX354s. The module data lies in the sensor's one-time-programmable
// memory (2,176 bytes in 64-byte pages): a field map chosen by its layout version, a base-34
// serial, seven categories of packed defect entries and a 13 x 9 shading grid.
//
// One file a concern: imx314_device.cpp (probes, power, settings, modes, streaming),
// imx314_frame.cpp (per-frame path, link, charge pump, context, patterns, flash, black level,
// temperature, information), imx314_module.cpp (memory, module information, defects, shading).
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX314/imx314_tables.h"
#include "q6isp/drivers/SENSOR/defect_positions.h"
#include "q6isp/drivers/SENSOR/sensor_bus.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

class CImageSensorIMX314 : public CImageSensor {
 public:
  static constexpr uint32_t kNvmBytes = 2176;
  /// What the seven categories can describe: 20 x 2 + 5 x 8 + 40 + 59 + 16 x 2 + 15 x 2 + 10.
  static constexpr uint32_t kMaxDefects = 251;
  static constexpr uint32_t kFakeProbeId = 788;

  /// The simulated probe: on the dummy bus, for module data with an NVM image and an expected id
  /// of 0 or 788.
  static CImageSensor* IsFakeAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sSensorModuleDeviceData* module, unsigned char position,
                                      unsigned int id);
  static CImageSensor* IsFakeAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sSensorModuleDeviceData* module,
                                      unsigned char position);
  ~CImageSensorIMX314() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  void ConfigUpdate(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  int ChargePumpFreqCountGet() override;
  uint32_t ChargePumpFreqConfigSet(unsigned long index) override;
  uint32_t ChargePumpFreqGet(unsigned long index) override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  void ContextSwitchStreamingSuspend() override;
  void ContextSwitchStreamingResume() override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  uint32_t InverseBinningGainFactorSet(unsigned short factor) override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t ContextSwitchConfigGet(unsigned int config) const override;
  const sCImageSensorConfig* ContextSensorConfigGet(
      unsigned int config, eContextSwitchConfiguration context) const override;
  void ContextSwitch(unsigned int config) override;
  void StaticDefectTableGet(unsigned int config, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* version) override;
  /// (valid flag, grid bytes, x positions, y positions).
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t BlackLevelClampEnable(bool enable) override;
  uint32_t IsContextSwitchRequired(eContextSwitchConfiguration from, eContextSwitchConfiguration to,
                                   eContextSwitchConfiguration* next) const override;
  void UpdateHdrWB(unsigned short first, unsigned short second) override;
  uint32_t IsHDRConfiguration(unsigned int config) override;
  uint32_t IsNonQudraConfiguration(unsigned int config) override;
  uint32_t UpdateHdrRatio(unsigned short ratio) override;
  uint32_t HDRUpdateDelayGet(unsigned short previous, unsigned short next) override;
  uint32_t HDRConfigGet(unsigned int config, unsigned int ratio, sSensorHDRInfo* info) override;
  void HDRConfigUpdate(unsigned int config) override;
  uint32_t SetBinningMode(eImageSensorBinningType mode) override;
  void BinningModeSupportGet(unsigned int config, unsigned int* supported) override;
  uint32_t getSensorSerialNumString() override;
  void ReadBlackLevel(int* sample, int* second, bool total, bool channels, bool secondSet) override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  uint32_t InterfaceType() const override;

  /// Chooses the field map by the layout version; false (and no map) for an unknown version.
  bool NVMSetMap(uint8_t version);
  void LoadDefectTable();
  /// Pixel k of a defect entry of `category` at (x, y) with `type`.
  static void GetDerivedDefect(uint32_t category, uint32_t k, uint32_t type, int32_t x, int32_t y,
                               int32_t* derivedX, int32_t* derivedY);

  uint8_t RevisionGet() const { return revision_; }
  uint32_t LastGainCodeGet() const { return lastGainCode_; }
  const sensor_kit::CDefectPositionList& DefectsGet() const { return defects_; }

 protected:
  CImageSensorIMX314(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module, bool simulated);

  sensor_kit::SensorBus Bus() const { return {busController, i2cAddress}; }
  /// The mode table of the revision in use.
  virtual const sCImageSensorConfig* Modes() const;
  const imx314::sReadoutWindow* Windows(size_t* count) const;
  bool ModeIndexValid(unsigned long config) const { return config < imx314::kModeCount; }
  bool Es2() const { return revision_ > 1; }
  uint16_t OtpField(size_t field) const;
  uint16_t ConfigurationNumber() const;
  void WriteAccessCode() const;
  void WriteLink(uint16_t preDivider, uint16_t multiplier) const;
  void QueueLink(uint16_t preDivider, uint16_t multiplier) const;
  void MultiDeviceSyncConfig() const;
  uint32_t ReadRevisionRegisters();
  void FillModuleRecord();
  void FillFocusCalibration();
  void FillBuildDate();
  uint32_t ExposureLines(uint32_t exposure, uint32_t frameLength) const;

  uint8_t revision_ = 0;
  uint8_t revisionByte_ = 0;
  uint8_t revisionNibble_ = 0;
  uint32_t context_ = 0;
  int16_t savedMipiIndex_ = -1;
  uint32_t lastGainCode_ = 0xFFFF'FFFF;
  uint16_t mapOffsets_[imx314::kMapFields] = {};
  bool mapSet_ = false;
  sensor_kit::CDefectPositionList defects_;
  mutable sensor_kit::CPackedDefectBuffer packed_;
};

class CImageSensorIMX354 final : public CImageSensorIMX314 {
 public:
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  ~CImageSensorIMX354() override;

  uint32_t IDGet() const override;
  void PowerOn() override;
  void PowerOff() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  void ConfigUpdate(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  void FlashOutRequest(bool on) override;
  void FlashOutTrigger() override;
  void StrobeOutputSelect(eImageSensorStrobeOutputType output) override;
  void OpticalCenterGet(short* x, short* y) override;

 private:
  CImageSensorIMX354(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  const sCImageSensorConfig* Modes() const override;
  static void PowerUp(const sPowerRailInfo& rails);
  static void PowerDown(const sPowerRailInfo& rails);
  static uint32_t SettleMs();
  const sPowerRailInfo& Rails() const;
};
