// Seeded mutations of valid traffic: words, byte strings and lengths, bent the ways that a faulty
// or hostile host bends them. Every choice comes from the one generator, so a seed gives one
// sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace rig {

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : random_(seed) {}

  /// 0 to `count` - 1; 0 for a count of 0.
  uint64_t Below(uint64_t count);
  bool OneIn(uint64_t count) { return Below(count) == 0; }
  template <typename T>
  const T& Pick(std::span<const T> choices) {
    return choices[Below(choices.size())];
  }

  /// A value that code gets wrong: 0, 1, all ones, a sign bit, a power of two, or one near them.
  uint64_t Interesting(unsigned width);
  /// `word` with some of its low `width` bits changed: flipped bits, a field set to an
  /// interesting value, a small step, or all of them random.
  uint64_t MutateWord(uint64_t word, unsigned width = 64);
  /// A length near `length`, or far from it.
  uint64_t MutateLength(uint64_t length);
  /// An address near `address` (either side of a buffer of `size` bytes), or anywhere.
  uint64_t MutateAddress(uint64_t address, uint64_t size);
  /// Changes `bytes` in place in one to four steps, keeping it within `most` bytes.
  void MutateBytes(std::vector<std::byte>& bytes, size_t most);

 private:
  void MutateOnce(std::vector<std::byte>& bytes, size_t most);

  std::mt19937_64 random_;
};

}  // namespace rig
