// What the performance manager shares with the SoC and the host: the performance-state
// controller's registers, the registers in the power-domain controller's window that devices and
// the manager meet at, the type-2 request word and the description block in the shared region.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace k4417pmp::wire::performance {

/// The performance-state controller: one 16 KiB bank a domain.
inline constexpr uint64_t kLevelController = 0x2'3B05'8000;
inline constexpr uint64_t kLevelControllerSize = 0x10000;
inline constexpr uint64_t kBankSize = 0x4000;
inline constexpr uint32_t kDomains = 4;

/// A domain's state register: its level code, and busy while a change runs.
namespace state {
inline constexpr base::Field kCode{.shift = 0, .width = 4};
inline constexpr base::Bit kBusy{31};
/// Where a domain whose descriptor has the status flag gives its current level.
inline constexpr base::Field kLevel{.shift = 16, .width = 4};
}  // namespace state
/// A domain's event registers, from its event offset: enable, then the sticky done bit.
inline constexpr uint64_t kEventEnable = 0x0;
inline constexpr uint64_t kEventStatus = 0x4;
inline constexpr base::Bit kChangeDone{0};

/// Where each domain's registers lie, by domain: its bank holds the state register at 0.
struct DomainRegisters {
  uint8_t bank;
  uint16_t event_offset;
  uint8_t line;  ///< Of the interrupt-controller variant.
};
inline constexpr DomainRegisters kDomainRegisters[kDomains] = {
    {0, 0x14C, 0x80},  // SOC
    {1, 0x4C, 0x7F},   // DCS
    {2, 0x4C, 0x81},   // DISP
    {3, 0x4C, 0x82},   // Cendro
};

/// The progress register that the controller's driver writes: domain | code << 4 | 0x100.
inline constexpr uint64_t kDebugRegister = 0x2'0017'0000;
inline constexpr uint64_t kDebugRegisterSize = 0x1000;

/// The activity counters: the devices' in one window, each DRAM controller's in one of its own.
/// In a DRAM window, register 1 counts the bytes read and register 2 the bytes written.
inline constexpr uint64_t kDeviceCounters = 0x2'0015'4000;
inline constexpr uint64_t kDeviceCountersSize = 0x3000;
inline constexpr uint64_t kDramCounters[] = {0x2'0002'0000, 0x2'0006'0000, 0x2'000A'0000,
                                             0x2'000E'0000, 0x2'001C'4000, 0x2'0020'4000,
                                             0x2'0024'4000, 0x2'002C'4000};
inline constexpr uint64_t kDramCountersSize = 0x1000;
inline constexpr uint64_t kDramReadBytes = 8, kDramWriteBytes = 16;

/// The energy counters of the devices' power nodes: one window a device, counter s of sub-node s
/// at kNodeCounterStride x s.
inline constexpr uint64_t kNodeCounters = 0x2'0018'0000;
inline constexpr uint64_t kNodeCountersWindow = 0x100;
inline constexpr uint64_t kNodeCounterStride = 0x10;
enum NodeCounterDevice : uint32_t { kGpuNodes, kIspNodes, kVencNodes, kMsrNodes, kOmbrelNodes };
inline constexpr uint64_t kNodeCountersSize = 5 * kNodeCountersWindow;

/// The CPU clusters: each a power-model block, a window of cluster counters and one of counters
/// a core. The efficiency cluster has four cores, the performance cluster two.
inline constexpr uint64_t kClusterModels[] = {0x2'10E2'0000, 0x2'11E2'0000};
inline constexpr uint64_t kClusterModelSize = 0x60000;
inline constexpr uint64_t kClusterCounters[] = {0x2'10E4'8000, 0x2'11E4'8000};
inline constexpr uint64_t kClusterCountersSize = 0x1000;
inline constexpr uint64_t kCoreCounters[] = {0x2'1005'8000, 0x2'1015'8000, 0x2'1025'8000,
                                             0x2'1035'8000, 0x2'1105'8000, 0x2'1115'8000};
inline constexpr uint64_t kCoreCountersSize = 0x2000;
inline constexpr uint32_t kClusterCores[] = {4, 2};
/// The register of a core window that counts, and the clusters' first threshold register.
inline constexpr uint64_t kCoreCounterOffset = 0x1000;
inline constexpr uint32_t kFirstThresholdRegister = 4;

/// Registers in the power-domain controller's window.
namespace pd {
/// The energy counters of the power domains, 16 bytes apart.
inline constexpr uint64_t kCounterBlock = 0xB4108;
inline constexpr uint64_t kCounterStride = 16;
/// The devices' request registers: u32 at kRequests + 4 x (base + line).
inline constexpr uint64_t kRequests = 0xB7F80;
/// The clusters' state: u32 at kClusterState + 4 x (kind + base).
inline constexpr uint64_t kClusterState = 0xB7FF8;
/// The GPU's state in bits 8-11.
inline constexpr uint64_t kGpuState = 0x68200;
inline constexpr base::Field kGpuStateField{.shift = 8, .width = 4};
/// A power-table entry's state register: the domain's current state, all ones when it is on.
inline constexpr base::Field kDomainState{.shift = 0, .width = 4};
inline constexpr uint32_t kDomainOn = 15;
}  // namespace pd

/// A real-time bandwidth request, and a clock request.
namespace rt_request {
inline constexpr base::Field kRead{.shift = 0, .width = 16};
inline constexpr base::Field kWrite{.shift = 16, .width = 16};
}  // namespace rt_request
namespace clock_request {
inline constexpr base::Field kClock{.shift = 0, .width = 16};    ///< MHz
inline constexpr base::Field kPeriod{.shift = 16, .width = 16};  ///< µs; 0 = no dithering
}  // namespace clock_request

/// The payload of a type-2 word, and of its answer.
namespace request {
inline constexpr base::Field kCode{.shift = 44, .width = 8};
inline constexpr base::Field kDomain{.shift = 40, .width = 4};
inline constexpr base::Field kDevice{.shift = 32, .width = 8};
inline constexpr base::Field kValueA{.shift = 16, .width = 16};
inline constexpr base::Field kValueB{.shift = 0, .width = 16};
}  // namespace request

enum class RequestCode : uint8_t {
  kBases = 0,
  kMode = 2,
  kLevel = 4,
  kBounded = 6,
  kDevicePower = 8,
  kRealTimeLine = 10,
  kClockLine = 12,
  kDevicePowerQuiet = 14,
  kFloorOverride = 15,
  kClusterLimit = 16,
};

/// The description block, from the region's performance-manager area. Little-endian.
namespace PmDescription {
inline constexpr uint32_t kDomainStride = 44;
inline constexpr uint32_t kLevelName = 8;  ///< + 12 x level
inline constexpr uint32_t kLevelVoltage = 16;
inline constexpr uint32_t kLevelStride = 12;
inline constexpr uint32_t kNameSize = 8;
inline constexpr uint32_t kDevices = 176;
inline constexpr uint32_t kDeviceStride = 24;
inline constexpr uint32_t kDeviceClockDomain = 8;
inline constexpr uint32_t kDeviceClocks = 12;  ///< Three u32, MHz.
inline constexpr uint32_t kDescribedDevices = 32;
inline constexpr uint32_t kDoorbells = 0x3B0;
inline constexpr uint32_t kDoorbellStride = 40;
inline constexpr uint32_t kDoorbellCount = 8;
inline constexpr uint32_t kDoorbellNameSize = 16;
inline constexpr uint32_t kDoorbellKind = 16;      ///< u32: 1 real-time bandwidth, 2 clock
inline constexpr uint32_t kDoorbellRegister = 20;  ///< u64
inline constexpr uint32_t kDoorbellPage = 28;      ///< u64
inline constexpr uint32_t kDoorbellBit = 36;       ///< u32
inline constexpr uint32_t kBoundedLevels = 0x4F0;
inline constexpr uint32_t kCeilingReductions = 0x500;
inline constexpr uint32_t kSize = 0x510;
}  // namespace PmDescription

}  // namespace k4417pmp::wire::performance
