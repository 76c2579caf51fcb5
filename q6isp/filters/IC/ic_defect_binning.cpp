// Binning a defect table: halve each coordinate, drop the pixels that fall together, sort.
#include "q6isp/filters/IC/ic_defect_binning.h"

#include <algorithm>
#include <new>

#include "base/bits.h"
#include "hal/memory.h"
#include "q6isp/bases/image_sensor_types.h"
#include "vrn/os/os.h"

namespace q6isp {
namespace {

namespace defect_entry {
inline constexpr base::Field kBinnedColumn{.shift = 1, .width = 12};  ///< Column / 2.
inline constexpr base::Field kBinnedRow{.shift = 14, .width = 10};    ///< Row / 2.
inline constexpr unsigned kRowShift = 13;
}  // namespace defect_entry

/// The order of a binned table: rows above columns.
uint32_t SortKey(uint32_t entry) {
  constexpr base::Field kColumn{.shift = 0, .width = 13};
  constexpr base::Field kRow{.shift = defect_entry::kRowShift, .width = 11};
  return static_cast<uint32_t>(kColumn.in(entry) | kRow.in(entry) << 16);
}

}  // namespace

size_t DefectEntriesBin(std::span<const uint32_t> entries, std::span<uint32_t> scratch) {
  size_t count = 0;
  for (const uint32_t entry : entries) {
    const auto column = static_cast<uint32_t>(defect_entry::kBinnedColumn.in(entry));
    const auto row = static_cast<uint32_t>(defect_entry::kBinnedRow.in(entry));
    const uint32_t binned = column | row << defect_entry::kRowShift;
    const auto kept = scratch.first(count);
    if (std::find(kept.begin(), kept.end(), binned) != kept.end()) continue;
    if (count == scratch.size()) break;
    scratch[count++] = binned;
  }
  const auto kept = scratch.first(count);
  const auto byKey = [](uint32_t a, uint32_t b) { return SortKey(a) < SortKey(b); };
  std::make_heap(kept.begin(), kept.end(), byKey);
  std::sort_heap(kept.begin(), kept.end(), byKey);
  return count;
}

void DefectTableBin(sCImageSensorStaticDefecTableInfo* table) {
  if (table == nullptr || table->count == 0 || table->entries == nullptr) return;
  const size_t count = table->count;
  auto* scratch = new (std::nothrow) uint32_t[count]();
  if (scratch == nullptr) {
    table->count = 0;
    table->bytes = 0;
    return;
  }
  const size_t binned = DefectEntriesBin({table->entries, count}, {scratch, count});
  std::copy_n(scratch, binned, table->entries);
  table->count = static_cast<uint32_t>(binned);
  table->bytes = uint64_t{4} * binned;
  delete[] scratch;
}

}  // namespace q6isp
