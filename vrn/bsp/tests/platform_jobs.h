// What the platform's test image and its scenarios agree on.
#pragma once

#include <cstdint>

#include "vrn/bsp/wire/memory_map.h"

namespace platform_test {

/// The scenario puts it in `kJobRegister` before the first instruction.
enum class Job : uint32_t {
  kSelfTest,
  kPageWiring,
  kSimulatedHost,
  kInterrupts,
  kUart,
  kSuspend,
  kShutdown,
  kTeardown,
  kFault,
  kFaultWithBacktrace,
};
inline constexpr unsigned kJobRegister = 6;
/// The image writes 1 to it when a job that cannot log is done.
inline constexpr unsigned kDoneRegister = 4;

/// A register of the scenario's own, to which a handler writes its interrupt number.
inline constexpr uint64_t kWitness = bsp::wire::kPinsBase + 0x800;
inline constexpr int kWitnessedInterrupts[] = {8, 9, 12, 13, 14, 40, 103, 107, 108, 109, 110};
inline constexpr int kExternalPin = 5;
inline constexpr int kUartTransmit = 50, kUartReceive = 51;

/// Register n holds `kRegisterPattern + n` at the fault, from x9 to x15.
inline constexpr uint64_t kRegisterPattern = 0xC0DE00;

}  // namespace platform_test
