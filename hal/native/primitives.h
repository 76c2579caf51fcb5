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

/// A shadow's address is its pointer with bit 62 set and bit 63 clear, which no translation regime
/// accepts: the rig's pointers lie below 2^47 and an image's upper half has bit 63 set. As a signed
/// number, a shadow's address is then at least the tag, and a single bit clears it again: every
/// access through a window tests and strips it, so both are one instruction.
inline constexpr uint64_t kShadowTag = uint64_t{1} << 62;

inline uint64_t AddressOfShadow(void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer) | kShadowTag;
}
constexpr bool IsShadow(uint64_t address) {
  return static_cast<int64_t>(address) >= static_cast<int64_t>(kShadowTag);
}

template <typename Word>
Word* ShadowOf(uint64_t address) {
  return reinterpret_cast<Word*>(address & ~kShadowTag);
}

template <typename Word>
Word Load(uint64_t address) {
  if (IsShadow(address)) return *ShadowOf<Word>(address);
  return static_cast<Word>(processor->Load(address, sizeof(Word)));
}

template <typename Word>
void Store(uint64_t address, Word value) {
  if (IsShadow(address)) {
    *ShadowOf<Word>(address) = value;
  } else {
    processor->Store(address, sizeof(Word), value);
  }
}

template <SystemRegister kRegister>
uint64_t ReadSystemRegister() {
  return processor->ReadSystemRegister(kRegister.encoding());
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
inline void Relax(uint32_t times) { processor->Relax(times); }
inline void Relax() { Relax(1); }

// The whole board is one thread of the rig, so only the compiler needs holding back.
inline void MemoryBarrier() { std::atomic_signal_fence(std::memory_order_seq_cst); }
inline void DataBarrier() { MemoryBarrier(); }
inline void InstructionBarrier() { MemoryBarrier(); }

}  // namespace hal::port
