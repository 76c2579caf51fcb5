// The pointer containers.
#include "vrn/core/CFifo.h"

#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CIndexPool";

size_t RoundUp(size_t value, size_t unit) {
  return unit <= 1 ? value : base::DivideRoundingUp(value, unit) * unit;
}

}  // namespace

void*& CFifo::At(size_t index) const {
  const size_t position = head_ + index;
  return cells_[position < cells_.size() ? position : position - cells_.size()];
}

int CFifo::Put(const void* value) {
  if (IsFull()) return -1;
  At(count_++) = const_cast<void*>(value);
  return 0;
}

void* CFifo::Get() { return Remove(0); }

void* CFifo::PeekByIndex(size_t index) const { return index < count_ ? At(index) : nullptr; }

void* CFifo::Remove(size_t index) {
  if (index >= count_) return nullptr;
  void* value = At(index);
  for (; index > 0; --index) At(index) = At(index - 1);
  head_ = head_ + 1 == cells_.size() ? 0 : head_ + 1;
  --count_;
  return value;
}

// Blocks hold records with pointers in them, so each is word-aligned at least.
CPool::CPool(int count, size_t block_size, size_t alignment)
    : stride_(RoundUp(block_size, std::max(alignment, alignof(void*)))),
      free_(count),
      storage_(count * stride_ + alignment) {
  const auto start = reinterpret_cast<uintptr_t>(storage_.data());
  std::byte* block = storage_.data() + (RoundUp(start, alignment) - start);
  for (; !free_.IsFull(); block += stride_) free_.Put(block);
}

CIndexPool::CIndexPool(size_t capacity) : free_(capacity) { Reset(); }

int CIndexPool::DbgLevelGet() const { return vrn::kErrorLevel; }

// Index i is stored as i + 1, so that an empty FIFO's null reads as invalidIndex.
int CIndexPool::PutIndex(size_t index) { return free_.Put(reinterpret_cast<void*>(index + 1)); }

size_t CIndexPool::Get() { return reinterpret_cast<uintptr_t>(free_.Get()) - 1; }

int CIndexPool::Return(size_t index) {
  if (index == invalidIndex) {
    VRN_ERROR("Invalid Index");
    return -1;
  }
  if (index >= free_.CapacityGet()) {
    VRN_ERROR("index exceed the entries range : %zu %zu", index, free_.CapacityGet());
    return -1;
  }
  return PutIndex(index);
}

void CIndexPool::Reset() {
  free_.Flush();
  for (size_t index = 0; index < free_.CapacityGet(); ++index) PutIndex(index);
}
