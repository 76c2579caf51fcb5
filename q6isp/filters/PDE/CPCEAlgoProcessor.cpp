// The inert pattern-correlation processor: its pins.
#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"

CPCEAlgoProcessor::CPCEAlgoProcessor(const char* name, CObject* parent, int priority, unsigned int)
    : CInertVisionFilter(name, parent, priority,
                         Pins{.channels = 1, .inputs = 1, .outputs = 2, .pools = 0}, {}) {
  Spawn(kStackSize);
}

// EndTask runs in the body, so before any part of the object or its base class is destroyed.
CPCEAlgoProcessor::~CPCEAlgoProcessor() { EndTask(); }
