// The strided vector distance: eight lanes at a time where the strides are 1 and the output
// overlaps no input, element by element otherwise and for the tail; both paths round alike
// (one fused step, a correctly rounded square root).
#include <cmath>
#include <cstdint>

#include "base/lanes.h"
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

using base::lanes::F32x8;
using base::lanes::kLanes;

bool Overlap(const float* e, const float* input, int n) {
  const auto lo = reinterpret_cast<uintptr_t>(e), hi = lo + sizeof(float) * uintptr_t(n);
  const auto in = reinterpret_cast<uintptr_t>(input), end = in + sizeof(float) * uintptr_t(n);
  return lo < end && in < hi;
}

float Distance(float a, float b, float c, float d) {
  const float dx = a - c, dy = b - d;
  return std::sqrt(std::fma(dx, dx, dy * dy));
}

/// The first n rounded down to 8 elements, of unit-stride vectors; the count done.
int DistanceLanes(const float* a, const float* b, const float* c, const float* d, float* e, int n) {
  namespace lanes = base::lanes;
  int i = 0;
  for (; i + int{kLanes} <= n; i += kLanes) {
    const F32x8 dx = lanes::Subtract(F32x8::Load(a + i), F32x8::Load(c + i));
    const F32x8 dy = lanes::Subtract(F32x8::Load(b + i), F32x8::Load(d + i));
    lanes::Sqrt(lanes::MultiplyAdd(lanes::Multiply(dy, dy), dx, dx)).Store(e + i);
  }
  return i;
}

}  // namespace

void zvec_vpythg(const float* a, int ia, const float* b, int ib, const float* c, int ic,
                 const float* d, int id, float* e, int ie, int n) {
  if (n <= 0) return;
  int i = 0;
  const bool unit = ia == 1 && ib == 1 && ic == 1 && id == 1 && ie == 1;
  if (unit && !Overlap(e, a, n) && !Overlap(e, b, n) && !Overlap(e, c, n) && !Overlap(e, d, n)) {
    i = DistanceLanes(a, b, c, d, e, n);
  }
  for (; i < n; ++i) {
    e[ptrdiff_t{i} * ie] = Distance(a[ptrdiff_t{i} * ia], b[ptrdiff_t{i} * ib],
                                    c[ptrdiff_t{i} * ic], d[ptrdiff_t{i} * id]);
  }
}
