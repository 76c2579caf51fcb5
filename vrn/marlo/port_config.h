// All in which the framework's port differs between the images that carry it. The values lie in
// ombrel/ for the neural engine and in cendro/ for the video encoder; an image links one of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/time.h"
#include "vrn/marlo/wire/board_map.h"
#include "vrn/os/mmu.h"

class CISRManager;
class CObject;

namespace vrn::marlo {

/// How the arguments of CTaskPool::Spawn become the kernel's.
struct TaskScale {
  unsigned (*kernel_priority)(int priority);
  size_t spawn_factor;   ///< Spawn's stack size in units of SpawnPrivate's.
  size_t stack_unit;     ///< SpawnPrivate's unit, in bytes.
  size_t stack_granule;  ///< Stacks are rounded up to it.
};

struct PortConfig {
  const char* environment_name;
  wire::BoardMap board;
  TaskScale tasks;
  base::Micros timeout_unit;
  /// How long InqTaskArg waits before it looks again for an unknown task; zero: it does not.
  base::Micros task_lookup_retry;
  /// The start task "MAIN", in the image's own scale.
  int main_priority;
  size_t main_stack_size;
  int first_doorbell_interrupt;
  CISRManager* (*create_interrupt_manager)(const char* name, CObject* parent);
  bool page_wiring;
  bool mmu_logger;
  MmuLogForm mmu_log;
  /// The RAM behind the image joins the heap at start-up.
  bool wires_heap;
  /// Shared-memory blocks start on a 64-byte line of their own.
  bool aligns_shared_blocks;
  /// A polled shared-memory request asks for whole wiring pages, not the size as it stands.
  bool rounds_synchronous_shared_requests;
  /// Every timer manager becomes CTimerManager::rtosInstance, not only "RTOSTimer".
  bool every_timer_is_rtos_instance;
};

extern const PortConfig kPortConfig;

/// A positive time-out of the framework as a span of time.
inline base::Micros ToMicros(int timeout) {
  return kPortConfig.timeout_unit * static_cast<uint64_t>(timeout);
}

}  // namespace vrn::marlo
