// The control maths' steps and their scenario share these: seeded test vectors and a hash of
// float bits.
#pragma once

#include <bit>
#include <cstdint>

#include "q6isp/tests/drivers/drv_steps.h"

namespace cm_test {

/// Floats in (−64, 64) with 23 random fraction bits.
inline void Fill(uint64_t seed, float* to, int count) {
  drv_test::SeededBytes bytes(seed);
  for (int i = 0; i < count; ++i) {
    const uint32_t fraction = static_cast<uint32_t>(bytes.Next()) & 0x7FFFFF;
    const float unit = std::bit_cast<float>(0x3F800000u | fraction) - 1.0f;  // [0, 1)
    to[i] = (unit - 0.5f) * 128.0f;
  }
}

/// FNV-1a over the bits.
inline uint64_t Hash(const float* values, int count) {
  uint64_t h = 0xCBF29CE484222325;
  for (int i = 0; i < count; ++i) {
    h = (h ^ std::bit_cast<uint32_t>(values[i])) * 0x100000001B3;
  }
  return h;
}

}  // namespace cm_test
