// Addressing in a run of 32-bit registers that holds one bit for each line, pin or FIFO.
#pragma once

#include <cstdint>
#include <optional>

namespace kernel::wire {

inline constexpr uint32_t kBitsPerWord = 32;

/// The offset of word `index` of the array at `first`.
constexpr uint32_t WordAt(uint32_t first, uint32_t index) { return first + 4 * index; }
/// Which of the `count` words at `first` lies at `offset`, if any.
constexpr std::optional<uint32_t> WordIndex(uint64_t offset, uint32_t first, uint32_t count) {
  if (offset < first || offset >= WordAt(first, count)) return std::nullopt;
  return (offset - first) / 4;
}
/// The offset of the word that holds `bit`, and that bit's mask within it.
constexpr uint32_t WordOfBit(uint32_t first, uint32_t bit) {
  return WordAt(first, bit / kBitsPerWord);
}
constexpr uint32_t MaskOfBit(uint32_t bit) { return uint32_t{1} << bit % kBitsPerWord; }

}  // namespace kernel::wire
