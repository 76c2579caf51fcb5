#include "rig/fuzz/mutator.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rig {
namespace {

uint64_t LowMask(unsigned width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

}  // namespace

uint64_t Mutator::Below(uint64_t count) {
  return count == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, count - 1)(random_);
}

uint64_t Mutator::Interesting(unsigned width) {
  const uint64_t mask = LowMask(width);
  const unsigned bit = static_cast<unsigned>(Below(width));
  switch (Below(6)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return mask;
    case 3:
      return (1ull << (width - 1)) & mask;
    case 4:
      return (1ull << bit) & mask;
    default:
      return ((1ull << bit) + Below(3) - 1) & mask;
  }
}

uint64_t Mutator::MutateWord(uint64_t word, unsigned width) {
  const uint64_t mask = LowMask(width);
  switch (Below(5)) {
    case 0: {  // A few flipped bits.
      const uint64_t flips = 1 + Below(3);
      for (uint64_t i = 0; i < flips; ++i) word ^= 1ull << Below(width);
      return word;
    }
    case 1: {  // A field of 1 to 32 bits set to an interesting value.
      const unsigned field = 1 + static_cast<unsigned>(Below(std::min(32u, width)));
      const unsigned shift = static_cast<unsigned>(Below(width - field + 1));
      const uint64_t field_mask = LowMask(field) << shift;
      return (word & ~field_mask) | ((Interesting(field) << shift) & field_mask);
    }
    case 2:  // A small step.
      return (word & ~mask) | ((word + Below(17) - 8) & mask);
    case 3: {  // A byte replaced.
      const uint64_t byte_mask = (0xFFull << 8 * Below((width + 7) / 8)) & mask;
      return (word & ~byte_mask) | (random_() & byte_mask);
    }
    default:
      return (word & ~mask) | (random_() & mask);
  }
}

uint64_t Mutator::MutateLength(uint64_t length) {
  switch (Below(4)) {
    case 0:
      return length + Below(9) - 4;
    case 1:
      return Interesting(32);
    case 2:
      return length * 2 + Below(2);
    default:
      return Below(length + 1);
  }
}

uint64_t Mutator::MutateAddress(uint64_t address, uint64_t size) {
  switch (Below(5)) {
    case 0:
      return address - 1 - Below(64);
    case 1:
      return address + size - Below(8);
    case 2:
      return address + Below(size + 1);
    case 3:
      return MutateWord(address);
    default:
      return Interesting(64);
  }
}

void Mutator::MutateBytes(std::vector<std::byte>& bytes, size_t most) {
  const uint64_t steps = 1 + Below(4);
  for (uint64_t i = 0; i < steps; ++i) MutateOnce(bytes, most);
}

void Mutator::MutateOnce(std::vector<std::byte>& bytes, size_t most) {
  const size_t at = Below(bytes.size());
  switch (bytes.empty() ? 5 : Below(7)) {
    case 0:  // A flipped bit.
      bytes[at] ^= std::byte{static_cast<uint8_t>(1u << Below(8))};
      break;
    case 1:  // A random byte.
      bytes[at] = std::byte{static_cast<uint8_t>(random_())};
      break;
    case 2: {  // A word of 2 or 4 bytes set to an interesting value: lengths and counts.
      const size_t width = OneIn(2) ? 2 : 4;
      if (at + width > bytes.size()) break;
      const uint64_t value = Interesting(8 * static_cast<unsigned>(width));
      std::memcpy(bytes.data() + at, &value, width);
      break;
    }
    case 3: {  // A 2- or 4-byte word stepped by a little.
      const size_t width = OneIn(2) ? 2 : 4;
      if (at + width > bytes.size()) break;
      uint32_t value = 0;
      std::memcpy(&value, bytes.data() + at, width);
      value += static_cast<uint32_t>(Below(9)) - 4;
      std::memcpy(bytes.data() + at, &value, width);
      break;
    }
    case 4:  // Cut short.
      bytes.resize(at);
      break;
    case 5: {  // Grown, by random bytes.
      const size_t grown = std::min(most, bytes.size() + 1 + Below(32));
      while (bytes.size() < grown) bytes.push_back(std::byte{static_cast<uint8_t>(random_())});
      break;
    }
    default: {  // A stretch copied over another place.
      const size_t from = Below(bytes.size());
      const size_t length = std::min(Below(16) + 1, bytes.size() - std::max(from, at));
      std::memmove(bytes.data() + at, bytes.data() + from, length);
    }
  }
}

}  // namespace rig
