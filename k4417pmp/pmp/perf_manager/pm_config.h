// The performance manager's configuration: the domains' controller, the managed devices with their
// request sources, the counters, the energy model and the channels. One record a board; the
// manager keeps a pointer to it. Controllers and floor tables are the manager's to change (the
// host tunes them through the "PM" parameters), so they are reached through non-const pointers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "k4417pmp/pmp/counters/cluster_power.h"
#include "k4417pmp/pmp/counters/counter_devices.h"
#include "k4417pmp/pmp/counters/counters.h"
#include "k4417pmp/pmp/histogram/histogram.h"
#include "k4417pmp/pmp/perf_state/perf_state.h"

class mrl_device;

namespace k4417pmp {

inline constexpr uint32_t kPmDomainSlots = 12;
inline constexpr uint32_t kPmLevels = 3;
inline constexpr uint32_t kPmDomains = 4;  ///< Described to the host; more are managed.

/// The thresholds of one level of a load controller.
struct PmLevelRecord {
  uint32_t up_level;  ///< 0: never up.
  uint32_t up_debounce;
  uint32_t down_level;  ///< 0: never down.
  uint32_t down_debounce;
};

enum class PmDirection : uint8_t { kNone = 0, kDown = 1, kHold = 2, kUp = 3 };

/// Proposes a level from a metric, with debounce.
struct PmLevelController {
  std::array<PmLevelRecord, kPmLevels> levels;
  PmDirection direction = PmDirection::kNone;
  uint8_t countdown = 0;
};

/// A device's least level by its power state.
struct PmFloorTable {
  std::array<uint32_t, 10> floor;
  uint8_t reset = 0;  ///< Floors 1-9 are cleared when the manager leaves the active modes.
};

/// Where a device asks for levels by state or load.
struct PmDeviceSources {
  std::array<PmFloorTable*, kPmDomains> floors{};
  /// Per domain: the controllers of metrics 0, 1 and 2.
  std::array<std::array<PmLevelController*, 3>, kPmDomains> metrics{};
  /// Per domain: the stall or fill-rate controller first.
  std::array<std::array<PmLevelController*, 3>, kPmDomains> stalls{};
};

/// A block whose energy is estimated from its residency at the SOC levels.
struct PmEnergyEntry {
  const char* name;
  uint8_t table_id;  ///< In the power-domain table; 0 = none.
  /// 0 = none; 255 = the first counter of the counter block; else counter block + 16 x i.
  uint8_t counter_a;
  uint8_t counter_b;
  uint8_t temperature_sensor;  ///< 0 = none.
  uint32_t static_coefficient;
  std::array<uint16_t, kPmLevels> frequencies_mhz;
  uint32_t dynamic_coefficient;
};

struct PmEnergyGroup {
  const char* name;
  std::span<const PmEnergyEntry> entries;
  uint8_t per_entry_channels;
};

/// The DRAM controllers' energy model.
struct PmDramModel {
  uint8_t separate_traffic;  ///< Read and write traffic are counted apart.
  PmEnergyEntry entry;
  std::array<uint32_t, kPmLevels> active_coefficients;
  std::array<uint32_t, kPmLevels> traffic_coefficients;
};

/// What a device reads of the counter aggregator.
struct PmCounterSelection {
  uint8_t read_a, read_b;
  uint8_t write_a, write_b;
  uint8_t third;
  uint8_t own_counter;  ///< The device object has an energy counter of its own.
};

/// The channels that a device publishes; each may be null.
struct PmDeviceChannels {
  std::array<const HistogramDefinition*, 3> bandwidth{};
  const HistogramDefinition* miss_ratio = nullptr;
  const HistogramDefinition* power = nullptr;
  std::array<const HistogramDefinition*, 2> stall{};  ///< "Stall Freq.", "Stall Ratio"
  std::array<const HistogramDefinition*, 3> fill{};   ///< "Miss Ratio", "Fill Rate" twice
  std::array<const HistogramDefinition*, 4> real_time{};
  const HistogramDefinition* clock = nullptr;
};

enum class PmDeviceKind : uint8_t {
  kOther = 0,
  kCpuComplex = 1,
  kEfficiencyCluster = 2,
  kPerformanceCluster = 3,
  kGpu = 4,
  kNeuralEngine = 5,
};

namespace pm_device_flag {
inline constexpr uint8_t kHasParent = 1 << 0;
inline constexpr uint8_t kRealTime = 1 << 1;
inline constexpr uint8_t kStatistics = 1 << 2;
}  // namespace pm_device_flag

struct PmDevice {
  const char* name;
  PmDeviceKind kind = PmDeviceKind::kOther;
  uint8_t flags = 0;
  uint8_t clock_domain = 0;
  uint8_t parent = 0;
  uint8_t letter = 0;  ///< 0 = 'O'
  uint8_t host_id = 0;
  uint8_t trace_index = 0;
  uint8_t energy_kind = 0;
  const PmEnergyGroup* energy_table = nullptr;
  const PmCounterSelection* counters = nullptr;
  uint8_t state_line = 0;  ///< 0 = none.
  std::array<uint16_t, kPmLevels> clocks_mhz{};
  PmDeviceChannels channels{};
  const PmDeviceSources* sources = nullptr;
  /// Notified of power transitions; its counters are the device's counter nodes.
  NodeEnergyCounters* object = nullptr;
  uint8_t parent_threshold = 0;
  std::array<uint8_t, 4> energy_sub_nodes{};
};

struct PmConfig {
  std::array<ClusterPowerModel*, 2> clusters{};
  CounterAggregator* aggregator = nullptr;
  mrl_device* neural_engine_counters = nullptr;
  mrl_device* temperatures = nullptr;
  PerfStateController* controller = nullptr;
  std::array<mrl_device*, 5> others{};
  /// Per request slot 0, 1, 2: one letter a domain; 0 = 'O'.
  std::array<std::array<uint8_t, kPmDomains>, 3> letters{};
  uint32_t sampling_period_us = 250;
  PmDramModel dram{};
  uint8_t real_time_letter = 'R';
  std::array<uint32_t, kPmLevels> rt_read_thresholds{};
  std::array<uint32_t, kPmLevels> rt_write_thresholds{};
  const HistogramDefinition* dram_read = nullptr;
  const HistogramDefinition* dram_write = nullptr;
  uint8_t dram_letter = 'B';
  PmLevelController* dram_controller = nullptr;
  std::span<const PmDevice> devices;
  uint32_t default_sampling_mask = 0;
  uint32_t default_counter_mask = 0;
  uint8_t cluster_statistics_device = 0;
  uint8_t combined_cluster_counters = 0;
  std::span<const PmEnergyGroup> energy_groups;
  uint32_t parameter_class = 0;
  std::span<const uint32_t> parameters;
  uint64_t stack_size = 2048;
  uint32_t counter_block = 0;  ///< In the power-domain window; 0 = none.
  uint32_t gpu_state = 0;      ///< 0 means 0x70200.
};

/// The shipped board's configuration. Synthetic values where no maker supplied any.
extern const PmConfig kPmBoardConfig;

}  // namespace k4417pmp
