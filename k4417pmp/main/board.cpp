// The devices and configuration records of the power-management processor's board. The counter,
// level-controller and manager records are the performance manager's and join through `manager`.
#include "k4417pmp/main/board.h"

#include "k4417pmp/pmp/battery/battery.h"
#include "k4417pmp/pmp/dev_pmu_adc_pbatt/pbatt_adc.h"
#include "k4417pmp/pmp/dev_pmu_adc_velmo/velmo_adc.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/perf_manager/perf_manager.h"
#include "k4417pmp/pmp/sampler/sampler.h"
#include "k4417pmp/pmp/telemetry/telemetry_config.h"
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
  // Bit 63 marks the word as relocated and `entry` goes into bits 56 to 62, so entry 3 with
  // address 0x1000 gives 0x8300000000001000. `physical` is ORed in unmasked and must stay below
  // 2^56, or it would alter the index. With `DART` off, `PlatformState::Resolve` uses those low 56
  // bits as the address.
  return window_address::kRelocated.mask() | window_address::kTableIndex.of(entry) | physical;
}

constinit mrl_power_manager power_domains({hal::BusAddress(address::kPowerDomains),
                                           address::kPowerDomainsSize},
                                          kPowerTable);
constinit mrl_qiv interrupt_controller({.base = hal::BusAddress(address::kInterruptController)});
// Starts without a window; `MapWindow` gives it the address and size that `kPlatform` pairs with
// it.
constinit mrl_register_window wrapper_timers;
// One page at the image's 4 KiB translation granule.
constinit MRL_dev_gpr hub_publish({hal::BusAddress(address::kHubPublish), 0x1000});
// Both ADCs below hold a pointer to this controller and address the same slave on it.
constinit mrl_spmi_controller spmi({
    .base = hal::BusAddress(address::kSpmi),
    .interrupt = kernel::wire::ExternalInterrupt(address::kSpmiLine),
});
// This base is only the initial one: `MapWindow` replaces it with whatever the address word in
// `kPlatform` resolves to, which may be an entry of the host's table. The same goes for the report
// FIFO.
constinit mrl_fifo_unit fifo_unit({
    .base = hal::BusAddress(address::kFifoUnit),
    .interrupt = kernel::wire::ExternalInterrupt(address::kFifoUnitLine),
});
constinit mrl_report_fifo report_fifo({.base = hal::BusAddress(address::kReportFifo)});

using enum ChannelType;

constinit VelmoAdc rail_adc({.variant = 1,
                             .spmi = &spmi,
                             .slave = address::kPmuSlave,
                             .master_enable = 0x1818,
                             .lines = {address::kAdcEventLines[0], address::kAdcEventLines[1]}});

/// The battery-side ADC's channels by port; boards 2, 3, 6 and 7 list one more.
constinit PbattChannel battery_channel;
// The index is the port, so the null entry keeps port 0 in place without a channel object.
constinit PbattChannel* const kBatteryChannels[] = {nullptr, &battery_channel};
// Port 2 is listed but has no channel object behind it.
constinit PbattChannel* const kExtendedBatteryChannels[] = {nullptr, &battery_channel, nullptr};
// Begins with the two-port list; `SelectBoard` swaps in the longer one.
constinit PbattAdc battery_adc({.variant = 0, .spmi = &spmi, .slave = address::kPmuSlave},
                               kBatteryChannels);

// The second column ties the voltage, temperature and current rows of one supply together: 0 for
// PCPU, 1 for GPU, 2 for SOC, 9 for DCS and 11 for ECPU. It is unique only within a channel type,
// as `kMainSupply` also uses 0.
constexpr pmu_channel kRailChannels[] = {
    {kMainSupply, 0, 37, "VDD_MAIN", 1221, 0},
    {kAuxiliaryA, 0, 54, "AMUX_A7", 9768, 0},
    {kBrick, 0, 39, "BRICK_ID2", 1220, 0},
    {kAuxiliaryB, 0, 56, "AMUX_B1", 9760, 0},
    {kVoltage, 0, 1, "PCPU [V]", 366, 0},
    {kTemperature, 0, 108, "PCPU [T]", 108331, -113465496},
    {kCurrent, 0, 79, "PCPU [I]", 13187, -600000},
    {kVoltage, 1, 2, "GPU [V]", 366, 0},
    {kTemperature, 1, 109, "GPU [T]", 108331, -113465496},
    {kCurrent, 1, 80, "GPU [I]", 13187, -750000},
    {kVoltage, 2, 3, "SOC [V]", 366, 0},
    {kTemperature, 2, 110, "SOC [T]", 108331, -113465496},
    {kCurrent, 2, 90, "SOC [I]", 2501, -1177600},
    {kCurrent, 3, 82, "1V8 [I]", 10989, -2150000},
    {kCurrent, 4, 91, "1V1 [I]", 2501, -1177600},
    {kCurrent, 7, 95, "CPU_SRAM [I]", 1357, -2500000},
    {kCurrent, 8, 96, "GPU_SRAM [I]", 1357, -2500000},
    {kVoltage, 9, 10, "DCS [V]", 366, 0},
    {kCurrent, 9, 97, "DCS [I]", 1357, -2500000},
    {kVoltage, 11, 12, "ECPU [V]", 366, 0},
    {kTemperature, 11, 115, "ECPU [T]", 108331, -113465496},
    {kCurrent, 11, 93, "ECPU [I]", 2501, -1177600},
};
// The four power rows differ in the second column, 0 to 3, which follows the window from 10 ms to
// 10 s. `kBattery` has one single-bit mask per row, 1 to 32 for these six, so a row added here
// needs a mask there.
constexpr pmu_channel kBatteryRows[] = {
    {kBatteryCurrent, 0, 0, "IBAT_10ms [FI]", 1, 0},
    {kBatteryVoltage, 0, 0, "VBAT_10ms [FV]", 1, 0},
    {kBatteryPower, 0, 0, "PBAT_10ms [FP]", 1, 0},
    {kBatteryPower, 1, 0, "PBAT_100ms [FP]", 1, 0},
    {kBatteryPower, 2, 0, "PBAT_1s [FP]", 1, 0},
    {kBatteryPower, 3, 0, "PBAT_10s [FP]", 1, 0},
};

// `channel_counts`, `channels`, `adcs` and `results_by_row` run in parallel: index 0 is the rail
// ADC and index 1 the battery-side ADC. An entry moved in one has to move in all four.
constexpr pmu_telemetry_config kTelemetry{
    .channel_counts = {std::size(kRailChannels), std::size(kBatteryRows)},
    .channels = {kRailChannels, kBatteryRows},
    .voltages = {.registers = {0xA0020, 0xA001C, 0xA000C, 0, 0, 0, 0, 0xA0018, 0xA0014, 0xA0010, 0,
                               0xA0024},
                 .bases = {375, 375, 375, 0, 0, 0, 0, 600, 600, 500, 0, 375},
                 .defaults = {0, 0, 0, 1800, 1200, 0, 0, 0, 0, 0, 0, 0},
                 .nominal = {0, 3300, 1700, 3000, 3000, 3000, 3300, 3000, 3000, 3000, 2800, 2850}},
    .adcs = {&rail_adc, &battery_adc},
    .results_by_row = {false, true},
};

/// The battery client: every battery-side row, samples every millisecond, windows every 10 ms.
constexpr BatteryConfig kBattery{
    .word = 0,
    .channel_masks = {1, 2, 4, 8, 16, 32},
    .hardware_period = 1000,
    .software_period = 10000,
};

/// Row 0 holds these while it runs: "KLMNOPWXfm".
constexpr uint8_t kSamplerDomains[] = {75, 76, 77, 78, 79, 80, 87, 88, 102, 109};
/// Ten buckets of 10 µs, in slot 64.
constexpr HistogramDefinition kReadLatency{
    .group = "SAMPLER", .unit = "us", .descriptor = 0x80000A15};
// The domain codes are the ASCII letters that `kDramStatistics` spells after its first byte, so
// the two lists have to change together.
constexpr sampler_config kSampler{.domains = kSamplerDomains, .latency = &kReadLatency};

// Both sizes are left at 0, so `SizeFor` answers 256 MiB whether the sampler is on or off. The
// object is not const because it also carries the mapping state.
constinit SamplerWindow sampler_window{.base = hal::BusAddress(address::kSocRegisters)};

/// Synthetic: the DRAM energy multiplier, then the sampler's power domains as letters.
constexpr uint8_t kDramStatistics[] =
    "\x04"
    "KLMNOPWXfm";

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

// The record is const, but the devices it points to are not. Fields left out keep the defaults of
// `Platform`, such as 86 histogram slots, and a null `alternative_spmi` and `power_monitor`.
// Constant initialization makes the record usable before any constructor runs.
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
    .telemetry = &kTelemetry,
    .sampler = &kSampler,
    .battery = &kBattery,
    .manager = kPerformanceManagerHooks,
    .power_domains = &power_domains,
    .interrupt_controller = &interrupt_controller,
    .wrapper_timers = {&wrapper_timers, address::kWrapperTimers, address::kWrapperTimersSize},
};

}  // namespace

const Platform& ShippedPlatform() { return kPlatform; }

// `RunImage` calls this before `Startup`, so the list is settled before the start-up runs. A later
// call with another board does not bring the short list back.
void SelectBoard(uint32_t board) {
  // The boards are compared one by one: 2, 3, 6 and 7 all have bit 1 set, but so does 10, which
  // keeps the short list.
  if (board == 2 || board == 3 || board == 6 || board == 7)
    battery_adc.UseChannels(kExtendedBatteryChannels);
}

}  // namespace k4417pmp
