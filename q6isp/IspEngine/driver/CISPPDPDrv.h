// The phase-detect pixel interface: one block instance that copies the focus code's register
// record into the shadow.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"

class CISPPDPDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual int Standby(bool on) = 0;                                                         // 7
  virtual void PDPBypass(bool bypass) = 0;                                                  // 8
  virtual bool IsPDPBypass() = 0;                                                           // 9
  virtual void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) = 0;  // 10
  virtual void PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) = 0;              // 11
  virtual void PDPSetBlackLevel(int16_t level) = 0;                                         // 12
};
