/*
 * Checks how reference picture sets are chosen and turned into lists of POCs. Most tests fill a
 * table of sets as a host would, call Configure, then SetRpsVars to settle the set for the
 * picture, then calc_rps to build the lists, in that order. The hierarchical test skips SetRpsVars
 * and passes a fake picture buffer, from which calc_rps makes the set itself. One
 * HevcReferenceSets object carries state from picture to picture, so the order of the pictures
 * inside a test matters.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cendro2/hevc/HevcReferenceSets.h"

namespace cendro {
namespace {

/// A picture buffer of (poc, temporal id, layer, frame type) entries, most recent first.
class FakeBuffer final : public RpsReferenceSource {
 public:
  // Both searches answer the first entry that fits, so the order of the entries decides which
  // reference wins.
  struct Entry {
    uint32_t poc;
    uint16_t tid;
    uint16_t layer;
    FrameType type;
  };
  std::vector<Entry> entries;

  // The temporal id limit is inclusive here, while Reference takes exclusive limits. A skip value
  // is a distance minus one, as the delta fields store it: for POC 12, a skip of 3 passes over the
  // entry at POC 8. An empty skip equals no distance and so excludes nothing.
  std::optional<Found> ReferenceForP(uint32_t poc, uint32_t max_tid, uint32_t least_poc,
                                     std::optional<uint32_t> skip) const override {
    for (const Entry& e : entries) {
      const bool anchor =
          e.type == FrameType::kI || e.type == FrameType::kP || e.type == FrameType::kIdr;
      // The test e.poc < poc comes before the subtraction, so the unsigned distance cannot wrap
      // below zero.
      if (anchor && e.poc < poc && e.tid <= max_tid && e.poc >= least_poc &&
          skip != poc - e.poc - 1)
        return Found{e.poc, e.tid, e.layer};
    }
    return std::nullopt;
  }
  std::optional<Found> Reference(uint32_t poc, bool after, uint32_t layer_limit, uint32_t tid_limit,
                                 std::optional<uint32_t> skip) const override {
    for (const Entry& e : entries) {
      // The side is tested first for the same reason: the subtraction runs only in the direction
      // that gives a positive distance.
      if ((after ? e.poc > poc : e.poc < poc) && e.layer < layer_limit && e.tid < tid_limit &&
          skip != (after ? e.poc - poc : poc - e.poc) - 1)
        return Found{e.poc, e.tid, e.layer};
    }
    return std::nullopt;
  }
};

// Takes gaps minus one, nearest picture first, each counted from the entry before it. For POC 10,
// before = {0, 0, 1} means POCs 9, 8 and 6. Each entry is marked as used by the current picture,
// and Derive runs last because it works on the finished counts and gaps.
HEVC_SHORT_TERM_RPS Set(std::vector<uint32_t> before, std::vector<uint32_t> after) {
  HEVC_SHORT_TERM_RPS set{};
  set.num_negative_pics = static_cast<uint32_t>(before.size());
  set.num_positive_pics = static_cast<uint32_t>(after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    set.delta_poc_s0_minus1[i] = before[i];
    set.used_by_curr_pic_s0_flag[i] = 1;
  }
  for (size_t i = 0; i < after.size(); ++i) {
    set.delta_poc_s1_minus1[i] = after[i];
    set.used_by_curr_pic_s1_flag[i] = 1;
  }
  HevcReferenceSets::Derive(set);
  return set;
}

/// The ten sets that a host gives for M = 3: index mod 3 = 0 {-3}, 1 {-1,+2}, 2 {-2,+1}.
std::unique_ptr<HEVC_RPS_PARAMS> GopOfThree() {
  // make_unique zeroes the whole record, so the fields that a test does not set start at 0.
  auto rps = std::make_unique<HEVC_RPS_PARAMS>();
  rps->strps.num_short_term_ref_pic_sets = 10;
  for (uint32_t i = 0; i < 10; ++i) {
    if (i % 3 == 0) rps->strps.rps[i] = Set({2}, {});
    if (i % 3 == 1) rps->strps.rps[i] = Set({0}, {1});
    if (i % 3 == 2) rps->strps.rps[i] = Set({1}, {0});
  }
  return rps;
}

RpsPicture Picture(uint32_t poc, FrameType type, uint16_t tid = 0, uint16_t layer = 0) {
  return {.poc = poc,
          .poc_lsb = poc % 256,
          .type = type,
          .temporal_id = tid,
          .layer = layer,
          .singleRefPerPass = false};
}

// The second argument, 42, is the index handed back when the spacing rule does not apply. It lies
// outside all the expected indexes, so a fallback cannot pass for a result of the rule.
TEST(HevcReferenceSets, IndexRuleByAnchorSpacing) {
  struct Case {
    uint32_t m;
    uint32_t d;
    uint32_t index;
  };
  // For M = 3 each index has the same remainder modulo 3 as d, which keeps it on the matching
  // shape of GopOfThree: d = 1 gives 7 and d = 4 gives 4, both of the form {-1,+2}.
  const Case cases[] = {{3, 0, 0}, {3, 1, 7}, {3, 2, 8},  {3, 3, 9}, {3, 4, 4}, {3, 5, 5},
                        {3, 6, 6}, {3, 9, 3}, {3, 12, 0}, {2, 1, 3}, {2, 2, 2}, {2, 3, 5},
                        {2, 9, 1}, {2, 8, 0}, {1, 2, 2},  {1, 5, 0}};
  for (const Case& c : cases) {
    HevcReferenceSets sets;
    sets.Configure({.gop_m = c.m});
    EXPECT_EQ(sets.SetIndexFor(c.d, 42), c.index) << "M " << c.m << " d " << c.d;
  }
  HevcReferenceSets plain;
  plain.Configure({.gop_m = 4});
  EXPECT_EQ(plain.SetIndexFor(3, 42), 42u) << "M 4 needs the extended GOPs";
  plain.Configure({.gop_m = 4, .extendedGopAllowed = true});
  EXPECT_EQ(plain.SetIndexFor(3, 42), 7u);
  EXPECT_EQ(plain.SetIndexFor(8, 42), 4u);
}

TEST(HevcReferenceSets, GopOfThreeListsFollowTheSelectedSet) {
  auto rps = GopOfThree();
  HevcReferenceSets sets;
  sets.Configure({.gop_m = 3});
  // Coding order P3, B1: the P refers back 3, the B one back and two ahead.
  sets.SetRpsVars(Picture(3, FrameType::kP), *rps);
  // The sets come from the host's table, so no picture buffer is passed.
  sets.calc_rps(Picture(3, FrameType::kP), SliceType::kP, *rps, nullptr);
  EXPECT_TRUE(rps->short_term_ref_pic_set_sps_flag);
  // Distance 3 selects set 9, and 9 mod 3 = 0 is the shape {-3}: 3 - 3 = POC 0.
  EXPECT_EQ(rps->short_term_ref_pic_set_idx, 9u);
  ASSERT_EQ(sets.lists().num_st_curr_before, 1u);
  EXPECT_EQ(sets.lists().st_curr_before[0], 0);
  EXPECT_EQ(sets.lists().num_pic_total_curr, 1u);

  sets.SetRpsVars(Picture(1, FrameType::kB), *rps);
  sets.calc_rps(Picture(1, FrameType::kB), SliceType::kB, *rps, nullptr);
  // Distance 1 selects set 7, the shape {-1,+2}, which gives POC 0 before and POC 3 after.
  EXPECT_EQ(rps->short_term_ref_pic_set_idx, 7u);
  EXPECT_EQ(sets.lists().st_curr_before[0], 0);
  ASSERT_EQ(sets.lists().num_st_curr_after, 1u);
  EXPECT_EQ(sets.lists().st_curr_after[0], 3);
  EXPECT_EQ(sets.lists().num_pic_total_curr, 2u);
}

// All the host's sets say "one back", which for POC 3 would be the missing POC 2, so an explicit
// set has to replace them.
TEST(HevcReferenceSets, NonReferencePictureGivesTheExplicitSetAndItsLists) {
  auto rps = std::make_unique<HEVC_RPS_PARAMS>();
  rps->strps.num_short_term_ref_pic_sets = 4;
  for (uint32_t i = 0; i < 4; ++i) rps->strps.rps[i] = Set({0}, {});
  HevcReferenceSets sets;
  sets.Configure({.gop_m = 1});
  // POC 2 was dropped: the picture buffer names POC 1 as the list-0 reference of POC 3.
  sets.set_non_ref_marked(1);
  sets.set_ref_poc_l0(1);
  sets.SetRpsVars(Picture(3, FrameType::kP), *rps);
  sets.calc_rps(Picture(3, FrameType::kP), SliceType::kP, *rps, nullptr);
  EXPECT_FALSE(rps->short_term_ref_pic_set_sps_flag);
  // The explicit set goes in the entry just past the host's four. Its gap is 3 - 1 - 1 = 1.
  const HEVC_SHORT_TERM_RPS& own = rps->strps.rps[4];
  EXPECT_EQ(own.num_negative_pics, 1u);
  EXPECT_EQ(own.delta_poc_s0_minus1[0], 1u);
  ASSERT_EQ(sets.lists().num_st_curr_before, 1u);
  EXPECT_EQ(sets.lists().st_curr_before[0], 1) << "the lists must not name the dropped POC 2";
}

// With the long-term picture at POC 0 and a pruning period of 8, a short-term entry on a multiple
// of 8 leaves the set. The set is therefore no longer one of the host's and is written to entry 2,
// after the two given.
TEST(HevcReferenceSets, LongTermPruningCarriesTheGap) {
  auto rps = std::make_unique<HEVC_RPS_PARAMS>();
  rps->strps.num_short_term_ref_pic_sets = 2;
  rps->strps.rps[0] = Set({0, 0, 1}, {});
  rps->strps.rps[1] = Set({0, 0}, {});
  rps->ltrps.long_term_ref_pics_present_flag = 1;
  HevcReferenceSets sets;
  sets.Configure({.gop_m = 1, .ltrPeriod = 8, .ltrPruningPeriod = 8, .alternate_mode = true});
  sets.set_ltr_poc_lsb(0);
  const RpsPicture picture = Picture(10, FrameType::kP);
  sets.SetRpsVars(picture, *rps);
  EXPECT_FALSE(rps->short_term_ref_pic_set_sps_flag);
  EXPECT_EQ(rps->slice_ltrps.num_long_term_pics, 1u);
  sets.calc_rps(picture, SliceType::kP, *rps, nullptr);
  const HEVC_SHORT_TERM_RPS& own = rps->strps.rps[2];
  ASSERT_EQ(own.num_negative_pics, 2u);  // POC 9 and 6; 8 is dropped and its gap carried
  EXPECT_EQ(own.delta_poc_s0_minus1[0], 0u);
  // The entry after the dropped one must still point at POC 6, now counted from 9: 9 - 6 - 1 = 2.
  // Keeping its old gap of 1 would name POC 7.
  EXPECT_EQ(own.delta_poc_s0_minus1[1], 2u);
  EXPECT_EQ(sets.last_rps_index(), 2);
  EXPECT_EQ(sets.lists().num_st_curr_before, 2u);
  EXPECT_EQ(sets.lists().st_curr_before[1], 6);
  ASSERT_EQ(sets.lists().num_lt_curr, 1u);
  EXPECT_EQ(sets.lists().lt_curr[0], 0);
  // Two short-term references and one long-term reference.
  EXPECT_EQ(sets.lists().num_pic_total_curr, 3u);

  // With no entry on a multiple of the period, the scratch set loses its last entry.
  rps->strps.rps[0] = Set({0, 1}, {});  // POC 9 and 7
  sets.Configure({.gop_m = 1, .ltrPeriod = 8, .ltrPruningPeriod = 8, .alternate_mode = true});
  sets.SetRpsVars(picture, *rps);
  sets.calc_rps(picture, SliceType::kP, *rps, nullptr);
  EXPECT_EQ(rps->strps.rps[2].num_negative_pics, 1u);
}

// No host set is given here: calc_rps writes what it finds in the buffer to entry 0 for each
// picture.
TEST(HevcReferenceSets, HierarchicalSetsComeFromTheBuffer) {
  auto rps = std::make_unique<HEVC_RPS_PARAMS>();
  HevcReferenceSets sets;
  sets.Configure({.gop_m = 4, .hierarchical_mode = 1});
  FakeBuffer buffer;

  // An IDR picture refers to nothing, and its POC becomes the last CRA's.
  sets.calc_rps(Picture(8, FrameType::kIdr), SliceType::kI, *rps, &buffer);
  EXPECT_EQ(rps->strps.rps[0].num_negative_pics, 0u);
  EXPECT_EQ(sets.lastCraPoc(), 8u);

  // A P picture at POC 12 after the IDR at 8; the B at 10 (tid 1, layer 1) between them.
  buffer.entries = {{8, 0, 0, FrameType::kIdr}};
  sets.calc_rps(Picture(12, FrameType::kP), SliceType::kP, *rps, &buffer);
  EXPECT_EQ(rps->strps.rps[0].num_negative_pics, 1u);
  EXPECT_EQ(sets.lists().st_curr_before[0], 8);

  // POC 12 is coded before POC 10, so the buffer holds a reference on each side of the B picture.
  buffer.entries = {{12, 0, 0, FrameType::kP}, {8, 0, 0, FrameType::kIdr}};
  sets.calc_rps(Picture(10, FrameType::kReferenceB, 1, 1), SliceType::kB, *rps, &buffer);
  EXPECT_EQ(sets.lists().num_st_curr_before, 1u);
  EXPECT_EQ(sets.lists().st_curr_before[0], 8);
  EXPECT_EQ(sets.lists().num_st_curr_after, 1u);
  EXPECT_EQ(sets.lists().st_curr_after[0], 12);

  // An I picture of frame type 0 keeps its references, none used, and becomes the last CRA.
  sets.calc_rps(Picture(16, FrameType::kI), SliceType::kI, *rps, &buffer);
  EXPECT_EQ(rps->strps.rps[0].num_negative_pics, 1u);
  EXPECT_EQ(sets.lists().num_pic_total_curr, 0u);
  // A picture that is kept but not used by the current one is counted among the "foll" entries,
  // not in the before or after lists.
  EXPECT_EQ(sets.lists().num_st_foll, 1u);
  EXPECT_EQ(sets.lastCraPoc(), 16u);
}

}  // namespace
}  // namespace cendro
