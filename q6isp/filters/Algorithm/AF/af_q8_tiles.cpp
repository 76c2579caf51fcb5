// The Q8 tile scoring: ten filter scores per object tile from box sums of the statistics'
// integral image, and four blur-metric values per blur-metric tile with their means. The
// statistics describe the tiles of object 0 only, two at most: those are scored, and every other
// tile keeps its scores.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/af_q8_scales.h"
#include "q6isp/wire/blur_metric.h"

namespace {

constexpr uint32_t kDescribedTiles = 2;
constexpr uint32_t kBlurTiles = 16;

}  // namespace

void CAFAFEQ8::ProcessAFTileStats(sCIspMetaDataSharedAF*, const sMetaData*, bool,
                                  sCIspMetaDataSharedCBAFDebug*) {
  const q6isp::sAFTileSection& section = q6isp::AFTileSection(*stats);
  for (uint16_t k = 0; k < kAFTileSets; ++k) {
    if (section.objectEnable[k] == 1) GetObjAFTileScore(k);
  }
}

void CAFAFEQ8::GetObjAFTileScore(uint16_t k) {
  if (k >= kAFTileSets || afTileStats == nullptr) return;
  const q6isp::sAFTileSection& section = q6isp::AFTileSection(*stats);
  const uint32_t count = section.tileCount[k];
  if (count == 0 || k != 0) return;
  const int32_t cellWidth = section.cellWidth;
  const int32_t cellsPerRow =
      cellWidth == 0 ? 0 : (section.gridLastColumn - section.gridFirstColumn) / cellWidth;
  for (uint32_t t = 0; t < std::min(count, kDescribedTiles); ++t) {
    // The four corner cells, counted from 1. A corner in row 0 or column 0 lies above or left of
    // the grid, where the running sums are those of an empty area: 0. A tile on the grid's first
    // row or column has such corners.
    int64_t cell[4];
    for (int c = 0; c < 4; ++c) {
      const int64_t row = section.corner[c].row[t];
      const int64_t column = section.corner[c].column[t];
      cell[c] = row >= 1 && column >= 1 ? (row - 1) * cellsPerRow + (column - 1) : -1;
    }
    const uint64_t quarter = af::QuarterArea(section.size.column[t], section.size.row[t]);
    uint64_t output[q6isp::sAFWindowStats::kFilters];
    for (uint32_t j = 0; j < q6isp::sAFWindowStats::kFilters; ++j) {
      const auto at = [&](int c) -> uint64_t {
        return cell[c] < 0 ? 0 : afTileStats[cell[c]].filterSum[j].get();
      };
      const uint64_t box =
          base::WrappingSubtract(base::WrappingAdd(at(0), at(3)), base::WrappingAdd(at(1), at(2)));
      output[j] = base::DivideOrZero(base::WrappingMultiply(box, af::FilterScale(j)), quarter);
    }
    for (size_t b = 0; b < kAFFilterBanks; ++b) tileScore[b][k][t] = output[af::kEngineOrder[b]];
  }
}

void CAFAFEQ8::ProcessBlurMTileStats(sCIspMetaDataSharedAF*, const sMetaData*, bool,
                                     sCIspMetaDataSharedCBAFDebug*) {
  if (blurMOutput == nullptr) return;
  const auto& set = blurMOutput->layout.levelParams[std::min<uint8_t>(
      blurMOutput->layout.useLevel, q6isp::wire::BlurM::kLevels - 1)];
  for (uint16_t k = 0; k < kAFBlurObjects; ++k) {
    if (set.objectValid[k] == 1) GetObjBlurMTileScore(k);
  }
}

void CAFAFEQ8::GetObjBlurMTileScore(uint16_t k) {
  if (k >= kAFBlurObjects || blurMOutput == nullptr) return;
  const auto& set = blurMOutput->layout.levelParams[std::min<uint8_t>(
      blurMOutput->layout.useLevel, q6isp::wire::BlurM::kLevels - 1)];
  const uint32_t count =
      base::SaturateCast<uint32_t>(set.tileGridWidth[k].get() * set.tileGridHeight[k].get());
  const uint32_t read = std::min(count, kBlurTiles);
  double sum[kAFBlurValues] = {};
  for (uint32_t t = 0; t < read; ++t) {
    for (size_t m = 0; m < kAFBlurValues; ++m) {
      const double value = blurMOutput->tileScores[t][m][k].get();
      blurMTileScore[m][k][t] = value;
      sum[m] += value;
    }
  }
  // A grid of 0 x 0 leaves every mean 0/0, a quiet NaN.
  for (size_t m = 0; m < kAFBlurValues; ++m)
    blurMTileMean[k][m] = sum[m] / static_cast<double>(read);
}
