// A first-in, first-out queue of fixed capacity. It has no lock of its own.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace base {

template <typename T, size_t kCapacity>
class Ring {
 public:
  static constexpr size_t capacity() { return kCapacity; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr bool full() const { return size_ == kCapacity; }

  /// Index 0 is the oldest item. These need the item to exist.
  constexpr T& operator[](size_t index) { return items_[(oldest_ + index) % kCapacity]; }
  constexpr const T& operator[](size_t index) const {
    return items_[(oldest_ + index) % kCapacity];
  }
  constexpr T& front() { return (*this)[0]; }
  constexpr const T& front() const { return (*this)[0]; }
  constexpr T& back() { return (*this)[size_ - 1]; }
  constexpr const T& back() const { return (*this)[size_ - 1]; }

  /// False when the ring is full.
  [[nodiscard]] constexpr bool Push(const T& item) {
    if (full()) return false;
    (*this)[size_++] = item;
    return true;
  }

  /// Drops the oldest item when the ring is full.
  constexpr void PushOverwriting(const T& item) {
    if (full()) DropOldest();
    (*this)[size_++] = item;
  }

  constexpr std::optional<T> Pop() {
    if (empty()) return std::nullopt;
    const T item = front();
    DropOldest();
    return item;
  }

  constexpr void Clear() { oldest_ = size_ = 0; }

 private:
  constexpr void DropOldest() {
    oldest_ = (oldest_ + 1) % kCapacity;
    --size_;
  }

  std::array<T, kCapacity> items_{};
  size_t oldest_ = 0;
  size_t size_ = 0;
};

}  // namespace base
