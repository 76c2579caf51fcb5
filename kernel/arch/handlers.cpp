// What interrupts and the supervisor call do once the port has saved the registers.
#include "kernel/arch/port.h"
#include "kernel/core/tracekit.h"
#include "kernel/dev/wrapper_icu.h"

namespace kernel::arch {
namespace {

void Dispatch(mrl_trace_context context, mrl_dispatch_reason reason) {
  const mrl_trace_context interrupted =
      _mrl_tracekit_transition(context, /*fresh=*/true, /*masked=*/false);
  MRL_dev_wrapper_icu.Dispatch(reason);
  _mrl_tracekit_transition(interrupted, /*fresh=*/false, /*masked=*/false);
}

}  // namespace

bool HandleInterrupt() {
  Dispatch(MRL_TRACE_IRQ, mrl_dispatch_reason::kIrq);
  return RescheduleRequested();
}

void HandleFastInterrupt() { Dispatch(MRL_TRACE_FIQ, mrl_dispatch_reason::kFiq); }

Context* HandleSupervisorCall(Context* current) {
  _mrl_tracekit_transition(MRL_TRACE_SVC, /*fresh=*/true, /*masked=*/false);
  Context* const chosen = SelectContext();
  Context* const next = chosen != nullptr ? chosen : current;
  _mrl_tracekit_transition(MRL_TRACE_THREAD, /*fresh=*/next != current, ResumesMasked(*next));
  return next;
}

}  // namespace kernel::arch
