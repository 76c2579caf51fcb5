// The names of the kernel-trace events, looked up only for profiling labels.
#include <algorithm>
#include <iterator>

#include "q6isp/common/misc/SysUtil.h"

namespace {

struct KTraceEvent {
  uint64_t id;
  const char* name;
};

constexpr KTraceEvent kKTraceEvents[] = {
#define KTRACE_EVENT_ROW(id, NAME) {id, "KTRACE_EVENT_" #NAME},
#include "q6isp/common/misc/ktrace_events.inc"
#undef KTRACE_EVENT_ROW
};
static_assert(std::size(kKTraceEvents) == kKTraceEventCount);

}  // namespace

const char* GetString_eKTraceEventLog(uint64_t id) {
  const auto* event = std::ranges::find(kKTraceEvents, id, &KTraceEvent::id);
  return event != std::end(kKTraceEvents) ? event->name : nullptr;
}
