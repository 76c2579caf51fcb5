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

/// A shadow's address is its pointer under a tag that no translation regime accepts.
inline constexpr uint64_t kShadowTag = uint64_t{0x5A} << 56;

inline uint64_t AddressOfShadow(void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer) | kShadowTag;
}
constexpr bool IsShadow(uint64_t address) { return address >> 56 == kShadowTag >> 56; }

template <typename Word>
Word Load(uint64_t address) {
  if (IsShadow(address)) return *reinterpret_cast<Word*>(address ^ kShadowTag);
  return static_cast<Word>(processor->Load(address, sizeof(Word)));
}

template <typename Word>
void Store(uint64_t address, Word value) {
  if (IsShadow(address)) {
    *reinterpret_cast<Word*>(address ^ kShadowTag) = value;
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
  interrupts->masked = false;
  if (interrupts->pending) [[unlikely]]
    processor->TakeInterrupts();
}

inline void WaitForInterrupt() { processor->WaitForInterrupt(); }
inline void Relax() { processor->Relax(); }

// The whole board is one thread of the rig, so only the compiler needs holding back.
inline void MemoryBarrier() { std::atomic_signal_fence(std::memory_order_seq_cst); }
inline void DataBarrier() { MemoryBarrier(); }
inline void InstructionBarrier() { MemoryBarrier(); }

}  // namespace hal::port
