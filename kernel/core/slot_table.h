// A growing table of pointers whose slots are reused, lowest first. The owner supplies the locking.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "kernel/core/heap.h"

namespace kernel {

template <typename T>
class SlotTable {
 public:
  /// Empty slots are null.
  std::span<T* const> slots() const { return {slots_, size_}; }
  T* At(size_t index) const { return index < size_ ? slots_[index] : nullptr; }

  std::optional<size_t> Find(const T* item) const {
    const auto found = std::ranges::find(slots(), item);
    if (found == slots().end()) return std::nullopt;
    return found - slots().begin();
  }

  /// The slot taken, or nothing when the table is full and cannot grow.
  [[nodiscard]] std::optional<size_t> Insert(T* item) {
    while (lowest_free_ < size_ && slots_[lowest_free_]) ++lowest_free_;
    if (lowest_free_ == size_ && !Reserve(size_ + kGrowth)) return std::nullopt;
    slots_[lowest_free_] = item;
    return lowest_free_++;
  }

  void Erase(size_t index) {
    slots_[index] = nullptr;
    lowest_free_ = std::min(lowest_free_, index);
  }

  [[nodiscard]] bool Reserve(size_t size) {
    if (size <= size_) return true;
    auto* const grown = static_cast<T**>(calloc(size, sizeof(T*)));
    if (!grown) return false;
    std::ranges::copy(slots(), grown);
    T** const old = std::exchange(slots_, grown);
    size_ = size;
    free(old);
    return true;
  }

 private:
  static constexpr size_t kGrowth = 8;

  T** slots_ = nullptr;
  size_t size_ = 0;
  size_t lowest_free_ = 0;  ///< No slot below it is free.
};

}  // namespace kernel
