#include "q6isp/common/framework/CParallelTaskProc.h"

#include "q6isp/common/framework/trace_marker.h"

namespace {
/// Bytes. Each worker used 784 on arm64, more than three quarters of 1,024.
constexpr size_t kStackSize = 1152;
}  // namespace

CParallelTaskProc::CParallelTaskProc(const char* name, CObject* parent, int priority)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0) {
  Spawn(kStackSize);
}

CParallelTaskProc::~CParallelTaskProc() { EndTask(); }

int CParallelTaskProc::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  if (kind != kRunJob) return 0;
  const auto& command = vrn::RecordAt<JobCommand>(arguments);
  KTraceMarker(KTRACE_EVENT_PARALLELTASK_JOB_STARTED);
  command.job(command.first, command.second);
  KTraceMarker(KTRACE_EVENT_PARALLELTASK_JOB_DONE);
  return 0;
}
