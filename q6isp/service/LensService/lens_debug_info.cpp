// The lens service's host debug block: a channel's Z records since the last report (the newest 32
// at most, each reported once) and channel 0's matched calibration.
#include <algorithm>
#include <cstddef>
#include <span>

#include "base/wire.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/service_lock.h"

void CLensService::GetLenServiceDebugInfo(void* buffer, size_t size, uint32_t channel) {
  if (buffer == nullptr || size < sLenServiceDebugInfo::kLeastSize) return;
  service_lock::ServiceGuard guard(lock_);
  using Info = sLenServiceDebugInfo;
  // The block lies where the host metadata's section directory puts it, on no particular
  // boundary: its fields are written as bytes.
  const std::span<std::byte> block(static_cast<std::byte*>(buffer), size);
  sChannelState& state = channels_[channel];
  const CHistoryRing<_sLenPositionZ>& history = *state.zHistory;
  const uint64_t written = history.WriteCount();
  uint64_t from = state.debugCursor;
  if (written > Info::kMostRecords) from = std::max<uint64_t>(from, written - Info::kMostRecords);
  uint16_t count = 0;
  for (uint64_t k = from; k < written; ++k) {
    if (!history.IsReadable(k)) continue;
    (void)base::Store(block, history.At(k),
                      offsetof(Info, records) + uint64_t{count++} * sizeof(_sLenPositionZ));
  }
  state.debugCursor = std::max(state.debugCursor, written);
  const sChannelState& first = channels_[0];
  (void)base::Store(block, Info::kVersion, offsetof(Info, version));
  (void)base::Store(block, count, offsetof(Info, recordCount));
  (void)base::Store(block, static_cast<uint16_t>(first.matched), offsetof(Info, matched));
  if (first.matched == 0) return;
  (void)base::Store(block, first.matchedItem.value.lensCoefficients,
                    offsetof(Info, lensCoefficients));
  (void)base::Store(block, first.matchedItem.value.gravityFactor, offsetof(Info, gravityFactor));
}
