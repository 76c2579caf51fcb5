// The performance manager's state, shared by its files: the request tables with their arbitration
// (arbitration.cpp), the host's requests and the modes (requests.cpp), load sampling and the level
// controllers (sampling.cpp), real-time and clock requests (realtime.cpp), residency energy
// (energy.cpp) and the start and power transitions (perf_manager.cpp).
//
// Invariants: every arbitration and controller write runs under the gate of "pm_rt_work"; every
// other decision runs on "pm_work" or under its gate. Interrupt handlers only record a time or
// signal a source. Nothing here allocates after the start.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/time.h"
#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/histogram/histogram.h"
#include "k4417pmp/pmp/perf_manager/pm_config.h"
#include "k4417pmp/wire/performance.h"
#include "kernel/core/event_sources.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/workloop.h"
#include "kernel/dev/interrupt.h"
#include "kernel/power_state.h"

namespace k4417pmp {

inline constexpr uint32_t kPmMostDomains = 8;
inline constexpr uint32_t kPmMostDevices = 32;
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;
inline constexpr uint8_t kNoSlot = 0xFF;

/// The per-device trace records, each with its code at `DeviceCode(n, record)`: n is the device's
/// trace index, or its index for the slot levels.
inline constexpr uint32_t kDeviceStatistics = 0x100000;
inline constexpr uint32_t kDeviceStatistics2 = 0x110000;
inline constexpr uint32_t kDeviceSlots = 0x120000;
inline constexpr uint32_t kRealTimeRecord = 0x130000;  ///< The real-time bandwidth sums.
constexpr uint32_t DeviceCode(uint32_t n, uint32_t record) {
  return trace_code::kClassBase + (n << 18) + record;
}

enum class PmMode : uint32_t { kOff = 0, kNormal = 1, kHostDirected = 2, kHostOnly = 3 };

/// The request slots that every domain starts with. The dependency slot holds no request: its
/// driver is credited with a level that a dependency imposes. The bounded slot's cap is the ceiling
/// of every slot that is not exempt.
inline constexpr uint32_t kDependencySlot = 0, kLevelSlot = 1, kBoundedSlot = 2, kHostSlots = 3;

struct PmRequestSlot {
  uint8_t level = 0;
  uint8_t cap = 0;
  uint8_t driver = 0;
  uint8_t exempt = 0;
};

struct PmDomainState {
  std::array<PmRequestSlot, kPmDomainSlots> slots{};
  uint8_t slot_count = 0;
  uint8_t dram_slot = kNoSlot;
  uint8_t rt_slot = kNoSlot;
  std::array<uint8_t, 6> letters{};
  uint8_t letter_count = 0;
  uint8_t current = 0;
  uint8_t voted = 0;
  uint8_t drivers = 0;  ///< The last "Perf Drivers" state.
  base::Ticks last_change{};
  bool level_reply_pending = false;
  bool bounded_reply_pending = false;
  HistogramDefinition perf_drivers{};
  std::array<HistogramDefinition, 2> residency{};  ///< Levels 1 and 2.
};

/// Accumulation of one energy entry (see energy.cpp).
struct PmEnergyRecord {
  uint64_t table_register = 0;  ///< State register in the power-domain window; 0 = none.
  std::array<uint32_t, kPmLevels> static_term{};
  std::array<uint32_t, kPmLevels> dynamic_term{};
  std::array<uint64_t, kPmLevels> time{};  ///< Ticks at the level.
  std::array<uint64_t, kPmLevels> residency_a{};
  std::array<uint64_t, kPmLevels> residency_b{};
  uint64_t last_time = 0;  ///< 0: nothing accounted yet.
  uint64_t last_a = 0;
  uint64_t last_b = 0;
};

/// A kind that the manager registers with the energy hub; counter kinds name their counters.
struct PmHubKind {
  NodeKindRecord record{};
  CounterDescription description{};
  std::array<mrl_device*, 5> objects{};  ///< One a node, in sub-index order.
  uint8_t sub_node = 0;                  ///< The argument of a counter read.
  uint8_t device = 0xFF;                 ///< Whose power state the read follows; 0xFF none.
};

struct PmSnapshot {
  uint64_t read = 0;
  uint64_t write = 0;
  uint64_t third = 0;
  uint64_t energy = 0;
  std::array<uint64_t, 7> cluster{};  ///< Sub-devices' sum, then counters 1-6.
};

/// Fields of a device's statistics array.
namespace stat {
inline constexpr uint32_t kRead = 0, kWrite = 1, kThird = 2, kPower = 3, kFrequency = 5,
                          kStallRate = 6, kStallFrequency = 7, kFillRate = 9, kFillRate2 = 10,
                          kCount = 11;
}

/// A device's load channels of `PmDeviceChannels`, found once when they are published, so that a
/// sample counts into them without looking up their slots; null for a channel that has none.
struct PmLoadHistograms {
  std::array<HistogramHandle, 3> bandwidth{};
  HistogramHandle miss_ratio = nullptr;
  HistogramHandle power = nullptr;
  std::array<HistogramHandle, 2> stall{};
  std::array<HistogramHandle, 3> fill{};
};

/// Where a device's counters lie in the aggregator, found once at the start.
struct PmCounterPlaces {
  std::array<CounterAggregator::Place, 2> read{};
  std::array<CounterAggregator::Place, 2> write{};
  CounterAggregator::Place third{};
  /// The third counter's number when it is read from the second bank; 0 when it is not.
  uint8_t third_in_second_bank = 0;
};

struct PmDeviceStatistics {
  base::Ticks last{};
  uint32_t count = 0;
  PmSnapshot current{};
  PmSnapshot previous{};
  std::array<uint16_t, stat::kCount> s{};
  uint8_t miss_ratio = 0;
  uint8_t stall_ratio = 0;
  uint8_t fill_ratio = 0;
  uint64_t energy_reported = 0;
  PmLoadHistograms histograms{};
  PmCounterPlaces places{};
};

/// One load controller of a device with the statistics whose sum it follows.
struct PmLoadController {
  static constexpr uint8_t kNone = 0xFF;
  PmLevelController* controller;
  uint8_t first;
  uint8_t second;  ///< kNone: the first alone.
};

/// A device's load controllers of the SOC or the DCS domain, found once at the start: only those
/// that exist, in the order in which a sample runs them.
struct PmDomainLoad {
  uint8_t domain;
  uint8_t metric_count;
  std::array<PmLoadController, 3> metrics;
  PmLoadController stall;  ///< Its controller is null for a device that has none.
};

/// The domains, SOC first, for which a device has load controllers.
struct PmDeviceLoad {
  uint8_t count;
  std::array<PmDomainLoad, 2> domains;
};

struct PmRealTimeRecord {
  std::array<uint16_t, 2> read{};
  std::array<uint16_t, 2> write{};
  base::Ticks time{};  ///< 0: none pending.
};

struct PmClockRecord {
  uint16_t granted = 0;
  uint16_t period = 0;
  uint16_t high = 0;
  uint8_t phase = 0;  ///< 0 none, 1 low, 2 high.
  uint8_t level = 0;
};

struct PmDeviceState {
  uint8_t power = 0;
  bool is_parent = false;
  uint8_t children_on = 0;
  base::Ticks on_time{};
  base::Ticks off_time{};
  std::array<uint8_t, 2> rt_lines{};
  std::array<bool, 2> rt_active{};
  uint8_t clock_line = 0;
  std::array<uint8_t, kPmDomains> proposals{};
  std::array<uint8_t, kPmMostDomains> slot{};
  PmEnergyRecord* energy = nullptr;  ///< One a row of the device's energy table.
  PmDeviceStatistics* statistics = nullptr;
  PmDeviceLoad* load = nullptr;  ///< Null for a device without load controllers.
  PmRealTimeRecord* real_time = nullptr;
  PmClockRecord* clock = nullptr;
  mrl_event_source* state_source = nullptr;
  std::array<mrl_event_source*, 2> rt_sources{};
  mrl_event_source* clock_source = nullptr;
  mrl_timer_source* dither = nullptr;
};

/// The DRAM counters between snapshots, and the DRAM sample's rows.
struct PmDramSampling {
  static constexpr uint32_t kCounters = 8;
  struct Row {
    uint64_t time_us, residency_a_us, residency_b_us;
    uint64_t read, write;
    std::array<uint64_t, 6> frequency_counts;  ///< CAS, RAS, SR cycles/MHz, SR, PD cycles/MHz, PD
    uint64_t energy;
  };
  /// What the rows changed by from one sample to the next, over all levels.
  struct Change {
    uint64_t energy = 0;  ///< The DCS's, by its model.
    uint64_t read = 0;
    uint64_t write = 0;
    uint64_t residency_a = 0;
    std::array<uint64_t, 6> frequency_counts{};
  };
  base::Ticks time{};
  uint32_t count = 0;
  std::array<Row, kPmLevels> current{};
  std::array<Row, kPmLevels> previous{};
  uint32_t read_bandwidth = 0;
  uint32_t write_bandwidth = 0;
  uint8_t residency_ratio = 100;
  uint16_t dcs_power = 0;
  uint16_t ratio_c = 0;
  uint8_t ratio_d = 100;
  uint8_t ratio_e = 0;
  uint16_t dram_power = 0;
  // The accumulator: per DCS level the counts since the start, and the last raw values.
  std::array<std::array<uint64_t, kCounters>, kPmLevels> counts{};
  std::array<uint64_t, kCounters> raw{};
  base::Ticks snapshot_time{};
  /// What a snapshot reads: the traffic alone, and with the frequency-dependent counts.
  CounterAggregator::Set traffic{};
  CounterAggregator::Set all{};
};

class PerfManager {
 public:
  // perf_manager.cpp
  /// `description_block` is the description block's offset in the shared region.
  MRL_status pm_start(const PmConfig& config, uint64_t description_block, bool publish);
  /// The image settings that override the configuration's masks.
  void TakeSettings();
  /// The DCS's DRAM power by level, the DRAM's energy record, its channels and hub kinds.
  void StartDramAccounting();
  [[nodiscard]] MRL_status StartEnergyGroups();
  void OnPower(kernel::PowerState from, kernel::PowerState to);
  LevelWord ReadLevels() const;
  mrl_interrupt_controller* InterruptLines() const;
  uint32_t LevelVoltage(uint32_t k, uint32_t level) const;
  uint32_t ReservedLine() const;
  void Describe();
  uint8_t DriverIndex(PmDomainState& state, uint8_t letter);
  bool TakesPart(uint32_t d, uint32_t k) const;
  void AssignSlots();
  void PublishDomainChannels();
  void NameDriverStates(const PmDomainState& state, uint32_t slot, uint32_t states);
  void PublishEnergyChannels();
  void PublishDeviceChannels(uint32_t d);
  static void FindLoadHistograms(const PmDeviceChannels& channels, PmLoadHistograms& found);
  MRL_status StartDevices();
  MRL_status StartLoops();
  void StartDevice(uint32_t d);

  // arbitration.cpp
  void pm_arbitrate(uint32_t mask);
  /// Under the gate of "pm_rt_work".
  void ArbitrateGated(uint32_t mask);
  void pm_level_change();
  /// The energy of the blocks that a level change of domain k ends, from `level` until `now`.
  void AccountLevel(uint32_t k, uint32_t level, base::Ticks now);
  /// The delayed answers of the host's requests on domain k whose level it has reached.
  void SendReachedAnswers(uint32_t k);
  uint32_t pm_device_power(uint32_t d, uint8_t state);
  uint32_t pm_device_set_power(uint32_t d, uint8_t state);
  void pm_device_state(uint32_t d);
  /// The device's request for domain k; true when its slot changed.
  bool UpdateDeviceRequest(uint32_t d, uint32_t k);
  void TraceSlots(uint32_t d);
  void TraceLevels(bool low, bool high);

  // requests.cpp
  void pm_request(uint64_t word);
  void pm_set_mode(PmMode mode);
  /// Each answers whether the answer goes at once.
  bool LevelRequest(uint32_t k, uint32_t level);
  bool BoundedRequest(uint32_t k, uint32_t level, uint32_t reduction);
  void DevicePowerNotice(uint32_t host_id, uint32_t on);
  void FloorOverride(uint32_t d, uint32_t k, uint32_t level);
  void ResumeLoadHandling();
  void StopLoadHandling();

  // sampling.cpp
  bool pm_sampling_set(uint32_t d, bool on);
  /// Device d leaves the sampling; answers whether the DRAM controller's slot was cleared.
  bool SamplingOff(uint32_t d);
  /// The last device has left: the period stops and the DRAM's rates read as idle.
  bool StopSampling();
  void SamplingOn(uint32_t d);
  /// The first device joins: the period starts with a first DRAM sample.
  void StartSampling();
  void pm_sample();
  base::Ticks pm_sample_dram();
  /// The DRAM's rates and ratios from a sample's change, into the channels, the hub and the trace.
  void PublishDramRates(const PmDramSampling::Change& change, uint64_t dram_energy_nj,
                        base::Ticks t);
  /// One sample of device d, at the time its counters are read.
  void pm_sample_device(uint32_t d);
  /// Adds the device's statistics to its channels.
  void PublishDevice(uint32_t d) const;
  void pm_dram_snapshot(base::Ticks now);
  /// Finds once the DRAM counters that a snapshot reads.
  void LocateDramCounters();
  PmCounterPlaces FindCounterPlaces(const PmCounterSelection& counters) const;
  void ResetControllers(uint32_t k);
  /// The device's load controllers, for `devices[d].load`; false when it has none.
  bool FindLoadControllers(uint32_t d, PmDeviceLoad& found) const;
  /// Runs the device's load controllers after its sample; answers the domains whose slot changed.
  uint32_t RunLoadControllers(uint32_t d, const PmDeviceLoad& load);

  // realtime.cpp
  uint32_t RegisterRealTime(uint32_t host_id, uint32_t line);
  bool RegisterClock(uint32_t host_id, uint32_t line, uint32_t& answer);
  void pm_rt_irq(uint32_t argument);
  void pm_rt_request(uint32_t argument);
  void pm_rt_acknowledge();
  void pm_clock_request(uint32_t d);
  void pm_clock_dither(uint32_t d);
  void EnableRealTimeLines();
  void DropRealTimeRequests();
  void TraceRealTime(uint32_t d);
  void ApplyClock(uint32_t d);
  /// The request register of a line, in the power-domain window.
  uint64_t RequestRegister(uint32_t line) const;
  void EnableWrapperLine(uint32_t line, bool on);
  bool LineInUse(uint32_t line) const;
  void AddDoorbell(const char* name, uint32_t kind, uint32_t line);

  // energy.cpp
  void energy_entry_account(const PmEnergyEntry& entry, PmEnergyRecord& record, uint32_t level,
                            base::Ticks now);
  uint64_t GroupEnergy(uint32_t group, uint32_t only_entry = kNoIndex);
  void MakeEnergyRecords(std::span<const PmEnergyEntry> entries, PmEnergyRecord* records);
  uint64_t RecordEnergy(const PmEnergyRecord& record) const;
  uint64_t ReadPdCounter(uint8_t index) const;

  // energy_kinds.cpp
  void RegisterComputedKind(NodeKind kind);
  void RegisterCounterKind(NodeKind kind, uint32_t count, uint64_t offset);
  void RegisterClusterKinds(const PmDevice& device);
  void RegisterNodeCounterKinds(uint32_t d);
  void RegisterDeviceKinds(uint32_t d);
  /// A counter node's counter, under the gate of "pm_work".
  uint64_t pm_counter_read(NodeKind kind, uint8_t sub_index);

  const PmConfig* config = nullptr;
  /// Where the description block lies in the shared region.
  uint64_t description = 0;
  std::span<const PmDomain> domains() const { return config->controller->domains(); }
  uint32_t domain_count() const {
    return std::min<uint32_t>(static_cast<uint32_t>(domains().size()), kPmMostDomains);
  }
  uint32_t device_count() const {
    return std::min<uint32_t>(static_cast<uint32_t>(config->devices.size()), kPmMostDevices);
  }
  bool active() const { return mode == PmMode::kNormal || mode == PmMode::kHostDirected; }

  PmMode mode = PmMode::kOff;
  PmMode saved_mode = PmMode::kOff;
  uint32_t powered = 0;
  uint32_t sampled = 0;
  uint32_t exclusion = 0;
  uint32_t counter_mask = 0;
  uint32_t pending_rt = 0;
  bool per_node_channels = false;
  bool publishing = false;
  std::array<PmDomainState, kPmMostDomains> domain{};
  LevelWord requested = 0;
  uint32_t soc = kNoIndex;
  uint32_t dcs = kNoIndex;
  std::array<uint32_t, kPmLevels> rt_read{};
  std::array<uint32_t, kPmLevels> rt_write{};
  PmEnergyRecord dram_energy{};
  std::array<uint32_t, kPmLevels> dram_power{};
  PmDramSampling dram{};
  uint8_t request_base = 0;
  uint8_t cluster_base = 0;
  base::Ticks last_sample{};
  PmDeviceState* devices = nullptr;
  PmEnergyRecord** group_records = nullptr;
  uint32_t histogram_slots = 0;
  HistogramDefinition sampling_delay{};
  HistogramDefinition request_delay{};
  std::array<PmHubKind, kNodeKinds> hub_kinds{};

  mrl_workloop work{};
  mrl_workloop rt_work{};
  mrl_queue_source requests{};
  bool requests_ready = false;
  mrl_event_source level_change{};
  mrl_timer_source sample{};
  TraceWriter trace{};
};

PerfManager& Pm();

/// The controller's step-done callback: signals the level-change source.
void pm_level_notify();
/// Interrupt handler of device d's state line.
void pm_device_state_irq(uint32_t d);
/// The kernel's power-state callback; its argument is the configuration.
void pm_power_callback(void* config, kernel::PowerState from, kernel::PowerState to);
/// Interrupt handler of device d's clock line.
void pm_clock_irq(uint32_t d);

/// The delayed answer of a level or bounded request: only the code and the domain.
void SendDelayedAnswer(wire::performance::RequestCode code, uint32_t domain);

/// Attaches a handler to wrapper line `line` (its low ten bits) and makes the line latched, so
/// that it is acknowledged before the handler runs; the line stays disabled.
MRL_status AttachWrapperLine(uint32_t line, void (*handler)(void*), void* argument);
mrl_interrupt_id WrapperLine(uint32_t line);

/// The wrapper window's u32 at `offset` (the power-domain controller's window).
uint32_t PdRead(uint64_t offset);
void PdWrite(uint64_t offset, uint32_t value);

}  // namespace k4417pmp
