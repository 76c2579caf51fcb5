// The service's state and its histories: adding, looking up by time stamp and by index, and the
// overlay nodes that filters post.
#include "q6isp/service/ROIService/CROIService.h"

#include <algorithm>

#include "vrn/os/os.h"

namespace {

// Callers keep within these; a node or call outside them is refused rather than written past the
// tables (readers name display channels up to 6).
bool InRange(uint32_t kind, uint32_t channel) {
  // Both values index `rings` directly, so each method that takes a kind checks here before
  // touching a history.
  return kind < kROIIndexCount && channel < CROIService::kChannels;
}

}  // namespace

CROIService::CROIService(const char* name, CObject* parent, uint32_t capacity, uint32_t guard)
    : CObject(name, parent), lock(os::AcquireMutex()), drawLock(os::AcquireMutex()) {
  const uint32_t ringCapacity = capacity != 0 ? capacity : kDefaultCapacity;
  const uint32_t ringGuard = guard != 0 ? guard : kDefaultGuard;
  for (auto& kind : rings) {
    for (History*& ring : kind) ring = new History(ringCapacity, ringGuard);
  }
  // Set last, when every history exists. A service constructed later takes the pointer over.
  instance = this;
}

CROIService::~CROIService() {
  // The locks are given back before the histories are deleted, so no other call may be running or
  // still to come when the service is destroyed.
  os::ReturnMutex(lock);
  os::ReturnMutex(drawLock);
  for (auto& kind : rings) {
    for (History*& ring : kind) {
      delete ring;
      ring = nullptr;
    }
  }
  // Destroying an older service must not clear the pointer to a newer one.
  if (instance == this) instance = nullptr;
}

int CROIService::AddROI(_eROIIndex kind, const _sROIInfoNode& node) {
  if (!InRange(kind, node.historyChannel)) return -1;
  CScopedLock guard(lock);
  History& ring = *rings[kind][node.historyChannel];
  // Keeps time stamps strictly increasing within each history, which the binary search in
  // GetIndexByTs relies on. An equal stamp is refused too; an empty history takes any stamp.
  if (!ring.Empty() && node.timestamp <= ring.Newest().timestamp) return -1;
  ring.Append(node);
  return 0;
}

void CROIService::ResetROIByChannel(uint32_t channel) {
  if (channel >= kChannels) return;
  CScopedLock guard(lock);
  for (auto& kind : rings) kind[channel]->Reset();
}

// `index` is a running record number, not a slot. The lock is released between GetIndexByTs and
// this call, so a record found there may no longer be readable here; on -1 `node` is left
// untouched.
int CROIService::GetByIndex(_eROIIndex kind, uint64_t index, _sROIInfoNode& node, uint32_t channel,
                            bool checkChannel) {
  if (!InRange(kind, channel)) return -1;
  CScopedLock guard(lock);
  const History& ring = *rings[kind][channel];
  if (!ring.IsReadable(index)) return -1;
  const _sROIInfoNode& stored = ring.At(index);
  if (checkChannel && stored.channel != channel) return -1;
  node = stored;
  return 0;
}

// An exact match gives `lower` equal to `upper`; otherwise they are the neighbours on either side.
// Every -1 leaves the three outputs as they were.
int CROIService::GetIndexByTs(_eROIIndex kind, uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                              bool& flag, uint32_t channel) {
  if (!InRange(kind, channel)) return -1;
  CScopedLock guard(lock);
  const History& ring = *rings[kind][channel];
  if (ring.Empty()) return -1;
  const uint64_t oldest = ring.Oldest();
  const uint64_t newest = ring.WriteCount() - 1;
  const auto at = [&ring](uint64_t i) { return ring.At(i).timestamp; };
  const auto exact = [&](uint64_t i) {
    lower = upper = i;
    flag = false;
    return 0;
  };
  const auto latest = [&](uint64_t i) {
    lower = i;
    upper = 0;
    flag = true;
    return 0;
  };
  if (timestamp == 0) return exact(newest);
  if (at(oldest) == timestamp) return exact(oldest);
  if (ring.Readable() == 1) return at(oldest) < timestamp && flag ? latest(oldest) : -1;
  if (at(newest) == timestamp) return exact(newest);
  // Nothing older is held, and `flag` does not help here: it only permits a record older than the
  // time stamp.
  if (at(oldest) > timestamp) return -1;
  if (at(newest) < timestamp) return flag ? latest(newest) : -1;
  uint64_t lo = oldest;
  uint64_t hi = newest;
  // The stamp at `lo` is below the target and the one at `hi` above it, and the loop ends when
  // they are adjacent. For stamps 100, 200, 300, 400 at records 0 to 3 and target 250, `lo` moves
  // to 1, then `hi` to 2.
  while (hi - lo >= 2) {
    const uint64_t mid = (lo + hi) / 2;
    if (at(mid) == timestamp) return exact(mid);
    (at(mid) < timestamp ? lo : hi) = mid;
  }
  lower = lo;
  upper = hi;
  flag = false;
  return 0;
}

void CROIService::DisplaySetNode(uint32_t channel, eDisplayID display,
                                 const sROIDisplayNode& node) {
  if (display >= kDisplayCount || channel >= kChannels) return;
  CScopedLock guard(lock);
  // One slot per display and channel: a new node replaces the last, with no comparison of time
  // stamps.
  displayNodes[display][channel] = node;
}

void CROIService::DisplayEnable(eDisplayID display, bool enable) {
  if (display >= kDisplayCount) return;
  const uint32_t bit = uint32_t{1} << (8 + display);
  // Changes this display's bit alone, so display 2 touches 0x400 and the kind bits below bit 8
  // survive.
  overlayMask = enable ? overlayMask | bit : overlayMask & ~bit;
}

void CROIService::SaliencySetNode(uint32_t channel, const sROISaliencyNode& node) {
  if (channel >= kChannels) return;
  CScopedLock guard(lock);
  saliencyNodes[channel] = node;
}

void CROIService::SaliencyGetNode(uint32_t channel, sROISaliencyNode& node) {
  if (channel >= kChannels) {
    // A channel out of range still overwrites the caller's node, so it cannot keep an earlier
    // channel's data.
    node = {};
    return;
  }
  CScopedLock guard(lock);
  node = saliencyNodes[channel];
}
