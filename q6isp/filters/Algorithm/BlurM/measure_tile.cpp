// One tile's four numbers. Level 1 works on the tile (w x h) and gives bands of w/2 x h/2, level 2
// on the level-1 sum band and gives w/4 x h/4; the level-1 maxima over 2 x 2 squares line up with
// level 2. A sharpness is the mean of the positive maxima in luma units; a tile without any has
// sharpness 0.
#include "q6isp/filters/Algorithm/BlurM/measure_tile.h"

#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

namespace area = wire::BlurM::work_area;

// This is a right shift, not a multiplier: calcNoiseFilter adds sigma >> 1, half of sigma, to the
// edge map's mean.
constexpr int16_t kNoiseFactor = 1;
// The side of the square that calcEmax reduces to one maximum. It must stay 2 for the level-1
// maxima to have the w/4 x h/4 shape of level 2.
constexpr int kMaximaWindow = 2;
constexpr float kLumaUnit = 0.0625F;  ///< Samples are luma x 16.

// The offset counts bytes from the start of the context and must suit the alignment of T. The
// pointer reaches into the context itself, so it is good for as long as the context is.
template <typename T>
T* At(Context& context, size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(&context) + offset);
}

/// The mean of `count` samples, truncated; 0 for none.
int16_t MeanOf(const int16_t* x, size_t count) {
  // The largest band measured is 128 x 128, from a 256 x 256 tile. Its 16384 samples of at most
  // 32768 in size add up to no more than 2^29, so the sum stays within 32 bits.
  int32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = base::WrappingAdd<int32_t>(sum, x[i]);
  return static_cast<int16_t>(base::DivideOrZero(sum, static_cast<int32_t>(count)));
}

/// The mean of the positive maxima in luma units; 0 when there is none.
float Sharpness(const int16_t* maxima, size_t count, uint8_t log) {
  int32_t sum = 0;
  int32_t positive = 0;
  for (size_t i = 0; i < count; ++i) {
    // Samples that the threshold cut to 0 are left out of the divisor too, so flat areas do not
    // pull the mean down. Maxima of 0, 32, 0 and 64 give 96 x 0.0625 / 2 = 3.0, not 1.5.
    if (maxima[i] <= 0) continue;
    sum += maxima[i];
    ++positive;
  }
  const float sharpness =
      positive == 0 ? 0.0F : static_cast<float>(sum) * kLumaUnit / static_cast<float>(positive);
  if (Printing(log)) CLogger::Print("BlurM: sharpness = %f\n", static_cast<double>(sharpness));
  return sharpness;
}

// The last argument of the print is the row length. Bands are stored without gaps, so it equals
// the width.
void PrintBand(const char* title, const int16_t* band, int width, int height) {
  CLogger::Print("%s", title);
  print2dRoiDBL(band, 0, 0, width, height, width);
  CLogger::Print("BlurM: ];\n");
}

/// The edge map's noise threshold from the diagonal band's noise; leaves the result in `out`.
void Threshold(const WorkArea& work, const int16_t* diagonal, const int16_t* emap, int width,
               int height, int16_t* out, const char* const labels[4], uint8_t log) {
  // The noise step has to come first, because the filter reads its sigma. With a mean absolute
  // deviation of 8, sigma is (5 x 8) >> 2 = 10; with an edge map mean of 20 the level becomes 20 +
  // 5 = 25. A sample of 40 then leaves 15 in `out`, and one of 25 leaves 0.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const int16_t meanD = MeanOf(diagonal, count);
  int16_t mad = 0;
  int16_t sigma = 0;
  calcNoiseMAD_Mean(diagonal, width, height, &meanD, &mad, &sigma, work.deviations, log);
  const int16_t meanE = MeanOf(emap, count);
  int16_t threshold = 0;
  calcNoiseFilter(emap, width, height, &meanE, &kNoiseFactor, &threshold, &sigma, out, log);
  if (Printing(log)) {
    CLogger::Print("BlurM: mean(x) = %d\n", meanD);
    // The labels are format strings with one integer each, in the order diagonal mean, edge map
    // mean, deviation, sigma. A new label table must keep that order.
    CLogger::Print(labels[0], meanD);
    CLogger::Print("BlurM: mean(x) = %d\n", meanE);
    CLogger::Print(labels[1], meanE);
    CLogger::Print(labels[2], mad);
    CLogger::Print(labels[3], sigma);
  }
}

constexpr const char* kLevel1Labels[4] = {"BlurM: d1_median = %d\n", "BlurM: emap1_median = %d\n",
                                          "BlurM: d1_mad_median = %d\n",
                                          "BlurM: d1_mad_sigma = %d\n"};
constexpr const char* kLevel2Labels[4] = {"BlurM: d2_median = %d\n", "BlurM: emap2_median = %d\n",
                                          "BlurM: d2_mad_median = %d\n",
                                          "BlurM: d2_mad_sigma = %d\n"};

}  // namespace

// Sets pointers and nothing else: no memory is allocated or cleared, so the arrays still hold what
// the previous tile left. The four bands of a level lie one after another in the order a, h, v, d,
// at steps counted in bytes.
WorkArea::WorkArea(Context& context)
    : lowScratch(At<int16_t>(context, area::kLowScratch)),
      deviations(At<int16_t>(context, area::kDeviations)),
      windowScratch(At<int16_t>(context, area::kWindowScratch)),
      highScratch(At<int16_t>(context, area::kHighScratch)),
      tile8(At<uint8_t>(context, area::kTile8)),
      tile16(At<int16_t>(context, area::kTile16)),
      level1{At<int16_t>(context, area::kLevel1Bands),
             At<int16_t>(context, area::kLevel1Bands + area::kLevel1Band),
             At<int16_t>(context, area::kLevel1Bands + 2 * area::kLevel1Band),
             At<int16_t>(context, area::kLevel1Bands + 3 * area::kLevel1Band)},
      emap1(At<int16_t>(context, area::kEmap1)),
      emap1Thresholded(At<int16_t>(context, area::kEmap1Thresholded)),
      emax1(At<int16_t>(context, area::kEmax1)),
      level2{At<int16_t>(context, area::kLevel2Bands),
             At<int16_t>(context, area::kLevel2Bands + area::kLevel2Band),
             At<int16_t>(context, area::kLevel2Bands + 2 * area::kLevel2Band),
             At<int16_t>(context, area::kLevel2Bands + 3 * area::kLevel2Band)},
      emap2(At<int16_t>(context, area::kEmap2)),
      emax2(At<int16_t>(context, area::kEmax2)) {}

// Expects `work.tile16` to hold w x h samples in rows of w. A 64 x 32 tile gives bands of 32 x 16
// and then 16 x 8. With a side below 4 there are no level-2 samples, and both sharpness numbers
// come out as 0.
TileScores MeasureTile(const WorkArea& work, int w, int h, float threshold, uint8_t log) {
  const int w2 = w / 2, h2 = h / 2, w4 = w / 4, h4 = h / 4;
  const auto size2 = static_cast<size_t>(w4) * static_cast<size_t>(h4);
  if (Printing(log)) {
    CLogger::Print("BlurM: height_l1 = %d\n", h2);
    CLogger::Print("BlurM: width_l1 = %d\n", w2);
    CLogger::Print("BlurM: height_l2 = %d\n", h4);
    CLogger::Print("BlurM: width_l2 = %d\n", w4);
  }
  TileScores scores{};
  auto* const* band1 = work.level1;
  hlwt2(work.tile16, w, h, band1[0], band1[1], band1[2], band1[3], work.lowScratch,
        work.highScratch, log);
  if (Printing(log)) {
    PrintBand("BlurM: a1 = [\n", band1[0], w2, h2);
    PrintBand("BlurM: d1 = [\n", band1[3], w2, h2);
  }
  calcEmap(band1[1], band1[2], band1[3], w2, h2, work.emap1, log);
  Threshold(work, band1[3], work.emap1, w2, h2, work.emap1Thresholded, kLevel1Labels, log);
  // The maxima come from the thresholded map, not from emap1, so noise does not reach the
  // sharpness. There is one per 2 x 2 square, which is why size2 is the count on this level as
  // well.
  calcEmax(work.emap1Thresholded, w2, h2, &kMaximaWindow, work.emax1, w4, work.windowScratch, log);
  scores.sharpnessL1 = Sharpness(work.emax1, size2, log);

  auto* const* band2 = work.level2;
  // Level 2 transforms the level-1 sum band, so it cannot run before the first call. The two
  // scratch arrays can be used again because the level-1 bands have already been split out of
  // them.
  hlwt2(band1[0], w2, h2, band2[0], band2[1], band2[2], band2[3], work.lowScratch, work.highScratch,
        log);
  if (Printing(log)) {
    PrintBand("BlurM: a2 = [\n", band2[0], w4, h4);
    PrintBand("BlurM: d2 = [\n", band2[3], w4, h4);
  }
  calcEmap(band2[1], band2[2], band2[3], w4, h4, work.emap2, log);
  // No window is taken here, so the thresholded map goes straight into emax2. One sample of it
  // covers 4 x 4 tile pixels, the same as one 2 x 2 square of level-1 samples.
  Threshold(work, band2[3], work.emap2, w4, h4, work.emax2, kLevel2Labels, log);
  scores.sharpnessL2 = Sharpness(work.emax2, size2, log);

  detectBlur(work.emax1, work.emax2, w4, h4, &threshold, &scores.blurConf, &scores.blurExtent, log);
  return scores;
}

}  // namespace q6isp::BlurM
