// Programs and processes: adding, deleting, creating and terminating. Calls and their completions
// are in procedure_calls.cpp.
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/manager_trace.h"
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "ombrelfw/wire/property.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace ombrel {
namespace {

namespace property = wire::property;

constexpr char kLogSource[] = "./bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7";

using namespace wire;

constexpr uint32_t kTdAlignment = 1024;
constexpr uint32_t kTdBlockTag = 0x50524F43;  // 'PROC'
constexpr uint32_t kClientJobs = 512, kClientPriorities = 8;
/// Statistics events.
enum Count : uint32_t { kAdded, kDeleted, kCreated, kTerminated, kCalled, kUnused, kCompleted };

constexpr uint32_t RoundUp(uint64_t value, uint32_t step) {
  return static_cast<uint32_t>((value + step - 1) / step * step);
}

/// The shared window that host programs must lie in.
const vrn::AddressRange& SharedWindow() { return vrn::kLinkParameters.host_window; }

}  // namespace

COmbrelProgramManagerQ7::COmbrelProgramManagerQ7(uint32_t tag, uint32_t depth, uint32_t priority)
    : CWorkTask(tag, depth, priority) {
  VRN_ASSERT_TEXT(nullptr == instance, "__null == instance");
  VRN_ASSERT_TEXT(mutex_ != 0, "mutex != (VRNMUTEX)0");
  pIntPool_ = new CIndexPool(maxProg);
  VRN_ASSERT_TEXT(pIntPool_, "pIntPool");
  for (ProgramEntry& entry : progList_) {
    entry.pProgram = new COmbrelProgramQ7("prog", nullptr);
    VRN_ASSERT_TEXT(nullptr != entry.pProgram, "__null != progList[i].pProgram");
  }
  pProcPool_ = new CIndexPool(maxProc);
  VRN_ASSERT_TEXT(pProcPool_, "pProcPool");
  for (ProcessEntry& process : processList_) {
    process = {.progId = kInvalid, .state = eProcessState_Idle};
  }
  instance = this;
  client_ =
      new COmbrelEngineClient("this", nullptr, kClientJobs, kClientPriorities, &OmbrelCallBack);
  VRN_ASSERT_TEXT(client_, "client");
  HostTracePoint(trace::kManagerConstructed);
}

COmbrelProgramManagerQ7::~COmbrelProgramManagerQ7() {
  VRN_ASSERT(instance == this);
  HostTracePoint(trace::kManagerDestroyed);
  for (ProgramEntry& entry : progList_) delete entry.pProgram;
  delete pIntPool_;
  delete pProcPool_;
  delete client_;
  delete lastSavedCall_;
  instance = nullptr;
}

COmbrelProgramManagerQ7::ProgramEntry* COmbrelProgramManagerQ7::UsedProgram(uint32_t programId) {
  if (programId >= maxProg) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "progId < maxProg\n");
    return nullptr;
  }
  if (!progList_[programId].used) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "progList[progId].used == 1\n");
    return nullptr;
  }
  return &progList_[programId];
}

/// The deletion print of a loaded program; nothing for an id that names none.
void COmbrelProgramManagerQ7::PrintProgramInfo(uint32_t programId) {
  CScopedLock lock(mutex_);
  if (programId >= maxProg || !progList_[programId].used) return;
  const COmbrelProgramQ7& program = *progList_[programId].pProgram;
  const COmbrelProgramInfo::Program printed{.pCmd = &program.program(),
                                            .pTdProp = program.sections().tdProp.data(),
                                            .pOp = program.sections().operation.data(),
                                            .pTdBase = program.sections().td.data()};
  info_.printInfo(&printed, nullptr);
}

COmbrelProgramManagerQ7::ProcessEntry* COmbrelProgramManagerQ7::GetProcInfo(uint32_t processId,
                                                                            uint32_t programId) {
  if (processId >= maxProc) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "procId < maxProc\n");
    return nullptr;
  }
  ProcessEntry& process = processList_[processId];
  if (!process.used || process.progId != programId) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "processList[%d].progId %d vs. %d\n",
                   processId, process.progId, programId);
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "Rsvd Inconsistent programId in OMBREL request.\n");
    return nullptr;
  }
  return &process;
}

uint32_t COmbrelProgramManagerQ7::AddProgram(const sCBryxCmdProgramLoad& load,
                                             const SectionResolver* image) {
  HostTracePoint(trace::kAddProgramBegin);
  // The built-in programs lie in the image's own data; every other program in the shared window.
  if (image == nullptr && !CProgramVerifier::verifyProgramSection(load, SharedWindow())) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "buffer address out of boundary, load_program failed\n");
    return kInvalid;
  }
  uint32_t id = kInvalid;
  {
    CScopedLock lock(mutex_);
    if ((switches_ & kSave) != 0 && image == nullptr) {
      COmbrelProgramQ7::SaveProgram(load);
    }
    const size_t taken = pIntPool_->Get();
    if (taken == CIndexPool::invalidIndex) return kInvalid;
    id = SetUpProgram(static_cast<uint32_t>(taken), load, image);
  }
  if (id == kInvalid) return kInvalid;
  info_.reportProcedure(kAdded);
  HostTracePoint(trace::kAddProgramEnd, id);
  return id;
}

/// Under the mutex. A program that cannot be set up or fails the full check gives its id back.
uint32_t COmbrelProgramManagerQ7::SetUpProgram(uint32_t id, const sCBryxCmdProgramLoad& load,
                                               const SectionResolver* image) {
  COmbrelProgramQ7& program = *progList_[id].pProgram;
  program.enableFullEvent(printType_ != 0 && printType_ != 5);
  program.enableTDReadOnly((switches_ & kTdReadOnly) != 0);
  bool accepted = program.SetProgram(load, tdCheck_, image);
  if (accepted && verify_ &&
      !CProgramVerifier::verifyProgram(program.program(), program.sections())) {
    (void)program.UnSetProgram();
    accepted = false;
  }
  if (!accepted) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "program %u refused\n", id);
    (void)pIntPool_->Return(id);
    return kInvalid;
  }
  progList_[id].used = true;
  return id;
}

int COmbrelProgramManagerQ7::DeleteProgram(uint32_t programId) {
  HostTracePoint(trace::kDeleteProgramBegin, programId);
  PrintProgramInfo(programId);
  CScopedLock lock(mutex_);
  ProgramEntry* entry = UsedProgram(programId);
  if (entry == nullptr) return -1;
  if (entry->processes != 0) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "nbr of proc=%d\n", entry->processes);
    return -1;
  }
  entry->used = false;
  (void)entry->pProgram->UnSetProgram();
  (void)pIntPool_->Return(programId);
  info_.reportProcedure(kDeleted);
  HostTracePoint(trace::kDeleteProgramEnd, programId);
  return 0;
}

uint32_t COmbrelProgramManagerQ7::CreateProcess(uint32_t programId,
                                                const sCBryxCmdCreateProcess* command) {
  HostTracePoint(trace::kCreateProcessBegin, programId);
  uint32_t processId = kInvalid;
  {
    CScopedLock lock(mutex_);
    ProgramEntry* entry = UsedProgram(programId);
    if (entry == nullptr) return kInvalid;
    const size_t taken = pProcPool_->Get();
    if (taken == CIndexPool::invalidIndex) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "Create Process failed to allocate from pool\n");
      return kInvalid;
    }
    processId = static_cast<uint32_t>(taken);
    ProcessEntry& process = processList_[processId];
    process = {.progId = kInvalid, .state = eProcessState_Idle};
    if (!CopyHeadTds(process, *entry->pProgram)) {
      (void)pProcPool_->Return(processId);
      return kInvalid;
    }
    process.pTdPool = new CIndexPool(maxProcTdSection);
    process.used = true;
    process.state = eProcessState_running;
    process.progId = programId;
    ++entry->processes;
  }
  info_.reportProcedure(kCreated);
  if (command != nullptr)
    info_.printCommandInfo(CBRYX_CMD_CREATE_PROCESS, std::as_bytes(std::span(command, 1)));
  HostTracePoint(trace::kCreateProcessEnd, programId, processId);
  return processId;
}

namespace {
/// The length of the program's longest head TD, or none when a head TD has left the TD section.
std::optional<uint32_t> LongestHeadTd(const COmbrelProgramQ7& program) {
  const std::span<const std::byte> td = program.sections().td;
  uint32_t longest = 0;
  for (uint32_t j = 0; j < program.operationNbr(); ++j) {
    const auto head = program.tdProperty(program.operation(j).ombrel.firstTd);
    if (!head) continue;
    // The host's table is read where it lies, and may have changed since the program was checked.
    if (!base::Fits(head->offset, head->len, td.size())) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "head TD of operation %u at 0x%x, %u bytes, is not in the TD section\n", j,
                     head->offset.get(), head->len.get());
      return std::nullopt;
    }
    longest = std::max<uint32_t>(longest, head->len);
  }
  return longest;
}
}  // namespace

/// The process's TD block: 32 slots, each with a copy of every operation's head TD.
bool COmbrelProgramManagerQ7::CopyHeadTds(ProcessEntry& process, const COmbrelProgramQ7& program) {
  const uint32_t operations = program.operationNbr();
  const std::span<const std::byte> td = program.sections().td;
  const std::optional<uint32_t> longest = LongestHeadTd(program);
  if (!longest) return false;
  const uint32_t copySize = RoundUp(*longest, kTdAlignment);
  VRN_ASSERT_TEXT(copySize != 0, "tdSize");
  const uint64_t size = uint64_t{operations} * copySize * maxProcTdSection + kTdAlignment;
  const hal::Address block = CSharedMemory::instance->Malloc(size, kTdBlockTag);
  if (!block) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "no TD block of %llu bytes\n",
                   static_cast<unsigned long long>(size));
    return false;
  }
  const uint64_t base = RoundUp(block.value(), kTdAlignment);
  const auto bytes = vrn::ResolveHostMemory(hal::Address(base), size - kTdAlignment);
  VRN_ASSERT(bytes.has_value());
  for (uint32_t s = 0; s < maxProcTdSection; ++s) {
    for (uint32_t j = 0; j < operations; ++j) {
      const auto head = program.tdProperty(program.operation(j).ombrel.firstTd);
      if (!head || head->len > copySize || !base::Fits(head->offset, head->len, td.size()))
        continue;
      std::memcpy(bytes->data() + (uint64_t{s} * operations + j) * copySize,
                  td.data() + head->offset, head->len);
    }
  }
  WriteBackInvalidateDataCacheRange(block, size);
  process.tdBlock = block;
  process.tdBase = static_cast<uint32_t>(base);
  process.tdCopySize = copySize;
  return true;
}

int COmbrelProgramManagerQ7::TerminateProcess(uint32_t programId, uint32_t processId) {
  HostTracePoint(trace::kTerminateProcessBegin, programId, processId);
  os::Lock(mutex_);
  ProcessEntry* process =
      UsedProgram(programId) != nullptr ? GetProcInfo(processId, programId) : nullptr;
  if (process == nullptr || process->state != eProcessState_running) {
    os::Unlock(mutex_);
    return -1;
  }
  process->state = eProcessState_terminating;
  constexpr int kDrainPause = 2;  // ms
  while (process->pTdPool->InUseGet() != 0) {
    os::Unlock(mutex_);
    (void)client_->RequestAbort(processId);
    os::Sleep(kDrainPause);
    os::Lock(mutex_);
  }
  FreeProcess(processId);
  os::Unlock(mutex_);
  info_.reportProcedure(kTerminated);
  HostTracePoint(trace::kTerminateProcessEnd, programId, processId);
  return 0;
}

void COmbrelProgramManagerQ7::FreeProcess(uint32_t processId) {
  ProcessEntry& process = processList_[processId];
  delete process.pTdPool;
  CSharedMemory::instance->Free(process.tdBlock);
  --progList_[process.progId].processes;
  process = {.progId = kInvalid, .state = eProcessState_Idle};
  (void)pProcPool_->Return(processId);
}

uint32_t COmbrelProgramManagerQ7::getProcedureCallType(uint32_t programId, uint32_t procedureId) {
  CScopedLock lock(mutex_);
  ProgramEntry* entry = UsedProgram(programId);
  if (entry == nullptr) return kInvalid;
  return entry->pProgram->getProcedureCallType(procedureId).value_or(kInvalid);
}

uint32_t COmbrelProgramManagerQ7::statsBufferSizeGet(uint32_t programId, uint32_t count) {
  CScopedLock lock(mutex_);
  if (programId >= maxProg) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "The program ID is out of range: progId=%d\n", programId);
    return 0;
  }
  if (!progList_[programId].used) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "The program ID passed from driver is not used: progId=%d\n", programId);
    return 0;
  }
  if (count == kInvalid) {
    count = progList_[programId].pProgram->getTotalDbgEvent();
    if (count == COmbrelProgramQ7::kNoProgram) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "totDbgEvent is invalid\n");
      return 0;
    }
  }
  const uint32_t size = StatsBufferSize(count);
  ManagerTrace(debugLevel_, "statsBufferSizeGet(): sizeof: %d, %d, %d, %d. cnt=%d, totSize=%d",
               static_cast<int>(sizeof(StatsData)), static_cast<int>(sizeof(StatsDescriptor)),
               static_cast<int>(sizeof(_sCOmbrelStatsDataDbgEvent)),
               static_cast<int>(sizeof(StatsDbgEventEntry)), count, size);
  ManagerTrace(debugLevel_, "stats buffer size: %d", size);
  return size;
}

void COmbrelProgramManagerQ7::propertyWrite(uint32_t id, uint32_t value) {
  constexpr uint32_t kMaxPrintType = 5, kMaxResetMode = 1;
  CScopedLock lock(mutex_);
  switch (id) {
    case property::kDebugLevel:
      debugLevel_ = static_cast<int>(value);
      return;
    case property::kPrintType:
      // Print types above 5 have no meaning, and the loop would stop on them later.
      if (value > kMaxPrintType) break;
      printType_ = value;
      if (value == 0) OmbrelDebugEvents::Help();
      return;
    case property::kEventPrint:
      return;  // The execution loop's debug-event printing.
    case property::kSaveDescriptors:
      switches_ = static_cast<uint8_t>((switches_ & ~kSave) | ((value & 1) ? kSave : 0));
      return;
    case property::kDescriptorsReadOnly:
      switches_ =
          static_cast<uint8_t>((switches_ & ~kTdReadOnly) | ((value & 1) ? kTdReadOnly : 0));
      return;
    case property::kInfoPrint:
      info_.print(value);
      return;
    case property::kVerify:
      verify_ = value != 0;
      return;
    case property::kDescriptorCheck:
      tdCheck_ = value != 0;
      return;
    case property::kBypass:
      switches_ = static_cast<uint8_t>((switches_ & ~kBypass) | ((value & 1) ? kBypass : 0));
      return;
    case property::kAbortMode:
      setAbortMode(value & 0xFF);
      return;
    case property::kResetMode:
      // Reset modes above 1 have no meaning, and the loop stops on them at its next time-out.
      if (value > kMaxResetMode) break;
      setResetMode(value & 0xFF);
      return;
    case property::kTaskSwitchEvents:
      setTaskSwitchEventDisp(value & 0xFF);
      return;
  }
  if (debugLevel_ >= vrn::kErrorLevel)
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Unknown property\n");
}

void COmbrelProgramManagerQ7::loadProgram() {
  const _sMessage message{};
  (void)sendMsg(message);
}

void COmbrelProgramManagerQ7::msgHandler(const _sMessage&, uint32_t) {
  ManagerTrace(debugLevel_, "Received a Load Program request");
}

uint32_t COmbrelProgramManagerQ7::ProgramCount() const {
  return static_cast<uint32_t>(
      std::count_if(progList_.begin(), progList_.end(), [](const auto& e) { return e.used; }));
}

uint32_t COmbrelProgramManagerQ7::ProcessCount() const {
  return static_cast<uint32_t>(std::count_if(processList_.begin(), processList_.end(),
                                             [](const auto& e) { return e.used; }));
}

}  // namespace ombrel
