// Arbitration of the request tables (highest level wins, under the host's ceiling and the mode's
// filter, then the dependencies), the controller's level-change notification, and the devices'
// power states with their parents, floors and state interrupts.
#include <algorithm>

#include "k4417pmp/pmp/perf_manager/manager.h"
#include "k4417pmp/wire/performance.h"
#include "kernel/core/scheduler.h"
#include "kernel/dev/timebase.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;

// Turns the request slots of the power domains into one level word for the controller, and keeps
// those slots current as devices switch on and off. A device's state change goes through
// `pm_device_state` and `pm_device_set_power` to `UpdateDeviceRequest`, which writes the slots;
// the touched domains come back as a bit mask that has to reach `pm_arbitrate`, or the new levels
// stay without effect. Once the controller has moved, `pm_level_change` compares the real levels
// with the recorded ones, closes the accounts of the old level and sends the answers that waited
// for the new one.
constexpr uint32_t kCodeCurrentLow = 0x86000000;
constexpr uint32_t kCodeCurrentHigh = 0x86010000;
constexpr uint32_t kCodeLevelChange = 0x86020004;
constexpr uint32_t kCodeLevelChanged = 0x86020005;
constexpr uint32_t kCodeDeviceState = 0x86020006;
constexpr uint32_t kCodeDeviceStateDone = 0x86020007;
constexpr uint32_t kDefaultGpuState = 0x70200;
/// A device state beyond the floor tables' last row counts as that row.
constexpr uint8_t kLastFloorState = 9;

}  // namespace

void PerfManager::TraceLevels(bool low, bool high) {
  // The current level is the low byte and the vote the next one: current 1 with vote 2 packs to
  // 0x201.
  auto pack = [this](uint32_t k) -> uint32_t {
    return k < domain_count() ? uint32_t{domain[k].current} | uint32_t{domain[k].voted} << 8 : 0;
  };
  if (low) trace.Emit(kCodeCurrentLow, {pack(0), pack(1), 0, 0});
  if (high) trace.Emit(kCodeCurrentHigh, {pack(2), pack(3), 0, 0});
}

void PerfManager::TraceSlots(uint32_t d) {
  std::array<uint32_t, 4> levels{};
  for (uint32_t k = 0; k < std::min<uint32_t>(domain_count(), 4); ++k) {
    const uint8_t s = devices[d].slot[k];
    levels[k] = s == kNoSlot ? 0 : domain[k].slots[s].level;
  }
  trace.Emit(DeviceCode(d, kDeviceSlots), levels);
}

void PerfManager::ArbitrateGated(uint32_t mask) {
  const kernel::GateGuard gate(rt_work);
  pm_arbitrate(mask);
}

// Every slot that counts sets its driver's bit at one level, and the highest level with a bit
// wins. The mask has to name each domain whose slots changed; the others take part in the
// dependencies with their last vote.
void PerfManager::pm_arbitrate(uint32_t mask) {
  const kernel::GateGuard gate(rt_work);  // Recursive: callers may hold it already.
  const uint32_t count = domain_count();
  std::array<std::array<uint8_t, kPmLevels>, kPmMostDomains> votes{};
  // Starting from the last votes keeps a domain outside the mask at its level instead of dropping
  // it to 0.
  LevelWord voted_word = requested;
  // In the two host modes a device's slot counts only if it is exempt; the bounded slot counts in
  // every mode.
  const bool every_slot = mode == PmMode::kOff || mode == PmMode::kNormal;
  for (uint32_t k = 0; k < count; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    PmDomainState& state = domain[k];
    const uint8_t ceiling = state.slots[kBoundedSlot].cap;
    for (uint32_t s = 0; s < state.slot_count; ++s) {
      const PmRequestSlot& slot = state.slots[s];
      if (!every_slot && s != kBoundedSlot && slot.exempt == 0) continue;
      uint8_t level = std::min<uint8_t>(slot.level, kPmLevels - 1);
      // With a ceiling of 1, a slot at level 2 votes for 1, while an exempt slot at 2 still votes
      // for 2.
      if (slot.exempt == 0 && ceiling <= level) level = std::min<uint8_t>(ceiling, kPmLevels - 1);
      votes[k][level] |= static_cast<uint8_t>(1u << slot.driver);
    }
    const uint8_t level = votes[k][2] != 0 ? 2 : votes[k][1] != 0 ? 1 : 0;
    voted_word = WithLevel(voted_word, k, level);
  }
  LevelWord final_word = voted_word;
  // A vote for a level that the domain lacks becomes 0, not its highest level: with two levels, a
  // vote of 2 ends as 0. The dependencies below then start from that 0.
  for (uint32_t k = 0; k < count; ++k)
    if (LevelOf(final_word, k) >= domains()[k].level_count)
      final_word = WithLevel(final_word, k, 0);
  // One pass in index order, so a raise is carried further when the raised domain comes later in
  // the table. If level 2 here needs level 1 there, a dependent at 0 goes to 1 and one already at
  // 2 stays.
  for (uint32_t k = 0; k < count; ++k) {
    const PmDomain& d = domains()[k];
    if (d.dependent >= count) continue;
    const uint8_t needed = d.required_dependent[std::min<uint8_t>(LevelOf(final_word, k), 2)];
    if (LevelOf(final_word, d.dependent) < needed)
      final_word = WithLevel(final_word, d.dependent, needed);
  }
  for (uint32_t k = 0; k < count; ++k) {
    PmDomainState& state = domain[k];
    // This is the vote before limits and dependencies; the delayed answers compare a slot with it,
    // so a level imposed by a dependency does not count as the slot's own.
    state.voted = LevelOf(voted_word, k);
    const uint8_t final_level = LevelOf(final_word, k);
    const bool raised = final_level != state.voted;
    // A domain raised by a dependency from outside the mask still credits its slot-0 driver.
    if ((mask & (1u << k)) == 0 && !raised) continue;
    if (raised)
      votes[k][final_level] |= static_cast<uint8_t>(1u << state.slots[kDependencySlot].driver);
    // Level 0 needs nobody to hold it, so it has no drivers and the residency is closed below.
    if (final_level == 0) votes[k][0] = 0;
    const uint8_t drivers = votes[k][final_level];
    if (drivers != state.drivers) {
      if (publishing && state.perf_drivers.group != nullptr)
        HistogramMoveResidency(state.perf_drivers, drivers == 0 ? kCloseResidency : drivers);
      state.drivers = drivers;
    }
  }
  if (voted_word != requested) {
    // The votes are stored, not the final word. Otherwise a level raised by a dependency would
    // become the next starting vote and outlive its cause. The final word follows from the votes
    // and the domain table, so unchanged votes need no new request.
    requested = voted_word;
    static_cast<void>(config->controller->Control(PerfStateController::kRequest, &final_word));
    TraceLevels(true, true);
  }
}

LevelWord PerfManager::ReadLevels() const {
  LevelWord word = config->controller->current();
  for (uint32_t k = 0; k < domain_count(); ++k) {
    const PmDomain& d = domains()[k];
    // Where a domain has no status register, or the registers are not mapped, the controller's own
    // record of the level stands.
    if (d.has_status == 0 || !config->controller->is_mapped()) continue;
    const uint32_t state =
        config->controller->registers().at(uint64_t{d.bank} * wp::kBankSize).read32(d.state_offset);
    word = WithLevel(word, k, wp::state::kLevel.as<uint8_t>(state));
  }
  return word;
}

void PerfManager::pm_level_change() {
  if (mode == PmMode::kOff) return;
  const LevelWord levels = ReadLevels();
  trace.Emit(kCodeLevelChange, {});
  uint32_t changed = 0;
  for (uint32_t k = 0; k < domain_count(); ++k) {
    PmDomainState& state = domain[k];
    const uint8_t now_level = LevelOf(levels, k);
    const uint8_t old = state.current;
    if (now_level != old) {
      const base::Ticks now = _mrl_timebase_now();
      // The histograms cover levels 1 and 2, hence the index `old - 1`. A zero time means that no
      // change has been seen yet, so the length of the stay is unknown.
      if (old != 0 && old <= 2 && state.last_change.count() != 0 && publishing)
        HistogramCount(
            state.residency[old - 1],
            static_cast<uint32_t>(_mrl_timebase_ticks_to_us(now - state.last_change).count()));
      state.last_change = now;
      // The time up to now belongs to the level that ends, so the old level is passed here, not
      // the new one.
      AccountLevel(k, std::min<uint8_t>(old, kPmLevels - 1), now);
      changed |= 1u << k;
      if (state.voted == now_level) ResetControllers(k);
    }
    // Must come before the answers, which compare the slots with `current`. They are checked even
    // without a change, since a request may already be met by the present level.
    state.current = now_level;
    SendReachedAnswers(k);
  }
  if (pending_rt != 0 && dcs < domain_count()) {
    const PmDomainState& state = domain[dcs];
    // The real-time request is acknowledged once DCS has both reached its level and been voted to
    // it.
    if (state.slots[state.rt_slot].level <= state.current &&
        state.slots[state.rt_slot].level <= state.voted)
      pm_rt_acknowledge();
  }
  // Bits 0 and 1 are the domains of the low record, bits 2 and 3 those of the high one.
  TraceLevels((changed & 0x3) != 0, (changed & 0xC) != 0);
  trace.Emit(kCodeLevelChanged, {});
}

void PerfManager::AccountLevel(uint32_t k, uint32_t level, base::Ticks now) {
  // `GroupEnergy` updates the same group records under such a pause, so neither update can cut
  // into the other halfway.
  const kernel::SchedulerPause pause;
  if (sampled != 0 && k == soc) {
    for (uint32_t d = 0; d < device_count(); ++d) {
      const PmDevice& device = config->devices[d];
      if ((sampled & (1u << d)) == 0 || device.energy_table == nullptr) continue;
      for (size_t e = 0; e < device.energy_table->entries.size(); ++e)
        energy_entry_account(device.energy_table->entries[e], devices[d].energy[e], level, now);
    }
  }
  if (sampled != 0 && k == dcs) {
    energy_entry_account(config->dram.entry, dram_energy, level, now);
    pm_dram_snapshot(now);
  }
  if (k == soc && group_records != nullptr) {
    for (size_t g = 0; g < config->energy_groups.size(); ++g) {
      const auto entries = config->energy_groups[g].entries;
      for (size_t e = 0; e < entries.size(); ++e)
        energy_entry_account(entries[e], group_records[g][e], level, now);
    }
  }
}

void PerfManager::SendReachedAnswers(uint32_t k) {
  PmDomainState& state = domain[k];
  // Both levels count: with a slot at 2, a vote of 2 and a current level of 1, the answer still
  // waits.
  auto reached = [&state](uint32_t slot) {
    return state.slots[slot].level <= state.current && state.slots[slot].level <= state.voted;
  };
  if (state.level_reply_pending && reached(kLevelSlot)) {
    // Clearing the flag makes sure that a request is answered once, however many level changes
    // follow.
    state.level_reply_pending = false;
    SendDelayedAnswer(wp::RequestCode::kLevel, k);
  }
  if (state.bounded_reply_pending && reached(kBoundedSlot)) {
    state.bounded_reply_pending = false;
    SendDelayedAnswer(wp::RequestCode::kBounded, k);
  }
}

// The request is the highest of the power state's floor, the load controllers' proposal and the
// clock's level: 1, 0 and 2 give 2. This writes the slot without arbitrating, which is left to the
// caller.
bool PerfManager::UpdateDeviceRequest(uint32_t d, uint32_t k) {
  const PmDevice& device = config->devices[d];
  PmDeviceState& state = devices[d];
  const uint8_t s = state.slot[k];
  if (s == kNoSlot || k >= domain_count()) return false;
  uint32_t level = 0;
  if (device.sources != nullptr && k < kPmDomains) {
    if (const PmFloorTable* floors = device.sources->floors[k])
      level = floors->floor[std::min(state.power, kLastFloorState)];
    level = std::max<uint32_t>(level, state.proposals[k]);
  }
  if (k == device.clock_domain && state.clock != nullptr)
    level = std::max<uint32_t>(level, state.clock->level);
  const uint8_t clamped = level < domains()[k].level_count ? static_cast<uint8_t>(level) : 0;
  PmRequestSlot& slot = domain[k].slots[s];
  if (slot.level == clamped) return false;
  slot.level = clamped;
  return true;
}

// Answers the mask of domains whose slots changed. A move between two nonzero states, such as 1 to
// 3, is neither on nor off: sampling goes on and the floors alone may change.
uint32_t PerfManager::pm_device_power(uint32_t d, uint8_t state) {
  const PmDevice& device = config->devices[d];
  PmDeviceState& record = devices[d];
  const uint8_t old = record.power;
  const base::Ticks now = _mrl_timebase_now();
  bool dram_cleared = false;
  const bool on = state != 0 && old == 0;
  const bool off = state == 0 && old != 0;
  // Switching on wakes the counter object before sampling starts, and switching off ends sampling
  // before the object goes idle, so that sampling begins and ends with the object awake.
  if (on) {
    powered |= 1u << d;
    record.on_time = now;
    if (device.object != nullptr) static_cast<void>(device.object->Control(MRL_DEV_WAKE));
    if ((exclusion & (1u << d)) == 0) static_cast<void>(pm_sampling_set(d, true));
  } else if (off) {
    record.off_time = now;
    if ((exclusion & (1u << d)) == 0) dram_cleared = pm_sampling_set(d, false);
    if (device.object != nullptr) static_cast<void>(device.object->Control(MRL_DEV_IDLE));
    powered &= ~(1u << d);
  }
  // `UpdateDeviceRequest` picks the floor by this field, so it has to be set before the loop
  // below.
  record.power = state;
  const PmDeviceStatistics* stats = !on && !off ? record.statistics : nullptr;
  trace.Emit(DeviceCode(device.trace_index, kDeviceStatistics),
             {state, stats ? stats->s[stat::kRead] : 0u, stats ? stats->s[stat::kWrite] : 0u,
              stats ? stats->s[stat::kPower] : 0u});
  trace.Emit(DeviceCode(device.trace_index, kDeviceStatistics2),
             {state, stats ? stats->s[stat::kThird] : 0u, stats ? stats->miss_ratio : 0u, 0});
  // Leaving the sampling can clear the DRAM controller's slot, which belongs to no slot of this
  // device, so DCS is added to the mask by hand.
  const uint32_t dram_bit = dram_cleared && dcs < domain_count() ? 1u << dcs : 0;
  if (device.sources == nullptr) return dram_bit;
  uint32_t changed = 0;
  for (uint32_t k = 0; k < domain_count(); ++k)
    if (UpdateDeviceRequest(d, k)) changed |= 1u << k;
  if (changed != 0) TraceSlots(d);
  return changed | dram_bit;
}

uint32_t PerfManager::pm_device_set_power(uint32_t d, uint8_t state) {
  PmDeviceState& record = devices[d];
  // Repeating a state must stop here, or one child would be counted twice in its parent.
  if (state == record.power) return 0;
  const PmDevice& device = config->devices[d];
  const bool has_parent =
      (device.flags & pm_device_flag::kHasParent) != 0 && device.parent < device_count();
  uint32_t changed = 0;
  if (record.power == 0 && state != 0 && has_parent) {
    PmDeviceState& parent = devices[device.parent];
    // The threshold is the number of powered children that the parent ignores: with 0 it comes on
    // with the first child, with 1 at the second. It is switched on before the child.
    if (parent.children_on == config->devices[device.parent].parent_threshold)
      changed |= pm_device_power(device.parent, 1);
    ++parent.children_on;
  }
  const bool switching_off = state == 0;
  changed |= pm_device_power(d, state);
  if (switching_off && has_parent) {
    PmDeviceState& parent = devices[device.parent];
    // The mirror case, after the child is off: with a threshold of 1, going from two children to
    // one switches the parent off. The checks for zero keep the count from wrapping to 255.
    if (parent.children_on != 0 &&
        config->devices[device.parent].parent_threshold == parent.children_on - 1)
      changed |= pm_device_power(device.parent, 0);
    if (parent.children_on != 0) --parent.children_on;
  }
  return changed;
}

void PerfManager::pm_device_state(uint32_t d) {
  if (!active()) return;
  trace.Emit(kCodeDeviceState, {d, 0, 0, 0});
  const PmDevice& device = config->devices[d];
  uint32_t state = 0;
  bool known = true;
  switch (device.kind) {
    case PmDeviceKind::kEfficiencyCluster:
    case PmDeviceKind::kPerformanceCluster:
      // The device kind's number serves as the word index, shifted by `cluster_base`.
      state = PdRead(wp::pd::kClusterState +
                     4 * (uint64_t{static_cast<uint8_t>(device.kind)} + cluster_base));
      break;
    case PmDeviceKind::kGpu:
      state = wp::pd::kGpuStateField.in(
          PdRead(config->gpu_state != 0 ? config->gpu_state : kDefaultGpuState));
      break;
    default:
      known = false;
  }
  if (known) {
    // A state beyond the floor tables' rows is their last row.
    const uint8_t clamped = static_cast<uint8_t>(std::min<uint32_t>(state, kLastFloorState));
    // The trace record below carries the state as read, while the device gets the clamped one.
    if (const uint32_t changed = pm_device_set_power(d, clamped); changed != 0)
      pm_arbitrate(changed);
  }
  trace.Emit(kCodeDeviceStateDone, {d, state, 0, 0});
}

}  // namespace k4417pmp
