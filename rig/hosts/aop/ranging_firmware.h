// The ranging chip's firmware as the host's driver hands it to the hub: random segments in host
// memory, and the download command's records that name them.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "rig/hosts/kernel/kernel_host.h"

namespace rig {

/// One segment: the bytes of an element and the count of elements.
using RangingSegmentShape = std::pair<uint32_t, uint32_t>;

/// Three segments of 1,024, 512 and 256 bytes in words.
inline constexpr RangingSegmentShape kRangingSegments[] = {{4, 256}, {4, 128}, {4, 64}};

struct RangingFirmware {
  std::vector<std::byte> records;              ///< The download command's input.
  std::vector<std::vector<std::byte>> images;  ///< What each segment holds, in order.
};

/// Allocates and fills each segment from a generator of `seed`, in order; each record's boot
/// argument is the segment's length in words.
RangingFirmware PlaceRangingFirmware(
    KernelHost& host, uint32_t seed,
    std::span<const RangingSegmentShape> shapes = kRangingSegments);

}  // namespace rig
