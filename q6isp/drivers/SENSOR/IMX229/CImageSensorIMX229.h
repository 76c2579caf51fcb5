// The IMX229: an 8-megapixel Bayer sensor on MIPI CSI-2 at 0x10, read out mirrored and flipped.
// Its module data (build information, focus calibration, serial, shading grid, two defect lists)
// lies in the sensor's one-time-programmable memory, read 4 bytes at a time through a 64-byte
// page window. Timing writes address one of two register contexts (A at 0x01xx, B at 0x02xx);
// ContextSwitch flips which one runs.
//
// One class, one file a concern: imx229_device.cpp (probe, power, settings, modes),
// imx229_frame.cpp (the per-frame path, link, test patterns, strobe, temperature),
// imx229_module.cpp (memory, module information, serial, defects, shading).
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX229/imx229_tables.h"
#include "q6isp/drivers/SENSOR/defect_positions.h"
#include "q6isp/drivers/SENSOR/sensor_bus.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

class CImageSensorIMX229 : public CImageSensor {
 public:
  static constexpr uint32_t kNvmBytes = 768;
  static constexpr uint32_t kMaxDefects = 50;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  ~CImageSensorIMX229() override;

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
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  void FlashOutRequest(bool on) override;
  void InputClockSet(unsigned int hz) override;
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
  uint32_t SensorShutterValueQuery(unsigned int shutter) override;
  uint32_t SensorExtraVBGet() override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* version) override;
  /// (valid flag, grid bytes, x positions, y positions).
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t BLCUpdateSuspend() override;
  uint32_t BLCUpdateResume() override;
  uint32_t IsContextSwitchRequired(eContextSwitchConfiguration from, eContextSwitchConfiguration to,
                                   eContextSwitchConfiguration* next) const override;
  uint32_t IsHDRConfiguration(unsigned int config) override;
  void BinningModeSupportGet(unsigned int config, unsigned int* supported) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t MinEITGet(unsigned int config) override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  uint32_t InterfaceType() const override;

  /// The serial of the 11 module bytes at 0x40 into the module information: 0, or 1 when a
  /// symbol or the check does not match.
  uint32_t getSensorSerialNumHex2String();
  /// The defect lists at 0x200 (10 entries at most) and 0x220 (40), mirrored and flipped.
  void LoadDefectTable(const uint8_t* first, const uint8_t* second);

  uint32_t ContextGet() const { return context_; }
  uint32_t LastCoarseIntegrationGet() const { return lastCoarse_; }
  const sensor_kit::CDefectPositionList& DefectsGet() const { return defects_; }

 private:
  CImageSensorIMX229(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);

  static void PowerUp(const sPowerRailInfo& rails);
  static void PowerDown(const sPowerRailInfo& rails);
  const sPowerRailInfo& Rails() const;
  sensor_kit::SensorBus Bus() const { return {busController, i2cAddress}; }
  uint16_t ContextRegister(uint16_t reg) const;
  bool Binned() const;
  /// The frame-length register value: even, halved in the binned modes.
  uint16_t FrameLengthRegister(uint32_t lines) const;
  uint32_t ClampedLines(uint32_t exposure, uint32_t frameLength) const;
  void UnlockMemory() const;
  void FillModuleRecord();
  void FillFocusCalibration();
  bool ModeIndexValid(unsigned long config) const { return config < imx229::kModeCount; }

  uint32_t context_ = 0;
  uint32_t lastCoarse_ = 0;
  uint8_t otpConfiguration_ = 0;
  sensor_kit::CDefectPositionList defects_;
  mutable sensor_kit::CPackedDefectBuffer packed_;
};
