// The colour fields of the engine's input: the thumbnail's gamut boundary ratio, the frame's
// colour matrix and, when the frame asks for spatial colour correction, the white-point ratios,
// the strength and the per-block weight map, from the faces or from a slow-sync flash map.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/filters/neighbour_services.h"

namespace q6isp {

namespace {

// Turns the frame's metadata and thumbnail into the colour values the engine reads.
// updateColorInformation drives the rest: it has gamutBoundaryRatio take the thumbnail pixels from
// P3 to BT.709 and bin the energy that clipping loses, which RatioFromBins reduces to one digit.
// With spatial correction on, one of two routines then fills ccmWeights, from the face data held
// in the driver or from the frame's flash map. A field that the taken branch does not write keeps
// what the caller left in it.
constexpr size_t kGamutBins = 16;
// Fixed-point one of the matrix entries: a raw 4096 becomes 1.0 and 6144 becomes 1.5.
constexpr float kColorMatrixOne = 4096.0f;
constexpr float kStrengthOne = 256.0f;

/// Linear Display P3 to BT.709 primaries, and back.
constexpr float kP3To709[9] = {1.224998f,  -0.224993f, -0.000005f, -0.042061f, 1.042062f,
                               -0.000001f, -0.019641f, -0.078641f, 1.098282f};
// The rows of both matrices sum to 1, so greys map to themselves up to rounding.
constexpr float k709ToP3[9] = {0.822425f, 0.177571f, 0.000004f, 0.033196f, 0.966803f,
                               0.000001f, 0.017085f, 0.072402f, 0.910513f};

struct Rgb {
  float r, g, b;
};

Rgb Multiply(const float (&m)[9], const Rgb& v) {
  return {m[0] * v.r + m[1] * v.g + m[2] * v.b, m[3] * v.r + m[4] * v.g + m[5] * v.b,
          m[6] * v.r + m[7] * v.g + m[8] * v.b};
}

Rgb Clip(const Rgb& v, float top) {
  const auto clip = [top](float x) { return fminf(fmaxf(x, 0.0f), top); };
  return {clip(v.r), clip(v.g), clip(v.b)};
}

/// How far past the gamut's edge a BT.709 colour lies, toward its P3 original: 0 to 1.
float Excursion(const Rgb& bt709, const Rgb& p3, float top) {
  // Each quotient is the share of the way back to the P3 colour at which that channel re-enters
  // the range, and the largest wins. A full P3 green (0, top, 0) has BT.709 red at −0.224993 × top
  // and P3 red near 0, so red gives about 1.
  float t = 0;
  if (bt709.r > top) t = (bt709.r - top) / std::fabs(bt709.r - p3.r);
  if (bt709.g > top) t = fmaxf(t, (bt709.g - top) / std::fabs(bt709.g - p3.g));
  if (bt709.b > top) t = fmaxf(t, (bt709.b - top) / std::fabs(bt709.b - p3.b));
  if (bt709.r < 0) t = fmaxf(t, -bt709.r / std::fabs(bt709.r - p3.r));
  return fminf(t, 1.0f);
}

/// The ratio, 0 to 9, from the accumulated excursion energies.
uint16_t RatioFromBins(const float (&h)[kGamutBins]) {
  float total = 0;
  for (float value : h) total += value;
  // Past this test the bins hold more than 1 in total, which is what lets the walk below find its
  // crossing.
  if (total <= 1.0f) return 0;
  float position = 0;
  float sum = 0;
  // Walks from the farthest excursions inward until the accumulated energy passes 1.
  for (int k = kGamutBins - 1; k >= 0; --k) {
    if (sum + h[k] > 1.0f) {
      // Here h[k] exceeds 1 − sum, which is not negative, so the divisor is positive and the step
      // back is less than one bin. With h[10] = 4 and nothing above it, the position is 10 − 1/4 =
      // 9.75.
      position = static_cast<float>(k) - (1.0f - sum) / h[k];
      break;
    }
    sum += h[k];
  }
  // Truncation also turns a crossing in bin 0, which lies between −1 and 0, into 0 before the
  // unsigned conversion. The 9.75 above becomes 9, then 5.625, then 6.
  const float truncated = std::trunc(position);
  return base::RoundHalfAwayFromZero<uint16_t>(truncated * 0.0625f * 10.0f);
}

}  // namespace

void CLTMDrvLTM52::updateColorInformation(sLtmComputeInput* in, const sCLRProcHITHStat* statistics,
                                          const sMetaData* frame) const {
  const sMetaDataLTM& ltm = frame->ltm;
  const sMetaDataToneShading& tone = frame->toneShading;
  const sMetaDataSpatialCcm& ccm = ltm.spatialCcmInfo;
  // Three outcomes: a disabled check writes 0, an ordinary frame is measured, and a standalone
  // frame leaves the ratio already in the input.
  if (ltm.gamutCheckEnable == 0) {
    in->gamutBoundaryRatio = 0;
  } else if (tone.standaloneFrame == 0) {
    in->gamutBoundaryRatio = gamutBoundaryRatio(statistics, ltm.thumbnail15Bit != 0);
  }
  // Filled before the enable test, so the matrix is current even when spatial correction is off.
  for (size_t i = 0; i < ltm_grid::kMatrix; ++i) {
    in->colorMatrix[i] = static_cast<float>(ccm.colorMatrix[i].get()) / kColorMatrixOne;
  }
  if (ccm.enable == 0) return;
  const wire::sBTRGGB16& target = ccm.slowSync != 0 ? ccm.slowSyncWbGains : ccm.wbGains;
  // Target gain over the gain applied to the frame: 600 over 500 gives 1.2, and 1 means no change
  // of white.
  in->wbRatioRed =
      static_cast<float>(target.r.get()) / static_cast<float>(ltm.frameWbGains.r.get());
  in->wbRatioBlue =
      static_cast<float>(target.b.get()) / static_cast<float>(ltm.frameWbGains.b.get());
  if (ccm.slowSync != 0) {
    // The flash path does not read the metadata strength; its map brings its own scale.
    in->ccmStrength = 1.0f;
    calculateSpatialCCMWeightMapForSlowSyncFlash(frame, in);
  } else {
    in->ccmStrength = static_cast<float>(ccm.strength.get()) / kStrengthOne;
    computeSpatialCCMWeightMap(&faceData, in);
  }
}

uint16_t CLTMDrvLTM52::gamutBoundaryRatio(const sCLRProcHITHStat* statistics, bool fifteenBit) {
  const float top = fifteenBit ? 32767.5f : 65535.0f;
  const float scale = fifteenBit ? 1.0f / 32767.5f : 1.0f / 65535.0f;
  float h[kGamutBins] = {};
  // The size is packed, width in the upper 16 bits and height in the lower.
  const uint32_t width = statistics->thumbnailSize >> 16;
  const uint32_t height = statistics->thumbnailSize & 0xFFFF;
  const uint32_t cellWidth = statistics->thumbnailCellWidth;
  const uint32_t cellHeight = statistics->thumbnailCellHeight;
  const uint32_t rows = cellHeight > height ? 0 : base::DivideOrZero(height, cellHeight);
  const uint32_t columns = cellWidth > width ? 0 : base::DivideOrZero(width, cellWidth);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < columns; ++column) {
      // Cells are packed row by row. Entries 1 to 3 are red, green and blue and entry 0 is
      // skipped, so a cell needs at least four channels.
      const uint16_t* pixel = statistics->thumbnailData +
                              (size_t{row} * columns + column) * statistics->thumbnailChannels;
      const Rgb p3in{static_cast<float>(pixel[1]), static_cast<float>(pixel[2]),
                     static_cast<float>(pixel[3])};
      const Rgb bt709 = Multiply(kP3To709, p3in);
      const bool outside = bt709.r > top || bt709.r < 0 || bt709.g > top || bt709.b > top;
      if (!outside) continue;
      // Going back through the same matrix as the clipped colour makes the two differ by the
      // clipping alone, not by the rounding of the matrix pair.
      const Rgb p = Multiply(k709ToP3, bt709);
      const Rgb clipped = Clip(Multiply(k709ToP3, Clip(bt709, top)), top);
      const float t = Excursion(bt709, p, top);
      if (!(t > 0)) continue;
      const size_t bin = base::RoundHalfAwayFromZero<size_t>(15.0f * t);
      // The scale brings 15-bit and 16-bit data to the same 0 to 1 range, so both give the same
      // energy. A blue loss of 0.02 alone gives e of about 1.01; at t = 1 its square is halved to
      // about 0.51.
      const float e =
          scale * (27.2169f * std::fabs(p.r - clipped.r) + 6.7213f * std::fabs(p.g - clipped.g) +
                   50.4819f * std::fabs(p.b - clipped.b));
      h[std::min(bin, kGamutBins - 1)] += e * e / (t + 1.0f);
    }
  }
  return RatioFromBins(h);
}

void CLTMDrvLTM52::computeSpatialCCMWeightMap(const fdLTMMetaData* faces,
                                              sLtmComputeInput* in) const {
  const uint32_t count = faces->descriptor.faceCount;
  // Without a face the weights stay as they were on entry.
  if (count < 1) return;
  const float gridWidth = static_cast<float>(blockLayout.blockWidth * ltm_grid::kColumns);
  const float gridHeight = static_cast<float>(blockLayout.blockHeight * ltm_grid::kRows);
  constexpr float kColumns = ltm_grid::kColumns;
  constexpr float kRows = ltm_grid::kRows;
  float largest = 0;
  // The cap keeps the reported count from indexing past the face array.
  for (size_t f = 0; f < std::min<size_t>(count, kFDMaxFaces); ++f) {
    const sCIspFDRect& face = faces->faces[f];
    // Widening before the subtraction lets a face left of the origin come out negative, to be
    // clamped to 0, instead of wrapping.
    const float fx = fmaxf(
        0.0f, static_cast<float>(static_cast<int64_t>(face.x) - blockLayout.originX) / gridWidth);
    const float fy = fmaxf(
        0.0f, static_cast<float>(static_cast<int64_t>(face.y) - blockLayout.originY) / gridHeight);
    const float fw = fminf(1.0f, static_cast<float>(face.width) / gridWidth);
    const float fh = fminf(1.0f, static_cast<float>(face.height) / gridHeight);
    const float x0 = kColumns * fx, x1 = kColumns * (fx + fw);
    const float y0 = kRows * fy, y1 = kRows * (fy + fh);
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Distance in blocks, rows plus columns, from the face's centre to the farthest block centre,
    // where the weight falls to 0. On an 8 × 6 grid a centre at (3, 3) gives 4.5 + 2.5 = 7.
    const float reach = (fmaxf(cx, kColumns - cx) - 0.5f) + (fmaxf(cy, kRows - cy) - 0.5f);
    for (size_t r = 0; r < ltm_grid::kRows; ++r) {
      for (size_t c = 0; c < ltm_grid::kColumns; ++c) {
        const float row = static_cast<float>(r), column = static_cast<float>(c);
        const float d = std::fabs(row + 0.5f - cy) + std::fabs(column + 0.5f - cx);
        float w = fminf(fmaxf(1.0f - d / reach, 0.0f), 1.0f);
        // A block whose top-left corner lies in the face may take its covered area instead, if
        // larger. With x1 = 4, column 4 passes the test but has area 0 and keeps the distance
        // weight.
        if (y0 <= row && row <= y1 && x0 <= column && column <= x1) {
          const float area =
              (fminf(column + 1, x1) - fmaxf(column, x0)) * (fminf(row + 1, y1) - fmaxf(row, y0));
          if (area > w) w = area;
        }
        float& weight = in->ccmWeights[r * ltm_grid::kColumns + c];
        // Keeps the strongest face per block and also whatever the map held on entry, while
        // `largest` follows this call's values alone. The map must therefore start at zero for its
        // peak to end at 1.
        weight = fmaxf(weight, w);
        largest = fmaxf(largest, w);
      }
    }
  }
  if (largest > 0) {
    for (float& weight : in->ccmWeights) weight /= largest;
  }
}

void CLTMDrvLTM52::calculateSpatialCCMWeightMapForSlowSyncFlash(const sMetaData* frame,
                                                                sLtmComputeInput* in) {
  constexpr size_t kSide = sMetaDataLTM::kFlashMapSide;
  const sMetaDataLTM& ltm = frame->ltm;
  uint16_t largest = 0;
  for (const auto& value : ltm.flashMap) largest = std::max(largest, value.get());
  // The floor of 1 makes an all-zero map give zero weights instead of dividing by zero.
  const float peak = fmaxf(1.0f, static_cast<float>(largest));
  const float mapScale = ltm.spatialCcmInfo.flashMapScale.get();
  float edges[kSide + 1];
  edges[0] = 0;
  // Lower edges of the map's cells: the first cell is 0.10625 wide, the inner ones 0.05625.
  for (size_t k = 1; k < kSide; ++k) edges[k] = 0.10625f + 0.05625f * static_cast<float>(k - 1);
  edges[kSide] = 1;
  // Inclusive index ranges of the map for `parts` equal parts; neighbours share a boundary.
  const auto ranges = [&edges](size_t parts, size_t(&first)[8], size_t(&last)[8]) {
    size_t start = 0;
    for (size_t part = 1; part <= parts; ++part) {
      const float limit = static_cast<float>(part) / static_cast<float>(parts);
      size_t k = start;
      while (k < kSide && edges[k] < limit) ++k;
      first[part - 1] = start;
      last[part - 1] = k - 1;
      // The cell that reaches the limit is shared with the next part. For six rows the first limit
      // is 0.1667: edges 0, 0.10625 and 0.1625 lie below it, so part 0 takes cells 0 to 2 and part
      // 1 starts at 2. Every range thus holds at least one cell, and the average below never
      // divides by zero.
      start = k - 1;
    }
  };
  size_t rowFirst[8], rowLast[8], columnFirst[8], columnLast[8];
  ranges(ltm_grid::kRows, rowFirst, rowLast);
  ranges(ltm_grid::kColumns, columnFirst, columnLast);
  for (size_t r = 0; r < ltm_grid::kRows; ++r) {
    for (size_t c = 0; c < ltm_grid::kColumns; ++c) {
      float sum = 0;
      size_t cells = 0;
      for (size_t y = rowFirst[r]; y <= rowLast[r]; ++y) {
        for (size_t x = columnFirst[c]; x <= columnLast[c]; ++x) {
          // The brightest cell counts as mapScale, whatever its raw value.
          sum += mapScale * static_cast<float>(ltm.flashMap[y * kSide + x].get()) / peak;
          ++cells;
        }
      }
      // Overwrites the weight, unlike the face path, so earlier contents do not matter.
      in->ccmWeights[r * ltm_grid::kColumns + c] = sum / static_cast<float>(cells);
    }
  }
}

}  // namespace q6isp
