// Decompositions that the test image and its scenario make alike from a seed, so that the image's
// results on either core can be held against the same routine built for the scenario's own
// processor: both must give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/filters/neighbour_services.h"

namespace cl_svd {

/// Matrices of every order from 1 to 9, and a third of them with their last three columns zero,
/// as the surface fit hands them over.
inline constexpr int kMatrices = 90;
inline constexpr long kMaxOrder = 9;

/// FNV-1a over every value the routine wrote and its answer, matrix after matrix.
inline uint64_t Digest(uint32_t seed) {
  uint32_t state = seed * 2'654'435'761u + 1;
  const auto next = [&] {
    state = state * 1'664'525u + 1'013'904'223u;
    return static_cast<double>(static_cast<int32_t>(state >> 8) - (1 << 23)) * 0x1p-23;
  };
  uint64_t hash = 14'695'981'039'346'656'037u;
  const auto mix = [&](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1'099'511'628'211u;
  };
  // Static: the image runs this on the debug agent's task, whose stack is small.
  static double a[kMaxOrder * kMaxOrder], u[kMaxOrder * kMaxOrder], s[kMaxOrder],
      v[kMaxOrder * kMaxOrder];
  for (int k = 0; k < kMatrices; ++k) {
    const long n = 1 + k % kMaxOrder;
    const long zeroFrom = k % 3 == 2 && n > 3 ? n - 3 : n;
    for (long c = 0; c < n; ++c) {
      for (long r = 0; r < n; ++r) a[r + c * n] = c < zeroFrom ? next() : 0.0;
    }
    const long status = svd_os(n, a, u, s, v);
    mix(&status, sizeof status);
    mix(a, sizeof(double) * static_cast<size_t>(n * n));
    mix(u, sizeof(double) * static_cast<size_t>(n * n));
    mix(s, sizeof(double) * static_cast<size_t>(n));
    mix(v, sizeof(double) * static_cast<size_t>(n * n));
  }
  return hash;
}

}  // namespace cl_svd
