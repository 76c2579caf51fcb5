// Where the hub's bus masters and their sequencers lie, and the lines they interrupt on, as the
// board and its rig both see them.
#pragma once

#include <cstdint>

namespace spu::board {

/// The sensor control modules: I2C buses 0 and 1, then the SPI bus of the motion sensor.
inline constexpr uint64_t kScmBases[] = {0x2'4A90'0000, 0x2'4A90'4000, 0x2'4A90'8000};
inline constexpr const char* kScmNames[] = {"i2cm0", "i2cm1", "spi0"};
inline constexpr uint32_t kScmChannels = 8;
/// Type-1, data and error lines of each module, in that order.
inline constexpr uint32_t kScmFirstLine = 64;
constexpr uint32_t ScmLine(uint32_t module, uint32_t which) {
  return kScmFirstLine + 3 * module + which;
}

/// The two I2C masters behind the first two modules, and the SPI master behind the third.
inline constexpr uint64_t kI2cMasterBases[] = {0x2'4A91'0000, 0x2'4A91'4000};
inline constexpr uint32_t kI2cMasterLines[] = {73, 74};
/// A third I2C master, on the boards whose bus 2 has one.
inline constexpr uint64_t kControllerMasterBase = 0x2'4A91'C000;
inline constexpr uint32_t kControllerMasterLine = 79;
inline constexpr uint32_t kControllerMasterDomain = 90;
inline constexpr uint64_t kSpiMasterBase = 0x2'4A91'8000;
inline constexpr uint64_t kSpiMasterSize = 0x1000;

/// The DMA shim whose FIFOs serve the serial masters.
inline constexpr uint64_t kDmaBase = 0x2'4AAF'C000, kDmaSize = 0x3000;
inline constexpr uint32_t kDmaLines[] = {76, 77, 78};  ///< Data, event, error.

inline constexpr uint64_t kSpmiBase = 0x2'4A92'0000;
inline constexpr uint32_t kSpmiLine = 75;

/// SPI chip select of the motion sensor: its bus address.
inline constexpr uint32_t kImuChipSelect = 1;

}  // namespace spu::board
