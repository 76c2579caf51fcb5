// The picture-management parameters of one frame, carried in its ENCODE record: what the host
// tells rate control about the frame, the frame's source and output buffers, and the references
// that the firmware's picture buffer chooses and writes back. Both codecs share the record; a
// field that one codec does not read is left 0 by its host.
//
// Reference and reconstruction addresses come in pairs named after the two planes of 10-bit
// pictures: msb (the upper eight bits, or the payload of a compressed picture) and lsb (the lower
// bits, or its header).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "cendro2/wire/commands.h"
#include "cendro2/wire/hevc_slice.h"
#include "cendro2/wire/reference_buffers.h"
#include "cendro2/wire/video_params.h"

namespace cendro::wire {

/// What the host tells rate control and the frame-type decision about one frame. Offsets in the
/// comments of `rc_update` (commands.h) are from its start.
struct CENDRO_PICMGMT_RC_UPDATE_DATA {
  uint32_t bitrate;  ///< The client's rate from this frame on; 0 for no change.
  uint8_t reserved0[0x48 - 4];
  uint32_t force_kind;  ///< ForceKind.
  uint8_t force_non_ref_p;
  uint8_t reserved1[160 - 0x4D];
  /// Use `tuning_block` for this frame in place of the client's.
  uint8_t per_frame_tuning;
  uint8_t reserved2[3];
  uint8_t tuning_block[kTuningBlockSize];
  /// The average luma variance of the previous frame; all ones: computed by the firmware.
  uint32_t average_variance;
  uint8_t host_qp_tables;  ///< The two tables below are given.
  uint8_t reserved3[11];
  int8_t host_qp_table_b[32];
  int8_t host_qp_table_a[64];
  uint8_t mb_fw_data_parameters[16];
  uint8_t mb_fw_data_extra[4];
  /// Static-area inputs of the host: mode, map present, map option, lower delta QP, two further
  /// inputs and the share of static blocks above which the delta is dropped, in percent.
  uint32_t static_mode;
  uint32_t static_map_present;
  uint32_t static_map_option;
  uint32_t static_lower_delta_qp;
  uint32_t static_input_a;
  uint32_t static_share_limit;
  uint32_t static_input_b;
  uint8_t scene_change;   ///< Many intra blocks: a new scene.
  uint8_t reset_request;  ///< Rate control restarts its timing at this frame.
  uint8_t reserved4[2];
  uint32_t source_id;
  /// HEVC: the mode-decision option word (bit 0 and values above 1 steer its mode masks).
  uint32_t md_option;
  uint8_t reserved5[4];
  /// H.264: an encoder-CPU option of this frame; HEVC: short firmware-data records.
  uint8_t frame_option;
  uint8_t reserved6[3];
  uint32_t pass_word;      ///< 1 a look-ahead pass, 2 the second pass.
  uint8_t low_res_marker;  ///< H.264: the low-resolution marker; HEVC: global motion.
  uint8_t p_only;          ///< Hierarchical streams turn to P frames only.
  uint8_t snr_switch;
  uint8_t reserved7;
};
static_assert(sizeof(CENDRO_PICMGMT_RC_UPDATE_DATA) == rc_update::kSize);
static_assert(offsetof(CENDRO_PICMGMT_RC_UPDATE_DATA, p_only) == rc_update::kPOnly);
static_assert(offsetof(CENDRO_PICMGMT_RC_UPDATE_DATA, force_kind) == rc_update::kForceKind);
static_assert(offsetof(CENDRO_PICMGMT_RC_UPDATE_DATA, force_non_ref_p) == rc_update::kSceneChange);
static_assert(offsetof(CENDRO_PICMGMT_RC_UPDATE_DATA, scene_change) == rc_update::kIntraBlocks);
static_assert(offsetof(CENDRO_PICMGMT_RC_UPDATE_DATA, reset_request) == rc_update::kResetRequest);
static_assert(offsetof(CENDRO_PICMGMT_RC_UPDATE_DATA, pass_word) == rc_update::kPassValue);

/// Four reference entries of one list.
struct PicMgmtReferenceList {
  uint32_t luma_msb[kReferencesPerList];
  uint32_t luma_lsb[kReferencesPerList];
  uint32_t chroma_msb[kReferencesPerList];
  uint32_t chroma_lsb[kReferencesPerList];
  uint32_t low_res_luma[kReferencesPerList];
};
static_assert(sizeof(PicMgmtReferenceList) == 80);

/// The source picture of the frame.
struct PicMgmtSource {
  uint32_t encoder_addr_src_luma;
  uint32_t stride_source_luma;
  uint32_t encoder_addr_src_chroma;
  uint32_t stride_source_chroma;
  uint32_t encoder_addr_fw_data;  ///< MB firmware data of this frame.
  uint32_t stats_DMA_addr;        ///< Per-MB statistics of this frame.
  uint32_t crop_x;
  uint32_t crop_y;
  /// The compressed (or laid-out) form: header addresses and sizes, payload words, the enable
  /// bit and 2-bit mode of each plane, and each plane's x and y offsets.
  uint32_t luma_header;
  uint32_t luma_payload;
  uint8_t luma_enable;
  uint8_t luma_mode;
  uint16_t luma_x;
  uint16_t luma_y;
  uint8_t reserved0[2];
  uint32_t luma_header_size;
  uint32_t chroma_header;
  uint32_t chroma_payload;
  uint8_t chroma_enable;
  uint8_t chroma_mode;
  uint16_t chroma_x;
  uint16_t chroma_y;
  uint8_t reserved1[2];
  uint32_t chroma_header_size;
};
static_assert(sizeof(PicMgmtSource) == 72 && offsetof(PicMgmtSource, luma_x) == 42 &&
              offsetof(PicMgmtSource, chroma_x) == 62);

inline constexpr unsigned kRegionRecords = 10;

struct CENDRO_PICMGMT_PARAMS {
  uint32_t reserved0;
  CENDRO_PICMGMT_RC_UPDATE_DATA rc_update;  ///< Also the frame information of the picture buffer.
  int32_t snr_mode;
  /// HEVC: the quantisation matrices of the micro-processors (0 flat, 1, 2, 8 and 9).
  uint8_t scaling_list_mode;
  /// HEVC: the pass may not take the short pipe reset.
  uint8_t light_reset_veto;
  uint8_t reserved2[6];
  PicMgmtReferenceList references[kReferenceLists];
  uint32_t encoder_addr_src_colo;  ///< Co-located data of list 1's first reference.
  uint8_t reserved3[44];
  /// The reconstruction: luma msb and lsb, chroma msb and lsb.
  uint32_t recon[4];
  uint32_t encoder_addr_dst_colo;
  PicMgmtSource source;
  uint8_t reserved_source[12];
  /// The eleven buffers that are the same for every frame (CENDRO_VIDEO_PARAMS p_apsSrcNbrInfo on).
  uint32_t nbr_info;
  uint32_t nbr_pixels;
  uint32_t nbr_data;
  uint32_t encoder_addr_entropy[kEntropyBufferWords];
  /// The transcoder's output: `output_size` counts when `explicit_size` is set, else the size of
  /// coded buffer `coded_buffer`.
  uint32_t explicit_size;
  uint32_t coded_buffer;
  uint32_t output_address;
  uint32_t coded_data_header;  ///< The frame's CODED_DATA_HDR.
  uint32_t output_size;
  uint32_t low_res_reference;
  uint32_t low_res_results[kSideBlockWords];
  CENDRO_PICMGMT_FRAMEINFO_DATA frame;
  uint32_t frame_word;
  uint8_t reserved4[4];
  uint8_t regions[kRegionRecords][64];
  uint32_t region_count;
  uint8_t reserved5[4];
  uint8_t fast_p_allowed;
  uint8_t reserved6[7];
};
static_assert(sizeof(CENDRO_PICMGMT_PARAMS) == 2936);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update) == 4);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.per_frame_tuning) == 164);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.tuning_block) == 168);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.average_variance) == 1628);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.host_qp_tables) == 1632);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.host_qp_table_b) == 1644);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.host_qp_table_a) == 1676);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.mb_fw_data_parameters) == 1740);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.mb_fw_data_extra) == 1756);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.static_mode) == 1760);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.static_input_b) == 1784);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.reset_request) == 0x6FD);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.source_id) == 0x700);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.md_option) == 0x704);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.frame_option) == 1804);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, scaling_list_mode) == 0x71C);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.pass_word) == 1808);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.low_res_marker) == 1812);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, rc_update.snr_switch) == 0x716);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, snr_mode) == 1816);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[0].luma_msb) == 1828);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[0].luma_lsb) == 1844);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[0].chroma_msb) == 1860);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[0].chroma_lsb) == 1876);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[0].low_res_luma) == 1892);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[1].luma_msb) == 1908);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, references[1].low_res_luma) == 1972);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, encoder_addr_src_colo) == 1988);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, recon) == 2036);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, encoder_addr_dst_colo) == 2052);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.encoder_addr_src_luma) == 2056);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.stride_source_luma) == 2060);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.encoder_addr_fw_data) == 2072);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.stats_DMA_addr) == 2076);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.crop_x) == 2080);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.luma_payload) == 2092);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.luma_enable) == 2096);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.luma_x) == 2098);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.luma_header_size) == 2104);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.chroma_payload) == 2112);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.chroma_x) == 2118);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, source.chroma_header_size) == 2124);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, nbr_info) == 2140);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, nbr_data) == 2148);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, encoder_addr_entropy) == 2152);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, explicit_size) == 2184);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, output_address) == 2192);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, coded_data_header) == 2196);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, output_size) == 2200);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, low_res_reference) == 2204);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, low_res_results) == 0x8A0);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, frame) == 0x8C0);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, frame_word) == 2272);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, light_reset_veto) == 0x71D);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, regions) == 0x8E8);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, region_count) == 0xB68);
static_assert(offsetof(CENDRO_PICMGMT_PARAMS, fast_p_allowed) == 0xB70);

/// Where a restarted frame resumes, carried after the picture-management parameters.
struct CENDRO_RESTART_PARAMS {
  uint32_t context_height_in_mb;  ///< 0: the whole picture.
  uint32_t force_context_stop;
  uint32_t context_word;
  uint32_t reserved;
};

/// An H.264 ENCODE record as the host writes it.
struct CCENDROControllerAvcEncodeCmd {
  CommandHeader header;
  uint8_t reserved0[4];
  H264_SLICE_HEADER_PARAMS slice;
  uint8_t reserved1[4];
  CENDRO_PICMGMT_PARAMS picture;
  CENDRO_RESTART_PARAMS restart;
};
static_assert(sizeof(CCENDROControllerAvcEncodeCmd) == kAvcEncode.size);
static_assert(offsetof(CCENDROControllerAvcEncodeCmd, slice) == 24);
static_assert(offsetof(CCENDROControllerAvcEncodeCmd, picture) == 2752);
static_assert(offsetof(CCENDROControllerAvcEncodeCmd, restart) == 5688);
static_assert(offsetof(CCENDROControllerAvcEncodeCmd, picture.rc_update) ==
              kAvcEncode.rate_control_update);
static_assert(offsetof(CCENDROControllerAvcEncodeCmd, picture.coded_data_header) ==
              kAvcEncode.picture_management_address);
static_assert(offsetof(CCENDROControllerAvcEncodeCmd, picture.frame) == kAvcEncode.frame_info);

/// The slice's reference picture set as an HEVC ENCODE brings it.
struct sSliceRpsBlock {
  uint8_t short_term_ref_pic_set_sps_flag;
  uint8_t reserved0[3];
  uint32_t short_term_ref_pic_set_idx;
  /// The slice's own set, when `short_term_ref_pic_set_sps_flag` is 0.
  HEVC_SHORT_TERM_RPS set;
  uint8_t reserved1[820 - 8 - sizeof(HEVC_SHORT_TERM_RPS)];
};
static_assert(sizeof(sSliceRpsBlock) == 820 && sizeof(HEVC_SHORT_TERM_RPS) == 388);

/// The context record of an HEVC ENCODE.
struct HevcContextRecord {
  uint32_t context_height_in_mb;  ///< In CTU rows; 0: the whole picture.
  uint32_t force_context_stop;
  uint32_t context_word;
};

struct CCENDROControllerHevcEncodeCmd {
  CommandHeader header;
  uint8_t reserved0[4];
  HEVC_SLICE_HEADER_PARAMS slice;
  uint8_t reserved1[4];
  CENDRO_PICMGMT_PARAMS picture;
  HevcContextRecord context;
  sSliceRpsBlock rps;
};
static_assert(sizeof(CCENDROControllerHevcEncodeCmd) == kHevcEncode.size);
static_assert(offsetof(CCENDROControllerHevcEncodeCmd, slice) == 24);
static_assert(offsetof(CCENDROControllerHevcEncodeCmd, picture) == 20'864);
static_assert(offsetof(CCENDROControllerHevcEncodeCmd, context) == 23'800);
static_assert(offsetof(CCENDROControllerHevcEncodeCmd, rps) == 23'812);
static_assert(offsetof(CCENDROControllerHevcEncodeCmd, picture.coded_data_header) ==
              kHevcEncode.picture_management_address);
static_assert(offsetof(CCENDROControllerHevcEncodeCmd, picture.frame) == kHevcEncode.frame_info);

}  // namespace cendro::wire
