// The focus hint's thresholds, set before each hint from the frame's conditions: the intent of the
// focus-now request, the frame rate, the channel, the level index, whether phase detection mutes
// hints, the request's use-PDAF byte, a filter property and the board. The values are this
// firmware's built-in constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/af_hint_state.h"

namespace af {

/// The conditions the tunings decide on.
struct HintTuningInputs {
  uint32_t intent;      ///< M: the focus-now request's intent, 0 photo, 1 and 2 video.
  float fps;            ///< The frame rate (8.8 / 256).
  uint8_t usePDAF;      ///< fn: the focus-now request's use-PDAF byte.
  uint8_t pdafMutes;    ///< P: the last phase-detection result mutes focus hints.
  uint16_t levelIndex;  ///< lv.
  size_t channel;
  uint8_t option;  ///< prop: the filter's property 0x749.
  uint8_t share;   ///< The filter's multi-camera focus.
  uint32_t board;
  uint8_t lastMasterFlag;
  uint8_t roleChangeFlag;
  uint32_t dimension[2];  ///< The frame's two 32-bit dimensions.
  uint32_t cropPerMille[2];
  uint32_t gainCap;  ///< The tuning's cap for the sensor mode, 256 without one.
  uint32_t gainFloor;
  uint16_t gainFactor[3];  ///< 8.8 each.
};

void UpdateFocusHintTuningV1(const HintTuningInputs& in, FocusBands& bands, HintWatch& watch,
                             uint32_t& hintRetryLimit);
void UpdateFocusHintTuningV3(const HintTuningInputs& in, FocusBands& bands, HintWatch& watch,
                             uint32_t& hintRetryLimit);

}  // namespace af
