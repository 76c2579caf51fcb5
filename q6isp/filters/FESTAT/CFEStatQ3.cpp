// The statistics filter's task: construction and set-up, the command processor that answers a
// command at once or routes it through the state machine, the queues of commands and frames, and
// the signals of the statistics interrupts and of the stop time-out.
#include "q6isp/filters/FESTAT/CFEStatQ3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

// Feeds commands, frames, interrupt signals and framework hooks as events into one state machine.
// A command either runs its handler directly on the caller's record or is copied into a pool A
// entry, which currentCmd hands to the state machine; such entries later run from the pending
// queue and, with two register banks, once more from the replay queue. Frames travel in pool B
// entries on the input queue and hold buffer references until BuffRefFree releases them. An entry
// must go back to the pool it came from. Initialization has to create the state machine before an
// event can be posted.
constexpr char kLogSource[] = "q6isp/filters/FESTAT/CFEStatQ3";

using namespace fe_stat;

/// 1 input, 7 outputs, 2 buffer pools.
constexpr size_t kInputs = 1, kOutputs = 7, kPools = 2;

/// Commands answered by their handlers in the command processor, in any state.
constexpr bool IsImmediate(int code) {
  // These handlers write their answer into the caller's record. If they were queued, the command
  // would be acknowledged before the answer existed.
  switch (code) {
    case kAEWindowGet:
    case kAFWindowGet:
    case kAWBWindowGet:
    case kComponentRegionGet:
    case kConfigGet:
    case kCSCConfigGet:
    case kCSC2ConfigGet:
    case kColorHistConfigGet:
    case kHist0ConfigGet:
    case kHist1ConfigGet:
    case kAF2DFilterCoefGet:
    case kModeGet:
    case kAF4FDSourceGet:
      return true;
    default:
      return false;
  }
}

/// Codes that have no handler.
constexpr bool HasNoHandler(int code) {
  return code < 0 || code > kLastCode || code == kAEPixelThresholdSet ||
         code == kAFPixelThresholdSet;
}

/// The interrupt sources of statistics engine 0 and of the other engine, in the order that they
/// are masked and unmasked.
constexpr eQeltInterruptSource kEngineSources[2][8] = {{32, 34, 26, 24, 30, 44, 46, 14},
                                                       {33, 35, 27, 25, 31, 45, 47, 15}};

// Index 0 selects the first row and any other index the second, so the lookup cannot leave the
// table.
constexpr std::span<const eQeltInterruptSource> EngineSources(int engine) {
  return kEngineSources[engine == 0 ? 0 : 1];
}

}  // namespace

// The two copy buffers are allocated here rather than in Initialization, so the destructor frees
// them even for a filter that was never initialised. The replay queue draws on pool A, which the
// base class has already built.
CFEStatQ3::CFEStatQ3(const char* name, CObject* parent, int priority, size_t queueDepth,
                     size_t channel)
    : CFEStat(name, parent, priority, queueDepth, channel, kInputs, kOutputs, kPools),
      replayQueue(&poolA, static_cast<CFEStat*>(this), queueDepth),
      afWindowsCopy(new sCFEStatAFWindowsSet{}),
      gammaCopy(new uint16_t[kGammaEntries]{}) {}

CFEStatQ3::~CFEStatQ3() {
  if (initialised) {
    // The task is ended first, because it uses the objects deleted below.
    EndTask();
    if (stopTimer != nullptr) CTimerPool::instance->Return(stopTimer);
    delete statHdr;
    delete currentSlot;
    delete nextSlot;
    if (fsm != nullptr) CFSM::instance->Delete(fsm);
  }
  delete afWindowsCopy;
  delete[] gammaCopy;
}

void CFEStatQ3::Initialization() {
  inputWidth = 0;
  inputHeight = 0;
  face = FaceWindow{};
  floatingIndex = 65535;
  // 0x10000 is 1.0 in 16.16 form, so no scaling applies until PreScaleSet changes it.
  preScaleH = 0x10000;
  preScaleV = 0x10000;
  maxWidth = 0;
  maxHeight = 0;
  emptyCrop = {};
  // Points at a member with an empty crop, so the pointer is valid before a real crop is known.
  preISPCrop = &emptyCrop;
  fdSourceChannel = ChannelGet();

  for (os::Semaphore& semaphore : semaphores) {
    semaphore = os::AcquireSemaphore();
    VRN_ASSERT(semaphore != 0);
  }
  std::snprintf(fsmName, sizeof(fsmName), "%sFSM", NameGet());
  fsm = CFSM::instance->Create(StatsFSMDefinition(), fsmName, this, kOff, 8, vrn::kErrorLevel);
  VRN_ASSERT(fsm != nullptr);
  streamingMode = 2;
  bankOpMode = 0;
  // The processing graph's decimation service is taken when it exists; without it every
  // statistic is processed every frame.
  decimationService = nullptr;
  statHdr = new q6isp::_FE_3A_Stats_Q8{};
  statHdr->localHistBins = 32;
  currentSlot = new sProcessingFrameDescr{};
  nextSlot = new sProcessingFrameDescr{};
  stopTimer = CTimerPool::instance->Acquire();
  VRN_ASSERT(stopTimer != nullptr);
  // The task receives the semaphores and its signals post to the state machine, so both must exist
  // before it is spawned.
  Spawn(kStackSize, semaphores);
  initialised = true;
  // Comes last because SetupExecute posts an event, which needs the state machine.
  static_cast<void>(Setup());
}

// Reports kOff while there is no state machine, so it can be called before Initialization.
int CFEStatQ3::StateGet() const { return fsm == nullptr ? kOff : CFSM::Get(fsm); }

void CFEStatQ3::StateMachineInfo() const {
  if (fsm != nullptr) CFSM::Log(fsm, CLogger::Print);
}

// The framework's hooks.

void CFEStatQ3::SetupExecute() { Post(kSetup); }

void CFEStatQ3::TearDownExecute() { Post(kTearDown); }

void CFEStatQ3::Started() {
  // The expectations of an earlier run are cleared before kStart is posted, so the new run does
  // not begin with them.
  for (uint64_t& word : expectedStats) word = 0;
  headerRefill = 1;
  Post(kStart);
}

void CFEStatQ3::Stopped() {
  Post(kStop);
  lastControlA = 0;
  changePending = 0;
  firstFrameAfterStop = 1;
}

// Raises an event in the state machine; the Post of CFEStat, in contrast, sends a record as a
// command.
void CFEStatQ3::Post(Event event) { static_cast<void>(CFSM::PostCallback(fsm, event)); }

// Commands.

int CFEStatQ3::CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) {
  if (IsImmediate(code)) {
    // The handler works on the arguments in place, which is how the answer gets back to the
    // caller.
    RunHandler(code, arguments);
    return 0;
  }
  switch (code) {
    case kColorHistCapture:
      // Answered now: the next colour histogram lands in the caller's array later, when a
      // statistics frame brings one, which may never come.
      RunHandler(code, arguments);
      return 0;
    case kRegisterBankOpModeSet:
    case kOutputStatsConfig:
      RunHandler(code, arguments);
      return 0;
    default:
      return CmdProcessorCommon(code, length, replyLength, arguments);
  }
}

int CFEStatQ3::CmdProcessorCommon(int code, size_t length, size_t, void* arguments) {
  if (HasNoHandler(code)) return -1;
  // An empty pool refuses the command with -1 instead of waiting for an entry to come free.
  auto* entry = static_cast<sEntry*>(poolA.Get());
  if (entry == nullptr) {
    VRN_ERROR("%s: no command entry left, command %d dropped\n", NameGet(), code);
    return -1;
  }
  entry->type = eCListMsgCmdType::kCommand;
  entry->command.kind = code;
  entry->command.length = length;
  // Copies no more than the entry can hold; a longer record is cut, though the entry keeps the
  // original length.
  std::memcpy(
      entry->command.arguments, arguments,
      length < sizeof(entry->command.arguments) ? length : sizeof(entry->command.arguments));
  entry->command.handler = &EntryTrampoline;
  if (code == kAFWindowsSet) {
    auto& record = *reinterpret_cast<WindowsSet*>(entry->command.arguments);
    // There is one copy for the whole filter, so a second set that arrives before the first has
    // run replaces the windows for both. The record is then pointed at the copy, as the caller's
    // structure may be gone by the time the handler runs.
    if (record.windows != nullptr) *afWindowsCopy = *record.windows;
    record.windows = afWindowsCopy;
  }
  if (code == kCSCGammaSet) KeepGammaTable(*reinterpret_cast<Gamma*>(entry->command.arguments));
  // Must be set before the event is posted, because both the state machine and CmdRejected find
  // the entry here.
  currentCmd = entry;
  static_cast<void>(CFSM::PostCallback(fsm, kCommand, &CmdRejected));
  return 0;
}

// A gamma set is answered as it is queued, like the other queued commands: while the filter
// streams its handler runs at the next frame start, which may never come (a pipeline mode that
// sends the filter no frames, a sensor that stopped), and a caller waiting for it would wait for
// ever. So the table is copied now and the caller's may go.
void CFEStatQ3::KeepGammaTable(Gamma& record) {
  // Clamped before the copy, as gammaCopy has room for kGammaEntries values only. A null table
  // keeps the values of the previous one.
  record.count = std::min(record.count, kGammaEntries);
  if (record.table != nullptr) std::copy_n(record.table, record.count, gammaCopy);
  record.table = gammaCopy;
}

void CFEStatQ3::CmdRejected(void* owner, int result) {
  auto* self = static_cast<CFEStatQ3*>(owner);
  // A non-zero result with currentCmd still set means that nobody took the entry, so it goes back
  // to the pool here. A null currentCmd means that it already has another owner and must not be
  // returned twice.
  if (result == 0 || self->currentCmd == nullptr) return;
  self->ReturnEntry(self->currentCmd);
  self->currentCmd = nullptr;
}

void CFEStatQ3::EntryTrampoline(void* owner, int code, size_t, const void* arguments) {
  // The owner pointer was made from a CFEStat pointer in RunEntry, so it must be cast back to that
  // type before going down to the derived class. CmdRejected casts directly because the state
  // machine was created with the derived pointer.
  auto* self = static_cast<CFEStatQ3*>(static_cast<CFEStat*>(owner));
  self->RunHandler(code, const_cast<void*>(arguments));
}

void CFEStatQ3::RunHandler(int code, void* record) {
  // Guards the index into kCommands. An unknown code or an empty slot is ignored without a report.
  if (code < 0 || code > kLastCode) return;
  const Handler handler = kCommands[code];
  if (handler != nullptr) (this->*handler)(record);
}

void CFEStatQ3::RunEntry(sEntry* entry) {
  entry->command.handler(static_cast<CFEStat*>(this), entry->command.kind, entry->command.length,
                         entry->command.arguments);
}

void CFEStatQ3::ReturnEntry(sEntry* entry) { static_cast<void>(poolA.Return(entry)); }

// Runs the entry for bank 0 and, when bankOpMode is 1, again for bank 1, so a handler must give
// the same result when repeated on one record. Bank 0 is selected on leaving, and the entry still
// belongs to the caller.
void CFEStatQ3::RunEntryBothBanks(sEntry* entry) {
  statDrv->RegisterBankSelect(kRegisterBank0);
  RunEntry(entry);
  if (bankOpMode == 1) {
    statDrv->RegisterBankSelect(kRegisterBank1);
    RunEntry(entry);
    statDrv->RegisterBankSelect(kRegisterBank0);
  }
}

void CFEStatQ3::MoveQueuedCommands() {
  while (sEntry* entry = inputQueue.GetCmd()) {
    // An entry that the pending queue refuses goes back to the pool, otherwise it would be lost to
    // later commands.
    if (pendingQueue.Put(entry) != 0) ReturnEntry(entry);
  }
}

void CFEStatQ3::ParkCommand(sEntry* entry) {
  // Parked commands hold pool A entries for an open-ended time. When fewer than kParkedReserve are
  // left, the oldest parked one is given up, so new commands can still get an entry.
  if (poolA.AvailableGet() < kParkedReserve) {
    if (sEntry* oldest = parkedQueue.Get(nullptr)) {
      VRN_WARNING("%s: parked command %d dropped\n", NameGet(), oldest->command.kind);
      ReturnEntry(oldest);
    }
  }
  if (parkedQueue.Put(entry) != 0) ReturnEntry(entry);
}

void CFEStatQ3::CommandProcess() {
  // Replays come first, so an older command cannot overwrite a newer one. With bankOpMode 1, a
  // command that runs in this call goes to the replay queue below and runs a second time in the
  // next call; swapping the loops would run it twice in one call. If the mode has changed
  // meanwhile, the entry is returned without running.
  for (size_t count = replayQueue.CountGet(); count > 0; --count) {
    sEntry* entry = replayQueue.Get(nullptr);
    if (bankOpMode == 1) RunEntry(entry);
    ReturnEntry(entry);
  }
  MoveQueuedCommands();
  for (size_t count = pendingQueue.CountGet(); count > 0; --count) {
    sEntry* entry = pendingQueue.Get(nullptr);
    RunEntry(entry);
    // The entry is either kept for the replay or returned, never both; a full replay queue also
    // returns it.
    if (bankOpMode != 1 || replayQueue.Put(entry) != 0) ReturnEntry(entry);
  }
}

void CFEStatQ3::FlushCommandQueues() {
  while (sEntry* entry = replayQueue.Get(nullptr)) ReturnEntry(entry);
  while (sEntry* entry = pendingQueue.Get(nullptr)) ReturnEntry(entry);
  while (sEntry* entry = parkedQueue.Get(nullptr)) ReturnEntry(entry);
  eCListMsgCmdType type;
  // This queue mixes commands with frames, so the type decides which pool an entry goes back to
  // and whether it has buffers to release.
  while (sEntry* entry = inputQueue.Get(&type)) {
    if (type == eCListMsgCmdType::kBufferReferences) {
      BuffRefFree(entry);
    } else {
      ReturnEntry(entry);
    }
  }
}

void CFEStatQ3::BuffRefFree(sEntry* entry) {
  for (size_t i = 0; i < entry->buffers.count; ++i) {
    // The references must be released before the entry is returned, since the pool may hand it out
    // again.
    if (CBuffer* buffer = entry->buffers.references[i]) buffer->Release();
  }
  static_cast<void>(poolB.Return(entry));
}

// Frames and signals.

void CFEStatQ3::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                std::span<std::byte> extra) {
  // Used on the paths that refuse a frame. Once the input queue has accepted the buffers, their
  // references belong to the queue entry instead.
  const auto release = [&] {
    for (CBuffer* buffer : buffers) {
      if (buffer != nullptr) buffer->Release();
    }
  };
  if (input != 0) return release();
  const auto present = [&](size_t index) {
    return index < buffers.size() && buffers[index] != nullptr;
  };
  // A frame needs a buffer at position 0, 1 or 3; one at position 2 alone does not count, and the
  // registers are dumped instead.
  if (!present(0) && !present(1) && !present(3)) {
    RegDump();
    return release();
  }
  if (inputQueue.Put(input, buffers, extra) != 0) {
    VRN_ERROR("%s: Buffer reference cannot be put to the queue!\n", NameGet());
    return release();
  }
  Post(kInput);
}

int CFEStatQ3::SignalProcessor(os::Semaphore semaphore) {
  // Indexed by role minus kSemAE, so the order must follow the semaphore roles: kSemAE gives index
  // 0 and kAEStatsDone.
  static constexpr Event kSignalled[] = {kAEStatsDone,  kAWBStatsDone, kAFStatsDone,
                                         kLTMStatsDone, kHRStatsDone,  kAllStatsDone};
  for (size_t role = kSemAE; role <= kSemAll; ++role) {
    if (semaphore == semaphores[role]) {
      Post(kSignalled[role - kSemAE]);
      return 0;
    }
  }
  if (semaphore == semaphores[kSemStopTimeout]) StopTimedOut();
  return 0;
}

void CFEStatQ3::StopTimedOut() {
  VRN_ERROR("%s: FEStat HW timeout, forcing stop %d fc %d", NameGet(), StateGet(),
            static_cast<int>(frameCounter));
  RegDump();
  // Stands in for the completion interrupt that did not arrive.
  Post(kAllStatsDone);
  // Each frame still in flight ends, so that the stop is answered from StoppingNext too.
  for (int frames = 0; frames < 2; ++frames) {
    // The state is read afresh each time, because the event posted before may have ended the stop.
    const int state = StateGet();
    if (state != kStopping && state != kStoppingNext) break;
    Post(kProcessingDone);
  }
  // The block is reset before it is set up again; the other way round, the reset would undo the
  // set-up.
  Post(kHwReset);
  Post(kSetup);
}

// What the generations share.

void CFEStatQ3::Reset() {
  histCaptureRequest = 0;
  histCaptureTarget = nullptr;
  collectedMask = 0;
  expectedMask = 0;
  for (uint64_t& word : expectedStats) word = 0;
  for (uint64_t& word : collectedStats) word = 0;
  waitingSecondPart = 0;
  firstPartSeen = 0;
  rawOutSource = 7;
  rawOutDestination = 0;
  for (size_t c = 0; c < 4; ++c) {
    blcGainReciprocal[c] = 4096;
    blackLevel0[c] = 0;
    blackLevel1[c] = 0;
  }
  // Both slots are created in Initialization, which must have run before this.
  currentSlot->mode = 2;
  nextSlot->mode = 2;
  outConfig = {{1, 0, 1, 0, 1, 0, 1, 0, 1}};
  // The three weights add up to 16,384, or 1.0 with 14 fraction bits: about 0.299, 0.587 and
  // 0.114.
  lumaWeights[0] = 4899;
  lumaWeights[1] = 9617;
  lumaWeights[2] = 1868;
  static constexpr int16_t kHorzRow[4] = {-871, -1149, -1358, 6757};
  // The row of four is repeated over the 16 coefficients, so entry 5 takes -1149, the second
  // value.
  for (size_t i = 0; i < 16; ++i) afHorzCoef[i] = kHorzRow[i % 4];
}

void CFEStatQ3::HwReset() {
  // The driver pointer may still be null here, in which case nothing is reset.
  if (statDrv != nullptr) statDrv->ProcBlockReset(static_cast<uint32_t>(ChannelGet()));
}

void CFEStatQ3::RegDump() {
  if (statDrv != nullptr) statDrv->RegDump();
}

// Masks the sources of the engine that statIndex names. InterruptsUnmask reads the same field, so
// a change of index between the two calls would leave the first engine masked.
void CFEStatQ3::InterruptsMask() {
  for (const eQeltInterruptSource source : EngineSources(statIndex)) {
    CConfigDrvQ8::Instance()->Mask(source);
  }
}

void CFEStatQ3::InterruptsUnmask() {
  for (const eQeltInterruptSource source : EngineSources(statIndex)) {
    CConfigDrvQ8::Instance()->Unmask(source);
  }
}
