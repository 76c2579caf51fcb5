// Inputs of the vision kernels that the test image and its scenario make alike from a seed, so
// that the image's results on either core can be held against the same kernels built for the
// scenario's own processor: both must give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace vs_kernels {

inline constexpr size_t kResultBytes = 4096;

class Draw {
 public:
  explicit Draw(uint32_t seed) : state_(seed * 2'654'435'761u + 1) {}
  /// Uniform in [-1, 1), from the top 24 bits of a linear congruential sequence.
  float Next() {
    state_ = state_ * 1'664'525u + 1'013'904'223u;
    return static_cast<float>(static_cast<int32_t>(state_ >> 8) - (1 << 23)) * 0x1p-23f;
  }

 private:
  uint32_t state_;
};

/// Runs every kernel on inputs drawn from `seed` and writes their results one after another.
inline void Run(uint32_t seed, std::span<std::byte> out) {
  Draw draw(seed);
  size_t at = 0;
  const auto put = [&](const void* data, size_t bytes) {
    if (at + bytes <= out.size()) std::memcpy(out.data() + at, data, bytes);
    at += bytes;
  };
  // The distance on both paths.
  // Static: the image runs this on the debug agent's task, whose stack is small.
  static float a[37], b[37], c[37], d[37], e[37];
  for (size_t i = 0; i < 37; ++i) {
    a[i] = 1e3f * draw.Next();
    b[i] = 1e3f * draw.Next();
    c[i] = 1e3f * draw.Next();
    d[i] = 1e3f * draw.Next();
  }
  zvec_vpythg(a, 1, b, 1, c, 1, d, 1, e, 1, 37);
  put(e, sizeof e);
  zvec_vpythg(a, 2, b, 2, c, 2, d, 2, e, 1, 18);
  put(e, 18 * sizeof(float));
  // The dot product.
  const float dot = bmVectorDotCore(a, b, 37);
  put(&dot, sizeof dot);
  // The packed product: 7 × 13 over k = 29.
  static float pa[7 * 29], pb[29 * 13], pc[7 * 13];
  for (float& x : pa) x = draw.Next();
  for (float& x : pb) x = draw.Next();
  for (float& x : pc) x = draw.Next();
  blaslite_lstm_sgemm_arm64(7, 13, 29, pb, pa, pc);
  put(pc, sizeof pc);
  // The solve and the eigenpair of M = BᵀB + n·I, order 16.
  constexpr int n = 16;
  static float m[n * n], bm[n * n];
  for (float& x : bm) x = draw.Next();
  for (int r = 0; r < n; ++r) {
    for (int col = 0; col < n; ++col) {
      float sum = r == col ? static_cast<float>(n) : 0.0f;
      for (int k = 0; k < n; ++k) sum += bm[k + r * n] * bm[k + col * n];
      m[r + col * n] = sum;
    }
  }
  static float s[n * n], rhs[n * 3];
  std::memcpy(s, m, sizeof m);
  for (float& x : rhs) x = draw.Next();
  const int info = lapacklite_positive_definite_solve(n, 3, s, rhs);
  put(&info, sizeof info);
  put(rhs, sizeof rhs);
  float w = 0, z[n];
  const int eigen = lapacklite_positive_definite_minimum_eigenvalue_vector(n, m, &w, z, 0.0f);
  put(&eigen, sizeof eigen);
  put(&w, sizeof w);
  put(z, sizeof z);
  // The index sort.
  static int64_t index[50];
  static float keys[50];
  for (int i = 0; i < 50; ++i) {
    keys[i] = static_cast<float>(static_cast<int>(8 * draw.Next()));
    index[i] = i;
  }
  zvec_vsorti(keys, index, nullptr, 50, -1);
  put(index, sizeof index);
}

}  // namespace vs_kernels
