// The seam to a guarded section: code that runs on a stack and with vectors of its own, entered
// through one gate. This processor has no guarded-execution mode, so the gate is a call that
// switches the stack and the vector base and switches them back; it gives no hardware isolation.
#pragma once

#include <cstdint>

namespace kernel::arch {

using GuardedEntry = void (*)(void* argument);

/// Vector bases and the abort vector of the guarded section; 0 where the port has none.
uintptr_t GuardedVectorBase();
uintptr_t GuardedAbortVector();

}  // namespace kernel::arch

/// Runs entry(argument) on `stack_top` (0: the caller's stack) with `vector_base` (0: the kernel's
/// vectors) and returns on the caller's stack and vectors. Call with IRQs masked.
extern "C" void _mrl_arch_guarded_enter(kernel::arch::GuardedEntry entry, void* argument,
                                        uintptr_t stack_top, uintptr_t vector_base);
