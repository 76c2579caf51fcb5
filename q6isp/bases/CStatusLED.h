// The camera module's status LED, as the capture filters drive it: a sensor driver hands it out
// (CImageSensor::StatusLEDGet), device discovery attaches it and gives it the module's indicator
// correction, and the host sets and reads its manual brightness through the capture commands.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

class CStatusLED : public CDeviceDriver {
 public:
  using CDeviceDriver::CDeviceDriver;

  virtual void BrightnessManSet(uint16_t brightness) = 0;
  virtual void BrightnessManGet(uint16_t* brightness) = 0;
  virtual void DebugSet(uint8_t mode, uint16_t first, uint16_t second) = 0;
  /// The module's indicator correction, 16,384 for 1.0 (CNVStorageColorCal's).
  virtual void CorrectionFactorSet(uint16_t factor) = 0;
};
