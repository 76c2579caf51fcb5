// A DMA shim: a block of FIFOs between peripherals and the processor. The shim owns the interrupt
// lines and a pool of FIFO memory for each direction, out of which its FIFOs are carved at init.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/shim.h"

class mrl_shim_fifo;

using mrl_shim_direction = kernel::wire::shim::Direction;

struct mrl_shim_config {
  mrl_register_range registers;
  uint32_t number;
  uint32_t fifo_count;  ///< In each direction.
  uint32_t block = 0;
  uint32_t further_blocks = 0x6;  ///< A mask of the blocks that are quietened with ours.
  mrl_interrupt_id data_interrupt;
  mrl_interrupt_id event_interrupt;
  mrl_interrupt_id error_interrupt;
  /// The bytes left in each pool. The driver counts them down.
  std::span<uint32_t> transmit_pools;
  std::span<uint32_t> receive_pools;
};

class mrl_shim final : public mrl_device {
 public:
  constexpr explicit mrl_shim(const mrl_shim_config& config)
      : mrl_device(config.registers), config_(config) {}

 private:
  friend class mrl_shim_fifo;
  using RegisterPair = kernel::wire::shim::RegisterPair;

  // For the FIFOs.
  MRL_status Enter(mrl_shim_fifo& fifo);
  /// Answers where the bytes begin in the pool.
  MRL_status Carve(mrl_shim_direction direction, uint32_t pool, uint32_t bytes, uint32_t& offset);
  void WriteBit(RegisterPair pair, const mrl_shim_fifo& fifo);

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  MRL_status Init();
  void Sleep();
  void Wake();
  void EnableLines(bool on);
  void ControlFifos(mrl_dev_operation operation);
  void Serve(RegisterPair status, RegisterPair disable, void (mrl_shim_fifo::*notify)() const);
  void OnData();
  void OnEvent();
  void OnUnavailable();
  hal::Window block() const { return registers().at(kernel::wire::shim::Block(config_.block)); }
  std::span<mrl_shim_fifo*> fifos(mrl_shim_direction direction) const;

  const mrl_shim_config config_;
  std::span<mrl_shim_fifo*> fifos_;  ///< The receive FIFOs, then the transmit FIFOs.
};
