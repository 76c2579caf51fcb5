// The two search-position generators and their trimming.
#include "q6isp/filters/Algorithm/AF/af_search_positions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"

namespace af {

namespace {

/// The legacy generator's transformed space: linear, hyperbolic, or two slopes around a knee.
class Spacing {
 public:
  // A `spacingKnee` of 0 leaves `linearSpacing` to choose between the linear and the fixed
  // hyperbolic curve. With a knee set, a positive low slope selects the two slopes; otherwise the
  // knee and the high slope serve as the hyperbola's k and c.
  explicit Spacing(const SearchPlan& plan)
      : knee(plan.spacingKnee), low(plan.spacingSlopeLow), high(plan.spacingSlopeHigh) {
    if (knee == 0.0f) {
      kind = plan.linearSpacing != 0 ? Kind::kLinear : Kind::kHyperbolic;
      k = 255.0f;
      c = 900.0f;
    } else if (low > 0.0f) {
      kind = Kind::kTwoSlopes;
    } else {
      kind = Kind::kHyperbolic;
      k = knee;
      c = high;
    }
  }

  float Forward(float p) const {
    switch (kind) {
      case Kind::kLinear:
        return p;
      case Kind::kHyperbolic:
        // With k 255 and c 900, code 0 maps to about -0.717 and code 255 to about -0.605. The
        // curve is steeper at high codes, so even steps here are finer lens steps there: the
        // middle of that span comes back as about 148.5, not 127.5.
        return k / (c - p) - 1.0f;
      case Kind::kTwoSlopes:
        return p <= knee ? low * p : low * knee + high * (p - knee);
    }
    return p;
  }
  float Inverse(float t) const {
    switch (kind) {
      case Kind::kLinear:
        return t;
      case Kind::kHyperbolic:
        return c - k / (t + 1.0f);
      case Kind::kTwoSlopes:
        // Both branches meet at `low * knee`, the same product that ends Forward's first slope.
        // With knee 100, low 2 and high 1, code 150 goes to 250 and comes back as 100 + 50.
        return t > low * knee ? knee + (t - low * knee) / high : t / low;
    }
    return t;
  }

 private:
  enum class Kind { kLinear, kHyperbolic, kTwoSlopes };
  Kind kind;
  float knee, low, high;
  float k = 0.0f, c = 0.0f;
};

// `lensPosMin` must not exceed `lensPosMax`, as std::clamp requires, and the maximum must fit in 8
// bits to survive the narrowing.
uint8_t ClampedCode(float p, const SearchPlan& plan) {
  const uint32_t code = base::SaturateCast<uint32_t>(p + 0.5f);
  return static_cast<uint8_t>(std::clamp(code, plan.lensPosMin, plan.lensPosMax));
}

// A one-position list can have a divisor of 0; answering 0 keeps a NaN out of the lens codes.
float Quotient(float dividend, float divisor) {
  return divisor == 0.0f ? 0.0f : dividend / divisor;
}

// Needs the fractions that setupSearchPositions stores in the plan beforehand. Mode 1 trims to 128
// and 255 (127.5 rounds away from zero), mode 2 to 0 and 102. The flag is set even when the trim
// changes nothing, and it holds back the phase-detection trim.
void RestrictRange(SearchPlan& plan, uint32_t mode) {
  plan.rangeRestricted = 0;
  if (mode != 1 && mode != 2) return;
  plan.rangeRestricted = 1;
  TrimSearchPositions(plan, static_cast<uint32_t>(std::lround(plan.rangeRestrictStart * 255.0f)),
                      static_cast<uint32_t>(std::lround(plan.rangeRestrictEnd * 255.0f)));
}

/// The first index of the position closest to `target`.
size_t Closest(const SearchPlan& plan, uint32_t target) {
  size_t best = 0;
  uint32_t bestDistance = UINT32_MAX;
  for (size_t i = 0; i < plan.searchPosCount; ++i) {
    const uint32_t p = plan.searchPositions[i];
    const uint32_t distance = p > target ? p - target : target - p;
    // The strict comparison keeps the earlier index on a tie: for target 105, positions 100 and
    // 110 give the one at 100.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

/// The far end of a trimmed list: two beyond `index`, or as many as the list still has.
size_t UpperEnd(size_t index, size_t last) {
  if (index + 2 <= last) return index + 2;
  return index < last ? index + 1 : index;
}

/// The transformed new-statistics list: 0, then steps up to 252, then 255. A step that is not
/// positive and finite gives 0 and 255; a long list is cut with 255 as its last entry. Walked
/// twice (for the largest position, then for the codes), so it needs no list of its own.
class StepList {
 public:
  // Counts by the same repeated addition as Walk, so both agree on the last step despite float
  // rounding. A step of 84 gives 0, 84, 168, 252, 255 and a count of 5. The loop stops one short
  // of the maximum to leave room for the closing 255.
  explicit StepList(float step) : step_(step > 0.0f && std::isfinite(step) ? step : 0.0f) {
    count_ = 1;
    if (step_ > 0.0f) {
      for (float value = step_; value <= 252.0f && count_ < kMaxSearchPositions - 1;
           value += step_) {
        count_++;
      }
    }
    count_++;
  }
  size_t Count() const { return count_; }
  /// Calls `visit` with each entry in order.
  template <typename Visit>
  void Walk(Visit visit) const {
    visit(0.0f);
    float value = step_;
    for (size_t i = 1; i + 1 < count_; ++i, value += step_) visit(value);
    visit(255.0f);
  }

 private:
  float step_;
  size_t count_;
};

}  // namespace

void getDefaultFocusScanRange(SearchPlan& plan, uint8_t orientationClass, bool fullRange) {
  plan.scanRangeStart = plan.lensPosMin;
  if (!fullRange && orientationClass != 4) {
    // A default start below the lens minimum has no effect: with a minimum of 20, a default of 60
    // gives 60 and a default of 10 gives 20.
    plan.scanRangeStart = std::max(plan.scanRangeStart, plan.scanRangeDefaultStart);
  }
  plan.scanStartPos = plan.scanRangeStart;
}

void computeAFSearchPositions(SearchPlan& plan, uint32_t restrictionMode) {
  const Spacing spacing(plan);
  const uint32_t end = plan.scanRangeEnd;
  const float tEnd = spacing.Forward(static_cast<float>(end));
  const float span = tEnd - spacing.Forward(static_cast<float>(plan.scanRangeStart));
  const float base = spacing.Forward(static_cast<float>(plan.scanStartPos));
  const uint32_t n = std::min<uint32_t>(plan.searchPosCount, kMaxSearchPositions);
  // A scan from the range's low end includes both ends, so n positions have n - 1 gaps. One that
  // starts inside goes round the range, and n gaps keep its last wrapped position from landing on
  // the start again.
  const float d = static_cast<float>(plan.scanStartsAtRangeStart != 0 ? n - 1 : n);
  for (uint32_t i = 0; i < n; ++i) {
    const float share = span * static_cast<float>(i);
    float t = base + Quotient(share, d);
    if (t > tEnd) {
      t -= span;  // The list wraps to the low end of the range.
      plan.searchPositions[i] = ClampedCode(spacing.Inverse(t), plan);
    } else if (base + Quotient(share, static_cast<float>(n - 1)) > tEnd) {
      // The last position before the wrap moves up to the range's end. Linear, range 0 to 200,
      // start 110, five positions: 110, 150, then 200 in place of 190 because 110 + 400 / 4 passes
      // 200, then 30 and 70.
      plan.searchPositions[i] =
          static_cast<uint8_t>(std::clamp(end, plan.lensPosMin, plan.lensPosMax));
    } else {
      plan.searchPositions[i] = ClampedCode(spacing.Inverse(t), plan);
    }
  }
  RestrictRange(plan, restrictionMode);
}

void computeNewStatsAFSearchPositions(SearchPlan& plan, const AfStatsStepRow& row, float lensScale,
                                      uint32_t restrictionMode, std::span<const uint8_t> pdafScan,
                                      int16_t pdafScanCount) {
  const double scale = lensScale;
  const double quotient = scale == 0.0 ? 0.0 : static_cast<double>(row.stepNumerator) / scale;
  const float step = static_cast<float>(quotient * static_cast<double>(row.stepMultiplier));
  const StepList list(step);
  const size_t n = list.Count();
  const float a = row.slope, knee = static_cast<float>(row.knee);
  const auto inverse = [&](float l) {
    if (a > 0.0f) return l > a * knee ? (l - a * knee) + knee : l / a;
    return 1.0f - knee / (l + 1.0f);
  };
  // The largest value must be known before any code is made, since it is scaled to 255. With slope
  // 2 and knee 50, entry 255 gives 205, the largest; entry 120 gives 70 and so code 87.
  float largest = -INFINITY;
  list.Walk([&](float l) { largest = std::max(largest, inverse(l)); });
  size_t i = 0;
  list.Walk([&](float l) {
    const float code = Quotient(inverse(l) * 255.0f, largest) + 0.5f;
    plan.searchPositions[i++] = static_cast<uint8_t>(base::SaturateCast<uint32_t>(code));
  });
  std::fill(plan.searchPositions + n, plan.searchPositions + kMaxSearchPositions, 0);
  plan.searchPosCount = static_cast<uint32_t>(n);
  // Copied before the trims below, so `searchPosInit` keeps the whole list.
  std::memcpy(plan.searchPosInit, plan.searchPositions, sizeof(plan.searchPosInit));
  plan.searchPosInitCount = plan.searchPosCount;

  RestrictRange(plan, restrictionMode);
  // A restricted pass returns with the request still pending, so the trim waits for an
  // unrestricted one.
  if (plan.trimToPdafScanPending == 0 || plan.rangeRestricted != 0) return;
  // Cleared before the scan is checked: a request is used up even if the count is zero, negative
  // or larger than the span.
  plan.trimToPdafScanPending = 0;
  if (pdafScanCount >= 1 && static_cast<size_t>(pdafScanCount) <= pdafScan.size()) {
    TrimSearchPositions(plan, pdafScan[0], pdafScan[static_cast<size_t>(pdafScanCount) - 1]);
  }
}

void TrimSearchPositions(SearchPlan& plan, uint32_t a, uint32_t b) {
  if (plan.searchPosCount == 0) return;
  const size_t count = std::min<size_t>(plan.searchPosCount, kMaxSearchPositions);
  const size_t iA = Closest(plan, a), iB = Closest(plan, b), last = count - 1;
  if (iA == iB) return;
  // The descending copy would overwrite entries it has yet to read, hence the second buffer. Its
  // zeros also clear the tail when it is copied back.
  uint8_t kept[kMaxSearchPositions] = {};
  size_t n = 0;
  if (iA < iB) {
    // In a list 0, 20, up to 200, a = 60 and b = 100 have indices 3 and 5, so 1 to 7 are kept: 20
    // to 140. Swapping a and b keeps the same seven, from 140 down to 20.
    const size_t lo = iA >= 2 ? iA - 2 : 0, hi = UpperEnd(iB, last);
    for (size_t i = lo; i <= hi; ++i) kept[n++] = plan.searchPositions[i];
  } else {
    const size_t lo = iB >= 2 ? iB - 2 : 0, hi = UpperEnd(iA, last);
    // Decrementing inside the test lets the unsigned index visit 0 and still stop.
    for (size_t i = hi + 1; i-- > lo;) kept[n++] = plan.searchPositions[i];
  }
  std::memcpy(plan.searchPositions, kept, sizeof(kept));
  plan.searchPosCount = static_cast<uint32_t>(n);
}

}  // namespace af

namespace af {

namespace {

/// APS run modes in which the lens service leaves the tensor's APS flag clear.
bool ApsFlagClear(uint32_t mode) { return mode == 0 || mode == 2 || mode == 4 || mode == 9; }

void MatrixParameters(SearchPlan& plan, const SearchSetupInputs& in) {
  uint16_t* p = plan.matrixModeParams;
  if (in.search0 != 0 || in.search1 != 0) {
    p[0] = in.search0 != 0 && in.levelIndex < 51 ? 50 : 75;
    p[1] = 1;
    p[2] = 56;
  } else {
    p[0] = 75;
    p[1] = 2;
    p[2] = 56;
  }
  plan.tensorWindowLimit = 75;
  p[3] =
      static_cast<uint16_t>(base::SaturateCast<int32_t>(std::round(21.0f - in.totalGain / 6.0f)));
  // Gravity -1 selects the lower term, +1 the upper and 0 their middle: 40 and 60 with offset 2
  // and gravity 0 give 52.
  const float blended = (in.matrixUpper - in.matrixLower) * 0.5f * (in.gravityZ + 1.0f) +
                        in.matrixLower + in.matrixOffset;
  const auto p4 = static_cast<uint16_t>(base::SaturateCast<int32_t>(std::round(blended)));
  // A small negative result has wrapped to a large 16-bit value (-1 to 65535), so this test
  // replaces it with 42 as well.
  p[4] = p4 >= 127 ? 42 : p4;
}

// Must run after MatrixParameters, whose p[0] and p[4] it may replace.
void TensorMode(SearchPlan& plan, const SearchSetupInputs& in) {
  uint16_t* p = plan.matrixModeParams;
  plan.tensorThreshold = in.configTensorThreshold;
  plan.tensorTuningCount = in.configTensorTuningCount;
  plan.tensorApsFlag = 0;
  if (in.search0 != 0) {
    uint32_t position = in.frameDefaultMatrixPosition;
    if (position == 0 || position > 126) position = in.configDefaultMatrixPosition;
    p[4] = static_cast<uint16_t>(position);
    plan.tensorApsFlag = ApsFlagClear(in.apsRunMode) ? 0 : 1;
  }
  const bool video = in.focusNowMode == 1 || in.focusNowMode == 2;
  plan.tensorVideoFlag = video ? 1 : 0;
  if (video && in.search1 == 0) plan.tensorThreshold = 100.0f;
  plan.tensorShareFlag = in.secWindowPresent;
  if (in.multiCamFocus != 0 && plan.tensorShareFlag == 0) {
    plan.tensorShareFlag = in.partnerSecWindowPresent;
  }
  plan.tensorScale = kTensorScale;
  plan.tensorLevel = in.levelIndex;
  // Must follow the partner check, which can still set the share flag. It excludes the 100.0 case
  // above, which needs `search1` to be 0.
  if (in.search1 != 0 && plan.tensorShareFlag == 0 && video) {
    plan.tensorWindowLimit = 75;
    plan.tensorThreshold = 20000.0f;
    p[0] = 50;
  }
  plan.tensorState = 1;
  plan.tensorPdafFlag = in.focusNowFlag != 0 ? 1 : 0;
  plan.tensorFrameFlag = in.frameFlag;
}

}  // namespace

void setupSearchPositions(SearchPlan& plan, FocusBands& bands, const SearchSetupInputs& in,
                          bool canSetPositions, EngineSearchSetup& setup) {
  // The range must not be inverted, as std::clamp requires. The clamp comes before the comparison
  // below, whose flag picks the legacy generator's gap count.
  plan.scanStartPos = std::clamp(plan.scanStartPos, plan.scanRangeStart, plan.scanRangeEnd);
  plan.scanStartsAtRangeStart = plan.scanRangeStart == plan.scanStartPos ? 1 : 0;
  const RangeRestriction range = RangeRestrictionOf(in.restrictionMode);
  plan.rangeRestrictEnd = range.end;
  plan.rangeRestrictStart = range.start;
  if (in.newStats) {
    computeNewStatsAFSearchPositions(plan, in.row, in.lensScale, in.restrictionMode, in.pdafScan,
                                     in.pdafScanCount);
  } else {
    computeAFSearchPositions(plan, in.restrictionMode);
  }
  MatrixParameters(plan, in);
  setup = {};
  if (in.newStats) {
    TensorMode(plan, in);
    setup.tensor = true;
    setup.tensorThreshold = plan.tensorThreshold;
    setup.tensorShareFlag = plan.tensorShareFlag;
    setup.tensorLevel = plan.tensorLevel;
    setup.tensorVideoFlag = plan.tensorVideoFlag;
    setup.tensorTuningCount = plan.tensorTuningCount;
    setup.tensorWindowLimit = plan.tensorWindowLimit;
    setup.tensorPdafFlag = plan.tensorPdafFlag;
    setup.tensorApsFlag = plan.tensorApsFlag;
    setup.tensorFrameFlag = plan.tensorFrameFlag;
  }
  const uint16_t* p = plan.matrixModeParams;
  setup.peakPrediction = plan.linearSpacing != 0;
  setup.earlyOut[0] = 1;
  setup.earlyOut[1] = plan.scanStartsAtRangeStart;
  // This byte is 2 either way: with a switch on, p[1] is 1 and reaches the engine only through the
  // matrix.
  setup.earlyOut[2] = in.search0 != 0 || in.search1 != 0 ? 2 : static_cast<uint8_t>(p[1]);
  setup.earlyOut[3] = static_cast<uint8_t>(p[2]);
  std::copy(p, p + 5, setup.matrix);
  setup.setPositions = !(in.search0 != 0 && !canSetPositions);
  setup.jitterWeights = in.search0 != 0;
  if (setup.jitterWeights) {
    // Weights are compared as integers, so 0.4 counts as 0. The A weights alone decide, but both
    // sets are then filled.
    const bool allZero =
        std::all_of(std::begin(bands.jitterWinWeightsA), std::end(bands.jitterWinWeightsA),
                    [](float w) { return base::SaturateCast<int32_t>(w) == 0; });
    if (allZero) {
      std::fill(std::begin(bands.jitterWinWeightsA), std::end(bands.jitterWinWeightsA), 1.0f);
      std::fill(std::begin(bands.jitterWinWeightsB), std::end(bands.jitterWinWeightsB), 1.0f);
    }
  }
}

}  // namespace af
