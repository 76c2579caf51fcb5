// One level of the integer Haar lifting transform: a horizontal split and lifting into a low and a
// high half, then each half split by rows and lifted again. The low band is the sum of two rows,
// not their mean, so that no bit is lost before the edge map. An odd last row or column has no
// partner and is left out, so nothing is written past the bands.
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

int16_t Wrap(int value) { return static_cast<int16_t>(value); }

/// Even columns to `low`, odd ones to `high`, each as rows of width / 2.
void SplitColumns(const int16_t* img, int width, int height, int16_t* low, int16_t* high) {
  const int half = width / 2;
  for (int r = 0; r < height; ++r) {
    const int16_t* row = img + static_cast<ptrdiff_t>(r) * width;
    int16_t* lowRow = low + static_cast<ptrdiff_t>(r) * half;
    int16_t* highRow = high + static_cast<ptrdiff_t>(r) * half;
    for (int c = 0; c < half; ++c) {
      lowRow[c] = row[2 * c];
      highRow[c] = row[2 * c + 1];
    }
  }
}

/// Even rows of `band` to `even`, odd ones to `odd`.
void SplitRows(const int16_t* band, int width, int height, int16_t* even, int16_t* odd) {
  const size_t columns = static_cast<size_t>(width);
  for (int r = 0; r + 1 < height; r += 2) {
    const int16_t* pair = band + static_cast<ptrdiff_t>(r) * width;
    int16_t* evenRow = even + static_cast<ptrdiff_t>(r / 2) * width;
    int16_t* oddRow = odd + static_cast<ptrdiff_t>(r / 2) * width;
    for (size_t c = 0; c < columns; ++c) {
      evenRow[c] = pair[c];
      oddRow[c] = pair[columns + c];
    }
  }
}

/// high = (high - low) >> 1, then low = low + high: the halved-difference lifting.
void LiftHalved(int16_t* low, int16_t* high, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    high[i] = Wrap(Wrap(high[i] - low[i]) >> 1);
    low[i] = Wrap(low[i] + high[i]);
  }
}

/// odd = odd - even, then even = odd + 2 even: the sum and the plain difference.
void LiftSummed(int16_t* even, int16_t* odd, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    odd[i] = Wrap(odd[i] - even[i]);
    even[i] = Wrap(odd[i] + 2 * even[i]);
  }
}

void PrintBand(const char* title, const int16_t* band, int width, int height) {
  CLogger::Print("%s", title);
  print2dRoiDBL(band, 0, 0, width, height, width);
  CLogger::Print("BlurM: ];\n");
}

}  // namespace

void hlwt2(const int16_t* img, int width, int height, int16_t* a, int16_t* h, int16_t* v,
           int16_t* d, int16_t* lowScratch, int16_t* highScratch, uint8_t log) {
  const int half = width / 2;
  const int rows = height / 2;
  const size_t bandSize = static_cast<size_t>(half) * static_cast<size_t>(rows);
  if (Printing(log)) {
    CLogger::Print("BlurM: hlwt2\n");
    CLogger::Print("BlurM: height=%d\n", height);
    CLogger::Print("BlurM: width=%d\n", width);
    PrintBand("BlurM: img_data = [\n", img, width, height);
  }

  SplitColumns(img, width, height, lowScratch, highScratch);
  LiftHalved(lowScratch, highScratch, static_cast<size_t>(half) * static_cast<size_t>(height));
  if (Printing(log)) {
    CLogger::Print("BlurM: Splitting\n");
    CLogger::Print("BlurM: h_cnt_split = %d\n", half);
    PrintBand("BlurM: L = [\n", lowScratch, half, height);
    PrintBand("BlurM: H = [\n", highScratch, half, height);
    CLogger::Print("BlurM: Lifting\n");
  }

  SplitRows(lowScratch, half, height, a, h);
  LiftSummed(a, h, bandSize);
  if (Printing(log)) {
    CLogger::Print("BlurM: v_cnt_split = %d\n", rows);
    PrintBand("BlurM: a = [\n", a, half, rows);
    PrintBand("BlurM: h = [\n", h, half, rows);
  }

  SplitRows(highScratch, half, height, v, d);
  LiftHalved(v, d, bandSize);
  if (Printing(log)) {
    CLogger::Print("BlurM: v_cnt_split = %d\n", rows);
    PrintBand("BlurM: v = [\n", v, half, rows);
    PrintBand("BlurM: d = [\n", d, half, rows);
  }
}

}  // namespace q6isp::BlurM
