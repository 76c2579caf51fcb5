// Where the GPU co-processor's board puts things: the wrapper, the host's shared memory, the
// GPU's register windows, and the view through which a guarded image reaches host memory. The
// addresses are this tree's own choices.
#pragma once

#include <cstdint>

namespace gpufw::wire::board {

inline constexpr uint64_t kWrapperBase = 0x2'4A40'0000;
/// Far enough for the wrapper's option register at 0x140020.
inline constexpr uint64_t kWrapperSize = 0x141000;
inline constexpr uint64_t kCpuControlBase = 0x2'4A00'0000;

inline constexpr uint64_t kHostMemory = 0x8'0000'0000;
inline constexpr uint64_t kHostMemorySize = 64ull << 20;
/// A guarded image finds host memory here; the host names it as (address AND 2^44 - 1).
inline constexpr uint64_t kHostMappedView = 0xFFFFFFF8'0000'0000;
/// Where the host maps its records for an image that maps them itself.
inline constexpr uint64_t kFirmwareView = 0xFFFFFFB8'0000'0000;

/// Register windows, by configuration row.
inline constexpr uint64_t kMainRegisters = 0x2'6000'0000, kMainRegistersSize = 0x20000;
inline constexpr uint64_t kPowerRegisters = 0x2'6100'0000, kPowerRegistersSize = 0x20000;
/// The unit window holds the completion-event words, four banks 0x40000 apart up to
/// 0xC0000 + 0x13FFC + 4 x 255.
inline constexpr uint64_t kUnitRegisters = 0x2'6200'0000, kUnitRegistersSize = 0xD8000;

/// The power and health side's windows, in one region: the sensor block (row 9), the alarm
/// interrupt controller (row 12), the alarm re-arm block (row 2), temperature (row 7), power
/// handshake (row 8) and sleep block (row 10).
inline constexpr uint64_t kHealthRegisters = 0x2'6300'0000, kHealthRegistersSize = 0x20000;
inline constexpr uint64_t kSensorBlock = 0, kSensorBlockSize = 0x8000;
inline constexpr uint64_t kAlarmController = 0x8000, kRearmBlock = 0x9000,
                          kTemperatureBlock = 0xA000, kHandshakeBlock = 0xB000,
                          kSleepBlock = 0xC000, kSmallBlockSize = 0x1000;

/// Where the host maps the register windows for a guarded image.
inline constexpr uint64_t kHostMappedRegisters = kHostMappedView + 0x4000'0000;
inline constexpr uint64_t kMappedMain = kHostMappedRegisters;
inline constexpr uint64_t kMappedPower = kHostMappedRegisters + 0x10'0000;
inline constexpr uint64_t kMappedUnits = kHostMappedRegisters + 0x20'0000;
inline constexpr uint64_t kMappedHealth = kHostMappedRegisters + 0x30'0000;

}  // namespace gpufw::wire::board
