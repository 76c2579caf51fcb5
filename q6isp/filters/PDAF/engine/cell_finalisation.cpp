// The cell stages after the accumulation: the bins turned onto one signed phase axis, reduced to
// weights, strengths and defocus values with a texture flag, pooled per unit into cell results,
// and the channel sums with the flare (gain-mismatch) measure.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

/// Where each bin of the signed axis comes from, and how its sums are rescaled: M' = scale × M,
/// Φ' = ∓scale × (factor × Φ ± r(M)), negative for the mirrored bins of opposite signs.
struct AxisBin {
  uint8_t from;
  uint8_t scale;
  uint8_t factor;
  bool negative;
};
// The scale cancels when ReduceCell divides Φ' by M', so it changes a bin's strength but not its
// mean phase, while the factor multiplies that mean. For entry 0 with M = 100, Φ = 10 and a shift
// offset of 1.0, r is 100, M' is 100 and Φ' is -(320 + 100) = -420, a mean of -4.2.
constexpr AxisBin kAxis[kBins] = {
    {6, 1, 32, true},   {5, 1, 32, true},   {4, 4, 16, true},   {3, 16, 8, true},
    {2, 64, 4, true},   {1, 64, 4, true},   {0, 64, 4, true},   {7, 64, 4, false},
    {8, 64, 4, false},  {9, 64, 4, false},  {10, 16, 8, false}, {11, 4, 16, false},
    {12, 1, 32, false}, {13, 1, 32, false},
};

/// The weight of a bin by its distance from the axis' centre, for the texture level.
constexpr uint64_t kBinDistance[kBins] = {4, 4, 3, 2, 1, 1, 1, 1, 1, 1, 2, 3, 4, 4};

uint32_t CellCount(const Geometry& g) { return uint32_t{g.tilesX} * g.tilesY; }

int32_t RoundHalfAway(float value) { return base::SaturateCast<int32_t>(std::round(value)); }

/// num / den rounded half away from zero; den > 0.
int32_t RoundedQuotient(int64_t num, int64_t den) {
  // The division truncates toward zero and the remainder takes the sign of num, so the correction
  // goes by num, not by q, which may be 0: -7 / 2 gives -3 rest -1 and becomes -4, and -1 / 2
  // becomes -1.
  int64_t q = num / den;
  const int64_t rest = num % den;
  if (2 * (rest < 0 ? -rest : rest) >= den) q += num < 0 ? -1 : 1;
  return base::SaturateCast<int32_t>(q);
}

// Works in place and is not idempotent: a second call on the same cell would mirror and rescale
// the bins again. It must follow the whole accumulation and precede ReduceCell.
void FinaliseCell(CellAccumulator& cell, int64_t offset) {
  CellAccumulator::Bin old[kBins];
  // The copy is needed because the lower half is reversed: bin 0 is overwritten from bin 6 before
  // bin 6 is filled from bin 0.
  std::memcpy(old, cell.bins, sizeof(old));
  for (uint32_t b = 0; b < kBins; ++b) {
    const AxisBin& axis = kAxis[b];
    const CellAccumulator::Bin& from = old[axis.from];
    const int64_t m = static_cast<int64_t>(from.magnitude.get());
    const int64_t phase = static_cast<int64_t>(from.phase.get());
    // The offset is in 1/4096 steps, so this is M times the shift offset; adding 2048 before the
    // shift rounds to nearest.
    const int64_t r =
        base::WrappingAdd<int64_t>(base::WrappingMultiply<int64_t>(m, offset), 2048) >> 12;
    const int64_t scaled = axis.negative ? -(axis.scale * (axis.factor * phase + r))
                                         : axis.scale * (axis.factor * phase - r);
    cell.bins[b].count = from.count;
    cell.bins[b].magnitude = static_cast<uint64_t>(m * axis.scale);
    // Signed values are kept as two's complement in the unsigned sum; ReduceCell casts them back
    // to int64_t.
    cell.bins[b].phase = static_cast<uint64_t>(scaled);
  }
}

/// The texture test's threshold for level `u`: the first pair whose level is -1 or above u, else
/// the fourth pair's.
int32_t TextureThreshold(const int16_t limits[8], uint64_t u) {
  for (uint32_t j = 0; j < 4; ++j) {
    const int16_t level = limits[2 * j];
    // The sign check comes before the cast, as a negative level would turn into a huge unsigned
    // one and match. With pairs {10, 300}, {20, 200}, {-1, 100}, u = 5 gives 300, u = 10 gives 200
    // and u = 25 gives 100.
    if (level == -1 || (level >= 0 && static_cast<uint64_t>(level) > u)) return limits[2 * j + 1];
  }
  return limits[7];
}

bool Textured(const CellAccumulator& cell, const ReducedCell& reduced, const int16_t limits[8]) {
  const uint64_t n = cell.sampleCount, sum = cell.intensitySum, squares = cell.intensitySquareSum;
  if (n == 0 || sum == 0) return false;
  const int64_t sumSquared = static_cast<int64_t>(base::WrappingMultiply<uint64_t>(sum, sum));
  // n × Σx² - (Σx)² over (Σx)² is the squared relative deviation, here in 1/10000. Samples 90 and
  // 110 give 40400 - 40000 = 400, and 400 × 10000 / 40000 = 100.
  const int64_t spread = base::WrappingSubtract<int64_t>(
      static_cast<int64_t>(base::WrappingMultiply<uint64_t>(squares, n)), sumSquared);
  const int64_t variation =
      base::DivideOrZero(base::WrappingMultiply<int64_t>(spread, 10000), sumSquared);
  uint64_t weights = 0, strengths = 0;
  for (uint32_t k = 0; k < kBins; ++k) {
    if (reduced.binStrength[k] == 0) continue;
    weights += reduced.binWeight[k];
    strengths += kBinDistance[k] * reduced.binStrength[k];
  }
  // In sixteenths; the floor of 1 avoids a division by zero when no bin has strength.
  const uint64_t level = 16 * strengths / std::max<uint64_t>(weights, 1);
  return variation > TextureThreshold(limits, level);
}

void ReduceCell(const Params& params, const CellAccumulator& cell, ReducedCell& reduced) {
  const float gain = params.shiftGain * params.defocusGain;
  for (uint32_t k = 0; k < kBins; ++k) {
    const uint64_t m = cell.bins[k].magnitude.get();
    const uint32_t strength =
        params.noiseFloor != 0
            ? base::SaturateCast<uint32_t>(static_cast<float>(m) / params.noiseFloor)
            : 0;
    reduced.binStrength[k] = strength;
    // An empty bin keeps the zero weight and defocus that ReduceCells cleared beforehand.
    if (strength == 0) continue;
    reduced.binWeight[k] = static_cast<uint32_t>(cell.bins[k].count.get());
    const int64_t phase = static_cast<int64_t>(cell.bins[k].phase.get());
    // The factor 256 keeps eight fraction bits through the integer division and is taken out again
    // after the gain. Φ = -420 over M = 100 gives -1075, and with a gain of 2 that is -8.4,
    // rounded to -8.
    const int64_t mean =
        base::DivideOrZero(base::WrappingMultiply<int64_t>(phase, 256), static_cast<int64_t>(m));
    reduced.binDefocus[k] = RoundHalfAway(gain * static_cast<float>(mean) / 256);
  }
  // Has to come after the loop, since the test reads the strengths and weights just written.
  reduced.textured = Textured(cell, reduced, params.textureLimits) ? 1 : 0;
}

/// The textured cells of one pooling window merged into one record.
ReducedCell MergeWindow(const Context& context, uint32_t x, uint32_t y, uint32_t wx, uint32_t wy) {
  ReducedCell merged{};
  int64_t weighted[kBins] = {};
  const uint32_t tilesX = context.geometry.tilesX;
  for (uint32_t j = y; j < y + wy; ++j) {
    for (uint32_t i = x; i < x + wx; ++i) {
      const ReducedCell& cell = context.reducedCells[j * tilesX + i];
      if (cell.textured == 0) continue;
      for (uint32_t k = 0; k < kBins; ++k) {
        merged.binWeight[k] += cell.binWeight[k];
        merged.binStrength[k] += cell.binStrength[k];
        weighted[k] += int64_t{cell.binStrength[k]} * cell.binDefocus[k];
      }
      // In a merged record this is a count of cells, not a 0/1 flag, and estimateCellDefocus
      // passes it on as the result's flag. If it stays 0 the strengths are 0 too, and the result
      // is all zeros.
      merged.textured += 1;
    }
  }
  for (uint32_t k = 0; k < kBins; ++k) {
    // Mean defocus weighted by strength: 10 at strength 3 and 20 at strength 1 give 50 / 4 = 12.5,
    // rounded to 13.
    merged.binDefocus[k] =
        merged.binStrength[k] != 0 ? RoundedQuotient(weighted[k], merged.binStrength[k]) : 0;
  }
  return merged;
}

/// The gain limit of the pass: the lower flare limit while a flare is seen; 0 without the test.
float GainLimit(const Params& params, uint8_t flareLevel) {
  if (params.gainCheck == 0) return 0;
  if (flareLevel != 0 && params.gainErrorLimitFlare < params.gainErrorLimit) {
    return params.gainErrorLimitFlare;
  }
  return params.gainErrorLimit;
}

}  // namespace

void FinaliseCells(Context& context) {
  const int64_t offset = base::SaturateCast<int64_t>(context.params.shiftOffset * 4096.0f);
  const uint32_t cells = std::min(CellCount(context.geometry), kMaxTiles);
  for (uint32_t i = 0; i < cells; ++i) FinaliseCell(context.cells[i], offset);
}

void ReduceCells(Context& context) {
  // Clearing the whole array also removes old values from cells past the current grid.
  std::memset(context.reducedCells, 0, sizeof(context.reducedCells));
  std::memset(context.channelSums, 0, sizeof(context.channelSums));
  const uint32_t cells = std::min(CellCount(context.geometry), kMaxTiles);
  for (uint32_t i = 0; i < cells; ++i) {
    const CellAccumulator& cell = context.cells[i];
    ReduceCell(context.params, cell, context.reducedCells[i]);
    ChannelSums& sums = context.channelSums[i];
    for (uint32_t c = 0; c < kChannels; ++c) {
      sums.count[c] = cell.phases[c].count;
      sums.sumA[c] = cell.phases[c].sumA;
      sums.sumB[c] = cell.phases[c].sumB;
    }
  }
}

void UnitResults(Context& context) {
  const Geometry& g = context.geometry;
  const float blendGain = context.params.blendGain;
  const uint32_t cells = std::min(CellCount(g), kMaxTiles);
  for (uint32_t u = 0; u < 2; ++u) {
    const int32_t w = context.params.poolWindow[u];
    CellResult* results = context.output.cellResults[u];
    if (w <= 0) continue;
    // Without pooling, untextured cells are estimated as well and are told apart by a flag of 0;
    // MergeWindow leaves them out instead.
    if (w == 1) {
      for (uint32_t i = 0; i < cells; ++i) {
        estimateCellDefocus(context.reducedCells[i], results[i], blendGain);
      }
      continue;
    }
    // A window larger than the grid shrinks to it, leaving one result at index 0.
    const uint32_t wx = std::min<uint32_t>(w, g.tilesX), wy = std::min<uint32_t>(w, g.tilesY);
    // Windows overlap, moving one cell at a time, and each result goes to its window's top-left
    // cell. Where the window would cross the edge nothing is written: on 10 × 8 cells a window of
    // 3 fills x 0 to 7 and y 0 to 5.
    for (uint32_t y = 0; y + wy <= g.tilesY; ++y) {
      for (uint32_t x = 0; x + wx <= g.tilesX; ++x) {
        const ReducedCell merged = MergeWindow(context, x, y, wx, wy);
        estimateCellDefocus(merged, results[y * g.tilesX + x], blendGain);
      }
    }
  }
}

// Must run after ReduceCells and before MeasureFlare, which reads the output copy. Channels beyond
// those of the pattern kind are not written.
void OutputChannelSums(Context& context) {
  const uint32_t channels = ChannelsOfKind(context.geometry.patternKind);
  const uint32_t cells = std::min(CellCount(context.geometry), kMaxTiles);
  for (uint32_t i = 0; i < cells; ++i) {
    const ChannelSums& from = context.channelSums[i];
    ChannelSums& to = context.output.channelSums[i];
    for (uint32_t c = 0; c < channels; ++c) {
      to.count[c] = from.count[c];
      to.sumA[c] = from.sumA[c];
      to.sumB[c] = from.sumB[c];
    }
  }
}

// Neither flare.count nor flare.level is reset here, so both must be 0 on entry.
float MeasureFlare(Context& context) {
  const Params& params = context.params;
  Output::Flare& flare = context.output.flare;
  std::memcpy(flare.percentiles, params.flarePercentiles, kFlarePercentiles);
  if (params.flareEnable != 0) {
    const uint32_t cells = std::min(CellCount(context.geometry), kMaxTiles);
    for (uint32_t i = 0; i < cells && flare.count < kMaxTiles; ++i) {
      const float g =
          maxChannelGainMismatch(context.geometry.patternKind, context.output.channelSums[i]);
      // A mismatch of -1 means that no phase of the cell had enough data, so the cell gives no
      // sample.
      if (g >= 0) flare.samples[flare.count++] = g;
    }
    if (flare.count > 0) {
      std::sort(flare.samples, flare.samples + flare.count, [](float a, float b) { return a < b; });
      for (uint32_t j = 0; j < kFlarePercentiles; ++j) {
        // Nearest rank, clamped to the last sample: of 10 samples, percentile 50 takes index 5,
        // while percentile 100 computes 10 and is held at 9.
        const uint32_t index = std::min<uint32_t>(
            (params.flarePercentiles[j] * flare.count + 50) / 100, flare.count - 1u);
        flare.percentileValues[j] = flare.samples[index];
      }
    }
    // Each level needs every percentile at or above its threshold; a negative threshold ends the
    // test, and so does a level that is not reached.
    for (uint32_t level = 0; level < kFlareLevels; ++level) {
      bool reached = true;
      for (uint32_t j = 0; j < kFlarePercentiles && reached; ++j) {
        const float threshold = params.flareThresholds[level][j];
        if (threshold < 0) return GainLimit(params, flare.level);
        reached = threshold <= flare.percentileValues[j];
      }
      if (!reached) break;
      // Levels count from 1, so 0 means that none was reached.
      flare.level = static_cast<uint8_t>(level + 1);
    }
  }
  return GainLimit(params, flare.level);
}

}  // namespace PDAF::PixelEngine::pass
