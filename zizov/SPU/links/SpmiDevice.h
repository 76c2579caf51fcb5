// One slave on the SPMI bus: its register windows and register 0 through the kernel's controller,
// and its interrupts through the controller's interrupt device.
//
// A missing acknowledgement is logged and taken as success, as the slaves NAK while they are busy;
// the bytes of a read that was not acknowledged are zeroed.
#pragma once

#include <cstdint>

#include "kernel/dev/spmi.h"
#include "zizov/SPU/service/bytes.h"

class SpmiDevice {
 public:
  /// `trace_tag` opens each of its trace records: the index of the transport that owns it.
  constexpr SpmiDevice(mrl_spmi_controller& controller, uint8_t slave, uint32_t trace_tag)
      : controller_(controller), slave_(slave), trace_tag_(trace_tag) {}

  /// Attaches, then enables, the slave's interrupt `index`.
  spu::Status attachInterrupt(uint8_t index, mrl_interrupt_handler handler);
  spu::Status reg0Write(uint8_t value);
  /// Addresses from 256 on take the long commands.
  spu::Status regRead(uint16_t address, spu::MutableBytes buffer);
  spu::Status regWrite(uint16_t address, spu::Bytes data);

  uint8_t slave() const { return slave_; }

 private:
  spu::Status WindowResult(MRL_status status, MRL_status nak, const char* operation, bool is_long,
                           uint16_t address) const;

  mrl_spmi_controller& controller_;
  const uint8_t slave_;
  const uint32_t trace_tag_;
};
