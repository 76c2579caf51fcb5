// The statistics ring: 40-byte records placed by type, and the rule that decides when the host is
// interrupted for them: when fewer than 64 entries are free, once per value of its read index.
#include <algorithm>
#include <atomic>
#include <iterator>

#include "gpufw/access.h"
#include "gpufw/report.h"
#include "gpufw/ring_lock.h"

namespace gpufw {
namespace {

constexpr uint32_t kRereads = 6;
// Stands for no read index notified yet.
constexpr uint32_t kNoIndex = 256;

/// Where a record type's values go, in argument order: byte offset and width.
struct Placement {
  // Counted from the start of the record. The type fills bytes 0 to 3, so values start at 4.
  uint8_t offset;
  uint8_t width;
};
struct Layout {
  uint8_t count;
  Placement values[6];
};

// The fifth argument is the wide one and lands at offset 4, ahead of the four narrow values.
constexpr Layout kFourThenWide{5, {{12, 4}, {16, 4}, {20, 4}, {24, 4}, {4, 8}}};
// Indexed by record type, so the order of the rows matters.
constexpr Layout kLayouts[] = {
    {1, {{28, 8}}},                                             // 0
    kFourThenWide,                                              // 1
    {1, {{4, 8}}},                                              // 2
    {1, {{4, 8}}},                                              // 3
    kFourThenWide,                                              // 4
    {1, {{24, 4}}},                                             // 5
    {2, {{20, 4}, {24, 4}}},                                    // 6
    {2, {{20, 4}, {24, 4}}},                                    // 7
    {2, {{20, 4}, {24, 4}}},                                    // 8
    {6, {{4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 4}, {24, 4}}},  // 9
    {4, {{12, 4}, {16, 4}, {20, 4}, {24, 4}}},                  // 10
    kFourThenWide,                                              // 11
    {2, {{12, 4}, {4, 8}}},                                     // 12
    {4, {{12, 4}, {16, 4}, {20, 4}, {24, 4}}},                  // 13
};

struct StatsState {
  bool warned = false;
  uint32_t notified_read = kNoIndex;
};
constinit StatsState stats_state;

// An unknown type gets only its type word. Values beyond the layout's count are dropped, and bytes
// that are not written keep what an earlier record left in this entry.
void Place(std::span<std::byte, 40> entry, uint32_t type, std::initializer_list<uint64_t> values) {
  (void)base::Store(std::span<std::byte>(entry), base::Le<uint32_t>(type));
  if (type >= std::size(kLayouts)) return;
  const Layout& layout = kLayouts[type];
  size_t i = 0;
  for (const uint64_t value : values) {
    if (i == layout.count) break;
    const Placement place = layout.values[i++];
    if (place.width == 8) {
      (void)base::Store(std::span<std::byte>(entry), base::Le<uint64_t>(value), place.offset);
    } else {
      (void)base::Store(std::span<std::byte>(entry),
                        base::Le<uint32_t>(static_cast<uint32_t>(value)), place.offset);
    }
  }
}

/// Waits briefly for room; false when the ring is still full.
bool HasRoom(const wire::GfxRingIndices& indices, uint32_t next) {
  // The ring is full when the next write index would reach the read index, so one entry always
  // stays unused. The host is notified, then the index is reread at most six times without
  // sleeping, as the caller may have interrupts masked.
  if (base::ReadOnce(indices.read) == next) {
    OrvNotifyHost();
    // Logged once only, since nothing sets the flag back.
    if (!stats_state.warned) {
      orvLog(
          "WARNING: Waiting for space to add statistics! Consider resizing buffer or adjust "
          "interrupt heuristics");
      stats_state.warned = true;
    }
    for (uint32_t i = 0; i < kRereads; ++i) {
      if (base::ReadOnce(indices.read) != next) break;
    }
  }
  return base::ReadOnce(indices.read) != next;
}

}  // namespace

// Drops the record without telling the caller when the root record, the lock, the ring memory or
// room is missing. The lock covers everything from reading the write index to deciding on the
// notification.
void OrvStatsAdd(uint32_t type, std::initializer_list<uint64_t> values) {
  if (orvHost.root == nullptr) return;
  RingLockHold hold;
  if (!hold.taken()) return;
  auto* indices = HostRecord<wire::GfxRingIndices>(orvHost.root->statistics.indices);
  const auto entries = HostBytes(orvHost.root->statistics.entries, wire::kRingEntries * 40);
  if (indices == nullptr || !entries) return;
  const uint32_t write = wire::RingIndex(base::ReadOnce(indices->write));
  const uint32_t next = wire::RingNext(write);
  if (!HasRoom(*indices, next)) return;
  Place(entries->subspan(write * 40).first<40>(), type, values);
  // The entry must be visible before the index that publishes it, or the host could read a
  // half-written record.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  base::WriteOnce(indices->write, next);

  const uint32_t read = base::ReadOnce(indices->read);
  // Tests whether the distance from `next` to `read`, modulo 256, is at least 64. Read 10 and next
  // 200 give 66, so there is room; next 210 gives 56, so there is not.
  const bool room = ((read - next) & 0xC0) != 0;
  // A type 1 record whose fourth value is zero asks for a notification even when there is room.
  const bool asks = type == 1 && values.size() >= 4 && values.begin()[3] == 0;
  if (room && !asks) {
    // Forgetting the index lets the next shortage notify again, even at the same read index.
    stats_state.notified_read = kNoIndex;
    return;
  }
  // The host has not moved since the last notification, so another would tell it nothing new.
  if (read == stats_state.notified_read) return;
  stats_state.notified_read = read;
  OrvNotifyHost();
}

}  // namespace gpufw
