// The exposure filter's life cycle and frame intake: channels per use case, channel start and
// stop, and the buffer processor that turns a frame on input port 0 into a machine event.
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAEVelmo";
// Q16 fixed point: 60 << 16 is 0x3C0000.
constexpr uint32_t k60Hz = 0x3C0000;
constexpr uint32_t kBiasStepUnset = 0xDEADBEEF;
constexpr uint32_t kFlickerMode = 1;
constexpr uint32_t kFlickerThreshold = 7;

/// The focal-length base scale of each camera channel.
constexpr float kFocalScaleBase[CAEVelmo::kMaxChannels] = {1.0f, 1.7535f, 1.0f, 1.0f, 2.611f, 1.0f};

/// The event of a frame by its capture type, when the frame carries the channel's id.
int EventOfCaptureType(uint32_t type) {
  switch (type) {
    case 2:
      return ae_fsm::kPreflash1Start;
    case 3:
      return ae_fsm::kPreflash1Frame;
    case 4:
      return ae_fsm::kPreflash2Start;
    case 5:
      return ae_fsm::kPreflash2Frame;
    case 6:
      return ae_fsm::kMainFlashFrame;
    default:
      return -1;
  }
}

// Drops one reference per buffer and passes over null entries, so a partly filled set of buffers
// is fine.
void ReleaseAll(std::span<CBuffer*> buffers) {
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

}  // namespace

CAEVelmo::CAEVelmo(const char* name, CObject* parent, int priority, eAEMultiChUseCase useCase)
    : CAEVelmo(name, parent, priority, useCase, true) {}

// The base initialiser runs before the assert in the body, so the index into kChannelCount is
// clamped to 0 first; an out-of-range use case then fails on the assert and not on a read past the
// table. The other constructor delegates here with spawn set.
CAEVelmo::CAEVelmo(const char* name, CObject* parent, int priority, eAEMultiChUseCase useCase,
                   bool spawn)
    : CAEBase(name, parent, priority, kChannelCount[useCase < 6 ? useCase : 0]), useCase(useCase) {
  VRN_ASSERT(useCase < 6);
  for (size_t channel = 0; channel < kMaxChannels; ++channel) {
    if (channelTable[useCase][channel] != 0) CreateChannel(channel);
  }
  // The task starts only after the channels exist, so its first command or frame finds their
  // records. The infrared use case gets no task here, even when spawn is true.
  if (spawn && useCase != kAEUseCaseInfrared) Spawn(kStackSize);
  KTraceMarker(KTRACE_EVENT_AE_CREATED);
}

void CAEVelmo::CreateChannel(size_t channel) {
  // Both records are plain zeroed memory: no constructor runs here and no destructor runs in
  // DeleteChannel. A member added to either must therefore be valid as all zero bytes and need no
  // destruction.
  auto* c = static_cast<sAEChannelContext*>(_vrnCalloc(1, sizeof(sAEChannelContext)));
  auto* r = static_cast<sCAERec*>(_vrnCalloc(1, sizeof(sCAERec)));
  VRN_ASSERT(c != nullptr && r != nullptr);
  context[channel] = c;
  rec[channel] = r;
  // The state machine is given only the context as its argument, so its handlers reach the filter
  // and the channel number through these back pointers. They are set before the machine is
  // created.
  c->filter = this;
  c->channel = channel;
  r->filter = this;
  r->channel = channel;
  c->flicker =
      new CFlickerDetection(NameAppend("AntiFlicker", static_cast<int>(channel)), this,
                            static_cast<eCAEAntiFlickeringMode>(kFlickerMode), kFlickerThreshold);
  r->focalScaleBase = kFocalScaleBase[channel];
  r->focalScale = r->focalScaleBase;
  // For the infrared use case the engine stays null after creation, which is why its users test it
  // first.
  if (useCase != kAEUseCaseInfrared) {
    r->engine = new CAEAFE(NameAppend("Dev", static_cast<int>(channel)), this);
  }
  // Without a CFSM instance the channel still exists but has no machine: StateGet answers -1 and
  // no events are posted.
  r->fsm = CFSM::instance == nullptr
               ? nullptr
               : CFSM::instance->Create(ae_fsm::m_staAEFSMDefinition,
                                        NameAppend("FSM", static_cast<int>(channel)), c,
                                        ae_fsm::kStopped, 10, DbgLevelGet());
  InitChannel(channel);
}

// Fills in the defaults that differ from zero, relying on the zeroed records from CreateChannel.
// The channel must start out as stopped, because ChannelStarted resets and starts only a channel
// whose stopped flag is set.
void CAEVelmo::InitChannel(size_t channel) {
  sAEChannelContext& c = *context[channel];
  sCAERec& r = *rec[channel];
  static constexpr uint8_t kMainFlashDefaults[4] = {2, 6, 2, 6};
  std::copy_n(kMainFlashDefaults, 4, c.mainFlash);
  c.flashLevel[0] = 256;
  c.flashLevel[1] = 256;
  c.frequencyInUse = k60Hz;
  c.previousAEValid = 1;
  r.stopped = 1;
  r.suspended = 0;
  r.sessionId = 255;
}

CAEVelmo::~CAEVelmo() {
  // The task has to end before the channels are deleted, since it could otherwise still be using
  // their records.
  EndTask();
  for (size_t channel = 0; channel < kMaxChannels; ++channel) DeleteChannel(channel);
}

void CAEVelmo::DeleteChannel(size_t channel) {
  sAEChannelContext* c = context[channel];
  sCAERec* r = rec[channel];
  // Passes over channels the use case never created, and makes a second call for the same channel
  // harmless, as the pointers are cleared at the end.
  if (c == nullptr || r == nullptr) return;
  delete c->flicker;
  delete r->engine;
  if (r->fsm != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(r->fsm);
  _vrnFree(c);
  _vrnFree(r);
  context[channel] = nullptr;
  rec[channel] = nullptr;
}

// The record owns the engine it is given: DeleteChannel deletes whichever one is set at that time,
// so the caller must not delete it as well. Without a record for the channel the call has no
// effect and ownership stays with the caller.
void CAEVelmo::EngineSet(size_t channel, CAEAFE* engine) {
  if (channel < kMaxChannels && rec[channel] != nullptr) rec[channel]->engine = engine;
}

CAEAFE* CAEVelmo::EngineGet(size_t channel) const {
  return channel < kMaxChannels && rec[channel] != nullptr ? rec[channel]->engine : nullptr;
}

int CAEVelmo::StateGet(size_t channel) const {
  if (channel >= kMaxChannels || rec[channel] == nullptr || rec[channel]->fsm == nullptr) {
    return -1;
  }
  return CFSM::Get(rec[channel]->fsm);
}

// Answers for the use case passed in, which hides the member of the same name; ChannelInMF asks
// the same table about the filter's own use case.
bool CAEVelmo::SetupChannelUseCase(size_t channel, eAEMultiChUseCase useCase) {
  VRN_ASSERT(channel < kMaxChannels && useCase < 6);
  return channelTable[useCase][channel] != 0;
}

// The use case table decides here, not the base class's comparison with the channel count.
bool CAEVelmo::ChannelInMF(size_t channel) const {
  return channel < kMaxChannels && channelTable[useCase][channel] != 0;
}

int CAEVelmo::DbgLevelSet(int level) {
  const int previous = CAEBase::DbgLevelSet(level);
  for (sCAERec* r : rec) {
    if (r != nullptr && r->engine != nullptr) r->engine->DbgLevelSet(level);
  }
  return previous;
}

int CAEVelmo::Info() const {
  const int result = CAEBase::Info();
  for (size_t channel = 0; channel < kMaxChannels; ++channel) {
    const sAEChannelContext* c = context[channel];
    const sCAERec* r = rec[channel];
    if (c == nullptr || r == nullptr) continue;
    CLogger::Print("  lastRequest: %#x, Update # sent out: %d\n", c->lastRequest,
                   static_cast<int>(c->updatesSent));
    CLogger::Print("  incoming counter: %d, status %#x, request %#x\n",
                   static_cast<int>(c->lastIncomingCounter), c->lastStatus, c->lastRequest);
    CLogger::Print("  pcaeDesc->framesSkipped %d \n", static_cast<int>(c->framesSkipped));
    CLogger::Print("  AE driver = %p [%s]\n", static_cast<const void*>(r->engine),
                   r->engine != nullptr ? r->engine->NameGet() : "");
    CLogger::Print("  FlickerDetection driver = %p [%s]\n", static_cast<const void*>(c->flicker),
                   c->flicker->NameGet());
    if (r->fsm != nullptr) CFSM::Log(r->fsm, &CLogger::Print);
  }
  return result;
}

void CAEVelmo::CounterReset(size_t channel) {
  if (sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr) r->frameId = 0;
}

void CAEVelmo::ChannelStarted(size_t channel) {
  sAEChannelContext* c = channel < kMaxChannels ? context[channel] : nullptr;
  sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr;
  // Only a stopped channel is reset. A repeated start leaves the counters and the machine as they
  // are and just reaches the base call.
  if (c != nullptr && r != nullptr && r->stopped != 0) {
    c->framesSkipped = 0;
    c->lastOutputFlags = 0;
    c->lastIncomingCounter = 0;
    c->lastStatus = 0;
    c->lastRequest = 0;
    c->updatesSent = 0;
    // Zero could be a real step, so a marker value shows that no step has been set since the
    // start.
    c->biasStep = kBiasStepUnset;
    r->stopped = 0;
    r->restart = 1;
    CounterReset(channel);
    r->frameCounter = 0;
    r->manualPending = 0;
    r->flickerHold = 0;
    r->previousLux = 0;
    if (r->engine != nullptr) r->engine->SetPreviousEITUpdate(-1);
    // The watermark belongs to the filter and not to one channel, so starting or stopping any
    // channel clears it for all of them.
    frameIndexWatermark.Clear();
    // Posted last, so that the start handler sees the state already reset.
    if (r->fsm != nullptr) static_cast<void>(CFSM::PostCallback(r->fsm, ae_fsm::kStart));
  }
  CAEBase::ChannelStarted(channel);
}

// Shared by ChannelStopped and Stopped. It does not test the stopped flag, so a channel stopped on
// its own and then again with the whole filter goes through it twice; every step has to bear
// repeating.
void CAEVelmo::ChannelCleanUp(size_t channel) {
  sAEChannelContext* c = channel < kMaxChannels ? context[channel] : nullptr;
  sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr;
  if (c == nullptr || r == nullptr) return;
  c->previousAEValid = 1;
  r->stopped = 1;
  c->frameIndexAhead = 0;
  // This channel's stop is what resumes a suspended one. The bit is cleared before the resume, so
  // it happens once per request: with mask 0b0101 and channel 2, the mask becomes 0b0001 and
  // autoResumeChannel is resumed; a second clean-up of channel 2 finds the bit clear.
  if ((autoResumeMask >> channel & 1) != 0) {
    autoResumeMask &= static_cast<uint8_t>(~(1u << channel));
    ae_frame::ResumeChannel(*this, autoResumeChannel);
  }
  r->manualPending = 0;
  if (r->engine != nullptr) r->engine->Reset();
  c->slaveForceUpdate = 0;
  frameIndexWatermark.Clear();
  if (r->fsm != nullptr) static_cast<void>(CFSM::PostCallback(r->fsm, ae_fsm::kStop));
}

void CAEVelmo::ChannelStopped(size_t channel) {
  ChannelCleanUp(channel);
  CAEBase::ChannelStopped(channel);
}

void CAEVelmo::Started() { CAEBase::Started(); }

void CAEVelmo::Stopped() {
  for (size_t channel = 0; channel < kMaxChannels; ++channel) ChannelCleanUp(channel);
  CAEBase::Stopped();
}

bool CAEVelmo::RequestOutputBuffer(size_t channel) {
  sCAERec& r = *rec[channel];
  return TakeResultBuffer(r, kResultSize);
}

bool CAEVelmo::TakeResultBuffer(sCAERec& r, size_t size) {
  CBuffer* buffer = nullptr;
  if (CBufferPool* pool = BufferPoolGet(r.channel, 0, 0)) {
    // Does not wait for a free buffer: when none is available the function returns false, and
    // BufferProcessor drops the frame instead of stalling the task.
    buffer = pool->Get(os::kNoWait);
  } else {
    // With no pool, the buffer already held is used again under an additional reference; if there
    // is none, the request fails.
    buffer = r.output;
    if (buffer != nullptr) buffer->Retain();
  }
  if (buffer == nullptr) return false;
  buffer->PayloadSet(size);
  const std::span<std::byte> data = buffer->DataGet();
  if (data.size() < size || base::View<q6isp::sAEMetaDataExt>(data) == nullptr) {
    buffer->Release();
    return false;
  }
  // Buffers are recycled, so the old contents are wiped; fields that the processing leaves unset
  // then read as zero.
  std::memset(data.data(), 0, size);
  r.output = buffer;
  r.result = base::View<q6isp::sAEMetaDataExt>(data);
  return true;
}

// Owns one reference to each incoming buffer and gives it back on every path, including unknown
// channels, ports 2 and 3, and dropped frames. Code that needs a buffer for longer must retain it,
// as TakeFrame does.
void CAEVelmo::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                               std::span<std::byte> extra) {
  const size_t channel = ChannelOfIndex(input);
  // The low two bits select one of the four ports of a channel: index 9 is port 1.
  const size_t port = input & 3;
  sAEChannelContext* c = channel < kMaxChannels ? context[channel] : nullptr;
  sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr;
  if (c != nullptr && r != nullptr) {
    if (port == 1) {
      TakeExposureRatio(*r, buffers);
    } else if (port == 0 && OutputGet(channel, 0, 0) != nullptr &&
               BufferPoolGet(channel, 0, 0) != nullptr && RequestOutputBuffer(channel)) {
      TakeFrame(*c, *r, buffers, extra);
    }
  }
  ReleaseAll(buffers);
}

uint32_t CAEVelmo::ForceToStableFramesGet(size_t channel) const {
  const sAEChannelContext* c = channel < kMaxChannels ? context[channel] : nullptr;
  return c != nullptr ? c->forceToStableFrames : 0;
}

uint32_t CAEVelmo::FramePeriodMsGet(size_t channel) const {
  const sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr;
  // Written as a negated comparison so that a NaN frame time also counts as unknown.
  if (r == nullptr || !(r->frameTime > 0.0f)) return 0;
  // The frame time is in microseconds: 33333 gives 33.333, rounded up to 34 ms. The cast
  // saturates, so a huge value cannot overflow the result.
  return base::SaturateCast<uint32_t>(std::ceil(r->frameTime / 1000.0f));
}

void CAEVelmo::TakeExposureRatio(sCAERec& r, std::span<CBuffer*> buffers) {
  if (buffers.empty() || buffers[0] == nullptr || r.engine == nullptr) return;
  const std::span<std::byte> data = buffers[0]->DataGet();
  // Byte 0 is a flag, and zero means there is nothing to apply. The mode lies in bytes 4 to 7 and
  // the ratio in bytes 8 and 9, hence the minimum of 10 bytes. They are copied out because the
  // payload need not be aligned for them.
  if (data.size() < 10 || data[0] == std::byte{0}) return;
  uint32_t mode = 0;
  uint16_t ratio = 0;
  std::memcpy(&mode, data.data() + 4, sizeof(mode));
  std::memcpy(&ratio, data.data() + 8, sizeof(ratio));
  r.engine->SetExposureRatio(mode, ratio);
}

void CAEVelmo::TakeFrame(sAEChannelContext& c, sCAERec& r, std::span<CBuffer*> buffers,
                         std::span<std::byte> extra) {
  // The context holds its own references for the frame's processing.
  c.bufferCount = std::min(buffers.size(), std::size(c.buffers));
  for (size_t i = 0; i < c.bufferCount; ++i) {
    c.buffers[i] = buffers[i];
    if (c.buffers[i] != nullptr) c.buffers[i]->Retain();
  }
  // Extra data longer than the context's array is cut off, and dataLength tells how much was kept.
  c.dataLength = std::min(extra.size(), sizeof(c.data));
  std::memcpy(c.data, extra.data(), c.dataLength);
  ++r.frameCounter;

  const q6isp::sMetaData* meta = ae_frame::Metadata(c);
  const int state = r.fsm != nullptr ? CFSM::Get(r.fsm) : -1;
  if (meta != nullptr) {
    if (state >= ae_fsm::kStopped && state <= ae_fsm::kPreflash2) ProcessFDInput(c.channel, meta);
    const q6isp::sAEFrameInputs in = q6isp::LoadAEFrameInputs(*meta);
    if ((in.capturePipe == 5 || in.capturePipe == 6) && c.bufferCount > kAEHostMetadata &&
        c.buffers[kAEHostMetadata] != nullptr) {
      c.buffers[kAEHostMetadata]->Retain();
    }
    const q6isp::sAEMetaData frame = q6isp::AERecordOf(meta->exposure);
    // Recorded before the event is posted, so the handlers can already read this frame's values.
    c.lastAFMode = in.afMode;
    c.lastLockExempt = in.lockExempt;
    c.lastAEValid = frame.aeValid;
    int event = -1;
    // Picks the event, and the order of the tests matters. Type 1 or an invalid record is a normal
    // frame whatever its id; a type 6 frame with mainFlash 1 also skips the id test. Other types
    // count only if the low 16 bits of the applied id equal the channel's frameId: type 4 with id
    // 0x10005 and frameId 5 posts kPreflash2Start, while with frameId 6 nothing is posted.
    if (frame.captureType == 1 || frame.aeValid == 0) {
      event = ae_fsm::kNormalFrame;
    } else if (frame.captureType == 6 && frame.mainFlash == 1) {
      event = ae_fsm::kMainFlashFrame;
    } else if ((frame.appliedResultId & 0xFFFF) == r.frameId) {
      event = EventOfCaptureType(frame.captureType);
    }
    if (event >= 0 && r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, event));
  }
  // The consumer holds its own reference to a posted result.
  if (r.output != nullptr) {
    r.output->Release();
    r.output = nullptr;
  }
  // Drops the references taken at the top and clears the slots, so the context's buffers can be
  // used only while the frame is being processed.
  for (size_t i = 0; i < c.bufferCount; ++i) {
    if (c.buffers[i] != nullptr) c.buffers[i]->Release();
    c.buffers[i] = nullptr;
  }
  c.bufferCount = 0;
}

int CAEVelmo::RunProcess(size_t channel, const void* metadata, bool preflash, bool skip,
                         uint32_t captureType) {
  // The metadata pointer is dereferenced unchecked, so it must point to a valid sMetaData. The
  // bool result is turned into 1 or 0.
  return ae_frame::RunProcess(*this, channel, *static_cast<const q6isp::sMetaData*>(metadata),
                              preflash, skip, captureType)
             ? 1
             : 0;
}

// This and the next two operations do nothing in this filter and leave their arguments untouched.
void CAEVelmo::ProcessRepeatSequence(size_t, void*, void*, void*) {}
void CAEVelmo::PostExposureControlProcess(size_t, void*, void*, bool) {}
void CAEVelmo::PreExposureControlProcess(size_t, void*) {}
