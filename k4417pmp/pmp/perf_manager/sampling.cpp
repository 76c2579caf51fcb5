// Load sampling: every sampling period the DRAM counters and each sampled device's counters become
// rates, the rates feed the channels and the energy hub, and level controllers turn them into
// proposals for the SOC and DCS domains. Integers only; nothing allocates.
#include <algorithm>

#include "base/arithmetic.h"
#include "k4417pmp/pmp/dram_stats/dram_stats.h"
#include "k4417pmp/pmp/energy_hub/energy_hub.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "kernel/arch/power.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

// Codes for trace.Emit. A pass of pm_sample that gets past its mode check lies between kCodeSample
// and kCodeSampleDone. StopSampling emits the three DRAM codes as well, so that the trace shows
// the idle values once sampling ends.
constexpr uint32_t kCodeSample = 0x86020002;
constexpr uint32_t kCodeSampleDone = 0x86020003;
constexpr uint32_t kCodeDramRates = 0x860C0000;
constexpr uint32_t kCodeDramRatios = 0x860D0000;
constexpr uint32_t kCodeDramController = 0x860E0000;
constexpr uint32_t kDramGroup = 2;
constexpr uint32_t kDramRead = 1, kDramWrite = 2, kDramTotal = 3, kDramFirstFrequencyCount = 4;
constexpr uint32_t kMostCounter = 33;
/// A device object's own energy counter.
constexpr uint32_t kOwnEnergyGroup = 2, kOwnEnergyIndex = 1;
/// The group of a cluster device's counters 0x20001-0x20006.
constexpr uint32_t kClusterCounters = 2;
/// A temperature that the sensor could not give. Samples are signed: below zero is cooler still.
constexpr int32_t kNoTemperature = 0x3FC0;
// Readings below kWarm lower the DRAM's static power in AccountDramEnergy: each full
// kTemperatureStep below it halves the power once more.
constexpr int32_t kWarm = 0x1540;
constexpr int32_t kTemperatureStep = 0x500;

// A null device skips the read and gives the initial 0. A failed read gives 0 as well, whatever
// the control operation may have left in value.
uint64_t ReadCounter(mrl_device* device, uint32_t argument) {
  uint64_t value = 0;
  if (device != nullptr && device->Control(kCounterRead, argument, &value) != MRL_ST_OK) return 0;
  return value;
}

/// Counts over `dt` ticks of the 24 MHz timebase, in counts per second / 2^20: 24e6 / 2^20 is
/// 32 x 46875 / 2^16. The DRAM counters count bytes, so theirs is MiB/s.
uint32_t Bandwidth(uint64_t counts, uint64_t dt) {
  // Dividing before multiplying by 46875 keeps the product small, at the cost of rounding down
  // twice. 1 MiB in 24000 ticks (1 ms) is 33554432 / 24000 = 1398, then 1398 x 46875 >> 16 = 999,
  // where the exact rate is 1000.
  return static_cast<uint32_t>((base::DivideOrZero(counts * 32, dt) * 46875) >> 16);
}

// Saturates at 65535, so that a rate too large for its 16-bit place reads as the highest one
// instead of wrapping round to a small one.
uint16_t Rate16(uint64_t value) { return static_cast<uint16_t>(std::min<uint64_t>(value, 0xFFFF)); }

// With no direction remembered, the next step up or down loads its full debounce again. Null is
// accepted because a device need not have a controller in each place.
void ResetController(PmLevelController* controller) {
  if (controller == nullptr) return;
  controller->direction = PmDirection::kNone;
  controller->countdown = 0;
}

// The target counts only when fired is set; until then the debounce is still running.
struct LawResult {
  uint8_t target;
  bool fired;
};

/// One step of a controller at `level` with `metric`.
LawResult ApplyLaw(PmLevelController& controller, uint32_t level, uint32_t metric) {
  // Only the record lookup is clamped to the table. The target is reckoned from the unclamped
  // level.
  const PmLevelRecord& record = controller.levels[std::min<uint32_t>(level, kPmLevels - 1)];
  uint32_t target = level;
  // The first step in a direction loads the debounce and later ones in the same direction count it
  // down. A debounce of 2 gives 2, 1, 0 and so fires on the third sample in a row; a debounce of 0
  // fires at once.
  auto step = [&](PmDirection direction, uint32_t debounce) {
    if (controller.direction == direction) {
      if (controller.countdown != 0) --controller.countdown;
    } else {
      controller.countdown = static_cast<uint8_t>(std::min<uint32_t>(debounce, 0xFF));
    }
    controller.direction = direction;
  };
  // An up_level of 0 means that there is no step up from this level.
  if (record.up_level != 0 && metric >= record.up_level) {
    step(PmDirection::kUp, record.up_debounce);
    // One level at a time: however far the metric is past the threshold, the target is a neighbour
    // of the current level.
    target = level + 1;
  } else if (metric < record.down_level) {
    // A down_level of 0 rules this branch out, since no unsigned metric is below it; this is how a
    // lowest level can be kept from stepping down.
    step(PmDirection::kDown, record.down_debounce);
    target = level - 1;
  } else {
    // Between the thresholds the countdown stays as it is, but the change of direction breaks the
    // run, so the next step reloads its debounce. If the countdown is already 0, holding fires
    // too, with the current level as target.
    controller.direction = PmDirection::kHold;
  }
  return {static_cast<uint8_t>(target), controller.countdown == 0};
}

}  // namespace

// Resolves once which controllers of device d exist and which rates feed them, so that
// RunLoadControllers can walk a compact list at each sample. Returns false when the device has no
// sources or no controller at all, and there is nothing to run.
bool PerfManager::FindLoadControllers(uint32_t d, PmDeviceLoad& found) const {
  const PmDevice& device = config->devices[d];
  const PmDeviceSources* sources = device.sources;
  if (sources == nullptr) return false;
  const auto kind = static_cast<uint8_t>(device.kind);
  const bool cluster = kind == 2 || kind == 3;
  const bool third = device.counters != nullptr && device.counters->third != 0;
  constexpr uint8_t kNone = PmLoadController::kNone;
  found = {};
  for (const uint32_t k : {soc, dcs}) {
    if (k >= domain_count() || k >= kPmDomains) continue;
    // The entry is taken provisionally. The count goes up only if a controller turns up, so a
    // domain without one has its entry overwritten by the next.
    PmDomainLoad& load = found.domains[found.count];
    load = {.domain = static_cast<uint8_t>(k), .metric_count = 0, .metrics = {}, .stall = {}};
    for (uint32_t i = 0; i < 3; ++i) {
      PmLevelController* controller = sources->metrics[k][i];
      if (controller == nullptr) continue;
      // SOC: read plus write, read, write; DCS: the third counter when there is one.
      PmLoadController& metric = load.metrics[load.metric_count++];
      // The default metric is read plus write. The lines below narrow it: for SOC, place 1 watches
      // reads alone and place 2 writes alone; for DCS, a third counter replaces the sum in all
      // three places.
      metric = {controller, stat::kRead, stat::kWrite};
      if (k == soc && i == 1) metric.second = kNone;
      if (k == soc && i == 2) metric = {controller, stat::kWrite, kNone};
      if (k != soc && third) metric = {controller, stat::kThird, kNone};
    }
    // Stall controllers are used for cluster kinds 2 and 3 alone, the kinds for which
    // pm_sample_device runs ClusterRates, which computes the fill rate and stall frequency they
    // watch.
    if (PmLevelController* stall = sources->stalls[k][0]; stall != nullptr && cluster)
      load.stall = {stall, static_cast<uint8_t>(k == soc ? stat::kFillRate : stat::kStallFrequency),
                    kNone};
    if (load.metric_count != 0 || load.stall.controller != nullptr) ++found.count;
  }
  return found.count != 0;
}

// Steps device d's controllers on the rates that pm_sample_device has just stored, so it has to
// run after it. Returns a bit for each domain whose request changed; pm_sample gathers the bits
// and arbitrates once.
uint32_t PerfManager::RunLoadControllers(uint32_t d, const PmDeviceLoad& load) {
  const auto& s = devices[d].statistics->s;
  auto metric_of = [&s](const PmLoadController& c) {
    // The sum is made in 32 bits because two saturated 16-bit rates reach 131070.
    return uint32_t{s[c.first]} + (c.second != PmLoadController::kNone ? s[c.second] : 0u);
  };
  uint32_t device_changed = 0;
  for (uint32_t j = 0; j < load.count; ++j) {
    const PmDomainLoad& controllers = load.domains[j];
    const uint32_t k = controllers.domain;
    const PmDomainState& state = domain[k];
    // While the voted level differs from the current one, a change is still under way. The
    // controllers are left alone then, neither counting down nor firing, since their thresholds
    // depend on the level in force.
    if (state.voted != state.current) continue;
    bool fired = false;
    uint8_t proposal = 0;
    for (uint32_t i = 0; i < controllers.metric_count; ++i) {
      const PmLoadController& c = controllers.metrics[i];
      // Each controller is stepped even after another has fired, so that its debounce keeps
      // counting. Among the metrics, the last one to fire gives the proposal.
      const LawResult result = ApplyLaw(*c.controller, state.current, metric_of(c));
      if (result.fired) {
        fired = true;
        proposal = result.target;
      }
    }
    uint8_t stall_candidate = 0;
    if (const PmLoadController& c = controllers.stall; c.controller != nullptr) {
      const LawResult result = ApplyLaw(*c.controller, state.current, metric_of(c));
      if (result.fired) {
        fired = true;
        stall_candidate = result.target;
      }
    }
    if (!fired) continue;
    // The stall controller can raise the proposal but not lower it: a proposal of 3 with a stall
    // candidate of 2 stays 3. When only one side fired, the other is 0 and drops out.
    const uint8_t wanted = std::max(proposal, stall_candidate);
    // An unchanged proposal ends here, so a controller that keeps firing at the same target causes
    // no new request.
    if (devices[d].proposals[k] == wanted) continue;
    devices[d].proposals[k] = wanted;
    if (UpdateDeviceRequest(d, k)) device_changed |= 1u << k;
  }
  if (device_changed != 0) TraceSlots(d);
  return device_changed;
}

// Drops the debounce progress of the controllers that act on domain k, across all devices. The
// DRAM's own controller belongs to DCS and is handled before the range check, which guards the
// per-device arrays.
void PerfManager::ResetControllers(uint32_t k) {
  if (k == dcs) ResetController(config->dram_controller);
  if (k >= kPmDomains) return;
  for (uint32_t d = 0; d < device_count(); ++d) {
    const PmDeviceSources* sources = config->devices[d].sources;
    if (sources == nullptr) continue;
    for (PmLevelController* c : sources->metrics[k]) ResetController(c);
    for (PmLevelController* c : sources->stalls[k]) ResetController(c);
  }
}

// Returns true only when switching off the last sampled device also took back a nonzero DRAM
// request, which means that the DCS domain's requests have changed. A device without statistics
// cannot be sampled and is ignored.
bool PerfManager::pm_sampling_set(uint32_t d, bool on) {
  if (devices[d].statistics == nullptr) return false;
  if (!on) return SamplingOff(d);
  SamplingOn(d);
  return false;
}

bool PerfManager::SamplingOff(uint32_t d) {
  PmDeviceState& state = devices[d];
  const PmDevice& device = config->devices[d];
  if (device.sources != nullptr) {
    for (uint32_t k = 0; k < kPmDomains; ++k) {
      for (PmLevelController* c : device.sources->metrics[k]) ResetController(c);
      for (PmLevelController* c : device.sources->stalls[k]) ResetController(c);
    }
  }
  // Old proposals must go too: RunLoadControllers compares against them, and a leftover equal to
  // the first new one would be taken for no change.
  state.proposals = {};
  const bool was_sampled = (sampled & (1u << d)) != 0;
  sampled &= ~(1u << d);
  // Only the call that clears the last bit stops the sampling. was_sampled keeps a repeated call
  // for a device that is already off from stopping it again.
  return sampled == 0 && was_sampled ? StopSampling() : false;
}

// Ends the periodic timer and puts the DRAM's rates back to idle: no traffic or power, and 100
// percent for residency_ratio and ratio_d. Returns whether the DRAM controller's slot held a
// request that is now withdrawn.
bool PerfManager::StopSampling() {
  MRL_timer_cancel(&sample.call);
  dram.read_bandwidth = dram.write_bandwidth = 0;
  dram.dcs_power = dram.dram_power = dram.ratio_c = 0;
  dram.ratio_e = 0;
  dram.residency_ratio = 100;
  dram.ratio_d = 100;
  trace.Emit(kCodeDramRates, {});
  trace.Emit(kCodeDramRatios, {100, 0, 100, 0});
  bool dram_cleared = false;
  if (config->dram_controller != nullptr && dcs < domain_count()) {
    ResetController(config->dram_controller);
    PmRequestSlot& slot = domain[dcs].slots[domain[dcs].dram_slot];
    dram_cleared = slot.level != 0;
    slot.level = 0;
    trace.Emit(kCodeDramController, {});
  }
  // Gives back the hold that StartSampling took. The two calls must stay paired, which holds
  // because each runs only when the set of sampled devices becomes empty or stops being empty.
  _mrl_power_hold_update(false);
  return dram_cleared;
}

void PerfManager::SamplingOn(uint32_t d) {
  PmDeviceState& state = devices[d];
  const PmDevice& device = config->devices[d];
  if (device.energy_table != nullptr && state.energy != nullptr)
    for (size_t e = 0; e < device.energy_table->entries.size(); ++e) state.energy[e].last_time = 0;
  // A count of 0 makes the next pm_sample_device a baseline without rates. This also applies to a
  // device that is already sampled, so its next rates do not reach back before this call.
  state.statistics->count = 0;
  if ((sampled & (1u << d)) != 0) return;
  // Must come before the device's bit is set, since an empty set is what shows that the timer is
  // not running.
  if (sampled == 0) StartSampling();
  // Takes the baseline now, so that the first timer pass already has a difference to turn into
  // rates.
  pm_sample_device(d);
  sampled |= 1u << d;
}

// Clears the time marks so that nothing is measured across the idle gap: the first pass records no
// sampling delay and the first DRAM snapshot adds no counts. The accumulated counts themselves
// stay, since only their differences are used.
void PerfManager::StartSampling() {
  last_sample = {};
  dram_energy.last_time = 0;
  dram.snapshot_time = {};
  dram.count = 0;
  _mrl_power_hold_update(true);
  const base::Ticks period = _mrl_timebase_us_to_ticks(base::Micros(config->sampling_period_us));
  {
    // With interrupts masked, nothing can delay the code between reading the time and arming the
    // timer, so the first deadline is a full period ahead.
    const kernel::InterruptsMasked masked;
    MRL_timer_call_at_ticks(&sample.call, _mrl_timebase_now() + period, period);
  }
  // This first DRAM sample only sets the baseline, and its time is not needed.
  static_cast<void>(pm_sample_dram());
}

PmCounterPlaces PerfManager::FindCounterPlaces(const PmCounterSelection& c) const {
  const CounterAggregator* aggregator = config->aggregator;
  if (aggregator == nullptr) return {};
  // A number of 0 is no counter, and those above 33 read 0.
  auto place = [aggregator](uint32_t number) -> CounterAggregator::Place {
    if (number == 0 || number > kMostCounter) return {};
    return aggregator->Locate(number);
  };
  // Reads and writes have two places each because ReadDeviceCounters adds the pair; an unused
  // number leaves its place empty.
  PmCounterPlaces found{.read = {place(c.read_a), place(c.read_b)},
                        .write = {place(c.write_a), place(c.write_b)},
                        .third = place(c.third)};
  // Numbers 1-9 have a second bank on boards whose aggregator sums group 1; elsewhere they read
  // the first bank like every other number.
  if (c.third != 0 && c.third <= 9 && aggregator->has_group1())
    found.third_in_second_bank = c.third;
  return found;
}

// Prepares two sets: the traffic alone, and the traffic followed by the six other counts.
// pm_dram_snapshot relies on this order to tell them apart by position.
void PerfManager::LocateDramCounters() {
  if (config->aggregator == nullptr) return;
  // Traffic first, then the six frequency-dependent counts.
  static constexpr uint32_t kSeparate[] = {kDramRead, kDramWrite, 4, 5, 6, 7, 8, 9};
  static constexpr uint32_t kTotal[] = {kDramTotal, 4, 5, 6, 7, 8, 9};
  static_assert(kSeparate[2] == kDramFirstFrequencyCount);
  const bool separate = config->dram.separate_traffic != 0;
  const std::span<const uint32_t> indexes =
      separate ? std::span<const uint32_t>(kSeparate) : kTotal;
  // Two traffic counters when reads and writes are counted apart, otherwise the single total.
  dram.traffic = config->aggregator->Locate(kDramGroup, indexes.first(separate ? 2 : 1));
  dram.all = config->aggregator->Locate(kDramGroup, indexes);
}

// Adds the counts since the last snapshot to the level that is current at the call. Traffic is
// therefore credited to the right level only if a snapshot is taken before the current level
// changes.
void PerfManager::pm_dram_snapshot(base::Ticks now) {
  if (dcs >= domain_count()) return;
  const uint32_t level = std::min<uint32_t>(domain[dcs].current, kPmLevels - 1);
  const bool has_frequency = config->dram.entry.frequencies_mhz[level] != 0;
  const uint32_t traffic = config->dram.separate_traffic != 0 ? 2 : 1;
  // At a level without a known frequency only the traffic is read; the other counts could not be
  // converted to time there.
  const CounterAggregator::Set& set = has_frequency ? dram.all : dram.traffic;
  std::array<uint64_t, PmDramSampling::kCounters> read{};
  if (config->aggregator != nullptr) config->aggregator->ReadSet(set, read);
  // raw[0] and raw[1] are the traffic, raw[2..7] the frequency-dependent counts.
  std::array<uint64_t, PmDramSampling::kCounters> raw{};
  for (uint32_t i = 0; i < traffic; ++i) raw[i] = read[i];
  // Closes the gap between the two layouts. With a single total, read[1] goes to raw[2] and raw[1]
  // stays 0; with separate traffic, read[2] goes to raw[2]. For the traffic set the loop does
  // nothing.
  for (uint32_t i = traffic; i < set.count; ++i) raw[2 + i - traffic] = read[i];
  const uint32_t counted = has_frequency ? PmDramSampling::kCounters : 2;
  // The first snapshot after a start has nothing to subtract from, so it only records the raw
  // values.
  if (dram.snapshot_time.count() != 0)
    for (uint32_t i = 0; i < counted; ++i) dram.counts[level][i] += raw[i] - dram.raw[i];
  for (uint32_t i = 0; i < counted; ++i) dram.raw[i] = raw[i];
  dram.snapshot_time = now;
}

namespace {

/// Each level's row from the DRAM's energy record and its accumulated counts.
void FillDramRows(PmDramSampling& dram, const PmEnergyRecord& energy, const PmEnergyEntry& entry) {
  for (uint32_t f = 0; f < kPmLevels; ++f) {
    PmDramSampling::Row& row = dram.current[f];
    row.time_us = _mrl_timebase_ticks_to_us(base::Ticks(energy.time[f])).count();
    // 24 ticks of the timebase make a microsecond.
    row.residency_a_us = energy.residency_a[f] / 24;
    row.residency_b_us = energy.residency_b[f] / 24;
    row.read = dram.counts[f][0];
    row.write = dram.counts[f][1];
    const uint32_t mhz = entry.frequencies_mhz[f];
    // Counts 2 and 4 are cycles, and cycles divided by MHz are microseconds: 48000 cycles at 1600
    // MHz are 30 us. A level without a frequency is skipped, which also avoids dividing by zero.
    if (mhz != 0) {
      row.frequency_counts[0] = dram.counts[f][2];
      row.frequency_counts[1] = dram.counts[f][3];
      row.frequency_counts[2] = dram.counts[f][4] / mhz;
      row.frequency_counts[3] = dram.counts[f][5];
      row.frequency_counts[4] = dram.counts[f][6] / mhz;
      row.frequency_counts[5] = dram.counts[f][7];
    }
  }
}

/// The DRAM's temperature sensor, or kNoTemperature.
int32_t DramTemperature(const PmConfig& config) {
  const uint8_t sensor = config.dram.entry.temperature_sensor;
  // A missing sensor and a failed read both give kNoTemperature, with which AccountDramEnergy uses
  // the static power unreduced.
  if (sensor == 0 || config.temperatures == nullptr) return kNoTemperature;
  int32_t value = 0;
  if (config.temperatures->Control(kCounterRead, uint32_t{sensor} << 16, &value) != MRL_ST_OK)
    return kNoTemperature;
  return value;
}

/// Each level's DCS energy since the previous sample, by the model: its static power (lower while
/// the DRAM is cool) over the time in residency B, its active coefficient over the rest, and its
/// traffic coefficient over the bytes moved. Adds it to the level's row.
PmDramSampling::Change AccountDramEnergy(PmDramSampling& dram,
                                         const std::array<uint32_t, kPmLevels>& powers,
                                         const PmDramModel& model, int32_t temperature) {
  PmDramSampling::Change change;
  for (uint32_t r = 0; r < kPmLevels; ++r) {
    const PmDramSampling::Row& now_row = dram.current[r];
    const PmDramSampling::Row& was = dram.previous[r];
    // A level that was not in use since the last sample adds nothing. Its energy total stands,
    // because FillDramRows does not write that field.
    if (now_row.time_us == was.time_us) continue;
    const uint64_t d_time = now_row.time_us - was.time_us;
    const uint64_t d_a = now_row.residency_a_us - was.residency_a_us;
    const uint64_t d_b = now_row.residency_b_us - was.residency_b_us;
    const uint64_t d_read = now_row.read - was.read;
    const uint64_t d_write = now_row.write - was.write;
    uint64_t power = powers[r];
    // At 0xB40, which is 0xA00 below kWarm, the shift is 2 and a quarter of the power is left;
    // less than one step below, it is 0. The 64-bit subtraction keeps a very low reading from
    // overflowing.
    if (temperature != kNoTemperature && temperature < kWarm)
      power = base::ShiftRight(
          power, static_cast<unsigned>((int64_t{kWarm} - temperature) / kTemperatureStep));
    // The time outside residency A. Both times are truncated to microseconds separately, so
    // residency A can come out slightly longer than the whole; the check keeps that from wrapping
    // to a huge value.
    const uint64_t active = d_time > d_a ? d_time - d_a : 0;
    // With 500 us in B at power 80, 600 us active at coefficient 10 and 2 MiB moved at coefficient
    // 300, this is 40000 + 6000 + 600 = 46600. The shift by 20 makes the traffic coefficient one
    // per MiB.
    const uint64_t energy = d_b * power + active * model.active_coefficients[r] +
                            (((d_read + d_write) * model.traffic_coefficients[r]) >> 20);
    dram.current[r].energy = was.energy + energy;
    change.energy += energy;
    change.read += d_read;
    change.write += d_write;
    change.residency_a += d_a;
    for (uint32_t i = 0; i < 6; ++i)
      change.frequency_counts[i] += now_row.frequency_counts[i] - was.frequency_counts[i];
  }
  return change;
}

/// Each level's change since the previous sample, for the DRAM statistics.
DramStatsInput DramStatsOf(const PmDramSampling& dram, const PmEnergyEntry& entry) {
  DramStatsInput input{};
  for (uint32_t f = 0; f < kPmLevels; ++f) {
    const PmDramSampling::Row& now_row = dram.current[f];
    const PmDramSampling::Row& was = dram.previous[f];
    input.levels[f] = {
        .dt = static_cast<uint32_t>(now_row.time_us - was.time_us),
        .du = static_cast<uint32_t>(now_row.residency_a_us - was.residency_a_us),
        .read = static_cast<uint32_t>(now_row.read - was.read),
        .write = static_cast<uint32_t>(now_row.write - was.write),
        .cas = static_cast<uint32_t>(now_row.frequency_counts[0] - was.frequency_counts[0]),
        .ras = static_cast<uint32_t>(now_row.frequency_counts[1] - was.frequency_counts[1]),
        .sr_time = static_cast<uint32_t>(now_row.frequency_counts[2] - was.frequency_counts[2]),
        .sr_entries = static_cast<uint32_t>(now_row.frequency_counts[3] - was.frequency_counts[3]),
        .pd_time = static_cast<uint32_t>(now_row.frequency_counts[4] - was.frequency_counts[4]),
        .pd_entries = static_cast<uint32_t>(now_row.frequency_counts[5] - was.frequency_counts[5]),
        .mhz = entry.frequencies_mhz[f],
    };
  }
  return input;
}

}  // namespace

// Takes one DRAM sample and returns its time. The first after a start fills the rows and stops
// there; later ones turn the difference from the previous rows into energy and rates.
base::Ticks PerfManager::pm_sample_dram() {
  // Must come before FillDramRows overwrites the current rows, which the differences are taken
  // against.
  dram.previous = dram.current;
  base::Ticks t;
  {
    // The time, the residencies and the counters must describe the same moment and the same level,
    // so no other thread may run in between and change the level.
    const kernel::SchedulerPause pause;
    t = _mrl_timebase_now();
    if (dcs < domain_count()) {
      const uint32_t level = std::min<uint32_t>(domain[dcs].current, kPmLevels - 1);
      energy_entry_account(config->dram.entry, dram_energy, level, t);
    }
    pm_dram_snapshot(t);
  }
  FillDramRows(dram, dram_energy, config->dram.entry);
  if (dram.count == 0) {
    dram.time = t;
    dram.count = 1;
    return t;
  }
  const PmDramSampling::Change change =
      AccountDramEnergy(dram, dram_power, config->dram, DramTemperature(*config));
  const uint64_t dram_energy_nj = dram_stats_accumulate(DramStatsOf(dram, config->dram.entry));
  PublishDramRates(change, dram_energy_nj, t);
  // Moves on only after PublishDramRates, which measures its interval from the old value.
  dram.time = t;
  ++dram.count;
  return t;
}

void PerfManager::PublishDramRates(const PmDramSampling::Change& change, uint64_t dram_energy_nj,
                                   base::Ticks t) {
  const uint64_t dt = (t - dram.time).count();
  const uint64_t dt_us = dt / 24;
  dram.read_bandwidth = Bandwidth(change.read, dt);
  if (config->dram_read != nullptr) HistogramCount(*config->dram_read, dram.read_bandwidth);
  // Without separate traffic, read_bandwidth carries the total and write_bandwidth is left alone.
  // The sum that pm_sample gives to the DRAM controller therefore covers all traffic in both
  // cases.
  if (config->dram.separate_traffic != 0) {
    dram.write_bandwidth = Bandwidth(change.write, dt);
    if (config->dram_write != nullptr) HistogramCount(*config->dram_write, dram.write_bandwidth);
  }
  // Capped at 100 because the residency and the interval are rounded separately and their quotient
  // can slightly exceed the whole.
  dram.residency_ratio = static_cast<uint8_t>(
      std::min<uint64_t>(100, base::DivideOrZero(change.residency_a * 100, dt_us)));
  // Energy per microsecond: 46600 over 24000 ticks gives 46600 x 24 / 24000 = 46.
  dram.dcs_power = Rate16(base::DivideOrZero(change.energy * 24, dt));
  dram.ratio_c =
      Rate16(base::DivideOrZero(change.frequency_counts[1] * 100, change.frequency_counts[0]));
  dram.ratio_d = static_cast<uint8_t>(
      std::min<uint64_t>(100, base::DivideOrZero(change.frequency_counts[2] * 100, dt_us)));
  dram.ratio_e = static_cast<uint8_t>(
      std::min<uint64_t>(100, base::DivideOrZero(change.frequency_counts[4] * 100, dt_us)));
  dram.dram_power = Rate16(base::DivideOrZero(dram_energy_nj * 24, dt));
  EnergyHubAccount(NodeKind::kDcs, 0,
                   {.time = t.count(),
                    .total_ticks = dt,
                    .energy = change.energy,
                    .power = dram.dcs_power,
                    .values = {}});
  EnergyHubAccount(NodeKind::kDram, 0,
                   {.time = t.count(),
                    .total_ticks = dt,
                    .energy = dram_energy_nj,
                    .power = dram.dram_power,
                    .values = {}});
  trace.Emit(kCodeDramRates,
             {dram.read_bandwidth, dram.write_bandwidth, dram.dcs_power, dram.dram_power});
  trace.Emit(kCodeDramRatios, {dram.residency_ratio, dram.ratio_c, dram.ratio_d, dram.ratio_e});
}

namespace {

/// With the scheduler paused: device d's counters as they stand.
void ReadDeviceCounters(const PerfManager& pm, uint32_t d, const PmDevice& device,
                        PmDeviceStatistics& stats) {
  const PmConfig* config = pm.config;
  PmSnapshot& snapshot = stats.current;
  if (const PmCounterSelection* c = device.counters) {
    const PmCounterPlaces& at = stats.places;
    const CounterAggregator* aggregator = config->aggregator;
    if (aggregator != nullptr) {
      snapshot.read = aggregator->ReadAt(at.read[0]) + aggregator->ReadAt(at.read[1]);
      snapshot.write = aggregator->ReadAt(at.write[0]) + aggregator->ReadAt(at.write[1]);
      snapshot.third = at.third_in_second_bank != 0 ? aggregator->Read(1, at.third_in_second_bank)
                                                    : aggregator->ReadAt(at.third);
    } else {
      snapshot.read = snapshot.write = snapshot.third = 0;
    }
    // Read directly rather than through the object's control operation, which answers the same.
    if (c->own_counter != 0 && device.object != nullptr)
      snapshot.energy = device.object->Read(kOwnEnergyGroup, kOwnEnergyIndex);
  }
  const auto kind = static_cast<uint8_t>(device.kind);
  if (kind >= 1 && kind <= 3) {
    // Read directly rather than through the device's control operation, which answers the same.
    const ClusterPowerModel* cluster = config->clusters[kind == 3 ? 1 : 0];
    auto read_cluster = [cluster](uint32_t group, uint32_t index) -> uint64_t {
      return cluster != nullptr ? cluster->Read(group, index) : 0;
    };
    // Kinds 1 and 2 read the first cluster model and kind 3 the second. Element 0 is the energy, 1
    // the cycles and 2 the stalls, as ClusterRates uses them.
    snapshot.cluster[0] = read_cluster(0, 0);
    // A set bit in counter_mask turns the detailed counters off; elements 3 to 6 are then stored
    // as 0 instead of being left at old values.
    const bool detailed = (pm.counter_mask & (1u << d)) == 0;
    for (uint32_t i = 1; i <= 6; ++i)
      snapshot.cluster[i] = (i <= 2 || detailed) ? read_cluster(kClusterCounters, i) : 0;
  } else if (device.kind == PmDeviceKind::kNeuralEngine) {
    mrl_device* counters = config->neural_engine_counters;
    snapshot.cluster[0] = ReadCounter(counters, 4) + ReadCounter(counters, 5);
    snapshot.cluster[1] = ReadCounter(counters, 1);
    snapshot.cluster[2] = ReadCounter(counters, 2);
  } else if (device.energy_table != nullptr && pm.devices[d].energy != nullptr) {
    uint64_t energy = 0;
    // The remaining kinds with an energy table have no hardware energy reading here; their energy
    // is the sum over their records.
    for (size_t e = 0; e < device.energy_table->entries.size(); ++e)
      energy += pm.RecordEnergy(pm.devices[d].energy[e]);
    snapshot.energy = energy;
  }
}

/// The rates of cluster device d's power model since its previous sample.
void ClusterRates(const PerfManager& pm, uint32_t d, PmDeviceStatistics& stats, uint64_t dt) {
  const PmConfig* config = pm.config;
  const PmSnapshot& snapshot = stats.current;
  const PmSnapshot& was = stats.previous;
  auto& s = stats.s;
  const uint64_t cycles = snapshot.cluster[1] - was.cluster[1];
  const uint64_t stall = snapshot.cluster[2] - was.cluster[2];
  s[stat::kPower] = Rate16(base::DivideOrZero((snapshot.cluster[0] - was.cluster[0]) * 24, dt));
  // Cycles per microsecond, that is MHz: 1200000 cycles in 24000 ticks give 1200.
  s[stat::kFrequency] = Rate16(base::DivideOrZero(cycles * 24, dt));
  s[stat::kStallRate] = Rate16(base::DivideOrZero(stall * 24, dt));
  stats.stall_ratio =
      static_cast<uint8_t>(std::min<uint64_t>(0xFF, base::DivideOrZero(stall * 100, cycles)));
  // With combined counters the stall frequency and the fill rates are not computed and keep their
  // earlier values.
  if (config->combined_cluster_counters != 0) return;
  const uint32_t source = config->cluster_statistics_device;
  // The miss ratio comes from another device's statistics. pm_sample goes through the devices in
  // ascending order, so the ratio is from this pass if that device has a lower number than d, and
  // otherwise from the pass before.
  const uint32_t miss = source < pm.device_count() && pm.devices[source].statistics != nullptr
                            ? pm.devices[source].statistics->miss_ratio
                            : 0;
  s[stat::kStallFrequency] = Rate16(uint64_t{miss} * s[stat::kStallRate] / 100);
  // 2400 is 24 x 100, which makes this hundredths of a count per microsecond: 300 counts in 24000
  // ticks give 30, or 0.30 a microsecond.
  s[stat::kFillRate] =
      Rate16(base::DivideOrZero((snapshot.cluster[3] - was.cluster[3]) * 2400, dt));
  if ((pm.counter_mask & (1u << d)) == 0) {
    stats.fill_ratio = static_cast<uint8_t>(
        std::min<uint64_t>(0xFF, base::DivideOrZero((snapshot.cluster[4] - was.cluster[4]) * 100,
                                                    snapshot.cluster[5] - was.cluster[5])));
    s[stat::kFillRate2] =
        Rate16(base::DivideOrZero((snapshot.cluster[6] - was.cluster[6]) * 2400, dt));
  }
}

}  // namespace

// Turns device d's counters into the rates in stats.s and hands them to the histograms, the trace
// and the energy hub. The device must have statistics, which pm_sampling_set checks before a
// device can become sampled.
void PerfManager::pm_sample_device(uint32_t d) {
  PmDeviceStatistics& stats = *devices[d].statistics;
  const PmDevice& device = config->devices[d];
  stats.previous = stats.current;
  base::Ticks now;
  {
    // The time belongs to the counters: both are taken without another thread in between.
    const kernel::SchedulerPause pause;
    now = _mrl_timebase_now();
    ReadDeviceCounters(*this, d, device, stats);
  }
  // The first sample only sets the baseline and leaves the rates as they were.
  if (stats.count == 0) {
    stats.last = now;
    ++stats.count;
    return;
  }
  const uint64_t dt = (now - stats.last).count();
  const PmSnapshot& snapshot = stats.current;
  const PmSnapshot& was = stats.previous;
  auto& s = stats.s;
  s[stat::kRead] = Rate16(Bandwidth(snapshot.read - was.read, dt));
  s[stat::kWrite] = Rate16(Bandwidth(snapshot.write - was.write, dt));
  if (device.counters != nullptr && device.counters->third != 0)
    s[stat::kThird] = Rate16(Bandwidth(snapshot.third - was.third, dt));
  // Third-counter traffic as a percentage of reads plus writes: 50 against 150 + 50 gives 25. It
  // uses the rates stored just above, so it has to follow them.
  stats.miss_ratio = static_cast<uint8_t>(
      std::min<uint64_t>(0xFF, base::DivideOrZero(uint64_t{s[stat::kThird]} * 100,
                                                  uint32_t{s[stat::kRead]} + s[stat::kWrite])));
  const uint64_t d_energy = snapshot.energy - was.energy;
  if (device.counters != nullptr && device.counters->own_counter != 0)
    s[stat::kPower] = Rate16(base::DivideOrZero(d_energy * 24, dt));
  const auto kind = static_cast<uint8_t>(device.kind);
  // Runs after the power line above, so for a cluster the power model's figure replaces the one
  // from an own counter.
  if (kind == 2 || kind == 3) ClusterRates(*this, d, stats, dt);
  if (publishing) PublishDevice(d);
  trace.Emit(DeviceCode(device.trace_index, kDeviceStatistics),
             {devices[d].power, s[stat::kRead], s[stat::kWrite], s[stat::kPower]});
  trace.Emit(DeviceCode(device.trace_index, kDeviceStatistics2),
             {devices[d].power, s[stat::kThird], stats.miss_ratio, s[stat::kFrequency]});
  if (device.energy_kind != 0)
    EnergyHubAccount(static_cast<NodeKind>(device.energy_kind), 0,
                     {.time = now.count(),
                      .total_ticks = dt,
                      .energy = d_energy,
                      .power = s[stat::kPower],
                      .values = {}});
  stats.last = now;
  ++stats.count;
}

void PerfManager::PublishDevice(uint32_t d) const {
  const PmDeviceStatistics& stats = *devices[d].statistics;
  const auto& s = stats.s;
  const PmLoadHistograms& ch = stats.histograms;
  const bool fill = (counter_mask & (1u << d)) == 0;
  // One mask for the device's channels.
  const kernel::InterruptsMasked masked;
  auto count = [&masked](HistogramHandle channel, uint32_t value) {
    HistogramCount(channel, value, masked);
  };
  for (uint32_t i = 0; i < 3; ++i) count(ch.bandwidth[i], s[i]);
  count(ch.miss_ratio, stats.miss_ratio);
  count(ch.power, s[stat::kPower]);
  count(ch.stall[0], s[stat::kStallFrequency]);
  count(ch.stall[1], stats.stall_ratio);
  if (fill) {
    count(ch.fill[0], stats.fill_ratio);
    count(ch.fill[1], s[stat::kFillRate]);
    count(ch.fill[2], s[stat::kFillRate2]);
  }
}

// One pass. The DRAM is sampled first and its controller run, then each sampled device is sampled
// and its controllers run, and finally all domains whose requests changed are arbitrated. In the
// off and host-only modes the pass does nothing.
void PerfManager::pm_sample() {
  if (mode == PmMode::kOff || mode == PmMode::kHostOnly || sampled == 0) return;
  trace.Emit(kCodeSample, {});
  const base::Ticks t = pm_sample_dram();
  uint32_t changed = 0;
  if (PmLevelController* controller = config->dram_controller;
      controller != nullptr && dcs < domain_count()) {
    PmDomainState& state = domain[dcs];
    // As for the devices, the DRAM controller rests while a level change is under way.
    if (state.voted == state.current) {
      const LawResult result =
          ApplyLaw(*controller, state.current, dram.read_bandwidth + dram.write_bandwidth);
      if (result.fired) {
        PmRequestSlot& slot = state.slots[state.dram_slot];
        // A target that the domain does not have is stored as 0, the value with which StopSampling
        // withdraws the request.
        const uint8_t level = result.target < domains()[dcs].level_count ? result.target : 0;
        if (slot.level != level) {
          slot.level = level;
          changed |= 1u << dcs;
        }
      }
      trace.Emit(kCodeDramController, {result.target, static_cast<uint32_t>(controller->direction),
                                       controller->countdown, 0});
    }
  }
  const uint32_t count = device_count();
  for (uint32_t d = 0; d < count; ++d) {
    if ((sampled & (1u << d)) == 0) continue;
    pm_sample_device(d);
    if (const PmDeviceLoad* load = devices[d].load) changed |= RunLoadControllers(d, *load);
  }
  // Arbitration waits until all devices have run, so one call settles the changes of the whole
  // pass.
  if (changed != 0) ArbitrateGated(changed);
  // Records the time between the starts of two passes in microseconds. The first pass after a
  // start has no predecessor and records nothing.
  if (last_sample.count() != 0)
    HistogramCount(sampling_delay,
                   static_cast<uint32_t>(_mrl_timebase_ticks_to_us(t - last_sample).count()));
  last_sample = t;
  trace.Emit(kCodeSampleDone, {});
}

}  // namespace k4417pmp
