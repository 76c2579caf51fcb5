// A defocus histogram on a fixed grid: 93 bins 4 lens units apart, from -184 to +184. Each bin
// holds a confidence weight, a tile count and a tile count weighted by the mini-map level; a value
// between two bin locations is split linearly between them. The scene fills, combines, smooths,
// shifts and blends histograms and reads locations and percentiles out of them.
//
// Two series can be read: 0 the tiles, 1 the weighted tiles. The totals and running sums are valid
// after `refresh`; only `filter` and the bin writes leave them stale.
#pragma once

#include <array>
#include <cstdint>

namespace PDAF {

class Histogram {
 public:
  static constexpr int kBins = 93;
  static constexpr int kCentreBin = 46;  ///< At location 0.
  static constexpr float kBinWidth = 4.0f;

  struct Bin {
    float location;
    float weight;
    float tiles;
    float weightedTiles;
    float cumTiles;
    float cumWeightedTiles;
  };

  Histogram();
  virtual ~Histogram() = default;

  void reset();
  void refresh();
  /// The lower bin of `location` and the share of the bin above it.
  void GetBinsForLocation(float location, int& bin, float& fraction) const;
  /// out := Σ w[k]·h[k] over the bins and `examined`, refreshed.
  static void WeightedSum(const Histogram* histograms, const float* weights, int count,
                          Histogram& out);
  /// Spreads each bin ¼, ½, ¼ onto neighbours that hold tiles; does not refresh.
  void filter();
  /// Moves the content by `delta` lens units and refreshes.
  void offset(float delta);
  /// The location below which `percent` of the series lies; `tail`, when given, the smaller of the
  /// masses below and above it.
  float getLocationOfPercentile(float percent, float* tail, int series) const;
  float getPercentileForLocation(float location, int series) const;
  /// The confidence-weighted mean location of the series above its `percent` percentile.
  float getLocationOfTruncatedAverage(float percent, int series) const;

  /// Adds one tile at `location` with confidence `weight` and mini-map factor `mapFactor`.
  void splat(float location, float weight, float mapFactor);
  void addExamined(float count) { examined_ += count; }
  void setExamined(float count) { examined_ = count; }
  /// Sets a bin's three accumulators.
  void setBin(int bin, float weight, float tiles, float weightedTiles);
  /// Every bin with 0 < tiles < 4 loses `level` tiles, down to 0.
  void reduceSmallBins(int level);

  const Bin& bin(int index) const { return bins_[index]; }
  float minLocation() const { return minLocation_; }
  float maxLocation() const { return maxLocation_; }
  float examined() const { return examined_; }
  float totalWeight() const { return totalWeight_; }
  float totalTiles() const { return totalTiles_; }
  float totalWeightedTiles() const { return totalWeightedTiles_; }

 private:
  using Bins = std::array<Bin, kBins>;

  static float Value(const Bin& bin, int series) {
    return series == 0 ? bin.tiles : bin.weightedTiles;
  }
  static float Cumulative(const Bin& bin, int series) {
    return series == 0 ? bin.cumTiles : bin.cumWeightedTiles;
  }
  float Total(int series) const { return series == 0 ? totalTiles_ : totalWeightedTiles_; }
  void ClearBins();
  void Add(Bins& bins, float location, float weight, float tiles, float weightedTiles) const;

  Bins bins_{};
  int32_t firstBin = 0;
  int32_t binCount = kBins;
  float minLocation_ = 0;
  float maxLocation_ = 0;
  float examined_ = 0;
  float totalWeight_ = 0;
  float totalTiles_ = 0;
  float totalWeightedTiles_ = 0;
  Bins scratch_{};
};

}  // namespace PDAF
