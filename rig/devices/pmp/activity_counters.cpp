/*
 * Settles counters lazily: a count grows only when something touches it, by its rate times the
 * virtual time since it was last settled. Changes of rate and bumps settle first, then apply.
 * Counts are kept as doubles, so fractions survive between accesses, and are floored only on the
 * way out.
 */
#include "rig/devices/pmp/activity_counters.h"

#include <cmath>

namespace rig {

ActivityCounters::ActivityCounters(Board& board, const std::string& name, uint64_t base,
                                   uint64_t size)
    : board_(board) {
  board.bus().AddDevice(name, base, size, *this);
}

ActivityCounters::Counter& ActivityCounters::Bring(uint64_t offset) {
  return BringUpToDate(counters_[offset]);
}

ActivityCounters::Counter& ActivityCounters::BringUpToDate(Counter& counter) {
  counter.count += counter.rate * InSeconds(board_.now() - counter.since);
  counter.since = board_.now();
  return counter;
}

void ActivityCounters::SetRate(uint64_t offset, double per_second) {
  // The time that has passed must be counted at the old rate before the new one replaces it.
  Bring(offset).rate = per_second;
}

void ActivityCounters::Add(uint64_t offset, uint64_t count) {
  Bring(offset).count += static_cast<double>(count);
}

uint64_t ActivityCounters::Value(uint64_t offset) {
  return static_cast<uint64_t>(std::floor(Bring(offset).count));
}

uint64_t ActivityCounters::Read(uint64_t offset, unsigned size) {
  const uint64_t base = offset & ~uint64_t{7};
  const auto found = counters_.find(base);
  const uint64_t value = found != counters_.end()
                             ? static_cast<uint64_t>(std::floor(BringUpToDate(found->second).count))
                             : 0;
  // A 4-byte read at 0x14 takes the counter at 0x10 and shifts it by 32, which gives its upper
  // half.
  const unsigned shift = static_cast<unsigned>(offset - base) * 8;
  const uint64_t part = value >> shift;
  return size == 8 ? part : part & ((uint64_t{1} << (8 * size)) - 1);
}

}  // namespace rig
