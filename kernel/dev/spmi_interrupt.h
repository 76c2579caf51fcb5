// The interrupts of one channel of the SPMI master: command completion and the slaves' requests.
//
// An interrupt has two spellings: its bit number as a class 1 id, or a plain index below 256, of
// which those from 192 on lie 32 bits higher. Handlers run in interrupt context.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/dev/handler_table.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/spmi.h"

class mrl_spmi_interrupt final : public mrl_device {
 public:
  constexpr mrl_spmi_interrupt(mrl_register_range range, uint32_t channel)
      : mrl_device(range), channel_(channel) {}

  /// The highest interrupt that is pending and enabled, or MRL_INTERRUPT_NONE.
  mrl_interrupt_id Pending() const;
  MRL_status Acknowledge(mrl_interrupt_id id);
  /// Calls the interrupt's handler, if it has one.
  void Dispatch(mrl_interrupt_id id);
  bool IsCurrent(mrl_interrupt_id id) const;
  /// Takes, acknowledges and dispatches one pending interrupt.
  void Serve();

  MRL_status Enable(mrl_interrupt_id id, bool on);
  MRL_status Attach(mrl_interrupt_id id, mrl_interrupt_handler handler);

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;
  hal::Window block() const { return registers().at(kernel::wire::spmi::ChannelBlock(channel_)); }
  void SaveEnables();
  void RestoreEnables();

  const uint32_t channel_;
  kernel::HandlerTable handlers_;  ///< By bit number.
  uint32_t current_bit_ = MRL_INTERRUPT_NONE;
  std::array<uint32_t, kernel::wire::spmi::kInterruptWords> saved_enables_{};
};

inline MRL_status _mrl_spmi_line_enable(mrl_spmi_interrupt* events, mrl_interrupt_id line,
                                        bool on) {
  return events->Enable(line, on);
}
inline MRL_status _mrl_spmi_line_attach(mrl_spmi_interrupt* events, mrl_interrupt_id line,
                                        void (*handler)(void*), void* argument) {
  return events->Attach(line, {handler, argument});
}
