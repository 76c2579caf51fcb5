// The OV7739, a small sensor on MIPI at 0x3C, and the OV7736 derived from it (same register map;
// its own identity, settings, standby and streaming sequences, one mode and its gain update).
// Neither switches rails. The module data is the sensor's 16-byte one-time-programmable memory,
// read through its buffer registers. ov7739_device.cpp holds the probes, settings and streaming,
// ov7739_frame.cpp the per-frame path and the module information.
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/OV7739/ov7739_tables.h"
#include "q6isp/drivers/SENSOR/sensor_bus.h"

class CImageSensorOV7739 : public CImageSensor {
 public:
  static constexpr uint32_t kNvmBytes = 16;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position);
  ~CImageSensorOV7739() override;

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
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;

  bool OtpLoadedGet() const { return otpLoaded_; }

 protected:
  CImageSensorOV7739(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module, unsigned long modes);
  sensor_kit::SensorBus Bus() const { return {busController, i2cAddress}; }
  void TakeMode(const sCImageSensorConfig& mode, unsigned long config);
  uint32_t ExposureValue(uint32_t exposure, uint32_t frameLength) const;
  /// The kind that AnalogGainUpdate fires with.
  virtual eDeviceI2CUpdateType GainUpdateKind() const;
  /// Standby's OTP-loaded flag: the OV7739 keeps it.
  virtual bool KeepsOtpLoaded() const { return true; }
  static void Wait25Ms();

  const sCImageSensorConfig* modes_;
  unsigned long modeCount_;
  bool otpLoaded_ = false;
};

class CImageSensorOV7736 final : public CImageSensorOV7739 {
 public:
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position);
  ~CImageSensorOV7736() override;

  using CImageSensorOV7739::StreamingStart;

  uint32_t IDGet() const override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t ConfigSet(unsigned long config) override;
  uint32_t StreamingStart() override;

 private:
  CImageSensorOV7736(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  eDeviceI2CUpdateType GainUpdateKind() const override;
  bool KeepsOtpLoaded() const override { return false; }
};
