// The per-frame lists of the unified and multi-channel bracketing commands, as the engine reads
// them out of the filter's parameter records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/ae_records.h"

namespace q6isp {

inline constexpr size_t kBracketListFrames = 12;

/// One camera's per-frame lists of a unified bracket.
struct sAEUnifiedBracketingLists {
  uint8_t tableMode[kBracketListFrames];  ///< 0: table type 4; 1 and 3 map through the UB table.
  uint8_t sifrRatioFlag[kBracketListFrames];
  uint8_t copiedByte[kBracketListFrames];
  int16_t mainEv[kBracketListFrames];
  int16_t sifrEv[kBracketListFrames];
};
static_assert(sizeof(sAEUnifiedBracketingLists) == 84);

/// The frames part of `sAEUnifiedBracketingParams`: both cameras, then the fixed frames' values.
struct sAEUnifiedBracketingFrames {
  sAEUnifiedBracketingLists camera[2];
  uint32_t fixedValues[kBracketListFrames];
};
static_assert(sizeof(sAEUnifiedBracketingFrames) == 216);

/// One frame of one channel's multi-channel bracket.
struct sCIspCmdChChannelBracketingEntry {
  int16_t mainEv;
  int16_t sifrEv;
  uint8_t tableMode;  ///< 2: the frame's own gain and time.
  uint8_t sifrRatioFlag;
  uint8_t copiedByte;
  uint8_t focusFlag;  ///< 1: lengthen the frame by 15 ms.
  float gain;
  uint32_t exposureUs;
  uint32_t flickerRounding;
  uint32_t values[2];
};
static_assert(sizeof(sCIspCmdChChannelBracketingEntry) == 28);

struct sCIspCmdChChannelBracketingParams {
  uint32_t channel;  ///< Channel 3, the infrared camera, gets fixed frames.
  sCIspCmdChChannelBracketingEntry frames[kBracketListFrames];
};
static_assert(sizeof(sCIspCmdChChannelBracketingParams) == 340);

}  // namespace q6isp
