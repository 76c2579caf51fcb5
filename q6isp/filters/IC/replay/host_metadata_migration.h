// Bringing a replayed or reprocessed host-metadata record to the filter's content and layout:
// the migration of older versions' fields, in place, and the move of another layout's sections
// to the filter's section table. Both trust nothing of the record: its counts, offsets and
// lengths are bounded by its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/IC/replay/host_record.h"

namespace q6isp::replay {

/// Older versions' fields brought to the current content, in place.
void HostMetadataUpdate(HostRecord& record);

/// Which sections the filter has and how large each is.
struct FilterSections {
  std::array<bool, kSections> present{};
  std::array<uint32_t, kSections> size{};
};

/// Moves the first `size` bytes' sections of another layout to the filter's table, in place:
/// false, with the record unchanged, when `size` exceeds the record or no scratch is left.
[[nodiscard]] bool HostMetadataOffsetAdjust(HostRecord& record, size_t size,
                                            const FilterSections& filter);

}  // namespace q6isp::replay
