// A timed pulse on a pin, its edges stamped with the physical counter.
#include "zizov/SPU/serial/PulseMeasurement.h"

#include "hal/cpu.h"
#include "kernel/arch/power.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/board/gpio.h"

spu::Status PulseMeasurement::start(base::Micros length, bool level) {
  bool idle = false;
  // The exchange claims the object in one step, so a start during a pulse answers kBusy before it
  // can change level_, which EndPulse still needs.
  if (!busy_.compare_exchange_strong(idle, true)) return spu::kBusy;
  length_ = length;
  level_ = level;
  startPulse(level);
  return spu::kOk;
}

void PulseMeasurement::startPulse(bool level) {
  _mrl_power_hold_update(true);
  leading_edge_ = driveLine(level);
  end_call_ = {.callback = [](void* self) { static_cast<PulseMeasurement*>(self)->EndPulse(); },
               .argument = this};
  MRL_timer_call_after(&end_call_, length_);
}

void PulseMeasurement::EndPulse() {
  // The trailing edge is stored before busy_ falls, because result reads both edges once busy_ is
  // false. The signal comes last, so that a handler finds the object free and its result ready.
  trailing_edge_ = driveLine(!level_);
  _mrl_power_hold_update(false);
  busy_ = false;
  signal();
}

void PulseMeasurement::result(uint32_t& out) const {
  if (busy_) return;
  out = static_cast<uint32_t>(trailing_edge_ - leading_edge_);
}

uint64_t GpioPulseMeasurement::driveLine(bool level) {
  mrl_gpio_controller& gpio = SPU_gpio_controller(pin_);
  // With interrupts masked, nothing on this processor can come between the register's read and its
  // write, or delay the stamp after the edge.
  const kernel::InterruptsMasked masked;
  hal::MemoryBarrier();
  // Each pin has a 4-byte register, so pin number 5 lies at offset 20. The write below changes bit
  // 0 and keeps the rest.
  const uint32_t offset = 4 * spu::PinNumber(pin_);
  const hal::Window registers = gpio.registers();
  registers.write32(offset, (registers.read32(offset) & ~1u) | (level ? 1u : 0u));
  hal::MemoryBarrier();
  return hal::Counter().count();
}
