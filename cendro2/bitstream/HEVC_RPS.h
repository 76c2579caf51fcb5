// A stream's reference picture sets as the header writers see them (ITU-T H.265 7.3.7). The
// controller derives the sets; this only checks, counts and codes them.
#pragma once

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/wire/hevc_slice.h"

namespace cendro {

class HEVC_RPS {
 public:
  explicit HEVC_RPS(const HEVC_RPS_PARAMS& record) : rps_(record) {}

  const HEVC_RPS_PARAMS& record() const { return rps_; }

  /// Whether every count and index of the SPS's sets, or of the slice's, is within the record. The
  /// writers below may be used only where that holds.
  bool SequenceSetsAreValid() const;
  bool SliceSetsAreValid() const;

  /// Chooses the short-term set of the current picture, and counts the pictures that it and the
  /// slice's long-term entries offer for prediction.
  void updateNumPocTotalCurr(uint32_t CurrRpsIdx);
  uint32_t NumPicTotalCurr() const { return pictures_in_use_; }

  /// `index` is a set of the SPS, or the number of those for the slice's own.
  void short_term_ref_pic_set(uint32_t index, WriteBits& bits) const;
  /// The short-term sets and long-term candidates of an SPS.
  void WriteSequenceSets(WriteBits& bits, uint32_t poc_bits) const;
  /// The short-term set and long-term entries of a slice header.
  void WriteSliceSets(WriteBits& bits, uint32_t poc_bits) const;

 private:
  uint32_t sequence_sets() const { return rps_.strps.num_short_term_ref_pic_sets; }
  bool IsPredicted(uint32_t index) const;
  /// The set that a predicted one derives from; null if there is no such set.
  const HEVC_SHORT_TERM_RPS* Predictor(uint32_t index) const;
  bool SetIsValid(uint32_t index) const;
  void WriteSliceLongTerm(WriteBits& bits, uint32_t poc_bits) const;

  const HEVC_RPS_PARAMS& rps_;
  uint32_t pictures_in_use_ = 0;
};

}  // namespace cendro
