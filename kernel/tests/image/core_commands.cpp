// The exercises for threads and their objects lie with the kernel's core.
#include "kernel/core/tests/exercise_kit.h"
#include "kernel/tests/image/commands.h"

constinit const ktest::CommandGroup ktest::kCoreCommands{.run = exercises::Run};
