/*
 * Works out which pictures an HEVC slice keeps as references and turns that choice into lists of
 * picture order counts (POCs). For each picture SetRpsVars has to run before calc_rps: it picks
 * between an SPS set and a slice-coded one, leaves the set index in lastRpsIdx_ and fills the
 * long-term entries. calc_rps then builds a slice set where one is needed, by pruning, by
 * hierarchical search or from single references, and passes the set in force to DeriveLists. Slice
 * sets live in the slot just after the SPS sets, inside the caller's own parameters.
 */
#include "cendro2/hevc/HevcReferenceSets.h"

#include <cstring>

#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// Sets a picture buffer answers never exceed on either side.
constexpr unsigned kDerivedEntries = 4;

// A period of 0 matches only the value 0, which also avoids a division by zero.
bool IsMultiple(uint32_t value, uint32_t period) {
  return period == 0 ? value == 0 : value % period == 0;
}

void Clear(HEVC_SHORT_TERM_RPS& set) { std::memset(&set, 0, sizeof set); }

}  // namespace

// Makes POC 0 the anchor again and clears the non-reference mark, so no choice made under earlier
// settings carries over.
void HevcReferenceSets::Configure(const RpsSettings& settings) {
  settings_ = settings;
  lastRpsIdx_ = 0;
  lastCraPoc_ = 0;
  anchorPoc_ = 0;
  nonRefMarked_ = 0;
  ltrPocLsb_ = 0;
}

// Turns the coded distances, each relative to the entry before it, into signed offsets from the
// current picture. Coded past values 0 and 1 become -1 and -3. All four entries are written
// whatever the counts say, so readers must stop at NumNegativePics and NumPositivePics.
void HevcReferenceSets::Derive(HEVC_SHORT_TERM_RPS& set) {
  set.NumNegativePics = set.num_negative_pics;
  set.NumPositivePics = set.num_positive_pics;
  set.NumDeltaPocs = set.num_negative_pics + set.num_positive_pics;
  int32_t before = 0;
  int32_t after = 0;
  for (unsigned i = 0; i < kDerivedEntries; ++i) {
    set.UsedByCurrPicS0[i] = set.used_by_curr_pic_s0_flag[i];
    set.UsedByCurrPicS1[i] = set.used_by_curr_pic_s1_flag[i];
    before -= static_cast<int32_t>(set.delta_poc_s0_minus1[i] + 1);
    after += static_cast<int32_t>(set.delta_poc_s1_minus1[i] + 1);
    set.DeltaPocS0[i] = before;
    set.DeltaPocS1[i] = after;
  }
}

// Maps the distance d from the anchor to an SPS set index for the GOP length. The first pictures
// after the anchor get sets of their own, and later ones settle into a repeating pattern. The
// caller's index is returned unchanged for other lengths, and for 4 and 5 when extended GOPs are
// not allowed.
uint32_t HevcReferenceSets::SetIndexFor(uint32_t d, uint32_t current) const {
  switch (settings_.gop_m) {
    case 1:
      return settings_.alternate_mode || d >= 4 ? 0 : d;
    case 2:
      // Distances 1 and 3 give sets 3 and 5, and later odd ones give set 1. Distances 2, 4 and 6
      // map to themselves, and 0 or anything from 8 up gives set 0.
      if (d % 2 == 1) return d < 4 ? d - 1 + 3 : 1;
      return d > 7 ? 0 : d;
    case 3: {
      const uint32_t q = d / 3;
      const uint32_t r = d % 3;
      // Distances 1 and 2 give 7 and 8, then 4 and 5 map to themselves, and from 7 on only the
      // remainder counts. The multiples 3, 6 and 9 give 9, 6 and 3, and 12 onwards gives 0.
      if (r != 0) return q < 2 ? (2 - q) * 3 + r : r;
      return q > 3 || d < 3 ? 0 : (4 - q) * 3;
    }
    case 4: {
      if (!settings_.extendedGopAllowed) return current;
      const uint32_t q = d / 4;
      const uint32_t r = d % 4;
      // Distances 1 to 3 give 5 to 7, and later ones use the remainder alone. Distances 4 and 8
      // give 8 and 4, and from 12 on the result is 0.
      if (r != 0) return q == 0 ? 4 + r : r;
      return q == 0 || d > 11 ? 0 : 12 - d;
    }
    case 5:
      if (!settings_.extendedGopAllowed) return current;
      return d == 0 ? 0 : (d - 1) % 5;
    default:
      return current;
  }
}

// Not a pure query: once a non-reference mark is set, every picture is refused an SPS set until
// the anchor picture arrives, and that call clears the mark. Call it once per picture, before
// calc_rps reads the mark.
bool HevcReferenceSets::SelectsSpsSet(uint32_t poc, bool single_ref) {
  if (nonRefMarked_ != 0) {
    if (poc != anchorPoc_) return false;
    nonRefMarked_ = 0;
    return true;
  }
  if (single_ref) return false;
  if (poc == anchorPoc_) return true;
  return settings_.ltrPeriod == 0 && !settings_.forceHierarchicalRps;
}

void HevcReferenceSets::SetRpsVars(const RpsPicture& picture, HEVC_RPS_PARAMS& rps) {
  if (picture.singleRefPerPass) rps.short_term_ref_pic_set_sps_flag = 0;
  if (settings_.hierarchical_mode != 0) {
    rps.short_term_ref_pic_set_sps_flag = 0;
    // In hierarchical mode the caller's index is kept and only remembered, since calc_rps builds
    // the set itself.
    lastRpsIdx_ = static_cast<int32_t>(rps.short_term_ref_pic_set_idx);
  } else {
    rps.short_term_ref_pic_set_sps_flag = SelectsSpsSet(picture.poc, picture.singleRefPerPass);
    const uint32_t d = picture.poc - anchorPoc_;
    rps.short_term_ref_pic_set_idx = SetIndexFor(d, rps.short_term_ref_pic_set_idx);
    lastRpsIdx_ = static_cast<int32_t>(rps.short_term_ref_pic_set_idx);
  }
  FillLongTerm(picture.poc, rps.ltrps, rps.slice_ltrps);
}

void HevcReferenceSets::FillLongTerm(uint32_t poc, const HEVC_SPS_LONG_TERM_RPS& sps,
                                     HEVC_SLICE_LONG_TERM_RPS& lt) {
  // With a long-term period set, every picture except the anchor itself signals exactly one
  // slice-coded long-term picture.
  if (settings_.ltrPeriod != 0) {
    lt.num_long_term_pics = poc != anchorPoc_ ? 1 : 0;
    lt.poc_lsb_lt[0] = ltrPocLsb_;
    lt.used_by_curr_pic_lt_flag[0] = 1;
  }
  const uint32_t total = lt.num_long_term_sps + lt.num_long_term_pics;
  for (uint32_t i = 0; i < total && i < kMaxRpsPictures; ++i) {
    // SPS-indexed entries come first and slice-coded ones follow, so num_long_term_sps marks the
    // border between the two sources.
    if (i < lt.num_long_term_sps) {
      const uint32_t index = lt.lt_idx_sps[i] % kMaxRpsPictures;
      poc_lsb_lt_[i] = sps.lt_ref_pic_poc_lsb_sps[index];
      lt.UsedByCurrPicLt[i] = sps.used_by_curr_pic_lt_sps_flag[index];
    } else {
      poc_lsb_lt_[i] = lt.poc_lsb_lt[i];
      lt.UsedByCurrPicLt[i] = lt.used_by_curr_pic_lt_flag[i];
    }
    delta_poc_msb_cycle_lt_[i] = lt.delta_poc_msb_cycle_lt[i];
    // MSB cycles are coded as differences, so they are summed, and the sum restarts at the first
    // slice-coded entry. With two SPS entries and one slice entry, coded cycles 1, 1, 1 become 1,
    // 2, 1.
    if (i != 0 && i != lt.num_long_term_sps)
      delta_poc_msb_cycle_lt_[i] += delta_poc_msb_cycle_lt_[i - 1];
  }
}

void HevcReferenceSets::calc_rps(const RpsPicture& picture, SliceType slice, HEVC_RPS_PARAMS& rps,
                                 const RpsReferenceSource* source) {
  CLogger::Print("+ CHEVCController::calc_rps\n");
  // The slot just past the last SPS set holds the slice's own set, and the modulo keeps the index
  // inside the array.
  const uint32_t own = rps.strps.num_short_term_ref_pic_sets % (kMaxSpsShortTermSets + 1);
  HEVC_SHORT_TERM_RPS& slice_set = rps.strps.rps[own];
  const bool inter = slice != SliceType::kI;
  bool built = false;
  // Pruning must come before the index is read below, because it moves lastRpsIdx_ to the slice
  // slot. A hierarchical set built afterwards overwrites the pruned one.
  if (inter && rps.ltrps.long_term_ref_pics_present_flag) {
    program_sh_rps_for_ltref(picture.poc, rps.strps);
    built = true;
  }
  if (settings_.hierarchical_mode != 0 || settings_.forceHierarchicalRps) {
    program_sh_rps_hierarchical(picture, slice_set, source);
    built = true;
  } else if (picture.singleRefPerPass || (inter && nonRefMarked_ != 0)) {
    Clear(slice_set);
    slice_set.num_negative_pics = 1;
    slice_set.used_by_curr_pic_s0_flag[0] = 1;
    // The picture buffer names the reference by its full order count: so is the distance taken,
    // or it would turn negative once the slice's LSB wraps.
    slice_set.delta_poc_s0_minus1[0] = picture.poc - refPocL0_ - 1;
    // The second reference counts as a future one only when its POC is above the current one;
    // otherwise the distance would wrap.
    if (ref_poc_l1_ && *ref_poc_l1_ > picture.poc) {
      slice_set.num_positive_pics = 1;
      slice_set.used_by_curr_pic_s1_flag[0] = 1;
      slice_set.delta_poc_s1_minus1[0] = *ref_poc_l1_ - picture.poc - 1;
    }
    Derive(slice_set);
    built = true;
  }
  // The lists follow the set that the slice header codes: after a dropped or non-reference
  // picture the SPS set would still name it.
  const uint32_t index = static_cast<uint32_t>(lastRpsIdx_) % (kMaxSpsShortTermSets + 1);
  if (!rps.short_term_ref_pic_set_sps_flag && !built && index != own)
    slice_set = rps.strps.rps[index];
  // After pruning, lastRpsIdx_ names the slice slot, so both branches then give the same set.
  const HEVC_SHORT_TERM_RPS& working =
      rps.short_term_ref_pic_set_sps_flag ? rps.strps.rps[index] : slice_set;
  rps.slice_strps = slice_set;
  DeriveLists(picture, working, rps.slice_ltrps);
  CLogger::Print("- CHEVCController::calc_rps\n");
}

// Sorts each entry by whether the current picture uses it or it is only kept for later pictures.
// At POC 8, offsets -1 and -3 resolve to 7 and 5. It relies on Derive having filled the offsets
// and on FillLongTerm having stored the LSBs and summed cycles.
void HevcReferenceSets::DeriveLists(const RpsPicture& picture, const HEVC_SHORT_TERM_RPS& set,
                                    const HEVC_SLICE_LONG_TERM_RPS& lt) {
  lists_ = {};
  const uint32_t negatives = std::min<uint32_t>(set.NumNegativePics, kMaxRpsPictures);
  const uint32_t positives = std::min<uint32_t>(set.NumPositivePics, kMaxRpsPictures);
  const uint32_t longs =
      std::min<uint32_t>(lt.num_long_term_sps + lt.num_long_term_pics, kMaxRpsPictures);
  const auto current = static_cast<int32_t>(picture.poc);
  for (uint32_t i = 0; i < negatives; ++i) {
    const int32_t poc = current + set.DeltaPocS0[i];
    if (set.UsedByCurrPicS0[i])
      lists_.st_curr_before[lists_.num_st_curr_before++] = poc;
    else
      lists_.st_foll[lists_.num_st_foll++] = poc;
  }
  for (uint32_t i = 0; i < positives; ++i) {
    const int32_t poc = current + set.DeltaPocS1[i];
    // Unused past and future pictures share st_foll, so this second pass has to check the space
    // left.
    if (set.UsedByCurrPicS1[i])
      lists_.st_curr_after[lists_.num_st_curr_after++] = poc;
    else if (lists_.num_st_foll < RpsPocLists::kEntries)
      lists_.st_foll[lists_.num_st_foll++] = poc;
  }
  uint32_t used_long = 0;
  for (uint32_t i = 0; i < longs; ++i) {
    auto value = static_cast<int32_t>(poc_lsb_lt_[i]);
    const uint32_t msb = lt.delta_poc_msb_present_flag[i];
    // Without the MSB part the entry stays a bare LSB, and the stored flag tells the two forms
    // apart. With it the full POC is rebuilt: at POC 300 with LSB 44 and maxPocLsb 256, an entry
    // with LSB 40 and cycle 1 gives 40 - 44 + 300 - 256 = 40.
    if (msb)
      value = value - static_cast<int32_t>(picture.poc_lsb) + current -
              static_cast<int32_t>(settings_.maxPocLsb * delta_poc_msb_cycle_lt_[i]);
    if (lt.UsedByCurrPicLt[i]) {
      ++used_long;
      lists_.curr_msb_present[lists_.num_lt_curr] = msb;
      lists_.lt_curr[lists_.num_lt_curr++] = value;
    } else {
      lists_.foll_msb_present[lists_.num_lt_foll] = msb;
      lists_.lt_foll[lists_.num_lt_foll++] = value;
    }
  }
  lists_.num_pic_total_curr = lists_.num_st_curr_before + lists_.num_st_curr_after + used_long;
}

void HevcReferenceSets::program_sh_rps_for_ltref(uint32_t poc, HEVC_SPS_SHORT_TERM_RPS& sets) {
  const uint32_t n = sets.num_short_term_ref_pic_sets % (kMaxSpsShortTermSets + 1);
  // Taken by value because the index may already name the target slot, which is cleared before the
  // source is read.
  const HEVC_SHORT_TERM_RPS source =
      sets.rps[static_cast<uint32_t>(lastRpsIdx_) % (kMaxSpsShortTermSets + 1)];
  HEVC_SHORT_TERM_RPS& target = sets.rps[n];
  Clear(target);
  // Drops pictures whose POC is a multiple of the pruning period and adds their distance to the
  // next one kept, as each delta counts from the previous entry. At POC 10 with period 8, coded
  // deltas 1 and 1 name 8 and 6; 8 is dropped and 6 is kept with delta 3.
  const auto prune = [this, poc](uint32_t count, const uint32_t* deltas, const uint8_t* used,
                                 uint32_t* kept_deltas, uint8_t* kept_used, bool after) {
    uint32_t kept = 0;
    uint32_t carry = 0;
    uint32_t p = poc;
    for (uint32_t j = 0; j < count && j < kMaxRpsPictures; ++j) {
      p = after ? p + deltas[j] + 1 : p - (deltas[j] + 1);
      if (IsMultiple(p, settings_.ltrPruningPeriod)) {
        carry += deltas[j] + 1;
        continue;
      }
      kept_deltas[kept] = deltas[j] + carry;
      kept_used[kept] = used[j];
      ++kept;
      carry = 0;
    }
    return kept;
  };
  target.num_negative_pics =
      prune(source.num_negative_pics, source.delta_poc_s0_minus1, source.used_by_curr_pic_s0_flag,
            target.delta_poc_s0_minus1, target.used_by_curr_pic_s0_flag, false);
  target.num_positive_pics =
      prune(source.num_positive_pics, source.delta_poc_s1_minus1, source.used_by_curr_pic_s1_flag,
            target.delta_poc_s1_minus1, target.used_by_curr_pic_s1_flag, true);
  // When nothing was pruned, the farthest past picture goes instead, or the farthest future one if
  // there are no past ones. A set that is not empty therefore always shrinks.
  if (target.num_negative_pics + target.num_positive_pics ==
      source.num_negative_pics + source.num_positive_pics) {
    if (target.num_negative_pics > 0)
      --target.num_negative_pics;
    else if (target.num_positive_pics > 0)
      --target.num_positive_pics;
  }
  // Points calc_rps at the pruned set rather than at the one it came from.
  lastRpsIdx_ = static_cast<int32_t>(n);
  Derive(target);
}

void HevcReferenceSets::program_sh_rps_hierarchical(const RpsPicture& picture,
                                                    HEVC_SHORT_TERM_RPS& set,
                                                    const RpsReferenceSource* source) {
  CLogger::Print("+ CHEVCController::program_sh_rps_hierarchical \n");
  Clear(set);
  // An IDR picture keeps an empty set and becomes the new value of lastCraPoc_. A null source also
  // leaves the set empty.
  if (picture.type == FrameType::kIdr) {
    lastCraPoc_ = picture.poc;
  } else if (source != nullptr) {
    if (picture.type == FrameType::kI || picture.type == FrameType::kP)
      HierarchicalPast(picture, set, *source);
    else
      HierarchicalB(picture, set, *source);
  }
  Derive(set);
  CLogger::Print("- CHEVCController::program_sh_rps_hierarchical \n");
}

void HevcReferenceSets::HierarchicalPast(const RpsPicture& picture, HEVC_SHORT_TERM_RPS& set,
                                         const RpsReferenceSource& source) {
  const uint32_t t = picture.temporal_id;
  uint32_t limit = t > 0 ? t - 1 : 0;
  if (settings_.hierarchyVariant == 3) limit = t > 1 ? t - 1 : 1;
  const bool p = picture.type == FrameType::kP;
  bool used_exists = false;
  uint32_t k = 0;
  for (int attempts = p ? 2 : 1; attempts > 0 && k < kDerivedEntries; --attempts) {
    std::optional<uint32_t> skip;
    // Passes the first hit's coded distance on, so that the source can leave that picture out of
    // the second search.
    if (k > 0) skip = set.delta_poc_s0_minus1[0];
    const auto hit = source.ReferenceForP(picture.poc, limit, lastCraPoc_, skip);
    if (!hit) continue;
    // The second distance counts from the first hit. At POC 8 with hits at 7 and 4 the coded
    // values are 0 and 2, the latter meaning 3 below 7.
    set.delta_poc_s0_minus1[k] = k == 0
                                     ? picture.poc - hit->poc - 1
                                     : picture.poc - hit->poc - set.delta_poc_s0_minus1[k - 1] - 2;
    const bool unused = (picture.layer != 0 && used_exists) || hit->temporal_id > t;
    if (!unused) used_exists = true;
    set.used_by_curr_pic_s0_flag[k] = !unused && p;
    ++k;
    if (hit->temporal_id == 0 && settings_.hierarchical_mode == 2) break;
    limit = 0;
  }
  set.num_negative_pics = k;
  set.num_positive_pics = 0;
  if (picture.type == FrameType::kI) {
    // Updated only after the search, which still needs the previous value.
    lastCraPoc_ = picture.poc;
    CLogger::Print("Update last CRA POC %d\n", picture.poc);
  }
}

void HevcReferenceSets::HierarchicalB(const RpsPicture& picture, HEVC_SHORT_TERM_RPS& set,
                                      const RpsReferenceSource& source) {
  const uint32_t t = picture.temporal_id;
  // A zero layer or temporal id is replaced by a wider default limit, so the search is not
  // confined to zero.
  const uint32_t layer_limit = picture.layer != 0 ? picture.layer : 3;
  const uint32_t tid_limit = t != 0 ? t : 1;
  const uint32_t poc = picture.poc;
  // Past references.
  const auto r0 = source.Reference(poc, false, layer_limit, tid_limit, std::nullopt);
  uint32_t negatives = 0;
  if (r0) {
    set.delta_poc_s0_minus1[0] = poc - r0->poc - 1;
    set.used_by_curr_pic_s0_flag[0] = 1;
    negatives = 1;
  }
  // A second past picture is sought unless the first is already in temporal layer 0 and below
  // layer 2. If the first search failed, this one acts as a retry and its hit takes entry 0.
  if (!r0 || !(r0->temporal_id == 0 && r0->layer < 2)) {
    const auto r1 =
        source.Reference(poc, false, r0 ? r0->layer : layer_limit, r0 || t == 0 ? 1 : t,
                         r0 ? std::optional<uint32_t>(set.delta_poc_s0_minus1[0]) : std::nullopt);
    if (r1 && r0) {
      set.delta_poc_s0_minus1[1] = poc - r1->poc - set.delta_poc_s0_minus1[0] - 2;
      // Kept for later pictures only; the current picture does not predict from it.
      set.used_by_curr_pic_s0_flag[1] = 0;
      negatives = 2;
    } else if (r1) {
      set.delta_poc_s0_minus1[0] = poc - r1->poc - 1;
      set.used_by_curr_pic_s0_flag[0] = 1;
      negatives = 1;
    }
  }
  // Future references.
  const auto f0 = source.Reference(poc, true, layer_limit, 3, std::nullopt);
  uint32_t positives = 0;
  if (f0) {
    set.delta_poc_s1_minus1[0] = f0->poc - poc - 1;
    set.used_by_curr_pic_s1_flag[0] = 1;
    positives = 1;
  }
  // Mirrors the past side, but here only the layer of the first hit decides, and the temporal
  // limit stays at 3.
  if (!f0 || f0->layer >= 2) {
    const auto f1 =
        source.Reference(poc, true, f0 ? f0->layer : layer_limit, 3,
                         f0 ? std::optional<uint32_t>(set.delta_poc_s1_minus1[0]) : std::nullopt);
    if (f1 && f0) {
      // At POC 4 with hits at 6 and 8 the coded values are 1 and 1, the second counting from 6.
      set.delta_poc_s1_minus1[1] = f1->poc - poc - set.delta_poc_s1_minus1[0] - 2;
      set.used_by_curr_pic_s1_flag[1] = 0;
      positives = 2;
    } else if (f1) {
      set.delta_poc_s1_minus1[0] = f1->poc - poc - 1;
      set.used_by_curr_pic_s1_flag[0] = 1;
      positives = 1;
    }
  }
  // The counts must be in place before the caller runs Derive, which copies them into the derived
  // fields.
  set.num_negative_pics = negatives;
  set.num_positive_pics = positives;
}

}  // namespace cendro
