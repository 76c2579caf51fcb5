#include "kernel/dev/interrupt.h"

#include "kernel/dev/wrapper_icu.h"

using kernel::kMethod;

MRL_status mrl_interrupt_controller::AttachAndEnable(mrl_interrupt_id id,
                                                     mrl_interrupt_handler handler) {
  MRL_TRY(Attach(id, handler));
  Enable(id, true);
  return MRL_ST_OK;
}

mrl_method_table mrl_interrupt_controller::methods() const {
  using Self = mrl_interrupt_controller;
  static MRL_METHOD_TABLE kTable[18] = {
      [0] = kMethod<&Self::Control>,   [3] = kMethod<&Self::Dispatch>,
      [4] = kMethod<&Self::Current>,   [5] = kMethod<&Self::Enable>,
      [6] = kMethod<&Self::Trigger>,   [7] = kMethod<&Self::Attach>,
      [9] = kMethod<&Self::Configure>, [17] = kMethod<&Self::IsCurrent>,
  };
  return kTable;
}

MRL_status MRL_interrupt_attach(mrl_interrupt_id id, void (*handler)(void*), void* argument) {
  return MRL_dev_wrapper_icu.Attach(id, {handler, argument});
}

void MRL_interrupt_enable(mrl_interrupt_id id) { MRL_dev_wrapper_icu.Enable(id, true); }

void MRL_interrupt_disable(mrl_interrupt_id id) { MRL_dev_wrapper_icu.Enable(id, false); }

MRL_status MRL_interrupt_detach(mrl_interrupt_id id) {
  MRL_interrupt_disable(id);
  return MRL_dev_wrapper_icu.Attach(id, {});
}
