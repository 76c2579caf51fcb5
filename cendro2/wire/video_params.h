// A client's video parameters, handed over with INIT (24 bytes into the INIT record) and left
// unchanged by the host until the INIT completes. Both codecs share the record up to the syntax
// records, which differ by codec. Fields have the names of the encoder's own dumps where it gives
// them, else their role. A field that one codec does not read is left 0 by its host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "cendro2/wire/commands.h"
#include "cendro2/wire/h264_syntax.h"
#include "cendro2/wire/hevc_parameter_sets.h"
#include "cendro2/wire/hevc_slice.h"
#include "cendro2/wire/reference_buffers.h"

namespace cendro::wire {

/// Rate-control parameters of a client.
struct CENDRO_FW_RC_PARAMS {
  uint32_t bitrate;  ///< Bits a second.
  uint32_t ui32IdrPeriod;
  base::Le<uint64_t> frame_type_setting;  ///< Handed to the frame-type decision.
  uint32_t reserved;
  /// Frames a second that a player may not drop; kRateNotSet when the client gives none.
  uint32_t ui32AverageNonDroppableFrameRate;
  uint32_t ui32ExpectedFrameRate;  ///< Frames a second.
};
static_assert(sizeof(CENDRO_FW_RC_PARAMS) == 28 &&
              offsetof(CENDRO_FW_RC_PARAMS, ui32AverageNonDroppableFrameRate) == 20 &&
              offsetof(CENDRO_FW_RC_PARAMS, ui32ExpectedFrameRate) == 24);

inline constexpr unsigned kCodedBuffers = 5;
inline constexpr unsigned kEntropyBufferWords = 8;
inline constexpr unsigned kPpsIds = 9;
inline constexpr unsigned kTuningBlockSize = 1460;
inline constexpr unsigned kMcpuCostWords = 6;

inline constexpr unsigned kHevcRpsSlotSize = 26'132;
static_assert(sizeof(HEVC_RPS_PARAMS) <= kHevcRpsSlotSize);

/// The syntax records of an H.264 client.
struct AvcSyntaxRecords {
  H264_SEQUENCE_HEADER_PARAMS SPSparams;
  H264_PICTURE_HEADER_PARAMS PPSParams;
  int32_t client_priority;  ///< Read by the flow controller.
};
static_assert(sizeof(AvcSyntaxRecords) == 2100);

/// The syntax records of an HEVC client.
struct HevcSyntaxRecords {
  HEVC_VIDEO_HEADER_PARAMS VPSparams;
  HEVC_SEQUENCE_HEADER_PARAMS SPSparams;
  HEVC_PICTURE_HEADER_PARAMS PPSParams;
  /// The host's slot for the reference sets is larger than the record.
  union {
    HEVC_RPS_PARAMS RPSparams;
    uint8_t rps_slot[kHevcRpsSlotSize];
  };
  int32_t client_priority;  ///< Read by the flow controller.
};

struct CENDRO_VIDEO_PARAMS {
  uint32_t ui32Width;
  uint32_t ui32Height;
  /// Bits 0 to 5 and 27 switch statistics and encoder-CPU options; 4 and 5 exclude each other.
  uint32_t EnableSelStatsFlags;
  uint8_t bEnableFwOverride;
  uint8_t bEnableMBInputCtrl;
  uint8_t bEnableContextSwitchInTheMiddleOfAFrame;
  uint8_t bDisableBinCountsInNALunitCheck;
  uint32_t MaxMvsPer2Mb;  ///< 0: no limit.
  uint32_t controller_word;
  uint32_t BFrames;
  uint8_t frame_type_byte;
  uint8_t reserved0[3];
  uint32_t LowDelay;
  /// The buffers of reconstructed pictures, by pass and slot, and their companions.
  ReferenceBuffers::Slot reference_slots[CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES][kDpbSlots];
  uint32_t reference_companions[CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES][kDpbSlots];
  uint32_t side_blocks[2][kSideBlockWords];
  uint32_t p_apsCoded[kCodedBuffers];      ///< Coded output buffers.
  uint32_t p_apsCodedSize[kCodedBuffers];  ///< In bytes.
  /// The transcoder's two temporary buffers and their size in bytes.
  uint32_t tmp_bitstream_addr[2];
  uint32_t tmp_bitstream_size;
  uint32_t p_apscoded_dataHeader[kCodedBuffers];  ///< The CODED_DATA_HDR of each coded buffer.
  /// The co-located motion buffer of each reconstruction slot.
  uint32_t colocated[kDpbSlots];
  uint8_t reserved1[10'908 - 648];
  uint32_t mb_fw_data[2];  ///< The MB firmware-data buffers, taken by turns.
  /// From here, eleven buffers that are the same for every frame: neighbour information, pixels
  /// and data, then the entropy coder's intermediate buffers (two contexts of four streams).
  uint32_t p_apsSrcNbrInfo;
  uint32_t p_apsSrcNbrPixels;
  uint32_t p_apsSrcNbrData;
  uint32_t p_apsCavlc[kEntropyBufferWords];
  uint32_t p_apsCavlcSize[kEntropyBufferWords];
  uint32_t header_buffer;       ///< Host address of the parameter-set image.
  uint32_t header_buffer_size;  ///< In bytes.
  uint32_t verbose;
  uint8_t bDisableIntra4x4;
  uint8_t bDisableIntra8x8;
  uint8_t bDisableIntra16x16;
  /// HEVC: bit 0 estimates explicit weights from the low-resolution pass; bit 1 keeps exact
  /// offsets at 10 bits.
  uint8_t adaptive_weighted_prediction;
  uint16_t search_range;
  uint8_t disable_skip_mode;
  uint8_t disable_intra_mode;
  /// H.264: disable all intra modes in intra slices.
  uint8_t enable_IPCM_in_IntraSlice;
  uint8_t mcpu_feature_bit18;  ///< Feature bit 18 of the encoder CPUs.
  uint8_t bSkipThrdEn;         ///< H.264: feature bit 8 of the encoder CPUs.
  uint8_t no_bipred;
  uint8_t pix_pck;  ///< Bits 16 to 23 of the source channels' format word.
  /// H.264: low_res_me_enable, second_fetch_enable and the encoder-CPU start option.
  uint8_t bLrmeEnabled;
  uint8_t second_engine;
  uint8_t mcpu_start_option;
  uint32_t mode_8x8_transform;
  uint16_t skip_mode;
  uint16_t skip_coeff_cancel;  ///< 0xFFFF: follow the skip mode.
  uint16_t qcoeff_cancel;      ///< H.264: coeff_cancel_mode.
  uint16_t reserved3;
  uint32_t flag_word;
  uint32_t numFPCPUCand;
  uint32_t visible_offx;
  uint32_t visible_offy;
  uint32_t visible_width;
  uint32_t visible_height;
  uint32_t sao_enb_config;
  uint32_t sao_rdd_off_offset_luma;
  uint32_t sao_rdd_off_offset_chroma;
  uint32_t sao_eo_bo_offset_config;
  uint32_t input_bitdepth;
  uint32_t reserved4;
  uint32_t long_term_ref;
  uint32_t max_num_ref_frames;
  uint32_t roundingOffsetMode;  ///< Its low 16 bits.
  uint32_t tuning_words[3];
  uint32_t sao_override[15];
  /// H.264: src_layout_option, ref_layout_option and bit 9 of the reconstruction's mode word.
  uint8_t compressed_source;
  uint8_t compressed_pictures;
  uint8_t compressed_option;
  uint8_t stitching_task;
  uint32_t pps_ids[kPpsIds];
  uint32_t pps_count;
  uint8_t default_slice_map;
  uint8_t reserved5[3];
  uint32_t lookaheadDepth;
  uint32_t source_format;
  uint16_t hierarchy_a;
  uint16_t hierarchy_b;
  uint8_t hierarchy_c;
  uint8_t kept_byte;
  uint8_t me_option;
  /// H.264: bits 0 and 1 and the bits above them go to the source channels.
  uint8_t source_option;
  uint8_t reserved6;
  uint8_t dataRateLimitEnable;
  uint8_t reserved7[2];
  CENDRO_FW_RC_PARAMS rc;
  uint32_t ui32RCFlag;  ///< 0 off, 1 on, 2 fixed QP by slice type.
  uint8_t bEnableQPMod;
  uint8_t bEnableQPModChroma;
  uint8_t bEnableLamdaMod;
  uint8_t variance_modulation;
  uint8_t low_variance_modulation;
  uint8_t deringing_modulation;
  uint8_t mb_fw_data_enable;
  /// H.264: the cost-table option.
  uint8_t bAlternateMode;
  /// H.264: the host gives the QP lookup tables.
  uint8_t bEnableQPModRefresh;
  /// H.264: the bits are counted in the pipe (cavlc_in_pipe).
  uint8_t bUseCAVLCBits;
  uint8_t bUseFrameDrop;
  uint8_t bFlatAreaLowQpEn;
  uint8_t ultra_flat_area;
  uint8_t bPerceptualQualityOptimization;
  uint8_t bLowerQP4MbEn;
  uint8_t reserved8;
  uint32_t eStaticAreasLowQpSel;
  uint32_t reserved9;
  uint32_t SoftMinQP;
  uint32_t maxQP;
  uint32_t minQPMode;
  uint32_t maxQPMode;
  /// k0 to k5 of the pipe's costs; k5 is the per-QP cost offset.
  uint32_t cost_words[kMcpuCostWords];
  /// H.264: 1 when the firmware writes CAVLC slice headers; HEVC: the extra-header writer.
  uint32_t firmware_headers;
  uint32_t init_qp[3];  ///< I, P (also the constant QP), B.
  uint8_t tuning_block[kTuningBlockSize];
  /// Reference counts for P, for B and for list 1, handed to rate control.
  uint32_t reference_counts[3];
  uint32_t reserved10;
  union {
    AvcSyntaxRecords avc;
    HevcSyntaxRecords hevc;
  } codec;
};

// The offsets that both codecs' hosts rely on.
static_assert(offsetof(CENDRO_VIDEO_PARAMS, EnableSelStatsFlags) == 8);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, MaxMvsPer2Mb) == 16);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, BFrames) == 24);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, LowDelay) == 32);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, reference_slots) == 36);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, reference_slots[1]) == 172);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, reference_companions) == 308);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, reference_companions[1]) == 376);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, side_blocks) == 444);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, p_apsCoded) == 508);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, p_apsCodedSize) == 528);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, tmp_bitstream_addr) == 0x224);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, tmp_bitstream_size) == 0x22C);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, p_apscoded_dataHeader) == 560);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, mb_fw_data) == 10'908);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, p_apsSrcNbrInfo) == 10'916);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, p_apsCavlc) == 10'928);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, p_apsCavlcSize) == 10'960);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, header_buffer) == 10'992);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, verbose) == 11'000);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, search_range) == 11'008);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, disable_skip_mode) == 11'010);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, enable_IPCM_in_IntraSlice) == 11'012);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, pix_pck) == 11'016);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bLrmeEnabled) == 11'017);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, mcpu_start_option) == 11'019);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, mode_8x8_transform) == 11'020);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, skip_mode) == 11'024);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, skip_coeff_cancel) == 11'026);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, qcoeff_cancel) == 11'028);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, numFPCPUCand) == 0x2B1C);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, sao_enb_config) == 0x2B30);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, input_bitdepth) == 0x2B40);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, max_num_ref_frames) == 0x2B4C);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, roundingOffsetMode) == 11'088);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, sao_override) == 0x2B60);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, compressed_source) == 11'164);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, pps_ids) == 11'168);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, pps_count) == 0x2BC4);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, default_slice_map) == 0x2BC8);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, lookaheadDepth) == 11'212);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, source_format) == 0x2BD0);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, source_option) == 11'227);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, dataRateLimitEnable) == 0x2BDD);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, rc) == 11'232);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, rc.ui32IdrPeriod) == 11'236);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, rc.frame_type_setting) == 11'240);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, rc.ui32ExpectedFrameRate) == 11'256);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, ui32RCFlag) == 11'260);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bEnableQPMod) == 11'264);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, mb_fw_data_enable) == 11'270);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bAlternateMode) == 11'271);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bUseCAVLCBits) == 11'273);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bFlatAreaLowQpEn) == 11'275);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bPerceptualQualityOptimization) == 11'277);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, bLowerQP4MbEn) == 11'278);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, eStaticAreasLowQpSel) == 11'280);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, SoftMinQP) == 11'288);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, maxQPMode) == 11'300);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, cost_words) == 11'304);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, cost_words[5]) == 11'324);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, firmware_headers) == 11'328);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, init_qp) == 11'332);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, tuning_block) == 11'344);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, reference_counts) == 12'804);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.avc.SPSparams) == 12'820);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.avc.PPSParams) == 14'528);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.avc.client_priority) == 14'916);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.VPSparams) == 0x3214);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.SPSparams) == 0x14A34);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.PPSParams) == 0x168D0);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.RPSparams) == 0x18E6C);
static_assert(offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.client_priority) == 128'128);

/// Where the video parameters stand in an INIT record.
inline constexpr uint32_t kVideoParamsInInit = 24;
/// The bytes of the video parameters that each codec's INIT carries.
inline constexpr uint32_t kAvcVideoParamsSize =
    offsetof(CENDRO_VIDEO_PARAMS, codec.avc) + sizeof(AvcSyntaxRecords);
inline constexpr uint32_t kHevcVideoParamsSize =
    offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.client_priority) + sizeof(int32_t);

static_assert(kVideoParamsInInit + offsetof(CENDRO_VIDEO_PARAMS, codec.avc.client_priority) ==
              init_record::kAvcClientPriority);
static_assert(kVideoParamsInInit + offsetof(CENDRO_VIDEO_PARAMS, codec.hevc.client_priority) ==
              init_record::kHevcClientPriority);
static_assert(kVideoParamsInInit + offsetof(CENDRO_VIDEO_PARAMS, rc.ui32IdrPeriod) ==
              init_record::kLrmeInPipe);
static_assert(kVideoParamsInInit + offsetof(CENDRO_VIDEO_PARAMS, ui32RCFlag) ==
              init_record::kFirmwareRateControl);
static_assert(kVideoParamsInInit + offsetof(CENDRO_VIDEO_PARAMS, bUseCAVLCBits) ==
              init_record::kRateControlInPipe);
static_assert(kVideoParamsInInit + offsetof(CENDRO_VIDEO_PARAMS, bLrmeEnabled) ==
              init_record::kLrmeOverlap);

/// The picture buffers' share of the video parameters, gathered from where the record keeps them.
inline ReferenceBuffers ReferenceBuffersOf(const CENDRO_VIDEO_PARAMS& video) {
  ReferenceBuffers buffers{};
  for (unsigned pass = 0; pass < CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES; ++pass) {
    for (unsigned slot = 0; slot < kDpbSlots; ++slot) {
      buffers.slots[pass][slot] = video.reference_slots[pass][slot];
      buffers.companions[pass][slot] = video.reference_companions[pass][slot];
    }
  }
  for (unsigned block = 0; block < 2; ++block) {
    for (unsigned word = 0; word < kSideBlockWords; ++word)
      buffers.side_blocks[block][word] = video.side_blocks[block][word];
  }
  for (unsigned slot = 0; slot < kDpbSlots; ++slot) buffers.colocated[slot] = video.colocated[slot];
  const uint32_t fixed[kFixedBuffers] = {
      video.p_apsSrcNbrInfo, video.p_apsSrcNbrPixels, video.p_apsSrcNbrData, video.p_apsCavlc[0],
      video.p_apsCavlc[1],   video.p_apsCavlc[2],     video.p_apsCavlc[3],   video.p_apsCavlc[4],
      video.p_apsCavlc[5],   video.p_apsCavlc[6],     video.p_apsCavlc[7]};
  for (unsigned i = 0; i < kFixedBuffers; ++i) buffers.fixed[i] = fixed[i];
  return buffers;
}

}  // namespace cendro::wire
