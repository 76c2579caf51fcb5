// Register-configuration tables: the constant register settings that bring a sensor from reset
// into a streaming mode. A table is an array of N sets; set k serves the modes whose register-set
// index is k, and the last set is the common initial set, sent before any mode set. A set is a
// flat array of (register, value) u16 pairs with a separate count; only the low byte of a value is
// sent, and a set carries no delays, markers or terminator. One pair array may serve several sets.
//
// Each family of sets has a configuration-version word: bytes 2, 1, 0 are the three numbers of the
// initialisation line's "Config FW Ver: %x.%x.%x", byte 3 is 0.
#pragma once

#include <cstddef>
#include <cstdint>

/// One register set of a table: `count` (register, value) pairs at `pairs`; 0 is an empty set.
struct sSensorRegCfgSet {
  const uint16_t* pairs;
  uint64_t count;
};
static_assert(sizeof(sSensorRegCfgSet) == 16 && offsetof(sSensorRegCfgSet, count) == 8);

/// The three numbers of a configuration-version word, in the order they are printed.
struct sSensorRegCfgVersion {
  uint32_t major;  ///< Byte 2.
  uint32_t minor;  ///< Byte 1.
  uint32_t patch;  ///< Byte 0.
};
constexpr sSensorRegCfgVersion RegCfgVersionOf(uint32_t word) {
  return {.major = (word >> 16) & 0xFF, .minor = (word >> 8) & 0xFF, .patch = word & 0xFF};
}
constexpr uint32_t RegCfgVersionWord(uint8_t major, uint8_t minor, uint8_t patch) {
  return uint32_t{major} << 16 | uint32_t{minor} << 8 | patch;
}

/// Pairs of a set built from a pair array: two u16 a pair.
template <size_t N>
constexpr sSensorRegCfgSet RegCfgSetOf(const uint16_t (&pairs)[N]) {
  static_assert(N % 2 == 0, "a set holds (register, value) pairs");
  return {.pairs = pairs, .count = N / 2};
}
/// The set at `index` of a table of `entries` sets, or null beyond the table.
constexpr const sSensorRegCfgSet* RegCfgSetAt(const sSensorRegCfgSet* table, size_t entries,
                                              size_t index) {
  return index < entries ? &table[index] : nullptr;
}
