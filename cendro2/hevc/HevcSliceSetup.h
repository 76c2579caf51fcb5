// The slice record of an HEVC picture whose type the firmware chose: its NAL unit type, slice
// type, temporal id, reference counts and QP delta, and the pipe's motion-vector prediction tables
// (bytes 980 to 1051 of the record): 2-bit reference ids, since the pipe tells at most four
// reference pictures apart, and the scale factors between the picture's references and those of
// the co-located picture.
//
// What survives from picture to picture: the last IDR's POC, the kind of the last picture, and a
// history of four pictures (by POC modulo 4) with the POCs and ids of their references, from which
// the co-located picture's references are found.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/wire/frame_type.h"
#include "cendro2/wire/hevc_parameter_sets.h"
#include "cendro2/wire/hevc_slice.h"

namespace cendro {

/// The pipe's view of bytes 980 to 1055 of the slice record.
struct HevcPipeTables {
  /// 2 bits a list entry: list 0 from bit 0, list 1 from bit 8.
  uint32_t ref_id_map;
  uint32_t colocated_ref_id_map;
  /// [r][c]: the 13-bit factor from reference id r to reference id c.
  uint16_t scale[4][4];
  /// [r][c]: from the co-located picture's reference id r to the current picture's id c.
  uint16_t colocated_scale[4][4];
  uint32_t pipe_word;
};
static_assert(sizeof(HevcPipeTables) == sizeof(HEVC_SLICE_HEADER_PARAMS::pipe_tables));

/// What the set-up takes of the picture.
struct SlicePerFrameFields {
  FrameType frame_type;
  uint32_t temporal_id;
  uint8_t qp;
  uint32_t poc;
  uint8_t non_reference;
};

class HevcSliceSetup {
 public:
  static constexpr unsigned kIds = 4;
  static constexpr unsigned kHistory = 4;
  static constexpr unsigned kWorkingEntries = 16;

  struct Options {
    /// The picture's hierarchical POC stands for its POC.
    bool hierarchical;
    /// I pictures are TRAIL_R rather than CRA.
    bool trailing_intra;
    /// B pictures below this hierarchical POC are leading pictures.
    int leading_bound;
  };

  /// Begins a new stream.
  void Reset() { *this = {}; }

  /// The reference id of each list entry, before folding.
  void set_reference_ids(unsigned list, const std::array<uint32_t, kIds>& ids) {
    input_ids_[list & 1] = ids;
  }
  /// The POC of each list entry; negative where the entry has no reference.
  void set_reference_pocs(unsigned list, const std::array<int32_t, kIds>& pocs) {
    reference_pocs_[list & 1] = pocs;
  }
  /// A P picture at temporal id 1 is TRAIL_R when the value is 3 and the flag set.
  void set_p_mode(uint32_t value, bool flag) {
    p_mode_value_ = value;
    p_mode_flag_ = flag;
  }

  /// Sets slice_pic_order_cnt_lsb and slice_type; false for a type it does not know.
  bool CENDRO_HEVC_Update_POClsb_SliceType(HEVC_SLICE_HEADER_PARAMS& slice, FrameType type,
                                           uint32_t poc, uint32_t hierarchical_poc,
                                           uint32_t hierarchical_mode,
                                           uint32_t max_pic_order_cnt_lsb) const;
  /// Fills the slice record of a picture and marks its header prepared; false, with nothing
  /// changed, for an unknown type.
  bool CENDRO_HEVC_PrepareSliceHeader(const HEVC_PICTURE_HEADER_PARAMS& pps,
                                      HEVC_SLICE_HEADER_PARAMS& slice,
                                      const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                                      const Options& options);

  uint32_t last_idr_poc() const { return last_idr_poc_; }
  uint32_t picture_kind() const { return picture_kind_; }

  /// Folds both working lists' ids of 4 and above into unused ids below 4.
  static void constrain_mb_ref_id_map_bitdepth_bslice(
      std::array<std::array<uint32_t, kWorkingEntries>, 2>& lists,
      const std::array<int, 2>& active);
  /// The 13-bit factor that scales a vector over `tb` to one over `td`.
  static uint16_t ScaleFactor(int32_t td, int32_t tb);

 private:
  using Lists = std::array<std::array<uint32_t, kWorkingEntries>, 2>;

  /// The slice record's fields by frame type.
  bool prepareHevcSliceHeaderForFW(const HEVC_PICTURE_HEADER_PARAMS& pps,
                                   HEVC_SLICE_HEADER_PARAMS& slice,
                                   const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                                   const Options& options);

  void Setup_HEVC_P_Frame(const HEVC_PICTURE_HEADER_PARAMS& pps, HEVC_SLICE_HEADER_PARAMS& slice,
                          const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                          const Options& options);
  void Setup_HEVC_B_Frame(const HEVC_PICTURE_HEADER_PARAMS& pps, HEVC_SLICE_HEADER_PARAMS& slice,
                          const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                          const Options& options);
  unsigned BeginHistory(const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                        bool hierarchical);
  void RecordReferences(const HEVC_SLICE_HEADER_PARAMS& slice, unsigned slot, unsigned lists,
                        const Lists& ids, std::array<int32_t, kIds>& poc_by_id);
  void WriteTables(HEVC_SLICE_HEADER_PARAMS& slice, const Lists& ids,
                   const std::array<int32_t, kIds>& poc_by_id, int32_t current, bool from_l0);

  uint32_t last_idr_poc_ = 0;
  uint32_t picture_kind_ = 0;
  bool previous_non_reference_ = false;
  uint32_t p_mode_value_ = 0;
  bool p_mode_flag_ = false;
  std::array<std::array<uint32_t, kIds>, 2> input_ids_{};
  std::array<int32_t, kHistory> history_poc_{};
  std::array<std::array<int32_t, 8>, kHistory> history_ref_poc_{};
  std::array<std::array<uint8_t, 8>, kHistory> history_ref_id_{};
  /// The POCs of the current picture's references in list order (list 0, then list 1).
  std::array<std::array<int32_t, kIds>, 2> reference_pocs_{};
};

}  // namespace cendro
