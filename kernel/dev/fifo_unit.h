// The wrapper's interrupt unit for FIFOs: one bank of it gathers the data, space and event
// interrupts of several sources on one line.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/semaphore.h"
#include "kernel/dev/wire/report_fifo.h"
#include "kernel/dev/wrapper_icu.h"

using mrl_fifo_direction = kernel::wire::fifo_unit::Direction;

/// What the unit signals and calls for one source, in interrupt context.
struct mrl_fifo_source {
  mrl_semaphore data_available;
  mrl_semaphore space_available;
  mrl_callback<uint32_t> on_event;  ///< Its detail is always 1.

  mrl_semaphore& semaphore(mrl_fifo_direction direction) {
    return direction == mrl_fifo_direction::kData ? data_available : space_available;
  }
};

struct mrl_fifo_unit_config {
  hal::BusAddress base;
  uint32_t bank = 0;
  mrl_interrupt_id interrupt;
  mrl_interrupt_controller* interrupt_controller = &MRL_dev_wrapper_icu;
};

class mrl_fifo_unit final : public mrl_device {
 public:
  constexpr explicit mrl_fifo_unit(const mrl_fifo_unit_config& config)
      : mrl_device({config.base, kernel::wire::fifo_unit::kWindowSize}), config_(config) {}

  MRL_status AddSource(uint32_t index, mrl_fifo_source& source);
  /// A direction is disabled again when it fires.
  void EnableDirection(uint32_t source, mrl_fifo_direction direction, bool on);
  void EnableEvent(uint32_t source, bool on);

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  MRL_status Init();
  void OnInterrupt();
  hal::Window bank() const { return registers().at(kernel::wire::fifo_unit::Bank(config_.bank)); }

  const mrl_fifo_unit_config config_;
  uint32_t source_count_ = 0;  ///< 0 before the init.
  std::array<mrl_fifo_source*, kernel::wire::fifo_unit::kMostSources> sources_{};
};
