// Energy of blocks without a counter of their own: time at each SOC level, split by activity
// counters of the power-domain controller into an active and a static part.
#include <algorithm>

#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/counters/counters.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "kernel/core/scheduler.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/timebase.h"

namespace k4417pmp {
namespace {

namespace wpd = wire::performance::pd;

// Keeps, for each SOC level, how long a block spent there and how much of that time it was idle or
// drew static power, then weighs these times with per-level terms to get energy.
// `MakeEnergyRecords` has to prepare the records first. After that `energy_entry_account` must run
// at each SOC level change with the level that ends, because it books all the time since its last
// call on a single level. `RecordEnergy` sums a record as it stands, while `GroupEnergy` first
// brings its records up to now.
constexpr uint8_t kFirstCounter = 255;
/// A power domain's state that keeps its contents.
constexpr uint32_t kStateRetained = 4;

}  // namespace

uint64_t PerfManager::ReadPdCounter(uint8_t index) const {
  // Index 0 means no counter, so the counter at the very start of the block goes by 255 instead.
  if (config->counter_block == 0 || index == 0) return 0;
  const uint64_t offset =
      config->counter_block + (index == kFirstCounter ? 0 : wpd::kCounterStride * index);
  const mrl_device* pd = State().platform()->power_domains;
  if (pd == nullptr || !pd->is_mapped()) return 0;
  return ReadCounterHalves(pd->registers(), offset);
}

void PerfManager::energy_entry_account(const PmEnergyEntry& entry, PmEnergyRecord& record,
                                       uint32_t level, base::Ticks now) {
  level = std::min<uint32_t>(level, kPmLevels - 1);
  const uint64_t t = now.count();
  // The first call on a record only notes the time and the counters, as there is no earlier
  // reading to subtract.
  const bool known = record.last_time != 0;
  const uint64_t elapsed = known ? t - record.last_time : 0;
  if (known) record.time[level] += elapsed;
  if (entry.counter_a != 0) {
    const uint64_t a = ReadPdCounter(entry.counter_a);
    // Capping at the elapsed time bounds the damage when a counter restarts: from 1000 to 10 the
    // unsigned difference is huge, but no more than the interval is booked.
    if (known) record.residency_a[level] += std::min(a - record.last_a, elapsed);
    record.last_a = a;
    if (entry.counter_b != 0) {
      const uint64_t b = ReadPdCounter(entry.counter_b);
      if (known) record.residency_b[level] += std::min(b - record.last_b, elapsed);
      record.last_b = b;
    } else if (known) {
      record.residency_b[level] += elapsed;
    }
  } else if (known) {
    if (entry.table_id != 0 && record.table_register != 0) {
      // `residency_a` is time without activity and `residency_b` time with static power. A domain
      // that is on adds to b, a retained one to both, and any other state to a alone.
      const auto state = static_cast<uint32_t>(wpd::kDomainState.in(PdRead(record.table_register)));
      if (state == wpd::kDomainOn) {
        record.residency_b[level] += elapsed;
      } else {
        record.residency_a[level] += elapsed;
        if (state == kStateRetained) record.residency_b[level] += elapsed;
      }
    } else {
      record.residency_b[level] += elapsed;
    }
  }
  record.last_time = t;
}

uint64_t PerfManager::RecordEnergy(const PmEnergyRecord& record) const {
  uint64_t active = 0;
  uint64_t fixed = 0;
  for (uint32_t j = 0; j < kPmLevels; ++j) {
    const uint64_t us = _mrl_timebase_ticks_to_us(base::Ticks(record.time[j])).count();
    const uint64_t a = record.residency_a[j] / 24;
    // Take 100 us at a level, 960 in a, a dynamic term of 5, 100 us in b and a static term of 8.
    // That is (100 - 40) * 5 = 300 plus 800 >> 3 = 100, so 400. The comparison stops the
    // subtraction from wrapping.
    active += (us > a ? us - a : 0) * record.dynamic_term[j];
    fixed += _mrl_timebase_ticks_to_us(base::Ticks(record.residency_b[j])).count() *
             record.static_term[j];
  }
  return active + (fixed >> 3);
}

uint64_t PerfManager::GroupEnergy(uint32_t group, uint32_t only_entry) {
  if (group_records == nullptr || group >= config->energy_groups.size()) return 0;
  const kernel::GateGuard gate(work);
  const auto entries = config->energy_groups[group].entries;
  PmEnergyRecord* records = group_records[group];
  uint64_t active = 0;
  uint64_t fixed = 0;
  {
    const kernel::SchedulerPause pause;
    const base::Ticks now = _mrl_timebase_now();
    const uint32_t level = soc < domain_count() ? domain[soc].current : 0;
    for (size_t e = 0; e < entries.size(); ++e)
      if (only_entry == kNoIndex || e == only_entry)
        energy_entry_account(entries[e], records[e], level, now);
  }
  for (size_t e = 0; e < entries.size(); ++e) {
    if (only_entry != kNoIndex && e != only_entry) continue;
    for (uint32_t j = 0; j < kPmLevels; ++j) {
      const PmEnergyRecord& r = records[e];
      const uint64_t us = _mrl_timebase_ticks_to_us(base::Ticks(r.time[j])).count();
      const uint64_t a = r.residency_a[j] / 24;
      active += (us > a ? us - a : 0) * r.dynamic_term[j];
      fixed += _mrl_timebase_ticks_to_us(base::Ticks(r.residency_b[j])).count() * r.static_term[j];
    }
  }
  // Dividing after all entries are summed rounds once, so small entries are not lost one by one.
  return (active + (fixed >> 3)) / 1'000'000;
}

void PerfManager::MakeEnergyRecords(std::span<const PmEnergyEntry> entries,
                                    PmEnergyRecord* records) {
  const mrl_power_manager* pd = State().platform()->power_domains;
  for (size_t e = 0; e < entries.size(); ++e) {
    const PmEnergyEntry& entry = entries[e];
    PmEnergyRecord& record = records[e];
    // Clearing also zeroes `last_time`, so the next accounting starts afresh. If no row is found,
    // `table_register` stays 0 and the entry counts as on all the time.
    record = {};
    if (entry.table_id != 0 && pd != nullptr)
      if (const mrl_power_domain* row = _mrl_dev_find_by_key(pd, entry.table_id))
        record.table_register = row->power_state;
    for (uint32_t j = 0; j < kPmLevels; ++j) {
      const uint64_t v = soc < domain_count() ? LevelVoltage(soc, j) : 0;
      // At v = 850 the square equals the divisor and the term is the coefficient itself. Without
      // an SOC domain v is 0, and so are all terms.
      record.static_term[j] = static_cast<uint32_t>(entry.static_coefficient * v * v / 722500);
      record.dynamic_term[j] = static_cast<uint32_t>(uint64_t{entry.dynamic_coefficient} * v * v *
                                                     entry.frequencies_mhz[j] / 1'000'000'000);
    }
  }
}

}  // namespace k4417pmp
