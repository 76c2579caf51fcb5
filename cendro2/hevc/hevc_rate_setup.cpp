// What INIT of an HEVC client decides about QP: the static-area and flat-area checks, the rate
// control, the frame-type decision and the decoded-picture buffers that the firmware's own choice
// of frame types and references needs.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

// Offset of a field in the INIT parameters for Video<T>(), whose T has to suit the field's type.
#define VP(field) offsetof(wire::CENDRO_VIDEO_PARAMS, field)

/// Static areas: the widest map row, in 16-pixel units, and the most blocks of a picture
/// (those of 4096x2160).
constexpr uint32_t kStaticAreaMaxColumns = 256;
constexpr uint32_t kStaticAreaMaxBlocks = 34'560;
/// Pictures above this have their CBP0 map at half resolution.
constexpr uint32_t kFullCbp0Width = 1920, kFullCbp0Height = 1088;
constexpr uint32_t kMaxSoftMinQp = 50;
constexpr int32_t kLowerDeltaQpBase = 21, kLowerDeltaQpMin = 3, kLowerDeltaQpMax = 9;

Trace LoggerTrace() { return Trace(&CLogger::VPrint); }

}  // namespace

// Takes the QP modulation first because the checks below read qp_modulation_enable. A refusal
// returns kInvalidParameters and leaves the fields set so far as they are. Success leaves the map
// geometry that CollectCbp0Flags uses and the modulation switches.
uint32_t CHEVCController::CheckStaticAndFlatAreas() {
  TakeQpModulation();
  StaticAreaState& area = enc_.static_area;
  if (enc_.eStaticAreasLowQpSel != 0) {
    area.mode_word = 0;
    area.accumulator = 0;
    // Columns are counted in whole groups of 32: a width of 4096 gives 256 and passes, while 4112
    // gives 257, rounded up to 288, and is refused.
    const uint32_t columns = base::AlignUp(enc_.pic_width_in_mbs, 32u);
    if (!enc_.qp_modulation_enable || columns > kStaticAreaMaxColumns ||
        crop_.mb_height * enc_.pic_width_in_mbs > kStaticAreaMaxBlocks)
      return wire::kInvalidParameters;
  }
  area.half_resolution = enc_.width > kFullCbp0Width || enc_.height > kFullCbp0Height;
  // A width of 3840 has 240 macroblocks, halved to 120 units in 4 words; 1920 has 120 units at
  // full resolution and needs 4 words too. Adding 1 before halving keeps an odd last column.
  const uint32_t units =
      area.half_resolution ? (enc_.pic_width_in_mbs + 1) / 2 : enc_.pic_width_in_mbs;
  const uint32_t words = (units + 31) / 32;
  area.words_per_row = {words, words, words};

  const uint8_t perceptual = TakeFlatAreas();
  ultra_flat_ = Video<uint8_t>(VP(ultra_flat_area)) != 0 && enc_.bFlatAreaLowQpEn;
  CLogger::Print("staticAreaDebug: eStaticAreasLowQpSel=%d \n", enc_.eStaticAreasLowQpSel);
  CLogger::Print(
      "staticAreaDebug: bFlatAreaLowQpEn=%d bPerceptualQualityOptimization=%d "
      "bExtremeLumaQPModEn=%d\n",
      enc_.bFlatAreaLowQpEn, perceptual, enc_.bExtremeLumaQPModEn);
  if (!FlatAreasRunnable()) {
    CLogger::Print(
        "flatAreaDebug: bFlatAreaLowQpEn=%d rc_flag=%d enable_qp_mod=%d "
        "enable_qp_mod_refresh=%d\n",
        enc_.bFlatAreaLowQpEn, enc_.rate_control_flag, enc_.qp_modulation_enable, enc_.host_qp_lut);
    return wire::kInvalidParameters;
  }
  modulation_ = {.variance = Video<uint8_t>(VP(variance_modulation)) != 0,
                 .low_variance = Video<uint8_t>(VP(low_variance_modulation)) != 0,
                 .deringing = Video<uint8_t>(VP(deringing_modulation)) != 0};
  // A copy of the switches as accepted here; if CreateRateControl later clears ultra_flat_, the
  // copy keeps the earlier value.
  saved_modulation_ = {.qp_modulation = enc_.qp_modulation_enable,
                       .variance = modulation_.variance,
                       .low_variance = modulation_.low_variance,
                       .deringing = modulation_.deringing,
                       .ultra_flat = ultra_flat_,
                       .static_area_select = enc_.eStaticAreasLowQpSel};
  CLogger::Print("qpModDebug: vQPMod %d lvQPMod %d deRQPMod %d saQPMod %d faQPMod %d elQPMod %d\n",
                 Video<uint8_t>(VP(variance_modulation)),
                 Video<uint8_t>(VP(low_variance_modulation)),
                 Video<uint8_t>(VP(deringing_modulation)), enc_.eStaticAreasLowQpSel,
                 enc_.bFlatAreaLowQpEn, enc_.bExtremeLumaQPModEn);
  return wire::kDone;
}

// Reads its two flags before the early return because other methods test them even when no task is
// made. A data-rate limit, CENDRO_RC_ON or CENDRO_RC_FIXQP leads to a task; otherwise
// rate_control_ is left alone, and CreateFrameTypeAndDpbs and ProcessRateControlAccumulateBits
// check it for null.
void CHEVCController::CreateRateControl() {
  data_rate_limit_ = Video<uint8_t>(VP(dataRateLimitEnable)) != 0;
  use_frame_drop_ = Video<uint8_t>(VP(bUseFrameDrop)) != 0;
  lower_delta_qp_ = 0;
  if (!data_rate_limit_ && enc_.rate_control_flag != CENDRO_RC_ON &&
      enc_.rate_control_flag != CENDRO_RC_FIXQP)
    return;
  // Its lines go to the log, as those of this controller's picture buffers do.
  CreateRateControlTask(/*verbose=*/true);
  sCRCInitParams parameters = RateControlParamsOf(init_->video);
  parameters.hevc = true;
  parameters.qpOffset = qp_bit_depth_offset_;
  // The client's limits as they are; the QP floor is only taken from a usable value.
  const uint32_t soft_min = Video<uint32_t>(VP(SoftMinQP));
  // A floor above 50 is ignored rather than clamped: 51 gives 0.
  parameters.minQP = soft_min <= kMaxSoftMinQp ? soft_min : 0;
  min_qp_ = parameters.minQP;
  max_qp_ = parameters.maxQP;
  CLogger::Print(
      "laDebug: cqp %d lookaheadDepth %d enableStaticAreasLowQP %d lookAheadPassRcIndex %d\n",
      parameters.cqp, parameters.lookaheadDepth, parameters.enableStaticAreasLowQP,
      enc_.lookAheadPassRcIndex);
  rate_control_->Init(parameters);
  if (rate_control_->settings().rcMode == RateMode::kControlledLowRate) ultra_flat_ = false;
  if (enc_.rate_control_flag != CENDRO_RC_OFF) {
    // With a bit-depth offset of 0, an InitialQp() of 28 gives 7; 20 gives -1 and is raised to 3,
    // and 35 gives 14 and is lowered to 9. LowerStaticAreaQp adjusts the value from there.
    const int32_t initial = rate_control_->settings().InitialQp() -
                            static_cast<int32_t>(qp_bit_depth_offset_) - kLowerDeltaQpBase;
    lower_delta_qp_ = std::clamp(initial, kLowerDeltaQpMin, kLowerDeltaQpMax);
  }
}

// Has to run after CreateRateControl, which supplies the hierarchical mode; without a rate control
// the mode is kNone. The frame-type decision is set up on every call, but the picture buffers only
// with rate control on and none present, so a repeated call keeps the existing ones.
uint32_t CHEVCController::CreateFrameTypeAndDpbs() {
  hierarchical_mode_ =
      rate_control_ != nullptr ? rate_control_->getHierarchicalMode() : HIERARCHICAL_MODE::kNone;
  reference_sets_.set_hierarchical_mode(static_cast<uint32_t>(hierarchical_mode_));
  const uint16_t levels = Video<uint16_t>(VP(hierarchy_a));
  const uint8_t hierarchy_byte = Video<uint8_t>(VP(hierarchy_c));
  sCFrameTypeInitParams settings = FrameTypeParamsOf(init_->video);
  settings.closedGop = Video<uint8_t>(VP(frame_type_byte)) != 0;
  settings.hierarchyLevels = levels;
  settings.referenceBLevel = levels != 0 ? Video<uint16_t>(VP(hierarchy_b)) : 0u;
  settings.hierarchicalMode = hierarchical_mode_;
  CreateFrameType(settings);
  if (enc_.rate_control_flag == CENDRO_RC_OFF || dpb_ != nullptr) return wire::kDone;
  const ReferenceBuffers buffers = ReferenceBuffersOf(init_->video);
  const DpbFormat format = DpbFormatOf(lrme_enabled_, compressed_pictures_);
  const bool poc_driven = hierarchical_mode_ != HIERARCHICAL_MODE::kNone || hierarchy_byte != 0;
  const uint32_t references = Video<uint32_t>(VP(max_num_ref_frames));
  const uint32_t lookahead = Video<uint32_t>(VP(lookaheadDepth));
  dpb_ = std::make_unique<H265VideoEncoderDPB>(format, poc_driven, LoggerTrace());
  // A refused set of references leaves no buffer that could encode: INIT fails.
  bool provided = ProvideReferences(*dpb_, references, buffers, lookahead);
  // A separate low-resolution pass gets its own buffers for the same references; this set is not
  // POC-driven.
  if (provided && lrme_enabled_) {
    lrme_dpb_ = std::make_unique<H265VideoEncoderDPB>(format, false, LoggerTrace());
    provided = ProvideReferences(*lrme_dpb_, references, buffers, lookahead);
  }
  if (provided) return wire::kDone;
  // Both are released, so that a failure with the second set does not leave the first behind.
  dpb_.reset();
  lrme_dpb_.reset();
  return wire::kInvalidParameters;
}

// Must run before ProcessRateControlAccumulateBits for the same picture: that method advances
// transcoded_frames_, and the bits belong under the index before the advance. It needs an existing
// rate control.
void CHEVCController::BookTranscodedBits(const wire::CODED_DATA_HDR& header) {
  HevcPipeContext& current = context(enc_.transcode_context_id);
  // A cabac_zero_word takes three bytes with its emulation-prevention byte: 2 of them and 1000 run
  // bytes add (6 + 1000) * 8 = 8048 bits.
  rc_stats_.bitsFromTranscode += (header.cabac_zero_words * 3 + run_bytes_) * 8;
  if (current.frame_type == FrameType::kIdr && first_frame_) {
    // The parameter sets go out with the first IDR: their bits, less the escapes counted in them.
    const HevcParameterRecords& r = *records_;
    rc_stats_.bitsFromTranscode += enc_.header_bits - (r.vps.epc + r.sps.epc + r.pps.epc);
    first_frame_ = false;
  }
  rate_control_->UpdateBits(transcoded_frames_[transcode_pass_], rc_stats_, Engine::kTranscoder,
                            transcode_pass_);
  CLogger::Print("frame %d bitsFromTranscode %d\n", transcoded_frames_[transcode_pass_],
                 rc_stats_.bitsFromTranscode);
}

// Hands one frame's statistics to the rate control, after the pipe when CAVLC bits are used and
// after transcoding otherwise. ProcessPipeDone has already advanced the pipe's counter, while the
// transcoder's is advanced here. In both cases encode_order is the counter less one, so the first
// finished frame gets 0.
int CHEVCController::ProcessRateControlAccumulateBits() {
  CLogger::Print("+ CCENDROController::ProcessRateControlAccumulateBits\n");
  if (rate_control_ == nullptr) return 0;
  const unsigned pass = use_cavlc_bits_ ? enc_.lookAheadPassRcIndex != 0 : transcode_pass_;
  uint32_t counter;
  const HevcPipeContext* frame;
  if (use_cavlc_bits_) {
    rc_stats_.passIndicator = 0;
    counter = pipe_frames_[pass];
    frame = &context(enc_.pipe_context_id);
  } else {
    rc_stats_.passIndicator = sCRCStatPerFrame::kAfterTranscode;
    counter = ++transcoded_frames_[pass];
    frame = &context(enc_.transcode_context_id);
  }
  // The pass is selected first because the frame-drop step below reads its verdict from the
  // selected pass.
  rate_control_->SelectPass(pass);
  rate_control_->Accumulate({.slice_type = frame->slice.slice_type,
                             .encode_order = counter - 1,
                             .display_order = frame->frame_number,
                             .statistics = rc_stats_,
                             .static_area = enc_.eStaticAreasLowQpSel != 0});
  if (enc_.rate_control_flag != CENDRO_RC_OFF && !use_cavlc_bits_ && use_frame_drop_)
    HandleDPBForFrameDrop();
  CLogger::Print("- CCENDROController::ProcessRateControlAccumulateBits\n");
  return 0;
}

// Answers true under the same conditions that lead to HandleDPBForFrameDrop; data_rate_limit_ is
// not consulted.
bool CHEVCController::IsDataRateLimitMode() {
  if (enc_.rate_control_flag == CENDRO_RC_OFF || use_cavlc_bits_) return false;
  return use_frame_drop_;
}

// Carries out the rate control's verdict on the transcoded frame. Intra frames are kept whatever
// the verdict. A drop is marked in the context and in the header; if the header cannot be mapped,
// the context alone carries the mark and the buffers are still rolled back.
void CHEVCController::HandleDPBForFrameDrop() {
  HevcPipeContext& current = context(enc_.transcode_context_id);
  const bool drop = use_frame_drop_ && !IsIntra(current.frame_type) && rate_control_ != nullptr &&
                    rate_control_->pass().frameDropped();
  // Set on both outcomes, so a kept frame clears the mark of an earlier drop.
  frame_dropped_ = drop;
  if (drop) {
    // The SPS sets would name the dropped picture: the next one codes its own one-reference set.
    follows_drop_ = true;
    reference_sets_.set_non_ref_marked(1);
    current.frame_type = static_cast<FrameType>(wire::picture_management::kAborted);
    MappedMemory mapped(current.coded_data_header, sizeof(wire::CODED_DATA_HDR));
    if (mapped.mapped())
      reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data())->frame_type =
          wire::picture_management::kAborted;
  }
  // A dropped frame leaves the buffers as they were before it; a kept one is the new state.
  if (dpb_ != nullptr) dpb_->DPBContextBookkeeping(drop);
  // The low-resolution buffers follow the same verdict, which keeps the two sets in step.
  if (lrme_dpb_ != nullptr) lrme_dpb_->DPBContextBookkeeping(drop);
}

}  // namespace cendro
