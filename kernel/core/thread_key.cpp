// Keys are never given back. A thread's values are touched only by that thread.
#include "kernel/core/thread_key.h"

#include <algorithm>
#include <array>

#include "kernel/core/heap.h"
#include "kernel/core/thread_record.h"

namespace {

// The position is the key. Entries only ever go from false to true, which is why a key once found
// valid stays valid.
constinit std::array<bool, kernel::kThreadKeyCount> allocated{};
constinit mrl_lock table_lock;

}  // namespace

namespace kernel {

// Does not check the range, so callers validate the key first. Key 6 is entry 2 of group 1. A
// group that was never stored into reads as null.
void* KeyValues::Get(mrl_thread_key key) const {
  const Group* const group = groups_[key / kGroupSize];
  return group ? (*group)[key % kGroupSize] : nullptr;
}

void KeyValues::Set(mrl_thread_key key, void* value) {
  Group*& group = groups_[key / kGroupSize];
  // Storing null needs no new group, since `Get` already answers null for a missing one. The
  // zeroed memory makes the group's other three keys read as null too.
  if (!group && value) group = static_cast<Group*>(calloc(1, sizeof(Group)));
  if (group) (*group)[key % kGroupSize] = value;
}

void KeyValues::FreeGroups() {
  for (Group* group : groups_) {
    // The first group is part of the record itself and must not reach the heap. The pointers are
    // not reset, so neither `Get` nor `Set` may follow.
    if (group != &first_group_) free(group);
  }
}

}  // namespace kernel

int _mrl_thread_key_create(mrl_thread_key* key) {
  if (!key) return kernel::kThreadError;
  // Finding a free key and marking it must be one step, or two callers could get the same key.
  const kernel::LockGuard guard(table_lock);
  const auto free_key = std::ranges::find(allocated, false);
  if (free_key == allocated.end()) return kernel::kThreadError;
  *free_key = true;
  *key = static_cast<mrl_thread_key>(free_key - allocated.begin());
  return 0;
}

MRL_status _mrl_thread_key_valid(mrl_thread_key key) {
  return key < allocated.size() && allocated[key] ? MRL_ST_OK : MRL_ST_BAD_KEY;
}

void* _mrl_thread_getspecific(mrl_thread_key key) {
  // Until the first thread runs, the current-thread pointer holds a marker that must not be
  // dereferenced.
  if (_mrl_thread_key_valid(key) != MRL_ST_OK || !kernel::ThreadsRunning()) return nullptr;
  return __mrl_current_thread->key_values.Get(key);
}

MRL_status _mrl_thread_setspecific(mrl_thread_key key, void* value) {
  const MRL_status status = _mrl_thread_key_valid(key);
  if (status == MRL_ST_OK && kernel::ThreadsRunning())
    __mrl_current_thread->key_values.Set(key, value);
  return status;
}
