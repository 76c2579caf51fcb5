// The AFE-processing filter's state machine: standby, ready, busy with one frame or with the next
// prepared behind it, and the stopping forms of the busy states. Every path that takes a frame
// signals its sender, which waits until the frame is prepared or dropped.
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"
#include "q6isp/filters/AFEProc/CAFEProc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CMsgQueue.h"

namespace {
constexpr char kLogSource[] = "CAFEProc";
}  // namespace

// At most two frames are held, current and next: a third arriving in BusyNext is dropped. A stop
// never cuts off a frame in hand; the stopping states let it finish and then fall back to Standby,
// and drop whatever arrives meanwhile.
struct AFEProcStates {
  using F = CAFEProc;
  // Each state row is followed by the events it takes. A command event in a busy state has no
  // action, so the command stays queued until FSMReady or FSMStandby processes it, and does not
  // change settings under a running frame. Tear-down from Standby needs no action because
  // FSMStandby has already released the unit.
  static constexpr sCFSMElem kTable[] = {
      fsm::Begin("AFEProc"),
      fsm::State(F::kInitial, "Initial"),
      fsm::On(F::kSetUp, "SetUp", F::kStandby, "Standby"),
      fsm::State(F::kStandby, "Standby", fsm::Procedure<&F::FSMStandby>),
      fsm::On(F::kSetUp, "SetUp", F::kStandby, "Standby"),
      fsm::On(F::kStart, "Start", F::kReady, "Ready", fsm::Action<&F::FSMStart>),
      fsm::On(F::kCommandQueued, "Cmd", F::kStandby, "Standby", fsm::Action<&F::FSMCmd>),
      fsm::On(F::kFrameQueued, "Frame", F::kStandby, "Standby", fsm::Action<&F::FSMDrop>),
      fsm::On(F::kTearDown, "TearDown", F::kInitial, "Initial"),
      fsm::State(F::kReady, "Ready", fsm::Procedure<&F::FSMReady>),
      fsm::On(F::kStop, "Stop", F::kStandby, "Standby"),
      fsm::On(F::kCommandQueued, "Cmd", F::kReady, "Ready", fsm::Action<&F::FSMCmd>),
      fsm::On(F::kFrameQueued, "Frame", F::kBusy, "Busy", fsm::Action<&F::FSMPrepare>),
      fsm::On(F::kTearDown, "TearDown", F::kInitial, "Initial", fsm::Action<&F::FSMAbandon>),
      fsm::State(F::kBusy, "Busy"),
      fsm::On(F::kStop, "Stop", F::kBusyStopping, "BusyStopping"),
      fsm::On(F::kCommandQueued, "Cmd", F::kBusy, "Busy"),
      fsm::On(F::kFrameQueued, "Frame", F::kBusy, "Busy", fsm::Action<&F::FSMPrepareNext>),
      fsm::On(F::kNextPrepared, "NextPrepared", F::kBusyNext, "BusyNext"),
      fsm::On(F::kDmaDone, "DmaDone", F::kBusy, "Busy", fsm::Action<&F::FSMAFEDma>),
      fsm::On(F::kProcDone, "ProcDone", F::kBusy, "Busy", fsm::Action<&F::FSMProcDone>),
      fsm::On(F::kFrameDone, "Done", F::kReady, "Ready", fsm::Action<&F::FSMDone>),
      fsm::On(F::kTearDown, "TearDown", F::kInitial, "Initial", fsm::Action<&F::FSMAbandon>),
      fsm::State(F::kBusyStopping, "BusyStopping"),
      fsm::On(F::kCommandQueued, "Cmd", F::kBusyStopping, "BusyStopping"),
      fsm::On(F::kFrameQueued, "Frame", F::kBusyStopping, "BusyStopping", fsm::Action<&F::FSMDrop>),
      fsm::On(F::kDmaDone, "DmaDone", F::kBusyStopping, "BusyStopping", fsm::Action<&F::FSMAFEDma>),
      fsm::On(F::kProcDone, "ProcDone", F::kBusyStopping, "BusyStopping",
              fsm::Action<&F::FSMProcDone>),
      fsm::On(F::kFrameDone, "Done", F::kStandby, "Standby", fsm::Action<&F::FSMDone>),
      fsm::On(F::kStart, "Start", F::kReady, "Ready", fsm::Action<&F::FSMRestart>),
      fsm::On(F::kTearDown, "TearDown", F::kInitial, "Initial", fsm::Action<&F::FSMAbandon>),
      fsm::State(F::kBusyNext, "BusyNext"),
      fsm::On(F::kStop, "Stop", F::kBusyNextStopping, "BusyNextStopping"),
      fsm::On(F::kCommandQueued, "Cmd", F::kBusyNext, "BusyNext"),
      fsm::On(F::kFrameQueued, "Frame", F::kBusyNext, "BusyNext", fsm::Action<&F::FSMDrop>),
      fsm::On(F::kDmaDone, "DmaDone", F::kBusyNext, "BusyNext", fsm::Action<&F::FSMAFEDma>),
      fsm::On(F::kProcDone, "ProcDone", F::kBusyNext, "BusyNext", fsm::Action<&F::FSMProcDone>),
      fsm::On(F::kFrameDone, "Done", F::kBusy, "Busy", fsm::Action<&F::FSMDoneNext>),
      fsm::On(F::kTearDown, "TearDown", F::kInitial, "Initial", fsm::Action<&F::FSMAbandon>),
      fsm::State(F::kBusyNextStopping, "BusyNextStopping"),
      fsm::On(F::kCommandQueued, "Cmd", F::kBusyNextStopping, "BusyNextStopping"),
      fsm::On(F::kFrameQueued, "Frame", F::kBusyNextStopping, "BusyNextStopping",
              fsm::Action<&F::FSMDrop>),
      fsm::On(F::kDmaDone, "DmaDone", F::kBusyNextStopping, "BusyNextStopping",
              fsm::Action<&F::FSMAFEDma>),
      fsm::On(F::kProcDone, "ProcDone", F::kBusyNextStopping, "BusyNextStopping",
              fsm::Action<&F::FSMProcDone>),
      fsm::On(F::kFrameDone, "Done", F::kBusyStopping, "BusyStopping",
              fsm::Action<&F::FSMDoneNext>),
      fsm::On(F::kStart, "Start", F::kReady, "Ready", fsm::Action<&F::FSMRestart>),
      fsm::On(F::kTearDown, "TearDown", F::kInitial, "Initial", fsm::Action<&F::FSMAbandon>),
      fsm::End(),
  };
};

const sCFSMElem* AFEProcMachine() { return AFEProcStates::kTable; }

namespace {

/// Signals the sender of the frame, which waits until it is prepared or dropped.
void SignalSender(const q6isp::wire::sFrameExtraInfo& info) {
  // A value of 0 means that nobody waits for this frame.
  if (info.semaphoreA != 0) os::Signal(static_cast<os::Semaphore>(info.semaphoreA.get()));
}

// The record is a view into the buffer's own memory, not a copy, so it may be used only while the
// frame's reference is held. ReleaseTask therefore clears both pointers together.
q6isp::sMetaData* RecordIn(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  return base::View<q6isp::sMetaData>(bytes);
}

}  // namespace

// May be called repeatedly: a unit of -1 means that nothing is held, and the call returns at once.
void CAFEProc::UnitRelease() {
  if (unit < 0) return;
  CConfigDrv* config = CConfigDrv::instance;
  const uint32_t used = static_cast<uint32_t>(unit);
  if (config != nullptr) {
    // Both sources are masked before their handlers are removed, the reverse of the order in
    // FSMStart, so no interrupt is raised towards a handler that is going away.
    config->Mask(PipeIRQSourceGet(used));
    config->Mask(ProcIRQSourceGet(used));
    if (pipeIrqHandle != 0) config->InterruptUnregister(static_cast<int>(pipeIrqHandle));
    if (procIrqHandle != 0) config->InterruptUnregister(static_cast<int>(procIrqHandle));
  }
  // The fields are reset even without a configuration driver, so that the next start begins from
  // an empty state.
  pipeIrqHandle = procIrqHandle = 0;
  unit = -1;
  drivers = {};
}

// Does its work only on the call with repeat 0; later calls while the state lasts must not release
// or clear again.
int CAFEProc::FSMStandby(int repeat) {
  if (repeat != 0) return 0;
  UnitRelease();
  // Cleared before the queued commands run, so that whatever they store there survives for the
  // next start.
  afeConfig = {};
  cmdQueue->ProcessCmd();
  return 0;
}

// Picks up the commands that were left queued while a frame was in hand.
int CAFEProc::FSMReady(int) {
  cmdQueue->ProcessCmd();
  return 0;
}

int CAFEProc::FSMCmd() {
  cmdQueue->ProcessCmd();
  return 0;
}

// Acquires what UnitRelease gives back: the unit, its drivers and the two interrupt handlers. It
// must follow a release, as the handles are overwritten without being unregistered.
int CAFEProc::FSMStart() {
  CIspRTResourceManagerQ8* resources = CIspRTResourceManagerQ8::q8Instance;
  if (resources == nullptr) return 0;
  const auto ch = static_cast<uint32_t>(channel);
  unit = static_cast<int32_t>(resources->GetAFEProcIndex(ch));
  (void)resources->GetAFEProcDrvHandle(ch, drivers.data());
  if (sensor.descr != nullptr && sensor.unit != nullptr) {
    // The tables are made once and loaded into both drivers, since each frame chooses its bank
    // only in Prepare.
    settings->fpx.GenTables(sensor.unit);
    for (CAFEProcDrvQ8* driver : drivers) {
      if (driver != nullptr) driver->SetFPXTables(settings->fpx);
    }
  }
  CConfigDrv* config = CConfigDrv::instance;
  // The sign is tested before the cast below, which would turn -1 into a huge unit number.
  if (config == nullptr || unit < 0) return 0;
  const auto used = static_cast<uint32_t>(unit);
  pipeIrqHandle = static_cast<uint32_t>(
      config->InterruptRegister(PipeIRQSourceGet(used), &CAFEProc::ISRAfePipeIRQ, this));
  procIrqHandle = static_cast<uint32_t>(
      config->InterruptRegister(ProcIRQSourceGet(used), &CAFEProc::ISRAfeProcIRQ, this));
  // Unmasked only after both handlers are registered, so the first interrupt finds its handler.
  config->Unmask(PipeIRQSourceGet(used));
  config->Unmask(ProcIRQSourceGet(used));
  return 0;
}

// Moves one queue entry into the task. The task must hold no references, because it is overwritten
// without releasing them. An empty queue returns false and leaves it untouched.
bool CAFEProc::TakeFrame(sAFEProcTask& task) {
  sEntry* entry = frameQueue->GetBuffRef();
  if (entry == nullptr) return false;
  task = {};
  task.frame = entry->buffers.count > 0 ? entry->buffers.references[0] : nullptr;
  // Only the first reference is kept, and the task now owns it; the rest are released here.
  for (size_t i = 1; i < entry->buffers.count; ++i) {
    if (entry->buffers.references[i] != nullptr) entry->buffers.references[i]->Release();
  }
  task.record = RecordIn(task.frame);
  // A shorter extra block leaves the remaining fields at the zeros set above, and a longer one is
  // cut off. The entry may go back to its pool only after this copy.
  std::memcpy(&task.info, entry->buffers.extra,
              std::min(entry->buffers.extra_length, sizeof task.info));
  (void)recordPool->Return(entry);
  return true;
}

// The sender is signalled after Prepare, so it finds the record's AFE section complete.
int CAFEProc::FSMPrepare() {
  if (!TakeFrame(current)) return 0;
  Prepare(current);
  const bool prepared = current.record != nullptr && current.record->afe.prepared != 0;
  // No interrupt will end an unprepared frame, so the event is posted here; FSMDone then releases
  // the frame and the machine returns to Ready.
  if (!prepared) PostEvent(kFrameDone);
  SignalSender(current.info);
  return 0;
}

int CAFEProc::FSMPrepareNext() {
  if (!TakeFrame(next)) return 0;
  Prepare(next);
  const bool prepared = next.record != nullptr && next.record->afe.prepared != 0;
  // Copied because ReleaseTask clears the task, and with it the semaphore that is still to be
  // signalled.
  const q6isp::wire::sFrameExtraInfo info = next.info;
  if (prepared) {
    // The machine continues with the next frame in hand.
    PostEvent(kNextPrepared);
  } else {
    // Nothing is posted in this case: the machine stays in Busy with the current frame, and the
    // place behind it is free again.
    ReleaseTask(next);
  }
  SignalSender(info);
  return 0;
}

// Refuses a frame without touching current or next. The record is marked unprepared before the
// sender is signalled, so the sender does not count on output.
int CAFEProc::FSMDrop() {
  sEntry* entry = frameQueue->GetBuffRef();
  if (entry == nullptr) return 0;
  VRN_ERROR("input dropped, state = %s\n", CFSM::GetLabel(fsm));
  CBuffer* frame = entry->buffers.count > 0 ? entry->buffers.references[0] : nullptr;
  if (q6isp::sMetaData* record = RecordIn(frame)) {
    record->afe.prepared = 0;
    record->afe.destination = unit == 0 ? kDestinationUnit0 : kDestinationUnit1;
  }
  q6isp::wire::sFrameExtraInfo info{};
  std::memcpy(&info, entry->buffers.extra, std::min(entry->buffers.extra_length, sizeof info));
  SignalSender(info);
  // Unlike TakeFrame this releases the first reference too, as no task keeps the frame.
  for (CBuffer* buffer : std::span(entry->buffers.references, entry->buffers.count)) {
    if (buffer != nullptr) buffer->Release();
  }
  (void)recordPool->Return(entry);
  return 0;
}

int CAFEProc::FSMAFEDma() {
  if (TunableManager* tunables = TunableManager::GetInstance()) {
    tunables->ConfigRTDma(static_cast<uint32_t>(channel), false,
                          RTDmaClientGet(static_cast<uint32_t>(unit < 0 ? 0 : unit)), 0);
  }
  // Together with procDone this joins two interrupts that may come in either order: whichever
  // handler runs second sees the other's flag and posts kFrameDone, so it is posted once.
  current.dmaDone = 1;
  if (CBuffer* output = current.output) {
    if (output->IsCached()) {
      // The hardware wrote the buffer's memory, so cached lines are stale: writing them back would
      // overwrite the new data, and they must be invalidated before the CPU reads.
      output->WriteBackPendingSet(false);
      output->InvalidatePendingSet(true);
    }
    if (CPipe* out = OutputGet(kOutput); current.frame != nullptr && out != nullptr) {
      // The frame goes out with its output so that the receiver can match them; the post does not
      // wait.
      CBuffer* const buffers[] = {current.frame, output};
      (void)out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait);
    }
    output->Release();
    // Cleared so that ReleaseTask does not release the output again when the frame is done.
    current.output = nullptr;
  }
  if (current.procDone != 0) PostEvent(kFrameDone);
  return 0;
}

int CAFEProc::FSMProcDone() {
  current.procDone = 1;
  const bool setUp = current.record != nullptr && current.record->afe.setUp != 0;
  // When the setup did not succeed no DMA completion is due, so this event alone ends the frame.
  if (!setUp || current.dmaDone != 0) PostEvent(kFrameDone);
  return 0;
}

// Accepts an empty or partly filled task, and leaves it empty, so a second call does nothing.
void CAFEProc::ReleaseTask(sAFEProcTask& task) {
  if (task.frame != nullptr) task.frame->Release();
  if (task.output != nullptr) task.output->Release();
  task = {};
}

int CAFEProc::FSMDone() {
  ReleaseTask(current);
  return 0;
}

int CAFEProc::FSMDoneNext() {
  ReleaseTask(current);
  // The references move with the copy: next is emptied without a release, because current now owns
  // them. Its completion flags were zeroed in TakeFrame, so the new current frame starts with
  // neither interrupt counted.
  current = next;
  next = {};
  return 0;
}

// A frame whose data never reached the unit (an arm the sensor interface missed, a stream that
// stalled) is never done by an interrupt. Once its stream has ended, a new start or the tear-down
// gives such frames back: a stopping filter would otherwise drop every later frame, and the
// channel's tear-down wait for ever for their metadata buffers.
void CAFEProc::AbandonFrames() {
  // No sender needs a signal here, as each frame's sender was signalled when the frame was taken.
  ReleaseTask(current);
  ReleaseTask(next);
}

// The start finds the stop unfinished: the stop is finished at once, as on entering standby (the
// sensor description queued behind the frames is taken before the unit's tables are made), and
// the start follows.
int CAFEProc::FSMRestart() {
  // The transition leads straight to Ready, so standby's work is called by hand. Its UnitRelease
  // also removes the old handlers before FSMStart registers new ones.
  AbandonFrames();
  (void)FSMStandby(0);
  return FSMStart();
}

// Clears the same state as FSMStandby but leaves queued commands unprocessed.
int CAFEProc::FSMAbandon() {
  AbandonFrames();
  UnitRelease();
  afeConfig = {};
  return 0;
}
