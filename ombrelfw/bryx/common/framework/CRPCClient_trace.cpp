// Trace points: collected into buffers of 64 on the caller's task, sent as one batch in the trace
// share when a buffer fills or the flush period passes after the last point. The host holds the
// share until it gives the batch back; points that arrive meanwhile wait in the buffers.
#include <cstring>

#include "kernel/core/timer_call.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/link/host_memory.h"

namespace {
constexpr char kLogSource[] = "./bryx/common/framework/CRPCClient";
constexpr uint16_t kTracePointId = ombrel::wire::CBRYX_CMD_CH_SIGNPOST_NOTIFICATION,
                   kTraceBatchId = ombrel::wire::CBRYX_CMD_CH_SIGNPOST_NOTIFICATION_GROUP;
}  // namespace

void CRPCClient::TracePost2Host(uint32_t type, uint32_t code, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d) {
  TraceLine(*this, "trace type %zu code %d  %d %d %d %d", static_cast<size_t>(type), code, a, b, c,
            d);
  if ((traceMask_ >> (type % 32) & 1) == 0) return;
  MRL_timer_cancel(traceFlushTimer);
  ombrel::wire::TraceRecord record{};
  record.id = kTracePointId;
  record.type_code = static_cast<uint16_t>(type << 8 | code);
  record.argument[0] = a;
  record.argument[1] = b;
  record.argument[2] = c;
  record.argument[3] = d;
  record.time_code = IspTimeCodeGet();
  record.reserved = 0;
  const TraceBufferControl::Appended appended = traceBufferControl->Append(record);
  if (appended.filled) {
    PostRequest({.kind = kTracePost, .word = 0, .semaphore = 0}, os::kNoWait);
  } else {
    ArmFlushTimer();
  }
}

void CRPCClient::ArmFlushTimer() {
  MRL_timer_call_after(traceFlushTimer, base::Micros{uint64_t{flushPeriod_} * 1000});
}

void CRPCClient::PostTrace() {
  if (traceBufferControl->Empty()) return;
  if (!firmwareHoldsShare_) {
    VRN_ERROR("[Can't post] Driver has trace shared buffer handle!");
    return;
  }
  SendTraceShare(traceBufferControl->MoveOldest(share_->records));
}

/// Sends the share, into which `count` records have just been copied.
void CRPCClient::SendTraceShare(uint32_t count) {
  share_->count = count;
  firmwareHoldsShare_ = false;
  share_->header.token = eventMap.Take(kTraceBatchId, 0, nullptr);
  share_->header.id = kTraceBatchId;
  share_->header.status = 0;
  const auto length = static_cast<uint32_t>(sizeof(ombrel::wire::TraceBatch));
  SendRecordAt(traceBufferShare, length, length);
}
