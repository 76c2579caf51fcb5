// INIT of an H.264 client: the video parameters are copied out of host memory once, checked, and
// turned into the controller's working state, its rate control, frame-type decision and picture
// buffers, the parameter-set image in the host's header buffer, and the coding tables.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/avc/CAVCController.h"
#include "cendro2/bitstream/h264_parameter_sets.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

using wire::CENDRO_VIDEO_PARAMS;
// Byte offset of a client field. It is passed to Video<T>() or added to init_->video, so an array
// element is reached by adding its own byte distance.
#define VP(field) offsetof(CENDRO_VIDEO_PARAMS, field)

// Compared with a strict greater-than, so a picture exactly 4096 samples wide or high does not
// count as large.
constexpr uint32_t kLargeDimension = 4096;
// In macroblocks of 16 luma samples. The test is strict: 11 macroblocks (176 samples) is not wide,
// 12 is.
constexpr uint32_t kWidePictureMbs = 11;
/// Option bits of EnableSelStatsFlags that each set an encoder-CPU option byte.
constexpr unsigned kOptionBits[] = {0, 1, 2, 3, 4, 5, 27};

}  // namespace

// The steps depend on their order. CopyVideoParameters fills the sps_, pps_ and enc_ fields that
// the later steps read, CheckQpModulation sizes the static-area map that InitStaticArea then uses,
// and CreateRateControl needs the cqp taken earlier. The first failing status is returned at once,
// and the state set up to that point stays in place.
int CAVCController::InitEncodingParameters(void* argument) {
  const auto& record = *static_cast<InitRecord*>(argument);
  if (record.video == nullptr) {
    CLogger::Log("NULL video context!!!\n");
    return wire::kInvalidParameters;
  }
  enc_.codec_type = wire::kCodecH264;
  enc_.encoder_id = record.encoder_id;
  enc_.mcpu_direct_start = record.mcpu_direct_start;
  enc_.mcpu_enable = record.mcpu_enable;
  if (const uint32_t status = CopyVideoParameters(); status != wire::kDone) return status;
  if (const uint32_t status = CheckQpModulation(); status != wire::kDone) return status;
  InitStaticArea();
  CopyBuffers();
  if (const uint32_t status = CreateRateControl(); status != wire::kDone) return status;
  InitFlatMbLowQPParams(Video<wire::CENDRO_FW_RC_PARAMS>(VP(rc)));
  // Only the exact value 1 turns this on; other non-zero values leave it off.
  enc_.firmware_cavlc_headers = Video<uint32_t>(VP(firmware_headers)) == 1;
  if (enc_.firmware_cavlc_headers) {
    enc_.cavlc_headers = {};
    cavlc_bits_.restWriteBits(true);
  }
  CreateFrameTypeAndDpbs();
  // CreateFrameTypeAndDpbs returns nothing, so a null picture buffer is how its failure shows.
  // With rate control off it builds no buffers, and null pointers are then expected.
  if (enc_.rate_control_flag != CENDRO_RC_OFF && (dpb_pipe_ == nullptr || dpb_lowres_ == nullptr))
    return wire::kInvalidParameters;
  // Allocated only when there is none yet, so a repeated INIT on the same object keeps its block.
  // The block begins with this controller's own address.
  if (work_block_ == nullptr) {
    work_block_ = operator new(16);
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    std::memcpy(work_block_, &self, sizeof self);
  }
  enc_.hw_id = registers().read32(wire::pipe_control::kHardwareId);
  if (const uint32_t status = WriteParameterSets(); status != wire::kDone) return status;
  GetPicCropInfoFlag();
  PrepareTranscoderWords();
  // Bit 0 of skip_mode is for luma and bit 1 for chroma: a value of 2 gives luma 0 and chroma 1.
  enc_.skip_mode_luma = enc_.skip_mode & 1;
  enc_.skip_mode_chroma = (enc_.skip_mode >> 1) & 1;
  InitCoeffCancelCostRegs();
  SetRoundingOffsetRegs(enc_.rounding_mode, false);
  InitScalingListRegs();
  if (enc_.eStaticAreasLowQpSel != 0) enc_.static_area.accumulator = 0;
  StartStaticAreaTask();
  InitModeTables();
  return wire::kDone;
}

uint32_t CAVCController::CopyVideoParameters() {
  TakeVideoParameters();
  lookahead_depth_ = Video<uint32_t>(VP(lookaheadDepth));
  // The lengths are those of the destination members, so sps_ and pps_ must keep the same layout
  // as the client's structures. The checks below and all later steps work on these copies.
  std::memcpy(&sps_, init_->video + VP(codec.avc.SPSparams), sizeof sps_);
  std::memcpy(&pps_, init_->video + VP(codec.avc.PPSParams), sizeof pps_);
  enc_.cqp = enc_.init_qp[1];
  enc_.skip_mode = Video<uint16_t>(VP(skip_mode));
  enc_.skip_coeff_cancel = Video<uint16_t>(VP(skip_coeff_cancel));
  enc_.coeff_cancel_mode = Video<uint16_t>(VP(qcoeff_cancel));
  enc_.rounding_mode = Video<uint16_t>(VP(roundingOffsetMode));
  enc_.search_range = {Video<uint16_t>(VP(search_range)), Video<uint16_t>(VP(search_range))};
  enc_.mode_8x8_transform = Video<uint32_t>(VP(mode_8x8_transform));
  controller_word_ = Video<uint32_t>(VP(controller_word));
  std::memcpy(option_bytes_, init_->video + VP(bEnableFwOverride), sizeof option_bytes_);
  // Each listed bit becomes a separate 0 or 1 at its position in kOptionBits, not at its bit
  // number. For example, 0x08000001 sets mcpu_options[0] and, through bit 27, mcpu_options[6].
  const uint32_t options = Video<uint32_t>(VP(EnableSelStatsFlags));
  for (unsigned i = 0; i < std::size(kOptionBits); ++i)
    enc_.mcpu_options[i] = (options >> kOptionBits[i]) & 1;
  // Bit 4 wins when a client sets both: 0x30 ends as option 4 on and option 5 off.
  if (enc_.mcpu_options[4] != 0) enc_.mcpu_options[5] = 0;  // Bits 4 and 5 exclude each other.
  disable_skip_mode_ = Video<uint8_t>(VP(disable_skip_mode));
  disable_intra_mode_ = Video<uint8_t>(VP(disable_intra_mode));
  disable_intra_in_intra_slices_ = Video<uint8_t>(VP(enable_IPCM_in_IntraSlice));
  mcpu_feature_bytes_[0] = Video<uint8_t>(VP(mcpu_feature_bit18));
  mcpu_feature_bytes_[1] = Video<uint8_t>(VP(bSkipThrdEn));
  mcpu_feature_bytes_[2] = Video<uint8_t>(VP(bEnableLamdaMod));
  mcpu_feature_bytes_[3] = Video<uint8_t>(VP(variance_modulation));
  pix_pck_ = Video<uint8_t>(VP(pix_pck));
  enc_.low_res_me_enable = Video<uint8_t>(VP(bLrmeEnabled)) != 0;
  enc_.second_fetch_enable = Video<uint8_t>(VP(second_engine)) != 0;
  mcpu_start_option_ = Video<uint8_t>(VP(mcpu_start_option));
  enc_.src_layout_option = Video<uint8_t>(VP(compressed_source)) != 0;
  enc_.ref_layout_option = Video<uint8_t>(VP(compressed_pictures)) != 0;
  recon_option_ = Video<uint8_t>(VP(compressed_option));
  source_option_ = Video<uint8_t>(VP(source_option));
  for (unsigned i = 0; i < enc_.pps_ids.size(); ++i)
    enc_.pps_ids[i] = Video<uint32_t>(VP(pps_ids) + 4 * i);
  TakeQpModulation();
  enc_.mb_fw_data_enable = Video<uint8_t>(VP(mb_fw_data_enable)) != 0;
  cost_table_option_ = Video<uint8_t>(VP(bAlternateMode));
  enc_.cavlc_in_pipe = Video<uint8_t>(VP(bUseCAVLCBits)) != 0;
  enc_.bLowerQP4MbEn = Video<uint8_t>(VP(bLowerQP4MbEn)) != 0;
  for (unsigned i = 0; i < cost_words_.size(); ++i)
    cost_words_[i] = Video<uint32_t>(VP(cost_words) + 4 * i);
  std::memcpy(tuning_block_.data(), init_->video + VP(tuning_block), tuning_block_.size());
  // Zero means the client gave no limit, and mode_table_enable keeps its value. Otherwise 16
  // switches it on and 17 switches it off.
  if (const uint32_t limit = Video<uint32_t>(VP(MaxMvsPer2Mb)); limit != 0)
    enc_.mode_table_enable = limit < 17;

  // Unchecked, these would index tables or divide by zero further on.
  if (!IsSupported(sps_) || !IsSupported(pps_) || sps_.frame_mbs_only_flag == 0 ||
      sps_.pic_width_in_mbs_minus1 >= 512 || sps_.pic_height_in_map_units_minus1 >= 256 ||
      sps_.log2_max_frame_num_minus4 > 12 || sps_.chroma_format_idc > 3)
    return wire::kInvalidParameters;
  // The picture buffers' planes are sized from the client's picture: with no rows or no columns
  // each reconstruction's chroma would lie over its luma.
  if (enc_.width == 0 || enc_.height == 0) {
    // This tests the picture size held in enc_, which is separate from the macroblock counts in
    // the sequence parameter set checked just above.
    CLogger::Log("CAVCController: a picture of %u x %u luma samples has no macroblock\n",
                 enc_.width, enc_.height);
    return wire::kInvalidParameters;
  }
  enc_.chroma_format_idc = sps_.chroma_format_idc;
  enc_.separate_colour_plane_flag = sps_.separate_colour_plane_flag;
  // The exponent was limited to 12 + 4 above, so the result runs from 16 to 65536 and the shift
  // cannot overflow.
  enc_.MaxFrameNum = 1u << (sps_.log2_max_frame_num_minus4 + 4);
  enc_.pic_width_in_mbs = sps_.pic_width_in_mbs_minus1 + 1;
  // Map units equal macroblock rows only for frame-only streams, which is why frame_mbs_only_flag
  // of zero was refused above. The checks also cap the picture at 512 by 256 macroblocks.
  enc_.pic_height_in_mbs = sps_.pic_height_in_map_units_minus1 + 1;
  enc_.wide_picture = enc_.pic_width_in_mbs > kWidePictureMbs;
  // Size alone is not enough: the mode also needs an IDR period of 1.
  enc_.large_picture_mode =
      idr_period_ == 1 && (enc_.width > kLargeDimension || enc_.height > kLargeDimension);
  // Luma alone decides; the chroma bit depth is not consulted here.
  enc_.bit_depth = sps_.bit_depth_luma_minus8 != 0 ? 10 : 8;
  enc_.frame_drop = false;
  // 4:2:2 starts from 18, 4:4:4 from 22, and both monochrome and 4:2:0 from 20. Ten-bit video adds
  // one, so 4:2:0 at ten bits gives 21.
  const uint32_t base_format = enc_.chroma_format_idc == 2   ? 18
                               : enc_.chroma_format_idc == 3 ? 22
                                                             : 20;
  enc_.pixel_format_code = base_format + (enc_.bit_depth == 10 ? 1 : 0);
  return wire::kDone;
}

uint32_t CAVCController::CheckQpModulation() {
  const uint8_t perceptual = TakeFlatAreas();
  // Logged before the checks, so a refused combination can still be read in the log.
  Print("eStaticAreasLowQpSel %d bLowerQP4MbEn %d bFlatAreaLowQpEn %d\n", enc_.eStaticAreasLowQpSel,
        enc_.bLowerQP4MbEn, enc_.bFlatAreaLowQpEn);
  Print(
      "bPerceptualQualityOptimization %d bExtremeLumaQPModEn %d skip_mode %d "
      "skip_coeff_cancel %d\n",
      perceptual, enc_.bExtremeLumaQPModEn, enc_.skip_mode, enc_.skip_coeff_cancel);
  if (!FlatAreasRunnable()) return wire::kInvalidParameters;
  // With the selector at zero the remaining checks do not apply, and QP modulation need not be
  // enabled. Non-zero selectors must lie in 1 to 3.
  if (enc_.eStaticAreasLowQpSel == 0) return wire::kDone;
  if (!enc_.qp_modulation_enable || enc_.eStaticAreasLowQpSel > 3) return wire::kInvalidParameters;
  StaticAreaState& area = enc_.static_area;
  area.half_resolution = enc_.bLowerQP4MbEn;
  // Halving rounds up so that an odd last column or row keeps an entry: 120 by 68 macroblocks
  // become 60 by 34, and 45 rows become 23.
  area.map_width = area.half_resolution ? (enc_.pic_width_in_mbs + 1) / 2 : enc_.pic_width_in_mbs;
  area.map_height =
      area.half_resolution ? (enc_.pic_height_in_mbs + 1) / 2 : enc_.pic_height_in_mbs;
  // Rows are stored in whole groups of 32 columns, so the limits apply to the padded width. A
  // 60-column map counts as 64, and with 34 rows it takes 2176 entries.
  const uint32_t rounded = base::AlignUp(area.map_width, 32u);
  if (rounded > kStaticMapMaxColumns || rounded * area.map_height > kStaticMapMaxEntries)
    return wire::kInvalidParameters;
  const auto rc = Video<wire::CENDRO_FW_RC_PARAMS>(VP(rc));
  const uint32_t v = rc.ui32AverageNonDroppableFrameRate, f = rc.ui32ExpectedFrameRate;
  // Applies when the non-droppable rate is below the expected rate and the selector is not 3.
  // Rates of 60 and 30 give ratio 2 and period code 2; 60 and 15 give ratio 4 and code 3; 60 and
  // 20 give ratio 3, which is marked irregular and also gets code 3. A v of zero passes this test,
  // so the division has to cope with it.
  if (enc_.eStaticAreasLowQpSel != 3 && v < f) {
    area.active = true;
    area.ratio = base::DivideOrZero(f, v);
    area.irregular_ratio = area.ratio != 2 && area.ratio != 4;
    area.period_code = area.ratio == 2 ? 2 : 3;
  }
  return wire::kDone;
}

// Must follow CheckQpModulation, which sets map_width. Words per row round up, so 60 columns need
// 2 words, matching the padding used in the limit check. The frame window starts again from empty.
void CAVCController::InitStaticArea() {
  StaticAreaState& area = enc_.static_area;
  const uint32_t words = (area.map_width + 31) / 32;
  area.words_per_row = {words, words, words};
  window_frames_ = 0;
  task_window_full_ = false;
}

void CAVCController::CopyBuffers() {
  for (unsigned pass = 0; pass < CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES; ++pass) {
    // Each pass is kDpbSlots slots apart in the client's array, though only the first
    // CENDROVIDEOENCODER_MaxDpbSize are read. The value taken is the 32-bit word at the start of
    // each slot.
    for (unsigned i = 0; i < CENDROVIDEOENCODER_MaxDpbSize; ++i)
      enc_.p_apsReconPictures[pass][i] =
          Video<uint32_t>(VP(reference_slots) + pass * sizeof(ReferenceBuffers::Slot) * kDpbSlots +
                          i * sizeof(ReferenceBuffers::Slot));
  }
  for (unsigned i = 0; i < wire::kEntropyBufferWords; ++i) {
    enc_.p_apsCavlc[i] = Video<uint32_t>(VP(p_apsCavlc) + 4 * i);
    enc_.p_apsCavlcSize[i] = Video<uint32_t>(VP(p_apsCavlcSize) + 4 * i);
  }
  const uint32_t info = Video<uint32_t>(VP(p_apsSrcNbrInfo));
  const uint32_t pixels = Video<uint32_t>(VP(p_apsSrcNbrPixels));
  const uint32_t data = Video<uint32_t>(VP(p_apsSrcNbrData));
  // The client supplies one buffer of each kind, and both entries of each pair refer to it.
  enc_.p_apsSrcNbrInfo[0] = enc_.p_apsSrcNbrInfo[1] = info;
  enc_.p_apsSrcNbrPixels[0] = enc_.p_apsSrcNbrPixels[1] = pixels;
  enc_.p_apsSrcNbrData[0] = enc_.p_apsSrcNbrData[1] = data;
  // The two words are read only when the feature is on; otherwise mb_fw_data keeps what it held.
  if (enc_.mb_fw_data_enable) {
    enc_.mb_fw_data[0] = Video<uint32_t>(VP(mb_fw_data));
    enc_.mb_fw_data[1] = Video<uint32_t>(VP(mb_fw_data) + 4);
  }
}

uint32_t CAVCController::CreateRateControl() {
  enc_.qp_modulation_step = 0;
  // Off is a valid choice that succeeds without creating a rate control, while any value other
  // than on, fixed QP or off is refused.
  if (enc_.rate_control_flag != CENDRO_RC_ON && enc_.rate_control_flag != CENDRO_RC_FIXQP)
    return enc_.rate_control_flag == CENDRO_RC_OFF ? wire::kDone : wire::kInvalidParameters;
  CreateRateControlTask(/*verbose=*/false);
  sCRCInitParams parameters = RateControlParamsOf(init_->video);
  // Replaces the value derived from the client block with the one CopyVideoParameters took from
  // init_qp[1].
  parameters.cqp = enc_.cqp;
  // The data rate limit survives only if at least one of the three reference counts is non-zero;
  // with 0, 0 and 0 it is turned off even if the client asked for it.
  parameters.dataRateLimitEnable =
      parameters.refCountP + parameters.refCountB + parameters.refCountL1 != 0 &&
      parameters.dataRateLimitEnable;
  CLogger::Log("laDebug: cqp %d lookaheadDepth %d enableStaticAreasLowQP %d\n", enc_.cqp,
               lookahead_depth_, enc_.eStaticAreasLowQpSel != 0);
  rate_control_->Init(parameters);
  return wire::kDone;
}

// The frame-type decision is created in every mode, the two picture buffers only when rate control
// is not off. Failure is reported by leaving a null pointer, which InitEncodingParameters checks.
void CAVCController::CreateFrameTypeAndDpbs() {
  CreateFrameType(FrameTypeParamsOf(init_->video));
  if (enc_.rate_control_flag == CENDRO_RC_OFF) return;
  const ReferenceBuffers buffers = ReferenceBuffersOf(init_->video);
  const DpbFormat format = DpbFormatOf(enc_.low_res_me_enable, enc_.ref_layout_option);
  const uint32_t references = sps_.max_num_ref_frames;
  for (H264VideoEncoderDPB** dpb : {&dpb_pipe_, &dpb_lowres_}) {
    // A buffer from an earlier INIT is kept as it is and is not given the new references.
    if (*dpb != nullptr) continue;
    *dpb = new H264VideoEncoderDPB(format, sps_.profile_idc, sps_.level_idc, Trace());
    // A refusal leaves a buffer that must not encode: INIT fails with the parameters.
    if (!ProvideReferences(**dpb, references, buffers, lookahead_depth_)) {
      // The pointer must end up null, both to signal the failure and to avoid leaving it on freed
      // memory. If the first buffer is refused, the second is not attempted.
      delete *dpb;
      *dpb = nullptr;
      return;
    }
  }
}

uint32_t CAVCController::WriteParameterSets() {
  const bool sps_flag = sps_.bFWCreatesHeader != 0, pps_flag = pps_.bFWCreatesHeader != 0;
  // The two sets are written together or not at all, so a client that asks for just one is
  // refused.
  if (sps_flag != pps_flag) return wire::kInvalidParameters;
  sps_bits_ = pps_bits_ = 0;
  if (sps_flag) {
    header_bits_.restWriteBits(true);
    // The sequence set comes first because writing the picture set takes it as input.
    SPS sequence(sps_, header_bits_);
    if (!sequence.seq_parameter_set_rbsp()) return wire::kInvalidParameters;
    if (!PPS(pps_, header_bits_).pic_parameter_set_rbsp(sequence)) return wire::kInvalidParameters;
    // The lengths are in bits and are read only after both writers have succeeded.
    sps_bits_ = sps_.header_len;
    pps_bits_ = pps_.header_len;
  }
  enc_.header_bits = sps_bits_ + pps_bits_;
  const uint32_t sps_bytes = sps_bits_ / 8, pps_bytes = pps_bits_ / 8;
  const uint32_t needed = sps_bytes + pps_bytes;
  const uint32_t capacity = Video<uint32_t>(VP(header_buffer_size));
  // The combined bits divided by 8 are never less than the two byte counts added together, so
  // passing this check also guarantees room for both copies.
  if (capacity < enc_.header_bits / 8) return wire::kHeaderBufferTooSmall;
  // Nothing to write, as when the client creates its own headers: the host buffer is not mapped
  // and sps_pps_in_stream is not set.
  if (needed == 0) return wire::kDone;
  MappedMemory buffer(Video<uint32_t>(VP(header_buffer)), needed);
  if (!buffer.mapped()) return wire::kInvalidParameters;
  std::memcpy(buffer.bytes().data(), sps_.header, sps_bytes);
  // The picture set follows the sequence set with no gap: lengths of 200 and 64 bits put it at
  // byte 25 and fill 33 bytes.
  std::memcpy(buffer.bytes().data() + sps_bytes, pps_.header, pps_bytes);
  enc_.sps_pps_in_stream = true;
  return wire::kDone;
}

void CAVCController::PrepareTranscoderWords() {
  // Width sits in the low half and height in the high half, nine bits each: 120 by 68 macroblocks
  // give 0x00440078.
  const uint32_t size_word = (enc_.pic_width_in_mbs & 0x1FF) | (enc_.pic_height_in_mbs & 0x1FF)
                                                                   << 16;
  // Baseline (66) adds nothing, Main (77) adds 16, and every other profile adds 32.
  const uint32_t profile_bits = sps_.profile_idc == 66 ? 0 : sps_.profile_idc == 77 ? 16 : 32;
  // Monochrome is stored as 65, the 4:2:0 code plus bit 6, instead of as 0.
  const uint32_t chroma = enc_.chroma_format_idc == 0 ? (1 | 64) : (enc_.chroma_format_idc & 3);
  // For example, High profile 4:2:0 with direct 8x8 inference and no transform bypass gives 1 + 8
  // + 32 = 41.
  const uint32_t sps_word = chroma | sps_.qpprime_y_zero_transform_bypass_flag << 2 |
                            sps_.direct_8x8_inference_flag << 3 | profile_bits;
  // The mask keeps a negative chroma offset as five-bit two's complement, so -2 is stored as 30
  // and does not spill into neighbouring fields. Only the low bit of weighted_bipred_idc is kept,
  // so 2 is stored as 0.
  const uint32_t pps_word =
      (pps_.chroma_qp_index_offset[0] & 31) | (pps_.second_chroma_qp_index_offset[0] & 31) << 8 |
      pps_.constrained_intra_pred_flag << 16 | pps_.transform_8x8_mode_flag << 17 |
      pps_.weighted_pred_flag << 18 | (pps_.weighted_bipred_idc & 1) << 20;
  // Both contexts get identical values, and only words 1, 4 and 5 are touched here.
  for (unsigned context = 0; context < 2; ++context) {
    slice_words_[context][1] = size_word;
    slice_words_[context][4] = sps_word;
    slice_words_[context][5] = pps_word;
  }
}

}  // namespace cendro
