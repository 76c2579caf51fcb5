// Copying and filling. The C library's small versions go byte by byte, and its fast ones need the
// MMU on; these move whole words and never make an unaligned access.
#include <cstddef>
#include <cstdint>

namespace {

using Word = uint64_t;

/// What one pair of load and store instructions moves.
struct Block {
  Word low;
  Word high;
};

template <typename Unit>
bool IsAligned(const void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer) % alignof(Unit) == 0;
}

class Copier {
 public:
  Copier(void* to, const void* from, size_t size)
      : to_(static_cast<std::byte*>(to)), from_(static_cast<const std::byte*>(from)), left_(size) {}

  /// Lowest address first, so the ranges may overlap if the destination is the lower one.
  [[gnu::always_inline]] void CopyUpward() {
    while (left_ != 0 && !IsAligned<Word>(to_)) CopyOne<std::byte>();
    CopyAll<Block>();
    CopyAll<uint32_t>();
    CopyAll<std::byte>();
  }

 private:
  template <typename Unit>
  [[gnu::always_inline]] void CopyOne() {
    const Unit unit = *reinterpret_cast<const Unit*>(from_);
    *reinterpret_cast<Unit*>(to_) = unit;
    to_ += sizeof(Unit);
    from_ += sizeof(Unit);
    left_ -= sizeof(Unit);
  }

  template <typename Unit>
  [[gnu::always_inline]] void CopyAll() {
    if (!IsAligned<Unit>(from_)) return;
    while (left_ >= sizeof(Unit)) CopyOne<Unit>();
  }

  std::byte* to_;
  const std::byte* from_;
  size_t left_;
};

}  // namespace

extern "C" void* memcpy(void* to, const void* from, size_t size) {
  Copier(to, from, size).CopyUpward();
  return to;
}

extern "C" void* memmove(void* to, const void* from, size_t size) {
  const uintptr_t distance = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
  if (distance >= size) return memcpy(to, from, size);
  while (size-- != 0) static_cast<std::byte*>(to)[size] = static_cast<const std::byte*>(from)[size];
  return to;
}

extern "C" void* memset(void* to, int value, size_t size) {
  const auto byte = static_cast<uint8_t>(value);
  const Word word = byte * (UINT64_MAX / UINT8_MAX);
  auto* next = static_cast<uint8_t*>(to);
  for (; size != 0 && !IsAligned<Block>(next); --size) *next++ = byte;
  for (; size >= sizeof(Block); size -= sizeof(Block), next += sizeof(Block)) {
    *reinterpret_cast<Block*>(next) = {word, word};
  }
  for (; size != 0; --size) *next++ = byte;
  return to;
}
