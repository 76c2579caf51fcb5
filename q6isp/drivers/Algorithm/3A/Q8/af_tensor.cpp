// The tensor focus decisions over the ten filter banks: each window (or tile) gets a quality per
// bank, keeps its best bank and that bank's Gaussian peak, and the confident windows (quality at
// or above a floor and a percentile of all qualities) decide the lens position. Variants work on
// tiles, on blur-metric curves, on one window over a scan or over the peak-tracking history; the
// Quadrane decision works on a 32-bit score matrix. Two early-outs close the family.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"
#include "vrn/core/CLogger.h"

namespace {

/// Highest quality first, by the exchange procedure the decisions share: for every pair (i, j)
/// in that order, swap when the quality at j is below the one at i.
template <typename T, typename Key>
void ExchangeOrder(T* items, uint32_t n, Key key) {
  // After pass i the first i + 1 items stand in falling order: 3, 9, 5 is 9, 3, 5 after the second
  // pass and 9, 5, 3 after the third. Equal keys can change places (5a, 5b, 3 ends as 5b, 5a, 3),
  // so which of several tied windows comes first depends on this exact procedure; a library sort
  // could report another one.
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      if (key(items[j]) < key(items[i])) std::swap(items[i], items[j]);
    }
  }
}

/// The best of banks `first` to `last`: the highest quality, the lower bank on ties.
uint32_t BestBank(const uint64_t (&quality)[kAFFilterBanks], uint32_t first, uint32_t last) {
  // Both ends are inclusive, and the strict comparison below is what keeps the lower bank on a
  // tie.
  uint32_t best = first;
  for (uint32_t b = first + 1; b <= last; ++b) {
    if (quality[b] > quality[best]) best = b;
  }
  return best;
}

/// The banks that compete for a window: all ten, or with `bankSubsetOnly` banks 0 to 3 when the
/// edge check runs and banks 2 and 3 otherwise; `available` bounds them (six for tiles).
std::pair<uint32_t, uint32_t> BankRange(bool bankSubsetOnly, bool edgeCheck, uint32_t available) {
  // `available` matters only here; the subset ranges are fixed and end at bank 3.
  if (!bankSubsetOnly) return {0, available - 1};
  return edgeCheck ? std::pair<uint32_t, uint32_t>{0, 3} : std::pair<uint32_t, uint32_t>{2, 3};
}

/// The peaks from 1 to 255 of `peaks`, highest first; a single 0 when there is none.
uint32_t UsablePeaks(const uint64_t* peaks, uint32_t n, uint64_t* out, uint64_t lowestKept) {
  // The lower limit is the caller's: 1 for the filter banks, 2 for the blur metric. With a limit
  // of 1, the peaks 0, 120, 300, 90 become 120, 90. `out` needs room for n entries and for at
  // least one, because of the single 0.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (peaks[i] >= lowestKept && peaks[i] <= 255) out[kept++] = peaks[i];
  }
  ExchangeOrder(out, kept, [](uint64_t v) { return v; });
  if (kept == 0) out[kept++] = 0;
  return kept;
}

}  // namespace

// Turns one record per window into a lens position and sets the window members that go with it. It
// reorders `records` in place, so callers pass a copy when they still need window order. At least
// one record is required, since records[0] is read, and at most kAFWindows, the size of the local
// arrays.
uint16_t CAFAFE::DecideFromRecords(TensorRecord* records, uint32_t n,
                                   const MatrixFocusParameters& p) {
  // Step 6: rank by quality.
  ExchangeOrder(records, n, [](const TensorRecord& r) { return r.quality; });

  // Step 7: the confidence threshold.
  uint64_t qualities[kAFWindows];
  // Copied after the ranking, so the percentile is taken over qualities in falling order.
  for (uint32_t i = 0; i < n; ++i) qualities[i] = records[i].quality;
  const float threshold =
      std::max(p.minTensorQuality, computePercentile(qualities, n, p.qualityPercentile));

  // Step 8.
  uint32_t k = n;
  // The ranking lets the first record below the threshold end the confident group. Qualities 900,
  // 700, 200, 100 against a threshold of 500 give k = 2. If none is below, k stays n; if the best
  // one already is, k is 0.
  for (uint32_t i = 0; i < n; ++i) {
    if (static_cast<float>(records[i].quality) < threshold) {
      k = i;
      break;
    }
  }
  // Reports the windows best first and clears the entries past n, so no window from an earlier,
  // longer list remains.
  const auto setList = [&] {
    matrixWindowId = static_cast<int32_t>(records[0].window);
    for (uint32_t i = 0; i < kAFWindows; ++i) {
      matrixWindowIdList[i] = i < n ? static_cast<uint32_t>(records[i].window) : 0;
    }
  };
  uint64_t peaks[kAFWindows];
  uint64_t usable[kAFWindows];
  // Taken only when the threshold splits the records, with at least one on each side. A lone
  // window therefore goes on to the second half, whatever its quality.
  if (k < n && k >= 1) {
    matrixDefaultPositionUsed = 0;
    // In the other modes the best window's peak stands alone. It skips the 1 to 255 filter, and
    // just the first entry of the window list is renewed.
    if (p.bestPosSelectMode != kAFTensorWeightPercentile &&
        p.bestPosSelectMode != kAFTensorMedian) {
      matrixWindowId = static_cast<int32_t>(records[0].window);
      matrixWindowIdList[0] = static_cast<uint32_t>(records[0].window);
      return static_cast<uint16_t>(records[0].peak);
    }
    for (uint32_t i = 0; i < k; ++i) peaks[i] = records[i].peak;
    const uint32_t m = UsablePeaks(peaks, k, usable, 1);
    // The median mode is the same percentile calculation with 50 in place of the tuned percentage.
    const uint16_t percent = p.bestPosSelectMode == kAFTensorMedian ? 50 : p.weightPercentile;
    const float position = computePercentile(usable, m, percent);
    // A negative percentile means no position: control then falls through to the second half,
    // which sets matrixDefaultPositionUsed back to 1.
    if (position >= 0) {
      setList();
      return af::RoundHalfAway<uint16_t>(position);
    }
  }
  // Not confident: every window's peak.
  matrixDefaultPositionUsed = 1;
  // All n peaks take part here, confident or not, and the tuned percentage applies even in the
  // median mode.
  for (uint32_t i = 0; i < n; ++i) peaks[i] = records[i].peak;
  const uint32_t m = UsablePeaks(peaks, n, usable, 1);
  const float position = computePercentile(usable, m, p.weightPercentile);
  // Without a usable percentile the host's default position wins if it is not negative, then the
  // tuned one. The window list is left as it was, and matrixWindowId keeps the -1 the callers
  // stored.
  if (position < 0) {
    return matrixDefaultPosition >= 0 ? static_cast<uint16_t>(matrixDefaultPosition)
                                      : p.defaultLensPosition;
  }
  setList();
  return af::RoundHalfAway<uint16_t>(position);
}

// The answer when there is nothing to rate. Callers reset matrixWindowId first and return at once,
// so of the debug record just singleWindowMarker has been written by then.
uint16_t CAFAFE::NoWindowFallback(const MatrixFocusParameters& p) {
  matrixDefaultPositionUsed = 1;
  return matrixDefaultPosition >= 0 ? static_cast<uint16_t>(matrixDefaultPosition)
                                    : p.defaultLensPosition;
}

// Rates one curve, read as scores[i * stride + column] for scan step i. With the edge check,
// `peak` is the fitted position; without it `peak` is 0, and the caller must fill in the chosen
// bank's peak through RawPeak. With the edge check the curve passes through curveScratch, so
// nothing may be kept there between calls.
void CAFAFE::RateCurve(const uint64_t* scores, uint32_t stride, uint32_t column,
                       const uint16_t* positions, uint32_t count, bool edgeCheck, uint64_t& quality,
                       uint64_t& peak) {
  // The peak of the raw curve; without the edge check only the best bank's is needed, later, and
  // the quality reads the matrix in place.
  peak = 0;
  if (!edgeCheck) {
    quality = SmoothedQuality(scores + column, stride, static_cast<int16_t>(count));
    return;
  }
  for (uint32_t i = 0; i < count; ++i) curveScratch[i] = scores[i * stride + column];
  peak = GaussPeak(curveScratch, positions, count);
  quality = SmoothedQuality(curveScratch, 1, static_cast<int16_t>(count));
  // A peak on the first or last scanned position has no falling side within the scan, so the curve
  // loses its vote: with positions 40, 60, 80 a peak of 80 gives quality 0. The test on count also
  // keeps positions[count - 1] from being read for an empty scan.
  if (count > 0 && (peak == positions[0] || peak == positions[count - 1])) quality = 0;
}

// The fit returns a signed value. Clamping before the conversion matters: -1 would otherwise
// become a huge unsigned position, whereas 0 is a value UsablePeaks drops.
uint64_t CAFAFE::GaussPeak(const uint64_t* curve, const uint16_t* positions, uint32_t count) {
  return static_cast<uint64_t>(std::max(PeakPredictGauss(curve, positions, int(count)), 0));
}

// Fits the peak of the unsmoothed curve for one bank. Run after the bank is chosen, it costs one
// fit per window instead of one per bank.
uint64_t CAFAFE::RawPeak(const uint64_t* scores, uint32_t stride, uint32_t column,
                         const uint16_t* positions, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) curveScratch[i] = scores[i * stride + column];
  return GaussPeak(curveScratch, positions, count);
}

// The score matrix has a row per lens position and a column per window. Each window is reduced to
// one record by its best bank, then DecideFromRecords picks the position. The weights have no
// influence on the result; they are just copied into the debug record. The last flag is ignored.
uint16_t CAFAFE::tensorFocusLensPosition(const sFilterBankMatrixAFScores& scores, uint32_t stride,
                                         const uint8_t* weights, uint32_t windows,
                                         const uint16_t* positions, uint32_t count,
                                         const MatrixFocusParameters& p, MatrixFocusDebug* debug,
                                         bool edgeCheck, bool) {
  // Reset first, so that an exit that chooses no window reports -1 and not the window of the
  // previous call.
  matrixWindowId = -1;
  if (debug != nullptr) debug->singleWindowMarker = 0;
  // The local arrays hold kAFWindows entries and the scan is cut to kAFScanSteps, so both limits
  // must be applied before any loop.
  windows = std::min<uint32_t>(windows, kAFWindows);
  count = std::min<uint32_t>(count, kAFScanSteps);
  if (windows == 0) return NoWindowFallback(p);

  uint64_t quality[kAFWindows][kAFFilterBanks];
  TensorRecord records[kAFWindows];
  const auto [first, last] = BankRange(p.bankSubsetOnly, edgeCheck, kAFFilterBanks);
  for (uint32_t w = 0; w < windows; ++w) {
    uint64_t peak[kAFFilterBanks];
    // All ten banks are rated even if just a subset competes, because the debug record shows every
    // quality.
    for (uint32_t b = 0; b < kAFFilterBanks; ++b) {
      RateCurve(scores.bank[b], stride, w, positions, count, edgeCheck, quality[w][b], peak[b]);
    }
    const uint32_t best = BestBank(quality[w], first, last);
    if (!edgeCheck) peak[best] = RawPeak(scores.bank[best], stride, w, positions, count);
    records[w] = {w, best, peak[best], quality[w][best]};
  }
  // The decision sorts its input, while the debug record is indexed by window, so the ranking
  // works on a copy.
  TensorRecord ranked[kAFWindows];
  std::copy(records, records + windows, ranked);
  const uint16_t result = DecideFromRecords(ranked, windows, p);
  // This has to follow the decision, since FillTensorDebug reads the matrixWindowId set there.
  if (debug != nullptr) {
    FillTensorDebug(*debug, records, quality, weights, windows, positions, count, result, p);
    const uint32_t shown = std::min<uint32_t>(count, kAFDebugPositions);
    uint32_t k = 0;
    // Bank 2's scores are stored window after window, `shown` per window: with 10 shown, window 1
    // starts at entry 10. Storing stops when the array is full, and the remainder is zeroed.
    for (uint32_t w = 0; w < windows; ++w) {
      for (uint32_t i = 0; i < shown && k < kAFDebugScores; ++i) {
        debug->score[k++] = scores.bank[2][i * stride + w];
      }
    }
    while (k < kAFDebugScores) debug->score[k++] = 0;
  }
  return result;
}

// Expects `records` and `quality` in window order, not ranked. Entries past n are written as zero,
// so a reused debug record shows nothing stale.
void CAFAFE::FillTensorDebug(MatrixFocusDebug& d, const TensorRecord* records,
                             const uint64_t (*quality)[kAFFilterBanks], const uint8_t* weights,
                             uint32_t n, const uint16_t* positions, uint32_t count, uint16_t result,
                             const MatrixFocusParameters& p) const {
  d.bestPosition = result;
  d.windowCount = static_cast<uint16_t>(n);
  d.positionCount = static_cast<uint16_t>(std::min<uint32_t>(count, kAFDebugPositions));
  // A matrixWindowId of -1 appears here as the largest 32-bit value.
  d.chosenWindow = static_cast<uint32_t>(matrixWindowId);
  // Quality is compared with the square of the contrast: a minContrast of 300 asks for more than
  // 90000. Widening before the multiplication keeps the square in 64 bits. This flag is separate
  // from the threshold used for the decision.
  const uint64_t validAbove = uint64_t{p.minContrast} * p.minContrast;
  for (uint32_t i = 0; i < kAFWindows; ++i) {
    const bool present = i < n;
    d.candidatePosition[i] = present ? static_cast<uint32_t>(records[i].peak) : 0;
    d.candidateWeight[i] = present && weights != nullptr ? weights[i] : 0;
    d.candidateWindow[i] = static_cast<uint8_t>(i);
    d.valid[i] = present && records[i].quality > validAbove;
    d.bestBank[i] = present ? static_cast<uint32_t>(records[i].bank) : 0;
    for (uint32_t b = 0; b < kAFFilterBanks; ++b) d.bankQuality[b][i] = present ? quality[i][b] : 0;
  }
  for (uint32_t i = 0; i < kAFDebugPositions; ++i) d.scanPosition[i] = i < count ? positions[i] : 0;
}

// The same procedure as for windows, but over six banks and with interleaved columns. `set`
// selects one of the values stored for each tile.
uint16_t CAFAFE::tensorFocusLensPositionAFTiles(uint16_t set, const sFilterBankAFTileScores& scores,
                                                uint32_t stride, const uint8_t* weights,
                                                uint32_t tiles, const uint16_t* positions,
                                                uint32_t count, const MatrixFocusParameters& p,
                                                MatrixFocusDebug* debug, bool edgeCheck, bool) {
  matrixWindowId = -1;
  if (debug != nullptr) debug->singleWindowMarker = 0;
  tiles = std::min<uint32_t>(tiles, kAFWindows);
  count = std::min<uint32_t>(count, kAFScanSteps);
  if (tiles == 0) return NoWindowFallback(p);

  // Cleared because the loop fills six banks while FillTensorDebug copies ten; the other four are
  // then shown as zero.
  uint64_t quality[kAFWindows][kAFFilterBanks] = {};
  TensorRecord records[kAFWindows];
  const auto [first, last] =
      BankRange(p.bankSubsetOnly, edgeCheck, sFilterBankAFTileScores::kBanks);
  for (uint32_t t = 0; t < tiles; ++t) {
    // Neighbouring tiles lie four columns apart: set 1 of tile 3 is column 13.
    const uint32_t column = set + 4 * t;
    uint64_t peak[kAFFilterBanks] = {};
    for (uint32_t b = 0; b < sFilterBankAFTileScores::kBanks; ++b) {
      RateCurve(scores.bank[b], stride, column, positions, count, edgeCheck, quality[t][b],
                peak[b]);
    }
    const uint32_t best = BestBank(quality[t], first, last);
    if (!edgeCheck) peak[best] = RawPeak(scores.bank[best], stride, column, positions, count);
    records[t] = {t, best, peak[best], quality[t][best]};
  }
  TensorRecord ranked[kAFWindows];
  std::copy(records, records + tiles, ranked);
  const uint16_t result = DecideFromRecords(ranked, tiles, p);
  if (debug != nullptr) {
    FillTensorDebug(*debug, records, quality, weights, tiles, positions, count, result, p);
  }
  return result;
}

// Rates three curves per tile, keeps the best one, and takes a percentile of peaks. Unlike the
// filter-bank decision it has no quality threshold: a weak tile's peak counts as much as a strong
// one's. The ranking determines only the reported windows.
uint16_t CAFAFE::tensorFocusLensPositionBlurM(uint16_t object, const sBlurMTileScores& scores,
                                              uint32_t stride, const uint8_t* weights,
                                              uint32_t tiles, const uint16_t* positions,
                                              uint32_t count, const MatrixFocusParameters& p,
                                              MatrixFocusDebug* debug) {
  matrixWindowId = -1;
  if (debug != nullptr) debug->singleWindowMarker = 0;
  tiles = std::min<uint32_t>(tiles, kAFWindows);
  count = std::min<uint32_t>(count, kAFScanSteps);
  if (tiles == 0) return NoWindowFallback(p);

  // Per tile the three curves A, B and the flipped difference D, their qualities and peaks.
  struct BlurRecord {
    uint32_t tile;
    uint32_t curve;
    uint64_t peak;
    double quality;
  };
  BlurRecord records[kAFWindows];
  double quality[3][kAFWindows];
  uint64_t allPeaks[3 * kAFWindows];
  const int n = static_cast<int>(count);
  for (uint32_t t = 0; t < tiles; ++t) {
    const uint32_t column = object + 4 * t;
    uint64_t peak[3];
    for (uint32_t c = 0; c < 3; ++c) {
      for (uint32_t i = 0; i < count; ++i) {
        const size_t e = i * stride + column;
        curveScratchDBL[i] = c < 2 ? scores.value[c][e] : scores.value[3][e] - scores.value[2][e];
      }
      // The peak is fitted before focusCurveSmoothDBL overwrites the buffer, and the quality is
      // read after it. Swapping these steps would fit the peak on the smoothed curve.
      if (c == 2) blurCurveFlipDBL(curveScratchDBL, static_cast<int16_t>(count));
      peak[c] =
          static_cast<uint64_t>(std::max(PeakPredictGaussDBL(curveScratchDBL, positions, n), 0));
      focusCurveSmoothDBL(curveScratchDBL, static_cast<int16_t>(count));
      quality[c][t] = focusCurveQualityCheckDBL(curveScratchDBL, static_cast<int16_t>(count));
      // The edge test has no switch here. It clears the quality but not the peak, so an edge peak
      // still enters allPeaks and can still be used by the region path.
      if (count > 0 && (peak[c] == positions[0] || peak[c] == positions[count - 1])) {
        quality[c][t] = 0.0;
      }
      allPeaks[3 * t + c] = peak[c];
    }
    uint32_t best = 0;
    for (uint32_t c = 1; c < 3; ++c) {
      if (quality[c][t] > quality[best][t]) best = c;
    }
    records[t] = {t, best, peak[best], quality[best][t]};
  }
  BlurRecord ranked[kAFWindows];
  std::copy(records, records + tiles, ranked);
  ExchangeOrder(ranked, tiles, [](const BlurRecord& r) { return r.quality; });

  uint16_t result;
  uint64_t usable[3 * kAFWindows];
  // All four conditions are needed. This path uses the three peaks of each tile, where the other
  // one uses just the peak of the tile's best curve.
  const bool regionPath =
      !p.bankSubsetOnly && singleFocusRequest != 0 && object == 1 && p.blurMOverride == 0;
  bool setWindows = true;
  if (regionPath) {
    const uint32_t kept = UsablePeaks(allPeaks, 3 * tiles, usable, 2);
    result = RegionPosition(usable, kept, p);
  } else {
    // UsablePeaks sorts by position again, so the order by quality is lost at this point; the
    // percentile runs over positions.
    uint64_t peaks[kAFWindows];
    for (uint32_t i = 0; i < tiles; ++i) peaks[i] = ranked[i].peak;
    const uint32_t kept = UsablePeaks(peaks, tiles, usable, 2);
    const float position = computePercentile(usable, kept, p.weightPercentile);
    if (position < 0) {
      result = matrixDefaultPosition >= 0 ? static_cast<uint16_t>(matrixDefaultPosition)
                                          : p.defaultLensPosition;
      // With a default position no tile was chosen, so matrixWindowId stays -1 and the list is not
      // touched.
      setWindows = false;
    } else {
      result = af::RoundHalfAway<uint16_t>(position);
    }
  }
  if (setWindows) {
    matrixWindowId = static_cast<int32_t>(ranked[0].tile);
    for (uint32_t i = 0; i < kAFWindows; ++i)
      matrixWindowIdList[i] = i < tiles ? ranked[i].tile : 0;
  }
  // Set whichever path was taken, so the blur metric does not report a confident position.
  matrixDefaultPositionUsed = 1;
  if (debug != nullptr) {
    debug->bestPosition = result;
    for (uint32_t i = 0; i < kAFWindows; ++i) {
      const bool present = i < tiles;
      debug->candidatePosition[i] = present ? static_cast<uint32_t>(records[i].peak) : 0;
      debug->candidateWeight[i] = present && weights != nullptr ? weights[i] : 0;
      debug->candidateWindow[i] = static_cast<uint8_t>(i);
      debug->valid[i] = present && records[i].quality > double(p.minContrast) * p.minContrast;
      debug->bestBank[i] = present ? records[i].curve : 0;
      for (uint32_t c = 0; c < 3; ++c) debug->blurQuality[c][i] = present ? quality[c][i] : 0.0;
    }
  }
  return result;
}

// Needs at least one peak, which UsablePeaks provides by its single 0; that 0 is then returned as
// the position. For two or more, n - 1 below cannot be zero.
uint16_t CAFAFE::RegionPosition(const uint64_t* peaks, uint32_t n, const MatrixFocusParameters& p) {
  // The region path of the blur metric: one peak stands; more must agree within 50 positions.
  if (n == 1) return static_cast<uint16_t>(peaks[0]);
  double sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) sum += static_cast<double>(peaks[i]);
  const double mean = sum / n;
  double squares = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(peaks[i]) - mean;
    squares += d * d;
  }
  // The agreement is measured by the sample standard deviation. Peaks 100 and 160 give about 42
  // and go on to the percentile; 100 and 200 give about 71 and return 0.
  if (std::sqrt(squares / (n - 1)) > 50.0) return 0;
  const float position = computePercentile(peaks, n, p.weightPercentile);
  return position < 0 ? 0 : af::RoundHalfAway<uint16_t>(position);
}

// The shared decision for one window, with each bank's curve stored contiguously, hence stride 1
// and column 0. The best bank's peak is returned even when its quality is below the floor; callers
// learn of that from matrixDefaultPositionUsed. matrixWindowId stays -1.
uint16_t CAFAFE::SingleWindowDecision(const uint64_t* const* banks, uint32_t count,
                                      const uint16_t* positions, const MatrixFocusParameters& p,
                                      MatrixFocusDebug* debug, bool edgeCheck, uint32_t first,
                                      uint32_t last, uint32_t marker) {
  matrixWindowId = -1;
  uint64_t quality[kAFFilterBanks] = {};
  uint64_t peak[kAFFilterBanks] = {};
  for (uint32_t b = 0; b < kAFFilterBanks; ++b) {
    RateCurve(banks[b], 1, 0, positions, count, edgeCheck, quality[b], peak[b]);
  }
  const uint32_t best = BestBank(quality, first, last);
  if (!edgeCheck) peak[best] = RawPeak(banks[best], 1, 0, positions, count);
  // The alternative floor needs its enable flag or the single-window mode, a limit of at most 3,
  // and no single-focus request. Otherwise the normal minimum applies.
  const bool altFloor = (p.altFloorEnable || singleWindowMode != 0) && p.altFloorLimit <= 3 &&
                        singleFocusRequest == 0;
  const float floor = altFloor ? p.altQualityFloor : p.minTensorQuality;
  matrixDefaultPositionUsed = static_cast<float>(quality[best]) < floor;
  const uint16_t result = static_cast<uint16_t>(peak[best]);
  if (debug != nullptr) {
    debug->bestPosition = result;
    debug->bestBank[0] = best;
    debug->valid[0] = !matrixDefaultPositionUsed;
    for (uint32_t b = 0; b < kAFFilterBanks; ++b) debug->bankQuality[b][0] = quality[b];
    debug->singleWindowMarker = marker;
  }
  return result;
}

uint16_t CAFAFE::tensorSingleWinFocusLensPos(const sFilterBankScanPosAFScores& scores,
                                             const uint16_t* positions, uint32_t count,
                                             const MatrixFocusParameters& p,
                                             MatrixFocusDebug* debug, bool edgeCheck, bool) {
  const uint64_t* banks[kAFFilterBanks];
  for (uint32_t b = 0; b < kAFFilterBanks; ++b) banks[b] = scores.bank[b];
  const auto [first, last] = BankRange(p.bankSubsetOnly, edgeCheck, kAFFilterBanks);
  return SingleWindowDecision(banks, std::min<uint32_t>(count, kAFScanSteps), positions, p, debug,
                              edgeCheck, first, last, 1);
}

// Runs the single-window decision over the tracking history. `bankRange` does two jobs: it turns
// on the edge check and widens the competing banks from 2 and 3 to 0 through 3. bankSubsetOnly is
// not consulted. Marker 2 tells this source from the scan's marker 1.
uint16_t CAFAFE::tensorSingleWinFocusLensPosPeakTracking(
    const sFilterBankHillTrackAFScoresPerFilter& scores, const uint16_t* positions, uint32_t count,
    const MatrixFocusParameters& p, MatrixFocusDebug* debug, bool bankRange) {
  const uint64_t* banks[kAFFilterBanks];
  for (uint32_t b = 0; b < kAFFilterBanks; ++b) banks[b] = scores.bank[b];
  return SingleWindowDecision(banks, std::min<uint32_t>(count, kAFPeakTrackingHistory), positions,
                              p, debug, bankRange, bankRange ? 0 : 2, 3, 2);
}

// Builds one curve over all windows and fits its peak. For each position the highest window is
// left out of the mean, so one extreme window cannot shape the curve: scores 10, 20, 90 give (120
// - 90) / 2 = 15. Weights, parameters and the debug record are unused.
uint16_t CAFAFE::quadraneFocusLensPosition(const sFilterBankMatrixAFScores& scores, uint32_t stride,
                                           const uint8_t*, uint32_t windows,
                                           const uint16_t* positions, uint32_t count,
                                           const MatrixFocusParameters&, MatrixFocusDebug*) {
  matrixWindowId = -1;
  count = std::min<uint32_t>(count, kAFScanSteps);
  CLogger::Log("cubiformFocusLensPosition running!\n");
  CLogger::Log("lensPositionCount = %zu, windowCount = %zu\n", size_t{count}, size_t{windows});
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t maximum = 0;
    uint32_t maximumWindow = 0;
    uint64_t sum = 0;
    for (uint32_t w = 0; w < windows; ++w) {
      const uint32_t s = scores.quadrane[i * stride + w];
      sum += s;
      // The test for w == 0 makes the first window the maximum even if its score is 0.
      if (w == 0 || s > maximum) {
        maximum = s;
        maximumWindow = w;
      }
    }
    const uint64_t trimmedSum = windows == 0 ? 0 : sum - maximum;
    // One window leaves nothing to average once the maximum is gone, so the mean is 0 and no
    // division takes place.
    const uint64_t trimmedMean = windows > 1 ? trimmedSum / (windows - 1) : 0;
    curveScratch[i] = trimmedMean;
    CLogger::Log(
        "lens position[%d] = %d, max_win_id = %d, max_maxval=%d, avg_maxval=%llu, sum_maxval= "
        "%llu\n",
        static_cast<int>(i), positions[i], static_cast<int>(maximumWindow),
        static_cast<int>(maximum), static_cast<unsigned long long>(trimmedMean),
        static_cast<unsigned long long>(trimmedSum));
  }
  const int result = PeakPredictGauss(curveScratch, positions, static_cast<int>(count));
  CLogger::Log("final lens position = %d\n", result);
  return static_cast<uint16_t>(result);
}

// Tells whether the scan can stop because enough weighted windows have passed their peak.
// `weights` must be valid for the windows used; unlike in the decisions it is read without a null
// test.
bool CAFAFE::tensorFocusEarlyOut(const sFilterBankMatrixAFScores& scores, uint32_t stride,
                                 const uint8_t* weights, uint32_t windows, const uint16_t*,
                                 uint32_t count, const MatrixFocusParameters& p,
                                 MatrixFocusDebug* debug, bool edgeCheck, bool) {
  windows = std::min<uint32_t>(windows, kAFWindows);
  uint32_t total = 0;
  for (uint32_t w = 0; w < windows; ++w) total += weights[w];
  // Kept multiplied by 100 to avoid a division: a total weight of 40 at 75 percent gives 3000, so
  // 30 units of weight must vote.
  const uint64_t threshold = uint64_t{total} * p.weightPercentile;
  bool passes[kAFFilterBanks] = {};
  for (uint32_t b = 0; b < kAFFilterBanks; ++b) {
    uint64_t voting = 0;
    uint32_t falls = 0;
    for (uint32_t w = 0; w < windows; ++w) {
      // Counts clear drops since the last high. A score equal to or above the reference restarts
      // the count, and one just below it changes nothing. With fallRatio 48 a drop must be under
      // 48/64 of the reference: 1000, 700, 800, 600 counts 700 and 600, giving 2.
      falls = 0;
      uint64_t reference = count > 0 ? scores.bank[b][w] : 0;
      for (uint32_t i = 1; i < count; ++i) {
        const uint64_t s = scores.bank[b][i * stride + w];
        if (s >= reference) {
          reference = s;
          falls = 0;
        } else if (s * 64 < reference * p.fallRatio) {
          ++falls;
        }
      }
      if (falls >= p.minFallCount) voting += weights[w];
    }
    // `falls` lives outside the window loop, so the count kept here is the last window's, capped
    // to fit a byte.
    filterFallCount[b] = static_cast<uint8_t>(std::min<uint32_t>(falls, 255));
    passes[b] = voting * 100 >= threshold;
  }
  if (debug != nullptr) {
    for (uint32_t b = 0; b < kAFFilterBanks; ++b) {
      debug->bankEarlyOut[b] = passes[b];
      debug->bankFallCount[b] = filterFallCount[b];
      debug->earlyOutThreshold[b] = threshold;
    }
  }
  // Bank 2 decides, joined by bank 3 under the edge check. The results of the other banks go just
  // to the debug record.
  return passes[2] || (edgeCheck && passes[3]);
}

// The same vote on the first two blur curves, in floating point and with the tile columns four
// apart. Either curve is enough to stop.
bool CAFAFE::tensorBlurMSharpnessEarlyOut(uint16_t object, const sBlurMTileScores& scores,
                                          uint32_t stride, const uint8_t* weights, uint32_t tiles,
                                          const uint16_t*, uint32_t count,
                                          const MatrixFocusParameters& p, MatrixFocusDebug* debug) {
  tiles = std::min<uint32_t>(tiles, kAFWindows);
  double total = 0.0;
  for (uint32_t t = 0; t < tiles; ++t) total += weights[t];
  const double threshold = total * p.weightPercentile;
  bool passes[2] = {};
  for (uint32_t c = 0; c < 2; ++c) {
    double voting = 0.0;
    uint32_t falls = 0;
    for (uint32_t t = 0; t < tiles; ++t) {
      falls = 0;
      // Starting from 0 lets the first non-negative score become the reference, so the loop can
      // begin at step 0.
      double reference = 0.0;
      for (uint32_t i = 0; i < count; ++i) {
        const double s = scores.value[c][i * stride + object + 4 * t];
        if (s >= reference) {
          reference = s;
          falls = 0;
        } else if (s * 64 < reference * p.fallRatio) {
          ++falls;
        }
      }
      if (falls >= p.minFallCount) voting += weights[t];
    }
    blurFallCount[c] = static_cast<uint8_t>(std::min<uint32_t>(falls, 255));
    passes[c] = voting * 100 >= threshold;
  }
  if (debug != nullptr) {
    for (uint32_t c = 0; c < 2; ++c) {
      debug->blurEarlyOut[c] = passes[c];
      debug->blurFallCount[c] = blurFallCount[c];
      debug->blurEarlyOutThreshold[c] = threshold;
    }
  }
  return passes[0] || passes[1];
}
