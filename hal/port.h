// Selects the port's primitives, which the other headers of hal/ are written in. Each port defines,
// in `hal::port`:
//
//   Load<T>(address), Store<T>(address, value)       one access to a device
//   AddressOfShadow(pointer)                         what Load and Store take for plain RAM
//   ReadSystemRegister<r>(), WriteSystemRegister<r>(value)
//   InterruptsEnabled(), MaskInterrupts(), UnmaskInterrupts()
//   WaitForInterrupt(), Relax(), Relax(times)
//   MemoryBarrier(), DataBarrier(), InstructionBarrier()
#pragma once

#if defined(__linux__)
#include "hal/native/primitives.h"  // IWYU pragma: export
#else
#include "hal/arm64/primitives.h"  // IWYU pragma: export
#endif
