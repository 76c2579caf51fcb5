// Global motion and weights from low-resolution statistics; expected values worked by hand.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cendro2/flow/WeightEstimator.h"

namespace cendro {
namespace {

using Candidate = _globalMotionDetector_t::Candidate;

struct MotionCase {
  const char* name;
  uint32_t width, height;
  int32_t level, sum_x, sum_y;
  std::vector<Candidate> candidates;
  int16_t fine_y, fine_x, coarse_y, coarse_x;
};

// Case "mean": 4x3 blocks, mean motion (8, -4) leaves 12 - 2x3 - 1x4 = 2 usable blocks.
// Case "neighbours": 20 + 8 + 6 of 64 blocks pass half; the sixth candidate does not count.
// Case "limits": level 2 holds the coarse vector to (3, -1) and the fine one to [-37, 98].
const MotionCase kMotionCases[] = {
    {"mean", 128, 96, 7, 96, -48, {{8, -4, 10}}, -32, 64, -1, 2},
    {"too_few_blocks", 256, 256, 7, 0, 0, {{6, 2, 20}, {20, 20, 12}}, 0, 0, 0, 0},
    {"neighbours",
     256,
     256,
     2,
     0,
     0,
     {{6, 2, 20}, {5, 3, 8}, {7, 1, 6}, {0, 0, 0}, {0, 0, 0}, {6, 2, 100}},
     16,
     48,
     1,
     2},
    {"limits", 256, 256, 2, 0, 0, {{40, -30, 60}}, -37, 98, -1, 3},
};

class GlobalMotion : public testing::TestWithParam<MotionCase> {};

TEST_P(GlobalMotion, KeepsTheMostFrequentVectorOnlyWhenEnoughBlocksMoveSo) {
  const MotionCase& c = GetParam();
  _globalMotionDetector_t record{};
  record.width = c.width;
  record.height = c.height;
  record.search_level = c.level;
  record.sum_x = c.sum_x;
  record.sum_y = c.sum_y;
  for (size_t k = 0; k < c.candidates.size(); ++k) record.candidates[k] = c.candidates[k];
  WeightEstimator::get_global_mv_params(&record);
  EXPECT_EQ(record.fine_y, c.fine_y);
  EXPECT_EQ(record.fine_x, c.fine_x);
  EXPECT_EQ(record.coarse_y, c.coarse_y);
  EXPECT_EQ(record.coarse_x, c.coarse_x);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlobalMotion, testing::ValuesIn(kMotionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalMotionWords, SignExtendTheSumsAndEachCandidatesVector) {
  WeightEstimator estimator;
  wire::lrme::LrmeMotionWords& words = estimator.motion_words()[1];
  words.sum_x = 0x1FFFFB;  // -5 in 21 bits
  words.sum_y = 0xFFFFD;   // -3 in 20 bits
  words.count = 0xC123;    // bits above 14 ignored
  words.candidates[3] = 0x7E | 0x3F00 | 100u << 16;
  _globalMotionDetector_t record{};
  estimator.load_parameters(&record, 1);
  EXPECT_EQ(record.sum_x, -5);
  EXPECT_EQ(record.sum_y, -3);
  EXPECT_EQ(record.count, 0x123u);
  EXPECT_EQ(record.candidates[3].x, -2);
  EXPECT_EQ(record.candidates[3].y, -1);
  EXPECT_EQ(record.candidates[3].blocks, 100u);
}

struct WeightCase {
  const char* name;
  unsigned bit_depth;
  bool exact;
  std::vector<std::pair<unsigned, uint32_t>> reference, current;
  int8_t weight, offset;
  uint8_t flag;
};

// Histograms as (bin, count). At 10 bits each bin spreads over four, and the mean with it.
const WeightCase kWeightCases[] = {
    // Deviations 32 and 1 give 2/64, raised to 4; offset 32 - 32 x 4/64 = 30.
    {"small_weight_raised", 8, false, {{0, 50}, {64, 50}}, {{31, 50}, {33, 50}}, 4, 30, 1},
    {"flat_and_equal", 8, false, {{100, 80}}, {{100, 80}}, 64, 0, 0},
    {"flat_moved", 8, false, {{100, 80}}, {{110, 80}}, 64, 10, 1},
    // Two samples at 200 double the deviation; the estimate (125, -94) misses what the
    // unweighted reference nearly matches.
    {"worse_than_none",
     8,
     false,
     {{100, 100}, {102, 100}},
     {{100, 100}, {102, 100}, {200, 2}},
     64,
     0,
     0},
    // Means 401.5 and 411.5: the offset 10, or 8 in units of 4.
    {"coarse_offset", 10, false, {{100, 60}}, {{102, 60}, {103, 60}}, 64, 2, 1},
    {"exact_offset", 10, true, {{100, 60}}, {{102, 60}, {103, 60}}, 64, 10, 1},
};

class Weights : public testing::TestWithParam<WeightCase> {};

TEST_P(Weights, FollowTheHistogramsOrKeepTheDefault) {
  const WeightCase& c = GetParam();
  WeightEstimator estimator;
  const auto keep = [&](unsigned slot, const auto& bins) {
    estimator.source_histogram().fill(0);
    for (const auto& [bin, count] : bins) estimator.source_histogram()[bin] = count;
    estimator.derive_async_wp_params(slot, c.bit_depth);
  };
  keep(3, c.reference);
  keep(4, c.current);
  CENDRO_PRED_WEIGHT_TABLE table{};
  table.luma_log2_weight_denom = 6;
  WeightEstimator::initWeights(&table, 0, -1);
  WeightEstimator::ReferenceSlots slots{};
  slots[0][0] = 3;
  estimator.computeWeights(c.bit_depth, c.exact, slots, 4, &table, 0, -1, SliceType::kP);
  EXPECT_EQ(table.luma_weight[0][0], c.weight);
  EXPECT_EQ(table.luma_offset[0][0], c.offset);
  EXPECT_EQ(table.luma_weight_flag[0][0], c.flag);
  EXPECT_EQ(table.chroma_weight_flag[0][0], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Weights, testing::ValuesIn(kWeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Weights, StartAtTheDenominatorsForTheListsInUse) {
  CENDRO_PRED_WEIGHT_TABLE table{};
  table.luma_log2_weight_denom = 7;
  table.chroma_log2_weight_denom = 2;
  table.luma_weight[1][0] = 9;
  table.luma_offset[0][1] = 5;
  WeightEstimator::initWeights(&table, 1, -1);
  EXPECT_EQ(table.luma_weight[0][1], 127);  // 128 held to the byte
  EXPECT_EQ(table.luma_offset[0][1], 0);
  EXPECT_EQ(table.chroma_weight[0][0][1], 4);
  EXPECT_EQ(table.luma_weight[1][0], 9);  // list 1 is not in use
}

// Flat pictures at 100 and 90 as references of one at 110: each entry takes the offset of its own
// reference, and list 1 only in a B slice.
TEST(Weights, EachEntryFollowsItsOwnReferenceAndListOneOnlyInBSlices) {
  WeightEstimator estimator;
  const auto keep = [&](unsigned slot, unsigned bin) {
    estimator.source_histogram().fill(0);
    estimator.source_histogram()[bin] = 80;
    estimator.derive_async_wp_params(slot, 8);
  };
  keep(1, 100);
  keep(2, 90);
  keep(4, 110);
  WeightEstimator::ReferenceSlots slots{};
  slots[0] = {1, 2};
  slots[1] = {2};
  for (const SliceType type : {SliceType::kP, SliceType::kB}) {
    CENDRO_PRED_WEIGHT_TABLE table{};
    table.luma_log2_weight_denom = 6;
    WeightEstimator::initWeights(&table, 1, 0);
    estimator.computeWeights(8, false, slots, 4, &table, 1, 0, type);
    EXPECT_EQ(table.luma_offset[0][0], 10);
    EXPECT_EQ(table.luma_offset[0][1], 20);
    EXPECT_EQ(table.luma_weight_flag[0][1], 1);
    const bool b = type == SliceType::kB;
    EXPECT_EQ(table.luma_offset[1][0], b ? 20 : 0);
    EXPECT_EQ(table.luma_weight_flag[1][0], b ? 1 : 0);
    EXPECT_EQ(table.luma_weight[1][0], 64);
  }
}

// Chroma weight 48 at denominator 2^5: (128 x 48) >> 5 = 192. An offset of 10 codes 74 and
// decodes to 10; one of 600 codes at most 511, which decodes to 447 and is held at 127.
TEST(Weights, FinalSyntaxCodesDeltasAndTheOffsetsADecoderDerives) {
  HEVC_SLICE_HEADER_PARAMS slice{};
  slice.slice_type = SliceType::kP;
  slice.num_ref_idx_active_minus1[0] = 1;
  slice.num_ref_idx_active_minus1[1] = 0;
  CENDRO_PRED_WEIGHT_TABLE& table = slice.wp;
  table.luma_log2_weight_denom = 6;
  table.chroma_log2_weight_denom = 5;
  table.luma_weight_flag[0][0] = 1;
  table.luma_weight[0][0] = 32;
  table.chroma_weight_flag[0][1] = 1;
  table.chroma_weight[0][1][0] = table.chroma_weight[0][1][1] = 48;
  table.chroma_offset[0][1][0] = 10;
  table.chroma_offset[0][1][1] = 600;
  table.luma_weight_flag[1][0] = 1;  // a P slice has no list 1
  table.luma_weight[1][0] = 20;
  WeightEstimator::finalizeWeightsSEs(&slice, 0);
  const HevcWeightDeltas& deltas = slice.wp_deltas;
  EXPECT_EQ(table.delta_chroma_log2_weight_denom, -1);
  EXPECT_EQ(deltas.delta_luma_weight[0][0], -32);
  EXPECT_EQ(deltas.delta_chroma_weight[0][1][0], 16);
  EXPECT_EQ(deltas.delta_chroma_offset[0][1][0], 74);
  EXPECT_EQ(table.chroma_offset[0][1][0], 10);
  EXPECT_EQ(deltas.delta_chroma_offset[0][1][1], 511);
  EXPECT_EQ(table.chroma_offset[0][1][1], 127);
  EXPECT_EQ(deltas.delta_luma_weight[1][0], 0);
}

}  // namespace
}  // namespace cendro
