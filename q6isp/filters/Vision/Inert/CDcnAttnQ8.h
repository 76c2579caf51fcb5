// The attention network filter (in and out 0.0-0.1, properties 0x1900-0x19FF), inert: see
// CInertVisionFilter. The graph writes 0x1908 = 1 to enable its depth input.
#pragma once

#include "q6isp/filters/Vision/Ombrel/CDcnProcQ8.h"

class CDcnAttnQ8 : public CDcnProcQ8 {
 public:
  static constexpr PropertyRange kProperties{0x1900, 0x19FF};

  CDcnAttnQ8(const char* name, CObject* parent, int priority, unsigned int depth,
             unsigned long channels);
  ~CDcnAttnQ8() override;
};
