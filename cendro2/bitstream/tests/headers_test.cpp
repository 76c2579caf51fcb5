// Headers with most of their optional syntax on, read back by ffmpeg. An element near the end of a
// header can only come out right if everything before it had the right length.
#include <memory>

#include <gmock/gmock.h>

#include "cendro2/bitstream/HEVC_PPS.h"
#include "cendro2/bitstream/HEVC_SPS.h"
#include "cendro2/bitstream/HEVC_Slice.h"
#include "cendro2/bitstream/HEVC_VPS.h"
#include "cendro2/bitstream/h264_parameter_sets.h"
#include "cendro2/bitstream/h264_slice_header.h"
#include "cendro2/bitstream/hevc_scaling_lists.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace cendro {
namespace {

using rig::ffmpeg::Codec;
using Fields = std::map<std::string, int64_t>;

/// Stands in for slice data, which the header parser does not look into.
constexpr uint8_t kSliceData[] = {0xAA, 0xAA, 0xAA, 0x80};

// Collects coded headers in one stream and has ffmpeg parse them. The order of the Append calls
// matters, because a slice can be parsed only after the parameter sets it refers to.
class HeadersTest : public testing::Test {
 protected:
  void Append(std::span<const uint8_t> bytes) {
    stream_.insert(stream_.end(), bytes.begin(), bytes.end());
  }

  /// `expected` has some fields of each header in the stream.
  void ExpectParsed(Codec codec, const std::vector<Fields>& expected) {
    const auto headers = rig::ffmpeg::TraceHeaders(codec, stream_);
    // The loop below indexes both lists together, so a difference in length has to end the check
    // here.
    ASSERT_EQ(headers.size(), expected.size());
    for (size_t i = 0; i < headers.size(); ++i) {
      for (const auto& field : expected[i]) {
        // Only the fields named by the test are compared; an empty entry just requires that the
        // header is there.
        EXPECT_THAT(headers[i].fields, testing::Contains(field)) << headers[i].title;
      }
    }
  }

  WriteBits bits_{/*emulation_prevention=*/true};
  std::vector<uint8_t> stream_;
};

class H264Headers : public HeadersTest {
 protected:
  // The sequence set goes first, because the picture set writer takes it as an argument. If the
  // sequence set fails, the picture set is not tried, so the error is that of the first failure.
  // The header lengths are in bits, hence the division by 8.
  HeaderResult WriteParameterSets() {
    SPS sequence(sps_, bits_);
    if (const HeaderResult result = sequence.seq_parameter_set_rbsp(); !result) return result;
    Append({sps_.header, sps_.header_len / 8});
    const HeaderResult result = PPS(pps_, bits_).pic_parameter_set_rbsp(sequence);
    Append({pps_.header, pps_.header_len / 8});
    return result;
  }

  // Profile 100 is one of those that carry the chroma format and the scaling lists. The size is 8
  // by 6 macroblocks, which is 128 by 96 pixels, and frame_num gets 2 + 4 = 6 bits.
  H264_SEQUENCE_HEADER_PARAMS sps_{.profile_idc = 100,
                                   .level_idc = 30,
                                   .chroma_format_idc = 1,
                                   .log2_max_frame_num_minus4 = 2,
                                   .max_num_ref_frames = 4,
                                   .pic_width_in_mbs_minus1 = 7,
                                   .pic_height_in_map_units_minus1 = 5,
                                   .frame_mbs_only_flag = 1,
                                   .direct_8x8_inference_flag = 1};
  // Explicit bipred weights and the deblocking control make a B slice carry a weight table and
  // filter offsets. second_chroma_qp_index_offset comes last in the set, so reading back -3 also
  // vouches for the lengths before it.
  H264_PICTURE_HEADER_PARAMS pps_{.entropy_coding_mode_flag = 1,
                                  .weighted_bipred_idc = 1,
                                  .deblocking_filter_control_present_flag = 1,
                                  .transform_8x8_mode_flag = 1,
                                  .pic_scaling_matrix_present_flag = 1,
                                  .second_chroma_qp_index_offset = {-3}};
  // A B slice has two reference lists, and a nonzero nal_ref_idc brings in the marking syntax.
  // Frame number 37 needs all 6 bits.
  H264_SLICE_HEADER_PARAMS slice_{.nal_ref_idc = 1, .slice_type = SliceType::kB, .frame_num = 37};
};

TEST_F(H264Headers, OptionalSyntaxReadsBack) {
  // List 0 is coded as differences from a starting value of 8: 0, then 8, then -16. The third
  // brings the scale to 0, which ends the list, so the 5 is never coded and a decoder repeats 16
  // from there on.
  sps_.scaling = {.scaling_matrix_present_flag = 1,
                  .scaling_list_present_flag = {1, 0, 0, 0, 0, 0, 0, 1},
                  .use_default_scaling_list_flag = {0, 0, 0, 0, 0, 0, 0, 1},
                  .ScalingList4x4 = {{8, 16, 0, 5}}};
  sps_.CropParams = {1, {.bottom = 4}};
  sps_.VUI = {.vui_parameters_present_flag = 1,
              .video_signal_type_present_flag = 1,
              .signal = {5, 1, 1, 9, 16, 9, 1, 2, 2},
              .bitstream_restriction_flag = 1,
              .max_num_reorder_frames = 1,
              .max_dec_frame_buffering = 4};
  ASSERT_TRUE(WriteParameterSets());
  // The writer has put the derived 16 in place of the 5 in the record.
  EXPECT_EQ(sps_.scaling.ScalingList4x4[0][3], 16);

  using Modification = H264ListModification::Kind;
  // List 1 now has two references while the picture set's default is one, so the counts must be
  // coded explicitly.
  slice_.num_ref_idx_active_minus1[1] = 1;
  slice_.ref_pic_list_modification_flag[1] = 1;
  slice_.list_modifications[1][0] = {Modification::kAdd, 2};
  slice_.list_modifications[1][1] = {Modification::kEnd};
  slice_.weights.chroma_weight_flag[1][1] = 1;
  // This is the last value in the weight table: second list, second reference, second chroma
  // component. It reads back correctly only if the flags before it are in place.
  slice_.weights.chroma_offset[1][1][1] = -7;
  slice_.adaptive_ref_pic_marking_mode_flag = 1;
  // The entry after this one stays zero, which is the code that ends the operations.
  slice_.memory_operations[0] = {H264MemoryOperation::Kind::kMakeLongTerm, 3, 0, 1};
  slice_.slice_beta_offset_div2 = -2;
  bits_.nal_header(1, h264_nal::kSlice);
  // slice_header is called directly because the stream needs first_mb_in_slice, and the NAL header
  // is already in the same writer. Since the slice uses CABAC, the rest of the last byte is then
  // filled with ones.
  ASSERT_TRUE(Slice(slice_, bits_).slice_header(sps_, pps_, /*omit_first_mb=*/false));
  while (!bits_.byte_aligned()) bits_.write_flag(true);
  Append(bits_.bytes());
  Append(kSliceData);

  ExpectParsed(Codec::kH264,
               {{{"delta_scale[2]", -16},
                 {"frame_crop_bottom_offset", 4},
                 {"transfer_characteristics", 16},
                 {"max_dec_frame_buffering", 4}},
                {{"pic_scaling_list_present_flag[7]", 0}, {"second_chroma_qp_index_offset", -3}},
                {{"frame_num", 37},
                 {"num_ref_idx_l1_active_minus1", 1},
                 {"abs_diff_pic_num_minus1", 2},
                 {"chroma_offset_l1[1][1]", -7},
                 {"long_term_frame_idx", 1},
                 {"slice_beta_offset_div2", -2}}});
}

// The changes pile up on the same records, so each expected error must come from a check that runs
// before the earlier faults would be noticed.
TEST_F(H264Headers, RefusesWhatWouldBeMalformed) {
  slice_.ref_pic_list_modification_flag[0] = 1;  // The list has no end mark.
  EXPECT_FALSE(Slice(slice_, bits_).generateSliceHeaderInKF(sps_, pps_));
  // The record cannot hold slice group contents, so a count above one group is refused.
  pps_.num_slice_groups_minus1 = 1;
  EXPECT_EQ(WriteParameterSets().error(), HeaderError::kUnsupported);

  sps_.scaling.scaling_matrix_present_flag = 1;
  // In 4:4:4 the Cb and Cr 8x8 lists are coded too, which adds to the length.
  sps_.chroma_format_idc = kChromaFormat444;
  std::ranges::fill(sps_.scaling.scaling_list_present_flag, 1);
  for (auto& list : sps_.scaling.ScalingList8x8) {
    // Neighbouring entries differ by 127 one way or the other. As a signed Exp-Golomb code, 127 or
    // -127 takes 15 bits: seven zeros and then eight bits for 254 or 255.
    for (int i = 0; i < 64; ++i) list[i] = i % 2 ? 1 : 128;
  }
  // The picture set still has its unsupported slice groups, but the sequence set is written first
  // and its error is the one returned.
  EXPECT_EQ(WriteParameterSets().error(), HeaderError::kTooLong);
  sps_.VUI = {.vui_parameters_present_flag = 1, .timing_info_present_flag = 1};
  // The lists are still too long, so this answer shows that unsupported fields are refused before
  // the length is.
  EXPECT_EQ(WriteParameterSets().error(), HeaderError::kUnsupported);
}

// Sets up a video, sequence and picture parameter set and a slice that agree with one another;
// each test then turns on what it needs. The video and sequence sets repeat the profile, sub-layer
// and buffering values, so a change to one usually belongs in the other.
class HevcHeaders : public HeadersTest {
 protected:
  HevcHeaders() {
    vps_.vps_base_layer_internal_flag = vps_.vps_base_layer_available_flag = 1;
    // A value of 2 means three sub-layers, which is why the buffering size below goes into index
    // 2.
    vps_.vps_max_sub_layers_minus1 = sps_.sps_max_sub_layers_minus1 = 2;
    vps_.PTL = sps_.PTL = {.general_profile_idc = 4,
                           .general_constraint_flag = {1, 1, 1},
                           .general_level_idc = 93,
                           .sub_layer_profile_present_flag = {0, 1},
                           .sub_layer_level_present_flag = {0, 1},
                           .sub_layer_profile_idc = {0, 1},
                           .sub_layer_level_idc = {0, 90}};
    vps_.ordering.max_dec_pic_buffering_minus1[2] = sps_.ordering.max_dec_pic_buffering_minus1[2] =
        8;
    sets_.strps.num_short_term_ref_pic_sets = 1;
    // The set is given twice, as the coded syntax and as the values derived from it. The
    // differences stay zero, and since they are coded less one, the five pictures lie 1 to 5
    // before the current one.
    sets_.strps.rps[0] = {.num_negative_pics = 5,
                          .used_by_curr_pic_s0_flag = {1, 1, 1, 1, 1},
                          .NumNegativePics = 5,
                          .UsedByCurrPicS0 = {1, 1, 1, 1, 1},
                          .NumDeltaPocs = 5};
    // The slice refers to the set in the sequence parameter set and does not code one of its own.
    sets_.short_term_ref_pic_set_sps_flag = 1;
  }

  void WriteStream() {
    // A failed assertion leaves only this function. As the stream is filled after the last of
    // them, it then stays empty and the parsed header count shows the failure.
    ASSERT_TRUE(HEVC_VPS(vps_, bits_).video_header_parameter_set_rbsp());
    ASSERT_TRUE(HEVC_SPS(sps_, bits_).seq_parameter_set_rbsp(rps_));
    ASSERT_TRUE(HEVC_PPS(pps_, bits_).pic_parameter_set_rbsp());
    // The count of usable reference pictures must be up to date before the slice is written,
    // because it sets the width of the list entries.
    rps_.updateNumPocTotalCurr(0);
    const HeaderResult slice_bits =
        HEVC_Slice(slice_, sps_, pps_, rps_, bits_).generateSliceHeaderInKF();
    ASSERT_TRUE(slice_bits);
    Append({vps_.header, vps_.header_len / 8});
    Append({sps_.header, sps_.header_len / 8});
    Append({pps_.header, pps_.header_len / 8});
    // The slice header goes into the stream as it is, with the slice data directly behind it, so
    // it has to end on a byte boundary.
    Append({slice_.header, *slice_bits / 8});
    Append(kSliceData);
  }

  HEVC_VIDEO_HEADER_PARAMS vps_{};
  // The smallest coding block is 8, and a difference of 2 makes the coding tree block 32. So 128
  // by 96 samples are 4 by 3 blocks, and those derived counts must be changed along with the size.
  // The picture order count gets 4 + 4 = 8 bits.
  HEVC_SEQUENCE_HEADER_PARAMS sps_{.chroma_format_idc = 1,
                                   .pic_width_in_luma_samples = 128,
                                   .pic_height_in_luma_samples = 96,
                                   .picWidthInCtbsY = 4,
                                   .picHeightInCtbsY = 3,
                                   .log2_max_pic_order_cnt_lsb_minus4 = 4,
                                   .log2_diff_max_min_luma_coding_block_size = 2,
                                   .log2_diff_max_min_transform_block_size = 3};
  HEVC_PICTURE_HEADER_PARAMS pps_{};
  HEVC_RPS_PARAMS sets_{};
  // Built before the constructor's body fills sets_ in, so sets_ must be declared first, and later
  // changes to it must reach this object.
  HEVC_RPS rps_{sets_};
  HEVC_SLICE_HEADER_PARAMS slice_{.nal_unit_type = 1,
                                  .first_slice_segment_in_pic_flag = 1,
                                  .slice_pic_order_cnt_lsb = 20,
                                  .slice_qp_delta = -5};
};

TEST_F(HevcHeaders, OptionalSyntaxReadsBack) {
  vps_.vps_timing_info_present_flag = vps_.vps_num_units_in_tick = 1;
  vps_.vps_time_scale = 30;
  sps_.scaling_list_enabled_flag = sps_.sample_adaptive_offset_enabled_flag = 1;
  sps_.VUI = {.vui_parameters_present_flag = 1,
              .aspect_ratio_info_present_flag = 1,
              .aspect_ratio_idc = 255,
              .sar_width = 4,
              .sar_height = 3,
              .bitstream_restriction_flag = 1,
              .log2_max_mv_length_vertical = 11};
  sets_.ltrps = {.long_term_ref_pics_present_flag = 1,
                 .num_long_term_ref_pics_sps = 2,
                 .lt_ref_pic_poc_lsb_sps = {0, 9}};
  // The first long-term picture is taken from entry 1 of the sequence set's table and so needs no
  // bits of its own order count. The second is coded in the slice, with 3 as its low bits.
  sets_.slice_ltrps = {
      .num_long_term_sps = 1, .num_long_term_pics = 1, .poc_lsb_lt = {0, 3}, .lt_idx_sps = {1}};

  pps_.weighted_pred_flag = pps_.entropy_coding_sync_enabled_flag = 1;
  pps_.lists_modification_present_flag = pps_.pps_scaling_list_data_present_flag = 1;
  // The expected deltas below come from here: 16 - 8 = 8 for the first 4x4 entry, and 149 - 108 =
  // 41 for the last one of the 32x32 intra matrix.
  GenerateScalingListDataPPS(pps_.scaling);
  pps_.pps_extension_flag = pps_.pps_range_extension_flag = 1;
  pps_.range = {.chroma_qp_offset_list_enabled_flag = 1, .cr_qp_offset_list = {-4}};

  slice_.num_ref_idx_active_minus1[0] = 1;
  // With five usable pictures, 4 is the highest valid entry, and an entry takes 3 bits.
  slice_.ref_pic_list_mod[0] = {1, {4, 2}};
  slice_.wp.chroma_weight_flag[0][1] = 1;
  slice_.wp_deltas.delta_chroma_offset[0][1][1] = -100;
  // With entropy coding synchronised per row, the picture's three rows of coding tree blocks give
  // two entry points. An offset is coded less one, so 1000 becomes 999, which fits the 10 bits set
  // by offset_len_minus1.
  slice_.num_entry_point_offsets = 2;
  slice_.offset_len_minus1 = 9;
  slice_.entry_point_offsets[0] = slice_.entry_point_offsets[1] = 1000;
  WriteStream();

  ExpectParsed(Codec::kHevc, {{{"sub_layer_level_idc[1]", 90}, {"vps_time_scale", 30}},
                              {{"general_max_8bit_constraint_flag", 1},
                               {"lt_ref_pic_poc_lsb_sps[1]", 9},
                               {"sar_height", 3},
                               {"log2_max_mv_length_vertical", 11}},
                              {{"scaling_list_delta_coeff[0][0][0]", 8},
                               {"scaling_list_delta_coeff[3][0][63]", 41},
                               {"cr_qp_offset_list[0]", -4}},
                              {{"lt_idx_sps[0]", 1},
                               {"poc_lsb_lt[1]", 3},
                               {"list_entry_l0[0]", 4},
                               {"chroma_offset_l0[1][1]", -100},
                               {"entry_point_offset_minus1[1]", 999}}});
}

// The slice record sets flags whose syntax is switched off by the parameter sets or by the slice's
// position. If any of them were coded, the fields behind it would shift.
TEST_F(HevcHeaders, FlagsThatTheParameterSetsRuleOutAreIgnored) {
  pps_.pps_loop_filter_across_slices_enabled_flag = 1;
  // With deblocking disabled and sample adaptive offset off, the slice must not carry its own flag
  // for filtering across slices, even though slice_sao_luma_flag is set in the record.
  pps_.deblocking_filter_control_present_flag = pps_.pps_deblocking_filter_disabled_flag = 1;
  slice_.num_ref_idx_active_minus1[0] = 1;
  slice_.slice_temporal_mvp_enabled_flag = slice_.dependent_slice_segment_flag = 1;
  slice_.slice_sao_luma_flag = slice_.deblocking_filter_override_flag = 1;
  WriteStream();
  ExpectParsed(Codec::kHevc,
               {{}, {}, {}, {{"slice_qp_delta", -5}, {"alignment_bit_equal_to_one", 1}}});
}

// Successive calls add picture sets to the same record, so the area fills up without any change
// between the last calls.
TEST_F(HevcHeaders, PictureSetsStopAtTheEndOfTheirArea) {
  HEVC_PPS writer(pps_, bits_);
  ASSERT_TRUE(writer.pic_parameter_set_rbsp());
  EXPECT_EQ(pps_.epc, 32);
  pps_.pps_scaling_list_data_present_flag = 1;
  GenerateScalingListDataPPS(pps_.scaling);
  EXPECT_TRUE(writer.pic_parameter_set_rbsp());
  EXPECT_TRUE(writer.pic_parameter_set_rbsp());
  EXPECT_EQ(writer.pic_parameter_set_rbsp().error(), HeaderError::kTooLong);
  // A length near the top of its range must not wrap round to a small sum and pass the check.
  pps_.header_len = UINT32_MAX;
  EXPECT_EQ(writer.pic_parameter_set_rbsp().error(), HeaderError::kTooLong);
}

TEST_F(HevcHeaders, RefusesCountsBeyondTheRecords) {
  sets_.short_term_ref_pic_set_sps_flag = 0;
  // The slice now codes its own set at index 1. A delta_idx_minus1 of 1 steps back two sets to
  // index -1, which does not exist.
  sets_.strps.rps[1] = {.inter_ref_pic_set_prediction_flag = 1, .delta_idx_minus1 = 1};
  EXPECT_FALSE(HEVC_Slice(slice_, sps_, pps_, rps_, bits_).generateSliceHeaderInKF());
  // The standard allows at most 64 sets.
  sets_.strps.num_short_term_ref_pic_sets = 65;
  EXPECT_FALSE(HEVC_SPS(sps_, bits_).seq_parameter_set_rbsp(rps_));
  vps_.vps_extension_flag = 1;
  vps_.vps_max_layers_minus1 = 1;
  // The extension is accepted first, so the refusal that follows is due to the count of added
  // layer sets alone.
  EXPECT_TRUE(HEVC_VPS(vps_, bits_).video_header_parameter_set_rbsp());
  vps_.extension.num_add_layer_sets = 3;
  EXPECT_FALSE(HEVC_VPS(vps_, bits_).video_header_parameter_set_rbsp());
}

}  // namespace
}  // namespace cendro
