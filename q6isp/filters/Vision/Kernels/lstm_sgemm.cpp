// The packed matrix product of the recurrent detector network, C += A·B. B comes in column panels
// (8 columns each, then one each of 4, 2 and 1 as bits 2, 1 and 0 of N say), each panel its K rows
// of w floats. The 8-column panels go in blocks of columns sized so that a block of B stays within
// 384 KiB, through the 4 × 8 block kernel for rows in fours and small loops for the last rows; the
// narrow panels follow for every row. Sums run in two partial sums over even and odd k.
#include <algorithm>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"
#include "q6isp/filters/neighbour_services.h"

namespace {

constexpr int kPanel = 8;
constexpr int kBlockRows = 4;
/// Bytes of B that one column block may span.
constexpr int kBlockBytes = 393'216;

/// Σ_k a[k]·b[k·w] over even and odd k apart, then added.
float PanelDot(const float* a, const float* b, int w, int k) {
  float even = 0.0f, odd = 0.0f;
  int i = 0;
  for (; i + 1 < k; i += 2) {
    even += a[i] * b[i * w];
    odd += a[i + 1] * b[(i + 1) * w];
  }
  if (i < k) even += a[i] * b[i * w];
  return even + odd;
}

/// Rows [first, first + count) of C over one panel of width w starting at column `column`.
void PanelRows(int first, int count, int column, int w, int k, const float* panel, const float* a,
               float* c, int n) {
  for (int r = first; r < first + count; ++r) {
    for (int j = 0; j < w; ++j) c[r * n + column + j] += PanelDot(a + r * k, panel + j, w, k);
  }
}

}  // namespace

void lite_sgemm_compute_block_4x8x2_arm64(int rows, int columns, int k, const float* packedB,
                                          const float* a, float* c, int rowStrideC) {
  if (rows <= 0 || columns <= 0 || rows % kBlockRows != 0 || columns % kPanel != 0) return;
  for (int p = 0; p < columns / kPanel; ++p) {
    const float* panel = packedB + p * kPanel * k;
    for (int r0 = 0; r0 < rows; r0 += kBlockRows) {
      // A 4 × 8 tile of partial sums, for even and odd k.
      float even[kBlockRows][kPanel] = {}, odd[kBlockRows][kPanel] = {};
      int i = 0;
      for (; i + 1 < k; i += 2) {
        for (int r = 0; r < kBlockRows; ++r) {
          const float a0 = a[(r0 + r) * k + i], a1 = a[(r0 + r) * k + i + 1];
          for (int j = 0; j < kPanel; ++j) {
            even[r][j] += a0 * panel[i * kPanel + j];
            odd[r][j] += a1 * panel[(i + 1) * kPanel + j];
          }
        }
      }
      if (i < k) {
        for (int r = 0; r < kBlockRows; ++r) {
          for (int j = 0; j < kPanel; ++j)
            even[r][j] += a[(r0 + r) * k + i] * panel[i * kPanel + j];
        }
      }
      for (int r = 0; r < kBlockRows; ++r) {
        for (int j = 0; j < kPanel; ++j) {
          c[(r0 + r) * rowStrideC + p * kPanel + j] += even[r][j] + odd[r][j];
        }
      }
    }
  }
}

void blaslite_lstm_sgemm_arm64(int m, int n, int k, const float* packedB, const float* a,
                               float* c) {
  if (m <= 0 || n <= 0 || k <= 0) return;
  const int wide = n / kPanel * kPanel;
  // K above 12,288 would give no whole panel: such blocks take one panel at a time.
  const int block = std::max(kPanel, kBlockBytes / (4 * k) / kPanel * kPanel);
  const int fours = m / kBlockRows * kBlockRows;
  for (int column = 0; column < wide; column += block) {
    const int columns = std::min(block, wide - column);
    const float* panels = packedB + column * k;
    lite_sgemm_compute_block_4x8x2_arm64(fours, columns, k, panels, a, c + column, n);
    // Two more rows when bit 1 of m is set, then the last row when bit 0 is.
    const int pairs = m & 2, last = m & 1;
    for (int p = 0; p < columns / kPanel; ++p) {
      const float* panel = panels + p * kPanel * k;
      if (pairs != 0) PanelRows(fours, 2, column + p * kPanel, kPanel, k, panel, a, c, n);
      if (last != 0) PanelRows(fours + pairs, 1, column + p * kPanel, kPanel, k, panel, a, c, n);
    }
  }
  // The 4-, 2- and 1-column panels, for all rows.
  const float* panel = packedB + wide * k;
  int column = wide;
  for (const int w : {4, 2, 1}) {
    if ((n & w) == 0) continue;
    PanelRows(0, m, column, w, k, panel, a, c, n);
    panel += w * k;
    column += w;
  }
}
