// The colour-processing block's histograms and thumbnail of one frame as the engine's input:
// local and global histograms as fractions of their pixels with the remainder in the top bin, the
// brightest pixel of each block's thumbnail window, and the thumbnail's luma and scene histograms.
//
// Thumbnail rows hold 32 pixels of `thumbnailChannels` words: word 0 the luma-like channel, 1 to 3
// red, green and blue, 4 the value summed per bin. A thumbnail of no pixels gives empty histograms
// and an unclipped fraction of 1.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/filters/neighbour_services.h"

namespace q6isp {

namespace {

// The distance in pixels from one thumbnail row to the next, which the block windows use even
// where fewer columns are filled.
constexpr uint32_t kThumbnailRow = 32;
constexpr uint32_t kThumbnailColumns = 32;
constexpr uint32_t kThumbnailRows = 24;
// A window runs from 2 pixels before its anchor to 5 after it, 8 in all, and anchors are 4 apart,
// so neighbouring windows share half their pixels.
constexpr uint32_t kWindowBefore = 2;
constexpr uint32_t kWindowAfter = 6;
constexpr uint32_t kBlockStep = 4;
constexpr float kFullScale = 65535.0f;

namespace word {
constexpr size_t kLuma = 0;
constexpr size_t kRed = 1, kGreen = 2, kBlue = 3;
constexpr size_t kSummed = 4;
}  // namespace word

// The thumbnail's size is packed with the width in the upper 16 bits and the height in the lower:
// 0x02800180 is 640 by 384.
uint32_t HighHalf(uint32_t size) { return size >> 16; }
uint32_t LowHalf(uint32_t size) { return size & 0xFFFF; }

/// Scales `count` bins by `scale` and puts what the others leave of 1 into the last.
template <typename Count>
void Normalise(const Count* counts, size_t bins, float scale, float* fractions) {
  float sum = 0;
  // The last count is never read, since its bin takes the remainder instead. `bins` must be at
  // least 1, or the last index wraps.
  for (size_t bin = 0; bin + 1 < bins; ++bin) {
    fractions[bin] = static_cast<float>(counts[bin]) * scale;
    sum += fractions[bin];
  }
  // Counts 2, 3 and 1 at a scale of 0.1 give 0.2, 0.3 and 0.1 and leave 0.4 for the top bin. If
  // the others already exceed 1, the top bin is 0 rather than negative.
  fractions[bins - 1] = fmaxf(1.0f - sum, 0.0f);
}

struct Thumbnail {
  uint32_t columns;
  uint32_t rows;
  uint32_t channels;
  const uint16_t* data;

  // Dividing the packed size by the cell size gives the pixels per side. The result only points at
  // the statistics' pixels, so it must not outlive them.
  static Thumbnail Of(const sCLRProcHITHStat& statistics) {
    return {base::DivideOrZero(HighHalf(statistics.thumbnailSize),
                               uint32_t{statistics.thumbnailCellWidth}),
            base::DivideOrZero(LowHalf(statistics.thumbnailSize),
                               uint32_t{statistics.thumbnailCellHeight}),
            statistics.thumbnailChannels, statistics.thumbnailData};
  }
  // `index` counts pixels, not words: with 5 channels, pixel 33 starts at word 165.
  const uint16_t* Pixel(size_t index) const { return data + index * channels; }
};

}  // namespace

void CLTMDrvLTM52::computeLocalHistograms(const sCLRProcHITHStat* statistics,
                                          sLtmComputeInput* input) {
  const uint32_t pixels = uint32_t{statistics->localRegionWidth} * statistics->localRegionHeight;
  // The divisor is half the region's pixels, halved again for each step of the subsample shift: an
  // 80 by 60 region gives 2400 at shift 0 and 1200 at shift 1.
  const float scale = 1.0f / static_cast<float>(pixels >> (statistics->localSubsampleShift + 1));
  for (size_t block = 0; block < ltm_grid::kBlocks; ++block) {
    Normalise(statistics->localHistogramData + block * ltm_grid::kLocalBins, ltm_grid::kLocalBins,
              scale, input->localHistograms[block]);
  }
}

void CLTMDrvLTM52::computeGlobalHistogram(const sCLRProcHITHStat* statistics,
                                          sLtmComputeInput* input) {
  const uint32_t pixels = HighHalf(statistics->globalSize) * LowHalf(statistics->globalSize);
  // A size of 64 by 48 is 3072 pixels and a divisor of 1536, so a count of 384 becomes 0.25.
  const float scale = 1.0f / static_cast<float>(pixels >> 1);
  for (size_t histogram = 0; histogram < ltm_grid::kGlobalHistograms; ++histogram) {
    Normalise(statistics->globalHistogramData + histogram * ltm_grid::kGlobalBins,
              ltm_grid::kGlobalBins, scale, input->globalHistograms[histogram]);
  }
}

void CLTMDrvLTM52::computeLumaFromThumbnail(const sCLRProcHITHStat* statistics, bool fifteenBit,
                                            float gain, float lumaGain, sLtmComputeInput* input) {
  const Thumbnail thumbnail = Thumbnail::Of(*statistics);
  // Centres the 32 by 24 area that the blocks cover. The arithmetic is signed because a smaller
  // thumbnail gives a negative origin: 28 columns start at -2.
  const int32_t columnOrigin =
      (static_cast<int32_t>(thumbnail.columns) - static_cast<int32_t>(kThumbnailColumns)) / 2;
  const int32_t rowOrigin =
      (static_cast<int32_t>(thumbnail.rows) - static_cast<int32_t>(kThumbnailRows)) / 2;
  // Clips a window to the thumbnail: at anchor 0 it covers 0 to 5. One wholly outside ends with
  // first >= end, so its loops do not run and the block reads 0.
  const auto window = [](int32_t anchor, uint32_t limit, int32_t& first, int32_t& end) {
    first = std::max<int32_t>(0, anchor - static_cast<int32_t>(kWindowBefore));
    end =
        std::min<int32_t>(static_cast<int32_t>(limit), anchor + static_cast<int32_t>(kWindowAfter));
  };
  for (size_t r = 0; r < ltm_grid::kRows; ++r) {
    for (size_t c = 0; c < ltm_grid::kColumns; ++c) {
      int32_t firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
      window(rowOrigin + static_cast<int32_t>(kBlockStep * r), thumbnail.rows, firstRow, endRow);
      window(columnOrigin + static_cast<int32_t>(kBlockStep * c), thumbnail.columns, firstColumn,
             endColumn);
      uint32_t best = 0;
      float luma = 0;
      for (int32_t row = firstRow; row < endRow; ++row) {
        for (int32_t column = firstColumn; column < endColumn; ++column) {
          const uint16_t* pixel = thumbnail.Pixel(static_cast<size_t>(row) * kThumbnailRow +
                                                  static_cast<size_t>(column));
          const uint32_t peak =
              std::max({pixel[word::kRed], pixel[word::kGreen], pixel[word::kBlue]});
          // Strictly greater, so the first of equally bright pixels wins, and the luma is that of
          // this same pixel, not the window's highest. Pixels with no red, green or blue are
          // passed over.
          if (peak > best) {
            best = peak;
            luma = fminf(static_cast<float>(pixel[word::kLuma]) * lumaGain, kFullScale);
          }
        }
      }
      const size_t block = r * ltm_grid::kColumns + c;
      // Doubling brings 15-bit values to the 16-bit scale (32767 becomes 65534). It can wait until
      // after the search because it does not change which pixel is brightest.
      if (fifteenBit) best *= 2;
      // A peak of 20000 in 15-bit form at gain 1.5 gives 40000 * 1.5 / 65535, about 0.916. A black
      // block is 0 whatever the gain.
      input->blockPeak[block] =
          best == 0 ? 0 : fminf(1.0f, gain / kFullScale * static_cast<float>(best));
      input->blockPeakLuma[block] = luma / kFullScale;
    }
  }
}

void CLTMDrvLTM52::computeThumbnailHistogram(const sCLRProcHITHStat* statistics, bool /*unused*/,
                                             float lumaGain, float exposureRatio,
                                             sLtmComputeInput* input) {
  const Thumbnail thumbnail = Thumbnail::Of(*statistics);
  const uint32_t pixels = thumbnail.columns * thumbnail.rows;
  // The local arrays hold kLocalBins entries, so this limit keeps each bin index inside them.
  const uint32_t bins = std::min<uint32_t>(statistics->thumbnailBins, ltm_grid::kLocalBins);
  // Only the fraction is written on this path; the histograms keep what the caller put in them.
  if (pixels == 0 || bins == 0) {
    input->unclippedFraction = 1.0f;
    return;
  }
  uint32_t count[ltm_grid::kLocalBins] = {};
  uint32_t sceneCount[ltm_grid::kLocalBins] = {};
  float sum[ltm_grid::kLocalBins] = {};
  const float top = static_cast<float>(bins - 1);
  // With 64 bins and a gain of 1, a luma of 32768 falls in bin 32; a gain that pushes values past
  // the range puts them in the top bin.
  const float scale = lumaGain * static_cast<float>(bins) / 65536.0f;
  for (uint32_t i = 0; i < pixels; ++i) {
    const uint16_t* pixel = thumbnail.Pixel(i);
    const float luma = static_cast<float>(pixel[word::kLuma]);
    const uint32_t bin = base::SaturateCast<uint32_t>(fminf(top, scale * luma));
    ++count[bin];
    sum[bin] += static_cast<float>(pixel[word::kSummed]) * lumaGain;
    // The same pixel as it would be at the longer exposure: with a ratio of 4, luma 10240 moves
    // from bin 10 to bin 40.
    const uint32_t sceneBin =
        exposureRatio > 1.0f
            ? base::SaturateCast<uint32_t>(fminf(top, scale * (luma * exposureRatio)))
            : bin;
    ++sceneCount[sceneBin];
  }
  // Brightening only takes pixels out of bin 0, so the ratio is at most 1. With bin 0 empty the
  // field keeps its earlier value.
  if (count[0] > 0) {
    input->darkBinRatio = static_cast<float>(sceneCount[0]) / static_cast<float>(count[0]);
  }
  const float n = static_cast<float>(pixels);
  for (size_t k = 0; k < ltm_grid::kLocalBins; ++k) {
    input->thumbnailHistogram[k] = static_cast<float>(count[k]) / n;
    input->thumbnailLumaSum[k] = sum[k] / n;
  }
  const uint32_t clipped = sceneCount[bins - 1];
  // Clipped pixels count as one at most, so a large blown-out area does not dominate the scene
  // histogram.
  sceneCount[bins - 1] = std::min<uint32_t>(1, clipped);
  // With 768 pixels of which 100 are clipped, 669 are kept and the fraction is about 0.871.
  const float kept = n - static_cast<float>(clipped) + static_cast<float>(sceneCount[bins - 1]);
  input->unclippedFraction = kept / n;
  for (size_t k = 0; k < bins; ++k) {
    // The divisor is the mean of the full and the kept count, 718.5 in that example, so the bins
    // add up to about 0.931, not 1.
    input->sceneHistogram[k] = static_cast<float>(sceneCount[k]) * 2.0f / (n + kept);
  }
}

}  // namespace q6isp
