// Tied cost matrices that the vision test image and its scenario draw alike from a seed, and a
// digest of the assignments `bmMunkres` gives them, so that the image's results on either core
// can be held against the same routine built for the scenario's own processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"

namespace tk_munkres {

inline constexpr uint32_t kMatrices = 625;
inline constexpr uint32_t kLargestOrder = 8;

/// FNV-1a over the rows of every column, the search's steps and the status of each matrix of
/// order 1 to 8 (in turn) with costs in quarters from 0 to 2.
inline uint64_t Digest(uint32_t seed) {
  // Static: the image runs this on the debug agent's task, whose stack is small.
  static float cost[kLargestOrder * kLargestOrder];
  static uint8_t work[bmMunkresWorkSize(kLargestOrder)];
  static uint32_t assignment[kLargestOrder];
  uint32_t state = seed * 2'654'435'761u + 1;
  uint64_t digest = 14'695'981'039'346'656'037ull;
  const auto fold = [&digest](uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) {
      digest = (digest ^ ((value >> (8 * byte)) & 0xFF)) * 1'099'511'628'211ull;
    }
  };
  for (uint32_t matrix = 0; matrix < kMatrices; ++matrix) {
    const uint32_t n = 1 + matrix % kLargestOrder;
    for (uint32_t cell = 0; cell < n * n; ++cell) {
      state = state * 1'664'525u + 1'013'904'223u;
      cost[cell] = static_cast<float>((state >> 24) % 9) * 0.25f;
    }
    uint32_t steps = 0;
    const int status = bmMunkres(cost, n, work, sizeof work, assignment, n, &steps);
    fold(static_cast<uint32_t>(status));
    fold(steps);
    for (uint32_t column = 0; column < n; ++column) fold(assignment[column]);
  }
  return digest;
}

}  // namespace tk_munkres
