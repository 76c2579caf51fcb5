// The primitives of hal/port.h on the real processor: one instruction each.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "hal/wire/system_registers.h"

namespace hal::port {

inline uint64_t AddressOfShadow(void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Device accesses are spelled out, so that the compiler never pairs them or folds an address
// update into them.

template <typename Word>
Word Load(uint64_t address) {
  uint64_t value;
  if constexpr (sizeof(Word) == 1) {
    asm volatile("ldrb %w0, [%1]" : "=r"(value) : "r"(address) : "memory");
  } else if constexpr (sizeof(Word) == 2) {
    asm volatile("ldrh %w0, [%1]" : "=r"(value) : "r"(address) : "memory");
  } else if constexpr (sizeof(Word) == 4) {
    asm volatile("ldr %w0, [%1]" : "=r"(value) : "r"(address) : "memory");
  } else {
    asm volatile("ldr %x0, [%1]" : "=r"(value) : "r"(address) : "memory");
  }
  return static_cast<Word>(value);
}

template <typename Word>
void Store(uint64_t address, Word value) {
  if constexpr (sizeof(Word) == 1) {
    asm volatile("strb %w0, [%1]" : : "rZ"(value), "r"(address) : "memory");
  } else if constexpr (sizeof(Word) == 2) {
    asm volatile("strh %w0, [%1]" : : "rZ"(value), "r"(address) : "memory");
  } else if constexpr (sizeof(Word) == 4) {
    asm volatile("str %w0, [%1]" : : "rZ"(value), "r"(address) : "memory");
  } else {
    asm volatile("str %x0, [%1]" : : "rZ"(value), "r"(address) : "memory");
  }
}

template <SystemRegister kRegister>
uint64_t ReadSystemRegister() {
  uint64_t value;
  asm volatile("mrs %0, S%c1_%c2_C%c3_C%c4_%c5"
               : "=r"(value)
               : "i"(kRegister.op0), "i"(kRegister.op1), "i"(kRegister.crn), "i"(kRegister.crm),
                 "i"(kRegister.op2)
               : "memory");
  return value;
}

template <SystemRegister kRegister>
void WriteSystemRegister(uint64_t value) {
  asm volatile("msr S%c1_%c2_C%c3_C%c4_%c5, %x0"
               :
               : "rZ"(value), "i"(kRegister.op0), "i"(kRegister.op1), "i"(kRegister.crn),
                 "i"(kRegister.crm), "i"(kRegister.op2)
               : "memory");
}

inline bool InterruptsEnabled() {
  constexpr base::Bit kIrqMasked{7};
  uint64_t masks;
  asm volatile("mrs %0, daif" : "=r"(masks));
  return !kIrqMasked.in(masks);
}
inline void MaskInterrupts() { asm volatile("msr daifset, #2" ::: "memory"); }
inline void UnmaskInterrupts() { asm volatile("msr daifclr, #2" ::: "memory"); }

inline void WaitForInterrupt() { asm volatile("wfi" ::: "memory"); }
inline void Relax() { asm volatile("yield" ::: "memory"); }
inline void Relax(uint32_t times) {
  for (; times > 0; --times) Relax();
}

inline void MemoryBarrier() { asm volatile("dmb sy" ::: "memory"); }
inline void DataBarrier() { asm volatile("dsb sy" ::: "memory"); }
inline void InstructionBarrier() { asm volatile("isb" ::: "memory"); }

}  // namespace hal::port
