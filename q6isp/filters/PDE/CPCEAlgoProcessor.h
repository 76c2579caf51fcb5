// The depth engine's pattern-correlation processor "PCEAlgoT" (in 0.0, out 0.0-0.1), inert: see
// CInertVisionFilter.
#pragma once

#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"

class CPCEAlgoProcessor : public CInertVisionFilter {
 public:
  CPCEAlgoProcessor(const char* name, CObject* parent, int priority, unsigned int reserved);
  ~CPCEAlgoProcessor() override;
};
