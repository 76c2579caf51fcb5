// The three power-wake controls of the board, by the keys with which the hub names them.
#pragma once

#include <cstdint>

#include "kernel/dev/force_wake.h"

namespace spu::wake_control {

inline constexpr uint32_t kAlwaysOn = 4;
inline constexpr uint32_t kDram = 1;     ///< Also the DRAM duty-cycle watchdog.
inline constexpr uint32_t kHostApp = 2;  ///< Keeps the host's processor awake.

/// Keys 4, 1 and 2.
mrl_wake_gate& Gate(uint32_t key);

}  // namespace spu::wake_control
