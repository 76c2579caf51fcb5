/*
 * Marks one event twice, as a profiling sample under its trimmed name and as a host record whose
 * first value is the calling task's number.
 */
#include "q6isp/common/framework/trace_marker.h"

#include "q6isp/common/framework/CRPCClient.h"
#include "rtxc/rtxc.h"

namespace {

/// The trace records of markers: group 8, kind 8.
constexpr uint64_t kMarkerGroup = 8;
constexpr int kMarkerKind = 8;

}  // namespace

const char* KTraceLabel(uint64_t event) {
  const char* name = GetString_eKTraceEventLog(event);
  // sizeof counts the terminating zero, hence the minus 1; the label points into the full name,
  // not a copy.
  return name != nullptr ? name + sizeof(kKTraceEventPrefix) - 1 : "UNKNOWN_EVENT";
}

void KTraceMarker(eKTraceEventLog event) {
  if (CTimeProfiler::instance != nullptr) CTimeProfiler::instance->Profiling(KTraceLabel(event));
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(kMarkerGroup, kMarkerKind, static_cast<uint32_t>(event),
                                         static_cast<uint32_t>(KS_inqtask()), 0, 0);
  }
}
