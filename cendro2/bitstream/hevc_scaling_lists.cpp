/*
 * Writes HEVC scaling list syntax and fills a record with the firmware's matrices in coded form.
 * GenerateScalingListDataPPS turns the constant tables into differences along the diagonal scan,
 * and write_scaling_list_data later codes that record without looking at the tables again. Both go
 * through sizes and matrices with the same step, so what one fills in is what the other reads.
 * FirmwareScalingMatrix gives out the plain tables.
 */
#include "cendro2/bitstream/hevc_scaling_lists.h"

#include <algorithm>

#include "cendro2/bitstream/common_syntax.h"

namespace cendro {
namespace {

using Lists = HevcScalingListData;

/// Matrices 0-2 are for intra prediction and 3-5 for inter.
constexpr unsigned kFirstInterMatrix = 3;
// The value that the first coefficient is coded against when the size has no DC coefficient.
constexpr int32_t kFirstCoefficient = 8;
constexpr int32_t kDcCoefficient = 16;

// clang-format off
constexpr uint8_t kIntra4x4[] = {
    16, 16, 16, 19,
    16, 16, 17, 22,
    16, 17, 28, 43,
    19, 22, 43, 84};
constexpr uint8_t kInter4x4[] = {
    16, 16, 16, 18,
    16, 16, 18, 23,
    16, 18, 23, 31,
    18, 23, 31, 60};
constexpr uint8_t kIntra8x8[] = {
    16, 16, 16, 16, 17, 18,  21,  24,
    16, 16, 16, 16, 17, 19,  22,  25,
    16, 16, 17, 18, 20, 22,  25,  29,
    16, 16, 18, 21, 24, 27,  31,  36,
    17, 17, 20, 24, 30, 35,  43,  51,
    18, 19, 22, 27, 35, 48,  62,  75,
    21, 22, 25, 31, 43, 62,  84, 108,
    24, 25, 29, 36, 51, 75, 108, 149};
constexpr uint8_t kInter8x8[] = {
    16, 16, 16, 16, 17, 18,  20,  24,
    16, 16, 16, 17, 18, 20,  24,  25,
    16, 16, 17, 18, 20, 24,  25,  28,
    16, 17, 18, 20, 24, 25,  28,  33,
    17, 18, 20, 24, 25, 28,  33,  42,
    18, 20, 24, 25, 28, 33,  42,  60,
    20, 24, 25, 28, 33, 42,  60,  84,
    24, 25, 28, 33, 42, 60,  84, 114};
// clang-format on

/// The larger sizes are coded as 8x8 and stretched.
unsigned CodedSide(unsigned size) { return size == 0 ? 4 : 8; }

/// 32x32 blocks have only the luma matrices.
unsigned MatrixStep(unsigned size) { return size == Lists::kSizes - 1 ? kFirstInterMatrix : 1; }

const uint8_t* MatrixFor(unsigned size, unsigned matrix) {
  // A 4x4 table has 16 entries and an 8x8 table 64, so the table has to agree with CodedSide.
  if (matrix < kFirstInterMatrix) return size == 0 ? kIntra4x4 : kIntra8x8;
  return size == 0 ? kInter4x4 : kInter8x8;
}

/// Walks the diagonals, each from the lower left to the upper right.
void CodeAsDeltas(const uint8_t* matrix, unsigned side, int32_t previous,
                  std::span<int16_t> deltas) {
  size_t count = 0;
  for (unsigned diagonal = 0; diagonal < 2 * side - 1; ++diagonal) {
    for (unsigned x = 0; x <= std::min(diagonal, side - 1); ++x) {
      const unsigned y = diagonal - x;
      // Past the middle, a diagonal starts below the matrix. For side 8, diagonal 8 begins at x 0,
      // y 8, which is passed over, and its first real entry is x 1, y 7.
      if (y >= side) continue;
      const int32_t value = matrix[y * side + x];
      // In the 8x8 intra matrix the last entry is 149 and the one scanned before it is 108, so the
      // last delta is 41.
      deltas[count++] = ScalingDelta(value, previous);
      previous = value;
    }
  }
}

void WriteList(WriteBits& bits, const Lists& lists, unsigned size, unsigned matrix) {
  // A clear flag means that the list is predicted from another matrix, so the distance to that
  // matrix replaces the coefficients.
  if (!bits.write_flag(lists.scaling_list_pred_mode_flag[size][matrix])) {
    bits.write_ue(lists.scaling_list_pred_matrix_id_delta[size][matrix]);
    return;
  }
  if (size >= Lists::kFirstSizeWithDc) {
    // The DC array starts at the first size that has a DC coefficient, hence the shifted index.
    bits.write_se(lists.scaling_list_dc_coef_minus8[size - Lists::kFirstSizeWithDc][matrix]);
  }
  const std::span deltas(lists.scaling_list_delta_coef[size][matrix]);
  // The record has room for the largest list, but a 4x4 list codes just its first 16 deltas.
  for (const int16_t delta : deltas.first(CodedSide(size) * CodedSide(size))) bits.write_se(delta);
}

}  // namespace

void write_scaling_list_data(WriteBits& bits, const Lists& lists) {
  for (unsigned size = 0; size < Lists::kSizes; ++size) {
    for (unsigned matrix = 0; matrix < Lists::kMatrices; matrix += MatrixStep(size)) {
      WriteList(bits, lists, size, matrix);
    }
  }
}

const uint8_t* FirmwareScalingMatrix(unsigned size, bool inter) {
  return MatrixFor(size == 0 ? 0 : 1, inter ? kFirstInterMatrix : 0);
}

void GenerateScalingListDataPPS(Lists& lists) {
  for (unsigned size = 0; size < Lists::kSizes; ++size) {
    // Every list is coded explicitly, so the matrix distances below are not written.
    std::ranges::fill(lists.scaling_list_pred_mode_flag[size], true);
    std::ranges::fill(lists.scaling_list_pred_matrix_id_delta[size], 0);

    const bool has_dc = size >= Lists::kFirstSizeWithDc;
    for (unsigned matrix = 0; matrix < Lists::kMatrices; matrix += MatrixStep(size)) {
      if (has_dc) {
        // The syntax carries the DC value less 8, so 16 is stored as 8.
        lists.scaling_list_dc_coef_minus8[size - Lists::kFirstSizeWithDc][matrix] =
            kDcCoefficient - 8;
      }
      // The DC value also starts the prediction. A first entry of 16 gives delta 0 after a DC of
      // 16, but delta 8 in the sizes without one.
      CodeAsDeltas(MatrixFor(size, matrix), CodedSide(size),
                   has_dc ? kDcCoefficient : kFirstCoefficient,
                   lists.scaling_list_delta_coef[size][matrix]);
    }
  }
}

}  // namespace cendro
