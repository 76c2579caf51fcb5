// The controller's life and the way of a host command from its record to its one answer.
#include "q6isp/controller/CDualStreamControllerBase.h"

#include <algorithm>
#include <cstdarg>

#include "base/fourcc.h"
#include "q6isp/common/framework/trace_marker.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/environment.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/controller/CDualStreamControllerBase";

using namespace q6isp::wire;

constexpr int kProfilerSamples = 256;
constexpr size_t kEventRingSize = 32;
constexpr int kNotificationPipeDepth = 10;
constexpr int kWorkerPriority = 110;
constexpr size_t kCommandAreaSize = 2716;
constexpr uint32_t kCommandAreaTag = base::FourCc("CCMD");
/// The back channel's last construction word, which it does not use.
constexpr uint32_t kBackChannelWord = 20;
/// The trace records of host commands: group 8, kind 9.
constexpr uint64_t kCommandTraceGroup = 8;
constexpr int kCommandTraceKind = 9;

}  // namespace

CDualStreamControllerBase::CDualStreamControllerBase(const char* name, CObject* parent,
                                                     int priority, size_t stackSize,
                                                     const Channels& channels, bool controllerFlag,
                                                     bool poolFlag, size_t channelCount,
                                                     bool keptFlag)
    : CController(name, parent, priority, /*internal_first=*/true, channels.commands),
      channels_(channels),
      controller_flag_(controllerFlag),
      pool_flag_(poolFlag),
      kept_flag_(keptFlag),
      channel_count_(std::min(channelCount, CDSControllerBase::kMaxChannels)) {
  CEnvironment::instance->SuspendHookSet(suspendWrapper, this);
  profiler_ = new ISPCTimeProfiler("TimeProfiler", this, kProfilerSamples);
  profiler_->ProfilingBegin();
  KTraceMarker(KTRACE_EVENT_PROFILE_START);
  back_channel_ = new CRPCClient("RPCDaemon", this, priority, channels.notifications.manager,
                                 channels.notifications.index, kBackChannelWord);
  command_area_ = CSharedMemory::instance->Malloc(kCommandAreaSize, kCommandAreaTag);
  VRN_ASSERT(command_area_);
  main_machine_ = CFSM::instance->Create(fsmMain, NameAppend("FSM"), this, kOff, kEventRingSize,
                                         vrn::kErrorLevel);
  VRN_ASSERT(main_machine_ != nullptr);
  CreateChannels();

  os::Semaphore waits[CDSControllerBase::kMaxChannels];
  for (size_t n = 0; n < channel_count_; ++n) waits[n] = records_[n].semaphore;
  Spawn(stackSize, std::span(waits, channel_count_));
}

void CDualStreamControllerBase::CreateChannels() {
  records_ = new ChannelRecord[channel_count_]();
  for (size_t n = 0; n < channel_count_; ++n) {
    ChannelRecord& record = records_[n];
    record.index = static_cast<uint32_t>(n);
    record.owner = this;
    record.machine = CFSM::instance->Create(fsmChannel, NameAppend("FSMCh", static_cast<int>(n)),
                                            &record, kIdle, kEventRingSize, vrn::kErrorLevel);
    VRN_ASSERT(record.machine != nullptr);
    record.semaphore = os::AcquireSemaphore();
    VRN_ASSERT(record.semaphore != 0);
    VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
    record.pipe =
        new CPipe(NameAppend("NotifCh", static_cast<int>(n)), this, kNotificationPipeDepth);
    record.pipe->AttachSemaphore(record.semaphore);
    record.pipe->AttachFilter(this);
    record.worker = new CParallelTaskProc(NameAppend("ParallelTask", static_cast<int>(n)), this,
                                          kWorkerPriority);
  }
}

CDualStreamControllerBase::~CDualStreamControllerBase() {
  EndTask();
  delete profiler_;
  delete back_channel_;
  for (size_t n = 0; n < channel_count_; ++n) {
    ChannelRecord& record = records_[n];
    delete record.worker;
    record.pipe->AttachFilter(nullptr);
    record.pipe->AttachSemaphore(0);
    delete record.pipe;
    CFSM::instance->Delete(record.machine);
  }
  delete[] records_;
  CFSM::instance->Delete(main_machine_);
  CSharedMemory::instance->Free(command_area_);
}

void CDualStreamControllerBase::CmdInternalProcessor(uint32_t command) {
  if (command == kPowerOnCommand) CFSM::PostCallback(main_machine_, kPowerOn);
  if (command == kPowerOffCommand) CFSM::PostCallback(main_machine_, kPowerOff);
}

int CDualStreamControllerBase::CmdProcessor(const vrn::HostCommand& command,
                                            uint32_t& reply_length) {
  // A reply never reaches past its record. The zero left behind keeps the framework from answering:
  // every answer is posted here or by the state machines' callbacks.
  current_ = {.record = command,
              .length = static_cast<uint32_t>(command.bytes.size()),
              .reply_length = std::min<uint32_t>(reply_length, command.bytes.size())};
  reply_length = 0;
  Dispatch();
  return 0;
}

void CDualStreamControllerBase::Dispatch() {
  auto* header = base::View<CommandHeader>(current_.record.bytes);
  if (header == nullptr) {
    VRN_ERROR("[%s] command of %zu bytes has no header", NameGet(), current_.record.bytes.size());
    return Reply(Status::kFailed);
  }
  current_.id = header->id;
  header->status = Status::kDone;
  const SystemCommand* command = FindSystemCommand(current_.id);
  // A channel command's entry keeps its channel word as received; a system command's holds the
  // number of channels, which marks it as one without channel.
  const bool channel_command = command == nullptr || current_.id == CISP_CMD_CH_I2C_READ ||
                               current_.id == CISP_CMD_CH_I2C_WRITE;
  const auto channel_word = base::Load<Le<uint32_t>>(current_.record.bytes, 8);
  command_log_.Record(current_.id, channel_command && channel_word ? uint64_t{channel_word->get()}
                                                                   : uint64_t{channel_count_});

  const char* name = GetString_eCIspCmdID(current_.id);
  if (CTimeProfiler::instance != nullptr) {
    CTimeProfiler::instance->Profiling(name != nullptr ? name : "UNKNOWN_COMMAND");
  }
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(kCommandTraceGroup, kCommandTraceKind, current_.id,
                                         static_cast<uint32_t>(KS_inqtask()), 0, 0);
  }

  if (command == nullptr) return ChannelRoute();
  if (current_.length < command->record_size) {
    VRN_ERROR("[%s] CMD = %#04x [%s] needs %zu bytes, not %u", NameGet(), current_.id,
              CommandName(), command->record_size, current_.length);
    return Reply(Status::kFailed);
  }
  (this->*command->handler)();
}

const char* CDualStreamControllerBase::CommandName() const { return CmdStringGet(current_.id); }

void CDualStreamControllerBase::PrintCommand() const {
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
}

void CDualStreamControllerBase::Reply(Status status) {
  if (auto* header = base::View<CommandHeader>(current_.record.bytes)) header->status = status;
  Post(current_.record.address, current_.reply_length);
}

void CDualStreamControllerBase::PostMainEvent(MainEvent event) {
  if (CFSM::PostCallback(main_machine_, event, CmdQuickCallback) != 0) Reply(Status::kFailed);
}

Status CDualStreamControllerBase::StatusOf(int result) {
  if (result == fsm::kDone) return Status::kDone;
  if (result == fsm::kNoTransition) return Status::kRejected;
  return Status::kFailed;
}

void CDualStreamControllerBase::CmdQuickCallback(void* controller, int result) {
  static_cast<CDualStreamControllerBase*>(controller)->Reply(StatusOf(result));
}

void CDualStreamControllerBase::ChCmdQuickCallback(void* record, int result) {
  CDualStreamControllerBase& self = *static_cast<ChannelRecord*>(record)->owner;
  CurrentCommand& command = self.current_;
  if (auto* header = base::View<CommandHeader>(command.record.bytes)) {
    header->status = StatusOf(result);
  }
  const uint32_t length = command.handler_reply_length != 0
                              ? std::min(command.handler_reply_length, command.length)
                              : command.reply_length;
  self.Post(command.record.address, length);
}

double CDualStreamControllerBase::SecondsNow() const {
  return static_cast<double>(IspTimeCodeGet()) / IspTimestampFrequency();
}

void CDualStreamControllerBase::Print(const char* format, ...) const {
  if (!print_) return;
  va_list arguments;
  va_start(arguments, format);
  CLogger::VPrint(format, arguments);
  va_end(arguments);
}

int CDualStreamControllerBase::Info() const {
  int printed = CController::Info();
  printed += InfoPrint("  Streams = %d\n", static_cast<int>(channel_count_));
  printed += InfoPrint("  Controller = %p\n", static_cast<void*>(channel_controller_));
  printed += command_log_.Print(InfoOutputterGet(), channel_count_,
                                [this](uint32_t id) { return CmdStringGet(id); });
  if (channel_controller_ != nullptr) printed += channel_controller_->Info();
  return printed;
}
