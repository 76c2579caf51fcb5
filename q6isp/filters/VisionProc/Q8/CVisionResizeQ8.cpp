// The Q8 vision resize's life and state machine: one frame in flight, a stop deferred until its
// DMA is done, and frames that arrive while stopping flushed.
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"

#include <algorithm>
#include <cstdio>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CVisionStatsDrvQ8.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CMsgQueue.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "CVisionResizeQ8";
constexpr size_t kEventRing = 8;
constexpr int kFsmDebugLevel = 10;
/// The vision statistics block's register banks, main and IR.
constexpr uint64_t kMainBank0 = 0x2'2B87'8000, kMainBank1 = 0x2'2B97'8000;
constexpr uint64_t kIRBank0 = 0x2'2B87'C000, kIRBank1 = 0x2'2B97'C000;
constexpr unsigned kDmaDoneBit = 2;
constexpr uint32_t kResizedOutput = 1, kMainResizer = 0;
}  // namespace

// Without pipelining a frame goes from Ready to Busy on kInputQueued and back on kFrameDone. A
// stop in Ready ends in Stopped at once; a stop in Busy goes to Stopping and reaches Stopped when
// the frame's kFrameDone comes. BusyNext and StoppingNext are the same two states with a second
// frame prepared. The struct is a friend of the filter because the actions it names are private.
struct VisionResizeStates {
  using F = CVisionResizeQ8;
  // An On row belongs to the State row above it, so the order of the rows carries meaning. An
  // event without a row in a state has no transition there: Stopped, for instance, lists only
  // kStart.
  static constexpr sCFSMElem kTable[] = {
      fsm::Begin("vsionResFSMDefinition"),
      fsm::State(F::kStopped, "Stopped"),
      fsm::On(F::kStart, "Start", F::kReady, "Ready", fsm::Action<&F::EventStart>),
      fsm::State(F::kReady, "Ready", fsm::Procedure<&F::Ready>),
      fsm::On(F::kStop, "Stop", F::kStopped, "Stopped", fsm::Action<&F::EventStopInReady>),
      fsm::On(F::kInputQueued, "Input", F::kBusy, "Busy", fsm::Action<&F::InputProcess>),
      fsm::State(F::kBusy, "Busy"),
      fsm::On(F::kInputQueued, "Input", F::kBusy, "Busy", fsm::Action<&F::EventInputQueue>),
      fsm::On(F::kPrepareNext, "Next", F::kBusyNext, "BusyNext", fsm::Action<&F::InputProcessNext>),
      fsm::On(F::kFrameDone, "Done", F::kReady, "Ready", fsm::Action<&F::ProcessCompleted>),
      fsm::On(F::kFrameAbandoned, "Abandoned", F::kReady, "Ready"),
      fsm::On(F::kStop, "Stop", F::kStopping, "Stopping", fsm::Action<&F::EventStopping>),
      fsm::State(F::kBusyNext, "BusyNext"),
      fsm::On(F::kInputQueued, "Input", F::kBusyNext, "BusyNext"),
      fsm::On(F::kFrameDone, "Done", F::kBusy, "Busy", fsm::Action<&F::ProcessCompletedToNext>),
      fsm::On(F::kStop, "Stop", F::kStoppingNext, "StoppingNext", fsm::Action<&F::EventStopping>),
      fsm::State(F::kStopping, "Stopping"),
      fsm::On(F::kInputQueued, "Input", F::kStopping, "Stopping",
              fsm::Action<&F::EventBufferDropped>),
      fsm::On(F::kFrameDone, "Done", F::kStopped, "Stopped", fsm::Action<&F::EventStop>),
      fsm::State(F::kStoppingNext, "StoppingNext"),
      fsm::On(F::kInputQueued, "Input", F::kStoppingNext, "StoppingNext",
              fsm::Action<&F::EventBufferDropped>),
      fsm::On(F::kFrameDone, "Done", F::kStopping, "Stopping",
              fsm::Action<&F::ProcessCompletedToNext>),
      fsm::End(),
  };
};

// Makes no state machine, drivers, descriptors or task. Those pointers stay null, which is why
// PostEvent, StateGet, BufferProcessor and SignalProcessor test for them.
CVisionResizeQ8::CVisionResizeQ8(const char* name, CObject* parent, int priority, size_t inputs,
                                 size_t outputs, size_t pools)
    : CVisionResize(name, parent, priority, inputs, outputs, pools) {}

// The semaphore, machine, drivers and frame descriptors are made before the interrupt is
// registered and the task spawned, because the handler and the task use them.
CVisionResizeQ8::CVisionResizeQ8(const char* name, CObject* parent, int priority, unsigned kind,
                                 size_t ch, bool withIR)
    : CVisionResize(name, parent, priority, kind, ch, kInputs, kOutputs, kPools) {
  dmaDone_ = CSemaphorePool::instance->Acquire();
  const vrn::Name fsmName = NameAppend("FSM");
  fsm_ = CFSM::instance->Create(VisionResizeStates::kTable, fsmName, this, kStopped, kEventRing,
                                kFsmDebugLevel);
  char driverName[vrn::kNameSize];
  (void)std::snprintf(driverName, sizeof driverName, "%sVisionStatsDrv%02d", NameGet(),
                      static_cast<int>(ch));
  stats_ = new CVisionStatsDrvQ8(driverName, this, hal::Window{hal::Address(kMainBank0)},
                                 hal::Window{hal::Address(kMainBank1)});
  // The resizer and output channel are obtained from the driver and not deleted here; they are
  // used only while stats_ lives.
  resizer_ = stats_->ResizerGet(kMainResizer);
  resizedOut_ = stats_->OutputChannelGet(kResizedOutput);
  // Without IR the second driver stays null, so code for the IR copy has to test irStats_ as well
  // as irEnable.
  if (withIR) {
    (void)std::snprintf(driverName, sizeof driverName, "%sVisionStatsDrv1%02d", NameGet(),
                        static_cast<int>(ch));
    irStats_ = new CVisionStatsDrvQ8(driverName, this, hal::Window{hal::Address(kIRBank0)},
                                     hal::Window{hal::Address(kIRBank1)});
    irResizer_ = irStats_->ResizerGet(kMainResizer);
    irOut_ = irStats_->OutputChannelGet(kResizedOutput);
  }
  // Zeroed, since a null record is what marks a descriptor as holding no frame.
  current_ = new sVisionResizeQ8FrameDescr{};
  next_ = new sVisionResizeQ8FrameDescr{};
  // Without a configuration driver the handle stays 0, which the destructor reads as nothing to
  // unregister.
  if (CConfigDrv* config = CConfigDrv::instance) {
    interruptHandle_ = static_cast<uint32_t>(
        config->InterruptRegister(kDmaDoneSource, &CVisionResizeQ8::ISRDMADoneIRQ, this));
  }
  Spawn(kStackSize, std::span(&dmaDone_, 1));
  (void)Setup();
  vhdr_.initialised = 0;
}

// The task ends first, so that no action is using the descriptors or drivers while they are
// deleted, and the interrupt is unregistered before them too.
CVisionResizeQ8::~CVisionResizeQ8() {
  EndTask();
  if (CConfigDrv* config = CConfigDrv::instance; config != nullptr && interruptHandle_ != 0) {
    config->InterruptUnregister(static_cast<int>(interruptHandle_));
  }
  delete current_;
  delete next_;
  delete irStats_;
  delete stats_;
  if (fsm_ != nullptr) CFSM::instance->Delete(fsm_);
}

void CVisionResizeQ8::PostEvent(Event event) {
  if (fsm_ != nullptr) (void)CFSM::PostCallback(fsm_, event);
}

int CVisionResizeQ8::StateGet() const { return fsm_ != nullptr ? CFSM::Get(fsm_) : kStopped; }

void CVisionResizeQ8::InterruptsMask() {
  if (CConfigDrv* config = CConfigDrv::instance) config->Mask(kDmaDoneSource);
}

void CVisionResizeQ8::InterruptsUnmask() {
  if (CConfigDrv* config = CConfigDrv::instance) config->Unmask(kDmaDoneSource);
}

void CVisionResizeQ8::Started() { PostEvent(kStart); }

// Only posts the event; the acknowledgement comes from the machine's actions, at once from
// EventStopInReady or after the last frame from EventStop.
void CVisionResizeQ8::Stopped() {
  PostEvent(kStop);
  // Marks the video-HDR parameters as not set up, so none from before the stop count as valid
  // after a restart.
  vhdr_.initialised = 0;
}

// Frames on input 0 are queued for the machine. Other inputs, and a filter without a machine, are
// left to the base class, as is a frame that the queue refuses; no event is posted for those.
void CVisionResizeQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                      std::span<std::byte> extra) {
  if (input != 0 || fsm_ == nullptr) {
    CVisionResize::BufferProcessor(input, buffers, extra);
    return;
  }
  // Keeps at most one sFrameExtraInfo of the extra bytes; a shorter block is kept at its own
  // length.
  const auto kept = extra.first(std::min(extra.size(), sizeof(q6isp::wire::sFrameExtraInfo)));
  if (frameQueue->Put(input, buffers, kept) != 0) {
    VRN_ERROR("%s: Buffer reference cannot be put to the queue!\n", NameGet());
    CVisionResize::BufferProcessor(input, buffers, extra);
    return;
  }
  // Posted only after the record is in the queue, because the action that answers it takes the
  // record from there.
  PostEvent(kInputQueued);
}

int CVisionResizeQ8::ISRDMADoneIRQ(void* context, unsigned int status, eQeltInterruptSource) {
  auto* filter = static_cast<CVisionResizeQ8*>(context);
  // The shift binds before the mask, so a status of 4 signals and a status of 3 does not.
  if ((status >> kDmaDoneBit & 1) != 0) os::SignalFromInterrupt(filter->dmaDone_);
  return 1;
}

// Turns the DMA-done semaphore into kFrameDone on the filter's task. A signal with no record in
// hand is dropped, since there is no frame it could complete.
int CVisionResizeQ8::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore != dmaDone_ || current_ == nullptr || current_->record == nullptr) return 0;
  // A split readout's frame completes after its second DMA.
  const q6isp::sMetaData* meta = MetaOf(*current_);
  // The first signal of a split frame only sets firstDmaDone and the second posts the event. The
  // flag must be 0 again when the next frame starts, or a split frame would be completed after its
  // first half.
  if (meta != nullptr && meta->visionInput.splitReadout != 0 && current_->firstDmaDone == 0) {
    current_->firstDmaDone = 1;
    return 0;
  }
  PostEvent(kFrameDone);
  return 0;
}

// The state machine's actions.

int CVisionResizeQ8::EventStart() {
  InterruptsUnmask();
  return 0;
}

// Ready has no frame in the vision block, so the stop need not wait for a DMA.
int CVisionResizeQ8::EventStopInReady() {
  InterruptsMask();
  CmdAcknowledge();
  return 0;
}

// A frame that arrives in Busy simply stays in the queue; Ready looks there once the current one
// is done.
int CVisionResizeQ8::EventInputQueue() {
  if (pipelined_) PostEvent(kPrepareNext);
  return 0;
}

// The current frame's DMA may still be writing, so the command's acknowledgement is put off until
// EventStop gives it.
int CVisionResizeQ8::EventStopping() {
  (void)CmdDeferringRequest();
  return 0;
}

int CVisionResizeQ8::EventBufferDropped() {
  FlushCommandQueues();
  return 0;
}

// The last frame is completed first and the acknowledgement comes last, so whoever waits for the
// stop goes on only when the output is posted and the interrupt masked.
int CVisionResizeQ8::EventStop() {
  (void)ProcessCompleted();
  InterruptsMask();
  CmdAcknowledge();
  return 0;
}

// Picks up frames queued during Busy. Suppose B arrives while A is in flight: its kInputQueued
// leaves the state at Busy, so when A is done this takes B's record and posts the event again to
// move on. It acts only at repeat 0 and with no record in hand, so one record is not overwritten
// by another.
int CVisionResizeQ8::Ready(int repeat) {
  if (repeat != 0 || current_->record != nullptr) return 0;
  if (frameQueue->CountGet() == 0) return 0;
  current_->record = frameQueue->GetBuffRef();
  PostEvent(kInputQueued);
  return 0;
}

int CVisionResizeQ8::InputProcess() {
  // The record is already set when Ready took it; otherwise it comes from the queue here. Taking
  // one regardless would lose the record Ready had chosen.
  if (current_->record == nullptr) current_->record = frameQueue->GetBuffRef();
  if (current_->record == nullptr) return 0;
  const q6isp::sMetaData* meta = MetaOf(*current_);
  // A frame without metadata cannot ask for video HDR and takes the common path.
  if (meta != nullptr && meta->visionInput.videoHdr != 0) {
    InputProcessVHDRResize(*current_);
  } else {
    InputProcessCommon(*current_);
  }
  return 0;
}

int CVisionResizeQ8::InputProcessNext() {
  next_->record = frameQueue->GetBuffRef();
  if (next_->record == nullptr) return 0;
  const auto bank = static_cast<eRegisterBankSelection>(BankOf(*next_));
  stats_->RegisterBankSelect(bank);
  if (irStats_ != nullptr && irEnable != 0) irStats_->RegisterBankSelect(bank);
  InputProcessCommon(*next_);
  const auto currentBank = static_cast<eRegisterBankSelection>(BankOf(*current_));
  stats_->RegisterBankSelect(currentBank);
  if (irStats_ != nullptr && irEnable != 0) irStats_->RegisterBankSelect(currentBank);
  return 0;
}

int CVisionResizeQ8::ProcessCompletedToNext() { return ProcessCompleted(); }

// Empties the queue only; the frame in current_ is untouched and still ends through kFrameDone.
// The buffers are released before their record goes back to the pool, because the record holds the
// only list of them used here.
void CVisionResizeQ8::FlushCommandQueues() {
  while (sEntry* entry = frameQueue->GetBuffRef()) {
    for (CBuffer* buffer : std::span(entry->buffers.references, entry->buffers.count)) {
      if (buffer != nullptr) buffer->Release();
    }
    (void)queuePool->Return(entry);
  }
}

int CVisionResizeQ8::Info() const {
  CLogger::Print("  channel = %d\n", static_cast<int>(channel));
  if (fsm_ != nullptr) (void)CFSM::Log(fsm_, CLogger::Print);
  return CVisionResize::Info();
}
