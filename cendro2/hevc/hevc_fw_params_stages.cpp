// The firmware parameters of the motion-estimation, reconstruction and loop-filter stages of an
// HEVC picture; mode decision's are in hevc_fw_params.cpp, whose rounding offsets the
// reconstruction repeats.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_fw_tables.h"
#include "cendro2/hevc/hevc_lrme_words.h"
#include "cendro2/wire/encoder_registers.h"

namespace cendro {
namespace {
namespace motion_est = wire::motion_est;
namespace rcr = wire::rcr_stage;
namespace bef = wire::bef_stage;

constexpr uint32_t kUnitWord = 0x100000;

void Fill(hal::Window r, uint32_t first, uint32_t count, uint32_t value) {
  for (uint32_t k = 0; k < count; ++k) r.write32(first + 4 * k, value);
}

/// The search-range codes of the two-slot reference layout, and the code without a range field.
bool TwoSlotLayout(uint32_t search_range) { return search_range == 4 || search_range == 5; }
constexpr uint32_t kNoRangeField = 7;

}  // namespace

int CHEVCController::SetMeFwParams(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const uint32_t qp = FwParamQp(), lambda = LambdaStep(qp);
  const uint32_t slice_type = static_cast<uint32_t>(slice.slice_type) & 3;
  Print("HEVC COMMON:: +SetMeFwParams\n");
  if (!lrme_enabled_) {
    const std::array<uint32_t, 4> words = LrmeLambdaWords(fw_settings_.motion_lambdas[2], qp);
    for (uint32_t k = 0; k < 4; ++k)
      Fill(r, wire::lrme::kMotionCosts + wire::lrme::kMotionCostStride * k, 4, words[k]);
  }
  if (!fw_settings_.lambda_modulation) {
    const uint32_t a = (16 * lambda * fw_settings_.motion_lambdas[0] + 512) >> 10;
    const uint32_t b = (16 * lambda * fw_settings_.motion_lambdas[1] + 512) >> 10;
    for (uint32_t group = motion_est::CostGroup(0); group <= motion_est::CostGroup(3);
         group += motion_est::kCostGroupStride) {
      Fill(r, group, 3, a);
      r.write32(group + 0xC, std::min(b, 0x3FFFu));
      r.write32(group + 0x10, std::min(b, 0xFFFu));
      r.write32(group + 0x14, std::min(b, 0x3FFu));
      r.write32(group + 0x18, std::min(b, 0xFFu));
    }
  }
  if (!bFastPFrame_) {
    WriteMotionSearchGroups(picture.rc_update.scene_change);
    for (const uint32_t offset : {motion_est::CostGroup(0) + motion_est::kMotionWords,
                                  motion_est::CostGroup(1) + motion_est::kMotionWords,
                                  motion_est::CostGroup(0) + motion_est::kMotionWords + 4,
                                  motion_est::CostGroup(1) + motion_est::kMotionWords + 4})
      r.write32(offset, 0);
    Print("hevc_slice_header_params[%d].slice_type = %d \n", enc_.pipe_context_id, slice_type);
    uint32_t engine = (enc_.bit_depth == 10 ? 0x56u : 0x50u) | (enc_.chroma_format_idc & 3) << 10 |
                      slice_type << 8 | (enc_.codec_type & 1);
    if (search_range_ != kNoRangeField) engine |= (search_range_ & 7) << 12;
    r.write32(wire::fetch_units::kMode, engine);
    if (second_engine_) r.write32(wire::fetch_units::SecondSet(wire::fetch_units::kMode), engine);
    if (!lrme_enabled_) {
      const uint32_t pass = (enc_.codec_type & 1) | (fw_settings_.input_bit_depth == 10 ? 4u : 0u) |
                            slice_type << 4 | (static_cast<uint32_t>(lrme_hint_) & 7) << 16 |
                            (fw_settings_.client_option & 63u) << 21 |
                            (global_motion_ ? 0x103000u : 0x100000u);
      r.write32(wire::lrme::kPipeMode, pass);
      r.write32(wire::lrme::kMode, pass);
    }
  }
  return Print("HEVC COMMON:: -SetMeFwParams\n");
}

void CHEVCController::WriteMotionSearchGroups(uint32_t picture_kind) {
  const hal::Window r = registers();
  const bool two_slot = TwoSlotLayout(search_range_);
  const uint32_t n = num_fp_cpu_cand_ & 15;
  uint32_t s1 = 0, s2 = 0, s3 = 0;
  if (picture_kind == 2) {
    s1 = 0x114, s2 = 0x310004, s3 = 0x86;
  } else if (picture_kind == 3) {
    s1 = 0x12, s2 = 0x310003, s3 = 0x25;
  } else {
    s1 = 0x1126 | n << 16 | n << 20, s2 = 0x340005, s3 = 0xC6;
  }
  if (two_slot) s1 = 0x222C;
  for (uint32_t group = motion_est::CostGroup(0) + 0x1C; group <= motion_est::CostGroup(3) + 0x1C;
       group += motion_est::kCostGroupStride) {
    r.write32(group, 0x40);
    r.write32(group + 4, 0xC0);
    r.write32(group + 8, 0xC0);
    r.write32(group + 0xC, 0x3FFFF);
    r.write32(group + 0x10, s1);
    r.write32(group + 0xB4, s2);
    if (two_slot) r.write32(group + 0xBC, s3);
  }
}

int CHEVCController::SetRcrFwParams(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  const bool intra = slice.slice_type == SliceType::kI;
  Print("HEVC COMMON:: +SetRcrFwParams\n");
  if (!fw_settings_.lambda_modulation) {
    const int32_t luma_qp = 26 + pps.init_qp_minus26 + slice.slice_qp_delta +
                            static_cast<int32_t>(qp_bit_depth_offset_);
    const uint32_t value =
        ReconstructionLambda(intra, static_cast<uint32_t>(std::clamp(luma_qp, 0, 63)));
    for (const uint32_t word : rcr::kLambdas) r.write32(word, value);
  }
  if (!bFastPFrame_) {
    const bool full_chroma = picture.rc_update.scene_change == 3 && enc_.chroma_format_idc == 3;
    r.write32(rcr::kFlags, uint32_t{pps.transform_skip_enabled_flag == 2} |
                               uint32_t{sps().pcm_enabled_flag != 0} << 1 |
                               uint32_t{full_chroma} << 2);
    Fill(r, rcr::kGroupWords, rcr::kGroupCount * rcr::kGroupWordCount, kUnitWord);
    Fill(r, 0x1370444, 4, 0xFFFFFFFF);
    Fill(r, 0x1370454, 4, 7);
    if (const auto matrices = MatricesForMode(picture.scaling_list_mode)) {
      for (uint32_t slot = 0; slot < 4; ++slot) {
        for (uint32_t k = 0; k < 16; ++k)
          r.write32(rcr::kMatrices4x4 + rcr::kMatrix4x4Stride * slot + 4 * k,
                    MatrixWord(matrices->reconstruction4x4[slot][k]));
        for (uint32_t k = 0; k < 64; ++k)
          r.write32(rcr::kMatrices8x8 + rcr::kMatrix8x8Stride * slot + 4 * k,
                    MatrixWord(matrices->reconstruction8x8[slot][k]));
      }
      Fill(r, rcr::kFlatMatrixWords, rcr::kFlatMatrixWordCount, MatrixWord(16));
    }
    for (const uint32_t offset : rcr::kRoundingOffset1)
      r.write32(offset, PairWord(roundingOffset1_));
    for (const uint32_t offset : rcr::kRoundingOffset2)
      r.write32(offset, PairWord(roundingOffset2_));
  }
  return Print("HEVC COMMON:: -SetRcrFwParams\n");
}

int CHEVCController::SetBefFwParams() {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const FwParamSettings& f = fw_settings_;
  const uint32_t qp = FwParamQp();
  Print("HEVC COMMON:: +SetBefFwParams\n");
  r.write32(bef::kSetUp, 1);
  if (!f.lambda_modulation) {
    Print("HEVC COMMON:: QPY %d LAMBDA %d\n", qp, LambdaStep(qp) << 4);
    Fill(r, bef::kLambdas, bef::kLambdaCount, ModeLambda(0, qp));
  }
  if (!bFastPFrame_) {
    r.write32(bef::kDeblocking,
              uint32_t{slice.slice_deblocking_filter_disabled_flag != 0} |
                  uint32_t{slice.slice_loop_filter_across_slices_enabled_flag != 0} << 1 |
                  (static_cast<uint32_t>(slice.slice_tc_offset_div2) & 15) << 16 |
                  (static_cast<uint32_t>(slice.slice_beta_offset_div2) & 15) << 20);
    r.write32(bef::kAfterDeblocking, 0xFFFFFFFF);
    uint32_t offsets = f.sao_offset_config & 0x031F031F;
    if (f.sao_offset_config == 0xFFFFFFFF) offsets = enc_.bit_depth == 8 ? 0x03070307 : 0x031F031F;
    r.write32(bef::kSaoOffsetConfig, offsets);
    Fill(r, bef::kSaoWords, 12, 0);
    r.write32(bef::kSaoLumaOffset, f.sao_luma_offset);
    r.write32(bef::kSaoChromaOffset, f.sao_chroma_offset);
    r.write32(bef::kSaoEnable, f.sao_enable & 0x3FFF);
    Fill(r, bef::kSaoSecondWords, bef::kSaoSecondWordCount, 0xFFFFFFFF);
    SetSaoRDDOffsetParams();
  }
  return Print("HEVC COMMON:: -SetBefFwParams\n");
}

void CHEVCController::SetSaoRDDOffsetParams() {
  const hal::Window r = registers();
  const uint32_t mask = fw_settings_.sao_override[0];
  for (uint32_t i = 0; i < bef::kSaoWordCount; ++i)
    if ((mask >> i & 1) != 0)
      r.write32(bef::kSaoWords + 4 * i, fw_settings_.sao_override[1 + i] & 0xFFFFFF);
}

}  // namespace cendro
