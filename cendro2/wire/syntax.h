// What the syntax records of both codecs have in common.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cendro {

/// Slice types, numbered as in H.264. The HEVC slice record uses the first three.
enum class SliceType : uint32_t { kP = 0, kB = 1, kI = 2, kSp = 3, kSi = 4 };

inline constexpr unsigned kReferenceLists = 2;
inline constexpr unsigned kMaxWeightedReferences = 16;
/// Cb, then Cr.
inline constexpr unsigned kChromaComponents = 2;

/// Explicit prediction weights, by list and reference.
struct CENDRO_PRED_WEIGHT_TABLE {
  uint8_t luma_log2_weight_denom;
  uint8_t chroma_log2_weight_denom;
  int8_t delta_chroma_log2_weight_denom;
  uint8_t luma_weight_flag[kReferenceLists][kMaxWeightedReferences];
  uint8_t chroma_weight_flag[kReferenceLists][kMaxWeightedReferences];
  int8_t luma_weight[kReferenceLists][kMaxWeightedReferences];
  int8_t luma_offset[kReferenceLists][kMaxWeightedReferences];
  int8_t chroma_weight[kReferenceLists][kMaxWeightedReferences][kChromaComponents];
  int16_t chroma_offset[kReferenceLists][kMaxWeightedReferences][kChromaComponents];
};
static_assert(sizeof(CENDRO_PRED_WEIGHT_TABLE) == 324);
static_assert(offsetof(CENDRO_PRED_WEIGHT_TABLE, luma_offset) == 99);
static_assert(offsetof(CENDRO_PRED_WEIGHT_TABLE, chroma_offset) == 196);

/// How much a window leaves out at each edge of the picture.
struct WindowOffsets {
  uint32_t left;
  uint32_t right;
  uint32_t top;
  uint32_t bottom;
};

/// The colour description and chroma siting of a VUI.
struct VideoSignal {
  uint32_t video_format;
  uint32_t video_full_range_flag;
  uint8_t colour_description_present_flag;
  uint32_t colour_primaries;
  uint32_t transfer_characteristics;
  uint32_t matrix_coefficients;
  uint8_t chroma_loc_info_present_flag;
  uint32_t chroma_sample_loc_type_top_field;
  uint32_t chroma_sample_loc_type_bottom_field;
};
static_assert(sizeof(VideoSignal) == 36);

/// The chroma_format_idc of 4:4:4, the one format whose planes can be coded separately.
inline constexpr uint32_t kChromaFormat444 = 3;

}  // namespace cendro
