// The statistics filter's state machine: its table, and the actions that start and stop the
// filter, route commands and take frames through it. What one frame's programming and ending do
// is in fe_stat_frame.cpp.
//
// Stop during a frame waits for the frame's statistics, at most 250 ms; the time-out ends the
// frames in flight, resets the pipe and sets the filter up again.
#include <cstdint>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/filters/FESTAT/CFEStatQ3.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFSM.h"

namespace {

using F = CFEStatQ3;

// Turns a member function named at compile time into a table action, which lets the whole table be
// constexpr.
template <auto kMember>
constexpr sCFSMElem::Action Do = fsm::Action<kMember>;

constexpr sCFSMElem StateRow(int id, sCFSMElem::Procedure entry = nullptr) {
  return fsm::State(id, nullptr, entry);
}
// A row without an action only changes state, or ignores the event when the destination is the
// same state, as kInput does in kProcessingNext.
constexpr sCFSMElem Row(int event, int destination, sCFSMElem::Action action = nullptr) {
  return fsm::On(event, nullptr, destination, nullptr, action);
}

}  // namespace

// Rows belong to the StateRow above them. The Next states have a second frame programmed behind
// the current one, so kProcessingDone steps down one frame at a time: kStoppingNext, kStopping,
// kStopped. The stopping states have no kCommand row, and their statistics rows use the Stopping
// actions.
const sCFSMElem* CFEStatQ3::StatsFSMDefinition() {
  static constexpr sCFSMElem kTable[] = {
      fsm::Begin("statsFSMDefinition"),
      StateRow(kOff),
      Row(kSetup, kInitialized, Do<&F::EventReset>),
      StateRow(kInitialized),
      Row(kCommand, kInitialized, Do<&F::EventCmdStopped>),
      Row(kStart, kReady, Do<&F::EventStart>),
      Row(kSetup, kInitialized),
      Row(kTearDown, kOff),
      StateRow(kStopped),
      Row(kCommand, kStopped, Do<&F::EventCmdStopped>),
      Row(kStart, kReady, Do<&F::EventStart>),
      Row(kHwReset, kStopped, Do<&F::EventHwReset>),
      Row(kSetup, kInitialized, Do<&F::EventReset>),
      Row(kTearDown, kOff),
      StateRow(kReady, fsm::Procedure<&F::Ready>),
      Row(kCommand, kReady, Do<&F::EventCmd>),
      Row(kStop, kStopped, Do<&F::EventStopInReady>),
      Row(kInput, kProcessing, Do<&F::InputProcess>),
      StateRow(kProcessing, fsm::Procedure<&F::WaitForStats>),
      Row(kCommand, kProcessing, Do<&F::EventCmd>),
      Row(kInput, kProcessing, Do<&F::EventInputQueue>),
      Row(kInputNext, kProcessingNext, Do<&F::InputProcessNext>),
      Row(kAEStatsDone, kProcessing, Do<&F::EventAEStatCollected>),
      Row(kAWBStatsDone, kProcessing, Do<&F::EventAWBStatCollected>),
      Row(kAFStatsDone, kProcessing, Do<&F::EventAFStatCollected>),
      Row(kLTMStatsDone, kProcessing, Do<&F::EventLTMStatCollected>),
      Row(kHRStatsDone, kProcessing, Do<&F::EventHRStatCollected>),
      Row(kAllStatsDone, kProcessing, Do<&F::EventAllStatCollected>),
      Row(kProcessingDone, kReady, Do<&F::ProcessCompleted>),
      Row(kStop, kStopping, Do<&F::EventStopping>),
      StateRow(kProcessingNext, fsm::Procedure<&F::WaitForStats>),
      Row(kCommand, kProcessingNext, Do<&F::EventCmd>),
      Row(kInput, kProcessingNext),
      Row(kAEStatsDone, kProcessingNext, Do<&F::EventAEStatCollected>),
      Row(kAWBStatsDone, kProcessingNext, Do<&F::EventAWBStatCollected>),
      Row(kAFStatsDone, kProcessingNext, Do<&F::EventAFStatCollected>),
      Row(kLTMStatsDone, kProcessingNext, Do<&F::EventLTMStatCollected>),
      Row(kHRStatsDone, kProcessingNext, Do<&F::EventHRStatCollected>),
      Row(kAllStatsDone, kProcessingNext, Do<&F::EventAllStatCollected>),
      Row(kProcessingDone, kProcessing, Do<&F::ProcessCompletedToNext>),
      Row(kStop, kStoppingNext, Do<&F::EventStopping>),
      StateRow(kStopping, fsm::Procedure<&F::WaitForStats>),
      Row(kInput, kStopping, Do<&F::EventBufferDropped>),
      Row(kAEStatsDone, kStopping, Do<&F::EventAEStatCollectedStopping>),
      Row(kAWBStatsDone, kStopping, Do<&F::EventAWBStatCollectedStopping>),
      Row(kAFStatsDone, kStopping, Do<&F::EventAFStatCollectedStopping>),
      Row(kLTMStatsDone, kStopping, Do<&F::EventLTMStatCollectedStopping>),
      Row(kHRStatsDone, kStopping, Do<&F::EventHRStatCollectedStopping>),
      Row(kAllStatsDone, kStopping, Do<&F::EventAllStatCollected>),
      Row(kProcessingDone, kStopped, Do<&F::EventStop>),
      StateRow(kStoppingNext, fsm::Procedure<&F::WaitForStats>),
      Row(kInput, kStoppingNext, Do<&F::EventBufferDropped>),
      Row(kAEStatsDone, kStoppingNext, Do<&F::EventAEStatCollectedStopping>),
      Row(kAWBStatsDone, kStoppingNext, Do<&F::EventAWBStatCollectedStopping>),
      Row(kAFStatsDone, kStoppingNext, Do<&F::EventAFStatCollectedStopping>),
      Row(kLTMStatsDone, kStoppingNext, Do<&F::EventLTMStatCollectedStopping>),
      Row(kHRStatsDone, kStoppingNext, Do<&F::EventHRStatCollectedStopping>),
      Row(kAllStatsDone, kStoppingNext, Do<&F::EventAllStatCollected>),
      Row(kProcessingDone, kStopping, Do<&F::ProcessCompletedToNext>),
      fsm::End(),
  };
  return kTable;
}

// Commands.

int CFEStatQ3::EventCmdStopped() {
  // The command that raised the event joins pendingQueue first, then those waiting in the input
  // queue, and the loop drains them all before returning. An entry that the queue refuses goes
  // back through ReturnEntry without being run.
  sEntry* entry = currentCmd;
  currentCmd = nullptr;
  if (entry != nullptr && pendingQueue.Put(entry) != 0) ReturnEntry(entry);
  MoveQueuedCommands();
  while (sEntry* pending = pendingQueue.Get(nullptr)) {
    if (statDrv != nullptr) RunEntryBothBanks(pending);
    ReturnEntry(pending);
  }
  return 0;
}

int CFEStatQ3::EventCmd() {
  sEntry* entry = currentCmd;
  currentCmd = nullptr;
  if (entry == nullptr) return 0;
  // The first argument byte picks the queue: nonzero puts the command in pendingQueue, zero parks
  // it.
  const bool apply = std::to_integer<uint8_t>(entry->command.arguments[0]) != 0;
  if (!apply) {
    // It never runs while the filter streams; the stop flushes it.
    ParkCommand(entry);
  } else if (pendingQueue.Put(entry) != 0) {
    ReturnEntry(entry);
  }
  return 0;
}

// Start and stop.

int CFEStatQ3::EventReset() {
  Reset();
  return 0;
}

int CFEStatQ3::EventHwReset() {
  HwReset();
  return 0;
}

int CFEStatQ3::EventStart() {
  // The handlers update the collected words, so these are cleared while the interrupts are still
  // masked. Clearing after the unmask could wipe out a statistic that had just arrived.
  InterruptsRegister();
  for (uint64_t& word : collectedStats) word = 0;
  collectedMask = 0;
  frameCounter = 0;
  InterruptsUnmask();
  return 0;
}

// Shared end of both stop paths. Interrupts are masked before their handlers are unregistered, and
// the acknowledgement comes last, once the queues are flushed.
void CFEStatQ3::FinishStop() {
  InterruptsMask();
  InterruptsUnregister();
  if (streamingMode == 1) {
    CConfigDrvQ8::Instance()->DataDestinationConfig(DataSourceGet(), q6isp::wire::kDestinationNone,
                                                    0);
  }
  FlushCommandQueues();
  CmdAcknowledge();
}

// No frame is in progress in kReady, so the stop completes and is acknowledged at once, with no
// timer.
int CFEStatQ3::EventStopInReady() {
  FinishStop();
  return 0;
}

int CFEStatQ3::EventStopping() {
  // The zero cycle makes this a one-shot timer that signals kSemStopTimeout.
  KS_start_timer(stopTimer, static_cast<TICKS>(os::Milliseconds(kStopTimeoutMs)), 0,
                 semaphores[kSemStopTimeout]);
  // The reply to the stop is held back here; FinishStop gives it once the last frame has ended.
  CmdDeferringRequest();
  return 0;
}

int CFEStatQ3::EventStop() {
  // The timer is cancelled first, since the frame ended in time. ProcessCompleted then closes that
  // frame before FinishStop takes the interrupts away.
  KS_stop_timer(stopTimer);
  ProcessCompleted();
  FinishStop();
  return 0;
}

int CFEStatQ3::EventBufferDropped() {
  FlushCommandQueues();
  return 0;
}

// Frames.

bool CFEStatQ3::TakeInput(sProcessingFrameDescr* slot) {
  // A slot that already holds an entry keeps it, so a repeated call is harmless. Ready takes the
  // entry and posts kInput, then InputProcess calls this again and gets the same frame, not the
  // next one.
  if (slot->entry == nullptr) slot->entry = inputQueue.GetBuffRef();
  return slot->entry != nullptr;
}

int CFEStatQ3::Ready(int) {
  // The null check keeps a repeated run of this procedure from posting kInput twice for one frame.
  if (currentSlot->entry == nullptr && TakeInput(currentSlot)) Post(kInput);
  return 0;
}

int CFEStatQ3::InputProcess() {
  // The flag starts at 1, so the first frame fills the header; later frames reuse it until the
  // flag is set again.
  if (headerRefill != 0) {
    StatHdrBufferFill();
    headerRefill = 0;
  }
  if (!TakeInput(currentSlot)) return 0;
  InputProcessCommon(currentSlot);
  ConfigRTDMAs(currentSlot);
  StatInterruptSelect();
  OutputPrepare();
  // The source starts last, when the frame's registers, interrupts and outputs are already set up.
  StartRefedSource(currentSlot);
  return 0;
}

int CFEStatQ3::EventInputQueue() {
  // In bank mode 0 the input stays queued until the filter is back in kReady.
  if (bankOpMode != 0) Post(kInputNext);
  return 0;
}

int CFEStatQ3::InputProcessNext() {
  if (!TakeInput(nextSlot)) return 0;
  const uint32_t bank = BankOf(nextSlot);
  // The next frame is programmed into its own bank while the current one is still being collected.
  // With the current frame in bank 0 and the next in bank 1, bank 1 is selected, programmed, and
  // bank 0 selected again below. StatInterruptSelect and OutputPrepare wait for
  // ProcessCompletedToNext.
  if (statDrv != nullptr) statDrv->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
  InputProcessCommon(nextSlot);
  StartRefedSource(nextSlot);
  if (statDrv != nullptr) {
    statDrv->RegisterBankSelect(static_cast<eRegisterBankSelection>(currentSlot->bank));
  }
  return 0;
}

int CFEStatQ3::WaitForStats(int) {
  // The masks must match exactly. With AE, AWB and AF expected (1 + 2 + 4 = 7), a collected 3
  // keeps waiting and 7 ends the frame; a bit outside the expected mask would also hold it. A
  // frame expecting nothing ends at once unless a second part is due.
  if (collectedMask == expectedMask && waitingSecondPart == 0) Post(kProcessingDone);
  return 0;
}

// While streaming, the hook handles the statistic; this action does not touch collectedMask
// itself.
int CFEStatQ3::EventAEStatCollected() {
  AEStatsProcess();
  return 0;
}
int CFEStatQ3::EventAWBStatCollected() {
  AWBStatsProcess();
  return 0;
}
int CFEStatQ3::EventAFStatCollected() {
  AFStatsProcess();
  return 0;
}
int CFEStatQ3::EventLTMStatCollected() {
  LTMStatsProcess();
  return 0;
}
int CFEStatQ3::EventHRStatCollected() {
  HDRStatsProcess();
  return 0;
}

// While stopping, the statistic is only marked as collected, without running its hook, so that
// WaitForStats can end the frame.
int CFEStatQ3::EventAEStatCollectedStopping() {
  collectedMask |= fe_stat_bit::kAE;
  return 0;
}
int CFEStatQ3::EventAWBStatCollectedStopping() {
  collectedMask |= fe_stat_bit::kAWB;
  return 0;
}
int CFEStatQ3::EventAFStatCollectedStopping() {
  collectedMask |= fe_stat_bit::kAF;
  return 0;
}
int CFEStatQ3::EventLTMStatCollectedStopping() {
  collectedMask |= fe_stat_bit::kLTM;
  return 0;
}
int CFEStatQ3::EventHRStatCollectedStopping() {
  collectedMask |= fe_stat_bit::kHR;
  return 0;
}

// Closes the current frame, then does the steps that InputProcessNext left out for the frame
// already programmed. Also used in kStoppingNext, where that second frame must still finish.
int CFEStatQ3::ProcessCompletedToNext() {
  ProcessCompleted();
  StatInterruptSelect();
  OutputPrepare();
  return 0;
}
