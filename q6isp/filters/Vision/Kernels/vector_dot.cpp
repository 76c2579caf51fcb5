// The float dot product in the association the callers' results were tuned with: four interleaved
// partial sums, a separate tail, then ((s0 + s2) + (s1 + s3)) + tail. Products are rounded before
// they are added.
#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

float bmVectorDotCore(const float* a, const float* b, uint32_t n) {
  const uint32_t q = n & ~uint32_t{3};
  float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t t = 0; t < q; t += 4) {
    for (uint32_t j = 0; j < 4; ++j) {
      const float product = a[t + j] * b[t + j];
      s[j] += product;
    }
  }
  float tail = +0.0f;
  for (uint32_t i = q; i < n; ++i) {
    const float product = a[i] * b[i];
    tail += product;
  }
  return ((s[0] + s[2]) + (s[1] + s[3])) + tail;
}
