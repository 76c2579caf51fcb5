// The white-balance filter's life cycle and its frame intake: construction per use case, channel
// start and stop, and the buffer processor that assembles a frame from the two input pins and
// turns it into a machine event.
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"
#include "q6isp/filters/Algorithm/3A/awb_channel.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {
// Builds the per-channel records of a white-balance filter and gathers its frames. BufferProcessor
// keeps what each input pin delivers until enough pins have arrived, gets an output buffer and
// calls TakeFrame, which stamps the output record and posts the event for the frame's flash phase
// to the channel's state machine. The machine's actions then work on the same held buffers and
// output slot, so these must stay in place until the event has been handled. Starting a channel
// resets its record, and stopping it releases what it still holds.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAWBVelmo";
constexpr uint16_t kUnityBias = 16384;

using q6isp::LoadAWBFrameInputs;

/// Events by the metadata's white-balance flash phase; -1 posts nothing.
constexpr int kEventOfPhase[7] = {-1,
                                  awb_fsm::kNormalFrame,
                                  awb_fsm::kPreflash1Frame,
                                  awb_fsm::kPreflash1Done,
                                  awb_fsm::kPreflash2Frame,
                                  awb_fsm::kPreflash2Done,
                                  awb_fsm::kMainFlashFrame};

// Gives back the pin's references and empties it, so a second call finds a count of 0 and releases
// nothing.
void ReleasePin(sAWBPinBuffers& pin) {
  for (size_t i = 0; i < pin.count; ++i) {
    if (pin.buffers[i] != nullptr) pin.buffers[i]->Release();
    pin.buffers[i] = nullptr;
  }
  pin.count = 0;
}

// The received flags are cleared together with the buffers, so a flag of 1 does not outlive the
// delivery it stands for.
void ReleaseHeld(sAWBChannelState& state) {
  ReleasePin(state.pins[0]);
  ReleasePin(state.pins[1]);
  state.pin0Received = 0;
  state.pin1Received = 0;
}

}  // namespace

bool AWBFilterAccess::PinBound(const CAWBVelmo& filter, size_t channel, size_t pin) {
  return filter.InputGet(filter.PipeIndexGet(channel, pin, 0)) != nullptr;
}

// The base class is built before the assertion in the body can run, so the table index is guarded
// here: a use case of 5 or more reads entry 0 instead of running past the table.
CAWBVelmo::CAWBVelmo(const char* name, CObject* parent, int priority, eAWBMultiChUseCase useCase)
    : CAWBBase(name, parent, priority, kChannelCount[useCase < 5 ? useCase : 0]), useCase(useCase) {
  VRN_ASSERT(useCase < 5);
  for (size_t channel = 0; channel < kMaxChannels; ++channel) {
    // Channel numbers may have gaps. Use case 1 enables only channel 2, yet its channel count is
    // 3, because the count is the highest enabled channel plus one.
    if (channelTable[useCase][channel] != 0) CreateChannel(channel);
  }
  // The task is started after the channels, so that it finds their records in place.
  Spawn(kStackSize);
  KTraceMarker(KTRACE_EVENT_AWB_CREATED);
}

void CAWBVelmo::CreateChannel(size_t channel) {
  // The pins and the slot's pointers get no explicit value below, so this relies on the allocator
  // returning zeroed memory.
  auto* channelState = static_cast<sAWBChannelState*>(_vrnCalloc(1, sizeof(sAWBChannelState)));
  auto* outputSlot = static_cast<sAWBOutputSlot*>(_vrnCalloc(1, sizeof(sAWBOutputSlot)));
  auto* savedHost = static_cast<q6isp::wire::sCIspMetaDataSharedAWB*>(
      _vrnCalloc(1, sizeof(q6isp::wire::sCIspMetaDataSharedAWB)));
  VRN_ASSERT(channelState != nullptr && outputSlot != nullptr && savedHost != nullptr);
  state[channel] = channelState;
  slot[channel] = outputSlot;
  sAWBChannelState& s = *channelState;
  s.owner = this;
  s.channel = channel;
  s.savedHost = savedHost;
  s.engine = new q6isp::CAWBAFEQ8(NameAppend("Dev"), this);
  // Without a CFSM instance the channel runs with no machine; its buffers are still collected and
  // released, but no event is posted, hence the null checks on `machine` elsewhere.
  s.machine = CFSM::instance == nullptr
                  ? nullptr
                  : CFSM::instance->Create(awb_fsm::kDefinition, NameAppend("FSM", channel), &s,
                                           awb_fsm::kIdle, 10, DbgLevelGet());
  s.preflashCountdown = 0;
  s.preflash1RunCount = 0;
  s.preflash2RunCount = 0;
  // 255 means no session; the multi-camera mask alone then decides whether the channel takes part
  // in slave matching.
  s.sessionId = 255;
  std::fill(std::begin(s.sensorConfig.sensorCalBias), std::end(s.sensorConfig.sensorCalBias),
            kUnityBias);
  std::fill(std::begin(s.sensorConfig.reciprocalBias), std::end(s.sensorConfig.reciprocalBias),
            kUnityBias);
  s.sensorConfig.colorConfig = q6isp::slaveCameraColorConfigDefault;
}

CAWBVelmo::~CAWBVelmo() {
  // The task has to end first, since it works on the records that DeleteChannel frees.
  EndTask();
  for (size_t channel = 0; channel < kMaxChannels; ++channel) DeleteChannel(channel);
}

void CAWBVelmo::DeleteChannel(size_t channel) {
  sAWBChannelState* s = state[channel];
  if (s == nullptr) return;
  // The machine was given this record as its owner, so it is deleted before the record. Likewise
  // `savedHost` is freed while `s` can still be read.
  if (s->machine != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(s->machine);
  delete s->engine;
  _vrnFree(s->savedHost);
  _vrnFree(s);
  _vrnFree(slot[channel]);
  state[channel] = nullptr;
  slot[channel] = nullptr;
}

int CAWBVelmo::DbgLevelSet(int level) {
  const int previous = CAWBBase::DbgLevelSet(level);
  for (sAWBChannelState* s : state) {
    if (s != nullptr) s->engine->DbgLevelSet(level);
  }
  return previous;
}

int CAWBVelmo::Info() const {
  const int result = CAWBBase::Info();
  for (const sAWBChannelState* s : state) {
    if (s == nullptr) continue;
    CLogger::Print("  driver = %p [%s]\n", static_cast<const void*>(s->engine),
                   s->engine->NameGet());
    if (s->machine != nullptr) CFSM::Log(s->machine, &CLogger::Print);
  }
  return result;
}

bool CAWBVelmo::ChannelInMF(size_t channel) const {
  // Only the low 31 bits count, so 0x80000002 is looked up as channel 2. Unlike the base class,
  // this refuses gaps: in use case 1, channel 0 is below the count of 3 but gives false.
  const size_t index = channel & 0x7FFFFFFF;
  return index < kMaxChannels && channelTable[useCase][index] != 0;
}

int CAWBVelmo::ChannelStart(size_t channel) { return CAWBBase::ChannelStart(channel); }

int CAWBVelmo::ChannelStop(size_t channel, os::Timeout timeout) {
  return CAWBBase::ChannelStop(channel, timeout);
}

q6isp::CAWBAFEQ8* CAWBVelmo::EngineGet(size_t channel) const {
  return channel < kMaxChannels && state[channel] != nullptr ? state[channel]->engine : nullptr;
}

int CAWBVelmo::StateGet(size_t channel) const {
  if (channel >= kMaxChannels || state[channel] == nullptr || state[channel]->machine == nullptr) {
    return -1;
  }
  return CFSM::Get(state[channel]->machine);
}

void CAWBVelmo::Started() { CAWBBase::Started(); }

void CAWBVelmo::ChannelStarted(size_t channel) {
  sAWBChannelState* s = channel < kMaxChannels ? state[channel] : nullptr;
  if (s != nullptr) {
    s->engine->Suspend(false);
    slot[channel]->updateSuspended = 0;
    s->hrUpdateSuspended = 0;
    s->lastFrameCounter = 0;
    // The counts are set to 0 without releasing anything, which relies on CleanUpChannel having
    // emptied the pins at the last stop.
    s->pins[0].count = 0;
    s->pins[1].count = 0;
    s->pin0Received = 0;
    s->pin1Received = 0;
    if (s->machine != nullptr) static_cast<void>(CFSM::PostCallback(s->machine, awb_fsm::kStart));
  }
  CAWBBase::ChannelStarted(channel);
}

// Runs when a channel stops and again for the channels when the whole filter stops. Whatever it
// releases is also nulled or emptied, so the second pass does not release it twice.
void CAWBVelmo::CleanUpChannel(size_t channel) {
  sAWBChannelState* s = channel < kMaxChannels ? state[channel] : nullptr;
  if (s == nullptr) return;
  if (s->machine != nullptr) static_cast<void>(CFSM::PostCallback(s->machine, awb_fsm::kStop));
  // The mark is shared by the channels, so clearing it here affects the others too. Left in place,
  // it could make the low frame numbers of a restarted stream look old.
  if (s->runFlag != 0) lastFrameNumber.Clear();
  sAWBOutputSlot& out = *slot[channel];
  if (out.lastPosted != nullptr) {
    out.lastPosted->Release();
    out.lastPosted = nullptr;
  }
  ReleaseHeld(*s);
}

void CAWBVelmo::ChannelStopped(size_t channel) {
  CleanUpChannel(channel);
  CAWBBase::ChannelStopped(channel);
}

void CAWBVelmo::Stopped() {
  for (size_t channel = 0; channel < ChannelCountGet(); ++channel) CleanUpChannel(channel);
  CAWBBase::Stopped();
}

bool CAWBVelmo::RequestOutputBuffer(size_t channel) {
  sAWBOutputSlot& out = *slot[channel];
  // The request does not wait, so an empty pool costs this frame its output rather than stalling
  // the task.
  if (CBufferPool* pool = BufferPoolGet(channel, 0, 0)) out.current = pool->Get(os::kNoWait);
  if (out.current == nullptr) return false;
  out.current->PayloadSet(sizeof(q6isp::sAWBMetaData));
  out.record = base::View<q6isp::sAWBMetaData>(out.current->DataGet());
  if (out.record == nullptr) {
    out.current->Release();
    out.current = nullptr;
    return false;
  }
  // Pool memory is reused; zeroing it keeps an earlier frame's values out of fields that this
  // frame leaves unset.
  std::memset(static_cast<void*>(out.record), 0, sizeof(q6isp::sAWBMetaData));
  return true;
}

// Takes over the reference of each delivered buffer: it is either held in the pin or released
// here, also when the channel has no record.
void CAWBVelmo::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte>) {
  const size_t channel = ChannelOfIndex(input);
  const size_t pin = PortOfIndex(input) & 1;
  sAWBChannelState* s = channel < kMaxChannels ? state[channel] : nullptr;
  if (s == nullptr) {
    for (CBuffer* buffer : buffers) {
      if (buffer != nullptr) buffer->Release();
    }
    return;
  }
  // The newest delivery of a pin replaces what it held.
  sAWBPinBuffers& held = s->pins[pin];
  ReleasePin(held);
  (pin == 0 ? s->pin0Received : s->pin1Received) = 1;
  held.count = std::min(buffers.size(), std::size(held.buffers));
  std::copy_n(buffers.begin(), held.count, held.buffers);
  for (size_t i = held.count; i < buffers.size(); ++i) {
    if (buffers[i] != nullptr) buffers[i]->Release();
  }

  // The flags are set to 1, not counted up, so a pin that delivers twice still counts once. With
  // two bound pins, pin 0 arriving twice gives 1 and the frame waits; pin 1 then makes it 2.
  const uint16_t received = s->pin0Received + s->pin1Received;
  if (received < s->expectedPins) return;
  // Without a pipe on output 0 or a free buffer the frame is dropped: the inputs are released all
  // the same, and the machine gets no event.
  if (OutputGet(channel, 0, 0) != nullptr && RequestOutputBuffer(channel)) TakeFrame(*s);
  ReleaseHeld(*s);
}

void CAWBVelmo::TakeFrame(sAWBChannelState& s) {
  const size_t channel = static_cast<size_t>(s.channel);
  sAWBOutputSlot& out = *slot[channel];
  q6isp::sMetaData* meta = awb_frame::Metadata(s);
  // The pointer left by the previous frame refers to a host buffer that has since been released,
  // so it is cleared before a new section is looked up.
  s.currentHost = nullptr;
  if (meta != nullptr) {
    const q6isp::sAWBFrameInputs inputs = LoadAWBFrameInputs(*meta);
    const int machineState = s.machine != nullptr ? CFSM::Get(s.machine) : -1;
    if (machineState == awb_fsm::kIdle || machineState == awb_fsm::kNormal) {
      ProcessFDInput(channel, *meta);
      SceneClassificationHint(s);
    }
    size_t hostSize = 0;
    if (q6isp::wire::sCIspMetaDataShared* host = awb_frame::HostRecord(s, &hostSize)) {
      const uint32_t offset = host->sectionOffset[q6isp::wire::kSectionAWB];
      // An offset of 0 means that the host record has no white-balance section; `currentHost` then
      // stays null and the actions skip their writes to it.
      if (offset != 0) {
        s.currentHost = base::View<q6isp::wire::sCIspMetaDataSharedAWB>(
            std::span(reinterpret_cast<std::byte*>(host), hostSize), offset);
      }
    }
    q6isp::sAWBMetaData& record = *out.record;
    record.done = 1;
    record.frameCounter = inputs.frameCounter;
    const uint32_t sequence = inputs.frameSequence;
    // The low 24 bits are the frame number and bit 31 is a separate flag: 0x80000105 gives number
    // 261 and flag 1, or flag 0 when the frame suppresses it.
    record.frameNumber = sequence & 0xFFFFFF;
    record.frameNumberFlag =
        inputs.frameFlagSuppress == 0 && (sequence >> 31 & 1) != 0 ? uint8_t{1} : uint8_t{0};
    record.clearedByte = 0;
    // The matched gain goes in before the event is posted, so the engine has it when the action
    // runs.
    if (inputs.slaveAWBValid != 0) {
      s.engine->UpdateMatchedWBGain(inputs.masterGain[0], inputs.masterGain[1],
                                    inputs.masterGain[3]);
    }
    const uint32_t phase = inputs.flashPhase;
    // Phase 0 maps to -1 and phases above 6 lie outside the table, so neither posts an event;
    // phase 3, for example, posts kPreflash1Done.
    if (inputs.runFlag != 0 && phase < std::size(kEventOfPhase) && kEventOfPhase[phase] >= 0 &&
        s.machine != nullptr) {
      static_cast<void>(CFSM::PostCallback(s.machine, kEventOfPhase[phase]));
    }
  }
  // This drops the reference obtained by RequestOutputBuffer, also when no event was posted. A
  // normal frame that must outlive this point is retained separately as `lastPosted`.
  if (out.current != nullptr) {
    out.current->Release();
    out.current = nullptr;
  }
}
