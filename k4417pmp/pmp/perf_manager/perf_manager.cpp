// The manager's start, its work loops and event sources, the description block that the host
// reads, its channels, and its reaction to the co-processor's power transitions.
#include "k4417pmp/pmp/perf_manager/perf_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "k4417pmp/main/settings.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/arch/power.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/qiv.h"
#include "kernel/endpoints/ioreport.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;
namespace desc = wp::PmDescription;
namespace hd = histogram_descriptor;

constexpr const char* kLevelNames[] = {"VMIN", "VNOM", "VMAX"};
constexpr unsigned kWorkPriority = 60;
constexpr unsigned kRealTimePriority = 61;
constexpr uint32_t kRequestItems = 16;
constexpr uint32_t kOtherDeviceArgument = 0x10000;
/// A voltage point counts steps of 3125 µV.
constexpr uint32_t kVoltageStepUv = 3125;
constexpr uint64_t kEnergyUnit = 0x0300007C00000000;
constexpr uint32_t kEnergyCategory = 2;
/// A delay histogram: 32 buckets of 50 µs.
constexpr uint32_t kDelayBuckets =
    static_cast<uint32_t>(hd::kBucketCount.of(32) | hd::kWidth.of(50) | hd::kBaseIsOffset.mask());

/// "BLOCK" and a digit, or "DEVNRG" and two: eight characters read big-endian.
uint64_t TextId(const char* text) {
  uint64_t id = 0;
  bool ended = false;
  for (int i = 0; i < 8; ++i) {
    ended = ended || text[i] == '\0';
    id = id << 8 | (ended ? 0 : static_cast<uint8_t>(text[i]));
  }
  return id;
}

/// The "BLOCK" channel of group k: its energy since the start, in mJ.
uint64_t energy_group_read(void* k) {
  return Pm().GroupEnergy(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k)));
}
/// The "DEVNRG" channel of entry l of group k, the argument being k << 16 | l.
uint64_t energy_entry_read(void* argument) {
  const auto packed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
  return Pm().GroupEnergy(packed >> 16, packed & 0xFFFF);
}

template <typename T>
T* Allocate(size_t count = 1) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

}  // namespace

PerfManager& Pm() {
  static constinit PerfManager manager;
  return manager;
}

uint32_t PdRead(uint64_t offset) {
  const mrl_device* pd = State().platform()->power_domains;
  return pd != nullptr && pd->is_mapped() ? pd->registers().read32(offset) : 0;
}

void PdWrite(uint64_t offset, uint32_t value) {
  const mrl_device* pd = State().platform()->power_domains;
  if (pd != nullptr && pd->is_mapped()) pd->registers().write32(offset, value);
}

mrl_interrupt_controller* PerfManager::InterruptLines() const {
  return State().platform()->interrupt_controller;
}

uint32_t PerfManager::LevelVoltage(uint32_t k, uint32_t level) const {
  const PmDomain& d = domains()[k];
  if (level >= d.level_count || level >= kPmLevels || !config->controller->is_mapped()) return 0;
  const uint64_t offset =
      uint64_t{d.bank} * wp::kBankSize + d.voltage_register +
      (uint64_t{d.voltage_offset} + uint64_t{d.voltage_multiplier} * d.codes[level]) *
          d.voltage_stride;
  const uint32_t word = config->controller->registers().read32(offset);
  const base::Field steps{.shift = d.voltage_shift, .width = 8};
  return steps.as<uint32_t>(word) * kVoltageStepUv / 1000 + d.voltage_base_mv;
}

uint32_t PerfManager::ReservedLine() const { return wire::address::kHubDoorbellLine; }

void PerfManager::Describe() {
  const PmpShared& region = State().region();
  const uint64_t area = description;
  for (uint32_t k = 0; k < std::min<uint32_t>(domain_count(), kPmDomains); ++k) {
    const PmDomain& d = domains()[k];
    std::array<char, desc::kNameSize> name{};
    std::strncpy(name.data(), d.name, name.size());
    region.Store(area + desc::kDomainStride * k, name);
    for (uint32_t j = 0; j < kPmLevels; ++j) {
      const uint64_t level = area + desc::kDomainStride * k + desc::kLevelStride * j;
      std::array<char, desc::kNameSize> text{};
      if (j < d.level_count) std::strncpy(text.data(), kLevelNames[j], text.size());
      region.Store(level + desc::kLevelName, text);
      region.Store<uint32_t>(level + desc::kLevelVoltage, LevelVoltage(k, j));
    }
    if (soc == kNoIndex && std::strncmp(d.name, "SOC", 8) == 0) soc = k;
    if (dcs == kNoIndex && std::strncmp(d.name, "DCS", 8) == 0) dcs = k;
  }
  for (uint32_t n = 0; n < std::min<uint32_t>(device_count(), desc::kDescribedDevices); ++n) {
    const PmDevice& device = config->devices[n];
    const uint64_t entry = area + desc::kDevices + desc::kDeviceStride * n;
    std::array<char, desc::kNameSize> name{};
    std::strncpy(name.data(), device.name, name.size());
    region.Store(entry, name);
    region.Store<uint32_t>(entry + desc::kDeviceClockDomain, device.clock_domain);
    for (uint32_t j = 0; j < kPmLevels; ++j)
      region.Store<uint32_t>(entry + desc::kDeviceClocks + 4 * j, device.clocks_mhz[j]);
  }
}

uint8_t PerfManager::DriverIndex(PmDomainState& state, uint8_t letter) {
  if (letter == 0) letter = 'O';
  for (uint8_t i = 0; i < state.letter_count; ++i)
    if (state.letters[i] == letter) return i;
  if (state.letter_count == state.letters.size()) return 0;
  state.letters[state.letter_count] = letter;
  return state.letter_count++;
}

bool PerfManager::TakesPart(uint32_t d, uint32_t k) const {
  const PmDevice& device = config->devices[d];
  if (device.clock_domain == k && device.clocks_mhz[0] != 0) return true;
  if (device.sources == nullptr || k >= kPmDomains) return false;
  if (device.sources->floors[k] != nullptr) return true;
  for (const PmLevelController* c : device.sources->metrics[k])
    if (c != nullptr) return true;
  for (const PmLevelController* c : device.sources->stalls[k])
    if (c != nullptr) return true;
  return false;
}

void PerfManager::AssignSlots() {
  for (uint32_t k = 0; k < domain_count(); ++k) {
    PmDomainState& state = domain[k];
    const uint32_t column = std::min<uint32_t>(k, kPmDomains - 1);
    for (uint32_t s = 0; s < kHostSlots; ++s)
      state.slots[s].driver = DriverIndex(state, config->letters[s][column]);
    state.slots[kBoundedSlot].cap = kPmLevels - 1;
    uint8_t next = kHostSlots;
    if (k == dcs) {
      if (config->dram_controller != nullptr) {
        state.dram_slot = next;
        state.slots[next++].driver = DriverIndex(state, config->dram_letter);
      }
      state.rt_slot = next;
      state.slots[next].exempt = 1;
      state.slots[next++].driver = DriverIndex(state, config->real_time_letter);
    }
    for (uint32_t d = 0; d < device_count(); ++d) {
      devices[d].slot[k] = kNoSlot;
      if (!TakesPart(d, k) || next == kPmDomainSlots) continue;
      devices[d].slot[k] = next;
      state.slots[next++].driver = DriverIndex(state, config->devices[d].letter);
    }
    state.slot_count = next;
  }
}

void PerfManager::PublishDomainChannels() {
  const uint32_t n = histogram_slots;
  const uint32_t count = domain_count();
  for (uint32_t k = 0; k < count; ++k) {
    PmDomainState& state = domain[k];
    const uint32_t states = 1u << state.letter_count;
    const auto buckets = static_cast<uint32_t>(
        states < 64 ? hd::kBucketCount.of(states)
                    : hd::kBucketCount.of((states + 9) / 10) | hd::kBucketCountTimesTen.mask());
    state.perf_drivers = {
        .group = "Perf Drivers",
        .unit = "",
        .descriptor = static_cast<uint32_t>(hd::kResidency.mask() | buckets | hd::kWidth.of(1) |
                                            hd::kBaseIsOffset.mask() | hd::kSlot.of(n - 3 - k))};
    if (HistogramCreate(state.perf_drivers, domains()[k].name) == MRL_ST_OK)
      NameDriverStates(state, n - 3 - k, std::min<uint32_t>(states, 64));
    for (uint32_t j = 1; j < kPmLevels; ++j) {
      static char names[kPmMostDomains][2][16];
      std::snprintf(names[k][j - 1], sizeof names[k][j - 1], "%s %s", domains()[k].name,
                    kLevelNames[j]);
      state.residency[j - 1] = {
          .group = "State Residency",
          .unit = "us",
          .descriptor =
              kDelayBuckets | static_cast<uint32_t>(hd::kSlot.of(n - 3 - count - 2 * k - (j - 1)))};
      static_cast<void>(HistogramCreate(state.residency[j - 1], names[k][j - 1]));
    }
  }
}

void PerfManager::NameDriverStates(const PmDomainState& state, uint32_t slot, uint32_t states) {
  // The histogram's channel is "PMPHI" and its slot; state s names the drivers whose bits it has,
  // a letter each, and '_' for the others.
  char id_text[9];
  std::snprintf(id_text, sizeof id_text, "PMPHI%03u", slot % 1000);
  const uint64_t id = TextId(id_text);
  for (uint32_t s = 0; s < states; ++s) {
    char name[8] = {};
    for (uint32_t i = 0; i < state.letter_count && i < 7; ++i)
      name[i] = (s & (1u << i)) != 0 ? static_cast<char>(state.letters[i]) : '_';
    static_cast<void>(_mrl_ioreport_set_value(id, s, name));
  }
}

void PerfManager::PublishEnergyChannels() {
  for (size_t g = 0; g < config->energy_groups.size(); ++g) {
    const PmEnergyGroup& group = config->energy_groups[g];
    char text[9];
    std::snprintf(text, sizeof text, "BLOCK%u", static_cast<unsigned>(g));
    const mrl_ioreport_descriptor block{.id = TextId(text),
                                        .group = "Energy Counters",
                                        .subgroup = group.name,
                                        .attributes = kEnergyCategory,
                                        .unit = kEnergyUnit};
    static_cast<void>(MRL_ioreport_add_simple_channel(block, energy_group_read,
                                                      reinterpret_cast<void*>(uintptr_t{g})));
    if (group.per_entry_channels == 0 || !per_node_channels) continue;
    for (size_t e = 0; e < group.entries.size(); ++e) {
      std::snprintf(text, sizeof text, "DEVNRG%u%u", static_cast<unsigned>(g % 10),
                    static_cast<unsigned>(e % 10));
      const mrl_ioreport_descriptor entry{.id = TextId(text),
                                          .group = "Energy Counters",
                                          .subgroup = group.entries[e].name,
                                          .attributes = kEnergyCategory,
                                          .unit = kEnergyUnit};
      static_cast<void>(MRL_ioreport_add_simple_channel(
          entry, energy_entry_read, reinterpret_cast<void*>(uintptr_t{g << 16 | e})));
    }
  }
}

void PerfManager::PublishDeviceChannels(uint32_t d) {
  const PmDevice& device = config->devices[d];
  const PmDeviceChannels& ch = device.channels;
  auto publish = [&](const HistogramDefinition* definition) {
    if (definition != nullptr) static_cast<void>(HistogramCreate(*definition, device.name));
  };
  for (const HistogramDefinition* definition : ch.bandwidth) publish(definition);
  publish(ch.miss_ratio);
  publish(ch.power);
  for (const HistogramDefinition* definition : ch.stall) publish(definition);
  for (const HistogramDefinition* definition : ch.fill) publish(definition);
  if (PmDeviceStatistics* stats = devices[d].statistics) FindLoadHistograms(ch, stats->histograms);
}

void PerfManager::FindLoadHistograms(const PmDeviceChannels& ch, PmLoadHistograms& found) {
  auto find = [](const HistogramDefinition* definition) {
    return definition != nullptr ? HistogramFind(*definition) : nullptr;
  };
  for (uint32_t i = 0; i < 3; ++i) found.bandwidth[i] = find(ch.bandwidth[i]);
  found.miss_ratio = find(ch.miss_ratio);
  found.power = find(ch.power);
  for (uint32_t i = 0; i < 2; ++i) found.stall[i] = find(ch.stall[i]);
  for (uint32_t i = 0; i < 3; ++i) found.fill[i] = find(ch.fill[i]);
}

MRL_status PerfManager::StartDevices() {
  const PmConfig& c = *config;
  mrl_interrupt_controller* lines = InterruptLines();
  for (ClusterPowerModel* cluster : c.clusters)
    if (cluster != nullptr) static_cast<void>(cluster->Control(MRL_DEV_INIT));
  if (c.aggregator != nullptr) static_cast<void>(c.aggregator->Control(MRL_DEV_INIT));
  if (c.neural_engine_counters != nullptr)
    static_cast<void>(c.neural_engine_counters->Control(MRL_DEV_INIT));
  c.controller->SetInterruptController(lines);
  MRL_TRY(c.controller->Init(mrl_callback<>{[](void*) { pm_level_notify(); }, nullptr}));
  if (c.temperatures != nullptr) static_cast<void>(c.temperatures->Control(MRL_DEV_INIT));
  for (mrl_device* other : c.others)
    if (other != nullptr) static_cast<void>(other->Control(MRL_DEV_INIT));
  return MRL_ST_OK;
}

MRL_status PerfManager::StartLoops() {
  const size_t stack = config->stack_size != 0 ? config->stack_size : 1024;
  MRL_TRY(MRL_workloop_create(&work, "pm_work", nullptr, stack, kWorkPriority));
  MRL_TRY(MRL_workloop_create(&rt_work, "pm_rt_work", nullptr, stack, kRealTimePriority));
  requests_ready =
      MRL_queue_source_init(
          &requests, kRequestItems, sizeof(uint64_t),
          [](void*, void* item) { Pm().pm_request(*static_cast<const uint64_t*>(item)); },
          nullptr) == MRL_ST_OK;
  if (requests_ready) {
    MRL_TRY(MRL_workloop_add_event_source(&work, &requests.source));
  }
  level_change = {.action =
                      [](void*) {
                        Pm().pm_level_change();
                        return false;
                      },
                  .argument = nullptr};
  MRL_TRY(MRL_workloop_add_event_source(&work, &level_change));
  MRL_timer_source_init(
      &sample,
      [](void*) {
        Pm().pm_sample();
        return false;
      },
      nullptr);
  return MRL_workloop_add_event_source(&work, &sample.source);
}

void PerfManager::StartDevice(uint32_t d) {
  const PmDevice& device = config->devices[d];
  PmDeviceState& state = devices[d];
  if ((device.flags & pm_device_flag::kHasParent) != 0 && device.parent < device_count())
    devices[device.parent].is_parent = true;
  if (device.energy_table != nullptr && !device.energy_table->entries.empty()) {
    state.energy = Allocate<PmEnergyRecord>(device.energy_table->entries.size());
    if (state.energy != nullptr) MakeEnergyRecords(device.energy_table->entries, state.energy);
  }
  if ((device.flags & pm_device_flag::kStatistics) != 0) {
    state.statistics = Allocate<PmDeviceStatistics>();
    if (state.statistics != nullptr && device.counters != nullptr)
      state.statistics->places = FindCounterPlaces(*device.counters);
    RegisterDeviceKinds(d);
  }
  if (PmDeviceLoad found{}; FindLoadControllers(d, found)) {
    state.load = Allocate<PmDeviceLoad>();
    if (state.load != nullptr) *state.load = found;
  }
  if (device.state_line != 0) {
    auto* source = Allocate<mrl_event_source>();
    if (source != nullptr) {
      *source = {
          .action =
              [](void* packed) {
                Pm().pm_device_state(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(packed)));
                return false;
              },
          .argument = reinterpret_cast<void*>(uintptr_t{d})};
      state.state_source = source;
      static_cast<void>(MRL_workloop_add_event_source(&work, source));
      static_cast<void>(AttachWrapperLine(
          device.state_line,
          [](void* packed) {
            pm_device_state_irq(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(packed)));
          },
          reinterpret_cast<void*>(uintptr_t{d})));
    }
  }
  if (publishing) PublishDeviceChannels(d);
}

MRL_status PerfManager::pm_start(const PmConfig& c, uint64_t description_block, bool publish) {
  if (config != nullptr) return MRL_ST_OK;
  config = &c;
  description = description_block;
  publishing = publish;
  TakeSettings();
  if (c.parameter_class != 0) static_cast<void>(PmRegisterParameters(c));
  MRL_TRY(StartDevices());
  LocateDramCounters();
  Describe();
  requested = ReadLevels();
  for (uint32_t k = 0; k < domain_count(); ++k)
    domain[k].current = domain[k].voted = LevelOf(requested, k);
  MRL_TRY(StartLoops());
  sampling_delay = {
      .group = "Sampling Delay",
      .unit = "us",
      .descriptor = kDelayBuckets | static_cast<uint32_t>(hd::kSlot.of(histogram_slots - 1))};
  static_cast<void>(HistogramCreate(sampling_delay, "ALL"));
  StartDramAccounting();
  devices = Allocate<PmDeviceState>(device_count());
  if (devices == nullptr) return MRL_ST_NO_MEMORY;
  request_delay = {
      .group = "BW Req. Delay",
      .unit = "us",
      .descriptor = kDelayBuckets | static_cast<uint32_t>(hd::kSlot.of(histogram_slots - 2))};
  static_cast<void>(HistogramCreate(request_delay, "RT"));
  for (uint32_t d = 0; d < device_count(); ++d) StartDevice(d);
  MRL_TRY(StartEnergyGroups());
  AssignSlots();
  if (publishing) PublishDomainChannels();
  State().region().Clean(description, desc::kSize);
  return MRL_power_register_callback(pm_power_callback, const_cast<PmConfig*>(&c));
}

void PerfManager::TakeSettings() {
  histogram_slots = State().platform()->histogram_slots;
  const uint32_t sampling = setting::kSamplingMask.Read();
  const uint32_t counters = setting::kCounterMask.Read();
  exclusion = sampling != 0xFFFFFFFF ? sampling : config->default_sampling_mask;
  counter_mask = counters != 0xFFFFFFFF ? counters : config->default_counter_mask;
  per_node_channels = setting::kPerformanceNumber.Read() != 0;
  rt_read = config->rt_read_thresholds;
  rt_write = config->rt_write_thresholds;
}

void PerfManager::StartDramAccounting() {
  const PmConfig& c = *config;
  if (dcs < domain_count()) {
    for (uint32_t j = 0; j < kPmLevels; ++j) {
      const uint64_t v = LevelVoltage(dcs, j);
      dram_power[j] = static_cast<uint32_t>(c.dram.entry.static_coefficient * v * v / 722500);
    }
  }
  MakeEnergyRecords({&c.dram.entry, 1}, &dram_energy);
  if (publishing) {
    if (c.dram_read != nullptr) static_cast<void>(HistogramCreate(*c.dram_read, "DCS RD"));
    if (c.dram_write != nullptr) static_cast<void>(HistogramCreate(*c.dram_write, "DCS WR"));
  }
  RegisterComputedKind(NodeKind::kDcs);
  RegisterComputedKind(NodeKind::kDram);
}

MRL_status PerfManager::StartEnergyGroups() {
  const std::span<const PmEnergyGroup> groups = config->energy_groups;
  if (groups.empty()) return MRL_ST_OK;
  group_records = Allocate<PmEnergyRecord*>(groups.size());
  if (group_records == nullptr) return MRL_ST_NO_MEMORY;
  for (size_t g = 0; g < groups.size(); ++g) {
    group_records[g] = Allocate<PmEnergyRecord>(std::max<size_t>(groups[g].entries.size(), 1));
    if (group_records[g] == nullptr) return MRL_ST_NO_MEMORY;
    MakeEnergyRecords(groups[g].entries, group_records[g]);
  }
  PublishEnergyChannels();
  return MRL_ST_OK;
}

void PerfManager::OnPower(kernel::PowerState from, kernel::PowerState to) {
  using kernel::PowerState;
  const bool down =
      from == PowerState::kRunning &&
      (to == PowerState::kOff || to == PowerState::kSuspended || to == PowerState::kRetainedSleep);
  const bool up = from == PowerState::kRetainedSleep && to == PowerState::kRunning;
  if (!down && !up) return;
  const PmConfig& c = *config;
  const mrl_dev_operation operation = down ? MRL_DEV_IDLE : MRL_DEV_WAKE;
  if (down) {
    const kernel::GateGuard gate(work);
    saved_mode = mode;
    pm_set_mode(PmMode::kOff);
  }
  for (ClusterPowerModel* cluster : c.clusters) {
    if (cluster == nullptr) continue;
    static_cast<void>(cluster->Control(operation));
    // Waking, the cluster's counters and its cores' restore their own state too.
    if (up && cluster->cluster_counters() != nullptr) {
      static_cast<void>(cluster->cluster_counters()->Control(operation));
      for (uint32_t i = 0; i < ClusterPowerModel::kMostCores; ++i)
        if (ScaledCounter* core = cluster->core_counters(i))
          static_cast<void>(core->Control(operation));
    }
  }
  if (c.aggregator != nullptr) static_cast<void>(c.aggregator->Control(operation));
  static_cast<void>(c.controller->Control(operation));
  for (mrl_device* other : c.others)
    if (other != nullptr) static_cast<void>(other->Control(operation, kOtherDeviceArgument));
  if (up) {
    const kernel::GateGuard gate(work);
    requested = ReadLevels();
    for (uint32_t k = 0; k < domain_count(); ++k)
      domain[k].current = domain[k].voted = LevelOf(requested, k);
    pm_set_mode(saved_mode);
  }
}

void pm_level_notify() {
  // The step-done path of the controller: the level change follows on "pm_work".
  static_cast<void>(_mrl_event_source_signal(&Pm().level_change));
}

void pm_device_state_irq(uint32_t d) {
  static_cast<void>(_mrl_event_source_signal(Pm().devices[d].state_source));
}

void pm_power_callback(void* /*config*/, kernel::PowerState from, kernel::PowerState to) {
  Pm().OnPower(from, to);
}

MRL_status PmStart(const PmConfig& config) {
  return Pm().pm_start(config, wire::region::kPerformanceManager, /*publish=*/true);
}

bool PmQueueRequest(uint64_t request) {
  PerfManager& pm = Pm();
  if (!pm.requests_ready) return false;
  return MRL_queue_source_post(&pm.requests, &request) == MRL_ST_OK;
}

}  // namespace k4417pmp
