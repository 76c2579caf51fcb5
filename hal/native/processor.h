// What a kernel's native port has in place of reset code, exception vectors and register frames.
// Only the per-port folders include this.
//
// Every fiber has an interrupt mask of its own and starts with it set. Fibers outlive a power-off
// that keeps RAM: Reset then runs on a new one and may switch back to any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/native/primitives.h"

namespace hal::native {

/// Defined by the image: its first instruction. `argument` is the loader's.
[[noreturn]] void Reset(uint64_t argument);

/// `vector` is called on the interrupted fiber with interrupts masked, and they are unmasked when
/// it returns. It may switch fibers first.
inline void SetInterruptVector(InterruptVector vector) {
  port::processor->SetInterruptVector(vector);
}

/// `vector` is called with interrupts masked when an access through a window does not translate.
/// Without one, such an access fails the run.
inline void SetFaultVector(FaultVector vector) { port::processor->SetFaultVector(vector); }

/// The fiber runs `entry`, which must not return, when it is first switched to. The name is copied
/// and appears in the rig's reports.
inline Fiber* CreateFiber(const char* name, FiberEntry entry, void* argument) {
  return port::processor->CreateFiber(name, entry, argument);
}
inline void NameFiber(Fiber* fiber, const char* name) { port::processor->NameFiber(fiber, name); }

/// The current fiber may destroy itself: it then ends at its next switch.
inline void DestroyFiber(Fiber* fiber) { port::processor->DestroyFiber(fiber); }

inline Fiber* CurrentFiber() { return port::processor->CurrentFiber(); }

/// Returns when another fiber switches back.
inline void SwitchTo(Fiber* fiber) { port::processor->SwitchTo(fiber); }

/// Fills `call_sites` with the addresses (as hal::AddressOf gives them) of the calls that `fiber`
/// is in, innermost first, and answers their number.
inline size_t Backtrace(const Fiber* fiber, std::span<uint64_t> call_sites) {
  return port::processor->Backtrace(fiber, call_sites);
}

}  // namespace hal::native
