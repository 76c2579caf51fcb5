// The registers of the encoder block that an H.264 frame is programmed through, and the layout of
// the encoder CPUs' parameter blocks where the pipe's model reads them. Offsets count from the
// encoder window's base. The DMA channels' layout is in encoder_registers.h.
//
// Reconstructed and reference pictures lie in macroblocks: luma in 256-byte blocks (16 lines of
// 16), W of them a row; chroma in blocks of 64 Cb then 64 Cr bytes for 4:2:0. A source picture is
// planar luma and interleaved chroma (pixel format 20), with the line strides that are programmed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "cendro2/wire/encoder_registers.h"

namespace cendro::wire::avc {

namespace pipe {
inline constexpr uint32_t kMode = pipe_control::kMode;
inline constexpr base::Field kSliceType{.shift = 8, .width = 2};
inline constexpr base::Field kChroma{.shift = 10, .width = 2};
inline constexpr uint32_t kTranscodeStart = 0x1110124;
}  // namespace pipe

/// The bitstream's output channel, and a word of it that each programming clears.
inline constexpr uint32_t kBitstream = 0x1130540;
inline constexpr uint32_t kBitstreamCleared = kBitstream + 0x24;

/// The slice-level words that the pipe units share, word k at Register(k): the slice mode, then
/// PicSizeInMbs, the row word, ContextHeight, SPS, PPS, SliceHeader and SkipDirectEnable, then
/// the reference selectors, one a programmed entry, and from kSelectorWeights the luma, first
/// and second chroma weight words of the two selectors' references (weight in bits 0 to 7, offset
/// in bits 16 to 23). The transcoder takes a block of kWords of them for each context.
namespace slice_words {
inline constexpr uint32_t kBase = 0x120A000;
inline constexpr unsigned kMode = 0, kPicSizeInMbs = 1, kRow = 2, kContextHeight = 3, kSps = 4,
                          kPps = 5, kSliceHeader = 6, kSkipDirectEnable = 7, kSelectors = 8;
inline constexpr unsigned kSelectorWeights = 12, kSelectorWeightWords = 3;
inline constexpr unsigned kWords = 32;
constexpr uint32_t Register(unsigned word) { return kBase + 4 * word; }
constexpr unsigned SelectorWeights(unsigned selector) {
  return kSelectorWeights + kSelectorWeightWords * selector;
}
static_assert(Register(kSelectors) == 0x120A020);
static_assert(Register(SelectorWeights(0)) == 0x120A030 &&
              Register(SelectorWeights(1)) == 0x120A03C);
}  // namespace slice_words

/// The deblocking stage: its start word, its enable and control words, the recon indices of the
/// two selectors' references (written twice, kReconIndexCopy apart) and two words that each
/// programming clears.
namespace deblocking {
inline constexpr uint32_t kStart = 0x12BA080;
inline constexpr uint32_t kEnable = 0x12BA090, kControl = 0x12BA094;
inline constexpr uint32_t kReconIndices = 0x12BA098, kReconIndexCopy = 0x10;
inline constexpr uint32_t kCleared = 0x12BA0B8;
}  // namespace deblocking

/// The configuration words of the pipe units that take the frame's QP and modes.
namespace unit_config {
/// IntraEst: the QP, its quantiser step (nQuant) and the three-word mode-enable record.
inline constexpr uint32_t kIntraEstQp = 0x124A1C8, kIntraEstQuant = 0x124A1CC;
inline constexpr uint32_t kIntraEstModes = 0x124A1D0;
/// ModeDecision: the two cost words from the client's cost words, the per-QP cost record (two
/// words), and the mode-enable words from kModeDecisionModes to kModeDecisionModesLast.
inline constexpr uint32_t kModeDecisionCosts = 0x126A09C, kModeDecisionQpCosts = 0x126A0A4;
inline constexpr uint32_t kModeDecisionModes = 0x126A0AC, kModeDecisionModesLast = 0x126A104;
/// ModeDecision's SATD scale of each of the two selectors' weighted references.
inline constexpr uint32_t kModeDecisionSatdScales = 0x126A08C;
/// Enable bits 0 and 24 of a mode word: what a pipe reset leaves in each mode-enable word.
inline constexpr uint32_t kModeEnableBoth = 0x01000001;
/// ReconLuma: the 8x8 transform mode, the skip mode, the QP and nQuant; ReconChroma's skip mode.
inline constexpr uint32_t kReconLumaTransform = 0x128A088, kReconLumaSkipMode = 0x128A08C;
inline constexpr uint32_t kReconLumaQp = 0x128A090, kReconLumaQuant = 0x128A094;
inline constexpr uint32_t kReconChromaSkipMode = 0x12AA08C;
/// The QP words of a further pipe stage, from kStageQps to kStageQpsLast.
inline constexpr uint32_t kStageQps = 0x12DA08C, kStageQpsLast = 0x12DA098;
}  // namespace unit_config

/// The start words of the pipe's stages, in the order they are started.
inline constexpr uint32_t kPipeStageStarts[] = {0x127A080, 0x129A080, deblocking::kStart};
inline constexpr uint32_t kPipeStageGo = 3;

/// The windows of the pipe's units that an H.264 frame is programmed through: the slice-level
/// words, IntraEst, ModeDecision, the two stages started at kPipeStageStarts, ReconLuma,
/// ReconChroma, deblocking, the further stage and the transcoder. Each holds four per-context
/// words from kContextWords, which a pipe reset clears.
namespace unit_windows {
inline constexpr uint32_t kIntraEst = 0x124A000, kModeDecision = 0x126A000;
inline constexpr uint32_t kFirstStage = 0x127A000, kReconLuma = 0x128A000;
inline constexpr uint32_t kSecondStage = 0x129A000, kReconChroma = 0x12AA000;
inline constexpr uint32_t kDeblocking = 0x12BA000, kFurtherStage = 0x12DA000;
inline constexpr uint32_t kTranscoder = 0x12EA000;
inline constexpr uint32_t kAll[] = {slice_words::kBase, kIntraEst,    kModeDecision, kFirstStage,
                                    kReconLuma,         kSecondStage, kReconChroma,  kDeblocking,
                                    kFurtherStage,      kTranscoder};
inline constexpr uint32_t kContextWords = 0x20;
}  // namespace unit_windows

/// The per-client tables that INIT writes into IntraEst, ReconLuma and ReconChroma: the
/// coefficient-cancellation words and their 4x4 and 8x8 cost tables, the rounding offsets, and
/// the scaling lists, each list's words at a base with the number of the list they take.
namespace unit_tables {
inline constexpr uint32_t kIntraEstCancel = 0x124A240, kReconLumaCancel = 0x128A334,
                          kReconChromaCancel = 0x12AA5C0;
inline constexpr uint32_t kIntraEstCost4 = 0x124A248, kReconLumaCost4 = 0x128A34C,
                          kReconChromaCost4 = 0x12AA5D8;
inline constexpr uint32_t kIntraEstCost8 = 0x124A288, kReconLumaCost8 = 0x128A38C,
                          kReconChromaCost8 = 0x12AA618;
inline constexpr uint32_t kRoundingIntraEst = 0x124A23C, kRoundingIntraEstFirst = 0x124A234,
                          kRoundingReconLuma = 0x128A320, kRoundingReconChroma = 0x12AA5A4;
struct ScalingTarget {
  uint32_t base;
  unsigned list;
};
inline constexpr ScalingTarget kScaling4x4[] = {{0x124A088, 0}, {0x128A0A0, 0}, {0x128A0E0, 3},
                                                {0x12AA0A4, 1}, {0x12AA0E4, 2}, {0x12AA124, 4},
                                                {0x12AA164, 5}};
inline constexpr ScalingTarget kScaling8x8[] = {{0x124A0C8, 0}, {0x128A120, 0}, {0x128A220, 3},
                                                {0x12AA1A4, 1}, {0x12AA2A4, 2}, {0x12AA3A4, 4},
                                                {0x12AA4A4, 5}};
}  // namespace unit_tables

/// The stage enable words of the units, one a unit in the order unit_windows::kAll has them after
/// MbInput and MotionEst, that the encoder-CPU set-up writes unless `mcpu_direct_start` has the
/// pipe programming write the CPUs' run words itself.
inline constexpr uint32_t kUnitStageEnables[] = {mb_input::kStageEnable,
                                                 motion_est::kStageEnable,
                                                 unit_windows::kIntraEst + 0x394,
                                                 unit_windows::kModeDecision + 0x114,
                                                 unit_windows::kFirstStage + 0x098,
                                                 unit_windows::kReconLuma + 0x498,
                                                 unit_windows::kSecondStage + 0x0D4,
                                                 unit_windows::kReconChroma + 0x724,
                                                 unit_windows::kDeblocking + 0x0CC,
                                                 unit_windows::kFurtherStage + 0x10C};
static_assert(kUnitStageEnables[2] == 0x124A394 && kUnitStageEnables[5] == 0x128A498 &&
              kUnitStageEnables[7] == 0x12AA724 && kUnitStageEnables[9] == 0x12DA10C);

/// The entropy transcoder.
namespace transcoder {
/// Its copy of the context's slice-level words.
inline constexpr uint32_t kSliceWords = 0x12EA000;
inline constexpr uint32_t kContextHeight = 0x12EA00C;
/// Words that the transcode's programming sets and that no role is given for: bit 25 of
/// kStartFlags, and kStartWords to 1.
inline constexpr uint32_t kStartFlags = 0x12EA088, kStartFlag = 1u << 25;
inline constexpr uint32_t kMode = 0x12EA090;  ///< entropy_coding_mode_flag | 2.
inline constexpr uint32_t kStartWords[] = {0x12EA108, 0x12EA10C};
inline constexpr uint32_t kBinCount = 0x12EA09C;
inline constexpr uint32_t kErrorCode = 0x12EA0AC, kErrorValue = 0x12EA0B0;
}  // namespace transcoder

/// The encoder CPUs' data memories, where each parameter block is written after its feature word.
inline constexpr uint32_t kMbInputFeatures = 0x1164000;
inline constexpr uint32_t kMbInputBlock = 0x1164004;
inline constexpr uint32_t kCavlcBlock = 0x12C4000;
inline constexpr uint32_t kCavlcBlockSize = 1264;
/// Four words of the CAVLC unit's data memory, in its block's reserved tail, that the last
/// block's firmware-data record is copied from when the pipe is done (`mb_fw_data_enable`).
inline constexpr uint32_t kCavlcFwDataWords = kCavlcBlock + 1240;

/// The CAVLC unit's block. The unit reads it when the pipe starts; when the pipe ends it has put
/// its results over the first 64 bytes and into the result words.
struct CavlcBlock {
  /// The slice header from slice_type on, bits reversed in each byte, and its length in bits.
  uint32_t nal_header;  ///< The NAL header byte, bits reversed.
  uint32_t header_bits;
  uint8_t header[64];
  uint32_t residual_bits;  ///< Result: the bits of the slice data.
  // Results of the frame's context.
  uint32_t slice_header_bits;  ///< Start codes, NAL bytes and slice headers.
  uint32_t complexity_intra;
  uint32_t complexity_inter;
  /// Flat areas: the largest luma distortion of a flat block, the bits and the number of the
  /// flat blocks, and the sum of every block's QP.
  uint32_t flat_max_ssd;
  uint32_t flat_mb_bits;
  uint32_t flat_mb_count;
  uint32_t sum_mb_qps;
  uint8_t fw_data[8];  ///< The blocks' firmware data, with `mb_fw_data_enable`.
  uint32_t features;
  uint32_t second_features;
  uint32_t hw_id;
  uint32_t mbs_per_slice;  ///< 0: the MbInput block's slice map holds the slices.
  uint32_t header_records;
  uint8_t records[16][68];
  /// The client's firmware-header option (1) with the records above.
  uint32_t firmware_headers;
  uint8_t reserved1[1264 - 136 - 16 * 68];
};
static_assert(sizeof(CavlcBlock) == kCavlcBlockSize && offsetof(CavlcBlock, features) == 112 &&
              offsetof(CavlcBlock, second_features) == 116);

/// The results that the CAVLC unit leaves over the start of its block.
struct CavlcResults {
  uint32_t intra_mbs;
  uint32_t inter_mbs;
  uint32_t reserved0;
  uint32_t skipped_mbs;
  uint32_t reserved1[10];
  uint32_t qp_sum_inter;
  uint32_t qp_sum_intra;
};
static_assert(sizeof(CavlcResults) == 64);

/// The geometry of the static-area maps: 32-MB words a map row, and whether a map entry covers
/// 2x2 MBs.
struct StaticMapGeometry {
  uint32_t words_per_row;
  uint32_t half_resolution;
};

/// Adaptive QP of a frame, in the MbInput block: per-MB QP offsets by luma variance (table A, -1
/// past its last entry; table B, 0xFFFF past its last), the static areas' lower delta QP and
/// map mode, and the flat areas' values.
struct QpModulationData {
  int32_t table_a[16];
  uint32_t table_b[8];
  int32_t LowerDeltaQP;
  uint32_t mode;
  StaticMapGeometry map;
  uint32_t avg_var_filtered;
  int32_t FlatAreasDeltaQP;
  uint32_t flat_qp_floor;
  uint32_t flat_step_differs;  ///< j - 1 > 0 and QP - floor is not j - 1.
  int32_t flat_threshold;      ///< Table A's entry j - 1, and that less 3.
  int32_t flat_threshold_low;
  int32_t flat_qp_offset;  ///< QP - (j - 1 + floor).
  uint32_t luma_qp_cap;    ///< With extreme-luma modulation.
};
static_assert(sizeof(QpModulationData) == 144);

/// Bits of the second feature word (the first word of each unit's block) that the units act on.
namespace second_feature {
inline constexpr base::Bit kQpModulation{0}, kFlatAreas{7}, kExtremeLuma{8};
}  // namespace second_feature

inline constexpr uint32_t kMbInputBlockSize = 620, kMbInputConstants = 256;

/// The MbInput unit's block, with its constant table when the blocks carry firmware data.
struct MbInputBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint32_t qp;
  uint32_t num_slices;
  uint32_t mbs_per_slice;
  uint32_t visible_width_in_mbs;
  uint8_t slice_map[256];  ///< Slice index of each MB row.
  QpModulationData qp_modulation;
  uint8_t fw_data_parameters[16];
  uint8_t fw_data_extra[4];
  uint8_t reserved[kMbInputBlockSize - 444];
  uint8_t constants[kMbInputConstants];
};
static_assert(offsetof(MbInputBlock, reserved) == 444 &&
              sizeof(MbInputBlock) == kMbInputBlockSize + kMbInputConstants);

/// With the cost-table option MbInput takes this block too, cleared but for the fields below.
inline constexpr uint32_t kMbInputCostBlock = 0x1161BF8;
struct MbInputCostBlock {
  uint32_t features;
  uint8_t reserved0[340];
  QpModulationData qp_modulation;
  uint8_t reserved1[592 - 488];
  uint32_t visible_width_in_mbs;
  uint8_t reserved2[1032 - 596];
};
static_assert(sizeof(MbInputCostBlock) == 1032 &&
              offsetof(MbInputCostBlock, qp_modulation) == 344 &&
              offsetof(MbInputCostBlock, visible_width_in_mbs) == 592);

/// The MbInput unit's results, from its feature word on: the blocks' firmware data and the
/// frame's luma variance.
inline constexpr uint32_t kMbInputResultBytes = 624;
inline constexpr uint32_t kMbInputFwData = kMbInputFeatures + 596;
inline constexpr uint32_t kMbInputVarianceSum = kMbInputFeatures + 612;
inline constexpr uint32_t kMbInputVarianceMax = kMbInputFeatures + 616;
inline constexpr uint32_t kMbInputVarianceMin = kMbInputFeatures + 620;

/// The MotionEst unit's block, after its feature word.
inline constexpr uint32_t kMotionEstFeatures = 0x1184000;
inline constexpr uint32_t kMotionEstBlockSize = 2348;
struct MotionEstBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint32_t qp;
  uint8_t tuning[1252];  ///< The tuning block past its first 208 bytes.
  uint8_t restart[256];  ///< The IntraEst data of a restarted context's earlier run.
  uint32_t crop_info_flag;
  uint32_t crop_partial_mask;
  uint32_t visible_width_in_mbs;
  uint32_t visible_height_in_mbs;
  StaticMapGeometry map;
  /// 1: the MBs of the lower-QP map (at kLowerQpMap) get LowerDeltaQP less; 2: the same with a
  /// map that the host gave.
  uint32_t map_mode;
  uint32_t map_valid;
  uint32_t map_option;
  /// Results: the MBs that the map lowered, and how many of them still had coefficients.
  uint32_t static_mb_count;
  uint32_t low_qp_mb_count;
  uint8_t reserved[kMotionEstBlockSize - 1564];
};
static_assert(offsetof(MotionEstBlock, reserved) == 1564 &&
              sizeof(MotionEstBlock) == kMotionEstBlockSize);
/// The lower-QP map: one bit an MB, 32 MBs a word, rows of whole words.
inline constexpr uint32_t kLowerQpMap = kMotionEstFeatures + 4 + kMotionEstBlockSize;
static_assert(kLowerQpMap == 0x1184930);

inline constexpr uint32_t kTuningHead = 208;

/// The IntraEst unit's block, after its feature word.
inline constexpr uint32_t kIntraEstFeatures = 0x1241000;
struct IntraEstBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint8_t tuning[kTuningHead];
  uint8_t restart[256];
  uint32_t crop_info_flag;
  uint32_t crop_partial_mask;
  uint32_t visible_width_in_mbs;
  uint32_t visible_height_in_mbs;
  uint8_t reserved[1892 - 488];
};
static_assert(sizeof(IntraEstBlock) == 1892);
/// Where the IntraEst unit leaves what a restarted context needs of the earlier run.
inline constexpr uint32_t kIntraEstRestart = 0x1241668;

/// The ModeDecision unit's block, after its feature word.
inline constexpr uint32_t kModeDecisionFeatures = 0x1261000;
inline constexpr uint32_t kModeTableBytes = 1800;
struct ModeDecisionBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint8_t tuning[kTuningHead];
  uint8_t mode_table[kModeTableBytes];  ///< With `mode_table_enable`: the slice class's modes.
  uint32_t controller_value;            ///< 3.
  uint32_t cost_offset;                 ///< k5.
  uint32_t constant;                    ///< 0x4126A0A4.
  uint32_t num_ref_idx_l0_active_minus1;
  uint8_t reserved[2476 - 2032];
};
static_assert(sizeof(ModeDecisionBlock) == 2476);
/// The motion vectors that the unit saved, a result.
inline constexpr uint32_t kModeDecisionMvCount = 0x1261008;

/// The ReconLuma unit's block, after its feature word.
inline constexpr uint32_t kReconLumaFeatures = 0x1281000;
struct ReconLumaBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint8_t tuning[kTuningHead];
  uint8_t reserved[632 - 216];
};
static_assert(sizeof(ReconLumaBlock) == 632);

/// The ReconChroma unit's block, after its feature word.
inline constexpr uint32_t kReconChromaFeatures = 0x12A1000;
struct ReconChromaBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint32_t qp;
  uint32_t mbs_per_slice;
  uint32_t first_word;   ///< 0.
  uint32_t second_word;  ///< All ones.
  uint32_t last_row;     ///< pic_height_in_mbs - 1.
  uint32_t last_column;  ///< pic_width_in_mbs - 1.
  StaticMapGeometry map;
  // Results.
  uint32_t statistic;  ///< For rate control.
  uint32_t option_words[2];
  uint32_t counters[22];  ///< Added into the coded-data header's unit statistics.
  uint32_t extra_words[4];
  uint8_t reserved[168 - 156];
};
static_assert(sizeof(ReconChromaBlock) == 168 && offsetof(ReconChromaBlock, statistic) == 40);
inline constexpr uint32_t kReconChromaResultBytes = 172;
/// The CBP0 flags of the frame: bit set for an MB coded without coefficients, 32 MBs a word, map
/// rows of whole words.
inline constexpr uint32_t kCbp0Flags = kReconChromaFeatures + kReconChromaResultBytes;
static_assert(kCbp0Flags == 0x12A10AC);

}  // namespace cendro::wire::avc
