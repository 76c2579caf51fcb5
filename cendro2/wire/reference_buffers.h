// The buffers of reconstructed pictures: as the host provides them, and as they are chosen for one
// frame. All are host addresses, whose meaning is the pipe's.
#pragma once

#include <cstdint>

#include "cendro2/wire/syntax.h"

namespace cendro {

inline constexpr unsigned CENDROVIDEOENCODER_MaxDpbSize = 16;
/// The references, and one slot for the picture being reconstructed.
inline constexpr unsigned kDpbSlots = CENDROVIDEOENCODER_MaxDpbSize + 1;
/// Pass 0 encodes; pass 1 looks ahead.
inline constexpr unsigned CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES = 2;
inline constexpr unsigned kReferencesPerList = 4;
inline constexpr unsigned kSideBlockWords = 8;
inline constexpr unsigned kFixedBuffers = 11;

/// The DPB's share of the video parameters.
struct ReferenceBuffers {
  struct Slot {
    uint32_t luma;
    uint32_t side;
  };

  Slot slots[CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES][kDpbSlots];
  uint32_t companions[CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES][kDpbSlots];
  uint32_t side_blocks[2][kSideBlockWords];
  uint32_t colocated[kDpbSlots];
  uint32_t fixed[kFixedBuffers];
};

/// All zeros where there is no picture.
struct PicturePointers {
  uint32_t luma;
  uint32_t chroma;
  uint32_t side;
  uint32_t side_second_plane;
  uint32_t companion;
};

/// The DPB's share of the picture-management parameters.
struct ReferencePointers {
  PicturePointers reconstruction;
  PicturePointers references[kReferenceLists][kReferencesPerList];
  /// The co-located buffers of this picture and of the first reference of list 1.
  uint32_t colocated;
  uint32_t backward_colocated;
  uint32_t fixed[kFixedBuffers];
  uint32_t side_block[kSideBlockWords];
};

}  // namespace cendro
