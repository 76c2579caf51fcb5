// The devices and configuration records of the power-management processor's board. The counter,
// level-controller and manager records are the performance manager's and join through `manager`.
#include "k4417pmp/main/board.h"

#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/perf_manager/perf_manager.h"
#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/power_table.h"
#include "kernel/dev/fifo_unit.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/qiv.h"
#include "kernel/dev/report_fifo.h"
#include "kernel/dev/spmi.h"

namespace k4417pmp {
namespace {

namespace address = wire::address;
using wire::kPowerTable;

/// An address word that the host's relocation table resolves.
constexpr uint64_t Relocated(uint32_t entry, uint64_t physical) {
  return window_address::kRelocated.mask() | window_address::kTableIndex.of(entry) | physical;
}

constinit mrl_power_manager power_domains({hal::BusAddress(address::kPowerDomains),
                                           address::kPowerDomainsSize},
                                          kPowerTable);
constinit mrl_qiv interrupt_controller({.base = hal::BusAddress(address::kInterruptController)});
constinit mrl_register_window wrapper_timers;
constinit MRL_dev_gpr hub_publish({hal::BusAddress(address::kHubPublish), 0x1000});
constinit mrl_spmi_controller spmi({
    .base = hal::BusAddress(address::kSpmi),
    .interrupt = kernel::wire::ExternalInterrupt(address::kSpmiLine),
});
constinit mrl_fifo_unit fifo_unit({
    .base = hal::BusAddress(address::kFifoUnit),
    .interrupt = kernel::wire::ExternalInterrupt(address::kFifoUnitLine),
});
constinit mrl_report_fifo report_fifo({.base = hal::BusAddress(address::kReportFifo)});

constinit SamplerWindow sampler_window{.base = hal::BusAddress(address::kSocRegisters)};

/// Synthetic: the DRAM energy multiplier, then the sampler's power domains as letters.
constexpr uint8_t kDramStatistics[] = {4, 'K', 'L', 'M', 'N', 'O', 'P', 'W', 'X', 'f', 'm', 0};

constexpr HubHistogram kHubHistograms[] = {
    {.definition = {.group = "BAT", .unit = "mW", .descriptor = 0x5465},
     .kind = NodeKind::kBattery,
     .sub_index = 0,
     .histogram = HubHistogram::Kind::kPower},
};
constexpr EnergyHubConfig kEnergyHub{
    .histograms = kHubHistograms,
    .publish_register = &hub_publish,
    .doorbell_line = address::kHubDoorbellLine,
};

constinit const Platform kPlatform{
    .sampler_window = &sampler_window,
    .spmi = &spmi,
    .wrapper_interrupts = {&fifo_unit, Relocated(address::kFifoUnitEntry, address::kFifoUnit),
                           kernel::wire::fifo_unit::kWindowSize},
    .report_fifo = {&report_fifo, Relocated(address::kReportFifoEntry, address::kReportFifo),
                    kernel::wire::report_fifo::kWindowSize},
    .dram_statistics = kDramStatistics,
    .energy_hub = &kEnergyHub,
    .performance_manager = &kPmBoardConfig,
    .manager = kPerformanceManagerHooks,
    .power_domains = &power_domains,
    .interrupt_controller = &interrupt_controller,
    .wrapper_timers = {&wrapper_timers, address::kWrapperTimers, address::kWrapperTimersSize},
};

}  // namespace

const Platform& ShippedPlatform() { return kPlatform; }

void SelectBoard(uint32_t) {}

}  // namespace k4417pmp
