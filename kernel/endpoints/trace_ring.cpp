// The trace ring and its filter.
#include "kernel/endpoints/trace_ring.h"

#include <algorithm>

#include "base/wire.h"
#include "kernel/core/thread.h"
#include "kernel/dev/timebase.h"

namespace kernel {
namespace {

/// The time goes last: a slot with a time is complete.
void Store(mrl_trace_record& slot, uint32_t code, const TraceRing::Arguments& arguments,
           uint64_t time) {
  slot.code = code;
  slot.thread = _mrl_thread_trace_id();
  std::ranges::copy(arguments, slot.arguments);
  std::atomic_thread_fence(std::memory_order_release);
  base::WriteOnce(slot.time, time);
}

}  // namespace

/// Turns new writers away, and waits for any thread that was preempted in the middle of a record.
class TraceRing::Pause {
 public:
  explicit Pause(TraceRing& ring) : ring_(ring) {
    constexpr base::Micros kPollInterval{100};
    ring_.paused_ = true;
    while (ring_.writers_ != 0) MRL_thread_sleep(kPollInterval);
  }
  ~Pause() { ring_.paused_ = false; }

 private:
  TraceRing& ring_;
};

void TraceRing::Configure(const mrl_trace_config& config) {
  entries_ = config.ring_entries;
  threshold_ = config.notify_threshold;
  overflow_code_ = config.overflow_code;
  enabled_ = config.enabled;
}

bool TraceRing::Append(uint32_t slot, uint32_t code, Arguments arguments) {
  uint64_t time = 0;
  while (true) {
    // Read between the look at the ring and the claim, so that the times rise in the order of the
    // slots. A full ring drops the event.
    time = _mrl_timebase_now().count();
    if (write_.compare_exchange_weak(slot, Next(slot))) break;
    if (Next(slot) == read_) return true;
  }
  const uint32_t free_slots = FreeSlots(Next(slot));
  if (free_slots == 1 && overflow_code_ != 0) {
    Store(records_[slot], overflow_code_, {}, time);
  } else {
    Store(records_[slot], code, arguments, time);
  }
  return free_slots <= threshold_;
}

void TraceRing::StoreEarly(uint32_t code, Arguments arguments) {
  Store(early_records_[early_index_++ % early_records_.size()], code, arguments,
        _mrl_timebase_now().count());
}

void TraceRing::SetRecords(std::span<mrl_trace_record> records) {
  const Pause pause(*this);
  records_ = records;
  for (mrl_trace_record& record : records_) record.time = 0;
  read_ = 0;
  write_ = 0;
}

void TraceRing::SetFilter(std::span<const std::byte> filter) {
  const Pause pause(*this);
  filter_ = filter;
}

void TraceRing::Reset() { SetRecords(records_); }

bool TraceRing::Consume(uint64_t read_index) {
  if (read_index >= records_.size()) return false;
  if (Distance(read_, read_index) > Distance(read_, write_)) return false;
  for (uint32_t slot = read_; slot != read_index; slot = Next(slot)) records_[slot].time = 0;
  read_ = read_index;
  return true;
}

bool TraceRing::needs_attention() const {
  return !records_.empty() && FreeSlots(write_) <= std::max<uint32_t>(threshold_, 1);
}

}  // namespace kernel
