// The performance manager's board data: domains, devices, controllers, counters and channels.
//
// SYNTHETIC. The formats are the hardware's; the values that only a maker could supply (counter
// windows and slots, host ids, interrupt lines, energy tables and coefficients, histogram
// layouts) are stand-ins, chosen to be plausible. Replace this file to run on a real board.
#include "k4417pmp/pmp/counters/cluster_power.h"
#include "k4417pmp/pmp/counters/counters.h"
#include "k4417pmp/pmp/dev_pmu_adc_pbatt/sensor_bank.h"
#include "k4417pmp/pmp/perf_manager/pm_config.h"
#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/sensor_bank.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;
namespace hd = histogram_descriptor;

// Domains: SOC, DCS, DISP, Cendro.
constexpr PmDomain Domain(const char* name, uint32_t index, std::array<uint8_t, 3> codes,
                          uint16_t base, uint8_t multiplier, uint8_t stride, uint8_t offset,
                          uint8_t shift, uint16_t voltage_register, uint8_t role) {
  const wp::DomainRegisters& r = wp::kDomainRegisters[index];
  return {.name = name,
          .level_count = 3,
          .dependent = kNoDomain,
          .required_dependent = {},
          .sleep_floor = 0,
          .interrupt_line = r.line,
          .voltage_base_mv = base,
          .codes = codes,
          .bank = r.bank,
          .unused_role = role,
          .voltage_multiplier = multiplier,
          .voltage_stride = stride,
          .voltage_offset = offset,
          .voltage_shift = shift,
          .state_offset = 0,
          .voltage_register = voltage_register,
          .event_offset = r.event_offset,
          .has_status = 0};
}

constexpr PmDomain kDomains[] = {
    Domain("SOC", 0, {2, 3, 4}, 400, 5, 4, 3, 8, 0x0C, 16),
    Domain("DCS", 1, {4, 5, 6}, 400, 2, 4, 0, 24, 0x08, 8),
    Domain("DISP", 2, {2, 3, 4}, 500, 1, 4, 0, 0, 0x10, 8),
    Domain("Cendro", 3, {2, 3, 4}, 500, 1, 4, 0, 0, 0x10, 8),
};
enum Dom : uint8_t { kSoc = 0, kDcs = 1, kDisp = 2, kCendro = 3 };

constinit PlainCounterWindow debug_register({hal::BusAddress(wp::kDebugRegister),
                                             wp::kDebugRegisterSize});
constinit PerfStateController controller({hal::BusAddress(wp::kLevelController),
                                          wp::kLevelControllerSize},
                                         kDomains, &debug_register);

// CPU clusters: the power models, with the cluster's and each core's counters. The threshold
// registers select what counters 1-6 of a cluster count; the first two are programmed.
constexpr int32_t kCounterScale = 40;
constexpr ScaledCounter ClusterCounters(size_t cluster) {
  return {
      {hal::BusAddress(wp::kClusterCounters[cluster]), wp::kClusterCountersSize}, 0, kCounterScale};
}
constexpr ScaledCounter CoreCounters(size_t core) {
  return {{hal::BusAddress(wp::kCoreCounters[core]), wp::kCoreCountersSize},
          wp::kCoreCounterOffset,
          kCounterScale};
}
constinit ScaledCounter ecpu_counters = ClusterCounters(0);
constinit ScaledCounter pcpu_counters = ClusterCounters(1);
constinit ScaledCounter ecore0 = CoreCounters(0);
constinit ScaledCounter ecore1 = CoreCounters(1);
constinit ScaledCounter ecore2 = CoreCounters(2);
constinit ScaledCounter ecore3 = CoreCounters(3);
constinit ScaledCounter pcore0 = CoreCounters(4);
constinit ScaledCounter pcore1 = CoreCounters(5);

constexpr std::array<uint8_t, ClusterPowerModel::kThresholds> ThresholdRegisters() {
  std::array<uint8_t, ClusterPowerModel::kThresholds> registers{};
  for (uint32_t i = 0; i < registers.size(); ++i)
    registers[i] = static_cast<uint8_t>(wp::kFirstThresholdRegister + i);
  return registers;
}
constinit ClusterPowerModel ecpu_model({hal::BusAddress(wp::kClusterModels[0]),
                                        wp::kClusterModelSize},
                                       {.kind = 1,
                                        .threshold_registers = ThresholdRegisters(),
                                        .threshold_values = {0x800F, 0x860F},
                                        .cluster_counters = &ecpu_counters,
                                        .core_counters = {&ecore0, &ecore1, &ecore2, &ecore3}});
constinit ClusterPowerModel pcpu_model({hal::BusAddress(wp::kClusterModels[1]),
                                        wp::kClusterModelSize},
                                       {.kind = 1,
                                        .threshold_registers = ThresholdRegisters(),
                                        .threshold_values = {0x8003, 0x8603},
                                        .cluster_counters = &pcpu_counters,
                                        .core_counters = {&pcore0, &pcore1}});

// Counters: the device counters in one window, the DRAM controllers' in eight.
constinit PlainCounterWindow device_counters({hal::BusAddress(wp::kDeviceCounters),
                                              wp::kDeviceCountersSize});
constexpr mrl_register_range DramWindow(size_t i) {
  return {hal::BusAddress(wp::kDramCounters[i]), wp::kDramCountersSize};
}
constinit PlainCounterWindow dram0(DramWindow(0));
constinit PlainCounterWindow dram1(DramWindow(1));
constinit PlainCounterWindow dram2(DramWindow(2));
constinit PlainCounterWindow dram3(DramWindow(3));
constinit PlainCounterWindow dram4(DramWindow(4));
constinit PlainCounterWindow dram5(DramWindow(5));
constinit PlainCounterWindow dram6(DramWindow(6));
constinit PlainCounterWindow dram7(DramWindow(7));

/// Index i reads register i of its window.
constexpr AggregatorTables Identity() {
  AggregatorTables tables{};
  for (uint32_t i = 0; i < AggregatorTables::kIndexes; ++i)
    tables.slot[i] = static_cast<uint8_t>(i);
  return tables;
}
constexpr AggregatorTables kIdentity = Identity();

constinit CounterAggregator aggregator({
    .sub_devices = {&device_counters, nullptr, nullptr, nullptr, nullptr, &dram0, &dram1, &dram2,
                    &dram3, &dram4, &dram5, &dram6, &dram7},
    .group0 = &kIdentity,
    .group1 = &kIdentity,
    .group2 = &kIdentity,
});

// The devices' own energy counters: sub-node s counts in register s of the device's window, and is
// the hub kind that the table names. The hardware resets them while the device is off.
constexpr NodeEnergyCounters NodeCounters(wp::NodeCounterDevice device,
                                          std::array<uint8_t, 8> kinds) {
  ExtendedCounter::Layout layout{.count = 3, .divisor = 1};
  for (uint32_t s = 0; s < layout.count; ++s)
    layout.offsets[s] = static_cast<uint32_t>(wp::kNodeCounterStride * s);
  return {{hal::BusAddress(wp::kNodeCounters + wp::kNodeCountersWindow * device),
           wp::kNodeCountersWindow},
          layout,
          kinds,
          {.value = 1000, .first = 1, .second = 0}};
}
constinit NodeEnergyCounters gpu_nodes = NodeCounters(wp::kGpuNodes, {0, 12, 19});
constinit NodeEnergyCounters isp_nodes = NodeCounters(wp::kIspNodes, {0, 14});
constinit NodeEnergyCounters venc_nodes = NodeCounters(wp::kVencNodes, {0, 15});
constinit NodeEnergyCounters msr_nodes = NodeCounters(wp::kMsrNodes, {0, 17});
constinit NodeEnergyCounters ombrel_nodes = NodeCounters(wp::kOmbrelNodes, {0, 13});

// The on-chip sensors; the DRAM's temperature is channel 0 of bank 7.
constinit SensorBank sensor_bank({.base = hal::BusAddress(wire::address::kSensorBank),
                                  .size = wire::sensor_bank::kSize,
                                  .bank_offsets = wire::sensor_bank::kBankOffsets});

// Controllers, as {up-level, up-debounce, down-level, down-debounce} for levels 0, 1, 2.
constexpr std::array<PmLevelRecord, 3> kSocBandwidth{
    {{20600, 0, 0, 0}, {27466, 0, 19576, 2}, {0, 0, 26442, 2}}};
constinit PmLevelController dram_controller{
    .levels = {{{9472, 0, 0, 0}, {18912, 0, 8448, 1}, {0, 0, 17888, 1}}}};
constinit PmLevelController gpu_read{.levels = kSocBandwidth};
constinit PmLevelController gpu_write{.levels = kSocBandwidth};
constinit PmLevelController ombrel_bandwidth{.levels = kSocBandwidth};
constinit PmLevelController kre_bandwidth{.levels = {{{8, 0, 0, 0}, {8, 0, 2, 1}, {0, 0, 2, 1}}}};

constinit PmFloorTable gpu_soc{.floor = {0, 0, 1, 2, 2, 2, 2, 0, 0, 0}};
constinit PmFloorTable gpu_dcs{.floor = {0, 0, 1, 2, 2, 2, 2, 0, 0, 0}};
constinit PmFloorTable isp_dcs{.floor = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}};
constinit PmFloorTable cpu_soc{.floor = {}, .reset = 1};
constinit PmFloorTable cpu_dcs{.floor = {}, .reset = 1};
constinit PmFloorTable ombrel_soc{.floor = {}, .reset = 1};
constinit PmFloorTable ombrel_dcs{.floor = {}, .reset = 1};

constexpr PmDeviceSources kCpuSources{.floors = {&cpu_soc, &cpu_dcs}};
constexpr PmDeviceSources kGpuSources{.floors = {&gpu_soc, &gpu_dcs},
                                      .metrics = {{{nullptr, &gpu_read, &gpu_write}}}};
constexpr PmDeviceSources kIspSources{.floors = {nullptr, &isp_dcs}};
constexpr PmDeviceSources kOmbrelSources{.floors = {&ombrel_soc, &ombrel_dcs},
                                         .metrics = {{{&ombrel_bandwidth}}}};
constexpr PmDeviceSources kKreSources{.metrics = {{{}, {&kre_bandwidth}}}};

// What each device reads of the aggregator: read a and b, write a and b, a third counter, and
// whether the device object counts energy of its own.
constexpr PmCounterSelection Counters(uint8_t read, uint8_t write, uint8_t third, uint8_t own) {
  return {.read_a = read,
          .read_b = 0,
          .write_a = write,
          .write_b = 0,
          .third = third,
          .own_counter = own};
}
constexpr PmCounterSelection kCpuCounters = Counters(2, 4, 2, 0);
constexpr PmCounterSelection kClusterCounters = Counters(0, 0, 0, 1);
constexpr PmCounterSelection kGpuCounters = Counters(7, 8, 3, 1);
constexpr PmCounterSelection kIspCounters = Counters(9, 10, 4, 1);
constexpr PmCounterSelection kDisplayCounters = Counters(11, 12, 5, 1);
constexpr PmCounterSelection kVencCounters = Counters(16, 17, 6, 1);
constexpr PmCounterSelection kVdecCounters = Counters(18, 19, 7, 1);
constexpr PmCounterSelection kJpegCounters = Counters(20, 21, 0, 0);
constexpr PmCounterSelection kMsrCounters = Counters(22, 23, 8, 1);
constexpr PmCounterSelection kOmbrelCounters = Counters(24, 25, 9, 1);
constexpr PmCounterSelection kPcieCounters = Counters(28, 29, 0, 0);
constexpr PmCounterSelection kSbrCounters = Counters(30, 31, 0, 0);
constexpr PmCounterSelection kKreCounters = Counters(32, 33, 0, 0);

// Histogram layouts: buckets of 1000 MiB/s, of 100 mW, of 10 %, of 100 MHz. Slots 10-61 are the
// board's; the manager's own channels take the top of the table.
constexpr uint32_t Layout(uint32_t buckets, uint32_t width, uint32_t scale, uint32_t slot) {
  return hd::kBucketCount.of(buckets) | hd::kWidth.of(width) | hd::kWidthScale.of(scale) |
         hd::kBaseIsOffset.mask() | hd::kSlot.of(slot);
}
constexpr uint32_t kFirstSlot = 10;
constexpr HistogramDefinition Bandwidth(uint32_t slot) {
  return {"Bandwidth", "MB/s", Layout(32, 1, 3, kFirstSlot + slot)};
}
constexpr HistogramDefinition MissRatio(uint32_t slot) {
  return {"Miss Ratio", "%", Layout(10, 1, 1, kFirstSlot + slot)};
}
constexpr HistogramDefinition kDcsRead = Bandwidth(0);
constexpr HistogramDefinition kDcsWrite = Bandwidth(1);

/// A device's "Bandwidth" triple (read, write, third counter) and its "Miss Ratio", from `slot` on.
struct LoadChannels {
  HistogramDefinition read, write, third, miss;
};
constexpr LoadChannels Load(uint32_t slot) {
  return {Bandwidth(slot), Bandwidth(slot + 1), Bandwidth(slot + 2), MissRatio(slot + 3)};
}
constexpr LoadChannels kCpuLoad = Load(2);
constexpr LoadChannels kGpuLoad = Load(6);
constexpr LoadChannels kIspLoad = Load(10);
constexpr LoadChannels kDisplayLoad = Load(14);
constexpr LoadChannels kVencLoad = Load(18);
constexpr LoadChannels kVdecLoad = Load(22);
constexpr LoadChannels kJpegLoad = Load(26);  // no miss ratio
constexpr LoadChannels kMsrLoad = Load(29);
constexpr LoadChannels kOmbrelLoad = Load(33);
constexpr PmDeviceChannels Channels(const LoadChannels& load, bool miss = true) {
  return {.bandwidth = {&load.read, &load.write, &load.third},
          .miss_ratio = miss ? &load.miss : nullptr};
}

constexpr HistogramDefinition kEcpuStall{"Stall Freq.", "MHz", Layout(8, 1, 2, kFirstSlot + 37)};
constexpr HistogramDefinition kPcpuStall{"Stall Freq.", "MHz", Layout(8, 1, 2, kFirstSlot + 38)};
constexpr HistogramDefinition kOmbrelStall{"Stall Freq.", "MHz", Layout(8, 1, 2, kFirstSlot + 39)};
constexpr HistogramDefinition kOmbrelStallRatio{"Stall Ratio", "%",
                                                Layout(10, 1, 1, kFirstSlot + 40)};
constexpr HistogramDefinition RealTime(uint32_t slot) {
  return {"RT BW Req.", "MB/s", Layout(16, 1, 3, kFirstSlot + slot)};
}
constexpr HistogramDefinition kIspRealTime[] = {RealTime(41), RealTime(42), RealTime(43),
                                                RealTime(44)};
constexpr HistogramDefinition kDisplayRealTime[] = {RealTime(45), RealTime(46), RealTime(47),
                                                    RealTime(48)};
constexpr HistogramDefinition kIspClock{"Clock Req.", "MHz", Layout(8, 1, 2, kFirstSlot + 49)};

// Energy estimated from residency.
constexpr PmEnergyEntry kDisplayEntries[] = {
    {.name = "DISP0",
     .table_id = 87,
     .static_coefficient = 120,
     .frequencies_mhz = {400, 600, 800},
     .dynamic_coefficient = 9000},
};
constexpr PmEnergyEntry kVdecEntries[] = {
    {.name = "VDEC",
     .table_id = 102,
     .static_coefficient = 90,
     .frequencies_mhz = {300, 450, 600},
     .dynamic_coefficient = 7000},
};
constexpr PmEnergyEntry kPcieEntries[] = {
    {.name = "PCIE",
     .table_id = 104,
     .static_coefficient = 60,
     .frequencies_mhz = {250, 250, 250},
     .dynamic_coefficient = 3000},
};
constexpr PmEnergyEntry kSbrEntries[] = {
    {.name = "SBR",
     .table_id = 105,
     .static_coefficient = 40,
     .frequencies_mhz = {200, 300, 400},
     .dynamic_coefficient = 2000},
};
constexpr PmEnergyGroup kDisplayEnergy{"DISP0", kDisplayEntries, 1};
constexpr PmEnergyGroup kVdecEnergy{"VDEC", kVdecEntries, 1};
constexpr PmEnergyGroup kPcieEnergy{"PCIE", kPcieEntries, 1};
constexpr PmEnergyGroup kSbrEnergy{"SBR", kSbrEntries, 1};

constexpr PmEnergyEntry kFabricEntries[] = {
    {.name = "AF",
     .table_id = 73,
     .counter_a = 255,
     .static_coefficient = 300,
     .frequencies_mhz = {600, 900, 1200},
     .dynamic_coefficient = 12000},
    {.name = "SIO",
     .table_id = 107,
     .static_coefficient = 50,
     .frequencies_mhz = {200, 300, 400},
     .dynamic_coefficient = 1500},
};
constexpr PmEnergyEntry kMediaEntries[] = {
    {.name = "AVE",
     .table_id = 88,
     .counter_a = 2,
     .counter_b = 3,
     .static_coefficient = 80,
     .frequencies_mhz = {360, 533, 712},
     .dynamic_coefficient = 6000},
};
constexpr PmEnergyEntry kIoEntries[] = {
    {.name = "USB",
     .table_id = 109,
     .static_coefficient = 30,
     .frequencies_mhz = {120, 120, 120},
     .dynamic_coefficient = 800},
};
constexpr PmEnergyGroup kEnergyGroups[] = {
    {"Fabric", kFabricEntries, 1},
    {"Media", kMediaEntries, 1},
    {"IO", kIoEntries, 0},
};

constexpr uint8_t kParent = pm_device_flag::kHasParent;
constexpr uint8_t kRealTime = pm_device_flag::kRealTime;
constexpr uint8_t kStatistics = pm_device_flag::kStatistics;

constexpr PmDevice kDevices[] = {
    {.name = "CPU",
     .kind = PmDeviceKind::kCpuComplex,
     .flags = kStatistics,
     .letter = 'C',
     .host_id = 0,
     .trace_index = 0,
     .counters = &kCpuCounters,
     .channels = Channels(kCpuLoad),
     .sources = &kCpuSources},
    {.name = "ECPU",
     .kind = PmDeviceKind::kEfficiencyCluster,
     .flags = kParent | kStatistics,
     .parent = 0,
     .host_id = 0,
     .trace_index = 1,
     .energy_kind = 6,
     .counters = &kClusterCounters,
     .state_line = 16,
     .channels = {.stall = {&kEcpuStall}}},
    {.name = "PCPU",
     .kind = PmDeviceKind::kPerformanceCluster,
     .flags = kParent | kStatistics,
     .parent = 0,
     .host_id = 0,
     .trace_index = 2,
     .energy_kind = 7,
     .counters = &kClusterCounters,
     .state_line = 17,
     .channels = {.stall = {&kPcpuStall}}},
    {.name = "GPU",
     .kind = PmDeviceKind::kGpu,
     .flags = kStatistics,
     .letter = 'G',
     .host_id = 0x81,
     .trace_index = 3,
     .energy_kind = 12,
     .counters = &kGpuCounters,
     .state_line = 48,
     .channels = Channels(kGpuLoad),
     .sources = &kGpuSources,
     .object = &gpu_nodes,
     .energy_sub_nodes = {1, 2}},
    {.name = "ISP",
     .flags = kRealTime | kStatistics,
     .clock_domain = kSoc,
     .letter = 'I',
     .host_id = 0x82,
     .trace_index = 4,
     .counters = &kIspCounters,
     .clocks_mhz = {300, 427, 533},
     .channels = {.bandwidth = {&kIspLoad.read, &kIspLoad.write, &kIspLoad.third},
                  .miss_ratio = &kIspLoad.miss,
                  .real_time = {&kIspRealTime[0], &kIspRealTime[1], &kIspRealTime[2],
                                &kIspRealTime[3]},
                  .clock = &kIspClock},
     .sources = &kIspSources,
     .object = &isp_nodes,
     .energy_sub_nodes = {1}},
    {.name = "DISP0",
     .flags = kRealTime | kStatistics,
     .clock_domain = kSoc,
     .host_id = 0x6E,
     .trace_index = 5,
     .energy_table = &kDisplayEnergy,
     .counters = &kDisplayCounters,
     .channels = {.bandwidth = {&kDisplayLoad.read, &kDisplayLoad.write, &kDisplayLoad.third},
                  .miss_ratio = &kDisplayLoad.miss,
                  .real_time = {&kDisplayRealTime[0], &kDisplayRealTime[1], &kDisplayRealTime[2],
                                &kDisplayRealTime[3]}}},
    {.name = "VENC",
     .flags = kStatistics,
     .clock_domain = kCendro,
     .letter = 'E',
     .host_id = 0x83,
     .trace_index = 6,
     .counters = &kVencCounters,
     .clocks_mhz = {360, 533, 712},
     .channels = Channels(kVencLoad),
     .object = &venc_nodes,
     .energy_sub_nodes = {1}},
    {.name = "VDEC",
     .flags = kStatistics,
     .host_id = 0x84,
     .trace_index = 7,
     .energy_kind = 16,
     .energy_table = &kVdecEnergy,
     .counters = &kVdecCounters,
     .channels = Channels(kVdecLoad)},
    {.name = "JPEG",
     .flags = kStatistics,
     .host_id = 0x78,
     .trace_index = 8,
     .counters = &kJpegCounters,
     .channels = Channels(kJpegLoad, false)},
    {.name = "MSR",
     .flags = kStatistics,
     .host_id = 0x79,
     .trace_index = 9,
     .counters = &kMsrCounters,
     .channels = Channels(kMsrLoad),
     .object = &msr_nodes,
     .energy_sub_nodes = {1}},
    {.name = "Ombrel",
     .kind = PmDeviceKind::kNeuralEngine,
     .flags = kStatistics,
     .letter = 'N',
     .host_id = 0x85,
     .trace_index = 10,
     .counters = &kOmbrelCounters,
     .channels = {.bandwidth = {&kOmbrelLoad.read, &kOmbrelLoad.write, &kOmbrelLoad.third},
                  .miss_ratio = &kOmbrelLoad.miss,
                  .stall = {&kOmbrelStall, &kOmbrelStallRatio}},
     .sources = &kOmbrelSources,
     .object = &ombrel_nodes,
     .energy_sub_nodes = {1}},
    {.name = "PCIE",
     .flags = kStatistics,
     .host_id = 0x7D,
     .trace_index = 12,
     .energy_table = &kPcieEnergy,
     .counters = &kPcieCounters},
    {.name = "SBR",
     .flags = kStatistics,
     .host_id = 0x30,
     .trace_index = 13,
     .energy_table = &kSbrEnergy,
     .counters = &kSbrCounters},
    {.name = "KRE",
     .flags = kStatistics,
     .host_id = 0xF6,
     .trace_index = 14,
     .counters = &kKreCounters,
     .sources = &kKreSources},
};

/// The eight level-and-word pairs of a threshold table.
constexpr uint32_t kWordPositions[] = {0x000, 0x010, 0x100, 0x110, 0x120, 0x130, 0x220, 0x230};

constexpr std::array<uint32_t, 60> Parameters() {
  std::array<uint32_t, 60> ids{};
  size_t n = 0;
  ids[n++] = 0x00000000;
  ids[n++] = 0x01000000;
  for (uint32_t g = 0; g < 3; ++g) {
    ids[n++] = 0x13000000 | g << 20;
    ids[n++] = 0x14000000 | g << 20;
  }
  for (uint32_t w : kWordPositions) ids[n++] = 0x15000000 | w << 12;
  for (uint32_t p = 1; p <= 6; ++p) ids[n++] = 0x23201000 | p << 16;
  for (uint32_t p = 1; p <= 6; ++p) ids[n++] = 0x23200000 | p << 16;
  for (uint32_t base : {0x23510000u, 0x23520000u, 0x2A500000u, 0x2D501000u})
    for (uint32_t w : kWordPositions) ids[n++] = base | w;
  return ids;
}
constexpr std::array<uint32_t, 60> kParameters = Parameters();

}  // namespace

constinit const PmConfig kPmBoardConfig{
    .clusters = {&ecpu_model, &pcpu_model},
    .aggregator = &aggregator,
    .temperatures = &sensor_bank,
    .controller = &controller,
    .others = {&gpu_nodes, &isp_nodes, &venc_nodes, &msr_nodes, &ombrel_nodes},
    .letters = {{{'O', 'O', 'O', 'O'}, {'P', 'O', 'P', 'P'}, {'O', 'O', 'O', 'O'}}},
    .sampling_period_us = 250,
    .dram = {.separate_traffic = 1,
             .entry = {.name = nullptr,
                       .table_id = 0x4D,
                       .counter_a = 12,
                       .counter_b = 59,
                       .temperature_sensor = 7,
                       .static_coefficient = 240,
                       .frequencies_mhz = {356, 732, 1066},
                       .dynamic_coefficient = 0},
             .active_coefficients = {33, 81, 162},
             .traffic_coefficients = {8064, 10443, 18560}},
    .real_time_letter = 'R',
    .rt_read_thresholds = {4101, 8278, 12016},
    .rt_write_thresholds = {3128, 6265, 9117},
    .dram_read = &kDcsRead,
    .dram_write = &kDcsWrite,
    .dram_letter = 'B',
    .dram_controller = &dram_controller,
    .devices = kDevices,
    .default_sampling_mask = 0x1820,
    .default_counter_mask = 0x406,
    .cluster_statistics_device = 0,
    .energy_groups = kEnergyGroups,
    .parameter_class = 1,
    .parameters = kParameters,
    .stack_size = 2048,
    .counter_block = 0xB4108,
    .gpu_state = 0x68200,
};

}  // namespace k4417pmp
