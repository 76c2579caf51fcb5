// The colour-processing interface (125 operations after the object's five), in the slot order of
// the generation's driver.
#pragma once

#include "q6isp/IspEngine/driver/CISPDriver.h"

struct sCIspMetaDataShared;

class CISPCLRProcDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual void DMAInfo() const {}                                                    // 7
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) {}  // 8
};
