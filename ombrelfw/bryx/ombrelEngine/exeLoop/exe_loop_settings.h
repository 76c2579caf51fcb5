// The execution loop's process-wide settings and its interrupt lines.
#pragma once

#include <cstdint>

namespace ombrel::exe_loop {

/// Task-manager events and debug events.
inline constexpr int kEventLine = 4, kDebugLine = 6;

struct Settings {
  /// 1 aborts a job's queue in the hardware where it can; any other value only raises priorities.
  uint32_t abortMode = 1;
  /// Non-zero arms the frame-done timer at every push; 1 is the only mode that a time-out handles.
  uint32_t resetMode = 0;
  /// Prints the task-switch, start and finish lines of debug events.
  uint32_t taskSwitchEventDisp = 0;
};

extern Settings settings;

}  // namespace ombrel::exe_loop
