// Addressing in a run of 32-bit registers that holds one bit for each line, pin or FIFO.
#pragma once

#include <cstdint>

namespace kernel::wire {

inline constexpr uint32_t kBitsPerWord = 32;

/// The offset of word `index` of the array at `first`.
constexpr uint32_t WordAt(uint32_t first, uint32_t index) { return first + 4 * index; }
/// The offset of the word that holds `bit`, and that bit's mask within it.
constexpr uint32_t WordOfBit(uint32_t first, uint32_t bit) {
  return WordAt(first, bit / kBitsPerWord);
}
constexpr uint32_t MaskOfBit(uint32_t bit) { return uint32_t{1} << bit % kBitsPerWord; }

}  // namespace kernel::wire
