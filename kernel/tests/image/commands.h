// The groups of commands of the kernel's test image. Each is defined in its own `*_commands.cpp`.
#pragma once

#include <cstdint>

#include "kernel/tests/image/wire/commands.h"

namespace ktest {

struct CommandGroup {
  /// Optional. Called after the platform's initialisation, before any thread runs.
  void (*start)() = nullptr;
  /// Called on the main thread; answers the reply.
  uint64_t (*run)(uint8_t command, uint64_t argument) = nullptr;
};

extern const CommandGroup kArchCommands, kCoreCommands, kEndpointCommands, kDeviceCommands;

/// The image's main.
void Main();

}  // namespace ktest
