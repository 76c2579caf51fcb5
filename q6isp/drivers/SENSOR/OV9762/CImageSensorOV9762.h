// The OV9762, a 1.3-megapixel front sensor on MIPI at 0x36. The board chooses its link, mode and
// timing tables; the analogue gain is re-latched with a black-level trigger; its 1 KiB
// one-time-programmable memory, read in 16-byte pages, gives the module information, focus
// words, a base-34 serial, a 13 x 9 shading grid and two defect lists. ov9762_device.cpp holds
// the probe, power, settings, modes and streaming; ov9762_frame.cpp the per-frame path, link,
// binning and patterns; ov9762_module.cpp the memory and what is built from it.
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/OV9762/ov9762_tables.h"
#include "q6isp/drivers/SENSOR/defect_positions.h"
#include "q6isp/drivers/SENSOR/sensor_bus.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

class CImageSensorOV9762 final : public CImageSensor {
 public:
  static constexpr uint32_t kNvmBytes = 1024;
  static constexpr uint32_t kMaxDefects = 62;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  ~CImageSensorOV9762() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  void ConfigUpdate(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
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
  void ContextSwitch(unsigned int config) override;
  void StaticDefectTableGet(unsigned int config, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* version) override;
  /// (valid flag, grid bytes, x positions, y positions).
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t SetBinningMode(eImageSensorBinningType mode) override;
  void BinningModeSupportGet(unsigned int config, unsigned int* supported) override;
  uint32_t getSensorSerialNumString() override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  uint32_t ConfigBinningModeGet(unsigned int config) override;

  /// List 1 (46 entries) and list 2 (16 entries), 3 bytes an entry.
  void LoadDefectTable(const uint8_t* first, const uint8_t* second);

  const sensor_kit::CDefectPositionList& DefectsGet() const { return defects_; }
  size_t MipiFreqCountGet() const { return set_.mipiCount; }

 private:
  CImageSensorOV9762(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  static void PowerUp(const sPowerRailInfo& rails);
  static void PowerDown(const sPowerRailInfo& rails);
  const sPowerRailInfo& Rails() const;
  sensor_kit::SensorBus Bus() const { return {busController, i2cAddress}; }
  bool Binned(unsigned int config) const;
  uint32_t ExposureValue(uint32_t exposure, uint32_t frameLength, uint32_t most) const;
  void FillFocusCalibration();

  const ov9762::BoardSet& set_;
  uint16_t lastGain_ = 0xFFFF;
  bool toggle_ = false;
  sensor_kit::CDefectPositionList defects_;
  mutable sensor_kit::CPackedDefectBuffer packed_;
};
