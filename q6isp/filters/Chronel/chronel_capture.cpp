// The capture request (command 5) of one channel: frames picked by selection type or by an index
// list, and the window of stored frames that goes to capture processing. An indexed entry's
// position is its index less the frames that earlier entries took out of the queue, so equal
// indices name the same frame whether or not it was captured in place.
#include <algorithm>

#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_capture";

uint64_t TimeOf(const sEntry* queued) {
  const q6isp::sMetaData* const r =
      chronel::RecordOf(sFrameDescriptor::Of(const_cast<sEntry*>(queued))
                            ->frame()
                            .references[chronel_slot::kMetaData]);
  return r != nullptr ? r->head.timestamp.get() : 0;
}

uint64_t Distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

int CChronel::CmdSnapShot(ChChronelDescr& d, sChronelSnapShot& request) {
  d.keepInQueue = request.retain != 0 ? 1 : 0;
  d.captureTag = request.bracketTag;
  d.selectionType = static_cast<eChronelSelection>(request.frameStoreType);
  if (!MultiPassIdle(d)) {
    VRN_ERROR("Previous capture in progress. Discard capture request!\n");
    return 1;
  }
  const int result =
      request.requestType != 0 ? IndexedRequest(d, request) : SelectionRequest(d, request);
  EndRequest(d);
  return result;
}

int CChronel::IndexedRequest(ChChronelDescr& d, const sChronelSnapShot& request) {
  const size_t count = std::min<size_t>(request.frameCount, sChronelSnapShot::kMaxFrames);
  const bool keepAll = request.retain != 0;
  int hold = 0;
  for (size_t i = 0; i < count; ++i) hold = std::min<int>(hold, request.frameIndex[i]);
  d.bracketIndex = 0;
  int result = 0;
  size_t takenOut = 0;
  for (size_t i = 0; i < count; ++i) {
    const int index = request.frameIndex[i];
    const bool sameNext = i + 1 < count && request.frameIndex[i + 1] == index;
    d.keepInQueue = keepAll || sameNext ? 1 : 0;
    d.requestedIndex = static_cast<uint8_t>(index);
    const int position =
        keepAll || i == 0 || index == 0 ? index : index - static_cast<int>(takenOut);
    const size_t queued = d.frameQueue->CountGet();
    const auto type = static_cast<eCIspCaptureFrameType>(request.frameType[i]);
    if (position >= 0 && static_cast<size_t>(position) < queued) {
      FramesProcess(d, position, hold, 1, request.bracketMode, type);
    } else {
      VRN_WARNING("request index %d is not available in the queue, Qsize is %zu\n", index, queued);
      if (queued != 0) {
        VRN_WARNING("send latest frame in the queue, index %zu", queued - 1);
        d.requestedIndex = static_cast<uint8_t>(queued - 1);
        FramesProcess(d, static_cast<int>(queued - 1), hold, 1, request.bracketMode, type);
      } else {
        result = 1;
      }
    }
    takenOut += queued - d.frameQueue->CountGet();
  }
  d.requestedIndex = 255;
  return result;
}

int CChronel::SelectionRequest(ChChronelDescr& d, const sChronelSnapShot& request) {
  if (d.frameQueue->CountGet() == 0) return 1;
  const int index = PickChronelFrame(d, request.timeStamp);
  if (index < 0) return 1;
  const int frames = request.frameCount;
  const int n = frames == 0 || frames > static_cast<int>(maxDepth_) ? 1 : frames;
  FramesProcess(d, index, std::max(index - frames + 1, 0), n, request.bracketMode, kCaptureMain);
  return 0;
}

void CChronel::EndRequest(ChChronelDescr& d) {
  if ((d.captureTag & sChronelSnapShot::kKeepCaptureState) == 0) ResetCaptureParams(d);
}

int CChronel::PickChronelFrame(const ChChronelDescr& d, uint64_t time) {
  const size_t count = d.frameQueue->CountGet();
  if (count == 0) return -1;
  switch (d.selectionType) {
    case eChronelSelection::kOldest:
      return 0;
    case eChronelSelection::kNewest:
      return static_cast<int>(count - 1);
    case eChronelSelection::kNearest:
      for (size_t i = 0; i < count; ++i) {
        const uint64_t at = TimeOf(d.frameQueue->PeekByIndex(i));
        if (at < time) continue;
        // The last frame before the time wins only when strictly closer.
        if (i > 0 &&
            Distance(TimeOf(d.frameQueue->PeekByIndex(i - 1)), time) < Distance(at, time)) {
          return static_cast<int>(i - 1);
        }
        return static_cast<int>(i);
      }
      return static_cast<int>(count - 1);
  }
  VRN_ERROR("%s: frame selection type is not supported, %d", NameGet(),
            static_cast<int>(d.selectionType));
  return -1;
}

void CChronel::MarkCaptured(ChChronelDescr& d, sFrameDescriptor& frame, int index, int hold,
                            eAEBracketingMode mode, eCIspCaptureFrameType type) {
  CBuffer* const* const slots = frame.frame().references;
  q6isp::sMetaData* const r = chronel::RecordOf(slots[chronel_slot::kMetaData]);
  if (r != nullptr) {
    r->ltm.brM = static_cast<uint8_t>(mode);
    r->history.captureFrameType = static_cast<uint8_t>(type);
    r->history.captureFrameType32 = type;
    r->history.still = 1;
    chronel::HistoryStateSet(*r, 1);
    if (mode != kNoBracketing) r->history.ltmReplace = 1;
  }
  d.historyState = 1;
  if (mode == kNoBracketing || index != hold) return;
  if (d.capturedLtm != nullptr) d.capturedLtm->Release();
  if (d.capturedMeta != nullptr) d.capturedMeta->Release();
  d.capturedLtm = slots[chronel_slot::kLtm];
  d.capturedMeta = slots[chronel_slot::kMetaData];
  if (d.capturedLtm != nullptr) d.capturedLtm->Retain();
  if (d.capturedMeta != nullptr) d.capturedMeta->Retain();
}

void CChronel::FramesProcess(ChChronelDescr& d, int selected, int hold, int count,
                             eAEBracketingMode mode, eCIspCaptureFrameType type) {
  const int queued = static_cast<int>(d.frameQueue->CountGet());
  if (queued == 0) return;
  const int lo = std::max(selected - count, -1);
  const int hi = std::min(selected - count >= -1 ? selected : count - 1, queued - 1);
  if (d.keepInQueue != 0) {
    for (int index = lo + 1; index <= hi; ++index) {
      sFrameDescriptor* const frame =
          sFrameDescriptor::Of(d.frameQueue->PeekByIndex(static_cast<size_t>(index)));
      MarkCaptured(d, *frame, index, hold, mode, type);
      (void)CaptureProcess(d, frame, type, d.channel);
    }
    return;
  }
  for (int index = 0; index <= hi; ++index) {
    sFrameDescriptor* const frame = sFrameDescriptor::Of(d.frameQueue->Get(nullptr));
    if (frame == nullptr) return;
    if (index <= lo) {
      ReleaseOneFrame(frame);
      continue;
    }
    MarkCaptured(d, *frame, index, hold, mode, type);
    (void)CaptureProcess(d, frame, type, d.channel);
  }
}
