// The reference picture sets of an HEVC client's pictures: which short-term set of the SPS a slice
// selects (by its distance from the anchor picture and the GOP's anchor spacing M), the explicit
// one-reference set after a frame was coded as non-reference, the periodic long-term reference,
// the set built from what the picture buffer holds in hierarchical mode, and from all of these
// the five POC lists that the pipe, the slice header and the picture buffer use.
//
// State that survives from picture to picture (the last chosen SPS set, the last intra POC, the
// long-term fields) lives here; everything else is handed in per picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "cendro2/wire/frame_type.h"
#include "cendro2/wire/hevc_slice.h"

namespace cendro {

/// The picture buffer's two searches, as the hierarchical construction needs them.
class RpsReferenceSource {
 public:
  struct Found {
    uint32_t poc;
    uint16_t temporal_id;
    uint16_t layer;
  };
  /// The most recent I, P or IDR reference before `poc` with a temporal id at most `max_tid` and
  /// a POC of at least `least_poc`, other than the one `skip` + 1 before `poc`.
  virtual std::optional<Found> ReferenceForP(uint32_t poc, uint32_t max_tid, uint32_t least_poc,
                                             std::optional<uint32_t> skip) const = 0;
  /// The most recent reference before (or after) `poc` below both limits, other than the one
  /// `skip` + 1 away: `skip` is the delta of the reference chosen first.
  virtual std::optional<Found> Reference(uint32_t poc, bool after, uint32_t layer_limit,
                                         uint32_t tid_limit,
                                         std::optional<uint32_t> skip) const = 0;

 protected:
  ~RpsReferenceSource() = default;
};

/// The client's reference-structure settings, fixed at INIT.
struct RpsSettings {
  uint32_t gop_m = 1;  ///< Anchor spacing: B pictures + 1.
  uint32_t maxPocLsb = 256;
  uint32_t ltrPeriod = 0;  ///< In POC units; 0: no long-term reference.
  uint32_t ltrPruningPeriod = 1;
  bool extendedGopAllowed = false;
  bool alternate_mode = false;
  uint32_t hierarchical_mode = 0;  ///< 2 stops at the first temporal-layer-0 reference.
  bool forceHierarchicalRps = false;
  uint32_t hierarchyVariant = 0;
};

/// What one picture brings.
struct RpsPicture {
  uint32_t poc;      ///< The full order count.
  uint32_t poc_lsb;  ///< slice_pic_order_cnt_lsb.
  FrameType type;
  uint16_t temporal_id;
  uint16_t layer;
  bool singleRefPerPass;
};

/// The five lists of the current picture, each in POC values.
struct RpsPocLists {
  static constexpr unsigned kEntries = kMaxRpsPictures;
  std::array<int32_t, kEntries> st_curr_before{}, st_curr_after{}, st_foll{}, lt_curr{}, lt_foll{};
  std::array<uint32_t, kEntries> curr_msb_present{}, foll_msb_present{};
  uint32_t num_st_curr_before = 0, num_st_curr_after = 0, num_st_foll = 0;
  uint32_t num_lt_curr = 0, num_lt_foll = 0;
  uint32_t num_pic_total_curr = 0;
};

class HevcReferenceSets {
 public:
  void Configure(const RpsSettings& settings);

  /// Chooses the SPS set or the slice's own, and fills the slice's long-term entries.
  void SetRpsVars(const RpsPicture& picture, HEVC_RPS_PARAMS& rps);
  /// Builds the slice's own set where the picture needs one, and derives the POC lists.
  void calc_rps(const RpsPicture& picture, SliceType slice, HEVC_RPS_PARAMS& rps,
                const RpsReferenceSource* source);

  /// Fills a set's derived variables from its coded fields (up to four entries a side).
  static void Derive(HEVC_SHORT_TERM_RPS& set);

  const RpsPocLists& lists() const { return lists_; }
  int32_t last_rps_index() const { return lastRpsIdx_; }
  uint32_t lastCraPoc() const { return lastCraPoc_; }
  /// The picture buffer's answers of the current picture's set-up.
  void set_non_ref_marked(uint32_t value) { nonRefMarked_ = value; }
  uint32_t nonRefMarked() const { return nonRefMarked_; }
  void set_ref_poc_l0(uint32_t poc) { refPocL0_ = poc; }
  /// The later picture that a B picture's own set names besides `refPocL0`; none for a set of
  /// past pictures only.
  void set_ref_poc_l1(std::optional<uint32_t> poc) { ref_poc_l1_ = poc; }
  /// The rate control settles the mode after the sets are configured.
  void set_hierarchical_mode(uint32_t mode) { settings_.hierarchical_mode = mode; }
  void set_ltr_poc_lsb(uint32_t lsb) { ltrPocLsb_ = lsb; }
  /// The set of the SPS that a picture at distance `d` from the anchor selects; `current` where
  /// the spacing has no rule.
  uint32_t SetIndexFor(uint32_t d, uint32_t current) const;

 private:
  bool SelectsSpsSet(uint32_t poc, bool single_ref);
  void FillLongTerm(uint32_t poc, const HEVC_SPS_LONG_TERM_RPS& sps, HEVC_SLICE_LONG_TERM_RPS& lt);
  void program_sh_rps_for_ltref(uint32_t poc, HEVC_SPS_SHORT_TERM_RPS& sets);
  void program_sh_rps_hierarchical(const RpsPicture& picture, HEVC_SHORT_TERM_RPS& set,
                                   const RpsReferenceSource* source);
  void HierarchicalPast(const RpsPicture& picture, HEVC_SHORT_TERM_RPS& set,
                        const RpsReferenceSource& source);
  void HierarchicalB(const RpsPicture& picture, HEVC_SHORT_TERM_RPS& set,
                     const RpsReferenceSource& source);
  void DeriveLists(const RpsPicture& picture, const HEVC_SHORT_TERM_RPS& set,
                   const HEVC_SLICE_LONG_TERM_RPS& lt);

  RpsSettings settings_{};
  int32_t lastRpsIdx_ = 0;
  uint32_t lastCraPoc_ = 0;
  uint32_t anchorPoc_ = 0;  ///< No operation moves it: the anchor is the stream's first picture.
  uint32_t nonRefMarked_ = 0;
  uint32_t refPocL0_ = 0;
  std::optional<uint32_t> ref_poc_l1_;
  uint32_t ltrPocLsb_ = 0;
  /// The derived long-term values of the slice: PocLsbLt and DeltaPocMsbCycleLt.
  std::array<uint32_t, kMaxRpsPictures> poc_lsb_lt_{}, delta_poc_msb_cycle_lt_{};
  RpsPocLists lists_{};
};

}  // namespace cendro
