// One channel's state of the AI-camera filter: its counters, the switches the host's properties
// set, and the batch masks of the tracker and attribute networks. Zeroed at construction, then
// given its defaults; the counters (the fields before `modeOne`) are cleared when the first start
// follows a stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/CAICamProcDervo2.h"

struct CAICamProcDervo2::ControlBlock {
  static constexpr uint16_t kAllBatches = 0x3FF;  ///< Bit k allows batch size k + 1.

  // Counters.
  uint64_t startTime = 0;  ///< Time code of the first frame after the start.
  uint32_t receivedFrames = 0;
  uint64_t lastFrameTime = 0;
  uint32_t lastFrameNumber = 0;  ///< Of the latest frame given a context.
  uint32_t acceptedFrames = 0;   ///< Given a context.
  uint32_t drainedContexts = 0;  ///< Reclaimed at a channel stop.
  uint32_t startCount = 0;       ///< Starts minus stops.

  // Switches; the names in quotes are those the log texts use.
  uint8_t modeOne = 0;  ///< Property 0x1B01 with 1; not otherwise used.
  uint8_t bypassAiCam = 0;
  uint8_t unitTestInput = 0;  ///< Recorded only.
  uint8_t testBitPerfect = 0;
  uint8_t offlineEvalMode = 0;
  uint8_t loadExternalArgb = 0;
  uint8_t appendCornerFaces = 0;
  uint8_t enableTrk = 1;
  uint8_t enableDaOnly = 0;
  uint8_t restart = 0;
  uint8_t enableAttr = 0;
  uint8_t enableAttrOfflineTest = 0;
  uint8_t metaEnableDebug = 0;
  uint8_t metaEnableReplay = 0;
  uint8_t skipTrkRestoreExtState = 0;
  uint8_t enableSaliency = 1;
  uint8_t enableSaliencyHW = 1;
  uint8_t enableOd = 1;  ///< Recorded only.
  uint8_t enableDet = 1;
  uint8_t notifyOnTimeout = 0;
  uint8_t privDebug = 0;
  uint8_t saveIntermediateOutput = 0;
  uint32_t saveInputCount = 0;
  uint32_t processedFrames = 0;  ///< Frames that reached the network stage.
  uint8_t frameDecimation = 0;
  uint16_t attrBatchMask = 0;  ///< kAllBatches after set-up.
  uint16_t trkBatchMask = 0;   ///< kAllBatches after set-up.

  /// Clears the counters, as the first start after a stop does.
  void ClearCounters() {
    startTime = 0;
    receivedFrames = 0;
    lastFrameTime = 0;
    lastFrameNumber = 0;
    acceptedFrames = 0;
    drainedContexts = 0;
    startCount = 0;
  }
};
