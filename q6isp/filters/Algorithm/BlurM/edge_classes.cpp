// Edge maxima and the edge classification. An edge point is a position whose maximum at either
// level passes the edge threshold; it is sharp (a Dirac or A-step edge) when the fine level is the
// stronger, gradual (a roof or G-step edge) when the coarse level is, and blurred when gradual and
// too weak at the fine level. The counts are kept per lane in 16 bits; a tile has at most 4,096
// positions, so they never wrap.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

struct EdgeCounts {
  int edges = 0;    ///< Nedge.
  int sharp = 0;    ///< Nda.
  int gradual = 0;  ///< Nrg, in steps of 2.
  int blurred = 0;  ///< Nbrg, in steps of 2.
};

void Classify(int fine, int coarse, int threshold, EdgeCounts& counts) {
  if (std::max(fine, coarse) <= threshold) return;
  ++counts.edges;
  if (fine > coarse) ++counts.sharp;
  if (coarse > fine) {
    counts.gradual += 2;
    if (fine < threshold) counts.blurred += 2;
  }
}

}  // namespace

void calcEmax(const int16_t* x, int width, int height, const int* window, int16_t* out,
              int outStride, int16_t* scratch, uint8_t log) {
  const int size = *window;
  int windowRows = 0;
  int windowColumns = 0;
  if (size > 0) {
    for (int y = 0; y + size <= height; y += size, ++windowRows) {
      windowColumns = 0;
      for (int x0 = 0; x0 + size <= width; x0 += size, ++windowColumns) {
        for (int r = 0; r < size; ++r) {
          std::copy_n(x + static_cast<ptrdiff_t>(y + r) * width + x0, size, scratch + r * size);
        }
        const int16_t* top = std::max_element(scratch, scratch + size * size);
        out[static_cast<ptrdiff_t>(windowRows) * outStride + windowColumns] = *top;
      }
    }
  }
  if (Printing(log)) {
    CLogger::Print("BlurM: xmax = [\n");
    print2dRoiDBL(out, 0, 0, windowColumns, windowRows, outStride);
    CLogger::Print("BlurM: ];\n");
  }
}

void detectBlur(const int16_t* emax1, const int16_t* emax2, int width, int height,
                const float* threshold, float* blurConf, float* blurExtent, uint8_t log) {
  const int level = base::SaturateCast<int>(*threshold);
  const size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  EdgeCounts counts;
  for (size_t i = 0; i < count; ++i) Classify(emax1[i] >> 4, emax2[i] >> 4, level, counts);
  *blurConf = counts.edges == 0
                  ? 0.0F
                  : static_cast<float>(counts.sharp) / static_cast<float>(counts.edges);
  *blurExtent = counts.gradual == 0
                    ? 1.0F
                    : static_cast<float>(counts.blurred) / static_cast<float>(counts.gradual);
  if (Printing(log)) {
    CLogger::Print("BlurM: Nedge      = %d\n", counts.edges);
    CLogger::Print("BlurM: Nda        = %d\n", counts.sharp);
    CLogger::Print("BlurM: Nrg        = %d\n", counts.gradual);
    CLogger::Print("BlurM: Nbrg       = %d\n", counts.blurred);
    CLogger::Print("BlurM: blurConf   = %f\n", static_cast<double>(*blurConf));
    CLogger::Print("BlurM: blurExtent = %f\n", static_cast<double>(*blurExtent));
  }
}

}  // namespace q6isp::BlurM
