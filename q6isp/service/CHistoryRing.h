// A fixed-capacity history of time-stamped entries, one writer and many readers without a lock,
// as the camera services keep them.
//
// Entry n lives in slot n mod capacity. `count` grows by one an append until capacity - 2 and
// stays there; only the newest `window` = capacity - guard - 1 entries are readable, so a reader
// that found index i readable may still read entry i while the writer appends up to `guard` more.
// An append copies the entry before it moves the write count, so no reader sees an index whose
// slot is still being written. Storage comes from the framework heap (the services' histories
// never lie in shared memory).
#pragma once

#include <cstddef>
#include <cstdint>

template <typename Entry>
class CHistoryRing {
 public:
  static constexpr uint32_t kDefaultCapacity = 1024;
  static constexpr uint32_t kDefaultGuard = 20;

  /// Capacity 0 means kDefaultCapacity, guard 0 kDefaultGuard.
  CHistoryRing(uint32_t capacity, uint32_t guard)
      : capacity_(capacity != 0 ? capacity : kDefaultCapacity),
        window_(capacity_ - (guard != 0 ? guard : kDefaultGuard) - 1) {
    storage_ = new Entry[capacity_]{};
  }
  virtual ~CHistoryRing() { delete[] storage_; }
  CHistoryRing(const CHistoryRing&) = delete;
  CHistoryRing& operator=(const CHistoryRing&) = delete;

  void Append(const Entry& entry) {
    storage_[writeCount_ % capacity_] = entry;
    ++writeCount_;
    if (count_ < capacity_ - 2) ++count_;
  }
  /// Empties the history; the storage keeps its bytes.
  void Reset() {
    writeCount_ = 0;
    count_ = 0;
  }

  uint64_t WriteCount() const { return writeCount_; }
  uint32_t Count() const { return count_; }
  uint32_t Window() const { return window_; }
  bool Empty() const { return count_ == 0; }
  /// Entries that may be read: min(count, window).
  uint32_t Readable() const { return count_ < window_ ? count_ : window_; }
  /// The oldest readable index; the newest is WriteCount() - 1.
  uint64_t Oldest() const { return writeCount_ - Readable(); }
  bool IsReadable(uint64_t index) const { return index >= Oldest() && index < writeCount_; }
  /// The slot of `index`, readable or not.
  const Entry& At(uint64_t index) const { return storage_[index % capacity_]; }
  const Entry& Newest() const { return At(writeCount_ - 1); }

 private:
  Entry* storage_ = nullptr;
  uint64_t writeCount_ = 0;
  uint32_t count_ = 0;
  uint32_t capacity_;
  uint32_t window_;
};
