// The handlers of one interrupt controller, by interrupt id. Entries are created by threads and
// never removed, so an interrupt may look one up at any time.
#pragma once

#include "kernel/core/hash.h"
#include "kernel/dev/interrupt.h"

namespace kernel {

class HandlerTable {
 public:
  struct Entry {
    mrl_interrupt_handler handler;
    bool auto_acknowledge = false;
  };

  /// Creates the table; a second call keeps what it holds.
  MRL_status Init();

  const Entry* Find(mrl_interrupt_id id) const { return Lookup(id); }
  MRL_status Attach(mrl_interrupt_id id, mrl_interrupt_handler handler);
  /// Applies the MRL_INTERRUPT_* flags.
  MRL_status Configure(mrl_interrupt_id id, uint32_t flags);

 private:
  Entry* Lookup(mrl_interrupt_id id) const;
  Entry* LookupOrCreate(mrl_interrupt_id id);

  mrl_hash entries_{};
  bool created_ = false;
};

}  // namespace kernel
