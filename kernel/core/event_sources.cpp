// The queue-fed and the timer-fed event source.
#include "kernel/core/event_sources.h"

#include "kernel/core/heap.h"

MRL_status MRL_queue_source_init(mrl_queue_source* source, uint32_t items, size_t item_size,
                                 mrl_queue_source::Handler handler, void* argument) {
  source->source = {.action = _mrl_queue_source_action, .argument = source};
  source->handler = handler;
  source->argument = argument;
  source->item = malloc(item_size);
  if (!source->item) return MRL_ST_NO_MEMORY;

  const MRL_status status = MRL_queue_init(&source->queue, items, item_size);
  if (status != MRL_ST_OK) MRL_queue_source_destroy(source);
  return status;
}

void MRL_queue_source_destroy(mrl_queue_source* source) {
  MRL_queue_destroy(&source->queue);
  free(source->item);
  source->item = nullptr;
}

MRL_status MRL_queue_source_post(mrl_queue_source* source, const void* item) {
  const MRL_status status = MRL_queue_try_add(&source->queue, item);
  if (status == MRL_ST_OK) _mrl_event_source_signal(&source->source);
  return status;
}

bool _mrl_queue_source_action(void* queue_source) {
  auto& source = *static_cast<mrl_queue_source*>(queue_source);
  if (MRL_queue_try_remove(&source.queue, source.item) != MRL_ST_OK) return false;
  source.handler(source.argument, source.item);
  return true;
}

void MRL_timer_source_init(mrl_timer_source* source, mrl_event_action action, void* argument) {
  source->source = {.action = action, .argument = argument};
  source->call = {.callback = _mrl_timer_source_signal, .argument = &source->source};
}

void _mrl_timer_source_signal(void* event_source) {
  _mrl_event_source_signal(static_cast<mrl_event_source*>(event_source));
}
