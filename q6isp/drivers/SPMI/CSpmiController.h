// An SPMI master. Declared here for the controller; built with the camera-module peripherals, and
// until then the system configurator has none.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CSpmiController : public CObject {
 public:
  /// Both answer 0 on success. The address goes most significant byte first.
  virtual int Read(uint8_t slave, const uint8_t* address, uint32_t address_length, uint8_t* data,
                   uint32_t data_length, uint32_t retries) = 0;
  virtual int Write(uint8_t slave, const uint8_t* address, uint32_t address_length,
                    const uint8_t* data, uint32_t data_length, uint32_t retries) = 0;
  virtual int Suspend() = 0;

 protected:
  using CObject::CObject;
};
