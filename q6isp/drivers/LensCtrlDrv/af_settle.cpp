// Taking the focus filter's requests and deciding when a move counts as settled. A move waits in
// the delayed list for its settle frames; it settles early once its settle time fits in what the
// frame has left (with `earlyCompletion`). A settled move clears the low three pending bits and
// puts its sequence and, when the host asked for the position, its identifier into effect.
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/af_focus_section.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/os/os.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlAfDrv";
/// The pending bits that a settled move clears.
constexpr uint16_t kSettledBits = 0x7;
/// Capture modes in which no move is made.
constexpr bool NoMoves(uint8_t captureMode) { return captureMode == 5 || captureMode == 6; }
/// `afFocusMode` and `afMoveMode` value that waits one more frame.
constexpr uint32_t kModeExtraFrame = 4;

uint32_t MicrosecondsSince(uint64_t earlier, uint64_t now) {
  return ClockToMicroSecondConvert(static_cast<uint32_t>(now - earlier));
}
}  // namespace

int CLensCtrlAfDrv::ProcessAFSensitiveUpdate(sLCTimeSensitiveUpdate* update) {
  if (metaData == nullptr) {
    VRN_ERROR("%s: %s: MetaData pointer not initialized", NameGet(), "ProcessAFSensitiveUpdate");
    updatePool.Return(update);
    return 1;
  }
  q6isp::sAFMetaData& frame = af_section::Of(*metaData);
  if (NoMoves(frame.captureMode)) {
    updatePool.Return(update);
    return 1;
  }
  const q6isp::sAFMetaData& request = update->request;
  const uint16_t target = af_section::afTargetPosition(request);
  uint32_t frames = 0;
  if (actuator == nullptr) {
    update->startTime = IspTimeCodeGet();
    update->settleUs = 0;
    update->readoutUs = 0;
    settleFrameCount = 0;
  } else {
    const bool large =
        std::abs(static_cast<int>(target) - static_cast<int>(frame.afReferencePosition)) >
            static_cast<int>(frame.afLargeMoveThreshold) &&
        af_section::afFocusMode(frame) == kModeExtraFrame;
    updateStartTime = IspTimeCodeGet();
    const uint32_t settle = StartMoveToPosition(target, false);
    update->startTime = updateStartTime;
    frames = large ? LargeMoveFrames(*update, settle) : OrdinaryMoveFrames(*update, settle);
  }
  if (frames != 0) --frames;
  update->framesLeft = static_cast<uint16_t>(frames);

  const uint64_t now = IspTimeCodeGet();
  const uint32_t sinceFrame = MicrosecondsSince(frameStartTime, now);
  const uint32_t sinceUpdate = MicrosecondsSince(update->startTime, now);
  uint32_t remaining = 0;
  if (sinceFrame < usPerFrame) {
    remaining = usPerFrame - sinceFrame;
  } else {
    VRN_WARNING("%s: %s : deltaTimeFromStartOfFrame > usPerFrame", NameGet(),
                "ProcessAFSensitiveUpdate");
  }
  const uint64_t budget = uint64_t{sinceUpdate} + update->readoutUs + remaining +
                          (metaDataTime > frameStartTime ? usPerFrame : 0);
  af_section::afLensMoving(frame) = settleFrameCount != 0 ? 1 : 0;

  if (frames == 0 || (update->settleUs <= budget && earlyCompletion != 0)) {
    update->framesLeft = 0;
    MarkSettled(*update);
    af_section::afLensPosition(frame) = target;
    updatePool.Return(update);
    return 1;
  }
  af_section::afMovePending(frame) = 1;
  af_section::afLensPosition(frame) = target;
  delayedList.Put(update);
  return 2;
}

/// A large move settles a frame after the frames its settle time spans.
uint32_t CLensCtrlAfDrv::LargeMoveFrames(sLCTimeSensitiveUpdate& update, uint32_t settle) {
  uint32_t frames = 1;
  if (usPerFrame != 0 && settle != 0) {
    frames = static_cast<uint16_t>((settle + usPerFrame - 1) / usPerFrame);
    if (frames == 0) {
      VRN_ERROR("%s: %s: unexpected delay, settle %u usPF %u\n", NameGet(),
                "ProcessAFSensitiveUpdate", settle, usPerFrame);
    }
  }
  settleFrameCount = static_cast<uint16_t>(frames + 1);
  update.settleUs = settle;
  update.readoutUs = 0;
  return frames;
}

/// An ordinary move: the frames its settle time spans, one more when it does not settle before
/// the focus window is read out, and the request's extra frames.
uint32_t CLensCtrlAfDrv::OrdinaryMoveFrames(sLCTimeSensitiveUpdate& update, uint32_t settle) {
  const q6isp::sAFMetaData& request = update.request;
  const q6isp::sAFMetaData& frame = af_section::Of(*metaData);
  uint32_t frames = base::DivideOrZero(settle, usPerFrame);
  uint32_t readout = 0;
  uint32_t height = 0;
  if (CProcWindowService::instance != nullptr) {
    const sProcWindowSize* size = CProcWindowService::instance->ProcWindowOutputSizeGet(
        static_cast<uint8_t>(channel), static_cast<eProcWindowSize>(0), 0);
    if (size != nullptr) height = size->height;
  }
  if (height == 0) {
    VRN_ERROR("%s: Image height is reported 0!", NameGet());
  } else {
    const uint32_t usPerLine = usPerFrame / height;
    const uint32_t windowLines = static_cast<uint32_t>(uint64_t{height} * frame.afWindowEnd / 1000);
    readout = usPerLine * windowLines;
    // Without a line time (a frame shorter than its lines) there are no settle lines to compare.
    if (usPerLine != 0 && windowLines < settle / usPerLine) ++frames;
  }
  const bool extraFrame = request.afExtraFrame != 0;
  const bool extraMode = request.afMoveMode == kModeExtraFrame;
  if (extraFrame) ++frames;
  if (settle != 0 && frames == 0) frames = 1;
  if (extraMode) ++frames;
  if (frames != 0 && inVBlank == 0) ++frames;
  update.settleUs = settle + (extraFrame ? usPerFrame : 0) + (extraMode ? usPerFrame : 0);
  update.readoutUs = readout;
  settleFrameCount = static_cast<uint16_t>(frames);
  return frames;
}

/// The frame takes a settled move: its sequence, and the host's position identifier if the move
/// was pending.
void CLensCtrlAfDrv::MarkSettled(const sLCTimeSensitiveUpdate& update) {
  if (metaData == nullptr) {
    VRN_ERROR("%s: %s: MetaData pointer not initialized", NameGet(), "SettleDelayedMoves");
    return;
  }
  q6isp::sAFMetaData& frame = af_section::Of(*metaData);
  if (af_section::afMovePending(frame) != 0) positionIdInEffect = positionIdRequested;
  af_section::afMovePending(frame) = 0;
  af_section::afSequence(frame) = af_section::afSequence(update.request);
  af_section::afPendingBits(frame) &= static_cast<uint16_t>(~kSettledBits);
}

void CLensCtrlAfDrv::SettleDelayedMoves() {
  const uint64_t now = IspTimeCodeGet();
  const int64_t sinceFrame = MicrosecondsSince(frameStartTime, now);
  // Each waiting move is examined once, in list order.
  const size_t waiting = delayedList.CountGet();
  size_t index = 0;
  for (size_t examined = 0; examined < waiting; ++examined) {
    auto* update = static_cast<sLCTimeSensitiveUpdate*>(delayedList.PeekByIndex(index));
    if (update == nullptr) break;
    const int64_t sinceUpdate = MicrosecondsSince(update->startTime, now);
    const int64_t budget = sinceUpdate - sinceFrame + update->readoutUs + 2 * int64_t{usPerFrame};
    const bool settled =
        update->framesLeft <= 1 || (budget >= int64_t{update->settleUs} && earlyCompletion != 0);
    if (update->framesLeft != 0) --update->framesLeft;
    if (settled) {
      MarkSettled(*update);
      delayedList.RemoveByIndex(index);
      updatePool.Return(update);
    } else {
      ++index;
    }
  }
  if (settleFrameCount != 0) --settleFrameCount;
  if (metaData != nullptr) {
    af_section::afLensMoving(af_section::Of(*metaData)) = settleFrameCount != 0 ? 1 : 0;
  }
}

int CLensCtrlAfDrv::AfControl(uint32_t /*size*/, const q6isp::sAFMetaData* request) {
  if (metaData == nullptr) {
    VRN_ERROR("%s: %s: MetaData pointer not initialized", NameGet(), "AfControl");
    return 1;
  }
  q6isp::sAFMetaData& frame = af_section::Of(*metaData);
  if (focusStarted == 0 || frame.captureMode == 0 || request == nullptr) return 1;
  TraceAfRequest();
  if (NoMoves(frame.captureMode)) return 0;
  const uint16_t bits = af_section::afRequestBits(*request);
  if ((bits & af_section::afPendingBits(frame)) != 0) {
    VRN_ERROR("%s: %s: Old request not complete! %u %u", NameGet(), "AfControl",
              static_cast<unsigned>(af_section::afPendingBits(frame)), static_cast<unsigned>(bits));
    return 1;
  }
  CopyRequest(*request, frame);

  const uint16_t target = af_section::afTargetPosition(*request);
  if (request->afPositionId != frame.afPositionId) {
    positionIdRequested = request->afPositionId;
    if (af_section::afLensPosition(frame) == target) {
      positionIdInEffect = request->afPositionId;
      frame.afPositionId = request->afPositionId;
    }
  }
  if (af_section::afRequestBits(frame) == 0) return 0;
  forceMaxStep = request->afForceFlag != 0 ? 1 : 0;

  const uint16_t position = af_section::afLensPosition(frame);
  if (target != position && forceMaxStep == 0) {
    auto* update = static_cast<sLCTimeSensitiveUpdate*>(updatePool.Get());
    if (update == nullptr) {
      VRN_ERROR("%s: %s: Update rejected, update queue returned NULL", NameGet(), "AfControl");
      return 1;
    }
    *update = {};
    update->request = *request;
    frame.afValid = 1;
    ProcessAFSensitiveUpdate(update);
    return 0;
  }
  af_section::afPendingBits(frame) &= static_cast<uint16_t>(~kSettledBits);
  frame.afValid = 1;
  af_section::afSequence(frame) = af_section::afSequence(*request);
  AddLensZSample(position, position, LensZHeld, 0, "AfControl");
  return 0;
}

/// The request's focus data into the frame's section, field for field, but for what this driver
/// keeps, the request's extra-frame flag and what each frame keeps of its own.
void CLensCtrlAfDrv::CopyRequest(const q6isp::sAFMetaData& request,
                                 q6isp::sAFMetaData& frame) const {
  const q6isp::sAFMetaData kept = frame;
  frame = request;
  af_section::afRequestBits(frame) =
      static_cast<uint16_t>(af_section::afRequestBits(kept) | af_section::afRequestBits(request));
  af_section::afPendingBits(frame) =
      static_cast<uint16_t>(af_section::afPendingBits(kept) | af_section::afRequestBits(request));
  frame.afFlags = static_cast<uint8_t>(kept.afFlags | request.afFlags);
  frame.afValid = kept.afValid;
  af_section::afSequence(frame) = af_section::afSequence(kept);
  af_section::afLensPosition(frame) = af_section::afLensPosition(kept);
  af_section::afPrevLensPosition(frame) = af_section::afLensPosition(kept);
  af_section::afLensMoving(frame) = af_section::afLensMoving(kept);
  af_section::afMovePending(frame) = af_section::afMovePending(kept);
  frame.afPositionId = kept.afPositionId;
  frame.afExtraFrame = kept.afExtraFrame;
  frame.leadingFlag = kept.leadingFlag;
  frame.captureMode = kept.captureMode;
  frame.focusContext[0] = kept.focusContext[0];
  frame.focusContext[1] = kept.focusContext[1];
}

/// The request's arrival on the time profiler and to the host's trace.
void CLensCtrlAfDrv::TraceAfRequest() const {
  constexpr uint64_t kEvent = KTRACE_EVENT_GETAFIRQ;
  if (CTimeProfiler::instance != nullptr) {
    const char* name = GetString_eKTraceEventLog(kEvent);
    CTimeProfiler::instance->Profiling(name != nullptr ? name + sizeof(kKTraceEventPrefix) - 1
                                                       : "UNKNOWN_EVENT");
  }
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(8, 8, static_cast<uint32_t>(kEvent),
                                         static_cast<uint32_t>(os::CurrentTask()), 0, 0);
  }
}
