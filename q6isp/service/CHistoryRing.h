// A fixed-capacity history of time-stamped entries, one writer and many readers without a lock,
// as the camera services keep them.
//
// Entry n lives in slot n mod capacity. `count` grows by one an append until capacity - 2 and
// stays there; only the newest `window` = capacity - guard - 1 entries are readable: index i may
// be read iff write count - min(count, window) <= i < write count. A reader that found index i
// readable may still read entry i while the writer appends up to `guard` more; the (guard + 1)-th
// append after that overwrites it. An append copies the entry before it moves the counters (a
// release store each, which readers load with acquire), so no reader sees an index whose slot is
// still being written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vrn/core/heap_array.h"

class CSharedMemory;

/// The counters of one history, for CHistoryRing and for the histories that a service holds
/// directly beside its own storage (the motion records, the lens XY records).
class HistoryCounters {
 public:
  static constexpr uint32_t kDefaultCapacity = 1024;
  static constexpr uint32_t kDefaultGuard = 20;

  /// Capacity 0 means kDefaultCapacity, guard 0 kDefaultGuard.
  HistoryCounters(uint32_t capacity, uint32_t guard)
      : capacity_(capacity != 0 ? capacity : kDefaultCapacity),
        window_(capacity_ - (guard != 0 ? guard : kDefaultGuard) - 1) {}
  HistoryCounters(const HistoryCounters&) = delete;
  HistoryCounters& operator=(const HistoryCounters&) = delete;

  uint32_t Capacity() const { return capacity_; }
  uint32_t Window() const { return window_; }
  /// The slot of `index`, readable or not.
  uint32_t SlotOf(uint64_t index) const { return static_cast<uint32_t>(index % capacity_); }
  /// Where the next append copies its entry.
  uint32_t NextSlot() const { return SlotOf(writeCount_.load(std::memory_order_relaxed)); }

  /// The writer, once the entry lies in NextSlot(): publishes it.
  void Published() {
    writeCount_.store(writeCount_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    const uint32_t held = count_.load(std::memory_order_relaxed);
    if (held < capacity_ - 2) count_.store(held + 1, std::memory_order_release);
  }
  /// Empties the history; the storage keeps its bytes.
  void Reset() {
    count_.store(0, std::memory_order_release);
    writeCount_.store(0, std::memory_order_release);
  }

  uint64_t WriteCount() const { return writeCount_.load(std::memory_order_acquire); }
  uint32_t Count() const { return count_.load(std::memory_order_acquire); }
  bool Empty() const { return Count() == 0; }
  /// Entries that may be read: min(count, window).
  uint32_t Readable() const {
    const uint32_t held = Count();
    return held < window_ ? held : window_;
  }
  /// The oldest readable index; the newest is WriteCount() - 1.
  uint64_t Oldest() const { return WriteCount() - Readable(); }
  bool IsReadable(uint64_t index) const {
    const uint64_t written = WriteCount();
    const uint32_t held = Count();
    return index >= written - (held < window_ ? held : window_) && index < written;
  }

 private:
  std::atomic<uint64_t> writeCount_{0};
  std::atomic<uint32_t> count_{0};
  uint32_t capacity_;
  uint32_t window_;
};

template <typename Entry>
class CHistoryRing {
 public:
  static constexpr uint32_t kDefaultCapacity = HistoryCounters::kDefaultCapacity;
  static constexpr uint32_t kDefaultGuard = HistoryCounters::kDefaultGuard;

  /// Storage from the framework heap, zeroed.
  CHistoryRing(uint32_t capacity, uint32_t guard) : counters_(capacity, guard) {
    storageBytes_ = static_cast<size_t>(counters_.Capacity()) * sizeof(Entry);
    storage_ = static_cast<Entry*>(vrn::AllocateOrStop(counters_.Capacity(), sizeof(Entry)));
  }
  /// Every ring of the services lies on the framework heap; none is made in shared memory.
  virtual ~CHistoryRing() { vrn::Deallocate(storage_); }
  CHistoryRing(const CHistoryRing&) = delete;
  CHistoryRing& operator=(const CHistoryRing&) = delete;

  void Append(const Entry& entry) {
    storage_[counters_.NextSlot()] = entry;
    counters_.Published();
  }
  /// Empties the history; the storage keeps its bytes.
  void Reset() { counters_.Reset(); }

  uint64_t WriteCount() const { return counters_.WriteCount(); }
  uint32_t Count() const { return counters_.Count(); }
  uint32_t Capacity() const { return counters_.Capacity(); }
  uint32_t Window() const { return counters_.Window(); }
  bool Empty() const { return counters_.Empty(); }
  uint32_t Readable() const { return counters_.Readable(); }
  uint64_t Oldest() const { return counters_.Oldest(); }
  bool IsReadable(uint64_t index) const { return counters_.IsReadable(index); }
  /// The slot of `index`, readable or not.
  const Entry& At(uint64_t index) const { return storage_[counters_.SlotOf(index)]; }
  const Entry& Newest() const { return At(WriteCount() - 1); }
  const HistoryCounters& Counters() const { return counters_; }

 private:
  Entry* storage_ = nullptr;
  HistoryCounters counters_;
  // Where a ring in host-shared memory would keep its block; the services' rings never are.
  uint8_t shared_ = 0;
  CSharedMemory* sharedMemory_ = nullptr;
  size_t storageBytes_ = 0;
};
