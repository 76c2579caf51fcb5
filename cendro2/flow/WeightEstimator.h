// Global motion and explicit weighted prediction from what the low-resolution pass reports.
//
// The pass reports, per reference list, the sum of the motion of its 32x32 blocks and the eight
// most frequent vectors; `get_global_mv_params` turns them into one coarse vector for the slot
// word and one fine vector for the engines. It also reports a luma histogram of the current
// picture, which is kept per picture slot (slots indexed like the pictures of the decoded-picture
// buffer, by display number modulo 16) with its mean and mean absolute deviation. The weight of a
// reference is the ratio of the two deviations, its offset what is left of the means; an estimate
// that predicts the histogram worse than no weighting falls back to the default weight.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/hevc_slice.h"
#include "cendro2/wire/syntax.h"

namespace cendro {

/// The global motion of one reference list. Width and height are multiples of 16.
struct _globalMotionDetector_t {
  struct Candidate {
    int16_t x, y;
    uint32_t blocks;
  };
  uint32_t width, height;
  /// 0 to 7 are meaningful.
  int32_t search_level;
  int32_t sum_x, sum_y;
  /// Read from the statistics; not used further.
  uint32_t count;
  Candidate candidates[wire::lrme::kMotionCandidates];
  int16_t fine_y, fine_x, coarse_y, coarse_x;
};

class WeightEstimator {
 public:
  static constexpr unsigned kSlots = 16;
  static constexpr unsigned kBins = 1024;
  /// Reference slots by list and entry.
  using ReferenceSlots = std::array<std::array<uint32_t, kMaxWeightedReferences>, kReferenceLists>;

  struct SlotHistogram {
    std::array<uint32_t, kBins> bins;
    double mean;
    /// Mean absolute deviation.
    double deviation;
  };

  /// What the last pass reported: its histogram of the current picture, and the motion per list.
  std::array<uint32_t, wire::lrme::kHistogramBins>& source_histogram() { return source_; }
  std::array<wire::lrme::LrmeMotionWords, kReferenceLists>& motion_words() { return motion_; }
  const SlotHistogram& slot(uint32_t index) const { return slots_[index % kSlots]; }
  const _globalMotionDetector_t& global_motion(unsigned list) const { return global_[list & 1]; }
  _globalMotionDetector_t& global_motion(unsigned list) { return global_[list & 1]; }

  /// Fills the record from list `list`'s statistics words.
  void load_parameters(_globalMotionDetector_t* record, int list) const;
  static void get_global_mv_params(_globalMotionDetector_t* record);
  /// Keeps the current source histogram as that of `slot`; only bit depths 8 and 10.
  void derive_async_wp_params(unsigned slot, unsigned bit_depth);
  static void initWeights(CENDRO_PRED_WEIGHT_TABLE* table, int l0_count_minus1,
                          int l1_count_minus1);
  void computeWeights(unsigned bit_depth, bool exact_offsets, const ReferenceSlots& references,
                      unsigned current, CENDRO_PRED_WEIGHT_TABLE* table, int l0_count_minus1,
                      int l1_count_minus1, SliceType slice_type) const;
  static void finalizeWeightsSEs(HEVC_SLICE_HEADER_PARAMS* slice, unsigned ignored);

 private:
  struct Estimate {
    int32_t weight, offset;
  };
  Estimate EstimateOf(const SlotHistogram& reference, const SlotHistogram& current,
                      int32_t denominator_log2, bool coarse) const;
  static bool WorseThanNone(const SlotHistogram& reference, const SlotHistogram& current,
                            Estimate estimate, int32_t unit);
  void ComputeList(unsigned list, unsigned bit_depth, bool exact_offsets,
                   std::span<const uint32_t> references, unsigned current,
                   CENDRO_PRED_WEIGHT_TABLE& table, int count_minus1) const;

  std::array<uint32_t, wire::lrme::kHistogramBins> source_{};
  std::array<wire::lrme::LrmeMotionWords, kReferenceLists> motion_{};
  std::array<_globalMotionDetector_t, kReferenceLists> global_{};
  std::array<SlotHistogram, kSlots> slots_{};
};

}  // namespace cendro
