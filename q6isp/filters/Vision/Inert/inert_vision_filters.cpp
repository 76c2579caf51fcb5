// The inert vision filters: their pins and property ranges.
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"

// Each concrete filter fixes its pin counts and property range, ignores the depth argument, and
// calls Spawn in its constructor body, once the base and its property table are built. This one
// passes an empty range initialiser, whose defaults, 0 to UINT32_MAX, accept every id.
CKeypointQ8::CKeypointQ8(const char* name, CObject* parent, int priority, unsigned int,
                         unsigned long channels)
    : CInertVisionFilter(name, parent, priority,
                         Pins{.channels = channels, .inputs = 1, .outputs = 1, .pools = 1}, {}) {
  Spawn(kStackSize);
}
CKeypointQ8::~CKeypointQ8() { EndTask(); }

CFDDcnProcQ8::CFDDcnProcQ8(const char* name, CObject* parent, int priority, unsigned int,
                           unsigned long channels)
    : CFDDcnProc(name, parent, priority,
                 Pins{.channels = channels, .inputs = 2, .outputs = 2, .pools = 0}, kProperties) {
  Spawn(kStackSize);
}
// EndTask runs here, before the base destructors, while the members that CmdProcessor uses still
// exist.
CFDDcnProcQ8::~CFDDcnProcQ8() { EndTask(); }

CDcnAttnQ8::CDcnAttnQ8(const char* name, CObject* parent, int priority, unsigned int,
                       unsigned long channels)
    : CDcnProcQ8(name, parent, priority,
                 Pins{.channels = channels, .inputs = 2, .outputs = 2, .pools = 0}, kProperties) {
  Spawn(kStackSize);
}
CDcnAttnQ8::~CDcnAttnQ8() { EndTask(); }
