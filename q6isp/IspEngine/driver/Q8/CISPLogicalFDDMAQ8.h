// A face-detection DMA (ids 0-9): its address, stride and format go straight into the
// face-detection engine's registers, in the ISP window, not through a register action.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/IspEngine/driver/CISPLogicalDMA.h"

class CISPLogicalFDDMAQ8 : public CISPLogicalDMA {
 public:
  /// `isp` is the ISP register window (bank 0's base).
  CISPLogicalFDDMAQ8(const char* name, CObject* parent, uint32_t id, hal::Window isp);

  void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) override {}
  /// Bank 0 or 1; ids 0-2 ignore it, ids above 9 write nothing.
  void WriteToHW(uint32_t bank);

  uint32_t dmaId;

 private:
  hal::Window isp_;
};
