#include "kernel/arch/power_callbacks.h"

#include <cstdlib>

namespace kernel::arch {

MRL_status PowerCallbacks::Add(PowerCallback function, void* argument) {
  constexpr size_t kGrowth = 12;
  if (function == nullptr) return MRL_ST_BAD_ARGUMENT;
  if (count_ == capacity_) {
    void* grown = realloc(entries_, (capacity_ + kGrowth) * sizeof(Entry));
    if (grown == nullptr) return MRL_ST_NO_MEMORY;
    entries_ = static_cast<Entry*>(grown);
    capacity_ += kGrowth;
  }
  entries_[count_++] = {function, argument, PowerState::kUnknown};
  return MRL_ST_OK;
}

void PowerCallbacks::Notify(size_t index, PowerState from, PowerState to) {
  entries_[index].last_notified = to;
  entries_[index].function(entries_[index].argument, from, to);
}

void PowerCallbacks::NotifyInOrder(PowerState from, PowerState to, size_t first) {
  for (size_t index = first; index < count_; ++index) Notify(index, from, to);
}

}  // namespace kernel::arch
