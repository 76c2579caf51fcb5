// The processor's trace unit as the capture line's debug trigger reaches it: three words of its
// register block, and the implementation-defined system register that starts a trace.
#pragma once

#include <cstdint>

#include "hal/wire/system_registers.h"

namespace q6isp::wire::trace_unit {

inline constexpr uint64_t kBase = 0x2'1002'0000;
inline constexpr uint64_t kSize = 0x1000;

/// Word offsets in the block.
inline constexpr uint32_t kTriggerA = 0x000;
inline constexpr uint32_t kTriggerB = 0x020;
/// Writes to the block take effect only after kUnlockKey is written here.
inline constexpr uint32_t kLockAccess = 0xFB0;
inline constexpr uint32_t kUnlockKey = 0xC5AC'CE55;
/// What the trigger writes to kTriggerA and kTriggerB, and to kTraceControl.
inline constexpr uint32_t kTriggerValue = 1;
inline constexpr uint64_t kTraceStart = 0xF;

/// S3_5_C15_C2_1: the rig keeps it on both ports (the emulated core's monitor takes it).
inline constexpr hal::SystemRegister kTraceControl{3, 5, 15, 2, 1};

}  // namespace q6isp::wire::trace_unit
