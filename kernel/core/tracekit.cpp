// Every moment after the first thread has started is charged to exactly one record.
#include "kernel/core/tracekit.h"

#include <utility>

#include "kernel/core/thread_record.h"
#include "kernel/core/trace_list.h"
#include "kernel/dev/timebase.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

namespace {

using kernel::StatisticsConfig;

constinit mrl_trace_record fiq_record, irq_record, svc_record, idle_record;
constinit mrl_trace_record* timed_record = nullptr;  ///< Null while nothing is accounted.
constinit mrl_trace_context timed_context = MRL_TRACE_THREAD;
constinit bool timing_fiq = false;  ///< The trace list is suspended meanwhile.
constinit kernel::TraceList trace_list;

const StatisticsConfig& Config() { return kernel::kImageConfig.statistics; }
// Needs every bit of `events` to be configured, and is false throughout a FIQ.
bool Traces(uint8_t events) { return (Config().trace_events & events) == events && !timing_fiq; }

void TraceMask(base::Ticks now, bool masked) {
  if (Traces(StatisticsConfig::kTraceTiming))
    trace_list.AddTiming(Config().trace_list, now, masked);
}

// `count` adds 1 for a new start and 0 when an interrupted context resumes, so `starts` is not
// raised by returning to it.
void Open(mrl_trace_interval& interval, base::Ticks now, bool count) {
  interval.start = now;
  interval.starts += count;
}

// `MRL_TRACE_FIQ` does not get this far, as `_mrl_tracekit_transition` handles it separately; the
// default is therefore SVC.
mrl_trace_record& RecordOf(mrl_trace_context context) {
  switch (context) {
    case MRL_TRACE_THREAD:
      return __mrl_current_thread->trace;
    case MRL_TRACE_IRQ:
      return irq_record;
    case MRL_TRACE_IDLE:
      return idle_record;
    default:
      return svc_record;
  }
}

// The interrupted record stays in `timed_record` with its intervals open; `LeaveFiq` notes there
// how much of them the FIQ took.
void EnterFiq(base::Ticks now) {
  Open(fiq_record.run, now, true);
  timing_fiq = true;
}

void LeaveFiq(base::Ticks now) {
  const base::Ticks taken = _mrl_tracekit_elapsed(&fiq_record.run, now);
  timing_fiq = false;
  if (!timed_record) return;
  // The FIQ's time is noted beside the total, not subtracted from it. A run from 100 to 200 with a
  // FIQ from 140 to 160 gives a total of 100 and `taken_by_fiq` of 20, hence 80 of its own.
  timed_record->run.taken_by_fiq += taken;
  // A start of zero means that no masked interval is open, so the FIQ took nothing from masked
  // time.
  if (timed_record->masked.start != base::Ticks()) timed_record->masked.taken_by_fiq += taken;
}

// Closes the old record and opens the new one with the same `now`, so that no time is lost or
// charged twice between them.
void SwitchTimedContext(mrl_trace_context context, base::Ticks now, bool fresh, bool masked) {
  TraceMask(now, false);
  // `timed_context` still names the context being left, so this logs the vector as an interrupt
  // returns to what it had interrupted.
  if (timed_context == MRL_TRACE_IRQ && !fresh) {
    _mrl_tracekit_add_trace_vector_event(MRL_dev_wrapper_icu.Latest());
  }
  if (timed_record) {
    _mrl_tracekit_elapsed(&timed_record->run, now);
    _mrl_tracekit_elapsed(&timed_record->masked, now);
  }

  timed_context = context;
  // For a thread this follows `__mrl_current_thread`, which must already name the thread to be
  // charged.
  timed_record = &RecordOf(context);
  kernel::detail::masked_time_accounted = true;
  Open(timed_record->run, now, fresh);
  if (masked) {
    Open(timed_record->masked, now, true);
    TraceMask(now, true);
  }
}

mrl_trace_record* RecordFor(uint32_t identifier) {
  switch (identifier) {
    case MRL_TRACE_ID_FIQ:
      return &fiq_record;
    case MRL_TRACE_ID_IRQ:
      return &irq_record;
    case MRL_TRACE_ID_SVC:
      return &svc_record;
    case MRL_TRACE_ID_CURRENT:
      // During a FIQ, `timed_record` belongs to the interrupted context, not to the running one.
      return timing_fiq ? nullptr : timed_record;
    default:
      _mrl_thread* const thread = _mrl_thread_list.At(identifier);
      return thread ? &thread->trace : nullptr;
  }
}

}  // namespace

mrl_trace_context _mrl_tracekit_transition(mrl_trace_context context, bool fresh, bool masked) {
  const mrl_trace_context previous = timed_context;
  const bool has_reader = Config().time_channels || Config().trace_events != 0;
  if (!has_reader || !kernel::ThreadsRunning()) return previous;
  if (context < MRL_TRACE_THREAD || context > MRL_TRACE_IDLE) return previous;

  // The clock is read under the mask, so that no other transition can slip in between with a later
  // time than `now`.
  const kernel::AllInterruptsMasked mask;
  const base::Ticks now = armv8_timebase.Now();
  if (context == MRL_TRACE_FIQ) {
    EnterFiq(now);
  } else if (timing_fiq) {
    // While a FIQ is timed, any context but FIQ ends it and the argument is otherwise ignored: the
    // interrupted record simply goes on. `previous` would name that context, hence the explicit
    // return value.
    LeaveFiq(now);
    return MRL_TRACE_FIQ;
  } else {
    SwitchTimedContext(context, now, fresh, masked);
  }
  return previous;
}

void _mrl_tracekit_interrupt_timing_start(bool were_enabled) {
  // Only the outermost masking opens an interval. A nested one would overwrite `start` and lose
  // the time masked so far.
  if (!were_enabled || !timed_record) return;
  const base::Ticks now = armv8_timebase.Now();
  Open(timed_record->masked, now, true);
  TraceMask(now, true);
}

void _mrl_tracekit_interrupt_timing_stop(bool unmasking) {
  // Likewise, only the call that really unmasks closes the interval.
  if (!unmasking || !timed_record) return;
  const base::Ticks now = armv8_timebase.Now();
  _mrl_tracekit_elapsed(&timed_record->masked, now);
  TraceMask(now, false);
}

void _mrl_tracekit_add_trace_vector_event(uint32_t vector) {
  if (Traces(StatisticsConfig::kTraceVectors)) trace_list.AddVector(Config().trace_list, vector);
}

mrl_trace_interval* _mrl_tracekit_record_for(uint32_t identifier, mrl_trace_kind kind) {
  mrl_trace_record* const record = kernel::ThreadsRunning() ? RecordFor(identifier) : nullptr;
  if (!record) return nullptr;
  if (kind == MRL_TRACE_RUN_TIME) return &record->run;
  return kind == MRL_TRACE_MASKED_TIME ? &record->masked : nullptr;
}

// Closes the interval by zeroing its start, so a second call adds nothing and returns zero. With
// start 100 and `now` 130, the total grows by 30. Callers can thus close an interval without
// knowing whether it is open.
base::Ticks _mrl_tracekit_elapsed(mrl_trace_interval* interval, base::Ticks now) {
  const base::Ticks start = std::exchange(interval->start, base::Ticks());
  if (start == base::Ticks()) return {};
  interval->total += now - start;
  return now - start;
}
