// Time accounting: where the processor's time goes, and for how long interrupts stay masked.
//
// One context is being timed at any moment: a thread, the supervisor call, an interrupt or idle.
// A fast interrupt is timed on the side and charged to the context it interrupted as well. The
// state changes only in handler mode or with interrupts masked. An image that has neither the time
// channels nor a trace list has no reader for any of this, and does not pay for it.
#pragma once

#include <cstdint>

#include "base/time.h"

enum mrl_trace_context : uint8_t {
  MRL_TRACE_NONE = 0,
  MRL_TRACE_THREAD = 1,
  MRL_TRACE_SVC = 2,
  MRL_TRACE_IRQ = 3,
  MRL_TRACE_FIQ = 4,
  MRL_TRACE_IDLE = 5,
};

enum mrl_trace_kind : uint8_t { MRL_TRACE_RUN_TIME = 2, MRL_TRACE_MASKED_TIME = 4 };

/// Identifiers of the records that belong to no thread.
inline constexpr uint32_t MRL_TRACE_ID_FIQ = 253, MRL_TRACE_ID_IRQ = 254, MRL_TRACE_ID_SVC = 255,
                          MRL_TRACE_ID_CURRENT = 257;

struct mrl_trace_interval {
  base::Ticks start{};  ///< Zero while no interval is open.
  base::Ticks total{};
  base::Ticks taken_by_fiq{};
  uint64_t starts = 0;
};

struct mrl_trace_record {
  mrl_trace_interval run;
  mrl_trace_interval masked;
};
static_assert(sizeof(mrl_trace_record) == 64);

/// Makes `context` the one being timed and returns the previous one. `fresh` counts a start, as
/// against a return to what was interrupted; `masked`
/// says that the new context begins with interrupts masked. Does nothing before the first thread.
mrl_trace_context _mrl_tracekit_transition(mrl_trace_context context, bool fresh, bool masked);

// The interrupt mask calls' two hooks are declared with them, in kernel/interrupts.h.

/// Appends the interrupt's number to the trace list, if the image records vectors.
void _mrl_tracekit_add_trace_vector_event(uint32_t vector);

/// One half of the record of a thread id or a special identifier, or null.
mrl_trace_interval* _mrl_tracekit_record_for(uint32_t identifier, mrl_trace_kind kind);
/// Closes an open interval and returns its length.
base::Ticks _mrl_tracekit_elapsed(mrl_trace_interval* interval, base::Ticks now);
