// The fields of the frame record that the lens control reads and writes: the capture line's
// end-of-switch marker and AF-done semaphore, and the lens block that the lens control driver
// fills each frame (positions 1/256 um).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

struct sMetaDataLens {
  // Set by the capture line.
  uint8_t oisSwitchEnd;  ///< A stabiliser mode switch ends with this frame.
  uint8_t pad1[7];
  base::Le<uint64_t>
      afDoneSemaphore;  ///< Signalled by the lens control once it has the frame; 0 none.
  // The lens block.
  base::Le<uint32_t> oisMode;
  base::Le<uint32_t> frameStatus;
  base::Le<uint32_t> frameValid;
  base::Le<uint32_t> loopWord;
  base::Le<uint16_t> tilvarCurrentMean;
  uint8_t pad34[2];
  base::Le<uint32_t> counterRatio[2];
  base::Le<int32_t> disturbanceEst[2];
  base::Le<int32_t> measuredMean[2];  ///< x 256.
  base::Le<int32_t> measuredMeanCopy[2];
  base::Le<float> apsMean;
  /// Per channel, the logical focus position (0-255) of this channel's object distance in that
  /// channel's run mode; 0 for a channel without lens control.
  base::Le<int32_t> logicalFocusPosition[6];
};
static_assert(sizeof(sMetaDataLens) == 96 && offsetof(sMetaDataLens, afDoneSemaphore) == 8 &&
              offsetof(sMetaDataLens, oisMode) == 16 &&
              offsetof(sMetaDataLens, counterRatio) == 36 &&
              offsetof(sMetaDataLens, apsMean) == 68);

}  // namespace q6isp
