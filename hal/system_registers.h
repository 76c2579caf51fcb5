// Access to system registers: `hal::Read<hal::sysreg::kMidr>()`. Natively the rig keeps them, and
// acts on those of the timers and of translation.
#pragma once

#include <cstdint>

#include "hal/port.h"
#include "hal/wire/system_registers.h"  // IWYU pragma: export

namespace hal {

template <SystemRegister kRegister>
uint64_t Read() {
  return port::ReadSystemRegister<kRegister>();
}

/// Follow it with an InstructionBarrier() where later instructions depend on the new value.
template <SystemRegister kRegister>
void Write(uint64_t value) {
  port::WriteSystemRegister<kRegister>(value);
}

template <SystemRegister kRegister>
void SetBits(uint64_t bits) {
  Write<kRegister>(Read<kRegister>() | bits);
}

template <SystemRegister kRegister>
void ClearBits(uint64_t bits) {
  Write<kRegister>(Read<kRegister>() & ~bits);
}

}  // namespace hal
