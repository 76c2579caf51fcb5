// The wrapper's interrupt unit. Reading its event register takes the most urgent interrupt and
// masks that line; the dispatcher unmasks it again once the handler has run.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/dev/handler_table.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/wrapper.h"
#include "kernel/power_state.h"

namespace kernel {

class WrapperInterruptUnit final : public mrl_interrupt_controller {
 public:
  constexpr WrapperInterruptUnit() = default;

  void Dispatch(mrl_dispatch_reason reason) override;
  mrl_interrupt_id Current() const override { return current_; }
  bool IsCurrent(mrl_interrupt_id id) const override;
  /// True when this enabled a disabled line; for the line being dispatched, whether it was to be
  /// enabled. Wrapper events have no mask here and are ignored.
  bool Enable(mrl_interrupt_id id, bool on) override;
  MRL_status Trigger(mrl_interrupt_id id) override;
  MRL_status Attach(mrl_interrupt_id id, mrl_interrupt_handler handler) override;
  MRL_status Configure(mrl_interrupt_id id, uint32_t flags) override;

  /// The interrupt that was dispatched last.
  mrl_interrupt_id Latest() const { return latest_; }
  /// Whether the line is enabled or, while it is being dispatched, is going to be.
  bool IsEnabled(mrl_interrupt_id id) const;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  MRL_status Init();
  void Reset();
  void Sleep(PowerState state);
  void RestoreMasks();
  void Handle(mrl_interrupt_id id);

  HandlerTable handlers_;
  mrl_interrupt_id current_ = MRL_INTERRUPT_NONE;
  mrl_interrupt_id latest_ = MRL_INTERRUPT_NONE;
  bool current_stays_enabled_ = false;
  std::array<uint32_t, wire::icu::kMaskWords> saved_masks_{};
  std::array<bool, std::size(wire::icu::kTimerMaskSet)> saved_timer_enables_{};
};

}  // namespace kernel

extern constinit kernel::WrapperInterruptUnit MRL_dev_wrapper_icu;

namespace kernel {

/// Keeps one line of the interrupt unit disabled for a scope, then leaves it as it was.
class LineDisabled {
 public:
  explicit LineDisabled(mrl_interrupt_id id)
      : id_(id), was_enabled_(MRL_dev_wrapper_icu.IsEnabled(id)) {
    MRL_dev_wrapper_icu.Enable(id_, false);
  }
  LineDisabled(const LineDisabled&) = delete;
  LineDisabled& operator=(const LineDisabled&) = delete;
  ~LineDisabled() {
    if (was_enabled_) MRL_dev_wrapper_icu.Enable(id_, true);
  }

 private:
  mrl_interrupt_id id_;
  bool was_enabled_;
};

}  // namespace kernel
