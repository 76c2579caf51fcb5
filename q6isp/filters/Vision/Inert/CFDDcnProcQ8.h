// The face-detection network filter (in and out 0.0-0.1, properties 0x1800-0x18FF), inert: see
// CInertVisionFilter. The graph writes 0x1808 = 1 to enable its depth input.
#pragma once

#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"

class CFDDcnProc : public CInertVisionFilter {
 public:
  static constexpr PropertyRange kProperties{0x1800, 0x18FF};
  using CInertVisionFilter::PropertyWrite;

 protected:
  using CInertVisionFilter::CInertVisionFilter;
};

class CFDDcnProcQ8 : public CFDDcnProc {
 public:
  CFDDcnProcQ8(const char* name, CObject* parent, int priority, unsigned int depth,
               unsigned long channels);
  ~CFDDcnProcQ8() override;
};
