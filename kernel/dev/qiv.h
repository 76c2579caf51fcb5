// The QIV: the SoC's interrupt controller, cascaded on one line of the wrapper's interrupt unit.
// Its interrupts are plain line numbers, and one inter-processor interrupt.
#pragma once

#include <cstdint>

#include "kernel/dev/handler_table.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/qiv.h"

/// The inter-processor interrupt as `Enable` and `Trigger` know it.
inline constexpr mrl_interrupt_id MRL_QIV_IPI = 0x9000000;
/// The same as `Attach`, `Current` and `IsCurrent` know it.
inline constexpr mrl_interrupt_id MRL_QIV_IPI_HANDLER = 0x8000000;

struct mrl_qiv_config {
  hal::BusAddress base;
  uint32_t routing = 0;  ///< What sends a line to this processor.
  bool shared = false;   ///< Another processor enables the controller and routes its lines.
};

class mrl_qiv final : public mrl_interrupt_controller {
 public:
  constexpr explicit mrl_qiv(const mrl_qiv_config& config)
      : mrl_interrupt_controller({config.base, kernel::wire::qiv::kWindowSize}), config_(config) {}

  void SetRouting(uint32_t routing) { config_.routing = routing; }
  /// Attaches the dispatcher to a line of the wrapper's interrupt unit and enables that line.
  MRL_status CascadeOn(mrl_interrupt_id wrapper_line);

  void Dispatch(mrl_dispatch_reason reason) override;
  mrl_interrupt_id Current() const override { return current_; }
  bool IsCurrent(mrl_interrupt_id line) const override;
  /// Answers whether the interrupt was enabled before.
  bool Enable(mrl_interrupt_id line, bool on) override;
  MRL_status Trigger(mrl_interrupt_id line) override;
  MRL_status Attach(mrl_interrupt_id line, mrl_interrupt_handler handler) override;
  MRL_status Configure(mrl_interrupt_id line, uint32_t flags) override;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  MRL_status Init();
  void HandleLine(uint32_t line);
  void HandleIpi();
  void OnCascade() { Dispatch(mrl_dispatch_reason::kIrq); }
  void WriteLineBit(uint32_t first, uint32_t line);

  mrl_qiv_config config_;
  uint32_t line_count_ = 0;
  kernel::HandlerTable handlers_;
  mrl_interrupt_handler ipi_handler_;
  mrl_interrupt_id current_ = MRL_INTERRUPT_NONE;
  bool current_stays_enabled_ = false;
};
