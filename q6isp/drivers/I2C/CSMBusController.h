// An I2C master of the ISP. Declared here for the controller's resume; built with the driver
// foundation, and until then the system configurator has none.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CSMBusController : public CObject {
 public:
  virtual int Reset() = 0;
  virtual int SetSMBRegisters(uint32_t bus, bool flag) = 0;
  virtual void ErrorCountClear() = 0;

 protected:
  using CObject::CObject;
};
