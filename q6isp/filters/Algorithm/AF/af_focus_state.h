// One camera channel's focus state, as the focus filter keeps it: the channel's engine, the
// continuous-focus, phase-detection, focus-now, bracketing and slave-camera bookkeeping of the
// per-frame process, the buffers held per input, the focus regions, and the focus-hint block. The
// engine reads none of it. The array of states is allocated zeroed, so a field without a start
// value starts at 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/gvs/GVSPanning.h"
#include "q6isp/filters/Algorithm/AF/af_hint_state.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/wire/blur_metric.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/message.h"

class CAFAFEQ8;
class CBuffer;

namespace af {

inline constexpr int32_t kNoFocusNow = static_cast<int32_t>(0xDEADBEEF);
inline constexpr size_t kPorts = 4;

/// The host's focus-now record as the filter keeps it, with the names the filter gives its fields.
struct FocusNowRequest {
  std::byte head[12];
  uint8_t focusNowFlag;     ///< usePDAF.
  uint8_t focusNowPending;  ///< lockWhenDone; the hint clears it once the time limit passed.
  uint8_t reserved14[2];
  uint32_t focusNowTimeoutMs;  ///< timeLimit.
  uint32_t objectMode;
  uint32_t focusMethod;  ///< 1 one-shot, 2 peak tracking.
  uint32_t reserved28;
  uint32_t focusNowMode;  ///< intentSelect: 0 photo, 1 and 2 video.
  uint8_t lensMotionSpeedHint;
  uint8_t reserved37[3];
  uint32_t commandTag;
};
static_assert(sizeof(FocusNowRequest) == 44 && offsetof(FocusNowRequest, focusNowFlag) == 12 &&
              offsetof(FocusNowRequest, focusNowTimeoutMs) == 16 &&
              offsetof(FocusNowRequest, focusMethod) == 24 &&
              offsetof(FocusNowRequest, focusNowMode) == 32 &&
              offsetof(FocusNowRequest, commandTag) == 40);

/// The buffers of one message held for an input port.
struct InputList {
  uint64_t count;
  CBuffer* buffers[vrn::kMaxBuffersPerMessage];
};

}  // namespace af

struct sCAFCameraFocusState {
  CAFAFEQ8* engine;
  uint64_t channelIndex;
  uint8_t bInFlash;
  uint16_t afRequestCount;  ///< Echoed back in the frame's metadata.
  uint8_t reserved[2];
  uint8_t peakTrackingStartRequested;
  uint32_t searchDirection;  ///< 0 none, 1 or 2.
  uint32_t afSpeedMode;
  uint32_t afTrigger;
  uint32_t afTriggerLatched, searchDirectionLatched, afSpeedModeLatched;
  uint8_t continuousFocusRequested;
  uint8_t cafEnabled;
  uint8_t pdafEnableRequested;
  uint8_t pdafEnabled;
  CPDAFResult pdafResult;
  CPDAFResult lastPdafResult;
  uint8_t pdafJumpAbort;
  int16_t pdafProcessParam;
  int16_t pdafAbortThreshold;
  uint32_t prevPdafStatus;
  uint8_t prevPdafHintMute, prevPdafWeak;
  uint8_t prevPdafRoiType;
  uint8_t rescanTimerRunning;
  uint32_t pdafRoi[4];  ///< x, y, width, height.
  uint8_t focusHintRequest;
  uint8_t pdafHintMute;
  uint8_t cfMode;  ///< 0 automatic, 1 single AF, 2 peak tracking.
  uint8_t cfModeEffective;
  uint8_t cfSingleAfStarted;
  _sQuaternion prevAttitude;  ///< The attitude of the last panning check.
  _sPanningRingBuffer panningRing;
  uint8_t panning;
  uint8_t stable;
  uint8_t bracketLock;
  uint8_t manualPositionActive;
  uint8_t oneShotViaHint;
  uint8_t keepCafOnOneShot;
  int32_t focusNowDoneSeq, focusNowSeq;
  uint32_t focusNowActive;
  uint8_t afStartedThisFrame;
  uint8_t focusNowSearchSeen;
  uint8_t focusNowSlaveStarted;
  af::FocusNowRequest focusNowRequest;
  uint64_t focusNowTime;
  int16_t slaveLastPosition;
  uint16_t slaveLensPosition;
  af::InputList inputBuffers[af::kPorts];
  uint16_t expectedSyncInputs;
  uint16_t arrived[af::kPorts];
  int16_t slaveDefaultPosition;
  uint8_t property727;
  int32_t slaveObjectDistance, slaveSecondDistance, slaveFocusPosition, slaveNearPosition,
      slaveFarPosition;  ///< 24.8.
  uint8_t savedSearchPositions[af::kMaxSearchPositions];
  uint16_t savedSearchPositionCount;
  uint8_t afDoneNotify;
  uint8_t afIdle;
  uint8_t started;
  uint16_t frameRate;  ///< 8.8 frames a second, of the channel's last frame; 0 before its first.
  uint8_t lastMasterFlag, lastMultiCamFlag;
  uint8_t pdafNewResult;
  int32_t slaveWindowId;
  uint8_t firstFrame;
  q6isp::wire::sBTRect focusRoi, matrixWindowRoi, auxFocusRoi, prevFocusRoi;
  uint64_t rescanTimerStart;
  uint32_t apsRunMode;
  int32_t singleAfRoiType;
  af::FocusHintBlock hint;
  uint8_t preFlashFocusFlag;
  uint8_t partnerRequest, partnerPending;
  uint32_t reservedHint0;  ///< 85.
  uint8_t reservedHint1;
  int32_t reservedHint2, reservedHint3;  ///< -1.
  uint64_t reservedHint4, reservedHint5;
  uint8_t hintRetry;
  int16_t hintDefocusSum;
  uint32_t hintRetryCount, hintRetryLimit;
  uint8_t preFlashPositionsSet;
  uint64_t hintSkipTime;
  uint32_t hintSkipElapsed;
  uint64_t searchStartTime;
  uint32_t searchStartElapsed;
  uint8_t pdafDefocusValidCopy;
  uint8_t hintFlashFlag;
  q6isp::wire::sBlurMOutput blurMOutput;
  uint32_t afHistoryCount;  ///< 0 disables pre-flash focus.
  int16_t afWinOutX[af::kWindows], afWinOutY[af::kWindows], afWinOutW[af::kWindows],
      afWinOutH[af::kWindows];
  uint16_t afWinGridFlag, afWinSecondaryFlag, afWinPyramidFlag;
  int16_t afWinNorm[af::kWindows][4];  ///< x, y, width, height in thousandths.
};
