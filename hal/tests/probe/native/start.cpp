// The probe's reset, natively.
#include "hal/native/processor.h"
#include "hal/tests/probe/probe.h"

void hal::native::Reset(uint64_t argument) {
  // Comes first, since ProbeMain never returns and its jobs unmask interrupts.
  SetInterruptVector(ProbeInterrupt);
  ProbeMain(static_cast<probe::Job>(argument));
}
