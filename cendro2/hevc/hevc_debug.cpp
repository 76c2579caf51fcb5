// The verbose dumps of an HEVC client, chosen by the bits of its verbose mask: INIT's parameters
// (0x10), the parameter sets (0x02) and their reference picture sets (0x200) once INIT has taken
// them, and the slice record of each picture's ENCODE (0x04). Each field is one line through the
// logger, under the name that the host's records give it.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

// The four bits are tested independently, so they combine freely: a mask of 0x12 prints the INIT
// parameters and the parameter sets but neither the reference picture sets nor the slice records.
// DebugInit tests three of them and DebugEncode tests kDumpSlice.
constexpr uint32_t kDumpParameterSets = 0x02, kDumpSlice = 0x04, kDumpInit = 0x10, kDumpRps = 0x200;

// Converts a field of whatever integer or enum type to the int that %d expects, so the dump lines
// need no format of their own per type. The const reference also accepts bit-fields, which bind
// through a temporary. An unsigned value above 0x7FFFFFFF prints as negative: 0xFFFFFFFF comes out
// as -1.
template <typename T>
int AsInt(const T& value) {
  return static_cast<int>(value);
}

/// "SPSparams.chroma_format_idc 1": a field under its own name.
#define DUMP(prefix, record, field) CLogger::Print(prefix #field " %d\n", AsInt((record).field))
/// The same for a field whose record keeps it under another path.
#define DUMP_AS(prefix, name, value) CLogger::Print(prefix name " %d\n", AsInt(value))

// Values are printed as coded, not translated. In HEVC general_level_idc is thirty times the level
// number, so 123 in the log means level 4.1.
void DumpProfile(const HEVC_PTL_PARAMS& ptl) {
  DUMP("SPSparams.PTL.", ptl, general_profile_space);
  DUMP("SPSparams.PTL.", ptl, general_tier_flag);
  DUMP("SPSparams.PTL.", ptl, general_profile_idc);
  DUMP("SPSparams.PTL.", ptl, general_level_idc);
}

// No field is skipped when its presence flag is zero. A value that depends on such a flag is then
// just what the record holds, so read the flag's line first.
void DumpVui(const HevcVui& vui) {
  DUMP("SPSparams.VUI.", vui, vui_parameters_present_flag);
  DUMP("SPSparams.VUI.", vui, aspect_ratio_info_present_flag);
  DUMP("SPSparams.VUI.", vui, aspect_ratio_idc);
  DUMP("SPSparams.VUI.", vui, sar_width);
  DUMP("SPSparams.VUI.", vui, sar_height);
  DUMP("SPSparams.VUI.", vui, overscan_info_present_flag);
  DUMP("SPSparams.VUI.", vui, video_signal_type_present_flag);
  // From here to the chroma location fields the values sit in the nested signal record. Passing
  // vui.signal as the record keeps "signal" out of the printed name, because DUMP turns just its
  // last argument into text.
  DUMP("SPSparams.VUI.", vui.signal, video_format);
  DUMP("SPSparams.VUI.", vui.signal, video_full_range_flag);
  DUMP("SPSparams.VUI.", vui.signal, colour_description_present_flag);
  DUMP("SPSparams.VUI.", vui.signal, colour_primaries);
  DUMP("SPSparams.VUI.", vui.signal, transfer_characteristics);
  DUMP("SPSparams.VUI.", vui.signal, matrix_coefficients);
  DUMP("SPSparams.VUI.", vui.signal, chroma_loc_info_present_flag);
  DUMP("SPSparams.VUI.", vui.signal, chroma_sample_loc_type_top_field);
  DUMP("SPSparams.VUI.", vui.signal, chroma_sample_loc_type_bottom_field);
  DUMP("SPSparams.VUI.", vui, neutral_chroma_indication_flag);
  DUMP("SPSparams.VUI.", vui, field_seq_flag);
  DUMP("SPSparams.VUI.", vui, frame_field_info_present_flag);
  DUMP("SPSparams.VUI.", vui, default_display_window_flag);
  // The window record calls its members left, right, top and bottom, so DUMP would print those
  // bare words. DUMP_AS supplies the longer names, which also keeps these lines distinct from the
  // conformance window's conf_win_ lines in DumpSps.
  DUMP_AS("SPSparams.VUI.", "def_disp_win_left_offset", vui.default_display_window.left);
  DUMP_AS("SPSparams.VUI.", "def_disp_win_right_offset", vui.default_display_window.right);
  DUMP_AS("SPSparams.VUI.", "def_disp_win_top_offset", vui.default_display_window.top);
  DUMP_AS("SPSparams.VUI.", "def_disp_win_bottom_offset", vui.default_display_window.bottom);
  DUMP("SPSparams.VUI.", vui, vui_timing_info_present_flag);
  DUMP("SPSparams.VUI.", vui, bitstream_restriction_flag);
  DUMP("SPSparams.VUI.", vui, tiles_fixed_structure_flag);
  DUMP("SPSparams.VUI.", vui, motion_vectors_over_pic_boundaries_flag);
  DUMP("SPSparams.VUI.", vui, restricted_ref_pic_lists_flag);
  DUMP("SPSparams.VUI.", vui, min_spatial_segmentation_idc);
  DUMP("SPSparams.VUI.", vui, max_bytes_per_pic_denom);
  DUMP("SPSparams.VUI.", vui, max_bits_per_min_cu_denom);
  DUMP("SPSparams.VUI.", vui, log2_max_mv_length_horizontal);
  DUMP("SPSparams.VUI.", vui, log2_max_mv_length_vertical);
}

// Prints the record in one fixed sequence and hands the profile and VUI parts to DumpProfile and
// DumpVui, whose lines carry the longer prefixes "SPSparams.PTL." and "SPSparams.VUI.". Fields
// ending in minusN are logged without adding N back: bit_depth_luma_minus8 of 2 means 10-bit luma.
void DumpSps(const HEVC_SEQUENCE_HEADER_PARAMS& sps) {
  DUMP("SPSparams.", sps, sps_video_parameter_set_id);
  DUMP("SPSparams.", sps, sps_max_sub_layers_minus1);
  DUMP("SPSparams.", sps, sps_temporal_id_nesting_flag);
  DumpProfile(sps.PTL);
  DUMP("SPSparams.", sps, sps_seq_parameter_set_id);
  DUMP("SPSparams.", sps, chroma_format_idc);
  DUMP("SPSparams.", sps, separate_colour_plane_flag);
  DUMP("SPSparams.", sps, pic_width_in_luma_samples);
  DUMP("SPSparams.", sps, pic_height_in_luma_samples);
  DUMP("SPSparams.", sps.ConfWindowParams, conformance_window_flag);
  // The offsets count chroma units, not luma samples. With 4:2:0 video (chroma_format_idc 1), a
  // coded height of 1088 and a bottom offset of 4 crop 2 * 4 = 8 rows, which leaves 1080.
  DUMP_AS("SPSparams.", "conf_win_left_offset", sps.ConfWindowParams.offsets.left);
  DUMP_AS("SPSparams.", "conf_win_right_offset", sps.ConfWindowParams.offsets.right);
  DUMP_AS("SPSparams.", "conf_win_top_offset", sps.ConfWindowParams.offsets.top);
  DUMP_AS("SPSparams.", "conf_win_bottom_offset", sps.ConfWindowParams.offsets.bottom);
  DUMP("SPSparams.", sps, bit_depth_luma_minus8);
  DUMP("SPSparams.", sps, bit_depth_chroma_minus8);
  DUMP("SPSparams.", sps, log2_max_pic_order_cnt_lsb_minus4);
  DUMP("SPSparams.", sps.ordering, sub_layer_ordering_info_present_flag);
  // The limit is inclusive because the field holds the number of sub-layers minus one: 0 gives one
  // pass and 2 gives passes 0, 1 and 2. The second test stops at index 6 however large the field
  // is, so a bad count cannot lead the reads past the seventh entry.
  for (uint32_t i = 0; i <= sps.sps_max_sub_layers_minus1 && i < 7; ++i) {
    CLogger::Print("SPSparams.sps_max_dec_pic_buffering_minus1[%d] %d\n", i,
                   AsInt(sps.ordering.max_dec_pic_buffering_minus1[i]));
    CLogger::Print("SPSparams.sps_max_num_reorder_pics[%d] %d\n", i,
                   AsInt(sps.ordering.max_num_reorder_pics[i]));
    CLogger::Print("SPSparams.sps_max_latency_increase_plus1[%d] %d\n", i,
                   AsInt(sps.ordering.max_latency_increase_plus1[i]));
  }
  // Block sizes are logged as base-2 logarithms, and each maximum as a difference from its
  // minimum. A minimum of 0 here with a difference of 2 on the next line means coding blocks from
  // 1 << 3 = 8 up to 1 << 5 = 32 luma samples.
  DUMP("SPSparams.", sps, log2_min_luma_coding_block_size_minus3);
  DUMP("SPSparams.", sps, log2_diff_max_min_luma_coding_block_size);
  DUMP("SPSparams.", sps, log2_min_transform_block_size_minus2);
  DUMP("SPSparams.", sps, log2_diff_max_min_transform_block_size);
  DUMP("SPSparams.", sps, max_transform_hierarchy_depth_inter);
  DUMP("SPSparams.", sps, max_transform_hierarchy_depth_intra);
  DUMP("SPSparams.", sps, scaling_list_enabled_flag);
  DUMP("SPSparams.", sps, sps_scaling_list_data_present_flag);
  DUMP("SPSparams.", sps, amp_enabled_flag);
  DUMP("SPSparams.", sps, sample_adaptive_offset_enabled_flag);
  DUMP("SPSparams.", sps, pcm_enabled_flag);
  DUMP("SPSparams.", sps, pcm_sample_bit_depth_luma_minus1);
  DUMP("SPSparams.", sps, pcm_sample_bit_depth_chroma_minus1);
  DUMP("SPSparams.", sps, log2_min_pcm_luma_coding_block_size_minus3);
  DUMP("SPSparams.", sps, log2_diff_max_min_pcm_luma_coding_block_size);
  DUMP("SPSparams.", sps, pcm_loop_filter_disabled_flag);
  DUMP("SPSparams.", sps, long_term_ref_pics_present_flag);
  DUMP("SPSparams.", sps, num_long_term_ref_pics_sps);
  DUMP("SPSparams.", sps, sps_temporal_mvp_enabled_flag);
  DUMP("SPSparams.", sps, strong_intra_smoothing_enabled_flag);
  DumpVui(sps.VUI);
  DUMP("SPSparams.", sps, sps_extension_flag);
  DUMP("SPSparams.", sps, bFWCreatesHeader);
  DUMP("SPSparams.", sps, header_len);
}

// The prefix here is "PPSParams." with a capital P, while the sequence lines use "SPSparams.". A
// case-sensitive search of the log has to allow for both spellings.
void DumpPps(const HEVC_PICTURE_HEADER_PARAMS& pps) {
  DUMP("PPSParams.", pps, pps_pic_parameter_set_id);
  DUMP("PPSParams.", pps, pps_seq_parameter_set_id);
  DUMP("PPSParams.", pps, dependent_slice_segments_enabled_flag);
  DUMP("PPSParams.", pps, output_flag_present_flag);
  DUMP("PPSParams.", pps, num_extra_slice_header_bits);
  DUMP("PPSParams.", pps, sign_data_hiding_enabled_flag);
  DUMP("PPSParams.", pps, cabac_init_present_flag);
  // The subscript is part of the macro argument, so it appears in the log as well:
  // "PPSParams.num_ref_idx_default_active_minus1[0]". Entry 0 belongs to list 0 and entry 1 to
  // list 1, each holding the count minus one.
  DUMP("PPSParams.", pps, num_ref_idx_default_active_minus1[0]);
  DUMP("PPSParams.", pps, num_ref_idx_default_active_minus1[1]);
  // This is an offset from 26 and may be negative: -6 stands for a starting QP of 20. The slice's
  // own slice_qp_delta, printed by DumpSlice, is added on top.
  DUMP("PPSParams.", pps, init_qp_minus26);
  DUMP("PPSParams.", pps, constrained_intra_pred_flag);
  DUMP("PPSParams.", pps, transform_skip_enabled_flag);
  DUMP("PPSParams.", pps, cu_qp_delta_enabled_flag);
  DUMP("PPSParams.", pps, diff_cu_qp_delta_depth);
  DUMP("PPSParams.", pps, pps_cb_qp_offset[0]);
  DUMP("PPSParams.", pps, pps_cr_qp_offset[0]);
  DUMP("PPSParams.", pps, pps_slice_chroma_qp_offsets_present_flag);
  DUMP("PPSParams.", pps, weighted_pred_flag);
  DUMP("PPSParams.", pps, weighted_bipred_flag);
  DUMP("PPSParams.", pps, transquant_bypass_enabled_flag);
  DUMP("PPSParams.", pps, tiles_enabled_flag);
  DUMP("PPSParams.", pps, entropy_coding_sync_enabled_flag);
  DUMP("PPSParams.", pps, num_tile_columns_minus1);
  DUMP("PPSParams.", pps, num_tile_rows_minus1);
  DUMP("PPSParams.", pps, uniform_spacing_flag);
  DUMP("PPSParams.", pps, loop_filter_across_tiles_enabled_flag);
  DUMP("PPSParams.", pps, pps_loop_filter_across_slices_enabled_flag);
  DUMP("PPSParams.", pps, deblocking_filter_control_present_flag);
  DUMP("PPSParams.", pps, deblocking_filter_override_enabled_flag);
  DUMP("PPSParams.", pps, pps_deblocking_filter_disabled_flag);
  // Both deblocking offsets are stored halved, so a logged 3 means an offset of 6.
  DUMP("PPSParams.", pps, pps_beta_offset_div2);
  DUMP("PPSParams.", pps, pps_tc_offset_div2);
  DUMP("PPSParams.", pps, pps_scaling_list_data_present_flag);
  DUMP("PPSParams.", pps, lists_modification_present_flag);
  DUMP("PPSParams.", pps, log2_parallel_merge_level_minus2);
  DUMP("PPSParams.", pps, slice_segment_header_extension_present_flag);
  DUMP("PPSParams.", pps, pps_extension_flag);
  DUMP("PPSParams.", pps, pps_range_extension_flag);
  DUMP("PPSParams.", pps, pps_multilayer_extension_flag);
  DUMP("PPSParams.", pps, pps_extension_6bits);
  // These come from the nested range record and are printed whether or not
  // pps_range_extension_flag is set. Their lines carry no "range" in the name.
  DUMP("PPSParams.", pps.range, log2_max_transform_skip_block_size_minus2);
  DUMP("PPSParams.", pps.range, cross_component_prediction_enabled_flag);
  DUMP("PPSParams.", pps.range, chroma_qp_offset_list_enabled_flag);
  DUMP("PPSParams.", pps.range, diff_cu_chroma_qp_offset_depth);
  DUMP("PPSParams.", pps.range, chroma_qp_offset_list_len_minus1);
  DUMP("PPSParams.", pps.range, log2_sao_offset_scale_luma);
  DUMP("PPSParams.", pps.range, log2_sao_offset_scale_chroma);
  DUMP("PPSParams.", pps, bFWCreatesHeader);
  DUMP("PPSParams.", pps, header_len);
}

// Walks the short-term sets and then the long-term entries, with each index checked against a
// fixed limit as well as the record's own count. The counts come from the record, so the limits
// are what keep a wrong one from running off the arrays.
void DumpRps(const HEVC_RPS_PARAMS& rps) {
  // The clamped count is used both for the line below and for the loop, so the printed number
  // matches the number of sets that follow. std::min deduces a single type, so the field and the
  // limit must keep the same type for this to compile.
  const uint32_t sets = std::min(rps.strps.num_short_term_ref_pic_sets, kMaxSpsShortTermSets);
  CLogger::Print("RPSparams.strps.num_short_term_ref_pic_sets  %d\n", AsInt(sets));
  for (uint32_t s = 0; s < sets; ++s) {
    const HEVC_SHORT_TERM_RPS& set = rps.strps.rps[s];
    CLogger::Print("RPSparams.strps.rps[%d].inter_ref_pic_set_prediction_flag  %d\n", s,
                   AsInt(set.inter_ref_pic_set_prediction_flag));
    CLogger::Print("RPSparams.strps.rps[%d].delta_idx_minus1  %d\n", s,
                   AsInt(set.delta_idx_minus1));
    // Sign and magnitude combine into one POC shift for a set predicted from another: a sign of 1
    // with abs_delta_rps_minus1 of 2 means -(2 + 1) = -3. Both are printed for each set, so check
    // inter_ref_pic_set_prediction_flag before using them.
    CLogger::Print("RPSparams.strps.rps[%d].delta_rps_sign  %d\n", s, AsInt(set.delta_rps_sign));
    CLogger::Print("RPSparams.strps.rps[%d].abs_delta_rps_minus1  %d\n", s,
                   AsInt(set.abs_delta_rps_minus1));
    CLogger::Print("RPSparams.strps.rps[%d].num_negative_pics  %d\n", s,
                   AsInt(set.num_negative_pics));
    CLogger::Print("RPSparams.strps.rps[%d].num_positive_pics  %d\n", s,
                   AsInt(set.num_positive_pics));
    // Each entry is the gap from the previous one, minus one, going back in output order. Logged
    // values 0 and 1 therefore mean POC differences of -1 and then -1 - 2 = -3. The count printed
    // above is not clamped, so one beyond kMaxRpsPictures shows in full with fewer entries after
    // it.
    for (uint32_t i = 0; i < set.num_negative_pics && i < kMaxRpsPictures; ++i)
      CLogger::Print("RPSparams.strps.rps[%d].delta_poc_s0_minus1[%d]  %d used %d\n", s, i,
                     AsInt(set.delta_poc_s0_minus1[i]), AsInt(set.used_by_curr_pic_s0_flag[i]));
    // The same coding going forward in output order: 0 and 1 mean differences of +1 and +3.
    for (uint32_t i = 0; i < set.num_positive_pics && i < kMaxRpsPictures; ++i)
      CLogger::Print("RPSparams.strps.rps[%d].delta_poc_s1_minus1[%d]  %d used %d\n", s, i,
                     AsInt(set.delta_poc_s1_minus1[i]), AsInt(set.used_by_curr_pic_s1_flag[i]));
  }
  CLogger::Print("RPSparams.long_term_ref_pics_present_flag  %d\n",
                 AsInt(rps.ltrps.long_term_ref_pics_present_flag));
  CLogger::Print("RPSparams.num_long_term_ref_pics_sps  %d\n",
                 AsInt(rps.ltrps.num_long_term_ref_pics_sps));
  // The count was printed unclamped just above, while the entries stop at kMaxRpsPictures. With a
  // count of 0 the dump ends at the count line.
  for (uint32_t i = 0; i < rps.ltrps.num_long_term_ref_pics_sps && i < kMaxRpsPictures; ++i)
    CLogger::Print("RPSparams.lt_ref_pic_poc_lsb_sps[%d]  %d used %d\n", i,
                   AsInt(rps.ltrps.lt_ref_pic_poc_lsb_sps[i]),
                   AsInt(rps.ltrps.used_by_curr_pic_lt_sps_flag[i]));
}

// Reads nothing but the record it is given. The values often need the parameter sets to interpret,
// so the output is most useful next to the lines of DumpSps and DumpPps.
void DumpSlice(const HEVC_SLICE_HEADER_PARAMS& slice) {
  DUMP("SHParams.", slice, nal_unit_type);
  DUMP("SHParams.", slice, first_slice_segment_in_pic_flag);
  DUMP("SHParams.", slice, no_output_of_prior_pics_flag);
  DUMP("SHParams.", slice, slice_pic_parameter_set_id);
  DUMP("SHParams.", slice, dependent_slice_segment_flag);
  DUMP("SHParams.", slice, slice_segment_address);
  DUMP("SHParams.", slice, slice_type);
  DUMP("SHParams.", slice, pic_output_flag);
  DUMP("SHParams.", slice, colour_plane_id);
  // Holds just the low bits of the picture order count, so it wraps. With
  // log2_max_pic_order_cnt_lsb_minus4 of 4 the modulus is 1 << 8 = 256, and picture 300 is logged
  // as 44.
  DUMP("SHParams.", slice, slice_pic_order_cnt_lsb);
  DUMP("SHParams.", slice, short_term_ref_pic_set_sps_flag);
  DUMP("SHParams.", slice, short_term_ref_pic_set_idx);
  DUMP("SHParams.", slice, num_long_term_sps);
  DUMP("SHParams.", slice, num_long_term_pics);
  DUMP("SHParams.", slice, slice_temporal_mvp_enabled_flag);
  DUMP("SHParams.", slice, slice_sao_luma_flag);
  DUMP("SHParams.", slice, slice_sao_chroma_flag);
  DUMP("SHParams.", slice, num_ref_idx_active_override_flag);
  DUMP("SHParams.", slice, num_ref_idx_active_minus1[0]);
  DUMP("SHParams.", slice, num_ref_idx_active_minus1[1]);
  DUMP("SHParams.", slice, mvd_l1_zero_flag);
  DUMP("SHParams.", slice, cabac_init_flag);
  DUMP("SHParams.", slice, collocated_from_l0_flag);
  DUMP("SHParams.", slice, collocated_ref_idx);
  // Here the nested path is part of the field argument, not of the record, so "wp." does appear in
  // the printed name, unlike the signal and range fields.
  DUMP("SHParams.", slice, wp.luma_log2_weight_denom);
  DUMP("SHParams.", slice, wp.delta_chroma_log2_weight_denom);
  // Stored as a distance from five: 0 means five merge candidates and 4 means one.
  DUMP("SHParams.", slice, five_minus_max_num_merge_cand);
  // The slice QP is 26 + init_qp_minus26 + this value. With -6 in the picture parameter set and 4
  // here it is 24.
  DUMP("SHParams.", slice, slice_qp_delta);
  DUMP("SHParams.", slice, slice_cb_qp_offset);
  DUMP("SHParams.", slice, slice_cr_qp_offset);
  DUMP("SHParams.", slice, cu_chroma_qp_offset_enabled_flag);
  DUMP("SHParams.", slice, deblocking_filter_override_flag);
  DUMP("SHParams.", slice, slice_deblocking_filter_disabled_flag);
  DUMP("SHParams.", slice, slice_beta_offset_div2);
  DUMP("SHParams.", slice, slice_tc_offset_div2);
  DUMP("SHParams.", slice, slice_loop_filter_across_slices_enabled_flag);
  DUMP("SHParams.", slice, num_entry_point_offsets);
  DUMP("SHParams.", slice, offset_len_minus1);
  DUMP("SHParams.", slice, slice_segment_header_extension_length);
  DUMP("SHParams.", slice, multi_slice);
  DUMP("SHParams.", slice, segment_rows);
  DUMP("SHParams.", slice, slice_ctbs);
  DUMP("SHParams.", slice, TemporalId);
}

}  // namespace

// The INIT parameters come first because they do not depend on records_, so they can be dumped
// even while no records exist. The mask is copied once, and each section prints its own banner
// when its bit is set.
void CHEVCController::DebugInit() {
  const uint32_t mask = enc_.verbose;
  if ((mask & kDumpInit) != 0) {
    CLogger::Print("----CENDRO_VERBOSE_INIT_PARAMS----\n");
    // DumpInitParameters makes no null check itself, so both pointers are tested here before the
    // call. The return leaves the whole method: with a mask of 0x12 and no video context, the log
    // shows the banner and this message but no parameter sets. Without bit 0x10 the pointers are
    // not examined.
    if (init_ == nullptr || init_->video == nullptr) {
      CLogger::Print("NULL video context!!!\n");
      return;
    }
    DumpInitParameters();
  }
  // The remaining sections dereference records_, so an empty one ends the dump quietly, with no
  // message in the log.
  if (!records_) return;
  if ((mask & kDumpParameterSets) != 0) {
    CLogger::Print("----CENDRO_VERBOSE_SPS_PPS----\n");
    DumpSps(records_->sps);
    DumpPps(records_->pps);
  }
  if ((mask & kDumpRps) != 0) {
    CLogger::Print("----CENDRO_VERBOSE_RPS----\n");
    DumpRps(records_->rps);
  }
}

// The bit is tested before anything is formatted, so with the dump off a picture costs one
// comparison. The slice is taken as an argument and read in place; records_ is not touched.
void CHEVCController::DebugEncode(const HEVC_SLICE_HEADER_PARAMS& slice) {
  if ((enc_.verbose & kDumpSlice) == 0) return;
  CLogger::Print("----CENDRO_VERBOSE_SLICE----\n");
  DumpSlice(slice);
}

// Gives a field's byte offset in the video parameter record, which is how Video locates the value.
// It also takes nested and subscripted paths such as rc.bitrate and init_qp[1].
#define VP(field) offsetof(wire::CENDRO_VIDEO_PARAMS, field)
/// "ui32Width: 1920": a field of the video parameters under the name that the host gives it.
#define DUMP_INIT(name, field)         \
  CLogger::Print(                      \
      #name ": %d\n",                  \
      AsInt(Video<std::remove_cvref_t< \
                decltype(std::declval<const wire::CENDRO_VIDEO_PARAMS&>().field)>>(VP(field))))

// The record keeps some fields under the role that the firmware reads them in; their names here
// follow the record's order.
void CHEVCController::DumpInitParameters() const {
  // The first argument is the text that reaches the log and the second selects both the offset and
  // the type to read. Changing the first alters the log line alone; changing the second alters
  // which bytes are read.
  DUMP_INIT(ui32Width, ui32Width);
  DUMP_INIT(ui32Height, ui32Height);
  DUMP_INIT(EnableSelStatsFlags, EnableSelStatsFlags);
  DUMP_INIT(bEnableFwOverride, bEnableFwOverride);
  DUMP_INIT(bEnableMBInputCtrl, bEnableMBInputCtrl);
  DUMP_INIT(bEnableContextSwitchInTheMiddleOfAFrame, bEnableContextSwitchInTheMiddleOfAFrame);
  DUMP_INIT(bDisableBinCountsInNALunitCheck, bDisableBinCountsInNALunitCheck);
  DUMP_INIT(MaxMvsPer2Mb, MaxMvsPer2Mb);
  DUMP_INIT(MaxSubMbRectSize, controller_word);
  DUMP_INIT(BFrames, BFrames);
  DUMP_INIT(LowDelay, LowDelay);
  // This is the value in the host's record, printed in decimal: 0x216 appears as 534. The tests in
  // DebugInit and DebugEncode use enc_.verbose instead.
  DUMP_INIT(verbose, verbose);
  DUMP_INIT(bDisableIntra4x4, bDisableIntra4x4);
  DUMP_INIT(bDisableIntra8x8, bDisableIntra8x8);
  DUMP_INIT(bDisableIntra16x16, bDisableIntra16x16);
  DUMP_INIT(bRestrictInter4x4, adaptive_weighted_prediction);
  DUMP_INIT(search_range, search_range);
  DUMP_INIT(disable_skip_mode, disable_skip_mode);
  DUMP_INIT(disable_intra_mode, disable_intra_mode);
  DUMP_INIT(enable_IPCM_in_IntraSlice, enable_IPCM_in_IntraSlice);
  DUMP_INIT(bSkipThrdEn, bSkipThrdEn);
  DUMP_INIT(no_bipred, no_bipred);
  DUMP_INIT(pix_pck, pix_pck);
  DUMP_INIT(mode_8x8_transform, mode_8x8_transform);
  DUMP_INIT(skip_mode, skip_mode);
  DUMP_INIT(qcoeff_cancel, qcoeff_cancel);
  DUMP_INIT(numFPCPUCand, numFPCPUCand);
  DUMP_INIT(visible_offx, visible_offx);
  DUMP_INIT(visible_offy, visible_offy);
  DUMP_INIT(visible_width, visible_width);
  DUMP_INIT(visible_height, visible_height);
  DUMP_INIT(sao_enb_config, sao_enb_config);
  DUMP_INIT(sao_rdd_off_offset_luma, sao_rdd_off_offset_luma);
  DUMP_INIT(sao_rdd_off_offset_chroma, sao_rdd_off_offset_chroma);
  DUMP_INIT(sao_eo_bo_offset_config, sao_eo_bo_offset_config);
  DUMP_INIT(input_bitdepth, input_bitdepth);
  DUMP_INIT(ltr_refidx, reserved4);
  DUMP_INIT(long_term_ref, long_term_ref);
  DUMP_INIT(max_num_ref_frames, max_num_ref_frames);
  DUMP_INIT(ui32Bitrate, rc.bitrate);
  DUMP_INIT(ui32IdrPeriod, rc.ui32IdrPeriod);
  // Written out by hand so that the field is read as uint32_t, whatever type the record declares
  // for it; DUMP_INIT would take the declared type.
  CLogger::Print("bAllowFrameReordering: %d\n", AsInt(Video<uint32_t>(VP(rc.frame_type_setting))));
  DUMP_INIT(TotalNumberOfFrames, rc.reserved);
  DUMP_INIT(ui32AverageNonDroppableFrameRate, rc.ui32AverageNonDroppableFrameRate);
  DUMP_INIT(ui32ExpectedFrameRate, rc.ui32ExpectedFrameRate);
  DUMP_INIT(ui32RCFlag, ui32RCFlag);
  DUMP_INIT(bEnableQPMod, bEnableQPMod);
  DUMP_INIT(bEnableQPModChroma, bEnableQPModChroma);
  DUMP_INIT(bEnableLamdaMod, bEnableLamdaMod);
  DUMP_INIT(bEnableQPModRefresh, bEnableQPModRefresh);
  DUMP_INIT(bUseCAVLCBits, bUseCAVLCBits);
  DUMP_INIT(bUseFrameDrop, bUseFrameDrop);
  DUMP_INIT(eStaticAreasLowQpSel, eStaticAreasLowQpSel);
  DUMP_INIT(RealTimeClient, reserved9);
  DUMP_INIT(SoftMinQP, SoftMinQP);
  // For a subscripted field decltype yields a const reference instead of the plain element type,
  // so the remove_cvref_t in DUMP_INIT is needed here to give Video a value type. The six cost
  // words are told apart in the log by name, so the index and the name must stay paired.
  DUMP_INIT(ME_FullPelLambda, cost_words[0]);
  DUMP_INIT(ME_SubPelLambda, cost_words[1]);
  DUMP_INIT(ME_LowResLambda, cost_words[2]);
  DUMP_INIT(MD_InterLambda, cost_words[3]);
  DUMP_INIT(MD_IntraLambda, cost_words[4]);
  DUMP_INIT(MD_IntraOffset, cost_words[5]);
  DUMP_INIT(usageMode, firmware_headers);
  // One array holds the three starting QPs, with entries 0, 1 and 2 printed under the I, P and B
  // names in that order.
  DUMP_INIT(ui32InitialQpI, init_qp[0]);
  DUMP_INIT(ui32InitialQpP, init_qp[1]);
  DUMP_INIT(ui32InitialQpB, init_qp[2]);
}

}  // namespace cendro
