// The host's commands. Each is answered in place, in the slot it came in, with status 0 done, 1
// failed or 2 not done. A record too short for the fields that a command reads or writes is
// answered as failed without being read; the procedure call is copied only as far as its own
// length and buffer count reach. A wrong name is answered as failed too, never fatal, so that a
// wrong or stale id does not stop the engine that the camera's built-in programs also run on (a
// length that a command does not allow still does): program id 0xFFFFFFFF in CREATE_PROCESS or
// TERMINATE_PROCESS, a program that cannot be unloaded (not loaded, or with live processes), a
// process that is not running under its program, and a call's priority outside 2 to 7.
#include <algorithm>
#include <cstring>
#include <optional>

#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"
#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/CTimeProfiler.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/controller/target/COMBRELController.h"
#include "ombrelfw/bryx/ombrelEngine/callManager/COmbrelCallManagerQ7.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoop.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/bryx/server/ombrelServer/COmbrelServer.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/property.h"
#include "vrn/link/CDMediaBusManager.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"
#include "vrn/platform/build_info_command.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/controller/target/COMBRELController";

using namespace wire;

constexpr uint32_t kMicrosecondsPerSecond = 1000000;
constexpr uint32_t kMcacheSize = 0x300000;
constexpr uint32_t kMaxProgram = 240, kMaxProcess = 496, kMaxProcPerProg = 128,
                   kMaxCallPerProcess = 32, kMaxRequestPerPriority = 32;
/// The firmware's own doorbell on the media bus.
constexpr int kBusInterrupt = 104;
constexpr uint64_t kBusDoorbellStatus = 0x2'6B40'098C;
constexpr uint32_t kBusDoorbellBit = 0x100;
constexpr uint32_t kBusEndpoint = 0;
constexpr char kMessagePrefix[] = "MSG: ";

void SetStatus(std::span<std::byte> record, Status status) {
  (void)base::Store(record, Le<Status>(status), offsetof(CommandHeader, status));
}

}  // namespace

/// The checks of a record's length ("insize") and of the reply's length that the host allows
/// ("*outsize"), worded as the system logs them.
#define CHECK_INSIZE(type) \
  VRN_ASSERT_TEXT(current_.length == sizeof(type), "insize == sizeof(struct " #type ")")
#define CHECK_OUTSIZE(type) \
  VRN_ASSERT_TEXT(current_.reply_length >= sizeof(type), "*outsize >= sizeof(struct " #type ")")

int COMBRELController::CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) {
  current_ = {.id = 0,
              .length = static_cast<uint32_t>(command.bytes.size()),
              .reply_length = reply_length,
              .record = command};
  reply_length = 0;
  const auto header = base::Load<CommandHeader>(command.bytes);
  if (!header) {
    // Nothing to read or answer in; the slot goes back all the same.
    Reply(current_.reply_length);
    return 0;
  }
  current_.id = header->id;
  cmdLog_.Record(current_.id, 0);
  SetStatus(command.bytes, Status::kDone);
  Dispatch(header->id);
  return 0;
}

void COMBRELController::Reply(uint32_t length) {
  const int rcLocal = Post(current_.record.address, length);
  VRN_ASSERT(rcLocal == 0);
}

void COMBRELController::ReplyFixed(uint32_t length) {
  const int rc = Post(current_.record.address, length);
  VRN_ASSERT(rc == 0);
}

void COMBRELController::Fail(Status status) { SetStatus(current_.record.bytes, status); }

std::byte* COMBRELController::Record(size_t size) {
  if (current_.record.bytes.size() >= size) return current_.record.bytes.data();
  VRN_ERROR("command %#x of %u bytes, needs %zu\n", current_.id, current_.length, size);
  Fail();
  return nullptr;
}

void COMBRELController::PostEvent(MainEvent event) {
  (void)CFSM::PostCallback(fsm_, event, &CmdQuickCallback);
}

void COMBRELController::PrintCommand() const {
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CmdStringGet(current_.id));
}

namespace {
/// How a command is answered: by `Dispatch` once its handler returns, or by the handler itself
/// (at once, or later from the state machine).
enum class Answer : uint8_t { kAfter, kByHandler };
}  // namespace

void COMBRELController::Dispatch(uint16_t id) {
  struct Handler {
    uint16_t id;
    void (COMBRELController::*run)();
    Answer answer;
  };
  static constexpr Handler kHandlers[] = {
      {CBRYX_CMD_START, &COMBRELController::CmdStart, Answer::kByHandler},
      {CBRYX_CMD_STOP, &COMBRELController::CmdStop, Answer::kByHandler},
      {CBRYX_CMD_RESET, &COMBRELController::CmdReset, Answer::kByHandler},
      {CBRYX_CMD_CONFIG_GET, &COMBRELController::CmdConfigGet, Answer::kByHandler},
      {CBRYX_CMD_PRINT_ENABLE, &COMBRELController::CmdPrintEnable, Answer::kByHandler},
      {CBRYX_CMD_BUILDINFO, &COMBRELController::CmdBuildInfo, Answer::kByHandler},
      {CBRYX_CMD_TIMEPROFILE_START, &COMBRELController::CmdTimeProfile, Answer::kAfter},
      {CBRYX_CMD_TIMEPROFILE_STOP, &COMBRELController::CmdTimeProfile, Answer::kAfter},
      {CBRYX_CMD_TIMEPROFILE_SHOW, &COMBRELController::CmdTimeProfile, Answer::kAfter},
      {CBRYX_CMD_FW_RUN_MODE, &COMBRELController::CmdFwRunMode, Answer::kAfter},
      {CBRYX_CMD_POWER_DOWN, &COMBRELController::CmdPowerDown, Answer::kByHandler},
      {CBRYX_CMD_SET_BRYX_PMU_BASE, &COMBRELController::CmdPmuBase, Answer::kAfter},
      {CBRYX_CMD_SET_BRYX_RPC_CHECK_CMD, &COMBRELController::CmdRpcCheck, Answer::kByHandler},
      {CBRYX_CMD_RPC_ENABLE, &COMBRELController::CmdRpcEnable, Answer::kAfter},
      {CBRYX_CMD_PLATFORM_INFO, &COMBRELController::CmdPlatformInfo, Answer::kByHandler},
      {CBRYX_CMD_POWER_DEVICE_ON, &COMBRELController::CmdPowerDevice, Answer::kByHandler},
      {CBRYX_CMD_POWER_DEVICE_OFF, &COMBRELController::CmdPowerDevice, Answer::kByHandler},
      {CBRYX_CMD_IPC_ENDPOINT_SET, &COMBRELController::CmdEndpointSet, Answer::kByHandler},
      {CBRYX_CMD_IPC_ENDPOINT_UNSET, &COMBRELController::CmdEndpointUnset, Answer::kByHandler},
      {CBRYX_CMD_CH_PROPERTY_WRITE, &COMBRELController::CmdPropertyWrite, Answer::kAfter},
      {CBRYX_CMD_CH_BUFFER_POOL_CONFIG_SET, &COMBRELController::CmdPropertyWrite, Answer::kAfter},
      {CBRYX_CMD_CH_PROPERTY_READ, &COMBRELController::CmdPropertyRead, Answer::kAfter},
      {CBRYX_CMD_TRACE_ENABLE, &COMBRELController::CmdTraceEnable, Answer::kByHandler},
      {CBRYX_CMD_RESOURCE_INFO_GET, &COMBRELController::CmdResourceInfo, Answer::kAfter},
      {CBRYX_CMD_STATS_BUFFER_SIZE_GET, &COMBRELController::CmdStatsBufferSize, Answer::kAfter},
      {CBRYX_CMD_SUSPEND, &COMBRELController::CmdSuspend, Answer::kByHandler},
      {CBRYX_CMD_DSID_SET, &COMBRELController::CmdDsidSet, Answer::kAfter},
      {CBRYX_CMD_MCACHE_SIZE_GET, &COMBRELController::CmdMcacheSizeGet, Answer::kAfter},
      {CBRYX_CMD_LOAD_PROGRAM, &COMBRELController::CmdLoadProgram, Answer::kAfter},
      {CBRYX_CMD_UNLOAD_PROGRAM, &COMBRELController::CmdUnloadProgram, Answer::kAfter},
      {CBRYX_CMD_CREATE_PROCESS, &COMBRELController::CmdCreateProcess, Answer::kAfter},
      {CBRYX_CMD_TERMINATE_PROCESS, &COMBRELController::CmdTerminateProcess, Answer::kAfter},
      {CBRYX_CMD_PROCEDURE_CALL, &COMBRELController::CmdProcedureCall, Answer::kAfter},
  };
  const auto* handler = std::ranges::find(kHandlers, id, &Handler::id);
  if (handler != std::end(kHandlers)) {
    (this->*handler->run)();
    if (handler->answer == Answer::kByHandler) return;
  }
  // Ids without a handler come back unchanged, done.
  Reply(current_.reply_length);
}

void COMBRELController::CmdStart() {
  HostTracePoint(trace::kStartReceived);
  CTimeProfiler::Mark("CBRYX_CMD_START");
  PrintCommand();
  isProgramLoaded_ = 0;
  PostEvent(kStart);
  HostTracePoint(trace::kStartProcessed);
  CTimeProfiler::Mark("START PROCESSED");
  if (CTimeProfiler::instance) CTimeProfiler::instance->ProfilingEnd();
}

void COMBRELController::CmdStop() {
  PrintCommand();
  Quiesce();
  PostEvent(kStop);
}

void COMBRELController::CmdReset() {
  CHECK_INSIZE(sCBryxCmdReset);
  PrintCommand();
  PostEvent(kReset);
}

/// This firmware creates no profiler: without one the commands only answer.
void COMBRELController::CmdTimeProfile() {
  switch (current_.id) {
    case CBRYX_CMD_TIMEPROFILE_START:
      CHECK_INSIZE(sCBryxCmdTimeProfileStart);
      break;
    case CBRYX_CMD_TIMEPROFILE_STOP:
      CHECK_INSIZE(sCBryxCmdTimeProfileStop);
      break;
    default:
      CHECK_INSIZE(sCBryxCmdTimeProfileShow);
  }
  PrintCommand();
  CTimeProfiler* const profiler = CTimeProfiler::instance;
  if (profiler == nullptr) return;
  if (current_.id == CBRYX_CMD_TIMEPROFILE_START) {
    profiler->ProfilingBegin();
    return;
  }
  profiler->ProfilingEnd();
  if (current_.id == CBRYX_CMD_TIMEPROFILE_SHOW) (void)profiler->Show();
}

void COMBRELController::CmdFwRunMode() {
  if (const auto* record = RecordAs<sCBryxCmdFwRunMode>())
    Print("[%s]  CMD = %#04x [%s] : MODE = 0x%x\n", NameGet(), current_.id,
          CmdStringGet(current_.id), record->mode.get());
}

void COMBRELController::CmdPowerDown() {
  CHECK_INSIZE(sCBryxCmdPowerDown);
  PrintCommand();
  CEnvironment::instance->Shutdown();
}

void COMBRELController::CmdPmuBase() {
  const auto* record = RecordAs<sCBryxCmdWord>();
  if (record == nullptr) return;
  PrintCommand();
  Print("PMU base is 0x%x\n", record->value.get());
  VRN_ASSERT_TEXT(nullptr != pPowerControlService_, "__null != pPC");
  pPowerControlService_->SetPMUBaseAddress(record->value.get());
  pOmbrelExe_->powerDownOmbrel();
}

void COMBRELController::CmdRpcCheck() {
  if (const auto* record = RecordAs<sCBryxCmdWord>()) {
    PrintCommand();
    Print("RPC Id is 0x%x\n", record->value.get());
  }
  // The host has its answer before the self-test's file exchanges begin.
  Reply(current_.reply_length);
  CDebugUtilityRPCTest();
}

void COMBRELController::CmdRpcEnable() {
  const auto* record = RecordAs<sCBryxCmdWord>();
  if (record == nullptr) return;
  CRPCClient::instance->RPCEnableSet(record->value);
  Print("[%s] CMD = %#04x [%s] [0x%llx]\n", NameGet(), current_.id, CmdStringGet(current_.id),
        static_cast<unsigned long long>(record->value.get()));
}

void COMBRELController::CmdPlatformInfo() {
  CHECK_INSIZE(sCBryxCmdPlatformInfo);
  CHECK_OUTSIZE(sCBryxCmdPlatformInfo);
  if (const auto* record = RecordAs<sCBryxCmdPlatformInfo>()) {
    PrintCommand();
    Print(" PlatForm ID = %#08x, rev %04x\n", record->platform_id.get(), record->revision.get());
  }
  ReplyFixed(sizeof(sCBryxCmdPlatformInfo));
}

void COMBRELController::CmdPowerDevice() {
  CHECK_INSIZE(sCBryxCmdPowerSupplyControl);
  CHECK_OUTSIZE(sCBryxCmdPowerSupplyControl);
  Print("[%s]  CMD = %#04x [%s] : Device Power=0x%x\n", NameGet(), current_.id,
        CmdStringGet(current_.id), RecordAs<sCBryxCmdPowerSupplyControl>()->device_power.get());
  ReplyFixed(sizeof(sCBryxCmdPowerSupplyControl));
}

void COMBRELController::CmdPropertyRead() {
  if (const auto* record = RecordAs<sCBryxCmdProperty>())
    Print("[%s]  CMD = %#04x [%s] : property = 0x%x value = 0x%x\n", NameGet(), current_.id,
          CmdStringGet(current_.id), record->id.get(), record->value.get());
}

void COMBRELController::CmdDsidSet() {
  const auto* record = RecordAs<sCBryxCmdWord>();
  if (record == nullptr) return;
  Print("[%s] CMD = %#04x [%s], dsid=%d\n", NameGet(), current_.id, CmdStringGet(current_.id),
        record->value.get());
  VRN_ASSERT_TEXT(!isProgramLoaded_, "!isProgramLoaded");
  static_cast<COmbrelEngineExeLoopQ7*>(pOmbrelExe_)->updateDSID(record->value);
}

void COMBRELController::CmdMcacheSizeGet() {
  auto* record = RecordAs<sCBryxCmdWord>();
  if (record == nullptr) return;
  PrintCommand();
  record->value = kMcacheSize;
}

void COMBRELController::CmdConfigGet() {
  CHECK_INSIZE(sCBryxCmdConfigGet);
  CHECK_OUTSIZE(sCBryxCmdConfigGet);
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CmdStringGet(current_.id));
  auto* record = RecordAs<sCBryxCmdConfigGet>();
  record->timestamp_frequency = IspTimestampFrequency() * kMicrosecondsPerSecond;
  record->streams = streams_;
  ReplyFixed(sizeof(sCBryxCmdConfigGet));
}

void COMBRELController::CmdPrintEnable() {
  CHECK_INSIZE(sCBryxCmdPrintEnable);
  CHECK_OUTSIZE(sCBryxCmdPrintEnable);
  auto* record = RecordAs<sCBryxCmdPrintEnable>();
  const bool previous = printEnabled_;
  printEnabled_ = record->enable != 0;
  if (previous || printEnabled_)
    CLogger::Print("[%s] CMD = %#04x [%s] %d\n", NameGet(), current_.id, CmdStringGet(current_.id),
                   static_cast<int>(printEnabled_));
  record->enable = previous ? 1 : 0;
  ReplyFixed(sizeof(sCBryxCmdPrintEnable));
}

void COMBRELController::CmdBuildInfo() {
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CmdStringGet(current_.id));
  if (auto* record = RecordAs<sCBryxCmdBuildInfo>()) {
    vrn::FillBuildInfo(*record);
    record->platform[sizeof record->platform - 1] = '\0';  // Even for a name of 32 or more.
  }
  ReplyFixed(sizeof(sCBryxCmdBuildInfo));
}

void COMBRELController::CmdPropertyWrite() {
  const auto* record = RecordAs<sCBryxCmdProperty>();
  if (record == nullptr) return;
  const uint32_t id = record->id, value = record->value;
  Print("[%s]  CMD = %#04x [%s] : property = 0x%x value = 0x%x\n", NameGet(), current_.id,
        CmdStringGet(current_.id), id, value);
  switch (property::kOwner.in(id)) {
    case property::kControllerOwner:
    case property::kBackChannelOwner:
      return propertyWrite(id, value);
    case property::kProgramOwner:
    case property::kProgramLoopOwner:
      return pProgManager_->propertyWrite(id, value);
    case property::kCallOwner:
      return pCallManager_->propertyWrite(id, value);
  }
  VRN_ERROR("Unknown property\n");
}

void COMBRELController::CmdTraceEnable() {
  CHECK_INSIZE(sCBryxCmdTraceEnable);
  CHECK_OUTSIZE(sCBryxCmdTraceEnable);
  const auto* record = RecordAs<sCBryxCmdTraceEnable>();
  Print("[%s] CMD = %#04x [%s] flags 0x%x \n", NameGet(), current_.id, CmdStringGet(current_.id),
        record->mask.get());
  (void)CRPCClient::instance->PropertyWrite(property::kTraceMask, record->mask);
  ReplyFixed(sizeof(sCBryxCmdTraceEnable));
}

void COMBRELController::CmdResourceInfo() {
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CmdStringGet(current_.id));
  auto* record = RecordAs<sCBryxCmdResourceInfo>();
  if (record == nullptr) return;
  record->maxProgram = kMaxProgram;
  record->maxProcess = kMaxProcess;
  record->maxCallPerProcess = kMaxCallPerProcess;
  record->maxRequestPerPriority = kMaxRequestPerPriority;
  record->maxProcPerProg = kMaxProcPerProg;
  Print(
      "resource_info_get: maxProgram=%d, maxProcess=%d, maxProcPerProg=%d, "
      "maxCallPerProcess=%d, maxRequestPerPriority=%d\n",
      kMaxProgram, kMaxProcess, kMaxProcPerProg, kMaxCallPerProcess, kMaxRequestPerPriority);
}

void COMBRELController::CmdStatsBufferSize() {
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CmdStringGet(current_.id));
  uint32_t count = ECBryxCmdId_Invalid;
  bool validCount = false;
  uint64_t logEvents = 0, dbgEvents = 0;
  if (current_.length == sizeof(sCBryxCmdStatsBufferSize)) {
    CHECK_OUTSIZE(sCBryxCmdStatsBufferSize);
    const auto* record = RecordAs<sCBryxCmdStatsBufferSize>();
    logEvents = record->log_events;
    dbgEvents = record->dbg_events;
    validCount = (record->valid & sCBryxCmdStatsBufferSize::kCountValid) != 0;
    if (validCount) count = static_cast<uint32_t>(dbgEvents);
  } else if (current_.length == sizeof(sCBryxCmdStatsBufferSizeV0)) {
    CHECK_OUTSIZE(sCBryxCmdStatsBufferSizeV0);
  } else {
    CLogger::Print("Invalid command size CBRYX_CMD_STATS_BUFFER_SIZE_GET %zu",
                   size_t{current_.length});
    VRN_ASSERT(false);
  }
  auto* record = RecordAs<sCBryxCmdStatsBufferSizeV0>();
  record->size = pProgManager_->statsBufferSizeGet(record->program_id, count);
  Print("stats_buffer_size[%d]: %d validCount %d logEvents %llu dbgEvents %llu\n",
        record->program_id.get(), record->size.get(), static_cast<int>(validCount),
        static_cast<unsigned long long>(logEvents), static_cast<unsigned long long>(dbgEvents));
  if (record->size == 0) Fail();
}

/// The status register that clears the camera's door-bell, as the firmware reaches it.
hal::Address COMBRELController::BusDoorbellStatus() {
  if (!busDoorbellStatus_) {
    const uint64_t page = kBusDoorbellStatus & ~uint64_t{CMMU::wiringPageSize - 1};
    const hal::Address mapped =
        CMMU::instance->MapDevice(hal::BusAddress(page), CMMU::wiringPageSize);
    VRN_ASSERT(mapped);
    busDoorbellStatus_ = mapped + (kBusDoorbellStatus - page);
  }
  return busDoorbellStatus_;
}

/// Before a stop or a suspend: the camera's endpoint is down, and every call has been handed on.
void COMBRELController::Quiesce() {
  uint32_t state = CDMediaBusManager::kUnknownState;
  if (pDMBus_->GetEndPointState(kBusEndpoint, state) != 0) {
    CLogger::Error(kMessagePrefix, kLogSource, __LINE__,
                   "pDMBus failed to get its EndPoint status");
    VRN_ASSERT(0);
  }
  if (state != ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE) {
    CLogger::Error(kMessagePrefix, kLogSource, __LINE__, "Wrong DMBUS EndPoint Status");
    VRN_ASSERT(0);
  }
  (void)pCallManager_->flushRequest();
  static_cast<COmbrelEngineExeLoopQ7*>(pOmbrelExe_)->WaitAllIdle();
  CScopedLock lock(pProgManager_->MutexGet());
  // The built-in programs stay loaded: only the host's count.
  const int programs = static_cast<int>(pProgManager_->ProgramCount() - pServer_->ProgramCount());
  const int processes = static_cast<int>(pProgManager_->ProcessCount() - pServer_->ProcessCount());
  if (programs != 0) VRN_WARNING("%d programs are NOT unloaded!", programs);
  if (processes != 0) VRN_WARNING("%d processes are NOT terminated!", processes);
}

void COMBRELController::CmdSuspend() {
  VRN_ASSERT_TEXT(current_.length == sizeof(sCBryxCmdSuspend),
                  "insize == sizeof (struct sCBryxCmdSuspend)");
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CmdStringGet(current_.id));
  Quiesce();
  CEnvironment::instance->Suspend();
  Reply(current_.reply_length);
}

/// A copy of the endpoint record, traced and printed; none for a short record.
std::optional<sCBryxCmdIpcEndpoint> COMBRELController::EndpointCommand(bool unset) {
  const auto* record = RecordAs<sCBryxCmdIpcEndpoint>();
  if (record == nullptr) return std::nullopt;
  const sCBryxCmdIpcEndpoint endpoint = *record;
  HostTracePoint(unset ? trace::kEndpointUnset : trace::kEndpointSet, endpoint.read_ring_address,
                 endpoint.write_ring_address, endpoint.doorbell_register, endpoint.doorbell_bit);
  Print("[%s]  CMD = %#04x [%s] : id = %d\n", NameGet(), current_.id, CmdStringGet(current_.id),
        endpoint.endpoint.get());
  const uint32_t read = endpoint.read_ring_address, write = endpoint.write_ring_address,
                 readLength = endpoint.read_ring_length, writeLength = endpoint.write_ring_length,
                 bit = endpoint.doorbell_bit, doorbell = endpoint.doorbell_register;
  if (unset) {
    Print(
        "ReadRinbBufAddr 0x%x, writeBufAddr 0x%x, readBufLen 0x%x, writeBufLen 0x%x, DoorBellBit "
        "0x%x, DoorBellReg 0x%x\n",
        read, write, readLength, writeLength, bit, doorbell);
  } else {
    Print(
        "readBufAddr 0x%x, writeBufAddr 0x%x, readBufLen 0x%x, writeBufLen 0x%x, DoorBellBit 0x%x, "
        "DoorBellReg 0x%x\n",
        read, write, readLength, writeLength, bit, doorbell);
  }
  return endpoint;
}

void COMBRELController::CmdEndpointSet() {
  const auto opened = EndpointCommand(/*unset=*/false);
  if (!opened) return Reply(current_.reply_length);
  const sCBryxCmdIpcEndpoint& endpoint = *opened;
  const hal::Address read(endpoint.read_ring_address), write(endpoint.write_ring_address);
  // Rings of the host's only: anything else would let the camera's traffic land in the firmware.
  if (!vrn::InHostWindow(read, endpoint.read_ring_length) ||
      !vrn::InHostWindow(write, endpoint.write_ring_length)) {
    Fail();
    return Reply(current_.reply_length);
  }
  CMMU& mmu = *CMMU::instance;
  (void)mmu.WireShared(read, endpoint.read_ring_length, 0, __LINE__);
  (void)mmu.WireShared(write, endpoint.write_ring_length, 0, __LINE__);
  endpointWired_ = true;
  (void)pDMBus_->Start();
  const vrn::BusEndpointConfig config{
      .readRingBufferAddr = read,
      .readRingBufferLen = endpoint.read_ring_length,
      .writeRingBufferAddr = write,
      .writeRingBufferLen = endpoint.write_ring_length,
      .peer_doorbell = {hal::Address(endpoint.doorbell_register), endpoint.doorbell_bit},
      .interrupt = kBusInterrupt,
      .acknowledge = {BusDoorbellStatus(), kBusDoorbellBit}};
  (void)pDMBus_->IpcEndpointSet(kBusEndpoint, config);
  VRN_ASSERT_TEXT(pServer_, "pServer");
  if (!serverStarted_) {
    pServer_->RegSapService();
    (void)pServer_->Start();
    pServer_->ProgramSetup();
    serverStarted_ = true;
  }
  HostTracePoint(trace::kEndpointSetDone);
  Reply(current_.reply_length);
}

void COMBRELController::CmdEndpointUnset() {
  const auto opened = EndpointCommand(/*unset=*/true);
  if (!opened) return Reply(current_.reply_length);
  const sCBryxCmdIpcEndpoint& endpoint = *opened;
  if (endpoint.endpoint >= CDMediaBusManager::maxEndpoint) {
    Fail();
    return Reply(current_.reply_length);
  }
  (void)pDMBus_->IpcEndpointUnset(endpoint.endpoint);
  (void)pDMBus_->WaitUntilEndPointState(endpoint.endpoint,
                                        ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE);
  (void)pDMBus_->Stop();
  if (endpointWired_) {
    CMMU& mmu = *CMMU::instance;
    (void)mmu.UnwireShared(hal::Address(endpoint.read_ring_address), endpoint.read_ring_length, 0,
                           __LINE__);
    (void)mmu.UnwireShared(hal::Address(endpoint.write_ring_address), endpoint.write_ring_length, 0,
                           __LINE__);
    endpointWired_ = false;
  }
  HostTracePoint(trace::kEndpointUnsetDone);
  Reply(current_.reply_length);
}

bool COMBRELController::DummySuccess() {
  if (!dummySuccess_) return false;
  Print("[%s] CMD = %#04x [%s] : Dummy return success\n", NameGet(), current_.id,
        CmdStringGet(current_.id));
  Fail(Status::kNotDone);
  return true;
}

void COMBRELController::CmdLoadProgram() {
  auto* record = RecordAs<sCBryxCmdProgramLoad>();
  if (record == nullptr || DummySuccess()) return;
  const sCBryxCmdProgramLoad load = *record;  // The host may still write to its record.
  HostTracePoint(trace::kLoad, load.mode);
  Print("[%s]  CMD = %#04x [%s] : MODE = 0x%x\n", NameGet(), current_.id, CmdStringGet(current_.id),
        load.mode.get());
  Print("kernel buf = 0x%x, size=0x%x\n", load.kernelSection.buffer.get(),
        load.kernelSection.size.get());
  Print("TD buf     = 0x%x, size=0x%x\n", load.tdSection.buffer.get(), load.tdSection.size.get());
  isProgramLoaded_ = 1;
  const uint32_t id = pProgManager_->AddProgram(load);
  record->mode = id;
  HostTracePoint(trace::kLoaded, id);
  if (id == ECBryxCmdId_Invalid) {
    Print("program Id is invalid, load_program failed\n");
    Fail();
  }
}

void COMBRELController::CmdUnloadProgram() {
  const auto* record = RecordAs<sCBryxCmdWord>();
  if (record == nullptr || DummySuccess()) return;
  const uint32_t program = record->value;
  HostTracePoint(trace::kUnload, program);
  Print("[%s] CMD = %#04x [%s] : ProgramId = %d\n", NameGet(), current_.id,
        CmdStringGet(current_.id), program);
  if (program != ECBryxCmdId_Invalid && pProgManager_->DeleteProgram(program) != 0) Fail();
  HostTracePoint(trace::kUnloaded, program);
}

void COMBRELController::CmdCreateProcess() {
  auto* record = RecordAs<sCBryxCmdCreateProcess>();
  if (record == nullptr || DummySuccess()) return;
  const uint32_t program = record->programId;
  HostTracePoint(trace::kCreateProcess, program);
  Print("[%s]  CMD = %#04x [%s] : ProgramId = %d\n", NameGet(), current_.id,
        CmdStringGet(current_.id), program);
  if (program == ECBryxCmdId_Invalid)
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "pCmd->programId != (0xFFFFFFFF)\n");
  const uint32_t process = program == ECBryxCmdId_Invalid
                               ? ECBryxCmdId_Invalid
                               : pProgManager_->CreateProcess(program, record);
  record->processId = process;
  if (process == ECBryxCmdId_Invalid) {
    Print("create_process failed\n");
    Fail();
  }
  HostTracePoint(trace::kProcessCreated, program, process);
}

void COMBRELController::CmdTerminateProcess() {
  const auto* record = RecordAs<sCBryxCmdTerminateProcess>();
  if (record == nullptr || DummySuccess()) return;
  const uint32_t program = record->programId, process = record->processId;
  HostTracePoint(trace::kTerminateProcess, program, process);
  Print("[%s]  CMD = %#04x [%s] : ProgramId = %d Process = %d \n", NameGet(), current_.id,
        CmdStringGet(current_.id), program, process);
  (void)pCallManager_->flushRequest();
  if (program == ECBryxCmdId_Invalid) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "pCmd->programId != ECBryxCmdId_Invalid\n");
    Fail();
  } else if (pProgManager_->TerminateProcess(program, process) != 0) {
    Fail();
  }
  HostTracePoint(trace::kProcessTerminated, program, process);
}

void COMBRELController::CmdProcedureCall() {
  if (Record(ProcedureCallSize(0)) == nullptr || DummySuccess()) return;
  // A copy as long as the host's record and its buffer count say, the rest zero.
  sCBryxCmdProcedureCall call{};
  std::memcpy(&call, current_.record.bytes.data(), ProcedureCallSize(0));
  const uint32_t buffers = call.nbfOfbuffers;
  if (buffers > maxOmbrelIpcProgCallBufNbr || current_.length < ProcedureCallSize(buffers)) {
    VRN_ERROR("procedure call of %u bytes with %u buffers\n", current_.length, buffers);
    return Fail();
  }
  std::memcpy(&call, current_.record.bytes.data(), ProcedureCallSize(buffers));
  const uint32_t low = base::Low32(call.uuid), high = base::High32(call.uuid);
  HostTracePoint(trace::kProcedureCall, call.programId, call.processId, high, low);
  Print("[%s]  CMD = %#04x [%s] : ProgramId = %d ProcessId = %d, Procedure = %d\n", NameGet(),
        current_.id, CmdStringGet(current_.id), call.programId.get(), call.processId.get(),
        call.procedureId.get());
  Print("\tBufs = %d Priority = %d uuid = %llx\n", buffers, call.priority.get(),
        static_cast<unsigned long long>(call.uuid.get()));
  for (uint32_t i = 0; i < buffers; ++i)
    Print("buf[%ld]=0x%x, size=0x%x, type=%d\n", static_cast<long>(i), call.buffers[i].buffer.get(),
          call.buffers[i].size.get(), call.buffers[i].type.get());
  if (call.priority < kLowestHostPriority || call.priority > kHighestPriority) {
    VRN_ERROR("(pCmd->priority >= 2)&&(pCmd->priority <= 7)\n");
    return Fail();
  }
  const int rc = pCallManager_->SendCall(&call, nullptr, nullptr, 0);
  VRN_ASSERT(rc == 0);
  HostTracePoint(trace::kCallQueued, call.programId, call.processId, low);
}

}  // namespace ombrel
