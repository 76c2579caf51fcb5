// Corner prints. A window smaller than 4 x 4 repeats its edge samples rather than reading outside
// itself; an empty one prints nothing.
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"

#include <algorithm>

#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

constexpr int kCorner = 4;

/// The row or column `index` of a corner, kept inside an extent of `size`.
int Inside(int index, int size) { return std::clamp(index, 0, size - 1); }

template <typename Sample>
void PrintCorners(const Sample* data, int x, int y, int width, int height, int stride,
                  const char* line, const char* separator) {
  if (data == nullptr || width <= 0 || height <= 0) return;
  auto printRow = [&](int row) {
    const Sample* samples = data + static_cast<ptrdiff_t>(y + Inside(row, height)) * stride + x;
    int values[2 * kCorner];
    for (int i = 0; i < kCorner; ++i) {
      values[i] = samples[Inside(i, width)];
      values[kCorner + i] = samples[Inside(width - kCorner + i, width)];
    }
    CLogger::Print(line, values[0], values[1], values[2], values[3], values[4], values[5],
                   values[6], values[7]);
  };
  for (int row = 0; row < kCorner; ++row) printRow(row);
  CLogger::Print("%s", separator);
  for (int row = height - kCorner; row < height; ++row) printRow(row);
}

}  // namespace

void print2dRoiDBL(const int16_t* data, int x, int y, int width, int height, int stride) {
  PrintCorners(data, x, y, width, height, stride, "BlurM: [%6d %6d %6d %6d ... %6d %6d %6d %6d]\n",
               "BlurM: [...... ...... ...... ...... ... ...... ...... ...... ......]\n");
}

void printPyrRoiU8(const uint8_t* data, int x, int y, int width, int height, int stride) {
  PrintCorners(data, x, y, width, height, stride, "BlurM: [%3d %3d %3d %3d ... %3d %3d %3d %3d]\n",
               "BlurM: [... ... ... ... ... ... ... ... ...]\n");
}

void PrintLevelCorners(const uint8_t* data, int width, int height, int stride) {
  PrintCorners(data, 0, 0, width, height, stride, "BlurM: %3d %3d %3d %3d ... %3d %3d %3d %3d\n",
               "BlurM: ... ... ... ... ... ... ... ... ...\n");
}

}  // namespace q6isp::BlurM
