// Trace records: kept under the trace lock in two buffers, sent to the host in batches from the
// back channel's task, or from the caller's task by Suspend().
#include <cstring>

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/framework/CRPCClient";

using namespace q6isp::wire;

/// The mask bits that select records of groups 9 and 6 whatever their kind.
constexpr uint64_t kGroupNineBit = uint64_t{1} << 28;
constexpr uint64_t kGroupSixBit = uint64_t{1} << 6;

}  // namespace

bool CRPCClient::TraceSelected(uint64_t group, int kind) const {
  const uint64_t mask = trace_mask_;
  if ((mask >> (static_cast<unsigned>(kind) % 32) & 1) != 0) return true;
  return (group == 9 && (mask & kGroupNineBit) != 0) || (group == 6 && (mask & kGroupSixBit) != 0);
}

void CRPCClient::TracePost2Host(uint64_t group, int kind, uint32_t event, uint32_t value1,
                                uint32_t value2, uint32_t value3) {
  if (enable_ == 0 || !TraceSelected(group, kind)) return;
  KS_stop_timer(flush_timer_);

  bool switched = false;
  bool kept = false;
  uint32_t full = 0;
  {
    CScopedLock lock(trace_lock_);
    if (buffers_[current_].count == sTraceBatch::kCapacity) {
      full = current_;
      current_ ^= 1;
      switched = true;
    }
    TraceBuffer& buffer = buffers_[current_];
    if (buffer.count < sTraceBatch::kCapacity) {
      sTraceRecord& record = buffer.records[buffer.count];
      record.id = CISP_CMD_CH_SIGNPOST_NOTIFICATION;
      record.kind_group =
          static_cast<uint16_t>(sTraceRecord::kKind.of(kind) | sTraceRecord::kGroup.of(group));
      record.event = event;
      record.values[0] = value1;
      record.values[1] = value2;
      record.values[2] = value3;
      record.time_code = IspTimeCodeGet();
      record.system_counter_us = SystemCounterMicroSecondGet();
      ++buffer.count;
      kept = true;
    }
  }
  if (!kept) {
    VRN_ERROR("\033[31mBoth ping and pong trace buffer is full!\033[39m");
  }
  // Every record restarts the timer, the one that switched buffers and a dropped one too: a
  // flush that is lost would otherwise stop the batches for good.
  if (switched && kept) FlushPost(full);
  FlushTimerStart();
}

void CRPCClient::FlushTimerStart() {
  const TICKS ticks = flush_period_ms_ == 0 ? 1 : static_cast<TICKS>(flush_period_ms_);
  KS_start_timer(flush_timer_, ticks, 0, flush_semaphore_);
}

void CRPCClient::FlushPost(uint32_t buffer) {
  const Arguments arguments{.word4 = buffer};
  if (Post(kTraceFlush, arguments, 12, os::kNoWait) != 0) {
    VRN_WARNING("%s: KTrace lost", NameGet());
  }
}

int CRPCClient::TraceFlush(uint32_t index) {
  // The batch block is shared with Suspend(), which may run in another task.
  CScopedLock send(send_lock_);
  {
    CScopedLock lock(trace_lock_);
    TraceBuffer& buffer = buffers_[index & 1];
    if (buffer.count == 0) return 0;
    batch_->id = CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP;
    batch_->count = buffer.count;
    std::memcpy(batch_->records, buffer.records, buffer.count * sizeof(sTraceRecord));
    buffer.count = 0;
  }
  uint32_t reply = sizeof(sTraceBatch);
  return PostCmdSynchronous(batch_address_, sizeof(sTraceBatch), reply);
}

int CRPCClient::Suspend() { return TraceFlush(current_); }
