// The noise-processing interface (56 operations after the object's five). The generation's driver
// fixes the slot order of the units behind the head given here.
#pragma once

#include "q6isp/IspEngine/driver/CISPDriver.h"

struct sCIspMetaDataShared;

class CISPNOIProcDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual void DMAInfo() const {}                                                    // 7
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) {}  // 8
};
