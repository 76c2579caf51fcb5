// The slice record of pictures whose type the firmware chose: NAL unit types, counts, the 2-bit
// reference ids and the motion-vector scale factors, against the values worked out by hand.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "cendro2/hevc/HevcSliceSetup.h"
#include "vrn/os/os.h"

// The logger asks this before it prints; these tests run on a plain thread.
bool os::InInterrupt() { return false; }

namespace cendro {
namespace {

// NAL unit type values of the HEVC standard. Among the types below 16 here, an odd value is a
// reference picture and an even one is not.
constexpr uint32_t kTrailR = 1, kTsaN = 2, kTsaR = 3, kRaslN = 8, kRaslR = 9, kIdrNLp = 20,
                   kCra = 21;

// The records start zeroed, and setup keeps its reference POCs, ids and P mode between calls to
// Prepare. A test must therefore set the references before it prepares a picture, and later calls
// see what earlier ones left.
struct Fixture {
  std::unique_ptr<HEVC_PICTURE_HEADER_PARAMS> pps = std::make_unique<HEVC_PICTURE_HEADER_PARAMS>();
  std::unique_ptr<HEVC_SLICE_HEADER_PARAMS> slice = std::make_unique<HEVC_SLICE_HEADER_PARAMS>();
  HevcSliceSetup setup;

  // Prepares one picture with QP 30 and answers its NAL unit type. The other results stay in slice
  // for the caller to check until the next call overwrites them.
  uint32_t Prepare(FrameType type, uint32_t temporal_id, bool non_reference,
                   HevcSliceSetup::Options options, uint32_t hierarchical_poc = 0,
                   uint32_t poc = 4) {
    const SlicePerFrameFields fields{.frame_type = type,
                                     .temporal_id = temporal_id,
                                     .qp = 30,
                                     .poc = poc,
                                     .non_reference = non_reference};
    EXPECT_TRUE(
        setup.CENDRO_HEVC_PrepareSliceHeader(*pps, *slice, fields, hierarchical_poc, options));
    return slice->nal_unit_type;
  }

  // Copies the bytes out instead of casting the pointer, so the alignment and declared type of the
  // record's storage do not matter.
  HevcPipeTables Tables() const {
    HevcPipeTables tables;
    std::memcpy(&tables, slice->pipe_tables, sizeof tables);
    return tables;
  }
};

TEST(HevcSliceSetup, NalUnitTypesByFrameKindTemporalIdAndReference) {
  Fixture f;
  // A POC of -1 marks an entry without a picture, so list 0 has one reference and its count minus
  // one is 0.
  f.setup.set_reference_pocs(0, {3, -1, -1, -1});
  const HevcSliceSetup::Options plain{
      .hierarchical = false, .trailing_intra = false, .leading_bound = 0};
  HevcSliceSetup::Options trailing = plain;
  trailing.trailing_intra = true;
  EXPECT_EQ(f.Prepare(FrameType::kI, 0, false, plain), kCra);
  EXPECT_EQ(f.Prepare(FrameType::kI, 0, false, trailing), kTrailR);
  EXPECT_EQ(f.Prepare(FrameType::kIdr, 0, false, plain), kIdrNLp);
  // An IDR picture restarts the count: its own lsb is 0, while its POC, 4, is remembered as the
  // last IDR's.
  EXPECT_EQ(f.slice->slice_pic_order_cnt_lsb, 0u);
  EXPECT_EQ(f.setup.last_idr_poc(), 4u);
  EXPECT_EQ(f.Prepare(FrameType::kP, 2, true, plain), kTsaN);
  EXPECT_EQ(f.Prepare(FrameType::kP, 2, false, plain), kTsaR);
  EXPECT_EQ(f.Prepare(FrameType::kP, 0, false, plain), kTrailR);
  EXPECT_EQ(f.slice->num_ref_idx_active_minus1[0], 0);
  // The count is stored minus one, so -1 says that a P picture has no list 1.
  EXPECT_EQ(f.slice->num_ref_idx_active_minus1[1], -1);
  // The P mode makes temporal id 1 trailing.
  f.setup.set_p_mode(3, true);
  EXPECT_EQ(f.Prepare(FrameType::kP, 1, true, plain), kTrailR);

  // The B pictures below need a reference in list 1 as well.
  f.setup.set_reference_pocs(1, {8, -1, -1, -1});
  HevcSliceSetup::Options leading = plain;
  // The picture's POC of 4 lies below this bound of 10, which makes it a leading picture; the
  // reference flag then picks between the two RASL types.
  leading.leading_bound = 10;
  EXPECT_EQ(f.Prepare(FrameType::kB, 1, true, leading, 4), kRaslN);
  EXPECT_EQ(f.Prepare(FrameType::kReferenceB, 1, false, leading, 4), kRaslR);
  EXPECT_EQ(f.Prepare(FrameType::kB, 0, true, plain, 4), kTrailR);
  EXPECT_EQ(f.slice->slice_type, SliceType::kB);
  EXPECT_EQ(f.slice->num_ref_idx_active_minus1[1], 0);
}

// The slice must carry its own count only when it differs from the picture header's default. Two
// references give 1, against a default of 0, so the flag is set; raising the default to 1 clears
// it.
TEST(HevcSliceSetup, TheOverrideFlagFollowsTheDefaultCounts) {
  Fixture f;
  const HevcSliceSetup::Options plain{};
  f.setup.set_reference_pocs(0, {3, 2, -1, -1});
  f.Prepare(FrameType::kP, 0, false, plain);
  EXPECT_EQ(f.slice->num_ref_idx_active_minus1[0], 1);
  EXPECT_EQ(f.slice->num_ref_idx_active_override_flag, 1);
  f.pps->num_ref_idx_default_active_minus1[0] = 1;
  f.Prepare(FrameType::kP, 0, false, plain);
  EXPECT_EQ(f.slice->num_ref_idx_active_override_flag, 0);
  EXPECT_EQ(f.slice->slice_qp_delta, 4);  // 30 - 26 - init_qp_minus26 0.
  EXPECT_EQ(f.slice->header_prepared, 1);
}

// An id has to fit in two bits. Id 1 is in use and stays; 5 takes the lowest free id, 0, at both
// of its places, and 7 takes the next, 2. The two lists share one numbering, so a picture keeps
// the same id in both.
TEST(HevcSliceSetup, IdsOfFourAndAboveFoldIntoUnusedIds) {
  std::array<std::array<uint32_t, HevcSliceSetup::kWorkingEntries>, 2> lists{};
  // The entries past the counts {3, 2} are zero, yet id 0 is still handed out: only counted
  // entries occupy an id.
  lists[0] = {5, 1, 5};
  lists[1] = {7, 1};
  HevcSliceSetup::constrain_mb_ref_id_map_bitdepth_bslice(lists, {3, 2});
  EXPECT_EQ(lists[0][0], 0u);
  EXPECT_EQ(lists[0][1], 1u);
  EXPECT_EQ(lists[0][2], 0u);
  EXPECT_EQ(lists[1][0], 2u);
  EXPECT_EQ(lists[1][1], 1u);
}

// The picture at POC 4 lies halfway between id 0 at POC 0 and id 1 at POC 8, so its distances are
// 4 and -4. A ratio of one is 256: a reference against itself gives 256, and against the other one
// -256.
TEST(HevcSliceSetup, ScaleTableBetweenReferencesOnEitherSide) {
  Fixture f;
  f.setup.set_reference_ids(0, {0, 0, 0, 0});
  f.setup.set_reference_ids(1, {1, 0, 0, 0});
  f.setup.set_reference_pocs(0, {0, -1, -1, -1});
  f.setup.set_reference_pocs(1, {8, -1, -1, -1});
  f.Prepare(FrameType::kReferenceB, 1, false, {}, 0, 4);
  const HevcPipeTables tables = f.Tables();
  // The table holds the factor as a 13-bit two's complement number, so -256 reads as 8192 - 256 =
  // 7936.
  constexpr uint16_t kMinus256 = (-256) & 0x1FFF;
  EXPECT_EQ(tables.scale[0][0], 256);
  EXPECT_EQ(tables.scale[1][1], 256);
  EXPECT_EQ(tables.scale[0][1], kMinus256);
  EXPECT_EQ(tables.scale[1][0], kMinus256);
  // List 0 entry 0 has id 0, list 1 entry 0 id 1 (bits 8 and 9).
  EXPECT_EQ(tables.ref_id_map & 0x303, 0x100u);
  // Ids without a picture keep what the record held.
  EXPECT_EQ(tables.scale[2][2], 0);
}

TEST(HevcSliceSetup, PocLsbAndSliceTypeFromTheFrameType) {
  Fixture f;
  HEVC_SLICE_HEADER_PARAMS& slice = *f.slice;
  // The 1 selects the second POC: 37 mod 16 = 5, where 40 would give 8.
  EXPECT_TRUE(f.setup.CENDRO_HEVC_Update_POClsb_SliceType(slice, FrameType::kP, 40, 37, 1, 16));
  EXPECT_EQ(slice.slice_pic_order_cnt_lsb, 5u);
  EXPECT_EQ(slice.slice_type, SliceType::kP);
  EXPECT_TRUE(f.setup.CENDRO_HEVC_Update_POClsb_SliceType(slice, FrameType::kIdr, 0, 9, 0, 16));
  EXPECT_EQ(slice.slice_pic_order_cnt_lsb, 0u);
  EXPECT_EQ(slice.slice_type, SliceType::kI);
  // With 0 in that place the first POC counts: 7 mod 16 = 7.
  EXPECT_TRUE(f.setup.CENDRO_HEVC_Update_POClsb_SliceType(slice, FrameType::kB, 7, 0, 0, 16));
  EXPECT_EQ(slice.slice_pic_order_cnt_lsb, 7u);
  EXPECT_EQ(slice.slice_type, SliceType::kB);
  // A type that codes no picture (4 dropped, 5, 8, 12) leaves the slice record as it was.
  for (const uint32_t code : {4u, 5u, 8u, 12u}) {
    // The call passes POC 8, so a write to the record would show as an lsb of 8 instead of 7.
    EXPECT_FALSE(f.setup.CENDRO_HEVC_Update_POClsb_SliceType(slice, static_cast<FrameType>(code), 8,
                                                             0, 0, 16));
    EXPECT_EQ(slice.slice_pic_order_cnt_lsb, 7u) << code;
    EXPECT_EQ(slice.slice_type, SliceType::kB) << code;
  }
}

}  // namespace
}  // namespace cendro
