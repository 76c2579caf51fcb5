// A trace marker: a profiling sample labelled with the event's name (without its "KTRACE_EVENT_"
// prefix), then the event as a trace record for the host, from the calling task.
#pragma once

#include "q6isp/common/misc/SysUtil.h"

/// Either half is skipped while its singleton (the time profiler, the back channel) is missing.
void KTraceMarker(eKTraceEventLog event);

/// The profiling label of an event: its name without the prefix, or "UNKNOWN_EVENT".
const char* KTraceLabel(uint64_t event);
