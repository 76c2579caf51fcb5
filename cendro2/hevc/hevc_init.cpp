// INIT of an HEVC client: the client's records and options, the parameter sets in the host's
// header buffer, the visible area, the default slice map and the register words of the pictures.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/bitstream/HEVC_PPS.h"
#include "cendro2/bitstream/HEVC_RPS.h"
#include "cendro2/bitstream/HEVC_SPS.h"
#include "cendro2/bitstream/HEVC_VPS.h"
#include "cendro2/bitstream/hevc_scaling_lists.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_geometry.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

#define VP(field) offsetof(wire::CENDRO_VIDEO_PARAMS, field)

/// The current QP of the second pass; the first starts at the same.
constexpr uint8_t kDefaultQp = 26;
/// In sixteenths of a QP step.
constexpr int32_t kInitialRcr5Offset = -144;
/// The block sizes that the encoder codes with: 8..32 coding blocks, 4..32 transforms.
constexpr uint32_t kSpsBlockSizeWord = 0x1C80;
/// The picture sizes, in 16-pixel rows, from which the default slice map uses taller slices.
constexpr uint32_t kTallPicture = 135, kMediumPicture = 68;

}  // namespace

void CHEVCController::SetDefaultParameters() {
  if (defaults_set_) return;
  CLogger::Print("+ CCENDROCommonController::SetDefaultParameters\n");
  ClearEncodingParameters(wire::kCodecHevc);
  enc_.qp[1] = kDefaultQp;
  rcr5_offset_ = kInitialRcr5Offset;
  kind_hint_ = kind_hint_initial_ = lrme_hint_ = -1;
  last_frame_type_ = 0xCDCDCDCD;
  defaults_set_ = true;
  CLogger::Print("- CHEVCController::SetDefaultParameters\n");
}

int CHEVCController::InitEncodingParameters(void* argument) {
  CLogger::Print(" + CHEVCController::InitEncodingParameters\n");
  init_ = static_cast<InitRecord*>(argument);
  if (init_->video == nullptr) {
    CLogger::Log("NULL video context!!!\n");
    return wire::kInvalidParameters;
  }
  enc_.encoder_id = init_->encoder_id;
  enc_.mcpu_enable = init_->mcpu_enable;
  enc_.mcpu_direct_start = init_->mcpu_direct_start;
  CopyVideoParameters();
  if (enc_.rate_control_flag > CENDRO_RC_FIXQP) {
    CLogger::Log("CHEVCController: unknown rate-control flag %u\n", enc_.rate_control_flag);
    return wire::kInvalidParameters;
  }
  // The frame's slice layout and the units' geometry are counted in coding-tree rows and columns.
  if (enc_.pic_width_in_mbs == 0 || enc_.pic_height_in_mbs == 0) {
    CLogger::Log("CHEVCController: a picture of %u x %u luma samples has no coding-tree block\n",
                 records_->sps.pic_width_in_luma_samples, records_->sps.pic_height_in_luma_samples);
    return wire::kInvalidParameters;
  }
  // The picture buffers' planes are sized from the client's picture: with no rows or no columns
  // each reconstruction's chroma would lie over its luma.
  if (enc_.width == 0 || enc_.height == 0) {
    CLogger::Log("CHEVCController: a picture of %u x %u luma samples has no coding-tree block\n",
                 enc_.width, enc_.height);
    return wire::kInvalidParameters;
  }
  crop_ = CropInfoOf(records_->sps);
  if (const uint32_t status = CheckStaticAndFlatAreas(); status != wire::kDone) return status;
  CreateRateControl();
  CLogger::Print(
      "flatAreaDebug: enable_qp_mod %d eStaticAreasLowQpSel %d bFlatAreaLowQpEn %d "
      "bExtremeLumaQPModEn %d\n",
      enc_.qp_modulation_enable, enc_.eStaticAreasLowQpSel, enc_.bFlatAreaLowQpEn,
      enc_.bExtremeLumaQPModEn);
  if (const uint32_t status = CreateFrameTypeAndDpbs(); status != wire::kDone) return status;
  CreateExtraHeaderWriter();
  enc_.hw_id = registers().read32(wire::pipe_control::kHardwareId);
  if (const uint32_t status = WriteParameterSets(); status != wire::kDone) return status;
  enc_.visible_width_in_mbs = crop_.mb_width;
  enc_.visible_height_in_mbs = crop_.mb_height;
  CLogger::Print(
      "clipCropDebug: spsWidthHeight %d,%d spsCropRightBottom %d,%d validMBWidthHeight %d,%d "
      "originalMBWidthHeight %d,%d\n",
      records_->sps.pic_width_in_luma_samples, records_->sps.pic_height_in_luma_samples,
      records_->sps.ConfWindowParams.offsets.right, records_->sps.ConfWindowParams.offsets.bottom,
      crop_.mb_width, crop_.mb_height, records_->sps.pic_width_in_luma_samples >> 4,
      records_->sps.pic_height_in_luma_samples >> 4);
  PrepareRegisterImages();
  StartStaticAreaTask();
  if (lrme_enabled_) {
    lrme_results_ = {};
    lrme_slot_ = 0;
  }
  // The pass counts its luma variance afresh, as after a frame that never ran.
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  enc_.variance_sum[pass] = enc_.prev_frame_sum_of_variance[pass] = 0;
  if (default_slice_map_) BuildDefaultSliceMap();
  CLogger::Print(" - CHEVCController::InitEncodingParameters\n");
  return wire::kDone;
}

void CHEVCController::CopyVideoParameters() {
  if (!records_) records_ = std::make_unique<HevcParameterRecords>();
  std::memcpy(&records_->vps, init_->video + VP(codec.hevc.VPSparams), sizeof records_->vps);
  std::memcpy(&records_->sps, init_->video + VP(codec.hevc.SPSparams), sizeof records_->sps);
  std::memcpy(&records_->pps, init_->video + VP(codec.hevc.PPSParams), sizeof records_->pps);
  std::memcpy(&records_->rps, init_->video + VP(codec.hevc.RPSparams), sizeof records_->rps);
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  TakeVideoParameters();
  header_buffer_ = Video<uint32_t>(VP(header_buffer));
  header_buffer_size_ = Video<uint32_t>(VP(header_buffer_size));
  lrme_enabled_ = Video<uint8_t>(VP(bLrmeEnabled)) != 0;
  second_engine_ = Video<uint8_t>(VP(second_engine)) != 0;
  default_slice_map_ = Video<uint8_t>(VP(default_slice_map)) != 0;
  large_all_intra_ = idr_period_ == 1 && (enc_.width > 4096 || enc_.height > 4096);
  slice_map_step_ = large_all_intra_ && enc_.height > 8192 ? 2 : 1;
  enc_.chroma_format_idc = sps.chroma_format_idc;
  enc_.separate_colour_plane_flag = sps.separate_colour_plane_flag;
  // Sixteen-pixel units of a picture coded in 32-pixel rows: always even.
  enc_.pic_width_in_mbs = ((sps.pic_width_in_luma_samples + 31) >> 4) & ~1u;
  enc_.pic_height_in_mbs = ((sps.pic_height_in_luma_samples + 31) >> 4) & ~1u;
  enc_.bit_depth = sps.bit_depth_luma_minus8 != 0 ? 10 : 8;
  maxPocLsb_ = 1u << std::min<uint32_t>(sps.log2_max_pic_order_cnt_lsb_minus4 + 4, 16);
  const uint32_t b_frames = Video<uint32_t>(VP(BFrames));
  gop_m_ = b_frames + 1;
  expected_frame_rate_ = Video<wire::CENDRO_FW_RC_PARAMS>(VP(rc)).ui32ExpectedFrameRate;
  // The client's long-term reference word is the period, in POC units, of the long-term picture.
  ltrPeriod_ = Video<uint32_t>(VP(long_term_ref));
  reference_sets_.Configure({.gop_m = gop_m_, .maxPocLsb = maxPocLsb_, .ltrPeriod = ltrPeriod_});
  poc_msb_ = last_poc_lsb_ = currentPoc_ = 0;
  CopyBuffersAndOptions();
}

void CHEVCController::CopyBuffersAndOptions() {
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  for (uint32_t k = 0; k < 2; ++k) temporary_[k] = Video<uint32_t>(VP(tmp_bitstream_addr) + 4 * k);
  temporary_size_ = Video<uint32_t>(VP(tmp_bitstream_size));
  nbr_info_ = Video<uint32_t>(VP(p_apsSrcNbrInfo));
  nbr_pixels_ = Video<uint32_t>(VP(p_apsSrcNbrPixels));
  row_buffer_ = Video<uint32_t>(VP(p_apsSrcNbrData));
  for (uint32_t k = 0; k < entropy_.size(); ++k) {
    entropy_[k] = Video<uint32_t>(VP(p_apsCavlc) + 4 * k);
    entropy_sizes_[k] = Video<uint32_t>(VP(p_apsCavlcSize) + 4 * k);
  }
  search_range_ = Video<uint16_t>(VP(search_range));
  global_motion_mode_ = lrme_enabled_ && search_range_ == 7;
  const uint8_t adaptive = Video<uint8_t>(VP(adaptive_weighted_prediction));
  adaptive_weights_ = (adaptive & 1) != 0;
  exact_offsets_ = (adaptive & 2) != 0;
  enc_.skip_mode = Video<uint16_t>(VP(skip_mode));
  pix_pck_ = Video<uint8_t>(VP(pix_pck));
  me_option_ = Video<uint8_t>(VP(me_option));
  source_option_ = Video<uint8_t>(VP(source_option));
  num_fp_cpu_cand_ = Video<uint32_t>(VP(numFPCPUCand));
  compressed_source_ = Video<uint8_t>(VP(compressed_source)) != 0;
  compressed_pictures_ = Video<uint8_t>(VP(compressed_pictures)) != 0;
  compressed_option_ = Video<uint8_t>(VP(compressed_option));
  stitching_task_ = Video<uint8_t>(VP(stitching_task)) != 0;
  fw_override_ = Video<uint8_t>(VP(bEnableFwOverride)) != 0;
  alternate_mode_ = Video<uint8_t>(VP(bAlternateMode)) != 0;
  use_cavlc_bits_ = Video<uint8_t>(VP(bUseCAVLCBits)) != 0;
  context_switch_in_frame_ = Video<uint8_t>(VP(bEnableContextSwitchInTheMiddleOfAFrame)) != 0;
  first_frame_ = true;
  CopyFwParamSettings();
  CopyMcpuSettings();
  for (uint32_t k = 0; k < wire::kPpsIds; ++k)
    enc_.pps_ids[k] = Video<uint32_t>(VP(pps_ids) + 4 * k);
  qp_bit_depth_offset_ = 6 * sps.bit_depth_luma_minus8;
  // The source's chroma format; 4 stands for the stream's own.
  source_chroma_format_ = Video<uint32_t>(VP(source_format)) >> 2 & 7;
  if (source_chroma_format_ == 4) source_chroma_format_ = sps.chroma_format_idc;
  static constexpr uint32_t kFormatCodes[4] = {20, 20, 18, 22};
  static constexpr uint32_t kNeighbourBytes[4] = {256, 512, 512, 768};
  if (source_chroma_format_ <= 3) {
    enc_.pixel_format_code =
        kFormatCodes[source_chroma_format_] + (Video<uint32_t>(VP(input_bitdepth)) != 8 ? 1 : 0);
    nbr_pixel_bytes_ = kNeighbourBytes[source_chroma_format_];
  }
  SizeNeighbourBuffers();
}

void CHEVCController::SizeNeighbourBuffers() {
  // One entry per 32-pixel column of every second coding-tree row but the last: 192 bytes of
  // neighbour information and the neighbour pixels of the source's chroma format.
  const uint32_t rows = ((enc_.height + 31) / 32 + 1) / 2;
  const uint32_t entries = (rows > 0 ? rows - 1 : 0) * ((enc_.width + 31) / 32);
  nbr_info_size_ = entries * 192;
  nbr_pixel_size_ = entries * nbr_pixel_bytes_;
}

uint32_t CHEVCController::WriteParameterSets() {
  HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  const bool sps_flag = sps.bFWCreatesHeader != 0, pps_flag = pps.bFWCreatesHeader != 0;
  if (sps_flag != pps_flag) return wire::kInvalidParameters;
  if (sps_flag) {
    header_bits_.restWriteBits(true);
    if (!HEVC_VPS(records_->vps, header_bits_).video_header_parameter_set_rbsp())
      return wire::kInvalidParameters;
    sps.sps_video_parameter_set_id = records_->vps.vps_video_parameter_set_id;
    const HEVC_RPS rps(records_->rps);
    if (!HEVC_SPS(sps, header_bits_).seq_parameter_set_rbsp(rps)) return wire::kInvalidParameters;
    const uint32_t ids = std::min<uint32_t>(Video<uint32_t>(VP(pps_count)), wire::kPpsIds);
    pps.pps_seq_parameter_set_id = sps.sps_seq_parameter_set_id;
    pps.pps_pic_parameter_set_id = Video<uint32_t>(VP(pps_ids));
    pps.pps_scaling_list_data_present_flag = 0;
    pps.header_len = 0;
    if (!HEVC_PPS(pps, header_bits_).pic_parameter_set_rbsp()) return wire::kInvalidParameters;
    for (uint32_t k = 1; k < ids; ++k) {
      pps.pps_pic_parameter_set_id = Video<uint32_t>(VP(pps_ids) + 4 * k);
      // Further PPSs carry lists only where the SPS lets them.
      pps.pps_scaling_list_data_present_flag = sps.scaling_list_enabled_flag;
      if (pps.pps_scaling_list_data_present_flag) GenerateScalingListDataPPS(pps.scaling);
      // A PPS that no longer fits the record's header area fails INIT as a small buffer would.
      if (!HEVC_PPS(pps, header_bits_).pic_parameter_set_rbsp()) return wire::kHeaderBufferTooSmall;
      CLogger::Print("pps 2 header_len bits = %d bytes = %d pps_pic_parameter_set_id = %d\n",
                     pps.header_len, pps.header_len / 8, pps.pps_pic_parameter_set_id);
    }
  }
  return CopyHeadersToHost();
}

uint32_t CHEVCController::CopyHeadersToHost() {
  const HevcParameterRecords& r = *records_;
  // The host's own headers are bounded by their records' areas before they are used.
  const uint32_t vps_bytes = std::min<uint32_t>(r.vps.header_len / 8, sizeof r.vps.header);
  const uint32_t sps_bytes = std::min<uint32_t>(r.sps.header_len / 8, sizeof r.sps.header);
  const uint32_t pps_bytes = std::min<uint32_t>(r.pps.header_len / 8, sizeof r.pps.header);
  const uint32_t needed = vps_bytes + sps_bytes + pps_bytes;
  if (header_buffer_size_ < needed) return wire::kHeaderBufferTooSmall;
  enc_.header_bits = 8 * needed;
  if (needed == 0) return wire::kDone;
  MappedMemory buffer(header_buffer_, needed);
  if (!buffer.mapped()) return wire::kInvalidParameters;
  std::byte* out = buffer.bytes().data();
  std::memcpy(out, r.vps.header, vps_bytes);
  std::memcpy(out + vps_bytes, r.sps.header, sps_bytes);
  std::memcpy(out + vps_bytes + sps_bytes, r.pps.header, pps_bytes);
  return wire::kDone;
}

void CHEVCController::CreateExtraHeaderWriter() {
  extra_header_bits_.reset();
  if (Video<uint32_t>(VP(firmware_headers)) != 1) return;
  extra_header_ = {};
  extra_header_bits_ = std::make_unique<WriteBits>(true);
}

void CHEVCController::BuildDefaultSliceMap() {
  const uint32_t rows = enc_.pic_height_in_mbs >= kTallPicture     ? 30
                        : enc_.pic_height_in_mbs >= kMediumPicture ? 20
                                                                   : 10;
  enc_.context_height_in_mb = 2 * rows;
  for (uint32_t i = 0; i < kSliceMapRows; ++i) slice_map_[i] = static_cast<uint8_t>(i / rows);
  CLogger::Print("default slice map: context_height_in_mb %d picHeightInMb %d\n",
                 enc_.context_height_in_mb, enc_.pic_height_in_mbs);
}

void CHEVCController::PrepareRegisterImages() {
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  sps_word_ = (sps.chroma_format_idc & 3) | uint32_t{sps.pcm_enabled_flag} << 17 |
              uint32_t{sps.strong_intra_smoothing_enabled_flag} << 28 | kSpsBlockSizeWord;
  const bool qp_modulation = Video<uint8_t>(VP(bEnableQPMod)) != 0;
  const uint32_t input_control = qp_modulation ? 1 : Video<uint8_t>(VP(bEnableMBInputCtrl));
  pps_word_ = (static_cast<uint32_t>(pps.pps_cb_qp_offset[0]) & 0x1F) |
              (static_cast<uint32_t>(pps.pps_cr_qp_offset[0]) & 0x1F) << 8 |
              uint32_t{pps.constrained_intra_pred_flag} << 16 |
              (pps.transform_skip_enabled_flag & 1u) << 17 | input_control << 18 |
              uint32_t{pps.range.chroma_qp_offset_list_enabled_flag} << 19 |
              (pps.diff_cu_qp_delta_depth & 3) << 20 |
              (pps.range.diff_cu_chroma_qp_offset_depth & 3) << 22 |
              uint32_t{pps.transquant_bypass_enabled_flag} << 24 |
              (pps.range.chroma_qp_offset_list_len_minus1 & 7) << 28 |
              uint32_t{pps.entropy_coding_sync_enabled_flag} << 31;
}

void CHEVCController::CopyFwParamSettings() {
  FwParamSettings& f = fw_settings_;
  for (uint32_t k = 0; k < f.motion_lambdas.size(); ++k)
    f.motion_lambdas[k] = Video<uint32_t>(VP(cost_words) + 4 * k);
  f.rounding_mode = Video<uint32_t>(VP(roundingOffsetMode)) & 0xFFFF;
  f.sao_enable = Video<uint32_t>(VP(sao_enb_config));
  f.sao_luma_offset = Video<uint32_t>(VP(sao_rdd_off_offset_luma));
  f.sao_chroma_offset = Video<uint32_t>(VP(sao_rdd_off_offset_chroma));
  f.sao_offset_config = Video<uint32_t>(VP(sao_eo_bo_offset_config));
  for (uint32_t k = 0; k < f.sao_override.size(); ++k)
    f.sao_override[k] = Video<uint32_t>(VP(sao_override) + 4 * k);
  f.visible_offx = Video<uint32_t>(VP(visible_offx));
  f.visible_offy = Video<uint32_t>(VP(visible_offy));
  f.visible_width = Video<uint32_t>(VP(visible_width));
  f.visible_height = Video<uint32_t>(VP(visible_height));
  f.input_bit_depth = Video<uint32_t>(VP(input_bitdepth));
  f.client_option = Video<uint8_t>(VP(kept_byte));
  f.lambda_modulation = Video<uint8_t>(VP(bEnableLamdaMod)) != 0;
  f.disable_intra = Video<uint8_t>(VP(disable_intra_mode)) != 0;
  f.no_bipred = Video<uint8_t>(VP(no_bipred)) != 0;
}

}  // namespace cendro
