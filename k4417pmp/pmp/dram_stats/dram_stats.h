// DRAM statistics by DRAM frequency (DCS level): residency in self-refresh, power-down and active
// state, traffic, column and row commands, and an energy estimate from the host's DRAM power
// table. Published as I/O-reporting channels at the host's set-up; the performance manager feeds
// them once a DRAM sample.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/status.h"

namespace k4417pmp {

/// One DRAM sample's differences at one level; only their low 32 bits count.
struct DramLevelDelta {
  uint32_t dt;           ///< µs at the level
  uint32_t du;           ///< µs of its residency part A
  uint32_t read, write;  ///< bytes
  uint32_t cas, ras;
  uint32_t sr_time;  ///< µs
  uint32_t sr_entries;
  uint32_t pd_time;  ///< µs
  uint32_t pd_entries;
  uint32_t mhz;
};
struct DramStatsInput {
  std::array<DramLevelDelta, 3> levels;
};

/// The host's DRAM power table with every row converted.
using DramPowerTable = std::array<uint32_t, 32>;
/// Converts the rows of a copy of the host's table in place.
void DramConvertPowerTable(DramPowerTable& table);

/// A step of the host's set-up: with the platform's descriptor, whose first byte is the energy
/// multiplier, it creates the record, the channels and the converted power table.
void dram_stats_setup();
/// Adds one sample; answers the energy it added, in nJ.
uint64_t dram_stats_accumulate(const DramStatsInput& input);

/// One frequency's row: read and write bytes, CAS, RAS, SR residency and entries, PD residency and
/// entries, AC residency and entries, energy in nJ.
struct DramStatsRow {
  uint64_t read, write, cas, ras, sr, sr_entries, pd, pd_entries, ac, ac_entries, energy;
};
/// The statistics record: one row a DRAM frequency.
using dram_stats = std::array<DramStatsRow, 3>;

}  // namespace k4417pmp
