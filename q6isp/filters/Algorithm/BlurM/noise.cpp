// The noise of a detail band and the soft threshold it sets for an edge map. The band's mean
// absolute deviation about its mean, times 1.25, stands in for a Gaussian sigma; edges must rise
// above the map's mean by half of it to count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

size_t CountOf(int width, int height) {
  return width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
}

int16_t Wrap(int value) { return static_cast<int16_t>(value); }

}  // namespace

void calcNoiseMAD_Mean(const int16_t* x, int width, int height, const int16_t* mean, int16_t* mad,
                       int16_t* sigma, int16_t* scratch, uint8_t log) {
  const size_t count = CountOf(width, height);
  int32_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const int16_t deviation = Wrap(x[i] - *mean);
    scratch[i] = Wrap(deviation < 0 ? -deviation : deviation);
    sum = base::WrappingAdd<int32_t>(sum, scratch[i]);
  }
  const auto deviation = Wrap(base::DivideOrZero(sum, static_cast<int32_t>(count)));
  *mad = deviation;
  *sigma = Wrap((5 * deviation) >> 2);
  if (Printing(log)) {
    CLogger::Print("BlurM: length = %d\n", static_cast<int>(count));
    CLogger::Print("BlurM: x_mean = %d\n", *mean);
    CLogger::Print("BlurM: x = [\n");
    print2dRoiDBL(x, 0, 0, width, height, width);
    CLogger::Print("BlurM: abs(x-mean(x)) = [\n");
    print2dRoiDBL(scratch, 0, 0, width, height, width);
    CLogger::Print("BlurM: mean(x) = %d\n", deviation);
    CLogger::Print("BlurM: x_tmp_mean = %d\n", deviation);
    CLogger::Print("BlurM: x_mad_mean = %d\n", *mad);
    CLogger::Print("BlurM: x_mad_sigma = %d\n", *sigma);
  }
}

void calcNoiseFilter(const int16_t* x, int width, int height, const int16_t* median,
                     const int16_t* noiseFactor, int16_t* threshold, const int16_t* sigma,
                     int16_t* out, uint8_t log) {
  const size_t count = CountOf(width, height);
  // A lane shift of 15 or more leaves only the sign.
  const int shift = std::clamp<int>(*noiseFactor, 0, 15);
  const int16_t level = Wrap(*median + (*sigma >> shift));
  *threshold = level;
  if (Printing(log)) {
    CLogger::Print("BlurM: length = %d\n", static_cast<int>(count));
    CLogger::Print("BlurM: x_median = %d\n", *median);
    CLogger::Print("BlurM: noise_factor = %d\n", *noiseFactor);
    CLogger::Print("BlurM: x_sigma = %d\n", *sigma);
    CLogger::Print("BlurM: sft_thr = %d\n", level);
    CLogger::Print("BlurM: x = [\n");
    print2dRoiDBL(x, 0, 0, width, height, width);
  }
  for (size_t i = 0; i < count; ++i) out[i] = x[i] > level ? Wrap(x[i] - level) : 0;
  if (Printing(log)) {
    CLogger::Print("BlurM: length = %d\n", static_cast<int>(count));
    CLogger::Print("BlurM: x_th = [\n");
    print2dRoiDBL(out, 0, 0, width, height, width);
  }
}

}  // namespace q6isp::BlurM
