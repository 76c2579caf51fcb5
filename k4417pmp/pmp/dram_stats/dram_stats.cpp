#include "k4417pmp/pmp/dram_stats/dram_stats.h"

#include <cstdio>
#include <cstdlib>

#include "base/arithmetic.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/core/workloop.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/endpoints/mbi.h"

namespace k4417pmp {
namespace {

constexpr uint32_t kCategory = 2;
constexpr uint64_t kStateId = 0x4452414D46505300;  // "DRAMFPS"
constexpr uint64_t kReadId = 0x4452414D46524430;   // "DRAMFRD0" + f
constexpr uint64_t kWriteId = 0x4452414D46575230;
constexpr uint64_t kCasId = 0x4452414D46435330;
constexpr uint64_t kRasId = 0x4452414D46525330;
constexpr uint64_t kEnergyId = 0x4452414D46454E30;
constexpr uint64_t kTimeUs = 0x0100007900000000;
constexpr uint64_t kBytes = 0x0900820000000000;
constexpr uint64_t kMillijoules = 0x0300007C00000000;
/// Words of a row in the host's table, after its 8-byte header.
constexpr uint32_t kRowWords = 10;
constexpr uint32_t kHeaderWords = 2;

constinit const uint8_t* descriptor_ = nullptr;
constinit dram_stats* rows = nullptr;
constinit DramPowerTable* dram_power_table = nullptr;
/// Channel names outlive the set-up.
constinit char names[3][5][8] = {};

uint64_t dram_state_read(void*, uint32_t index, uint64_t* second) {
  if (rows == nullptr || index >= 9) return 0;
  const DramStatsRow& row = (*rows)[index / 3];
  switch (index % 3) {
    case 0:
      *second = row.sr_entries;
      return row.sr;
    case 1:
      *second = row.pd_entries;
      return row.pd;
    default:
      *second = row.ac_entries;
      return row.ac;
  }
}
uint64_t dram_counter_read(void* field) { return *static_cast<const uint64_t*>(field); }
uint64_t dram_energy_read(void* field) { return *static_cast<const uint64_t*>(field) / 1'000'000; }

/// Adds a channel with the endpoint work loop's gate closed.
MRL_status AddSimple(const mrl_ioreport_descriptor& d, mrl_ioreport_simple_callback read,
                     void* argument) {
  const kernel::GateGuard gate(*_mrl_mbi_workloop());
  return MRL_ioreport_add_simple_channel(d, read, argument);
}

void AddChannels() {
  {
    const kernel::GateGuard gate(*_mrl_mbi_workloop());
    const mrl_ioreport_descriptor state{.id = kStateId,
                                        .group = "DRAM State",
                                        .subgroup = "FxPS",
                                        .attributes = kCategory,
                                        .unit = kTimeUs,
                                        .value_count = 9};
    if (MRL_ioreport_add_state_channel(state, dram_state_read, nullptr) == MRL_ST_OK) {
      static constexpr const char* kStates[] = {"SR", "PD", "AC"};
      static char state_names[9][8];
      for (uint32_t i = 0; i < 9; ++i) {
        std::snprintf(state_names[i], sizeof state_names[i], "F%u %s", i / 3, kStates[i % 3]);
        static_cast<void>(_mrl_ioreport_set_value(kStateId, i, state_names[i]));
      }
    }
  }
  for (uint32_t f = 0; f < 3; ++f) {
    DramStatsRow& row = (*rows)[f];
    std::snprintf(names[f][0], 8, "F%u RD", f);
    std::snprintf(names[f][1], 8, "F%u WR", f);
    std::snprintf(names[f][2], 8, "F%u CAS", f);
    std::snprintf(names[f][3], 8, "F%u RAS", f);
    std::snprintf(names[f][4], 8, "F%u", f);
    auto channel = [&](uint64_t id, const char* group, const char* name, uint64_t unit) {
      return mrl_ioreport_descriptor{
          .id = id + f, .group = group, .subgroup = name, .attributes = kCategory, .unit = unit};
    };
    static_cast<void>(AddSimple(channel(kReadId, "DRAM Bandwidth", names[f][0], kBytes),
                                dram_counter_read, &row.read));
    static_cast<void>(AddSimple(channel(kWriteId, "DRAM Bandwidth", names[f][1], kBytes),
                                dram_counter_read, &row.write));
    static_cast<void>(
        AddSimple(channel(kCasId, "DRAM CAS/RAS", names[f][2], 0), dram_counter_read, &row.cas));
    static_cast<void>(
        AddSimple(channel(kRasId, "DRAM CAS/RAS", names[f][3], 0), dram_counter_read, &row.ras));
    static_cast<void>(AddSimple(channel(kEnergyId, "DRAM Energy", names[f][4], kMillijoules),
                                dram_energy_read, &row.energy));
  }
}

}  // namespace

void DramConvertPowerTable(DramPowerTable& table) {
  for (uint32_t f = 0; f < 3; ++f) {
    uint32_t* a = table.data() + kHeaderWords + kRowWords * f;
    const uint32_t b = 16 * a[2];
    const uint32_t divisor = 16 * a[9];  // A 32-bit product, as every other but the dividends.
    auto scaled = [&](uint32_t word) {
      const uint64_t value = ((16 * uint64_t{word} - b) << 20);
      return static_cast<uint32_t>(base::DivideOrZero(value, divisor) / 1000);
    };
    a[0] = (16 * a[0] - b) / 4167;
    a[1] = 16 * a[1];
    a[4] = 32 * a[4] - b;
    a[5] = scaled(a[5]);
    a[6] = scaled(a[6]);
    a[7] = 16 * a[7] - b;
    a[8] = 16 * a[8];
    a[9] = 16 * a[9];
    a[2] = b;
  }
}

void dram_stats_setup() {
  const uint8_t* descriptor = State().platform()->dram_statistics;
  if (descriptor == nullptr || rows != nullptr) return;
  descriptor_ = descriptor;
  rows = static_cast<dram_stats*>(std::calloc(1, sizeof(dram_stats)));
  if (rows == nullptr) {
    descriptor_ = nullptr;
    return;
  }
  AddChannels();
  auto* table = static_cast<DramPowerTable*>(std::calloc(1, sizeof(DramPowerTable)));
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->size(); ++i)
    (*table)[i] = State().region().Load<uint32_t>(wire::region::kDramPowerTable + 4 * i);
  DramConvertPowerTable(*table);
  dram_power_table = table;
}

uint64_t dram_stats_accumulate(const DramStatsInput& input) {
  if (descriptor_ == nullptr || rows == nullptr || dram_power_table == nullptr) return 0;
  uint64_t added = 0;
  for (uint32_t f = 0; f < 3; ++f) {
    const DramLevelDelta& d = input.levels[f];
    if (d.dt == 0 || d.mhz == 0 || (d.read == 0 && d.write == 0)) continue;
    const uint32_t sr = d.sr_time + d.du;
    const uint32_t pd = d.pd_time;
    const uint32_t ac = uint64_t{sr} + pd > d.dt ? 0 : d.dt - sr - pd;
    DramStatsRow& row = (*rows)[f];
    row.read += d.read;
    row.write += d.write;
    row.cas += d.cas;
    row.ras += d.ras;
    row.sr += sr;
    row.sr_entries += d.sr_entries;
    row.pd += pd;
    row.pd_entries += d.pd_entries;
    row.ac += ac;
    const uint32_t* a = dram_power_table->data() + kHeaderWords + kRowWords * f;
    const uint32_t traffic = d.read + d.write;
    const uint32_t awake = ac + pd;
    uint64_t e = base::DivideOrZero(uint64_t{a[0]} * d.ras * traffic, d.cas);
    e += uint64_t{a[5]} * d.read + uint64_t{a[6]} * d.write + uint64_t{a[4]} * ac +
         uint64_t{a[7]} * awake / 6 + uint64_t{a[1]} * pd + uint64_t{a[8]} * sr;
    const uint64_t amount = (e * descriptor_[0]) >> 20;
    row.energy += amount;
    added += amount;
  }
  return added;
}

}  // namespace k4417pmp
