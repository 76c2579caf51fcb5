// The graph's AFE processing filter: the AFE-processing bank's interrupt sources and real-time DMA
// number, which CAFEProc leaves to its owner. A bank other than 0 or 1 stops the firmware.
#pragma once

#include <cstdint>

#include "q6isp/common/imageflow/flow_line.h"

class CAFEProcQ8 : public CAFEProc {
 public:
  uint32_t AFEPipeInterruptSourceGet(uint32_t bank) const override;
  uint32_t AFEProcInterruptSourceGet(uint32_t bank) const override;
  uint32_t RTDmaNumberGet(uint32_t bank) const override;

 protected:
  using CAFEProc::CAFEProc;
};
