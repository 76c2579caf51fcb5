// The front-end statistics interface (169 operations after the object's five), in the slot order
// of the generation's driver. Statistics are read back from the register configuration that
// SetReadRegConfig gives; none is set at construction.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"

class CIspHWRegConfig;
struct sCIspMetaDataShared;

class CISPFEStatsDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual void SetReadRegConfig(CIspHWRegConfig* config) { pReadRegConfig = config; }  // 7
  virtual void DMAInfo() const {}                                                      // 8
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) {}    // 9
  virtual void RegisterBankSelect(uint32_t) {}                                         // 10

 protected:
  CIspHWRegConfig* pReadRegConfig = nullptr;
};
