#include "cendro2/bitstream/HEVC_RPS.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace cendro {
namespace {

template <typename Flag>
uint32_t CountSet(const Flag (&flags)[kMaxRpsPictures], uint64_t count) {
  const auto listed = std::span(flags).first(std::min<uint64_t>(count, kMaxRpsPictures));
  return listed.size() - std::ranges::count(listed, Flag{0});
}

uint64_t LongTermEntries(const HEVC_SLICE_LONG_TERM_RPS& slice) {
  return uint64_t{slice.num_long_term_sps} + slice.num_long_term_pics;
}

}  // namespace

bool HEVC_RPS::IsPredicted(uint32_t index) const {
  return index != 0 && rps_.strps.rps[index].inter_ref_pic_set_prediction_flag;
}

const HEVC_SHORT_TERM_RPS* HEVC_RPS::Predictor(uint32_t index) const {
  const uint32_t skipped = index == sequence_sets() ? rps_.strps.rps[index].delta_idx_minus1 : 0;
  return skipped < index ? &rps_.strps.rps[index - skipped - 1] : nullptr;
}

bool HEVC_RPS::SetIsValid(uint32_t index) const {
  if (IsPredicted(index)) {
    const HEVC_SHORT_TERM_RPS* const predictor = Predictor(index);
    return predictor && predictor->NumDeltaPocs < kMaxRpsPictures;
  }
  const HEVC_SHORT_TERM_RPS& set = rps_.strps.rps[index];
  return set.num_negative_pics <= kMaxRpsPictures && set.num_positive_pics <= kMaxRpsPictures;
}

bool HEVC_RPS::SequenceSetsAreValid() const {
  if (sequence_sets() > kMaxSpsShortTermSets) return false;
  for (uint32_t index = 0; index < sequence_sets(); ++index) {
    if (!SetIsValid(index)) return false;
  }
  return rps_.ltrps.num_long_term_ref_pics_sps <= kMaxRpsPictures;
}

bool HEVC_RPS::SliceSetsAreValid() const {
  if (sequence_sets() > kMaxSpsShortTermSets) return false;
  const bool short_term_valid = rps_.short_term_ref_pic_set_sps_flag
                                    ? rps_.short_term_ref_pic_set_idx < sequence_sets()
                                    : SetIsValid(sequence_sets());
  return short_term_valid && LongTermEntries(rps_.slice_ltrps) <= kMaxRpsPictures;
}

void HEVC_RPS::updateNumPocTotalCurr(uint32_t CurrRpsIdx) {
  const HEVC_SHORT_TERM_RPS& set = rps_.strps.rps[std::min(CurrRpsIdx, kMaxSpsShortTermSets)];
  pictures_in_use_ = CountSet(set.UsedByCurrPicS0, set.NumNegativePics) +
                     CountSet(set.UsedByCurrPicS1, set.NumPositivePics) +
                     CountSet(rps_.slice_ltrps.UsedByCurrPicLt, LongTermEntries(rps_.slice_ltrps));
}

void HEVC_RPS::short_term_ref_pic_set(uint32_t index, WriteBits& bits) const {
  const HEVC_SHORT_TERM_RPS& set = rps_.strps.rps[index];
  if (index != 0) bits.write_flag(set.inter_ref_pic_set_prediction_flag);

  if (IsPredicted(index)) {
    if (index == sequence_sets()) bits.write_ue(set.delta_idx_minus1);
    bits.write_flag(set.delta_rps_sign);
    bits.write_ue(set.abs_delta_rps_minus1);
    for (uint32_t i = 0; i <= Predictor(index)->NumDeltaPocs; ++i) {
      if (!bits.write_flag(set.used_by_curr_pic_flag[i])) bits.write_flag(set.use_delta_flag[i]);
    }
    return;
  }

  bits.write_ue(set.num_negative_pics);
  bits.write_ue(set.num_positive_pics);
  for (uint32_t i = 0; i < set.num_negative_pics; ++i) {
    bits.write_ue(set.delta_poc_s0_minus1[i]);
    bits.write_flag(set.used_by_curr_pic_s0_flag[i]);
  }
  for (uint32_t i = 0; i < set.num_positive_pics; ++i) {
    bits.write_ue(set.delta_poc_s1_minus1[i]);
    bits.write_flag(set.used_by_curr_pic_s1_flag[i]);
  }
}

void HEVC_RPS::WriteSequenceSets(WriteBits& bits, uint32_t poc_bits) const {
  bits.write_ue(sequence_sets());
  for (uint32_t index = 0; index < sequence_sets(); ++index) short_term_ref_pic_set(index, bits);

  const HEVC_SPS_LONG_TERM_RPS& candidates = rps_.ltrps;
  if (!bits.write_flag(candidates.long_term_ref_pics_present_flag)) return;
  bits.write_ue(candidates.num_long_term_ref_pics_sps);
  for (uint32_t i = 0; i < candidates.num_long_term_ref_pics_sps; ++i) {
    bits.write_u(candidates.lt_ref_pic_poc_lsb_sps[i], poc_bits);
    bits.write_flag(candidates.used_by_curr_pic_lt_sps_flag[i]);
  }
}

void HEVC_RPS::WriteSliceSets(WriteBits& bits, uint32_t poc_bits) const {
  if (bits.write_flag(rps_.short_term_ref_pic_set_sps_flag)) {
    bits.write_u(rps_.short_term_ref_pic_set_idx, base::CeilLog2(sequence_sets()));
  } else {
    short_term_ref_pic_set(sequence_sets(), bits);
  }
  if (rps_.ltrps.long_term_ref_pics_present_flag) WriteSliceLongTerm(bits, poc_bits);
}

void HEVC_RPS::WriteSliceLongTerm(WriteBits& bits, uint32_t poc_bits) const {
  const HEVC_SLICE_LONG_TERM_RPS& slice = rps_.slice_ltrps;
  const uint32_t candidates = rps_.ltrps.num_long_term_ref_pics_sps;
  if (candidates > 0) bits.write_ue(slice.num_long_term_sps);
  bits.write_ue(slice.num_long_term_pics);

  for (uint32_t i = 0; i < LongTermEntries(slice); ++i) {
    if (i < slice.num_long_term_sps) {
      bits.write_u(slice.lt_idx_sps[i], base::CeilLog2(candidates));
    } else {
      bits.write_u(slice.poc_lsb_lt[i], poc_bits);
      bits.write_flag(slice.used_by_curr_pic_lt_flag[i]);
    }
    if (bits.write_flag(slice.delta_poc_msb_present_flag[i])) {
      bits.write_ue(slice.delta_poc_msb_cycle_lt[i]);
    }
  }
}

}  // namespace cendro
