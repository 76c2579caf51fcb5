// The end of the fatal paths, and the little that compiled C++ expects of a runtime. Mistakes
// trap, so that they reach the image's own exception report.
#include "hal/cpu.h"

void hal::Stop() {
  asm volatile("msr daifset, #0xF\n b ." ::: "memory");
  __builtin_unreachable();
}

extern "C" [[gnu::weak, noreturn]] void __cxa_pure_virtual() { __builtin_trap(); }

extern "C" [[gnu::weak, noreturn]] void abort() { __builtin_trap(); }
