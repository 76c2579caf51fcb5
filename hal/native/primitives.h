// The primitives of hal/port.h for an image inside the rig's process: calls to the rig's processor.
#pragma once

#include <atomic>
#include <cstdint>

#include "hal/wire/native_link.h"
#include "hal/wire/system_registers.h"

namespace hal::port {

/// Set at reset. Each image has its own pair.
inline constinit native::Processor* processor = nullptr;
inline constinit native::InterruptState* interrupts = nullptr;

inline uint64_t AddressOfShadow(void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer) | native::kShadowTag;
}

/// What code that runs without a processor, as unit tests do, can reach: shadows alone.
namespace detail {
inline uint64_t LoadShadow(native::Processor*, uint64_t address, unsigned size) {
  if (!native::IsShadow(address)) __builtin_trap();
  return native::LoadShadow(address, size);
}
inline void StoreShadow(native::Processor*, uint64_t address, unsigned size, uint64_t value) {
  if (!native::IsShadow(address)) __builtin_trap();
  native::StoreShadow(address, size, value);
}
[[noreturn]] inline uint64_t NoSystemRegisters(native::Processor*, uint16_t) { __builtin_trap(); }
[[noreturn]] inline void NoRelax(native::Processor*, uint32_t) { __builtin_trap(); }
}  // namespace detail

/// The processor's calls from the reset on; until then, shadows alone.
inline constinit native::HotCalls calls = {&detail::LoadShadow, &detail::StoreShadow,
                                           &detail::NoSystemRegisters, &detail::NoRelax};

template <typename Word>
Word Load(uint64_t address) {
  return static_cast<Word>(calls.load(processor, address, sizeof(Word)));
}

template <typename Word>
void Store(uint64_t address, Word value) {
  calls.store(processor, address, sizeof(Word), value);
}

template <SystemRegister kRegister>
uint64_t ReadSystemRegister() {
  return calls.read_system_register(processor, kRegister.encoding());
}

template <SystemRegister kRegister>
void WriteSystemRegister(uint64_t value) {
  processor->WriteSystemRegister(kRegister.encoding(), value);
}

inline bool InterruptsEnabled() { return !interrupts->masked; }
inline void MaskInterrupts() { interrupts->masked = true; }
inline void UnmaskInterrupts() {
  native::InterruptState& state = *interrupts;
  state.masked = false;
  if (state.pending) [[unlikely]]
    processor->TakeInterrupts();
}

inline void WaitForInterrupt() { processor->WaitForInterrupt(); }
inline void Relax(uint32_t times) { calls.relax(processor, times); }
inline void Relax() { Relax(1); }

// The whole board is one thread of the rig, so only the compiler needs holding back.
inline void MemoryBarrier() { std::atomic_signal_fence(std::memory_order_seq_cst); }
inline void DataBarrier() { MemoryBarrier(); }
inline void InstructionBarrier() { MemoryBarrier(); }

}  // namespace hal::port
