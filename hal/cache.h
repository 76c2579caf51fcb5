// Cache and TLB maintenance. Each call ends with the barriers that complete it. Natively memory is
// coherent and the cache calls do nothing, but a stale translation stays until it is invalidated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"

namespace hal {

enum class CacheOperation : uint8_t {
  kClean,
  kInvalidate,
  kCleanInvalidate,
  /// Far enough for instruction fetch to see it. By range only.
  kCleanToUnification,
};

/// Works on every data-cache line that the range touches.
void MaintainDataCache(CacheOperation operation, Address start, size_t length);
void MaintainDataCache(CacheOperation operation, const void* start, size_t length);

/// Works by set and way on every level up to the point of coherency.
void MaintainWholeDataCache(CacheOperation operation);

void InvalidateInstructionCache();

/// Forgets every translation.
void InvalidateTlb();
/// Forgets the translation of one page, in all address spaces.
void InvalidateTlb(Address page);

}  // namespace hal
