// The host's shared region: 0xD000 bytes that the host names once, at set-up, and whose areas the
// firmware's services read and write. Words are little-endian; the firmware cleans what it writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace k4417pmp::wire::region {

inline constexpr uint64_t kSize = 0xD000;

/// Offsets of the areas.
inline constexpr uint64_t kParameters = 0x0000;
inline constexpr uint64_t kDramPowerTable = 0x2000;
inline constexpr uint64_t kDramPowerTableSize = 128;
inline constexpr uint64_t kPerformanceManager = 0x4000;
inline constexpr uint64_t kTelemetry = 0x6000;
inline constexpr uint64_t kSampler = 0x8000;
inline constexpr uint64_t kBattery = 0xA000;
inline constexpr uint64_t kRelocation = 0xC000;

/// One row of the register-window relocation table.
struct RelocationEntry {
  base::Le<uint64_t> address;  ///< 0: the window is not there.
  std::byte reserved[8];
};
static_assert(sizeof(RelocationEntry) == 16);
inline constexpr uint32_t kRelocationEntries = 128;

/// The telemetry area, from `kTelemetry`: what the firmware publishes of its ADC channels, and the
/// periods that the host wants for its own subscriptions.
namespace telemetry {
inline constexpr uint32_t kChannelsPerAdc = 42;
inline constexpr uint32_t kNameSize = 16;
inline constexpr uint64_t kNames[] = {0x6000, 0x62A0};
inline constexpr uint64_t kTraceCodes[] = {0x6540, 0x65E8};
inline constexpr uint64_t kHardwarePeriods = 0x6690;  ///< u32 a ADC, µs
inline constexpr uint64_t kSoftwarePeriods = 0x6698;  ///< u32 a ADC, µs
inline constexpr uint64_t kEnd = 0x66A0;
}  // namespace telemetry

/// The battery record, at `kBattery`.
struct BatteryRecord {
  base::Le<uint32_t> samples[3];
  base::Le<uint32_t> counter;  ///< One more for every sample set.
};
static_assert(sizeof(BatteryRecord) == 16);

/// The sampler area, from `kSampler`.
namespace sampler {
inline constexpr uint32_t kReports = 8;
inline constexpr uint32_t kReportSize = 0x100;
inline constexpr uint32_t kFieldsPerReport = 32;
inline constexpr uint32_t kRows = 4;
inline constexpr uint64_t kLayoutMasks = 0x8800;  ///< u64 a row: bit i samples report i
inline constexpr uint64_t kSize = 0x820;
constexpr uint64_t Report(uint32_t index) { return kSampler + kReportSize * index; }
}  // namespace sampler

}  // namespace k4417pmp::wire::region
