#include "kernel/tests/image/commands.h"

constinit const ktest::CommandGroup ktest::kDeviceCommands{};
