// A sensor's timing as the slave exposure matching reads it: its current configuration's clock
// and line length, its line time, shortest frame and settable frame lengths.
#pragma once

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/Q8/exposure_matching.h"

namespace q6isp::ic {

class SensorSyncTiming final : public CSyncTiming {
 public:
  SensorSyncTiming(CImageSensor& sensor, uint32_t config)
      : sensor_(sensor), config_(sensor.ConfigGet(config)) {}
  /// In the sensor's current configuration.
  explicit SensorSyncTiming(CImageSensor& sensor)
      : SensorSyncTiming(sensor, static_cast<uint32_t>(sensor.CurrentConfigGet())) {}
  uint32_t ClockGet() const override { return config_ != nullptr ? config_->pixelClock : 0; }
  uint32_t LineLengthGet() const override { return config_ != nullptr ? config_->lineLength : 0; }
  float LineTimeGet() const override { return sensor_.LineTimeGet(); }
  float MinFrameTimeGet() const override { return sensor_.MinFrameTimeGet(); }
  uint32_t FrameSizeQuery(uint32_t lines, bool up) const override {
    return sensor_.FrameSizeQuery(lines, up);
  }

 private:
  CImageSensor& sensor_;
  const sCImageSensorConfig* const config_;
};

}  // namespace q6isp::ic
