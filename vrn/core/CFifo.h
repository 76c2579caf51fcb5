// Bounded containers of pointers, which allocate only when constructed and never lock. Null is
// their answer for "empty", so it is never stored.
#pragma once

#include <cstddef>

#include "vrn/core/heap_array.h"

class CFifo {
 public:
  explicit CFifo(size_t capacity) : cells_(capacity) {}
  virtual ~CFifo() = default;

  /// 0, or -1 when full.
  int Put(const void* value);
  /// Removes the oldest value.
  void* Get();
  /// 0 is the oldest; null when there are fewer.
  void* PeekByIndex(size_t index) const;
  void Flush() { count_ = 0; }

  size_t CountGet() const { return count_; }
  size_t CapacityGet() const { return cells_.size(); }
  bool IsEmpty() const { return count_ == 0; }
  bool IsFull() const { return count_ == cells_.size(); }

 protected:
  void* Remove(size_t index);

 private:
  void*& At(size_t index) const;

  vrn::HeapArray<void*> cells_;
  size_t head_ = 0;
  size_t count_ = 0;
};

/// A CFifo from which any position can be removed.
class CList : public CFifo {
 public:
  using CFifo::CFifo;
  /// The removed value; null when there are fewer.
  void* RemoveByIndex(size_t index) { return Remove(index); }
};

/// Equal blocks, zeroed once at construction and handed out in the order they came back.
class CPool {
 public:
  /// Blocks are 8-byte aligned at least.
  CPool(int count, size_t block_size, size_t alignment);

  /// Null when none is free.
  [[nodiscard]] void* Get() { return free_.Get(); }
  /// 0, or -1 when all blocks are free already.
  int Return(const void* block) { return free_.Put(block); }

  size_t BlockSizeGet() const { return stride_; }
  size_t AvailableGet() const { return free_.CountGet(); }
  size_t InUseGet() const { return free_.CapacityGet() - free_.CountGet(); }

 private:
  size_t stride_;
  CFifo free_;
  vrn::HeapArray<std::byte> storage_;
};

/// The indices 0 to capacity - 1, handed out in the order they came back.
class CIndexPool {
 public:
  static constexpr size_t invalidIndex = static_cast<size_t>(-1);

  explicit CIndexPool(size_t capacity);

  /// invalidIndex when none is free.
  [[nodiscard]] size_t Get();
  /// 0, or -1 for an index that cannot have come from here.
  int Return(size_t index);
  /// Frees all indices, those that are still held too.
  void Reset();

  size_t InUseGet() const { return free_.CapacityGet() - free_.CountGet(); }
  int DbgLevelGet() const;

 private:
  int PutIndex(size_t index);

  CFifo free_;
};
