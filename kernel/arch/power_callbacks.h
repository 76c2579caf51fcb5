// A list of power callbacks in registration order. Its owner serialises the calls.
#pragma once

#include <cstddef>

#include "kernel/power_state.h"
#include "kernel/status.h"

namespace kernel::arch {

class PowerCallbacks {
 public:
  [[nodiscard]] MRL_status Add(PowerCallback function, void* argument);
  size_t size() const { return count_; }

  /// A callback may add further ones.
  void Notify(size_t index, PowerState from, PowerState to);
  /// The callbacks from `first` to the last, in that order.
  void NotifyInOrder(PowerState from, PowerState to, size_t first = 0);

 private:
  struct Entry {
    PowerCallback function;
    void* argument;
    PowerState last_notified;  ///< For a debugger: shows how far a transition has come.
  };

  Entry* entries_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kernel::arch
