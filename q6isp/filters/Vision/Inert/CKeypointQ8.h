// The key-point filter (in 0.0, out 0.0, pool 0.0), inert: see CInertVisionFilter.
#pragma once

#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"

class CKeypointQ8 : public CInertVisionFilter {
 public:
  /// `depth` is the message depth the graph gives (96), `channels` its channel count (6).
  CKeypointQ8(const char* name, CObject* parent, int priority, unsigned int depth,
              unsigned long channels);
  ~CKeypointQ8() override;
};
