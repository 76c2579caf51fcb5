/*
 * Keeps mass on a fixed row of bins and reads statistics back from it. Writes go either straight
 * into a bin or through one linear split between two neighbours, and touch only the per-bin
 * accumulators. The running sums, totals and occupied range come from a separate refresh pass, so
 * the percentile queries need that pass after filling or filtering. Smoothing and shifting copy
 * the bins to a scratch array first and rebuild them from the copy, which makes these calls unfit
 * for concurrent use on one object.
 */
#include "q6isp/filters/PDAF/engine/PDAFHistogram.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace PDAF {
namespace {

// Equals -kCentreBin * kBinWidth, so that bin 46 sits at 0. GetBinsForLocation relies on this, as
// it derives positions from the centre bin and not from the stored locations.
constexpr float kFirstLocation = -184.0f;

}  // namespace

Histogram::Histogram() {
  for (int i = 0; i < kBins; ++i) {
    bins_[i].location = kFirstLocation + kBinWidth * static_cast<float>(i);
    scratch_[i].location = bins_[i].location;
  }
}

// Locations are written only by the constructor, so clearing must carry them over.
void Histogram::ClearBins() {
  for (Bin& bin : bins_) bin = Bin{.location = bin.location};
}

void Histogram::reset() {
  ClearBins();
  minLocation_ = maxLocation_ = 0;
  examined_ = 0;
  totalWeight_ = totalTiles_ = totalWeightedTiles_ = 0;
}

void Histogram::refresh() {
  float weight = 0, tiles = 0, weighted = 0;
  const Bin* first = nullptr;
  const Bin* last = nullptr;
  for (Bin& bin : bins_) {
    weight += bin.weight;
    tiles += bin.tiles;
    weighted += bin.weightedTiles;
    bin.cumTiles = tiles;
    bin.cumWeightedTiles = weighted;
    // The occupied range follows tiles, not weight; with no tiles both ends become 0.
    if (bin.tiles != 0) {
      if (first == nullptr) first = &bin;
      last = &bin;
    }
  }
  totalWeight_ = weight;
  totalTiles_ = bins_[kBins - 1].cumTiles;
  totalWeightedTiles_ = bins_[kBins - 1].cumWeightedTiles;
  minLocation_ = first != nullptr ? first->location : 0;
  maxLocation_ = last != nullptr ? last->location : 0;
}

void Histogram::GetBinsForLocation(float location, int& bin, float& fraction) const {
  const float quarter = location / kBinWidth;
  const int index = location >= 0 ? base::SaturateCast<int32_t>(quarter) + kCentreBin
                                  : kCentreBin - 1 - base::SaturateCast<int32_t>(-quarter);
  // Stopping at the last but one bin keeps bin + 1 valid for callers. Location -6 gives bin 44 (at
  // -8) and share 0.5; 200 gives bin 91 and share 1, so it lands wholly in the last bin.
  bin = std::clamp(index, firstBin, binCount - 2);
  const float share = (location - kBinWidth * static_cast<float>(bin - kCentreBin)) / kBinWidth;
  fraction = std::clamp(share, 0.0f, 1.0f);
}

void Histogram::Add(Bins& bins, float location, float weight, float tiles,
                    float weightedTiles) const {
  int index = 0;
  float share = 0;
  GetBinsForLocation(location, index, share);
  const float lower = 1.0f - share;
  bins[index].weight += lower * weight;
  bins[index].tiles += lower * tiles;
  bins[index].weightedTiles += lower * weightedTiles;
  bins[index + 1].weight += share * weight;
  bins[index + 1].tiles += share * tiles;
  bins[index + 1].weightedTiles += share * weightedTiles;
}

void Histogram::splat(float location, float weight, float mapFactor) {
  Add(bins_, location, weight, 1.0f, mapFactor);
}

void Histogram::setBin(int bin, float weight, float tiles, float weightedTiles) {
  bins_[bin].weight = weight;
  bins_[bin].tiles = tiles;
  bins_[bin].weightedTiles = weightedTiles;
}

void Histogram::reduceSmallBins(int level) {
  for (Bin& bin : bins_) {
    // Only the tile count shrinks; weight and weighted tiles stay. With level 1, 3.5 becomes 2.5
    // and 0.5 becomes 0.
    if (bin.tiles > 0 && bin.tiles < 4) {
      bin.tiles = std::max(bin.tiles - static_cast<float>(level), 0.0f);
    }
  }
}

void Histogram::WeightedSum(const Histogram* histograms, const float* weights, int count,
                            Histogram& out) {
  // Clears the output before any input is read, so `out` must not be one of the inputs.
  out.reset();
  for (int k = 0; k < count; ++k) {
    const float w = weights[k];
    if (w == 0) continue;
    for (int i = 0; i < kBins; ++i) {
      const Bin& in = histograms[k].bins_[i];
      out.bins_[i].weight += w * in.weight;
      out.bins_[i].tiles += w * in.tiles;
      out.bins_[i].weightedTiles += w * in.weightedTiles;
    }
    out.examined_ += w * histograms[k].examined_;
  }
  out.refresh();
}

void Histogram::filter() {
  scratch_ = bins_;
  ClearBins();
  auto spread = [&](int from, int to, float share) {
    bins_[to].weight += share * scratch_[from].weight;
    bins_[to].tiles += share * scratch_[from].tiles;
    bins_[to].weightedTiles += share * scratch_[from].weightedTiles;
  };
  for (int i = 0; i < kBins; ++i) {
    spread(i, i, 0.5f);
    // Tests the unsmoothed copy. A quarter without an occupied neighbour stays in its bin, which
    // preserves the totals: 8 isolated tiles stay 8, while one occupied neighbour receives 2 of
    // them.
    const bool left = i > 0 && scratch_[i - 1].tiles != 0;
    const bool right = i + 1 < kBins && scratch_[i + 1].tiles != 0;
    spread(i, left ? i - 1 : i, 0.25f);
    spread(i, right ? i + 1 : i, 0.25f);
  }
}

void Histogram::offset(float delta) {
  if (delta == 0) return;
  scratch_ = bins_;
  ClearBins();
  for (const Bin& bin : scratch_) {
    if (bin.weight == 0) continue;
    // Mass shifted past either end collects in the end bin.
    Add(bins_, bin.location + delta, bin.weight, bin.tiles, bin.weightedTiles);
  }
  refresh();
}

float Histogram::getLocationOfPercentile(float percent, float* tail, int series) const {
  const float total = Total(series);
  if (total == 0) {
    if (tail != nullptr) *tail = 0;
    return 0;
  }
  const float threshold = total * std::clamp(percent, 0.0f, 100.0f) / 100.0f;
  float location = maxLocation_;
  float below = total;
  float above = 0;
  float accumulated = 0;
  for (int k = 0; k < kBins; ++k) {
    const float value = Value(bins_[k], series);
    // The strict comparison means the bin found has a positive value, so the division is sound. At
    // 100 percent no bin passes, leaving the maximum location and a tail of 0.
    if (accumulated + value > threshold) {
      const float upper = 1.0f - (threshold - accumulated) / value;
      // Treats a bin's mass as spread over the 4 units ending at its location. With 4 tiles each
      // at 0 and 4, 75 percent gives threshold 6, upper 0.5, location 2 and tail 2.
      location = bins_[k].location - kBinWidth * upper;
      below = accumulated + value * (1.0f - upper);
      above = value * upper;
      for (int j = k + 1; j < kBins; ++j) above += Value(bins_[j], series);
      break;
    }
    accumulated += value;
  }
  if (tail != nullptr) *tail = std::min(below, above);
  // At 0 percent the formula lands one bin width below the first occupied bin; the clamp brings it
  // back.
  return std::clamp(location, minLocation_, maxLocation_);
}

float Histogram::getPercentileForLocation(float location, int series) const {
  const float total = Total(series);
  if (total == 0) return 50.0f;
  int index = 0;
  float share = 0;
  GetBinsForLocation(location, index, share);
  // Interpolates the running sums, reversing the percentile lookup: for the same two bins,
  // location 2 gives 6 of 8 tiles, or 75.
  const float below = (1.0f - share) * Cumulative(bins_[index], series) +
                      share * Cumulative(bins_[index + 1], series);
  return below * 100.0f / total;
}

float Histogram::getLocationOfTruncatedAverage(float percent, int series) const {
  const float total = Total(series);
  if (total == 0) return 0;
  const float threshold = total * percent / 100.0f;
  float accumulated = 0;
  float weightSum = 0;
  float locationSum = 0;
  bool counting = false;
  for (const Bin& bin : bins_) {
    const float value = Value(bin, series);
    float share = 1.0f;
    if (!counting) {
      if (accumulated + value <= threshold) {
        accumulated += value;
        continue;
      }
      counting = true;
      // Only the part of this bin above the threshold counts; later bins count in full. With 4
      // tiles of weight 2 each at 0 and 4, 25 percent gives shares 0.5 and 1, hence 32 / 12, about
      // 2.67.
      share = 1.0f - (threshold - accumulated) / value;
    }
    const float weight = value * bin.weight * share;
    weightSum += weight;
    locationSum += weight * bin.location;
  }
  return weightSum > 0 ? locationSum / weightSum : 0;
}

}  // namespace PDAF
