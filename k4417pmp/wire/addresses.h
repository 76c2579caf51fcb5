// Where the power-management processor finds its devices, for the board that carries it. Some of
// these addresses are this tree's own choices (synthetic); the others are the platform's.
#pragma once

#include <cstdint>

namespace k4417pmp::wire::address {

/// The co-processor's own wrapper (mailbox, interrupt unit) and its CPU control.
inline constexpr uint64_t kWrapper = 0x2'3C40'0000;
inline constexpr uint64_t kCpuControl = 0x2'3B80'0000;
/// The host rings wrapper line n at kDoorbells + (n / 8) x kDoorbellStride, bit n mod 8.
inline constexpr uint64_t kDoorbells = 0x2'3BC1'C000;
inline constexpr uint64_t kDoorbellStride = 0x4000;

inline constexpr uint64_t kPowerDomains = 0x2'3B00'0000;
inline constexpr uint64_t kPowerDomainsSize = 0xDC000;
inline constexpr uint64_t kInterruptController = 0x2'3B10'0000;
inline constexpr uint64_t kWrapperTimers = 0x2'3B48'0000;
inline constexpr uint64_t kWrapperTimersSize = 0x5000;
inline constexpr uint64_t kHubPublish = 0x2'3B0E'0000;
inline constexpr uint64_t kSensorBank = 0x2'3B28'0000;
inline constexpr uint64_t kFifoUnit = 0x2'3D10'0000;
inline constexpr uint64_t kReportFifo = 0x2'3D12'8000;
inline constexpr uint64_t kSpmi = 0x2'3D71'4000;
inline constexpr uint64_t kSocRegisters = 0x2'0000'0000;

/// Lines of the wrapper's interrupt unit.
inline constexpr uint32_t kSpmiLine = 20;
inline constexpr uint32_t kFifoUnitLine = 21;
/// The energy hub's doorbell.
inline constexpr uint32_t kHubDoorbellLine = 64;
/// The PMU's event lines on the SPMI master: one a conversion port.
inline constexpr uint32_t kAdcEventLines[] = {50, 51};
inline constexpr uint8_t kPmuSlave = 15;

/// Entries of the host's relocation table that the image uses.
inline constexpr uint32_t kFifoUnitEntry = 0x1B;
inline constexpr uint32_t kReportFifoEntry = 0x1C;

/// What the host writes into the relocation table: where each relocated window lies.
struct Relocation {
  uint32_t entry;
  uint64_t address;
};
inline constexpr Relocation kRelocations[] = {
    {0x0E, 0x2'04D1'4000},  // paired counters
    {0x13, 0x2'10E2'0000},  // efficiency-cluster power model
    {0x19, 0x2'11E2'0000},  // performance-cluster power model
    {kFifoUnitEntry, kFifoUnit}, {kReportFifoEntry, kReportFifo},
    {0x1E, 0x2'6B85'4000},  // sum counters
    {0x1F, 0x2'6B8F'0000},  // extended counters
};

}  // namespace k4417pmp::wire::address
