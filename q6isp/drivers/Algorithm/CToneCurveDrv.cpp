// The tone-curve engine: histogram smoothing, the parameters from the lux tables, the curve's
// black and white points, slopes, stepping and resampling.
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"

namespace {

using q6isp::wire::sCIspHistMetaData;
using q6isp::wire::sCIspMetaDataSharedToneCurve;

// Limits of the black and white points, 16.16 bins.
constexpr int64_t kMaxBlack = 94372;
// About 161.27 bins, against a cap of 1.44 bins for black. The gap between the two limits keeps
// white above black, which the slope and scale calculations rely on.
constexpr int64_t kMinWhite = 10568984;
// Slopes are in 1/256 units, so 256 is the slope of a straight line; the range is roughly 0.1 to
// 1.2.
constexpr int kSlopeMin = 25;
constexpr int kSlopeMax = 307;
constexpr int kSlopeBase = 307;
// The threshold is larger than one step, so a curve that has started to move must be carried on by
// the converging flag, not by this test alone.
constexpr int kMoveThreshold = 6;
constexpr int kBlackStep = 2;
constexpr int kSlopeStep = 4;

// Under the log2 scale, lux is in EstimateLog2 units, 16 per doubling: 160 stands for a lux of
// 1024, and 256 lies just past the largest result, 255.
struct TablePoint {
  uint16_t lux;
  int16_t value;
};
struct TableDefault {
  uint16_t count;
  TablePoint points[4];
};
/// The five tables of a set of defaults, in parameter order, and the current and manual values.
struct Defaults {
  // The tables follow eToneCurveParam, whose order differs from the field order of Params:
  // LINEARITYBLACK is last here but third there.
  TableDefault tables[TONE_CURVE_PARAM_COUNT];
  CToneCurveDrv::Params current;  ///< BLACKLEVEL, WHITEWEIGHT, LINEARITYBLACK, LINEARITYWHITE, MA.
};

// Reset, Initialize(0), Initialize(1). Initialize(1)'s fourth WHITEWEIGHT value is 128.
constexpr Defaults kDefaults[3] = {
    {.tables = {{3, {{0, 0}, {160, 12}, {256, 16}}},
                {3, {{0, 128}, {160, 80}, {256, 80}}},
                {2, {{0, 192}, {256, 192}}},
                {2, {{0, 260}, {256, 260}}},
                {3, {{0, 128}, {160, 72}, {256, 72}}}},
     .current = {12, 160, 72, 192, 260}},
    {.tables = {{3, {{0, 6}, {160, 12}, {256, 12}}},
                {3, {{0, 80}, {160, 112}, {256, 128}}},
                {2, {{0, 256}, {256, 256}}},
                {2, {{0, 260}, {256, 260}}},
                {3, {{0, 128}, {160, 112}, {256, 96}}}},
     .current = {12, 160, 96, 256, 260}},
    {.tables = {{4, {{0, 0}, {64, 6}, {160, 12}, {256, 12}}},
                {4, {{0, 255}, {64, 224}, {160, 128}, {256, 128}}},
                {2, {{0, 192}, {256, 192}}},
                {2, {{0, 260}, {256, 260}}},
                {3, {{0, 112}, {160, 88}, {256, 72}}}},
     .current = {12, 160, 72, 192, 260}},
};

// Indexed by eToneCurveParam, so a new parameter needs its line at the same position. Each format
// takes a point index, a lux and a value.
constexpr const char* kParamNames[TONE_CURVE_PARAM_COUNT] = {
    "  TONE_CURVE_PARAM_BLACKLEVEL %4d  %8d  %8d\n",
    "  TONE_CURVE_PARAM_WHITEWEIGHT %4d  %8d  %8d\n",
    "  TONE_CURVE_PARAM_LINEARITYWHITE %4d  %8d  %8d\n",
    "  TONE_CURVE_PARAM_MAXADJUSTMENT %4d  %8d  %8d\n",
    "  TONE_CURVE_PARAM_LINEARITYBLACK %4d  %8d  %8d\n",
};

// Lands exactly on `to` once it is within `limit`, so stepping cannot overshoot: from 10 towards
// 20 by 2 gives 12.
int16_t StepTowards(int16_t from, int16_t to, int limit) {
  return static_cast<int16_t>(std::clamp<int>(to, from - limit, from + limit));
}

/// The first bin from `start` whose cumulative count reaches `threshold`, and its 8.8 position.
struct BinSearch {
  size_t bin;
  int64_t position;
};
BinSearch FindBin(const std::array<uint32_t, 256>& cumulative, size_t start, uint64_t threshold) {
  // The subtraction below is unsigned, so every count before `start` must be under the threshold.
  // FindPoints meets this by starting at 0, then at the black bin with a higher threshold.
  size_t k = start;
  while (k < cumulative.size() - 1 && cumulative[k] < threshold) ++k;
  const uint64_t previous = k == 0 ? 0 : cumulative[k - 1];
  const uint64_t current = cumulative[k];
  // Interpolates inside the bin. With counts of 100 up to bin 9 and 300 up to bin 10, a threshold
  // of 150 gives 50 x 256 / 200 = 64, so the position is 10 x 256 + 64 = 2624. An empty bin
  // contributes 0.
  const int64_t within =
      static_cast<int64_t>(base::DivideOrZero((threshold - previous) << 8, current - previous));
  return {k, within + static_cast<int64_t>(k << 8)};
}

/// trunc(powf(v x 2^-12, 1 / 2.2) x 4096 + 0.5): a 4.12 level through the display gamma.
int32_t GammaOf(int64_t level) {
  const float x = static_cast<float>(level) * 0x1p-12f;
  return base::SaturateCast<int32_t>(static_cast<double>(powf(x, 0.45454544f) * 4096.0f) + 0.5);
}

}  // namespace

// Encode reads an entry as an 8.8 position on the curve: entry 1, 1148, is bin 4 plus 124/256. The
// last entry, 65280, is bin 255 exactly.
const std::array<uint16_t, 257> CToneCurveDrv::baseGammaTable1 = {
    0,     1148,  2295,  3443,  4590,  5744,  6788,  7740,  8619,  9440,  10212, 10943, 11638,
    12302, 12938, 13550, 14140, 14710, 15261, 15796, 16316, 16822, 17314, 17795, 18264, 18722,
    19171, 19610, 20040, 20462, 20876, 21282, 21681, 22074, 22460, 22839, 23213, 23581, 23944,
    24302, 24654, 25002, 25345, 25684, 26018, 26348, 26674, 26996, 27315, 27630, 27941, 28249,
    28554, 28855, 29153, 29449, 29741, 30031, 30317, 30601, 30883, 31162, 31438, 31712, 31983,
    32252, 32519, 32784, 33047, 33307, 33565, 33822, 34076, 34328, 34579, 34828, 35074, 35319,
    35563, 35804, 36044, 36283, 36519, 36754, 36988, 37220, 37450, 37679, 37907, 38133, 38358,
    38581, 38804, 39024, 39244, 39462, 39679, 39894, 40109, 40322, 40534, 40745, 40955, 41164,
    41371, 41578, 41783, 41987, 42190, 42393, 42594, 42794, 42993, 43191, 43389, 43585, 43780,
    43975, 44168, 44361, 44553, 44744, 44934, 45123, 45311, 45499, 45685, 45871, 46056, 46240,
    46424, 46606, 46788, 46969, 47150, 47330, 47509, 47687, 47864, 48041, 48217, 48393, 48567,
    48741, 48915, 49087, 49260, 49431, 49602, 49772, 49941, 50110, 50279, 50446, 50613, 50780,
    50946, 51111, 51276, 51440, 51604, 51767, 51929, 52091, 52252, 52413, 52573, 52733, 52893,
    53051, 53209, 53367, 53524, 53681, 53837, 53993, 54148, 54303, 54457, 54611, 54764, 54917,
    55069, 55221, 55373, 55524, 55674, 55824, 55974, 56123, 56272, 56421, 56568, 56716, 56863,
    57010, 57156, 57302, 57447, 57592, 57737, 57881, 58025, 58169, 58312, 58454, 58597, 58739,
    58880, 59021, 59162, 59303, 59443, 59582, 59722, 59861, 59999, 60138, 60276, 60413, 60550,
    60687, 60824, 60960, 61096, 61232, 61367, 61502, 61636, 61770, 61904, 62038, 62171, 62304,
    62437, 62569, 62701, 62833, 62964, 63096, 63226, 63357, 63487, 63617, 63747, 63876, 64005,
    64134, 64262, 64390, 64518, 64646, 64773, 64900, 65027, 65154, 65280,
};

CToneCurveDrv::CToneCurveDrv(const char* name, CObject* parent) : CObject(name, parent) {}

// Loads the tables and parameters and restarts the engine's history. Lux biases, lux scale and the
// manual switch are left as they are, and Reset sets those itself.
void CToneCurveDrv::LoadDefaults(int set) {
  const Defaults& defaults = kDefaults[set];
  for (size_t p = 0; p < TONE_CURVE_PARAM_COUNT; ++p) {
    LuxTable& table = luxTables[p];
    const TableDefault& given = defaults.tables[p];
    table.count = given.count;
    for (size_t i = 0; i < given.count; ++i) {
      table.lux[i] = given.points[i].lux;
      table.value[i] = given.points[i].value;
    }
  }
  current = defaults.current;
  // Manual values start equal to the current ones, so switching manual control on does not change
  // the parameters by itself. Fields are named because the two structs order them differently.
  manual = {.blackLevel = current.blackLevel,
            .whiteWeight = current.whiteWeight,
            .linearityWhite = current.linearityWhite,
            .maxAdjustment = current.maxAdjustment,
            .linearityBlack = current.linearityBlack};
  // The next histogram replaces the averages and the next Process jumps straight to its target
  // instead of stepping.
  firstFrame = 1;
  converging = 0;
}

void CToneCurveDrv::Reset() {
  LoadDefaults(0);
  manualControl = 0;
  luxScale = kLuxScaleLog2;
  for (LuxBias& bias : luxBiases) bias = LuxBias{.mode = q6isp::wire::kBiasNone, .value = 0};
}

// Mode 1 selects the third default set and any other mode the second; the first belongs to Reset.
void CToneCurveDrv::Initialize(int mode) { LoadDefaults(mode == 1 ? 2 : 1); }

void CToneCurveDrv::BuildHistogram(const sRGBHistStats* stats, eHistSelSrc source,
                                   bool perBinOnly) {
  if (perBinOnly) {
    // Refreshes the sums that MakeRGBYHistogram exports without advancing the averages, so the
    // curve is not influenced.
    for (size_t i = 0; i < kBins; ++i) colourSums[i] = stats->r[i] + stats->g[i] + stats->b[i];
    return;
  }
  uint32_t colourTotal = 0;
  uint32_t lumaTotal = 0;
  for (size_t i = 0; i < kBins; ++i) {
    colourSums[i] = stats->r[i] + stats->g[i] + stats->b[i];
    colourTotal += colourSums[i];
    // The RGB source stands in for luma with r + 2g + b, since green is already in the sum once.
    lumaTotal += source == kHistSelRGB ? colourSums[i] + stats->g[i] : stats->luma[i];
    if (firstFrame != 0) {
      colourCumulative[i] = colourTotal;
      lumaCumulative[i] = lumaTotal;
    } else {
      // Weighs the old average 11/16 and the new total 5/16 to damp flicker: 1600 and 3200 give
      // 33604 >> 4 = 2100. An unchanged total reproduces itself, and the same weights in each bin
      // keep the counts cumulative. The products need 64 bits.
      colourCumulative[i] = static_cast<uint32_t>(
          (uint64_t{colourCumulative[i]} * 11 + uint64_t{colourTotal} * 5 + 4) >> 4);
      lumaCumulative[i] = static_cast<uint32_t>(
          (uint64_t{lumaCumulative[i]} * 11 + uint64_t{lumaTotal} * 5 + 4) >> 4);
    }
  }
}

// Returns log2 with 4 fraction bits, from 0 to 255. The integer part is the top bit's position;
// the fraction comes from repeatedly squaring the mantissa m / r and testing whether it passed 2.
// For 1000, n is 9 and the five tests give 30/32, so the result is 9 x 16 + 15 = 159.
unsigned CToneCurveDrv::EstimateLog2(unsigned int x) {
  if (x < 2) return 0;
  const unsigned n = 31 - static_cast<unsigned>(std::countl_zero(x));
  // The fraction of a larger value comes from its top 16 bits: the integer part saturates at 15
  // anyway, and the squares stay within 64 bits.
  const unsigned drop = n > 15 ? n - 15 : 0;
  uint64_t m = uint64_t{x >> drop} * (x >> drop);
  uint64_t r = uint64_t{1} << (2 * (n - drop));
  unsigned bits = 0;
  for (unsigned weight = 16; weight != 0; weight >>= 1) {
    // A squared mantissa of 2 or more means the next fraction bit is set; doubling r divides the
    // ratio by 2 and brings it back into range.
    if (m >= 2 * r) {
      bits |= weight;
      r *= 2;
    }
    // Both terms are shifted alike, which preserves their ratio while leaving room for the next
    // squaring in 64 bits.
    if (r >= (uint64_t{1} << 24)) {
      m >>= 16;
      r >>= 16;
    } else if (r >= (uint64_t{1} << 16)) {
      m >>= 12;
      r >>= 12;
    }
    m *= m;
    r *= r;
  }
  const unsigned fraction = (bits + 1) >> 1;
  // Rounding 31/32 up would give 16 and spill into the integer part, so the fraction is capped at
  // 15.
  return std::min(n, 15u) * 16 + std::min(fraction, 15u);
}

// Interpolates a value from the table, with the bias applied either to the lux before the lookup
// or to the result after it. Add modes read the bias as signed; scale modes treat it as a factor
// where 256 is 1.0.
int16_t CToneCurveDrv::LuxAdaptation(const LuxTable& table, const LuxBias& bias, uint16_t lux) {
  int64_t x = lux;
  const int16_t biasValue = static_cast<int16_t>(bias.value.get());
  if (bias.mode == q6isp::wire::kBiasAddLux) x = std::clamp<int64_t>(x + biasValue, 0, 65535);
  if (bias.mode == q6isp::wire::kBiasScaleLux) {
    x = static_cast<uint16_t>((x * bias.value.get()) >> 8);
  }
  // Keeps count - 1 a valid index even for an empty or oversized count.
  const size_t count = std::clamp<size_t>(table.count, 1, LuxTable::kPoints);
  int64_t result = 0;
  // Outside the table's range the nearest end value holds; nothing is extrapolated.
  if (x <= table.lux[0]) {
    result = table.value[0];
  } else if (x >= table.lux[count - 1]) {
    result = table.value[count - 1];
  } else {
    for (size_t i = 0; i + 1 < count; ++i) {
      const int64_t upper = table.lux[i + 1];
      if (upper < x) continue;
      const int64_t below = std::abs(table.lux[i] - x);
      // Each end is weighted by the distance to the other. Between points {0, 128} and {160, 80},
      // a lux of 80 gives (128 x 80 + 80 x 80) / 160 = 104.
      result = base::DivideOrZero(table.value[i] * (upper - x) + table.value[i + 1] * below,
                                  below + upper - x);
      break;
    }
  }
  if (bias.mode == q6isp::wire::kBiasAddResult) {
    result = std::clamp<int64_t>(result + biasValue, -32768, 32767);
  }
  if (bias.mode == q6isp::wire::kBiasScaleResult) {
    result = static_cast<int16_t>((result * bias.value.get()) >> 8);
  }
  return static_cast<int16_t>(result);
}

void CToneCurveDrv::ChooseParams(uint16_t lux, uint16_t gain) {
  // Manual values replace everything below, so lux, gain, tables and biases have no effect.
  if (manualControl != 0) {
    current = {.blackLevel = manual.blackLevel,
               .whiteWeight = manual.whiteWeight,
               .linearityBlack = manual.linearityBlack,
               .linearityWhite = manual.linearityWhite,
               .maxAdjustment = manual.maxAdjustment};
    return;
  }
  if (luxScale == kLuxScaleLog2) lux = static_cast<uint16_t>(EstimateLog2(lux));
  // Brighter gain lowers the black level: 4 x log2 of the gain, rounded.
  const float logGain = log2f(static_cast<float>(gain) / 256.0f);
  // A gain of 256 is 1.0 and gives an offset of 0; 1024 is two doublings and lowers the black
  // level by 8.
  const int32_t offset = base::SaturateCast<int32_t>(4.0 * static_cast<double>(logGain) + 0.5);
  const auto adapted = [&](eToneCurveParam p) {
    return LuxAdaptation(luxTables[p], luxBiases[p], lux);
  };
  // The offset can be as large as an int32_t allows, so the subtraction is done in 64 bits before
  // clamping.
  const int64_t black = int64_t{adapted(TONE_CURVE_PARAM_BLACKLEVEL)} - offset;
  current.blackLevel = static_cast<int16_t>(std::clamp<int64_t>(black, 0, 32767));
  current.whiteWeight = adapted(TONE_CURVE_PARAM_WHITEWEIGHT);
  current.linearityWhite = adapted(TONE_CURVE_PARAM_LINEARITYWHITE);
  current.maxAdjustment = adapted(TONE_CURVE_PARAM_MAXADJUSTMENT);
  current.linearityBlack = adapted(TONE_CURVE_PARAM_LINEARITYBLACK);
}

CToneCurveDrv::Points CToneCurveDrv::FindPoints() const {
  const uint64_t total = colourCumulative[kBins - 1];
  // About 1/1024 of the samples may lie below black, and 15/1024 above white. A total of 1024000
  // gives thresholds of 1000 and 1009000.
  const uint64_t blackThreshold = (total + 511) >> 10;
  const BinSearch black = FindBin(colourCumulative, 0, blackThreshold);
  const uint64_t whiteThreshold = total - ((15 * total) >> 10);
  // Starting at the black bin keeps white from being found below it.
  const BinSearch white = FindBin(colourCumulative, black.bin, whiteThreshold);
  // An 8.8 position times a factor in 1/256 gives 16.16 bins: position 2624 with black level 12 is
  // 31488, about 0.48 bins.
  const int64_t b = std::min(black.position * current.blackLevel, kMaxBlack);
  // The weight pulls white from its measured position towards 65536, the end of the scale.
  // Position 51200 (bin 200) with weight 128 gives 14942208, which is bin 228.
  const int64_t w = std::max<int64_t>(
      (256 - int64_t{current.whiteWeight}) * white.position + current.whiteWeight * 65536LL,
      kMinWhite);
  return {b, w};
}

void CToneCurveDrv::TargetSlopes(const Points& points) {
  // The reference lies 23/128 of the way from black to white, and the four region edges are fixed
  // multiples of it. With black at 0 and white at bin 228 it is 2684928, about bin 41, and the
  // edges become 2, 14, 115 and 255.
  const int64_t mid = points.black + (((points.white - points.black) * 23) >> 7);
  const size_t i1 = static_cast<size_t>((mid * 11 + 0x7FFFFF) >> 24);
  const size_t i2 = static_cast<size_t>((mid * 90 + 0x7FFFFF) >> 24);
  // The upper two multiples can run past the histogram, so they stop at the last bin.
  const size_t i3 = static_cast<size_t>(std::min<int64_t>((mid * 45 + 0x7FFFF) >> 20, 255));
  const size_t i4 = static_cast<size_t>(std::min<int64_t>((mid * 45 + 0xFFFF) >> 17, 255));
  const uint32_t total = lumaCumulative[kBins - 1];
  const auto share = [&](size_t from, size_t to) {
    // The region's share of all luma in 1/256 units; an empty histogram gives 0, which leaves both
    // slopes at their base.
    return base::DivideOrZero((lumaCumulative[to] - lumaCumulative[from]) << 8, total);
  };
  const uint32_t d1 = share(i1, i2);
  const uint32_t d2 = share(i2, i3);
  const uint32_t d3 = share(i3, i4);
  // The more luma between i1 and i3, the flatter the dark end; the bright end does the same with
  // i2 to i4. The middle region counts towards both.
  const int16_t s0 = static_cast<int16_t>(kSlopeBase - d2 - d1);
  const int16_t s1 = static_cast<int16_t>(kSlopeBase - d2 - d3);
  const auto blend = [](int16_t slope, int16_t linearity) {
    // Linearity mixes the measured slope with a straight line's 256: slope 200 at linearity 192
    // gives (64 x 200 + 256 x 192) >> 8 = 242. At 256 the measurement drops out.
    const auto v = static_cast<int16_t>(((256 - linearity) * slope + 256 * linearity) >> 8);
    return static_cast<int16_t>(std::clamp<int>(v, kSlopeMin, kSlopeMax));
  };
  target.slope0 = blend(s0, current.linearityBlack);
  target.slope1 = blend(s1, current.linearityWhite);
}

void CToneCurveDrv::TargetBlackAndScale(const Points& points) {
  // Dropping 12 bits turns 16.16 bins into levels where 4096 is full scale, the range that GammaOf
  // expects.
  const int32_t blk = GammaOf(points.black / 4096);
  const int32_t wht = GammaOf(points.white >> 12);
  target.black = static_cast<int16_t>((blk + 7) >> 4);
  // The scale stretches the span between black and white to the full range, with 256 as 1.0.
  // Levels 96 and 3896 give 1048576 / 3800 = 275, and a black of 6 from the line above.
  target.scale = static_cast<int16_t>(base::DivideOrZero(1 << 20, wht - blk));
}

// A dead band that stops small changes from restarting the curve. For the scale it is about 2.3%
// either way: at a state of 256, targets from 251 to 262 do not trigger a move.
bool CToneCurveDrv::MustMove() const {
  const auto far = [](int16_t a, int16_t b) { return std::abs(a - b) > kMoveThreshold; };
  return firstFrame != 0 || far(target.black, state.black) || far(target.slope0, state.slope0) ||
         far(target.slope1, state.slope1) ||
         int64_t{state.scale} * 262 < int64_t{target.scale} * 256 ||
         int64_t{state.scale} * 256 > int64_t{target.scale} * 262;
}

// Moves the state by at most one bounded step per call. On the first frame the target is taken
// whole.
void CToneCurveDrv::StepTowardsTarget() {
  Curve next = target;
  if (firstFrame == 0) {
    next.black = StepTowards(state.black, target.black, kBlackStep);
    next.slope0 = StepTowards(state.slope0, target.slope0, kSlopeStep);
    next.slope1 = StepTowards(state.slope1, target.slope1, kSlopeStep);
    const int32_t limit = current.maxAdjustment;
    // A zero scale (a degenerate frame) or no step limit would hold the scale for good.
    if (state.scale != 0 && limit > 0) {
      // The scale is limited by ratio, not by difference. From 256 with a limit of 260, a target
      // of 300 gives 260 and a target of 200 gives 65536 / 260 = 252.
      const int32_t ratio = (int32_t{target.scale} << 8) / state.scale;
      if (ratio > limit) {
        next.scale = static_cast<int16_t>((limit * state.scale) >> 8);
      } else if (ratio * limit < 65536) {
        next.scale = static_cast<int16_t>((int32_t{state.scale} << 8) / limit);
      }
    }
  }
  // This must be evaluated before target is overwritten below. The flag makes Process keep
  // stepping after MustMove falls silent, until every field reaches its target.
  converging = (next.black != target.black || next.scale != target.scale ||
                next.slope0 != target.slope0 || next.slope1 != target.slope1)
                   ? 1
                   : 0;
  target = next;
  state = next;
}

void CToneCurveDrv::BuildCurve() {
  // The curve is a cubic through (0, 0) and (256, 65536) with end slopes slope0 and slope1 in
  // 1/256 units. `a` is its cubic coefficient; with both slopes at 256 it is 0 and the curve is a
  // straight line.
  const int64_t a = int64_t{state.slope0} + state.slope1 - 512;
  for (size_t i = 0; i < kBins; ++i) {
    // Applies scale and black to the bin. Inputs below black clamp to 0 and those past white to
    // 256, so the cubic is evaluated just between its end points.
    const int64_t t = std::clamp<int64_t>(
        (static_cast<int64_t>(i) * state.scale + 128) / 255 - state.black, 0, 256);
    // Horner's scheme: p, q and v each take in one more power of t, and dropping 8 bits in the
    // last two steps keeps the result on the 16-bit scale.
    const int64_t p = t * a + (256 - state.slope0 - a) * 256;
    const int64_t q = (p * t + state.slope0 * 65536LL + 127) >> 8;
    const int64_t v = (q * t + 127) >> 8;
    // At t = 256 the value is 65536, one more than 16 bits hold.
    curve[i] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
  }
}

// Samples the curve at the positions in encodingTable, so the output combines both. For entry 1148
// that is (132 x curve[4] + 124 x curve[5] + 128) >> 8.
void CToneCurveDrv::Encode() {
  for (size_t j = 0; j < kBins; ++j) {
    const uint16_t g = encodingTable[j];
    const size_t k = g >> 8;
    const uint32_t f = g & 255;
    const uint32_t c0 = curve[k];
    const uint32_t c1 = curve[std::min(k + 1, kBins - 1)];
    const uint32_t mixed = (f == 0 || c0 == c1) ? c0 * 256 : (256 - f) * c0 + f * c1;
    outputCurve[j] = static_cast<uint16_t>((mixed + 128) >> 8);
  }
}

// Uses the averages left by BuildHistogram, which must therefore run first for the frame. Returns
// 1 when outputCurve was rebuilt and 0 when the previous one stands.
int CToneCurveDrv::Process(unsigned short lux, unsigned short gain) {
  encodingTable = baseGammaTable1;
  ChooseParams(lux, gain);
  const Points points = FindPoints();
  TargetSlopes(points);
  TargetBlackAndScale(points);
  const bool move = MustMove();
  if (!move && converging == 0) {
    // On a quiet frame the report carries this frame's computed target, while state and the output
    // curve keep their earlier values.
    report = {.changed = 0,
              .blackLevel = static_cast<uint16_t>(current.blackLevel),
              .black = static_cast<uint16_t>(target.black),
              .scale = static_cast<uint16_t>(target.scale),
              .slope0 = static_cast<uint16_t>(target.slope0),
              .slope1 = static_cast<uint16_t>(target.slope1)};
    return 0;
  }
  // Saved now because StepTowardsTarget overwrites the flag; the step that completes a move must
  // still be reported as a change.
  const bool wasConverging = converging != 0;
  StepTowardsTarget();
  BuildCurve();
  Encode();
  // Cleared after the step has read it. From here on BuildHistogram averages and StepTowardsTarget
  // limits its steps.
  firstFrame = 0;
  report = {.changed = static_cast<uint8_t>(move || wasConverging ? 1 : 0),
            .blackLevel = static_cast<uint16_t>(current.blackLevel),
            .black = static_cast<uint16_t>(state.black),
            .scale = static_cast<uint16_t>(state.scale),
            .slope0 = static_cast<uint16_t>(state.slope0),
            .slope1 = static_cast<uint16_t>(state.slope1)};
  return 1;
}

void CToneCurveDrv::GetMetaData(sToneCurveMetaData* record) const {
  for (size_t i = 0; i < kBins; ++i) record->curve[i] = outputCurve[i];
  // The record has one entry more than there are bins; the extra one closes the curve at full
  // scale.
  record->curve[kBins] = 0xFFFF;
}

void CToneCurveDrv::GetHostMetaData(sCIspMetaDataSharedToneCurve* section) const {
  if (section == nullptr) return;
  // These six values come from the last Process call, whereas the parameters further down are read
  // live and may have been changed since by SetCurveParam.
  section->changed = report.changed;
  section->blackLevel = report.blackLevel;
  section->black = report.black;
  section->scale = report.scale;
  section->slope0 = report.slope0;
  section->slope1 = report.slope1;
  section->whiteWeight = static_cast<uint16_t>(current.whiteWeight);
  section->linearityWhite = static_cast<uint16_t>(current.linearityWhite);
  section->maxAdjustment = static_cast<uint16_t>(current.maxAdjustment);
  section->linearityBlack = static_cast<uint16_t>(current.linearityBlack);
}

void CToneCurveDrv::SetCurveParam(short blackLevel, short whiteWeight, short linearityWhite,
                                  short maxAdjustment, short linearityBlack) {
  // Takes effect on later frames just if manualControl is set, which this method does not do;
  // otherwise ChooseParams replaces `current` from the lux tables at the next Process.
  manual = {blackLevel, whiteWeight, linearityWhite, maxAdjustment, linearityBlack};
  current = {.blackLevel = blackLevel,
             .whiteWeight = whiteWeight,
             .linearityBlack = linearityBlack,
             .linearityWhite = linearityWhite,
             .maxAdjustment = maxAdjustment};
}

// Reports the values in use, whether adapted or manual. All five pointers are written without a
// check, so they must be valid.
void CToneCurveDrv::GetCurveParam(short* blackLevel, short* whiteWeight, short* linearityWhite,
                                  short* maxAdjustment, short* linearityBlack) const {
  *blackLevel = current.blackLevel;
  *whiteWeight = current.whiteWeight;
  *linearityWhite = current.linearityWhite;
  *maxAdjustment = current.maxAdjustment;
  *linearityBlack = current.linearityBlack;
}

bool CToneCurveDrv::SetLuxAdaptationTable(eToneCurveParam param, const LuxTable* table,
                                          const LuxBias* bias) {
  if (param >= TONE_CURVE_PARAM_COUNT || table == nullptr || bias == nullptr) return false;
  // A count outside 1..8 would read past the table's points.
  const LuxTable copy = *table;
  // The check is made on the local copy, so the count that was checked is the one stored. A
  // rejected call leaves the table and bias in place.
  if (copy.count == 0 || copy.count > LuxTable::kPoints) return false;
  luxTables[param] = copy;
  luxBiases[param] = *bias;
  return true;
}

bool CToneCurveDrv::GetLuxAdaptationTable(eToneCurveParam param, LuxTable* table,
                                          LuxBias* bias) const {
  if (param >= TONE_CURVE_PARAM_COUNT || table == nullptr || bias == nullptr) return false;
  *table = luxTables[param];
  *bias = luxBiases[param];
  return true;
}

void CToneCurveDrv::MakeRGBYHistogram(const sRGBHistStats* stats, sCIspHistMetaData* out) const {
  out->header = sCIspHistMetaData::kHeader;
  for (size_t i = 0; i < kBins; ++i) {
    out->r[i] = stats->r[i];
    out->g[i] = stats->g[i];
    out->b[i] = stats->b[i];
    // The sums come from the last BuildHistogram call, not from `stats`, so that call must have
    // used the same statistics for the four planes to agree.
    out->y[i] = colourSums[i];
  }
}

int CToneCurveDrv::Info() const {
  int length = CObject::Info();
  length += InfoPrint("  state.black=%d, state.scale=%d, state.slope0=%d state.slope1=%d\n",
                      state.black, state.scale, state.slope0, state.slope1);
  for (size_t p = 0; p < TONE_CURVE_PARAM_COUNT; ++p) {
    length += InfoPrint("\n");
    const LuxTable& table = luxTables[p];
    // The cap keeps the loop inside the table's arrays whatever count is stored.
    const size_t count = std::min<size_t>(table.count, LuxTable::kPoints);
    for (size_t i = 0; i < count; ++i) {
      length +=
          InfoPrint(kParamNames[p], static_cast<int>(i), table.lux[i].get(), table.value[i].get());
    }
  }
  return length;
}

int32_t CInterpolation::BilinearInterpolate(const _BIDataPoints* points,
                                            const _BIDataPointsCoord* corners, int x, int y) {
  const int64_t dx0 = std::abs(int64_t{corners->x0} - x);
  const int64_t dx1 = std::abs(int64_t{corners->x1} - x);
  const int64_t dy0 = std::abs(int64_t{corners->y0} - y);
  const int64_t dy1 = std::abs(int64_t{corners->y1} - y);
  const auto& v = points->v;  // (x0, y1), (x0, y0), (x1, y1), (x1, y0)
  // Each value is weighted by the distance to the opposite corner. Between 100 at x0 = 0 and 200
  // at x1 = 32, x = 28 gives (100 x 4 + 200 x 28) / 32 = 187, truncated. Corners that coincide
  // give 0.
  const auto upper = static_cast<int32_t>(base::DivideOrZero(v[0] * dx1 + v[2] * dx0, dx0 + dx1));
  const auto lower = static_cast<int32_t>(base::DivideOrZero(v[1] * dx1 + v[3] * dx0, dx0 + dx1));
  // `upper` is the y1 edge, so it is weighted by the distance from y0.
  return static_cast<int32_t>(
      base::DivideOrZero(int64_t{upper} * dy0 + int64_t{lower} * dy1, dy0 + dy1));
}

// Both arguments are ignored and every caller gets the same nine entries. The table is static, so
// the pointer stays valid and must not be freed.
const sCFEStatPixelFilterSelect* GetPixelFilterSeletionConfig(unsigned long,
                                                              e3AControlPixelFilterUsage) {
  static constexpr sCFEStatPixelFilterSelect kSelections[9] = {
      {{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{1, 1, 1, 1}}, {{0, 0, 0, 0}},
      {{0, 0, 0, 0}}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}}, {{0, 2, 1, 0}},
  };
  return kSelections;
}
