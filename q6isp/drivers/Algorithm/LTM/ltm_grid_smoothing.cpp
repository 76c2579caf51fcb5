// The finishing stages of the engine's frame: the local curves smoothed across the block grid, and
// each block's colour matrix toward the changed white point.
//
// A phase visits its first and last line twice, one right after the other; a visit replaces the
// line's values at one curve element together, from values all read before any is written.
#include <array>
#include <cstddef>

#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"

namespace q6isp {

namespace {

constexpr int kMaxLine = 8;

/// One visit: the `count` values at `stride` apart, from `first`, smoothed with clamped ends.
void SmoothLine(float* first, int count, int stride, float weight, float scale) {
  std::array<float, kMaxLine> line{};
  for (int j = 0; j < count; ++j) line[j] = first[j * stride];
  for (int j = 0; j < count; ++j) {
    const float before = line[j == 0 ? 0 : j - 1];
    const float after = line[j == count - 1 ? j : j + 1];
    first[j * stride] = scale * (before + weight * line[j] + after);
  }
}

/// The visiting order of a phase over `lines`: 0, 0, 1, ..., lines − 1, lines − 1.
int VisitAt(int visit, int lines) {
  if (visit == 0) return 0;
  if (visit > lines) return lines - 1;
  return visit - 1;
}

}  // namespace

void CNeonAccelerate::levelSmooth(float* curves, int rows, int columns, int points, float weight,
                                  int passes) {
  if (passes < 1 || rows < 1 || columns < 1 || rows > kMaxLine || columns > kMaxLine) return;
  const float scale = 1.0f / (weight + 2.0f);
  const int curveStride = points;
  const int rowStride = columns * points;
  for (int pass = 0; pass < passes; ++pass) {
    for (int visit = 0; visit < rows + 2; ++visit) {
      float* row = curves + VisitAt(visit, rows) * rowStride;
      for (int k = 1; k < points - 1; ++k) SmoothLine(row + k, columns, curveStride, weight, scale);
    }
    for (int visit = 0; visit < columns + 2; ++visit) {
      float* column = curves + VisitAt(visit, columns) * curveStride;
      for (int k = 1; k < points - 1; ++k) SmoothLine(column + k, rows, rowStride, weight, scale);
    }
  }
}

void CLTMComputeLTM52::ccmWithNewWhitePoint(float* result, const float* m, float red,
                                            float blue) const {
  const float det = m[2] * (m[3] * m[7] - m[4] * m[6]) + m[0] * (m[4] * m[8] - m[7] * m[5]) -
                    m[1] * (m[8] * m[3] - m[5] * m[6]);
  const float reciprocal = 1.0f / det;
  const float inverse[9] = {
      (m[4] * m[8] - m[5] * m[7]) * reciprocal, (m[2] * m[7] - m[1] * m[8]) * reciprocal,
      (m[1] * m[5] - m[2] * m[4]) * reciprocal, (m[5] * m[6] - m[3] * m[8]) * reciprocal,
      (m[0] * m[8] - m[2] * m[6]) * reciprocal, (m[2] * m[3] - m[0] * m[5]) * reciprocal,
      (m[3] * m[7] - m[4] * m[6]) * reciprocal, (m[1] * m[6] - m[0] * m[7]) * reciprocal,
      (m[0] * m[4] - m[1] * m[3]) * reciprocal,
  };
  const float gains[3] = {red, 1.0f, blue};
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 3; ++column) {
      float sum = 0;
      for (size_t k = 0; k < 3; ++k) sum += m[row * 3 + k] * gains[k] * inverse[k * 3 + column];
      result[row * 3 + column] = sum;
    }
  }
}

void CLTMComputeLTM52::calculateSpatialCCM(const sLtmComputeInput* input,
                                           const sLtmComputeMeta* meta, sLtmComputeOutput* output) {
  if (meta->spatialCcmEnable == 0) return;
  ccmWithNewWhitePoint(whitePointCcm.data(), input->colorMatrix, input->wbRatioRed,
                       input->wbRatioBlue);
  constexpr size_t kCopies = ltm_grid::kMatrixValues / ltm_grid::kMatrix;
  for (size_t block = 0; block < ltm_grid::kBlocks; ++block) {
    const float w = input->ccmWeights[block] * input->ccmStrength;
    for (size_t i = 0; i < ltm_grid::kMatrix; ++i) {
      const bool diagonal = i % 4 == 0;
      const float value = diagonal ? (1.0f - w) + w * whitePointCcm[i] : w * whitePointCcm[i];
      for (size_t copy = 0; copy < kCopies; ++copy) {
        output->spatialCcm[block][i * kCopies + copy] = value;
      }
    }
  }
  output->validFlags |= ltm_valid::kSpatialCcm;
}

}  // namespace q6isp
