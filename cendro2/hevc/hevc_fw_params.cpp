// The firmware parameters of four micro-processor stages of an HEVC picture: mode decision,
// motion estimation, reconstruction and the loop filters. Each stage has a part that follows the
// slice QP and a sequence part (windows, matrices, mode masks, fixed tables) that a fast P frame
// keeps from the P frame before it. Only registers and the two rounding offsets are written.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_fw_tables.h"
#include "cendro2/hevc/hevc_lrme_words.h"

namespace cendro {
namespace {

namespace md = wire::md_stage;
namespace kind_block = wire::md_stage::picture_kind;

// Pins the record's layout at compile time: a member added or resized ahead of kept_byte stops the
// build here.
static_assert(offsetof(wire::CENDRO_VIDEO_PARAMS, kept_byte) == 0x2BD9);

constexpr uint32_t kUnitWord = 0x100000;
// 16 is HEVC's neutral scaling factor, so a matrix filled with this word weights all frequencies
// alike.
constexpr uint32_t kFlatMatrixWord = MatrixWord(16);

// The count is in 32-bit registers, not bytes; first is a byte offset, so the k-th write lands at
// first + 4 * k.
void Fill(hal::Window r, uint32_t first, uint32_t count, uint32_t value) {
  for (uint32_t k = 0; k < count; ++k) r.write32(first + 4 * k, value);
}

// One register takes one matrix entry, in the array's own order. The caller must pass an entry
// count that fits both the matrix and the register block: 16 for 4x4, 64 for 8x8.
void WriteMatrix(hal::Window r, uint32_t first, const uint8_t* matrix, uint32_t entries) {
  for (uint32_t k = 0; k < entries; ++k) r.write32(first + 4 * k, MatrixWord(matrix[k]));
}

/// The picture-kind word of the picture record (0x6FC); its first byte, which it shares with the
/// scene-change byte, carries the kinds 1 to 3 that the stages tell apart.
uint32_t PictureKind(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  return picture.rc_update.scene_change;
}

/// A 3-bit value in the given nibbles of a word.
uint32_t InNibbles(uint32_t value, std::initializer_list<unsigned> nibbles) {
  // The mask keeps the top bit of each nibble clear, and nibbles not listed stay zero: value 3 in
  // nibbles 0 and 2 gives 0x303.
  uint32_t word = 0;
  for (const unsigned n : nibbles) word |= (value & 7) << (4 * n);
  return word;
}

}  // namespace

// Any non-zero look-ahead pass index selects slot 1, the same choice of slot that DecideQp makes
// when it stores a QP without rate control.
uint32_t CHEVCController::FwParamQp() const { return enc_.qp[enc_.lookAheadPassRcIndex != 0]; }

// A visible width or height of zero counts as not set and never makes a difference, while any
// non-zero offset does. SetMdFwParams uses the answer to rewrite its sequence part even on a fast
// P frame.
bool CHEVCController::VisibleWindowDiffers() const {
  const FwParamSettings& f = fw_settings_;
  return f.visible_offx != 0 || f.visible_offy != 0 ||
         (f.visible_width != 0 && f.visible_width != sps().pic_width_in_luma_samples) ||
         (f.visible_height != 0 && f.visible_height != sps().pic_height_in_luma_samples);
}

void CHEVCController::ProgramFirmwareParameters(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                                PipeRun run) {
  const hal::Window r = registers();
  // A direct start on a full run clears both enables before any stage's parameters are touched;
  // SetMdFwParams sets them afterwards as the slice and picture kind require.
  if (run == PipeRun::kFull && enc_.mcpu_direct_start) {
    r.write32(kind_block::kEnablesB, 0);
    r.write32(md::kModeEnable, 0);
  }
  SetMdFwParams(picture);
  SetMeFwParams(picture);
  SetRcrFwParams(picture);
  // For these pictures the full path of ResetPipe has zeroed the filter stage's set-up and SAO
  // words, so no filter parameters are written over them.
  if (!large_all_intra_) SetBefFwParams();
}

int CHEVCController::SetMdFwParams(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const bool intra = slice.slice_type == SliceType::kI;
  const bool redo = VisibleWindowDiffers();
  const uint32_t qp = FwParamQp(), kind = PictureKind(picture);
  const uint32_t pcm = uint32_t{sps().pcm_enabled_flag != 0} << 24;
  Print("HEVC COMMON:: +SetMdFwParams\n");
  // With QP modulation on, the QP registers are left alone. Otherwise the multiplication copies
  // the QP into all four bytes, and the 6-bit mask stops a carry between them: QP 30 gives
  // 0x1E1E1E1E.
  if (!enc_.qp_modulation_enable) {
    r.write32(md::kQp, qp);
    Fill(r, md::kQpBytes, md::kQpByteWords, (qp & 63) * 0x01010101u);
  }
  if (!fw_settings_.lambda_modulation) WriteDecisionLambdas(qp);
  const bool no_modes = records_->pps.transquant_bypass_enabled_flag != 0 || intra;
  r.write32(md::kModeEnable, no_modes ? 0 : (kind == 2 || kind == 3 ? 0x1F0000u : 0x1FFFFFu) | pcm);
  if (!bFastPFrame_ || redo) {
    WriteDecisionRounding(intra);
    // When the scaling-list mode yields no matrices, the matrix registers keep what they held.
    if (const auto matrices = MatricesForMode(picture.scaling_list_mode)) {
      WriteMatrix(r, md::kMatrix4x4Intra, matrices->decision[0], 16);
      WriteMatrix(r, md::kMatrix4x4Inter, matrices->decision[1], 16);
      WriteMatrix(r, md::kMatrix8x8Intra, matrices->decision[2], 64);
      WriteMatrix(r, md::kMatrix8x8Inter, matrices->decision[3], 64);
      Fill(r, md::kFlatMatrixWords, md::kFlatMatrixWordCount, kFlatMatrixWord);
    }
    WriteDecisionPictureKind(picture);
    if (intra) {
      r.write32(kind_block::kEnablesB, 0);
      r.write32(md::kModeEnable, 0);
    }
    Fill(r, 0x1330524, 9, kUnitWord);
    // Both calls override words that WriteDecisionPictureKind wrote, so they have to come after
    // it; the tail goes last because the skip modes have the final say on the mode enables.
    WriteDecisionModeGroups();
    WriteDecisionTail(picture);
  }
  return Print("HEVC COMMON:: -SetMdFwParams\n");
}

// Every lambda register gets one value, found from the slice's lambda row and the QP, and the root
// registers get the matching root. The caller skips this when lambda modulation is on.
void CHEVCController::WriteDecisionLambdas(uint32_t qp) {
  const hal::Window r = registers();
  const uint32_t row = context(enc_.pipe_context_id).slice.lambda_row;
  Fill(r, md::kLambdas, md::kLambdaCount, ModeLambda(row, qp));
  Fill(r, md::kMoreLambdas, md::kMoreLambdaCount, ModeLambda(row, qp));
  Fill(r, md::kLambdaRoots, md::kLambdaCount, ModeLambdaRoot(row, qp));
}

void CHEVCController::WriteDecisionRounding(bool intra) {
  const hal::Window r = registers();
  switch (fw_settings_.rounding_mode) {
    case 1:
      roundingOffset1_ = roundingOffset2_ = 1024;
      break;
    case 2:
      roundingOffset1_ = 682;
      roundingOffset2_ = 342;
      break;
    default:
      roundingOffset1_ = roundingOffset2_ = intra ? 684 : 340;
  }
  for (const uint32_t offset : md::kRoundingOffset1) r.write32(offset, PairWord(roundingOffset1_));
  for (const uint32_t offset : md::kRoundingOffset2) r.write32(offset, PairWord(roundingOffset2_));
}

void CHEVCController::WriteDecisionPictureKind(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const uint32_t kind = PictureKind(picture), option = picture.rc_update.md_option;
  const uint32_t pcm = uint32_t{sps().pcm_enabled_flag != 0} << 24;
  // This is the slice's merge candidate count, cut to three bits: a field of 2 gives 3 candidates.
  const uint32_t d = (5 - slice.five_minus_max_num_merge_cand) & 7;
  struct Masks {
    uint32_t modes, m[4], n[4], enables, merge, merge_b, kinds, options;
  };
  Masks k{};
  if (kind == 3) {
    const bool intra = slice.slice_type == SliceType::kI;
    const uint32_t kinds = intra ? 0 : slice.slice_type == SliceType::kB ? 0x3CFE7F : 0x7F;
    k = {7,     {~0u, ~0u, 0x55555557, 0}, {7, 7, 5, 0}, 0x1FFFFFu | pcm, 0, 0x02222210,
         kinds, 0x10u | (intra ? 0u : 3u)};
  } else if (kind == 2) {
    k = {3,          {~0u, ~0u, 0, 0}, {7, 7, 0, 0}, 0x1F0000u | pcm,
         0x22200000, 0x02222222,       0xFC7E3F,     uint32_t{option > 1} << 3};
  } else {
    uint32_t kinds = 0x1FFFFFF;
    // Kind 1 is tested first, so no_bipred narrows the mask only for B slices of the remaining
    // kinds.
    if (kind == 1)
      kinds = 0xFCFE7F;
    else if (slice.slice_type == SliceType::kB && fw_settings_.no_bipred)
      kinds = 0x3FFFF;
    // The merge count is repeated across the nibbles, except that a count of 2 puts 1 in nibble 4:
    // 3 gives 0x33333333, but 2 gives 0x22212222. Option 1 sets options bit 2, option 2 sets bit
    // 3, and option 3 sets both.
    k = {0x1F,
         {~0u, ~0u, ~0u, ~0u},
         {7, 7, 7, 7},
         0x1FFFFFu | pcm,
         InNibbles(d, {0, 1, 2, 3, 5, 6, 7}) | InNibbles(d == 2 ? 1 : d, {4}),
         InNibbles(d, {0, 1, 2, 3, 4, 5, 6}),
         kinds,
         (option & 1) << 2 | uint32_t{option > 1} << 3};
  }
  r.write32(kind_block::kFirst, k.modes);
  for (uint32_t g = 0; g < 4; ++g) {
    r.write32(md::kModeMasks + 4 * g, k.m[g]);
    r.write32(md::kModeMasksHigh + 4 * g, k.n[g]);
  }
  r.write32(kind_block::kEnablesA, k.enables);
  r.write32(kind_block::kEnablesB, k.enables);
  r.write32(kind_block::kMergeA, k.merge);
  r.write32(kind_block::kMergeB, k.merge_b);
  r.write32(kind_block::kSliceWord, k.kinds);
  r.write32(kind_block::kPictureOptions, k.options);
}

void CHEVCController::WriteDecisionModeGroups() {
  const hal::Window r = registers();
  const bool inter = context(enc_.pipe_context_id).slice.slice_type != SliceType::kI;
  for (uint32_t g = 0; g < 4; ++g) {
    Fill(r, md::kModeGroupWords + md::kModeGroupStride * g, md::kModeGroupWordCount, kUnitWord);
    if (fw_settings_.disable_intra && inter) {
      r.write32(md::kModeMasks + 4 * g, 0);
      r.write32(md::kModeMasksHigh + 4 * g, 0);
      r.write32(kind_block::kEnablesA, 0);
    }
  }
  // The range covers 31 words; kSliceWord is skipped to keep the mask that
  // WriteDecisionPictureKind stored there.
  for (uint32_t offset = 0x1330554; offset <= 0x13305CC; offset += 4)
    if (offset != kind_block::kSliceWord) r.write32(offset, kUnitWord);
  if (!lrme_enabled_) Fill(r, md::kInverseWeights, 4, 0x100);
}

void CHEVCController::WriteDecisionTail(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const bool intra = slice.slice_type == SliceType::kI;
  static constexpr uint32_t kAlternate[19] = {0x40, 0xC0, 0xC0, 0x40, 0,    0x80, 0x80,
                                              0x80, 0x40, 0x40, 0x40, 0x40, 0x80, 0x80,
                                              0x40, 0x40, 0xC0, 0xC0, 1};
  static constexpr uint32_t kOrdinary[19] = {0x183, 0x17F, 0x1BE, 0xF,   0x30, 0x4B,  0x10B,
                                             0xFA,  0x27,  0x4FD, 0x7E6, 0xC,  0x17D, 0x19B,
                                             1,     0x17,  0x177, 0xCE,  3};
  // These 19 words, the 8 filled next and the 5 of the tail form one unbroken run of 32 registers,
  // from 0x13308B8 to 0x1330934.
  for (uint32_t k = 0; k < 19; ++k) {
    uint32_t value = alternate_mode_ ? kAlternate[k] : kOrdinary[k];
    // The alternate table's zero at entry 4 is never written: exactly two active list 0 references
    // give 0x40, any other count 0x80.
    if (alternate_mode_ && k == 4) value = slice.num_ref_idx_active_minus1[0] == 1 ? 0x40 : 0x80;
    r.write32(0x13308B8 + 4 * k, value);
  }
  Fill(r, 0x1330904, 8, 0x40);
  static constexpr uint32_t kAlternateTail[5] = {0x40, 0x40, 0x80, 0x80, 0x40};
  static constexpr uint32_t kOrdinaryTail[5] = {0x3AC, 1, 0x658, 0x2FC, 0x754};
  for (uint32_t k = 0; k < 5; ++k)
    r.write32(0x1330924 + 4 * k, alternate_mode_ ? kAlternateTail[k] : kOrdinaryTail[k]);
  if (records_->pps.transquant_bypass_enabled_flag != 0) r.write32(md::kTransquantBypass, 0x1FFFFF);
  const bool statistics = luma_variance_switches_[0] && !intra && sps().pcm_enabled_flag == 0;
  // The register is written either way, so statistics left on by an earlier picture are turned off
  // when this one does not qualify.
  r.write32(md::kStatistics, statistics ? md::kStatisticsOn : 0);
  if (enc_.skip_mode == 2 && !intra) {
    const uint32_t kind = PictureKind(picture);
    r.write32(md::kModeEnable, kind >= 1 && kind <= 3 ? 0x1F0000 : 0x1FFFFF);
    r.write32(kind_block::kEnablesA, 0);
    r.write32(kind_block::kEnablesB, 0);
    r.write32(kind_block::kMergeA, 0x20000);
  } else if (enc_.skip_mode == 1) {
    r.write32(md::kModeEnable, 0);
  }
}

}  // namespace cendro
