// CPDAF's results: the CPDAFResult buffer posted to the AF filter for every frame and channel, the
// multi-camera posting, the recorded ROIs, the traces, the result line, and the pixel-engine
// tasks' signals.
#include <algorithm>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/filters/PDAF/pdaf_filter_state.h"
#include "q6isp/filters/PDAF/pdaf_objects.h"
#include "q6isp/filters/PDAF/pdaf_services.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {

// Size of the buffer that PrintTraces allocates for a channel trace.
constexpr size_t kTraceBufferBytes = 4064;
constexpr size_t kBase64Line = 108;

const char* StatusName(int32_t status) {
  // Indexed by the status value, so the order must follow the numeric status codes; values outside
  // 0 to 4 never reach the array.
  static constexpr const char* kNames[] = {"N/A", "NO_DATA", "TRACKING", "PENDING", "LOCKED"};
  return status >= 0 && status <= 4 ? kNames[status] : "UNKNOWN";
}

const char* RoiName(uint8_t type) {
  switch (type) {
    case PDAF::NOTSET:
      return "N/SET";
    case PDAF::DEFAULT:
      return "DEFLT";
    case PDAF::HUMAN_FACE:
      return "HFACE";
    case PDAF::HUMAN:
      return "HUMAN";
    case PDAF::PET:
      return "PET";
    case PDAF::SALIENCY:
      return "SALCY";
    default:
      // Any type not named above is printed as a tap.
      return "TAP";
  }
}

uint16_t Cut16(uint32_t value) { return static_cast<uint16_t>(value); }

// Fills in what comes from the output and the focus command. The debug metadata, the focus map,
// the focus rectangle and the vertical mode are left to postOutputToCAF, which reads them from the
// channel.
void FillResult(CPDAFResult& result, size_t channel, const PDAF::Output& output,
                const q6isp::wire::sCIspCmdVelmoChAFFocusNow& focusNow, bool extraMute) {
  result.channel = channel;
  result.status = static_cast<uint32_t>(output.status);
  result.frameNumber = static_cast<uint32_t>(output.frameInfo.frameNumber.get());
  result.speed = output.speed;
  result.focusPos = Cut16(output.focusPos);
  result.focusPosGoal = Cut16(output.focusPosGoal);
  result.targetPos = output.targetPos;
  result.curveC = static_cast<uint16_t>(output.curveC);
  result.curveD = static_cast<uint16_t>(output.curveD);
  result.controlWord = output.controlWord;
  std::memcpy(result.control, output.control, sizeof(result.control));
  result.focusNow = focusNow;
  result.validTilesPercent = Cut16(output.validTilesPercent);
  result.secondPercent = Cut16(output.secondPercent);
  result.focusStable = output.focusStable;
  result.forcedTrigger = output.forcedTrigger;
  std::memcpy(result.searchPositions, output.searchPositions, sizeof(result.searchPositions));
  result.searchPosCount = static_cast<uint16_t>(output.searchPosCount);
  // Muted if either the output or the caller asks for it, and always stored as 0 or 1.
  result.muteFocusHint = output.muteFocusHint != 0 || extraMute ? 1 : 0;
  result.weakConfidence = output.weakConfidence;
  result.focusRoi = output.focusRoi;
}

}  // namespace

// Called after each processed frame and again when a queued one completes. The behaviour decides
// whether only this channel's output goes out or that of all enabled channels.
void CPDAF::PostResult(size_t index) {
  State& s = *state_;
  switch (s.behavior()) {
    case UNSET:
      return;
    case ALL:
    case WIDE_MASTER:
      // Whichever channel triggered the call, one result per enabled channel is posted.
      postOutputMultiCam();
      return;
    default: {
      PDAF::Channel& channel = *s.channels[index];
      const PDAF::Output output = channel.getOutput();
      // Cleared only after the output has been copied. The multi-camera path sets the flag itself.
      channel.forcedSet(false);
      postOutputToCAF(index, false, output, channel.focusNowGet());
      if (s.recordedROIs != 0) PostRecordedROIs(index, output);
      return;
    }
  }
}

// Never waits: without a pipe, a pool or a free buffer the result is dropped silently, so that
// posting cannot stall the filter task. `flag` additionally mutes the focus hint in the result.
void CPDAF::postOutputToCAF(size_t index, bool flag, const PDAF::Output& output,
                            const q6isp::wire::sCIspCmdVelmoChAFFocusNow& focusNow) {
  CPipe* pipe = OutputGet(index, 0, 0);
  CBufferPool* pool = BufferPoolGet(index, 0, 0);
  if (pipe == nullptr || pool == nullptr) return;
  CBuffer* buffer = pool->Get(os::kNoWait);
  if (buffer == nullptr) return;
  const std::span<std::byte> plane = buffer->DataGet(0);
  if (plane.size() < sizeof(CPDAFResult)) {
    // A plane too small for the result is returned to its pool; each exit after Get() has to
    // release the buffer.
    buffer->Release();
    return;
  }
  auto& result = *reinterpret_cast<CPDAFResult*>(plane.data());
  FillResult(result, index, output, focusNow, flag);
  // May be null, in which case the parts read from the channel are marked absent or zeroed.
  const PDAF::Channel* channel = state_->channels[index];
  const PDAF::Debug::Metadata* debug = channel != nullptr ? channel->getDebug() : nullptr;
  if (debug != nullptr) {
    std::memcpy(result.debugMetadata, debug, sizeof(result.debugMetadata));
  } else {
    // Pool buffers are reused, so the start of the area is zeroed here to keep an old header from
    // passing for current data.
    result.debugMetadata[0] = result.debugMetadata[1] = std::byte{0};
  }
  if (channel != nullptr && channel->hasFocusMap()) {
    result.focusMap = channel->focusMapGet();
  } else {
    // Only the valid mark is cleared; the rest of the map is not written and means nothing without
    // it.
    result.focusMap.valid = 0;
  }
  result.focusRect = {};
  result.afeVerticalMode = 0;
  if (channel != nullptr) {
    const PDAF::Rect& rect = channel->focusRectGet();
    result.focusRect = {static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                        static_cast<uint32_t>(rect.w), static_cast<uint32_t>(rect.h)};
    const int32_t setting = channel->afeVerticalModeGet();
    const PDAF::SensorDescr* descr = channel->sensorGet().descr;
    // The same choice as in PostFocusRect. The two have to agree, as both report the mode for the
    // same focus rectangle.
    result.afeVerticalMode = static_cast<uint16_t>(
        setting >= 0
            ? setting
            : (channel->focusMapOn() && descr != nullptr ? descr->focusMapVerticalMode : 0));
  }
  if ((state_->logging & PDAF::logging::kCAF) != 0) PrintResult(index, "CAF", output, nullptr);
  buffer->PayloadSet(buffer->PlaneGet(0).size);
  // Must follow the last write to the plane and precede the post, so that the receiver finds the
  // finished data in memory.
  buffer->WriteBack();
  // The pipe keeps a reference for the AF filter; the filter's own goes.
  CBuffer* const references[] = {buffer};
  (void)pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references), os::kNoWait);
  buffer->Release();
}

// Works in three passes: collect the outputs and see which channels have reached focus, override
// them all if channel 0 is unavailable, then post. The override needs to know channel 0's state
// before any other output is sent, so the passes cannot be merged.
void CPDAF::postOutputMultiCam() {
  State& s = *state_;
  auto& outputs = s.multiCamOutputs;
  bool enabled[kChannels] = {};
  uint64_t reached = 0;
  for (size_t k = 0; k < kChannels; ++k) {
    PDAF::Channel* channel = s.channels[k];
    if (channel == nullptr || !channel->isEnabled()) continue;
    enabled[k] = true;
    outputs[k] = channel->getOutput();
    // Reached means tracking with a stable focus. Any other enabled channel starts its hint count
    // again from zero.
    if (outputs[k].status == PDAF::TRACKING && outputs[k].focusStable != 0) {
      reached |= uint64_t{1} << k;
    } else {
      s.focusHintCount[k] = 0;
    }
  }
  // A bit survives only while its channel reaches focus in each posting; a disabled channel loses
  // it too. A streak of 0b11 with 0b01 reached becomes 0b01.
  s.focusHintStreak &= reached;
  const bool wideUnavailable = enabled[0] && outputs[0].available == 0;
  for (size_t k = 0; k < kChannels; ++k) {
    if (!enabled[k]) continue;
    PDAF::Output& output = outputs[k];
    if (wideUnavailable) {
      // Changes only the gathered copies. With the goal set to the current position, the result
      // asks for no lens movement, and the outer two focus rectangles are emptied.
      output.status = PDAF::NO_DATA;
      output.focusPosGoal = output.focusPos;
      output.validTilesPercent = output.secondPercent = 0;
      output.focusStable = 0;
      output.focusRoi.rect[1] = output.focusRoi.rect[2] = {};
    }
    // Set or cleared for each enabled channel, so the flag goes away with the first posting in
    // which channel 0 is available again.
    s.channels[k]->forcedSet(wideUnavailable);
  }
  // Taken from the outputs as collected, before the override above changed their status.
  const bool wideReached = (reached & 1) != 0;
  for (size_t k = 0; k < kChannels; ++k) {
    if (!enabled[k]) continue;
    // Mutes the hint of channel 1 alone, and only when it is unavailable itself while channel 0
    // has reached focus and counts at least two hints.
    const bool flag = k == 1 && wideReached && outputs[1].available == 0 && s.focusHintCount[0] > 1;
    postOutputToCAF(k, flag, outputs[k], s.channels[k]->focusNowGet());
    if (s.recordedROIs != 0) PostRecordedROIs(k, outputs[k]);
  }
}

void CPDAF::PostRecordedROIs(size_t index, const PDAF::Output& output) {
  sROIDisplayNode& node = state_->displayNode;
  PDAF::objects::MakeRecordedRois(index, state_->recordedROIs, output, node);
  // Stamped after MakeRecordedRois, which resets the whole node. The node is handed over even when
  // empty.
  node.timestamp = PDAF::services::ChannelTimeStamp(index);
  PDAF::services::DisplayNodeSet(index, PDAF::objects::kFocusDisplay, node);
}

// Bits 0 and 1 of the mask ask for a channel trace, bit 2 for the focus map; the two kinds are
// independent.
void CPDAF::PrintTraces(size_t index, uint32_t mask) {
  State& s = *state_;
  const PDAF::Channel* channel = s.channels[index];
  if (channel == nullptr) return;
  if ((mask & 3) != 0) {
    if (s.traceBuffer == nullptr) {
      // Allocated at the first trace and kept in the state for later ones. If the allocation
      // fails, this trace is left out and the next call tries again.
      s.traceBuffer = static_cast<uint8_t*>(_vrnMalloc(kTraceBufferBytes));
    }
    if (s.traceBuffer != nullptr) {
      auto& trace = *reinterpret_cast<PDAF::Trace::Channel*>(s.traceBuffer);
      // Bit 0 wins if both are set: mask 3 fetches trace 0, mask 2 fetches trace 1.
      channel->getTrace((mask & 1) != 0 ? 0 : 1, trace);
      PDAF::Trace::Channel::Print(trace);
    }
  }
  if ((mask & 4) != 0 && channel->hasFocusMap()) {
    const q6isp::wire::FocusMap& map = channel->focusMapGet();
    CLogger::Print(":pdaf:{\"ch\":%zu,\"index\":%d,\"type\":\"%s\",\"data\":\"..\n", index,
                   static_cast<int>(map.frameIndex.get()), "focusmap");
    // Continues the record opened by the line above; the second format closes its string and
    // brace, so the two calls belong together.
    PDAF::Trace::PrintBase64Buffer(&map, sizeof(map), ":pdaf:..%s..\n", ":pdaf:..%s\"}\n",
                                   kBase64Line);
  }
}

// Writes one line for an output. With `dropped` given, the status, frame number, lens position,
// lens flag, lux and time describe that frame, while the remaining columns still come from the
// output.
void CPDAF::PrintResult(size_t index, const char* label, const PDAF::Output& output,
                        const q6isp::sMetaData* dropped) const {
  const PDAF::FrameInfo& frame = output.frameInfo;
  const PDAF::Channel* channel = state_->channels[index];
  long long frameNumber = static_cast<long long>(frame.frameNumber.get());
  unsigned position = output.focusPos;
  bool lensFlag = frame.lensFlag != 0;
  unsigned lux = frame.lux;
  long long time = static_cast<long long>(frame.timestampMs.get());
  const char* status = StatusName(output.status);
  if (dropped != nullptr) {
    status = "DROPPED";
    frameNumber = dropped->head.frameNumber.get();
    position = dropped->focusFrame.lensPosition;
    lensFlag = dropped->pdafFrame.lensFlag != 0;
    lux = dropped->focusFrame.lux;
    time = static_cast<long long>(PDAF::services::TimeCodeToMs(dropped->head.timestamp.get()));
  }
  // The lens flag takes precedence over stability: "/" while it is set, then "=" for stable and
  // "-" for not stable.
  const char* stable = lensFlag ? "/" : output.focusStable != 0 ? "=" : "-";
  const char* availability = output.available == 0                             ? "X"
                             : channel != nullptr && channel->ignoresUpdates() ? "#"
                                                                               : "-";
  // The first match wins: "S" for an update, "-" for a set state flag, "?" for a map that was
  // expected, "!" for the rest.
  const char* shiftMap = output.shiftMapUpdate != 0 ? "S"
                         : frame.stateFlag != 0     ? "-"
                         : frame.shiftMapExpected   ? "?"
                                                    : "!";
  CLogger::Print(
      "PDAF:CH%zu %-3s #%07lld %-8s %3d > %3d (%6.2f) %2d%% %s%s%s [%6.2f:%3d:%3d] %-5s %5dlx "
      "%3d:%s%s%s:%03d %7lldms\n",
      index, label, frameNumber, status, static_cast<int>(position),
      static_cast<int>(output.focusPosGoal), static_cast<double>(output.targetPos),
      static_cast<int>(std::min<uint32_t>(output.validTilesPercent, 99)),
      output.forcedTrigger != 0 ? "!" : "-", stable, availability,
      static_cast<double>(output.speed), output.curveC, output.curveD,
      RoiName(output.focusRoi.type), static_cast<int>(lux), static_cast<int>(output.tilesProcessed),
      output.phaseUpdate != 0 ? "F" : "-", output.highPower != 0 ? "C" : "-", shiftMap,
      static_cast<int>(output.averageWorkload), time);
}

// Offers the semaphore to the channels in turn until one recognises it. That channel's result is
// posted only when it reports the work done; otherwise the signal counts as handled and nothing is
// sent. Returns -1 if no channel knows the semaphore.
int CPDAF::SignalProcessor(os::Semaphore semaphore) {
  State& s = *state_;
  for (size_t k = 0; k < kChannels; ++k) {
    PDAF::Channel* channel = s.channels[k];
    bool done = false;
    if (channel == nullptr || !channel->handleSignal(static_cast<long>(semaphore), done)) continue;
    if (!done) return 0;
    // Completes what BufferProcessor left open for a queued frame: a fresh result, then the line
    // and the traces.
    PostResult(k);
    if ((s.logging & PDAF::logging::kOut) != 0) {
      PrintResult(k, "OUT", channel->getOutput(), nullptr);
    }
    PrintTraces(k, s.traceMask[k]);
    return 0;
  }
  CLogger::Print("PDAF:CH?    %-10s (UNKNOWN)\n", "SIGRECV");
  return -1;
}
