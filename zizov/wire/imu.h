// How the motion sensor hangs on the board, as its driver and the rig both see it: the SPI module
// it sits behind, its chip select and its interrupt pin, which also triggers the module's program.
#pragma once

#include <cstdint>

namespace spu::board {

/// The module of the motion sensor's SPI bus.
inline constexpr uint32_t kImuScm = 2;
/// The channel that reads registers on request, and the one that the interrupt starts.
inline constexpr uint16_t kImuDirectChannel = 1;
inline constexpr uint16_t kImuProgramChannel = 0;
/// GPIO 13 of the first block.
inline constexpr uint32_t kImuInterruptBlock = 0;
inline constexpr uint16_t kImuInterruptPin = 13;

}  // namespace spu::board
