// The sample areas of a front-end statistics record.
#include "q6isp/filters/Algorithm/fe_cell_statistics.h"

#include "base/wire.h"
#include "hal/memory.h"

namespace q6isp {

// Selects one of the record's two sample areas and returns it as a view of 16-bit samples,
// resolving an absolute address for reading or slicing the record itself. Area 0 picks the first
// set of fields and any other number the second.
std::optional<std::span<const uint16_t>> CellSamples(const sFECellStatistics& stats,
                                                     std::span<const std::byte> record, int area) {
  const uint64_t address = area == 0 ? stats.area0Address : stats.area1Address;
  const uint32_t offset = area == 0 ? stats.area0Offset : stats.area1Offset;
  const uint32_t size = area == 0 ? stats.area0Size : stats.area1Size;
  std::span<const std::byte> bytes;
  if (address != 0) {
    const auto resolved = hal::Resolve(hal::Address(address), size, hal::Access::kRead);
    if (!resolved) return std::nullopt;
    bytes = *resolved;
  } else {
    const auto inside = base::Slice(record, offset, size);
    if (!inside) return std::nullopt;
    bytes = *inside;
  }
  // A uint16_t read through an odd address is undefined, so such an area is refused.
  if (reinterpret_cast<uintptr_t>(bytes.data()) % alignof(uint16_t) != 0) return std::nullopt;
  // Division drops an odd last byte: 7 bytes give 3 samples.
  return std::span(reinterpret_cast<const uint16_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace q6isp
