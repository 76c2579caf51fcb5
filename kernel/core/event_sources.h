// Two ready-made event sources: one fed by a queue and one by a timer call.
// Attach their `source` to a work loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/core/queue.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/workloop.h"
#include "kernel/status.h"

/// Hands every queued item to a handler on the work loop.
struct mrl_queue_source {
  using Handler = void (*)(void* argument, void* item);

  mrl_event_source source;
  _mrl_queue queue;
  Handler handler = nullptr;
  void* argument = nullptr;
  void* item = nullptr;  ///< Holds the item while the handler runs.
};

[[nodiscard]] MRL_status MRL_queue_source_init(mrl_queue_source* source, uint32_t items,
                                               size_t item_size, mrl_queue_source::Handler handler,
                                               void* argument);
/// The source must be detached.
void MRL_queue_source_destroy(mrl_queue_source* source);
/// Queues an item and signals the source; MRL_ST_FULL when there is no room. Any context.
[[nodiscard]] MRL_status MRL_queue_source_post(mrl_queue_source* source, const void* item);
bool _mrl_queue_source_action(void* queue_source);

/// Runs an action on the work loop whenever `call` expires. Arm and cancel `call` as any other.
struct mrl_timer_source {
  mrl_event_source source;
  _mrl_timer_call call;
};

void MRL_timer_source_init(mrl_timer_source* source, mrl_event_action action, void* argument);
/// A timer callback that signals the `mrl_event_source` given as its argument.
void _mrl_timer_source_signal(void* event_source);
