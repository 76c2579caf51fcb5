// The lens service's host debug block: a channel's Z records since the last report (the newest 32
// at most, each reported once) and channel 0's matched calibration.
#include <algorithm>
#include <cstring>

#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/service_lock.h"

void CLensService::GetLenServiceDebugInfo(void* buffer, size_t size, uint32_t channel) {
  if (buffer == nullptr || size < sLenServiceDebugInfo::kLeastSize) return;
  service_lock::ServiceGuard guard(lock_);
  auto* info = static_cast<sLenServiceDebugInfo*>(buffer);
  sChannelState& state = channels_[channel];
  const CHistoryRing<_sLenPositionZ>& history = *state.zHistory;
  const uint64_t written = history.WriteCount();
  uint64_t from = state.debugCursor;
  if (written > sLenServiceDebugInfo::kMostRecords) {
    from = std::max<uint64_t>(from, written - sLenServiceDebugInfo::kMostRecords);
  }
  uint16_t count = 0;
  for (uint64_t k = from; k < written; ++k) {
    if (!history.IsReadable(k)) continue;
    std::memcpy(&info->records[count++], &history.At(k), sizeof(_sLenPositionZ));
  }
  state.debugCursor = std::max(state.debugCursor, written);
  info->version = sLenServiceDebugInfo::kVersion;
  info->recordCount = count;
  const sChannelState& first = channels_[0];
  info->matched = static_cast<uint16_t>(first.matched);
  if (first.matched == 0) return;
  std::memcpy(info->lensCoefficients, first.matchedItem.value.lensCoefficients,
              sizeof(info->lensCoefficients));
  info->gravityFactor = first.matchedItem.value.gravityFactor;
}
