// Natively the rig walks the stacks.
#include <utility>

#include "kernel/arch/native/frame.h"
#include "kernel/arch/port.h"

size_t kernel::arch::WalkStack(const wire::RegisterFrame* frame, std::span<uint64_t> entries) {
  const hal::native::Fiber* fiber =
      frame != nullptr ? FiberOf(*frame) : hal::native::CurrentFiber();
  const size_t used = hal::native::Backtrace(fiber, entries);
  // A full buffer gives up its last entry to the marker, even when the stack fitted exactly: 16
  // sites in 16 entries leave 15, and 16 is returned.
  if (used == entries.size()) entries.back() = std::to_underlying(wire::BacktraceMarker::kNoRoom);
  return used;
}
