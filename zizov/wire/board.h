// Where the always-on processor's devices lie on the bus, as the board and its rig both see them.
#pragma once

#include <cstdint>

#include "kernel/dev/wire/power_manager.h"

namespace spu::board {

inline constexpr uint64_t kWrapperBase = 0x2'4A40'0000;
inline constexpr uint64_t kCpuControlBase = 0x2'4A00'0000;

inline constexpr uint64_t kPowerManagerBase = 0x2'4A8C'0000, kPowerManagerSize = 0x4000;
inline constexpr uint64_t kGpioBase[] = {0x2'4A8D'0000, 0x2'4A8E'0000};
/// One request register for the three power-wake controls, one bit each, and their status.
inline constexpr uint64_t kWakeControlBase = 0x2'4A8F'0000;
inline constexpr uint32_t kWakeRequestOffset = 0x0, kWakeStatusOffset = 0x4;
inline constexpr uint32_t kWakeBitOf(uint32_t key) { return key == 4 ? 0 : key == 1 ? 1 : 2; }

/// Plain register windows of 4 KiB that start-up programs.
inline constexpr uint64_t kTunableBases[] = {0x2'4A80'0000, 0x2'4A84'0000, 0x2'4A84'4000,
                                             0x2'4A84'8000, 0x2'4A85'0000};
inline constexpr uint64_t kAlwaysOnRegisters = 0x2'4A81'0000;
inline constexpr uint64_t kSpareWindow = 0x2'3E43'0000;
inline constexpr uint64_t kScmRegisterBlocks[] = {0x2'4A85'4000, 0x2'4A85'8000};
inline constexpr uint64_t kWindowSize = 0x1000;

/// The three UARTs of power domains 1 to 3, and their interrupt lines.
inline constexpr uint64_t kUartBases[] = {0x2'4A8A'0000, 0x2'4A8A'4000, 0x2'4A8A'8000};
inline constexpr uint32_t kUartLines[] = {60, 61, 62};

/// Each GPIO block's group interrupts, eight lines a block; lines 40 to 55 are the audio
/// co-processor's.
constexpr uint32_t GpioGroupLine(uint32_t block, uint32_t group) { return 86 + 8 * block + group; }

/// The camera processor's doorbell registers, which the camera links write.
inline constexpr uint64_t kCameraDoorbellPage = 0x2'2B44'C000;

/// Lines of the first GPIO block: the folio cover's hall sensors (the attach and case sensors share
/// one, which reads low at a magnet), and the face-depth modules' board-to-board connectors (the
/// dot projector's and the infrared camera's), high while plugged.
inline constexpr uint16_t kAttachHallPin = 32, kCoverHallPin = 33, kCaseHallPin = 32;
inline constexpr uint16_t kProjectorPin = 15, kInfraredPin = 22;

/// Power domains by key. Each has its power-state register at 0x10 times its index.
inline constexpr uint32_t kDomainKeys[] = {7, 11, 12, 49, 74, 77, 1, 2, 3, 21, 22, 90, 62};

constexpr kernel::wire::pmgr::Domain DomainRow(uint32_t index) {
  return {.key = kDomainKeys[index],
          .clock_control = 0x10 * index + 4,
          .power_state = 0x10 * index,
          .auxiliary_control = 0x10 * index + 8};
}

}  // namespace spu::board
