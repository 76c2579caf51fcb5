// The message log of a route.
#include "kernel/endpoints/message_log.h"

#include <algorithm>

#include "kernel/core/heap.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"

namespace kernel {

using wire::crashlog::LoggedMessage;

MRL_status MessageLog::Create(uint32_t capacity) {
  if (!entries_.empty()) return MRL_ST_ALREADY_SET;
  if (capacity == 0) return MRL_ST_BAD_ARGUMENT;
  auto* entries = new (std::nothrow) LoggedMessage[capacity]();
  if (entries == nullptr) return MRL_ST_NO_MEMORY;
  InterruptsMasked masked;
  entries_ = {entries, capacity};
  endpoint_mask_ = UINT32_MAX;
  return MRL_ST_OK;
}

void MessageLog::_mrl_mbi_log_message(Direction direction, uint64_t message, uint32_t endpoint) {
  if (!base::Bit{endpoint % 32}.in(endpoint_mask_)) return;
  const uint32_t slot = written_.fetch_add(1, std::memory_order_relaxed) % entries_.size();
  const uint64_t now = _mrl_timebase_now().count();
  entries_[slot] = {endpoint, message, wire::crashlog::kDirection.with(now, direction)};
}

void MessageLog::Dump(SectionPayload& payload) const {
  const uint32_t end = written_.load(std::memory_order_relaxed);
  for (uint32_t i = end - std::min<uint32_t>(end, entries_.size()); i != end; ++i) {
    // A section that filled its space to the last byte would be taken for a cut one.
    if (payload.rest().size() <= sizeof(LoggedMessage)) return _mrl_crashlog_mark_truncated();
    payload.Append(entries_[i % entries_.size()]);
  }
}

}  // namespace kernel
