// The simulated sensor core: a sensor with a timer task of its own that, while streaming, signals
// the capture filter's frame semaphores in place of the hardware's frame signals. A sensor
// constructed as a fake sensor owns one, named "fakeSensorCore".
#pragma once

#include "q6isp/bases/CImageSensor.h"

class CImageSensorDummyCore : public CImageSensor {
 public:
  CImageSensorDummyCore(const char* name, CObject* parent);
  ~CImageSensorDummyCore() override;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  /// Arms the 5 ms frame timer; 0.
  uint32_t StreamingStart() override;
  /// Stops the frame timer.
  uint32_t StreamingStop() override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;
  /// The frame-start, vertical-sync and DMA-done semaphores that each simulated frame signals.
  void AttachSema(long frameStart, long verticalSync, long dmaDone) override;
};
