// A handle of the framework is the address of the kernel's object. These turn one into the other,
// for code that calls the kernel directly.
#pragma once

#include <cstdint>

#include "kernel/core/semaphore.h"
#include "kernel/core/thread.h"
#include "kernel/core/timer_call.h"
#include "vrn/os/os.h"

/// What CTimerPool hands out on this kernel.
struct _clkblk : _mrl_timer_call {};

namespace vrn::marlo {

inline intptr_t HandleOf(const void* object) { return reinterpret_cast<intptr_t>(object); }

template <typename Object>
Object* ObjectOf(intptr_t handle) {
  return reinterpret_cast<Object*>(handle);
}

inline mrl_semaphore* SemaphoreOf(os::Semaphore handle) { return ObjectOf<mrl_semaphore>(handle); }

/// os::kThisTask is the caller.
inline _mrl_thread* ThreadOf(os::Task handle) {
  return handle == os::kThisTask ? __mrl_current_thread : ObjectOf<_mrl_thread>(handle);
}

}  // namespace vrn::marlo
