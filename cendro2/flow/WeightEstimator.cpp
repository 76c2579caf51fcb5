#include "cendro2/flow/WeightEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"

namespace cendro {
namespace {

namespace lrme = wire::lrme;

/// Search windows of the coarse vector and margins of the fine one, by search level. Levels
/// without a window take 0xFFFF, which counts as -1 in 16 bits.
constexpr int16_t kNoWindow = static_cast<int16_t>(0xFFFF);
constexpr std::array<int16_t, 8> kCoarseRangeY = {5, 3, 1, 3, kNoWindow, kNoWindow, kNoWindow, 5};
constexpr std::array<int16_t, 8> kCoarseRangeX = {11, 7, 3, 9, kNoWindow, kNoWindow, kNoWindow, 11};
constexpr std::array<int16_t, 8> kFineMarginY = {96, 64, 32, 64, 0, 0, 0, 96};
constexpr std::array<int16_t, 8> kFineMarginX = {192, 128, 64, 160, 0, 0, 0, 192};
/// Shares of the usable blocks that the most frequent vector must cover: near the mean motion,
/// and anywhere.
constexpr double kNearMeanShare = 0.35, kAnywhereShare = 0.5;
constexpr int32_t kMaxWeight = 127;
constexpr unsigned kEightBitBins = 256;

int16_t RangeOf(const std::array<int16_t, 8>& table, int32_t level) {
  return level >= 0 && level < 8 ? table[static_cast<size_t>(level)] : kNoWindow;
}
int16_t MarginOf(const std::array<int16_t, 8>& table, int32_t level) {
  return level >= 0 && level < 8 ? table[static_cast<size_t>(level)] : 0;
}

/// The upper limit first, then the lower one: a negative range gives -range.
int16_t Limit(int32_t value, int16_t range) {
  value = std::min<int32_t>(value, range);
  value = std::max<int32_t>(value, -range);
  return static_cast<int16_t>(value);
}

/// Truncates the value plus one half toward zero.
int32_t Rounded(double value) { return base::SaturateCast<int32_t>(value + 0.5); }

int32_t ClampWeight(int32_t value) { return std::clamp(value, -128, 127); }

/// Small weights that a large denominator cannot code well are raised.
int32_t RaiseSmallWeight(int32_t weight, int32_t denominator_log2) {
  if (weight < 1) return weight;
  if (denominator_log2 == 7 && weight <= 7) return 8;
  if (denominator_log2 == 6 && weight <= 3) return 4;
  if (denominator_log2 == 5 && weight == 1) return 2;
  return weight;
}

}  // namespace

void WeightEstimator::load_parameters(_globalMotionDetector_t* record, int list) const {
  const lrme::LrmeMotionWords& words = motion_[static_cast<unsigned>(list) & 1];
  record->sum_x = static_cast<int32_t>(lrme::kSumX.signed_in(words.sum_x));
  record->sum_y = static_cast<int32_t>(lrme::kSumY.signed_in(words.sum_y));
  record->count = static_cast<uint32_t>(lrme::kCount.in(words.count));
  for (unsigned k = 0; k < lrme::kMotionCandidates; ++k) {
    const uint32_t word = words.candidates[k];
    record->candidates[k] = {.x = static_cast<int16_t>(lrme::kCandidateX.signed_in(word)),
                             .y = static_cast<int16_t>(lrme::kCandidateY.signed_in(word)),
                             .blocks = static_cast<uint32_t>(lrme::kCandidateBlocks.in(word))};
  }
}

void WeightEstimator::get_global_mv_params(_globalMotionDetector_t* record) {
  int32_t x0 = record->candidates[0].x, y0 = record->candidates[0].y;
  // The most frequent vector, with its neighbours among the next four.
  uint32_t total = record->candidates[0].blocks;
  for (unsigned k = 1; k <= 4; ++k) {
    const auto& c = record->candidates[k];
    if (std::abs(c.x - x0) <= 1 && std::abs(c.y - y0) <= 1) total += c.blocks;
  }
  const int32_t columns = static_cast<int32_t>(record->width >> 5);
  const int32_t rows = static_cast<int32_t>(record->height >> 5);
  const int32_t blocks = columns * rows;
  const int32_t mean_x = base::DivideOrZero(record->sum_x, blocks);
  const int32_t mean_y = base::DivideOrZero(record->sum_y, blocks);
  // Blocks that the mean motion leaves inside the picture.
  const int32_t usable =
      blocks - (std::abs(mean_x) >> 2) * rows - (std::abs(mean_y) >> 2) * columns;
  const bool near_mean = std::abs(x0 - mean_x) < 2 && std::abs(y0 - mean_y) < 2;
  const bool kept = (near_mean && total >= base::SaturateCast<uint32_t>(usable * kNearMeanShare)) ||
                    total >= base::SaturateCast<uint32_t>(usable * kAnywhereShare);
  if (!kept) x0 = y0 = 0;

  const int32_t level = record->search_level;
  const int16_t gy = Limit((y0 + 2) >> 2, RangeOf(kCoarseRangeY, level));
  const int16_t gx = Limit((x0 + 2) >> 2, RangeOf(kCoarseRangeX, level));
  const int16_t my = MarginOf(kFineMarginY, level), mx = MarginOf(kFineMarginX, level);
  const auto fine = [](int32_t vector, int16_t low, int16_t high) {
    const auto v = static_cast<int16_t>(8 * vector);
    return v < low ? low : std::min(v, high);
  };
  record->fine_y =
      fine(y0, static_cast<int16_t>(16 * gy - my + 11), static_cast<int16_t>(16 * gy + my - 10));
  record->fine_x =
      fine(x0, static_cast<int16_t>(16 * gx - mx + 14), static_cast<int16_t>(16 * gx + mx - 14));
  record->coarse_y = gy;
  record->coarse_x = gx;
}

void WeightEstimator::derive_async_wp_params(unsigned slot, unsigned bit_depth) {
  if (bit_depth != 8 && bit_depth != 10) return;
  SlotHistogram& h = slots_[slot % kSlots];
  h.bins.fill(0);
  const unsigned spread = bit_depth == 10 ? 4 : 1;
  for (unsigned j = 0; j < source_.size(); ++j) {
    const auto count = static_cast<uint32_t>(lrme::kBinCount.in(source_[j]));
    for (unsigned k = 0; k < spread; ++k) h.bins[spread * j + k] = count;
  }
  const unsigned filled = spread * kEightBitBins;
  double samples = 0, sum = 0;
  for (unsigned i = 0; i < filled; ++i) {
    samples += h.bins[i];
    sum += static_cast<double>(i) * h.bins[i];
  }
  h.mean = samples > 0 ? sum / samples : 0;
  double spread_sum = 0;
  for (unsigned i = 0; i < kEightBitBins; ++i)
    spread_sum += std::abs(static_cast<double>(i) - h.mean) * h.bins[i];
  h.deviation = samples > 0 ? spread_sum / samples : 0;
}

void WeightEstimator::initWeights(CENDRO_PRED_WEIGHT_TABLE* table, int l0_count_minus1,
                                  int l1_count_minus1) {
  const int32_t luma = ClampWeight(1 << (table->luma_log2_weight_denom & 7));
  const int32_t chroma = ClampWeight(1 << (table->chroma_log2_weight_denom & 7));
  const int counts[kReferenceLists] = {l0_count_minus1, l1_count_minus1};
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    const int last = std::min(counts[list], static_cast<int>(kMaxWeightedReferences) - 1);
    for (int i = 0; i <= last; ++i) {
      table->luma_weight[list][i] = static_cast<int8_t>(luma);
      table->luma_offset[list][i] = 0;
      table->luma_weight_flag[list][i] = 0;
      table->chroma_weight_flag[list][i] = 0;
      for (unsigned c = 0; c < kChromaComponents; ++c) {
        table->chroma_weight[list][i][c] = static_cast<int8_t>(chroma);
        table->chroma_offset[list][i][c] = 0;
      }
    }
  }
}

WeightEstimator::Estimate WeightEstimator::EstimateOf(const SlotHistogram& reference,
                                                      const SlotHistogram& current,
                                                      int32_t denominator_log2, bool coarse) const {
  const int32_t unit = 1 << denominator_log2;
  const auto coarsened = [coarse](int32_t offset) { return coarse ? offset & ~3 : offset; };
  const Estimate none{.weight = unit, .offset = 0};
  Estimate e{};
  if (reference.deviation > 0) {
    e.weight =
        reference.deviation < 1.0 ? unit : Rounded(current.deviation * unit / reference.deviation);
    e.weight = std::clamp(e.weight, 0, kMaxWeight);
    if (unit >= 17) e.weight = RaiseSmallWeight(e.weight, denominator_log2);
    e.offset = coarsened(Rounded(current.mean - reference.mean * e.weight / unit));
  } else {
    e = {.weight = unit, .offset = coarsened(Rounded(current.mean - reference.mean))};
  }
  if (e.weight == unit && e.offset == 0) return none;
  return WorseThanNone(reference, current, e, unit) ? none : e;
}

bool WeightEstimator::WorseThanNone(const SlotHistogram& reference, const SlotHistogram& current,
                                    Estimate estimate, int32_t unit) {
  std::array<uint32_t, kEightBitBins> predicted{};
  for (int32_t j = 0; j < static_cast<int32_t>(kEightBitBins); ++j) {
    const int32_t bin = (unit / 2 + j * estimate.weight) / unit + estimate.offset;
    predicted[static_cast<size_t>(std::clamp(bin, 0, 255))] += reference.bins[j];
  }
  uint64_t weighted = 0, unweighted = 0;
  for (unsigned i = 0; i < kEightBitBins; ++i) {
    weighted += static_cast<uint64_t>(
        std::abs(static_cast<int64_t>(current.bins[i]) - static_cast<int64_t>(predicted[i])));
    unweighted += static_cast<uint64_t>(
        std::abs(static_cast<int64_t>(current.bins[i]) - static_cast<int64_t>(reference.bins[i])));
  }
  return unweighted < weighted;
}

void WeightEstimator::computeWeights(unsigned bit_depth, bool exact_offsets,
                                     const ReferenceSlots& references, unsigned current,
                                     CENDRO_PRED_WEIGHT_TABLE* table, int l0_count_minus1,
                                     int l1_count_minus1, SliceType slice_type) const {
  ComputeList(0, bit_depth, exact_offsets, references[0], current, *table, l0_count_minus1);
  if (slice_type == SliceType::kB)
    ComputeList(1, bit_depth, exact_offsets, references[1], current, *table, l1_count_minus1);
}

void WeightEstimator::ComputeList(unsigned list, unsigned bit_depth, bool exact_offsets,
                                  std::span<const uint32_t> references, unsigned current,
                                  CENDRO_PRED_WEIGHT_TABLE& table, int count_minus1) const {
  const bool coarse = bit_depth == 10 && !exact_offsets;
  const int32_t denominator_log2 = table.luma_log2_weight_denom & 7;
  const int32_t unit = 1 << denominator_log2;
  const int last = std::min(count_minus1, static_cast<int>(kMaxWeightedReferences) - 1);
  for (int i = 0; i <= last; ++i) {
    const Estimate e = EstimateOf(slot(references[static_cast<size_t>(i)]), slot(current),
                                  denominator_log2, coarse);
    // An offset beyond what the syntax codes is held at its limit.
    const int32_t offset = std::clamp(coarse ? e.offset >> 2 : e.offset, -128, 127);
    table.luma_weight[list][i] = static_cast<int8_t>(ClampWeight(e.weight));
    table.luma_offset[list][i] = static_cast<int8_t>(offset);
    table.luma_weight_flag[list][i] = e.weight != unit || offset != 0 ? 1 : 0;
    table.chroma_weight_flag[list][i] = 0;
  }
}

void WeightEstimator::finalizeWeightsSEs(HEVC_SLICE_HEADER_PARAMS* slice, unsigned) {
  CENDRO_PRED_WEIGHT_TABLE& table = slice->wp;
  HevcWeightDeltas& deltas = slice->wp_deltas;
  const int32_t luma_log2 = table.luma_log2_weight_denom & 7;
  const int32_t chroma_log2 = table.chroma_log2_weight_denom & 7;
  table.delta_chroma_log2_weight_denom = static_cast<int8_t>(chroma_log2 - luma_log2);
  const unsigned lists = slice->slice_type == SliceType::kB ? 2 : 1;
  for (unsigned list = 0; list < lists; ++list) {
    const int last = std::min(slice->num_ref_idx_active_minus1[list],
                              static_cast<int32_t>(kMaxWeightedReferences) - 1);
    for (int i = 0; i <= last; ++i) {
      if (table.luma_weight_flag[list][i] != 0)
        deltas.delta_luma_weight[list][i] =
            static_cast<int8_t>(table.luma_weight[list][i] - (1 << luma_log2));
      if (table.chroma_weight_flag[list][i] == 0) continue;
      for (unsigned c = 0; c < kChromaComponents; ++c) {
        const int32_t weight = table.chroma_weight[list][i][c];
        const int32_t shifted = (128 * weight) >> chroma_log2;
        const int32_t delta =
            std::clamp(table.chroma_offset[list][i][c] + shifted - 128, -512, 511);
        deltas.delta_chroma_weight[list][i][c] = static_cast<int8_t>(weight - (1 << chroma_log2));
        deltas.delta_chroma_offset[list][i][c] = static_cast<int16_t>(delta);
        // The offset that a decoder derives from the coded delta.
        table.chroma_offset[list][i][c] =
            static_cast<int16_t>(std::clamp(delta - shifted + 128, -128, 127));
      }
    }
  }
}

}  // namespace cendro
