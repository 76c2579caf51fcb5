// The front-end registers that the hardware layer reaches directly, beside its drivers: the
// side-band status and SDP data words, the busy words, and the register blocks of the sensor
// interfaces, the SIF DMA inputs and the MIPI receivers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/registers.h"

namespace capture_registers {

/// Front-end blocks 0, 1 and 2.
inline constexpr uint64_t kFrontEndBlock[3] = {0x2'2B80'0000, 0x2'2B90'0000, 0x2'2BA0'0000};
/// Side-band k's block: 0 for 0, 1 for 1, 2 for 2-4.
constexpr size_t SideBandBlock(size_t k) { return k < 2 ? k : 2; }

inline constexpr uint64_t kSideBandInStatus = 0x62C;   ///< Of a block; written back to clear.
inline constexpr uint64_t kSideBandOutStatus = 0x654;  ///< Of a block; written back to clear.
/// SDP data of side-band output k: the high word, then the low word.
inline constexpr uint64_t kSdpData0 = 0x2'2B81'C16C;
inline constexpr uint64_t kSdpDataStride = 0xA4;
inline constexpr uint64_t kSourceBusy = 0x2'2B80'0514;       ///< A bit a sensor interface.
inline constexpr uint64_t kDestinationBusy = 0x2'2B80'051C;  ///< Non-zero while busy.

/// Sensor interface i within block 0 or 1.
inline constexpr uint64_t kSensorInterface = 0xC000;
inline constexpr uint64_t kSensorInterfaceStride = 0x88;
/// SIF DMA input k (0-3) within block 0 or 1.
inline constexpr uint64_t kSifDmaInput = 0x9'00E8;
inline constexpr uint64_t kSifDmaInputStride = 0x48;

/// The MIPI receivers of sensor interface i: controller and wrapper.
inline constexpr uint64_t kMipiController = 0x2'2BAF'4000;
inline constexpr unsigned kMipiControllerShift = 10;
inline constexpr uint64_t kMipiWrapper = 0x2'2BAF'8000;
inline constexpr unsigned kMipiWrapperShift = 13;
inline constexpr int kMipiInterruptLine = 22;

inline hal::Window Block(size_t index) { return hal::Window(hal::Address(kFrontEndBlock[index])); }
inline hal::Window At(uint64_t address) { return hal::Window(hal::Address(address)); }

}  // namespace capture_registers
