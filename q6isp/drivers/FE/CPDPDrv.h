// The base of the phase-detection pixel block drivers: a device driver on one register window or
// on the two banks of a double-banked block.
#pragma once

#include "q6isp/bases/CDeviceDriver.h"

class CPDPDrv : public CDeviceDriver {
 public:
  using CDeviceDriver::CDeviceDriver;
};
