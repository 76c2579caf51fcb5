// Thread-specific data: sixteen keys, each naming one pointer in every thread.
#pragma once

#include <cstdint>

#include "kernel/status.h"

using mrl_thread_key = uint16_t;

namespace kernel {
inline constexpr mrl_thread_key kThreadKeyCount = 16;
}

/// Stores the lowest free key. 0, or `kernel::kThreadError` when none is left.
[[nodiscard]] int _mrl_thread_key_create(mrl_thread_key* key);
[[nodiscard]] MRL_status _mrl_thread_key_valid(mrl_thread_key key);

/// The calling thread's value; null until it has stored one.
void* _mrl_thread_getspecific(mrl_thread_key key);
MRL_status _mrl_thread_setspecific(mrl_thread_key key, void* value);
