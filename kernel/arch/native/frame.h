// The register frame on the native port, where a thread is a fiber.
#pragma once

#include "hal/native/processor.h"
#include "kernel/wire/register_frame.h"

namespace kernel::arch {

/// A native frame holds no registers. Its frame pointer names the fiber that a backtrace is to
/// walk.
inline void SetFiber(wire::RegisterFrame& frame, hal::native::Fiber* fiber) {
  frame.x[wire::RegisterFrame::kFramePointer] = reinterpret_cast<uintptr_t>(fiber);
}
inline hal::native::Fiber* FiberOf(const wire::RegisterFrame& frame) {
  return reinterpret_cast<hal::native::Fiber*>(frame.x[wire::RegisterFrame::kFramePointer]);
}

}  // namespace kernel::arch
