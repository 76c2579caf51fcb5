// Where an image's co-processor wrapper lies and how it is set up: the platform's part of the
// image configuration.
#pragma once

#include <cstdint>

#include "kernel/dev/device.h"

class mrl_decrementer;
class mrl_timebase;

/// The values of the wrapper configuration device.
struct mrl_wrapper_settings {
  uint32_t first_value = 4;
  uint32_t second_value = 10;
  bool enable = true;
  bool mode = false;
};

/// How kernel time is carried across low-power states.
struct mrl_timesync_config {
  enum class Mode : uint32_t {
    kCopySource = 0,  ///< Kernel time is the source's time.
    kKeepOffset = 1,  ///< Kernel time keeps its distance to the source's.
  };

  mrl_timebase* source = nullptr;         ///< Keeps running in sleep. Optional.
  mrl_decrementer* wake_timer = nullptr;  ///< Wakes the processor for a timer call. Optional.
  Mode mode = Mode::kCopySource;
};

struct mrl_platform_config {
  mrl_register_range wrapper;
  mrl_register_range peripherals;  ///< Mapped as a whole, for all its devices. Optional.
  hal::BusAddress cpu_control{};   ///< Optional.
  mrl_wrapper_settings settings;
  mrl_timesync_config timesync;
};
