// A counted free list of equal items, each aligned as asked, carved from one zeroed block. The
// engine hands shared indices and slot cells out of it; the counter goes down on every Get that
// found an item and up on every Return that the list took, so it shows how many are out (as a
// negative number) at a glance in a dump.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CFifo.h"

class CPoolSecured : public CFifo {
 public:
  /// `alignment` must be a power of two; the item size is rounded up to a multiple of it.
  CPoolSecured(size_t count, size_t itemSize, size_t alignment);
  ~CPoolSecured() override;

  /// The oldest free item; null when none is left.
  [[nodiscard]] void* Get();
  /// 0 when the item went back on the list.
  int Return(void* item);

  int32_t CounterGet() const { return counter_; }
  size_t CapacityGet() const { return capacity_; }
  size_t ItemSizeGet() const { return itemSize_; }
  /// The first item: an item's index is its distance from it in item sizes.
  void* FirstItemGet() const { return first_; }

 private:
  void* block_ = nullptr;
  void* first_ = nullptr;
  size_t capacity_;
  size_t itemSize_;
  int32_t counter_ = 0;
};
