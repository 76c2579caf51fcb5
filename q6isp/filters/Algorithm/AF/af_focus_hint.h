// The focus hint: once a contrast scan has found focus, each frame is watched for signs that the
// scene changed enough to need a new scan: the device moved (gravity), enough AF windows left
// their acceptable bands and stay steady outside them, or a secondary window appeared or changed.
// It then prepares the next scan and raises `hintRaised`. Three versions: 1, 2 (secondary-window
// tracking, band widening, a motion flag) and 3 (2 with three blur measurements).
//
// Life cycle after a scan: settle, collect seven frames, set the bands once, watch, raise. A busy
// engine or a focus-busy frame starts settling again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/af_hint_state.h"

struct sCAFCameraFocusState;

namespace af {

/// The frame as the hint reads it.
struct HintFrame {
  uint32_t windowSize[kWindows];  ///< 0: not in use.
  uint16_t mainIndex;             ///< 0xFFFF: none.
  int16_t secondaryIndex;         ///< -1: none.
  uint32_t secondarySize;         ///< Width high, height low; 0: none.
  uint16_t secondaryX, secondaryY;
  uint64_t score[kWindows];         ///< The AF result's score list.
  uint64_t filter4Score[kWindows];  ///< Its filter-4 score list.
  float level[kWindows];            ///< Mean of statistics channel 4.
  double metricA[kWindows], metricB[kWindows], metricC[kWindows];  ///< Version 3.
  uint16_t regionWidth, regionHeight;
  int16_t regionId;  ///< -1: no tracked region.
  uint32_t focusBusy;
  uint16_t masterLensPosition;  ///< 0: none.
  uint16_t frameRate;           ///< 8.8.
  uint16_t levelIndex;
  uint16_t gainFactor[3];  ///< 8.8 each.
};

/// What the hint asks of its filter: the engine's state and scan facts, time and the scan set-up.
class HintHost {
 public:
  virtual bool EngineBusy(bool withPhaseDetection) = 0;
  virtual float MaxScanAngle() = 0;
  virtual void ScanTimes(uint64_t& start, uint64_t& end, uint32_t& durationUs) = 0;
  virtual uint64_t Now() = 0;
  virtual uint32_t MicrosecondsSince(uint64_t start) = 0;
  /// The default scan range and the next scan's positions (the hint's flag argument).
  virtual void SetUpSearch(bool fullRange) = 0;

 protected:
  ~HintHost() = default;
};

/// What the hint reads of the filter and the channel besides the focus state.
struct HintSettings {
  size_t channel;
  bool gravityValid;
  float gravity[3];  ///< The motion service's sample, when valid.
  uint16_t filterMasterLensPosition;
  uint8_t multiCamFocus;
  uint8_t focusHintOption749;
  bool flag;  ///< The new-statistics switch, handed on to the scan set-up.
};

void GetFocusHint(HintHost& host, const HintSettings& settings, const HintFrame& frame,
                  sCAFCameraFocusState& r);
void GetFocusHintV2(HintHost& host, const HintSettings& settings, const HintFrame& frame,
                    sCAFCameraFocusState& r);
void GetFocusHintV3(HintHost& host, const HintSettings& settings, const HintFrame& frame,
                    sCAFCameraFocusState& r);
/// The hint's start state, and the per-frame process's retry and rescan bookkeeping.
void ResetFocusHintParams(sCAFCameraFocusState& r);

}  // namespace af
