// The graph's AFE processing filter: the AFE-processing unit's interrupt sources and real-time DMA
// client, which CAFEProc leaves to its owner. A unit other than 0 or 1 stops the firmware.
#pragma once

#include <cstdint>

#include "q6isp/filters/AFEProc/CAFEProc.h"

class CAFEProcQ8 : public CAFEProc {
 public:
  /// (name, parent, priority, channel): the graph's "AFEProc<channel>".
  CAFEProcQ8(const char* name, CObject* parent, int priority, size_t channel)
      : CAFEProc(name, parent, priority, channel) {}

  eQeltInterruptSource PipeIRQSourceGet(uint32_t unit) const override;
  eQeltInterruptSource ProcIRQSourceGet(uint32_t unit) const override;
  uint32_t RTDmaClientGet(uint32_t unit) const override;

 protected:
  /// The frame alone, for the graph's test images.
  CAFEProcQ8(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
             size_t pools)
      : CAFEProc(name, parent, priority, inputs, outputs, pools) {}
};
