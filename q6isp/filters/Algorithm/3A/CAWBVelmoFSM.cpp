// The white-balance filter's machine and the work of its transitions: the normal per-frame run,
// the pre-flash and main-flash frames, the return to normal after a flash, bracketing, and slave
// matching into the blocks of the other cameras of a session.
#include <algorithm>
#include <cstring>
#include <span>

#include "base/wire.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/Algorithm/3A/awb_channel.h"
#include "q6isp/filters/Algorithm/3A/frame_numbers.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using q6isp::LoadAWBFrameInputs;
using q6isp::sAWBFrameInputs;
using q6isp::sAWBMetaData;
using q6isp::wire::sCIspMetaDataSharedAWB;
using A = AWBFilterAccess;

// Defines the white-balance state machine and the actions that its transitions run on a channel
// record. Normal and pre-flash frames share awb_frame::Process, which feeds the engine and fills
// the output record, while main-flash frames take a shorter route through RunEngineOnFlashFrame.
// The actions that produce a result then post the record's buffer to the consumers. A normal frame
// also keeps its buffer and host section, and Restore repeats both on the first normal frame after
// a flash. Slave matching follows each fill of the record and writes the blocks of the other
// cameras in the session.
constexpr uint8_t kReprocessingFrame = 5;
/// Flash LED types whose main-flash frame projects the flash white point.
constexpr uint32_t kProjectedFlashTypes = 0xFCE;

// The cast holds because CreateChannel passes the channel record as the owner when it creates the
// machine.
sAWBChannelState& StateOf(void* owner) { return *static_cast<sAWBChannelState*>(owner); }
CAWBVelmo& FilterOf(const sAWBChannelState& state) { return *state.owner; }
sAWBOutputSlot& SlotOf(const sAWBChannelState& state) {
  return *A::Slot(FilterOf(state), static_cast<size_t>(state.channel));
}
size_t ChannelOf(const sAWBChannelState& state) { return static_cast<size_t>(state.channel); }

// Without a configurator the mask is 0, so no channel counts as multi-camera.
uint32_t MultiCameraMask() {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->MultiCamChannelMaskGet()
             : 0;
}

const q6isp::_FE_3A_Stats_Q8* PinStats(const sAWBChannelState& state, size_t pin) {
  const sAWBPinBuffers& held = state.pins[pin];
  if (held.count == 0 || held.buffers[0] == nullptr) return nullptr;
  // Invalidate has to precede the reads made through the view, so that they do not see stale
  // cached data.
  held.buffers[0]->Invalidate();
  return base::View<q6isp::_FE_3A_Stats_Q8>(held.buffers[0]->DataGet());
}

/// The first statistics: the host record's statistics section when it has one, else pin 0's
/// first buffer.
const q6isp::_FE_3A_Stats_Q8* FirstStats(const sAWBChannelState& state) {
  const q6isp::_FE_3A_Stats_Q8* fromPin = PinStats(state, 0);
  size_t size = 0;
  if (q6isp::wire::sCIspMetaDataShared* host = awb_frame::HostRecord(state, &size)) {
    const uint32_t offset = host->sectionOffset[q6isp::wire::kSectionStatistics];
    // When the host record names a section, the view of it is returned as it is; there is no fall
    // back to the pin after that.
    if (offset != 0) {
      return base::View<q6isp::_FE_3A_Stats_Q8>(
          std::span(reinterpret_cast<const std::byte*>(host), size), offset);
    }
  }
  return fromPin;
}

void SetHostFlashHold(sAWBChannelState& state, uint32_t value) {
  if (state.currentHost != nullptr) state.currentHost->flashHold = value;
}

void Post(sAWBChannelState& state, CBuffer* buffer, eCAWBOutput output) {
  static_cast<void>(A::Post(FilterOf(state), ChannelOf(state), buffer, output));
}

void RunEngineOnFlashFrame(sAWBChannelState& state, const q6isp::sMetaData& meta,
                           const sAWBFrameInputs& in) {
  q6isp::CAWBAFEQ8& engine = *state.engine;
  static_cast<void>(engine.GetScheme());
  // Statistics, flash state and frame rate are all set before Process, which works from them. Here
  // the flash state is always true, whereas awb_frame::Process derives it from the LED type and
  // flash mode.
  engine.SetStats(FirstStats(state), PinStats(state, 1));
  engine.SetFlashStateForHistAWB(true, in.flashWord[0], in.flashWord[1], in.flashWord[2]);
  engine.SetFrameRateForHistAWB(meta.head.frameRate);
  engine.Process(&meta);
  const uint32_t type = in.flashLEDType;
  // The mask 0xFCE has bits 1 to 3 and 6 to 11 set, so types 0, 4 and 5 are not projected. The
  // test against 12 comes first because a shift of 32 or more is undefined.
  if (type < 12 && (kProjectedFlashTypes >> type & 1) != 0) {
    engine.ProjectFlashWP(in.flashFloat[0], in.flashFloat[1],
                          static_cast<q6isp::eFlashLEDType>(type), in.ledCal);
  }
}

// Actions and state checks.

int Start(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  CAWBVelmo& filter = FilterOf(state);
  const size_t channel = ChannelOf(state);
  // Each bound pin adds 1, and BufferProcessor waits for that many pins before it takes a frame.
  // The bindings are read only here, so a pin bound later is not counted until the channel starts
  // again.
  state.expectedPins = static_cast<uint16_t>(A::PinBound(filter, channel, 0)) +
                       static_cast<uint16_t>(A::PinBound(filter, channel, 1));
  state.pins[0].count = 0;
  state.pins[1].count = 0;
  state.pin0Received = 0;
  state.pin1Received = 0;
  state.engine->MinimalReset();
  return 0;
}

int NormalFrame(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  sAWBOutputSlot& out = SlotOf(state);
  const q6isp::sMetaData* meta = awb_frame::Metadata(state);
  if (meta == nullptr) return 0;
  const sAWBFrameInputs in = LoadAWBFrameInputs(*meta);
  awb_frame::Process(state);
  const bool suspended = out.updateSuspended != 0;
  if (state.currentHost != nullptr) {
    const bool flashActive = in.flashActivity[0] != 0 || in.flashActivity[1] != 0;
    // The host is told to hold while updates are suspended or either flash activity entry is set;
    // otherwise the frame's own hold byte is passed on.
    state.currentHost->flashHold = suspended || flashActive ? 1u : uint32_t{in.holdByte};
  }
  // Suspended frames leave both saved copies alone, so that Restore goes back to the last result
  // from before the suspension.
  if (!suspended) {
    if (out.lastPosted != nullptr) out.lastPosted->Release();
    out.lastPosted = out.current;
    // The extra reference keeps the buffer alive after TakeFrame drops its own; it is given up
    // when the next unsuspended frame replaces it or the channel is cleaned up.
    if (out.lastPosted != nullptr) out.lastPosted->Retain();
    if (state.currentHost != nullptr) *state.savedHost = *state.currentHost;
  }
  // The word is written before the buffer is posted, since the consumers read this same record.
  // Only flash-metering frames go to algorithm control as well.
  if (in.flashMeteringFlag != 0) out.record->flashMeteringWord = in.flashMeteringWord;
  Post(state, out.current, kAWBOutputCapture);
  if (in.flashMeteringFlag != 0) Post(state, out.current, kAWBOutputAlgoControl);
  return 0;
}

int PreflashFrame(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  sAWBOutputSlot& out = SlotOf(state);
  awb_frame::Process(state);
  SetHostFlashHold(state, 0);
  // The test keeps the countdown from wrapping below 0.
  if (state.preflashCountdown != 0) --state.preflashCountdown;
  bool stable = false;
  state.engine->GetStability(&stable);
  // The run count is an upper limit on the frames. With a count of 3 the countdown reads 2, 1 and
  // 0, so the third frame reports done even if the engine is not stable; a stable engine ends it
  // sooner. Counts of 0 and 1 both finish on the first frame.
  out.record->done = stable || state.preflashCountdown == 0 ? 1 : 0;
  Post(state, out.current, kAWBOutputCapture);
  return 0;
}

int StartPreflash1(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  const sAWBMetaData& record = *SlotOf(state).record;
  for (size_t i = 0; i < 4; ++i) state.savedGains[i] = record.wbGain[i];
  // The count has to be loaded before PreflashFrame runs, because awb_frame::Process compares it
  // with the countdown to recognise the first pre-flash frame.
  state.preflashCountdown = state.preflash1RunCount;
  return PreflashFrame(owner);
}

int StartPreflash2(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  state.preflashCountdown = state.preflash2RunCount;
  return PreflashFrame(owner);
}

// Handles repeated done events while the machine waits between flash phases: the engine does not
// run and nothing is posted, only the host's hold is lifted.
int FlashInTransition(void* owner) {
  SetHostFlashHold(StateOf(owner), 0);
  return 0;
}

int MainFlash(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  sAWBOutputSlot& out = SlotOf(state);
  const q6isp::sMetaData* meta = awb_frame::Metadata(state);
  if (meta == nullptr) return 0;
  RunEngineOnFlashFrame(state, *meta, LoadAWBFrameInputs(*meta));
  state.engine->GetMetaData(out.record, state.currentHost);
  // Matching needs the result-valid flag that GetMetaData puts in the record, so it cannot come
  // earlier.
  awb_frame::ProcessMatchingSlaveCameraAWBParam(state, *out.record, state.currentHost);
  // This comes after the engine has been handed the host section, so that 0 is the value that
  // stands.
  SetHostFlashHold(state, 0);
  out.record->done = 1;
  // The main-flash result is reported as live even while the channel's updates are suspended.
  out.record->updateSuspended = 0;
  Post(state, out.current, kAWBOutputCapture);
  Post(state, out.current, kAWBOutputAlgoControl);
  return 0;
}

// The first normal frame after a flash is not measured. The host section and the capture output
// get the values from before the flash again, and the engine resumes on the next frame.
int Restore(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  sAWBOutputSlot& out = SlotOf(state);
  if (state.currentHost != nullptr) *state.currentHost = *state.savedHost;
  // Without a buffer posted before the flash there is nothing to report again.
  if (out.lastPosted != nullptr) Post(state, out.lastPosted, kAWBOutputCapture);
  return 0;
}

int BracketingStep(void* owner) {
  sAWBChannelState& state = StateOf(owner);
  uint32_t& left = state.bracketing.words[0];
  const uint32_t was = left;
  if (left != 0) --left;
  // The old value is tested, so a count of 3 posts the done event on the third frame, and a count
  // of 0 posts it on the first. The frames in between only count down; no output is posted for
  // them.
  if (was <= 1 && state.machine != nullptr) {
    static_cast<void>(CFSM::PostCallback(state.machine, awb_fsm::kBracketingDone));
  }
  return 0;
}

/// States 2 and 4 leave once the current output record says the pre-flash is done.
template <int kDoneEvent>
int CheckPreflashDone(void* owner, int) {
  sAWBChannelState& state = StateOf(owner);
  const sAWBMetaData* record = SlotOf(state).record;
  // PreflashFrame decides `done`; this check turns it into the event that moves the machine to the
  // settled state. The template argument lets one function serve both pre-flash states.
  if (record != nullptr && record->done != 0 && state.machine != nullptr) {
    static_cast<void>(CFSM::PostCallback(state.machine, kDoneEvent));
  }
  return 0;
}

using namespace awb_fsm;
using fsm::On;

}  // namespace

namespace awb_fsm {

// Each state is followed by its transitions: event, target and, where there is work to do, an
// action. A full flash runs Normal, Preflash1, Preflash1Settled, Preflash2, Preflash2Settled,
// MainFlash and back to Normal, but a main-flash frame may cut in from any of the earlier steps.
// Further main-flash frames in MainFlash have no action, so the result is posted once. Stop leads
// to Idle only from Idle and Normal; the flash and bracketing states go to Normal.
constexpr sCFSMElem kDefinition[] = {
    fsm::Begin("AWB"),
    fsm::State(kIdle, "Idle"),
    On(kStart, "Start", kNormal, "Normal", &Start),
    On(kStop, "Stop", kIdle, "Idle"),
    fsm::State(kNormal, "Normal"),
    On(kNormalFrame, "Frame", kNormal, "Normal", &NormalFrame),
    On(kPreflash1Frame, "Preflash1", kPreflash1, "Preflash1", &StartPreflash1),
    On(kBracketingStart, "Bracketing", kBracketing, "Bracketing"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &MainFlash),
    On(kStop, "Stop", kIdle, "Idle"),
    fsm::State(kPreflash1, "Preflash1", &CheckPreflashDone<kPreflash1Done>,
               &CheckPreflashDone<kPreflash1Done>),
    On(kPreflash1Frame, "Preflash1", kPreflash1, "Preflash1", &PreflashFrame),
    On(kPreflash1Done, "Preflash1Done", kPreflash1Settled, "Preflash1Settled"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &MainFlash),
    On(kNormalFrame, "Frame", kNormal, "Normal", &Restore),
    On(kStop, "Stop", kNormal, "Normal"),
    fsm::State(kPreflash1Settled, "Preflash1Settled"),
    On(kPreflash1Done, "Preflash1Done", kPreflash1Settled, "Preflash1Settled", &FlashInTransition),
    On(kPreflash2Frame, "Preflash2", kPreflash2, "Preflash2", &StartPreflash2),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &MainFlash),
    On(kNormalFrame, "Frame", kNormal, "Normal", &Restore),
    On(kStop, "Stop", kNormal, "Normal"),
    fsm::State(kPreflash2, "Preflash2", &CheckPreflashDone<kPreflash2Done>,
               &CheckPreflashDone<kPreflash2Done>),
    On(kPreflash2Frame, "Preflash2", kPreflash2, "Preflash2", &PreflashFrame),
    On(kPreflash2Done, "Preflash2Done", kPreflash2Settled, "Preflash2Settled"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &MainFlash),
    On(kNormalFrame, "Frame", kNormal, "Normal", &Restore),
    On(kStop, "Stop", kNormal, "Normal"),
    fsm::State(kPreflash2Settled, "Preflash2Settled"),
    On(kPreflash2Done, "Preflash2Done", kPreflash2Settled, "Preflash2Settled", &FlashInTransition),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash", &MainFlash),
    On(kNormalFrame, "Frame", kNormal, "Normal", &Restore),
    On(kStop, "Stop", kNormal, "Normal"),
    fsm::State(kMainFlash, "MainFlash"),
    On(kMainFlashFrame, "MainFlash", kMainFlash, "MainFlash"),
    On(kNormalFrame, "Frame", kNormal, "Normal", &Restore),
    On(kStop, "Stop", kNormal, "Normal"),
    fsm::State(kBracketing, "Bracketing"),
    On(kNormalFrame, "Frame", kBracketing, "Bracketing", &BracketingStep),
    On(kBracketingDone, "BracketingDone", kNormal, "Normal"),
    On(kStop, "Stop", kNormal, "Normal"),
    fsm::End(),
};

}  // namespace awb_fsm

namespace awb_frame {

q6isp::sMetaData* Metadata(const sAWBChannelState& state) {
  const sAWBPinBuffers& pin = state.pins[0];
  // On pin 0 the frame metadata is the second buffer and the host record the third, so a short
  // delivery yields null and the callers skip the work that needs it.
  if (pin.count < 2 || pin.buffers[1] == nullptr) return nullptr;
  return base::View<q6isp::sMetaData>(pin.buffers[1]->DataGet());
}

q6isp::wire::sCIspMetaDataShared* HostRecord(const sAWBChannelState& state, size_t* size) {
  const sAWBPinBuffers& pin = state.pins[0];
  if (pin.count < 3 || pin.buffers[2] == nullptr) return nullptr;
  const std::span<std::byte> data = pin.buffers[2]->DataGet();
  // The size covers the whole buffer, so callers can bound their section views with it. It is not
  // written on the null return above.
  if (size != nullptr) *size = data.size();
  return base::View<q6isp::wire::sCIspMetaDataShared>(data);
}

void Process(sAWBChannelState& state) {
  CAWBVelmo& filter = FilterOf(state);
  sAWBOutputSlot& out = SlotOf(state);
  q6isp::CAWBAFEQ8& engine = *state.engine;
  const q6isp::sMetaData* meta = Metadata(state);
  if (meta == nullptr || out.record == nullptr) return;
  const sAWBFrameInputs in = LoadAWBFrameInputs(*meta);

  const q6isp::_FE_3A_Stats_Q8* stats = FirstStats(state);
  // Kept in the channel record because slave matching and CleanUpChannel read it later.
  state.runFlag = in.runFlag;
  engine.SetAWBRunFlag(in.runFlag);
  engine.SetStats(stats, PinStats(state, 1));
  const bool flashFrame = in.flashLEDType == 6 && (in.flashMode == 2 || in.flashMode == 4);
  engine.SetFlashStateForHistAWB(flashFrame, in.flashWord[0], in.flashWord[1], in.flashWord[2]);

  // Frames that skipped the filter divide the rate.
  uint32_t rate = meta->head.frameRate;
  const uint32_t counter = in.frameCounter;
  // The strict comparison rules out a division by zero, and a repeated or restarted counter keeps
  // the full rate. With a rate of 30 and counters 10 and then 12, the result is 30 * 256 / 2 / 256
  // = 15; fractions are cut off, so a step of 4 gives 7.
  if (counter > state.lastFrameCounter) {
    rate = ((rate * 256) / (counter - state.lastFrameCounter)) / 256;
  }
  state.lastFrameCounter = counter;
  engine.SetFrameRateForHistAWB(static_cast<uint16_t>(rate));
  KTraceMarker(KTRACE_EVENT_B_AWB);

  const size_t channel = ChannelOf(state);
  const uint32_t frameNumber = in.frameSequence & kFrameNumberMask;
  FrameNumberMark& lastAccepted = A::LastFrameNumber(filter);
  bool held = false;
  const bool multiCamera = (MultiCameraMask() >> channel & 1) != 0;
  // The cameras share one mark, so a multi-camera frame older than it does not run the engine,
  // though its record is still filled from the engine below. Other channels are not held back by
  // the mark.
  if (!(multiCamera && lastAccepted.Older(frameNumber))) {
    // The mark moves before the hold is decided, so a held frame also counts as accepted.
    lastAccepted.Raise(frameNumber);
    bool stable = false;
    engine.GetStability(&stable);
    // The engine rests only when the channel asks for it, exposure is stable and white balance
    // itself is stable; losing any of these starts it again.
    held = state.suspendUponAEStable != 0 && in.aeStable != 0 && stable;
    if (!held) engine.Process(meta);
  }
  if (in.flashLEDType == 6 && state.preflashCountdown == state.preflash1RunCount) {
    engine.ProjectFlashWP(in.flashFloat[0], in.flashFloat[1], q6isp::eFlashLEDType{6}, in.ledCal);
  }

  sAWBMetaData& record = *out.record;
  const bool suspended = out.updateSuspended != 0;
  if (in.frameKind != kReprocessingFrame) {
    engine.GetMetaData(&record, state.currentHost);
    ProcessMatchingSlaveCameraAWBParam(state, record, state.currentHost);
  } else {
    // A suspended reprocessing frame passes null for the host, so its section is left untouched,
    // while an ordinary frame passes the section even when suspended.
    if (suspended) {
      engine.GetMetaData(&record, nullptr);
      ProcessMatchingSlaveCameraAWBParam(state, record, nullptr);
    } else {
      engine.GetMetaData(&record, state.currentHost);
      ProcessMatchingSlaveCameraAWBParam(state, record, state.currentHost);
      size_t size = 0;
      if (q6isp::wire::sCIspMetaDataShared* host = HostRecord(state, &size)) {
        engine.GetHostMetaData4Reprocess(record,
                                         std::span(reinterpret_cast<std::byte*>(host), size));
      }
    }
    record.reprocessed = 1;
  }
  if (suspended) {
    record.updateSuspended = 1;
  } else {
    // Suspended frames do not reach this copy, so `lastOutput` stays at the last result from
    // before the suspension.
    std::memcpy(static_cast<void*>(&state.lastOutput), &record, sizeof(record));
    record.updateSuspended = 0;
  }
  // Cleared last on purpose: slave matching returns early when the result is not valid, so
  // clearing it sooner would leave the other cameras without their blocks.
  if (held) record.resultValid = 0;
  KTraceMarker(KTRACE_EVENT_E_AWB);
}

void ProcessMatchingSlaveCameraAWBParam(sAWBChannelState& state, sAWBMetaData& record,
                                        sCIspMetaDataSharedAWB* host) {
  if (state.runFlag == 0 || record.resultValid == 0) return;
  const size_t channel = ChannelOf(state);
  if (state.sessionId == 255 && (MultiCameraMask() >> channel & 1) == 0) return;
  if (host != nullptr) host->slaveCount = 0;
  CAWBVelmo& filter = FilterOf(state);
  // The smaller of the two limits keeps the loop inside both the filter's channels and the
  // record's slave blocks.
  const size_t cameras = std::min(A::ChannelCount(filter), q6isp::kAWBCameras);
  for (size_t i = 0; i < cameras; ++i) {
    q6isp::sSlaveCameraAWBParam& block = record.slave[i];
    // Each block is marked invalid before the checks, so a camera that is skipped does not appear
    // to have a result.
    block.valid = 0;
    block.cameraIndex = i;
    sAWBChannelState* other = A::State(filter, i);
    // Two channels that both hold 255 match each other, which lets cameras chosen by the mask
    // alone work without a session. If channels 0 and 1 are in session 3 and channel 4 holds 255,
    // a run for channel 0 matches only channel 1.
    if (i == channel || other == nullptr || other->sessionId != state.sessionId) continue;
    state.engine->ProcessMatchSlaveAWB(static_cast<uint32_t>(i), other->sensorConfig, block, host);
  }
}

}  // namespace awb_frame
