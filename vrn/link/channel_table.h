// The table that describes the seven host channels, the same in every framework image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "vrn/wire/channel.h"

namespace vrn {

inline constexpr size_t kChannelCount = 7;

}  // namespace vrn

/// The bytes that the table and its rings need, wherever they start. Stores the channel count.
uint32_t ChannelTableSizeGet(uint32_t* count);

/// Memory for a table that the firmware provides itself, from the shared-memory heap.
[[nodiscard]] hal::Address ChannelTableAlloc(uint32_t size);

/// Writes the descriptors at `memory`, rounded up to 64, and answers that address; null if it is
/// not host memory. The rings are left to the ends that initiate on them.
[[nodiscard]] hal::Address ChannelTableCreate(hal::Address memory);

/// A channel's type as seen from one end.
vrn::wire::CChannelManagerType TypeAdjust(bool host, vrn::wire::CChannelManagerType type);
