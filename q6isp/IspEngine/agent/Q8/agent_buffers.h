// What the worker agents share of buffers and pools: a buffer's metadata, which the flow carries
// in its plane 0, and the index of a cell taken from one of the engine client's pools.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/IspEngine/CPoolSecured.h"
#include "vrn/buffer/CBuffer.h"

namespace agent_buffers {

/// The valid bytes of a buffer's plane 0; empty for no buffer.
inline std::span<std::byte> MetadataOf(CBuffer* buffer) {
  if (buffer == nullptr) return {};
  const std::span<std::byte> data = buffer->DataGet(0);
  return data.first(std::min<size_t>(data.size(), buffer->PlaneGet(0).payload));
}

/// The index of `cell` in `pool`: its distance from the first item in item sizes.
inline uint32_t IndexIn(const CPoolSecured& pool, const void* cell) {
  const auto offset =
      static_cast<const std::byte*>(cell) - static_cast<const std::byte*>(pool.FirstItemGet());
  return static_cast<uint32_t>(static_cast<size_t>(offset) / pool.ItemSizeGet());
}

}  // namespace agent_buffers
