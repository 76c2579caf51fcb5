// The encoding parameters of one client, shared by its codec controller, the slice set-up of each
// codec and the helpers of the common controller. The codec controller clears the record at its
// first INIT and fills it from the client's video parameters; the frame flow keeps its per-frame
// and per-context state here. It never crosses a processor boundary: it is declared here, beside
// the records it is filled from, so that both codecs' controllers share one declaration.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/wire/frame_type.h"
#include "cendro2/wire/reference_buffers.h"
#include "cendro2/wire/video_params.h"

namespace cendro {

inline constexpr unsigned kFrameContexts = 4;
/// The sequences whose frame_num counters and last IDR are kept apart (one a look-ahead pass).
inline constexpr unsigned kSequences = CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES;
/// The static-area map: at most 128 MB columns (rounded up to 32) and 11,520 entries.
inline constexpr unsigned kStaticMapMaxColumns = 128;
inline constexpr unsigned kStaticMapMaxEntries = 11'520;
inline constexpr unsigned kStaticMapWords = kStaticMapMaxEntries / 32;
inline constexpr unsigned kSliceMapRows = 256;
inline constexpr unsigned kCavlcHeaderRecords = 16;
inline constexpr unsigned kCavlcHeaderBytes = 64;

enum RateControlFlag : uint32_t { CENDRO_RC_OFF = 0, CENDRO_RC_ON = 1, CENDRO_RC_FIXQP = 2 };

/// Debug bits of `verbose`.
enum VerboseBits : uint32_t {
  CENDRO_VERBOSE_SPS_PPS = 0x02,
  CENDRO_VERBOSE_BUFFERS = 0x08,
  CENDRO_VERBOSE_INIT_PARAMS = 0x10,
  /// The transcoders' set-up prints by this bit, whatever the controller's own print switch.
  CENDRO_VERBOSE_TRANSCODER = 0x20,
  CENDRO_VERBOSE_CODED_DATA_HEADER = 0x80,
};

/// What a frame context knows of the frame it encodes.
struct FrameContextInfo {
  FrameType frame_type;
  uint32_t poc;
  uint16_t temporal_id;
  uint32_t hierarchical_poc;
};

/// The references that the picture buffer chose for a frame context, for the slice set-up.
struct ContextReferences {
  uint8_t non_reference;
  /// Luma addresses; 0 for an absent reference.
  uint32_t list[kReferenceLists][kReferencesPerList];
  uint32_t poc[kReferenceLists][kReferencesPerList];
};

/// A frame as a pipe or transcode context keeps it.
struct FrameRecord {
  uint32_t frame_number;
  FrameType frame_type;
  uint64_t time_stamp;
  uint64_t frame_word;
  uint32_t time_scale;
  uint32_t hierarchical_number;
  uint32_t coded_data_header;
  bool restarted;
  bool done;
  bool force_stop;
  /// The row at which the context's last run began.
  uint32_t first_row;
};

/// Static areas that get a lower QP.
struct StaticAreaState {
  bool active;  ///< The frame-distance state: the map is made every `ratio` frames.
  uint32_t ratio;
  bool irregular_ratio;
  uint32_t period_code;
  uint32_t mode_word;
  uint32_t stage_word;
  /// 32-MB words a map row, for the map, the counts and the flags.
  std::array<uint32_t, 3> words_per_row;
  uint32_t map_width;
  uint32_t map_height;
  bool half_resolution;
  uint32_t accumulator;
  uint32_t step;  ///< 0 to 12.
  uint32_t static_mb_count;
  uint32_t low_qp_mb_count;
  uint32_t requests;
  uint32_t answers;
  uint32_t period_counter;
  uint32_t distance_counter;
  bool count_reset;
  std::array<uint32_t, kStaticMapWords> map;
  /// Two-bit counters of frames without coded coefficients, 32 MBs a word.
  std::array<uint64_t, kStaticMapWords> counts;
  std::array<uint64_t, kStaticMapWords> column_mask;
};

/// Flat areas that get a lower QP.
struct FlatAreaState {
  float avgQpDevThreshold;
  uint32_t low_limit;
  uint32_t high_limit;
  int32_t FlatAreasDeltaQP;
  uint32_t MaxSSDYForFlatAreas;
  uint32_t BaseMaxSSDYForFlatAreas;
  uint32_t FlatMBBits;
  uint32_t cavlc_bits;
  int32_t decFlatAreasDeltaQP;
  std::array<int32_t, 3> last_delta_qps;
  std::array<uint32_t, kSequences> FlatMBCount;
};

/// One CAVLC slice-header image for the encoder CPUs.
struct CavlcSliceHeaderRecord {
  uint32_t bits;
  uint8_t bytes[kCavlcHeaderBytes];
};
static_assert(sizeof(CavlcSliceHeaderRecord) == 68);

struct sCommonParams {
  uint32_t codec_type;  ///< 0 H.264, 1 HEVC.
  uint32_t encoder_id;
  uint32_t hw_id;
  uint32_t verbose;
  uint32_t chroma_format_idc;
  uint32_t separate_colour_plane_flag;
  uint32_t pixel_format_code;
  uint32_t width;
  uint32_t height;
  uint32_t pic_height_in_mbs;
  uint32_t pic_width_in_mbs;
  uint32_t visible_width_in_mbs;
  uint32_t visible_height_in_mbs;
  bool field_pictures;
  bool wide_picture;  ///< More than 11 MBs across.
  uint32_t header_bits;
  uint32_t rate_control_flag;
  std::array<uint32_t, 3> init_qp;  ///< I, P, B.
  uint32_t cqp;

  uint32_t p_apsCoded[wire::kCodedBuffers];
  uint32_t p_apsCodedSize[wire::kCodedBuffers];
  uint32_t p_apscoded_dataHeader[wire::kCodedBuffers];
  uint32_t p_apsReconPictures[CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES]
                             [CENDROVIDEOENCODER_MaxDpbSize];
  uint32_t p_apsCavlc[wire::kEntropyBufferWords];
  uint32_t p_apsCavlcSize[wire::kEntropyBufferWords];
  /// Source and destination of each neighbour buffer; they are the same.
  uint32_t p_apsSrcNbrInfo[2];
  uint32_t p_apsSrcNbrPixels[2];
  uint32_t p_apsSrcNbrData[2];
  uint32_t mb_fw_data[2];

  uint32_t MaxFrameNum;
  uint32_t mode_8x8_transform;
  uint16_t coeff_cancel_mode;
  uint16_t skip_mode;
  uint16_t skip_coeff_cancel;
  uint16_t rounding_mode;
  std::array<uint16_t, 2> search_range;
  uint16_t after_search_range;
  uint8_t bit_depth;
  uint32_t skip_mode_luma;
  uint32_t skip_mode_chroma;
  uint32_t num_slices;
  uint32_t mbs_per_slice;
  std::array<uint8_t, kSliceMapRows> slice_map;
  uint32_t eStaticAreasLowQpSel;
  uint32_t pipe_frame_num;
  uint32_t transcode_frame_num;
  uint32_t lrme_frame_num;

  // Per-frame state of the contexts.
  uint32_t pipe_context_id;
  uint32_t lrme_context_id;
  uint32_t transcode_context_id;
  uint32_t encode_row_init;
  uint32_t lrme_restart_row;
  uint32_t context_height_in_mb;
  std::array<FrameRecord, kFrameContexts> frames;
  std::array<FrameContextInfo, kFrameContexts> frame_info;
  std::array<ContextReferences, kFrameContexts> references;
  std::array<uint8_t, kSequences> qp;
  std::array<uint8_t, kSequences> previous_qp;
  uint32_t lookAheadPassRcIndex;
  bool pass_two;
  bool pass_one;

  // The slice set-up's frame numbering.
  std::array<uint32_t, kSequences> last_idr_poc;
  std::array<uint32_t, kSequences> frame_num_counter;
  uint32_t sequence_index;
  uint32_t last_frame_num;
  uint32_t last_idr_pic_id;
  uint8_t previous_non_reference;

  // Options.
  bool low_res_me_enable;
  bool second_fetch_enable;
  bool cavlc_in_pipe;
  bool mcpu_enable;
  bool mcpu_direct_start;
  bool mb_fw_data_enable;
  bool qp_modulation_enable;
  bool host_qp_lut;
  bool host_qp_lut_this_frame;
  bool mode_table_enable;
  bool bFlatAreaLowQpEn;
  /// The client's flat-area switch of INIT, which an intra frame below SNR mode 1 restores.
  bool bFlatAreaLowQpEnCopy;
  bool bExtremeLumaQPModEn;
  /// Perceptual quality and flat areas both asked for: the extreme-luma switch of INIT.
  bool bPerceptualFlatArea;
  bool bLowerQP4MbEn;
  bool firmware_cavlc_headers;
  bool src_layout_option;
  bool ref_layout_option;
  bool source_chroma;
  bool frame_drop;
  bool sps_pps_in_stream;
  std::array<uint8_t, 7> mcpu_options;  ///< From bits 0 to 5 and 27 of the client's option bits.
  uint32_t large_picture_mode;
  uint32_t crop_info_flag;
  uint32_t crop_partial_mask;
  uint32_t qp_modulation_step;
  std::array<uint32_t, wire::kPpsIds + 1> pps_ids;
  uint32_t pps_entry;

  // Statistics carried from frame to frame.
  std::array<uint64_t, kSequences> variance_sum;
  std::array<uint64_t, kSequences> prev_frame_sum_of_variance;
  uint32_t variance_minimum;
  uint32_t variance_maximum;
  uint32_t previous_variance_minimum;
  uint32_t previous_variance_maximum;
  uint32_t avg_var_filtered;
  StaticAreaState static_area;
  FlatAreaState flat_area;

  // What the common controller's helpers read.
  /// 1 to 3: how CalcAccumCPB0CntNMbs counts a two-bit pair.
  uint32_t cbp0_count_mode;
  std::array<uint8_t, kFrameContexts> luma_variance_mode;
  std::array<bool, kFrameContexts> luma_variance_excluded;
  bool per_mb_luma_variance_first;
  bool per_mb_luma_variance_second;

  std::array<CavlcSliceHeaderRecord, kCavlcHeaderRecords> cavlc_headers;
};

}  // namespace cendro
