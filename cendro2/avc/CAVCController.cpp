/*
 * Runs the INIT of an H.264 client and holds the small decisions that depend on its parameters.
 * Init hands the request to RunInit, and ProcessInit carries it out on a record whose status field
 * takes the outcome. Defaults are written before the parameters are read, so whatever the client
 * does not set keeps a known value. The flat-area and cropping helpers derive their state from the
 * picture size, chroma format and rate already held in enc_ and sps_, which must therefore be
 * filled first.
 */
#include "cendro2/avc/CAVCController.h"

#include <cstring>

#include "cendro2/wire/avc_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr uint32_t kEnableBoth = wire::avc::unit_config::kModeEnableBoth;

/// Chroma: 1.0, 1.5, 2.0 and 3.0 samples a pixel for 4:0:0, 4:2:0, 4:2:2 and 4:4:4.
double SamplesPerPixel(uint32_t chroma_format_idc) {
  switch (chroma_format_idc) {
    case 0:
      return 1.0;
    case 1:
      return 1.5;
    case 2:
      return 2.0;
    // Takes 3 and also anything above it, so the result is never zero and can be used in a
    // divisor.
    default:
      return 3.0;
  }
}

}  // namespace

CAVCController::CAVCController(const char* name, CObject* parent, int priority, bool verbose)
    : CCENDROCommonController(name, parent, priority, kStackSize, verbose, 0, 1) {
  enc_.codec_type = wire::kCodecH264;
}

// The members may still be null when INIT never got as far as creating them; deleting null does
// nothing. The work block is raw memory released with operator delete, so no destructor runs for
// its contents.
CAVCController::~CAVCController() {
  delete dpb_pipe_;
  dpb_pipe_ = nullptr;
  delete dpb_lowres_;
  dpb_lowres_ = nullptr;
  operator delete(work_block_);
  work_block_ = nullptr;
}

// The codec argument is ignored, since this class handles one codec. With a negative mode the
// return value is 0 whatever RunInit answered, so such a caller has to look at `result`.
int CAVCController::Init(uint32_t, const sCCendroInitCmdInternalParams& parameters, int mode,
                         uint32_t& result) {
  const int posted = RunInit(parameters, mode, result);
  return mode < 0 ? 0 : posted;
}

// Returns 0 even for refused parameters: the verdict travels in the record's status, and ready_
// becomes true only when that is kDone.
int CAVCController::ProcessInit(void* argument) {
  auto& record = *static_cast<InitRecord*>(argument);
  SetDefaultParameters();
  // Borrowed for the length of this call only; it is reset at the end because the record belongs
  // to the caller.
  init_ = &record;
  ready_ = false;
  record.status = static_cast<uint32_t>(InitEncodingParameters(&record));
  ready_ = record.status == wire::kDone;
  // With a direct start, mcpu_ keeps the value it had before.
  if (!record.mcpu_direct_start) mcpu_ = record.mcpu;
  // Runs for a refused INIT too, so the log then shows the parameters as far as they were taken.
  if (enc_.verbose != 0) DebugInit();
  init_ = nullptr;
  return 0;
}

void CAVCController::SetDefaultParameters() {
  // Takes effect once per object: a second INIT starts from the values the first one left, not
  // from these defaults.
  if (defaults_set_) return;
  ClearEncodingParameters(wire::kCodecH264);
  // While this stays off, IsDataRateLimitMode answers false whatever limit is set.
  enc_.rate_control_flag = CENDRO_RC_OFF;
  enc_.skip_coeff_cancel = 0xFFFF;
  enc_.after_search_range = 0xFFFF;
  // The smallest value H.264 allows, that of log2_max_frame_num_minus4 = 0: 2^(0+4) = 16.
  enc_.MaxFrameNum = 16;
  enc_.per_mb_luma_variance_second = true;
  enc_.source_chroma = true;
  for (auto& table : mode_tables_) {
    for (auto& record : table) record.fill(kEnableBoth);
  }
  for (auto& record : qp_costs_) record.fill(kEnableBoth);
  for (auto& record : global_modes_) record.fill(kEnableBoth);
  for (auto& record : qp_enables_) record.fill(kEnableBoth);
  enc_.static_area.mode_word = 0;
  enc_.static_area.stage_word = 3;
  data_rate_limit_ = 0;
  snr_mode_off_ = 0;
  defaults_set_ = true;
}

bool CAVCController::IsDataRateLimitMode() {
  if (enc_.rate_control_flag == CENDRO_RC_OFF || enc_.cavlc_in_pipe) return false;
  return data_rate_limit_ != 0;
}

// Picks the threshold and limits from the bits spent per sample. For 120x68 macroblocks of 4:2:0
// at 30 frames and 12,000,000 bits a second, bpp is 12,000,000 / (1.5 * 2,088,960 * 30), about
// 0.128. That falls in the middle band: threshold about 12.2, limits 14 and 17.
void CAVCController::InitFlatMbLowQPParams(const wire::CENDRO_FW_RC_PARAMS& rc) {
  FlatAreaState& flat = enc_.flat_area;
  flat.avgQpDevThreshold = 51.0f;
  flat.low_limit = 0;
  flat.high_limit = 0;
  if (enc_.bFlatAreaLowQpEn) {
    const double pixels = (enc_.pic_width_in_mbs * 16.0) * (enc_.pic_height_in_mbs * 16.0);
    const double denominator =
        SamplesPerPixel(enc_.chroma_format_idc) * pixels * rc.ui32ExpectedFrameRate;
    // A zero frame rate or picture size gives 0 instead of a division by zero, and so lands in the
    // lowest band.
    const double bpp = denominator > 0 ? rc.bitrate / denominator : 0.0;
    CLogger::Log("bpp=%.4f, bitrate=%d, framerate=%d,", bpp, rc.bitrate, rc.ui32ExpectedFrameRate);
    if (bpp < 0.11) {
      flat.avgQpDevThreshold = 6.0f;
      flat.low_limit = 16;
      flat.high_limit = 19;
      // Below 0.11 the switch itself is turned off, though the threshold and limits just chosen
      // stay set.
      enc_.bFlatAreaLowQpEn = false;
    } else if (bpp < 0.15) {
      // Rises linearly from 10.8 at 0.11 towards 14.0 at 0.15; the neighbouring bands hold fixed
      // values, so the threshold steps at both ends.
      flat.avgQpDevThreshold = static_cast<float>((bpp - 0.11) / 0.04 * 3.2 + 10.8);
      flat.low_limit = 14;
      flat.high_limit = 17;
    } else {
      flat.avgQpDevThreshold = 16.0f;
      flat.low_limit = 13;
      flat.high_limit = 16;
    }
  }
  flat.FlatAreasDeltaQP = 0;
  flat.MaxSSDYForFlatAreas = 0;
  flat.BaseMaxSSDYForFlatAreas = 0;
  flat.FlatMBBits = 0;
  flat.cavlc_bits = 0;
  flat.decFlatAreasDeltaQP = 0;
  flat.last_delta_qps = {};
  // Clears just the slot selected by the current pass index, zero or non-zero; the other slot
  // keeps its count.
  flat.FlatMBCount[enc_.lookAheadPassRcIndex != 0] = 0;
}

void CAVCController::GetPicCropInfoFlag() {
  // The full coded size stands as the answer for every early return below.
  enc_.visible_width_in_mbs = enc_.pic_width_in_mbs;
  enc_.visible_height_in_mbs = enc_.pic_height_in_mbs;
  enc_.crop_info_flag = 0;
  enc_.crop_partial_mask = 0;
  const H264CropParams& crop = sps_.CropParams;
  const uint32_t format = enc_.chroma_format_idc;
  if (crop.frame_cropping_flag == 0 || format == 0 || format > 3 ||
      sps_.separate_colour_plane_flag == 1)
    return;
  // The added 15 makes the later shift by 4 round up, so a partly visible macroblock still counts
  // as visible.
  const uint32_t w = enc_.pic_width_in_mbs * 16 + 15, h = enc_.pic_height_in_mbs * 16 + 15;
  const uint32_t r = crop.offsets.right, b = crop.offsets.bottom;
  // Crop offsets count chroma units, so a step is two luma samples in each direction where chroma
  // is subsampled.
  const uint32_t unit_x = format == 3 ? 1 : 2, unit_y = format == 1 ? 2 : 1;
  enc_.visible_width_in_mbs = (w - unit_x * r) >> 4;
  enc_.visible_height_in_mbs = (h - unit_y * b) >> 4;
  const uint32_t mask_x = unit_x == 1 ? 16 : 8, mask_y = unit_y == 1 ? 16 : 8;
  // Bit 0 marks a right edge and bit 1 a bottom edge that cuts through a macroblock. In 4:2:0 with
  // 68 rows, a bottom offset of 4 removes 8 lines: (1103 - 8) >> 4 is still 68 and bit 1 is set.
  // An offset of 8 removes a whole row, giving 67 with the bit clear.
  enc_.crop_partial_mask = (r % mask_x != 0 ? 1u : 0u) | (b % mask_y != 0 ? 2u : 0u);
  enc_.crop_info_flag = 1;
}

// Only reads state. Each section has its own verbose bit, so several can print in one INIT.
void CAVCController::DebugInit() const {
  if ((enc_.verbose & CENDRO_VERBOSE_INIT_PARAMS) != 0) {
    CLogger::Log("----CENDRO_VERBOSE_INIT_PARAMS----\n");
    CLogger::Log("width: %d, height: %d, number of slices: %d\n", enc_.width, enc_.height,
                 enc_.num_slices);
    CLogger::Log("rate control flag: %d(0: CENDRO_RC_OFF, 1: CENDRO_RC_ON, 2: CENDRO_RC_FIXQP)\n",
                 enc_.rate_control_flag);
    CLogger::Log("skip mode: %d, DCT coefficient cancellation mode: %d, search range: %d\n",
                 enc_.skip_mode, enc_.coeff_cancel_mode, enc_.search_range[0]);
    CLogger::Log("Disable all intra modes in intra slices: %d\n", disable_intra_in_intra_slices_);
  }
  if ((enc_.verbose & CENDRO_VERBOSE_BUFFERS) != 0) {
    CLogger::Log("----CENDRO_VERBOSE_BUFFERS----\n");
    for (unsigned i = 0; i < wire::kCodedBuffers; ++i) {
      CLogger::Log("p_apsCoded[%d]:%08x\n", i, enc_.p_apsCoded[i]);
      CLogger::Log("p_apsCodedSize[%d]:%08x\n", i, enc_.p_apsCodedSize[i]);
      CLogger::Log("p_apscoded_dataHeader[%d]:%08x\n", i, enc_.p_apscoded_dataHeader[i]);
    }
    for (unsigned pass = 0; pass < CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES; ++pass) {
      for (unsigned i = 0; i < CENDROVIDEOENCODER_MaxDpbSize; ++i)
        CLogger::Log("p_apsReconPictures[%d][%d]:%08x\n", pass, i,
                     enc_.p_apsReconPictures[pass][i]);
    }
    for (unsigned i = 0; i < wire::kEntropyBufferWords; ++i)
      CLogger::Log("p_apsCavlc[%d]:%08x\n", i, enc_.p_apsCavlc[i]);
    // Logs the first entry alone of each of these three arrays.
    CLogger::Log("p_apsSrcNbrInfo:%08x\n", enc_.p_apsSrcNbrInfo[0]);
    CLogger::Log("p_apsSrcNbrPixels:%08x\n", enc_.p_apsSrcNbrPixels[0]);
    CLogger::Log("p_apsSrcNbrData:%08x\n", enc_.p_apsSrcNbrData[0]);
  }
  if ((enc_.verbose & CENDRO_VERBOSE_SPS_PPS) != 0) {
    CLogger::Log("----CENDRO_VERBOSE_SPS_PPS----\n");
    CLogger::Log("SPSparams.profile_idc %d\n", sps_.profile_idc);
    CLogger::Log("SPSparams.level_idc %d\n", sps_.level_idc);
    CLogger::Log("SPSparams.chroma_format_idc %d\n", sps_.chroma_format_idc);
    CLogger::Log("SPSparams.bit_depth_luma_minus8 %d\n", sps_.bit_depth_luma_minus8);
    CLogger::Log("SPSparams.bit_depth_chroma_minus8 %d\n", sps_.bit_depth_chroma_minus8);
    CLogger::Log("SPSparams.log2_max_frame_num_minus4 %d\n", sps_.log2_max_frame_num_minus4);
    CLogger::Log("SPSparams.pic_order_cnt_type %d\n", sps_.pic_order_cnt_type);
    CLogger::Log("SPSparams.max_num_ref_frames %d\n", sps_.max_num_ref_frames);
    CLogger::Log("SPSparams.pic_width_in_mbs_minus1 %d\n", sps_.pic_width_in_mbs_minus1);
    CLogger::Log("SPSparams.pic_height_in_map_units_minus1 %d\n",
                 sps_.pic_height_in_map_units_minus1);
    CLogger::Log("SPSparams.frame_mbs_only_flag %d\n", sps_.frame_mbs_only_flag);
    CLogger::Log("SPSparams.direct_8x8_inference_flag %d\n", sps_.direct_8x8_inference_flag);
    CLogger::Log("SPSparams.VUI.vui_parameters_present_flag %d\n",
                 sps_.VUI.vui_parameters_present_flag);
    CLogger::Log("CropParams.frame_cropping_flag %d\n", sps_.CropParams.frame_cropping_flag);
    CLogger::Log("PPSParams.pic_parameter_set_id %d\n", pps_.pic_parameter_set_id);
    CLogger::Log("PPSParams.entropy_coding_mode_flag %d\n", pps_.entropy_coding_mode_flag);
    CLogger::Log("PPSParams.pic_init_qp_minus26 %d\n", pps_.pic_init_qp_minus26);
    CLogger::Log("PPSParams.transform_8x8_mode_flag %d\n", pps_.transform_8x8_mode_flag);
    CLogger::Log("SPS header length:%d", sps_bits_);
    CLogger::Log("PPS header length:%d", pps_bits_);
  }
}

}  // namespace cendro
