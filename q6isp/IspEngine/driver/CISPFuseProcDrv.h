// The fusion interface: every operation but the DMA report has an empty default, so a generation
// without the block needs no driver of its own.
#pragma once

#include "q6isp/IspEngine/driver/CISPDriver.h"

class CISPFuseProcDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  int Reset() override { return 0; }  // 6
  virtual void DMAInfo() const {}     // 7
};
