/*
 * Keeps one heap entry for each interrupt id in a hash table, created by the first Attach or by a
 * Configure that asks for auto-acknowledge.
 */
#include "kernel/dev/handler_table.h"

#include <new>

#include "kernel/interrupts.h"

namespace kernel {

MRL_status HandlerTable::Init() {
  if (created_) return MRL_ST_OK;
  MRL_TRY(_mrl_hash_init(&entries_, [](uint64_t id) { return static_cast<uint32_t>(id); }));
  created_ = true;
  return MRL_ST_OK;
}

HandlerTable::Entry* HandlerTable::Lookup(mrl_interrupt_id id) const {
  uint64_t value = 0;
  if (!created_ || _mrl_hash_lookup(&entries_, id, &value) != MRL_ST_OK) return nullptr;
  return reinterpret_cast<Entry*>(value);
}

HandlerTable::Entry* HandlerTable::LookupOrCreate(mrl_interrupt_id id) {
  if (Entry* entry = Lookup(id)) return entry;
  if (!created_) return nullptr;
  auto* entry = new (std::nothrow) Entry;
  if (entry == nullptr) return nullptr;
  if (_mrl_hash_insert(&entries_, id, reinterpret_cast<uint64_t>(entry)) == MRL_ST_OK) return entry;
  // The table did not take the entry, so nothing else points to it.
  delete entry;
  return nullptr;
}

MRL_status HandlerTable::Attach(mrl_interrupt_id id, mrl_interrupt_handler handler) {
  Entry* entry = LookupOrCreate(id);
  if (entry == nullptr) return MRL_ST_NO_MEMORY;
  // An interrupt must not find the new function with the old argument.
  const InterruptsMasked masked;
  entry->handler = handler;
  return MRL_ST_OK;
}

MRL_status HandlerTable::Configure(mrl_interrupt_id id, uint32_t flags) {
  if (flags & MRL_INTERRUPT_TRIGGER_FLAGS) {
    const bool auto_acknowledge = flags & MRL_INTERRUPT_AUTO_ACKNOWLEDGE;
    // Only switching auto-acknowledge on needs an entry. For switching it off a missing one will
    // do, since the field starts out false.
    Entry* entry = auto_acknowledge ? LookupOrCreate(id) : Lookup(id);
    if (entry != nullptr) {
      entry->auto_acknowledge = auto_acknowledge;
    } else if (auto_acknowledge) {
      return MRL_ST_NO_MEMORY;
    }
  }
  // Routing flags are refused last, after trigger flags in the same word have taken effect.
  return flags & MRL_INTERRUPT_ROUTING_FLAGS ? MRL_ST_NOT_SUPPORTED : MRL_ST_OK;
}

}  // namespace kernel
