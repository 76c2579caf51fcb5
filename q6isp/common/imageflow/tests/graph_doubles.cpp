// The doubles' shared state and the call record.
#include "q6isp/common/imageflow/tests/graph_doubles.h"

#include <cstring>

namespace graph_test::doubles {
namespace {

constinit State state;

// kAny matches calls of every channel; target and op must always be equal.
bool Matches(const Call& call, Target target, Op op, size_t channel) {
  return call.target == target && call.op == op &&
         (channel == CallLog::kAny || call.channel == channel);
}

}  // namespace

State& Doubles() { return state; }

// The atomic increment gives each caller its own slot: the first call gets n = 0 and sequence 1.
// From n = kMostCalls on, a call is dropped and only counted in overflow_.
void CallLog::Record(Target target, size_t channel, Op op, uint64_t a, uint64_t b, uint64_t c) {
  const uint32_t n = count_.fetch_add(1, std::memory_order_acq_rel);
  if (n >= kMostCalls) {
    overflow_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Clear leaves old entries in place, so without this RecordOf would return the bytes of the
  // slot's previous call.
  kept_[n] = {};
  calls_[n] = {.target = target,
               .channel = static_cast<uint8_t>(channel),
               .op = op,
               .sequence = n + 1,
               .args = {a, b, c}};
}

void CallLog::Record(Target target, size_t channel, Op op, const std::array<uint64_t, 3>& args,
                     std::span<const std::byte> record) {
  const uint32_t n = count_.fetch_add(1, std::memory_order_acq_rel);
  if (n >= kMostCalls) {
    overflow_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  kept_[n] = {};
  const uint32_t size = static_cast<uint32_t>(record.size());
  // Space is reserved before the fit is known: once a record does not fit, used_ stays past the
  // end and later calls are kept without their bytes too.
  const uint32_t offset = used_.fetch_add(size, std::memory_order_acq_rel);
  if (size != 0 && offset <= kRecordBytes - size) {
    std::memcpy(&bytes_[offset], record.data(), size);
    kept_[n] = {.offset = offset, .size = size};
  }
  calls_[n] = {.target = target,
               .channel = static_cast<uint8_t>(channel),
               .op = op,
               .sequence = n + 1,
               .args = args};
}

std::span<const std::byte> CallLog::RecordOf(const Call& call) const {
  // Sequence 0 wraps to a huge index and so gets the empty span.
  const size_t n = call.sequence - 1;
  if (n >= kMostCalls) return {};
  return std::span(bytes_).subspan(kept_[n].offset, kept_[n].size);
}

std::span<const Call> CallLog::calls() const {
  const uint32_t count = count_.load(std::memory_order_acquire);
  // count_ includes the dropped calls, so it can exceed the array.
  return std::span(calls_).first(count < kMostCalls ? count : kMostCalls);
}

uint32_t CallLog::Count(Target target, Op op, size_t channel) const {
  uint32_t count = 0;
  for (const Call& call : calls()) count += Matches(call, target, op, channel) ? 1 : 0;
  return count;
}

const Call* CallLog::Last(Target target, Op op, size_t channel) const {
  const std::span<const Call> kept = calls();
  for (size_t n = kept.size(); n-- > 0;) {
    if (Matches(kept[n], target, op, channel)) return &kept[n];
  }
  return nullptr;
}

// Resets the counters alone: a pointer from Last stays readable, but shows another call once its
// slot is reused.
void CallLog::Clear() {
  count_.store(0, std::memory_order_release);
  used_.store(0, std::memory_order_release);
  overflow_.store(0, std::memory_order_relaxed);
}

}  // namespace graph_test::doubles
