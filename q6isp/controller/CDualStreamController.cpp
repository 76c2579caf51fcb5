// The controller's life, its main state machine, and the way of a command from record to reply.
#include "q6isp/controller/CDualStreamController.h"

#include <algorithm>
#include <cstdarg>

#include "q6isp/controller/time_code.h"

namespace {

constexpr char kLogSource[] = "CDualStreamController";

constexpr size_t kStackSize = 14'336;
constexpr int kProfilerSamples = 256;
constexpr size_t kEventRingSize = 32;
constexpr size_t kPoolsPerChannel = 31;
/// How much more urgent than the controller the buffer-pool manager is.
constexpr int kPoolManagerPriorityLead = 16;

// The conversion divides by whole counts per microsecond, so the clock must run at 1 MHz or faster
// and the remainder is dropped: at 10 MHz, 25 counts give 2 microseconds.
constexpr CTimeProfiler::Clock kProfilerClock{
    .read = q6isp::TimeCode,
    .frequency = [] { return q6isp::kTimeCodeHz; },
    .to_microseconds = [](uint32_t counts) { return counts / (q6isp::kTimeCodeHz / 1'000'000); },
};

using q6isp::wire::CommandHeader;
using q6isp::wire::Status;

}  // namespace

// An event with no row in the current state causes no transition, and CmdQuickCallback reports
// that as rejected: start while off, or reset while started. Only the power events carry an
// action; the other rows just move the state or keep it.
constinit const sCFSMElem CDualStreamController::fsmMain[] = {
    fsm::Begin("fsmMain"),

    fsm::State(kOff, "off"),
    fsm::On(kPowerOn, "power on", kOn, "on", fsm::Action<&CDualStreamController::PowerOnEvent>),

    fsm::State(kOn, "on"),
    fsm::On(kReset, "reset", kOn, "on"),
    fsm::On(kStop, "stop", kOn, "on"),
    fsm::On(kStart, "start", kStarted, "started"),
    fsm::On(kPowerOff, "power off", kOff, "off",
            fsm::Action<&CDualStreamController::PowerOffEvent>),

    fsm::State(kStopped, "stopped"),
    fsm::On(kReset, "reset", kOn, "on"),
    fsm::On(kStop, "stop", kStopped, "stopped"),
    fsm::On(kStart, "start", kStarted, "started"),
    fsm::On(kPowerOff, "power off", kOff, "off",
            fsm::Action<&CDualStreamController::PowerOffEvent>),

    fsm::State(kStarted, "started"),
    fsm::On(kStart, "start", kStarted, "started"),
    fsm::On(kStop, "stop", kStarted, "started"),
    fsm::On(kPowerOff, "power off", kOff, "off",
            fsm::Action<&CDualStreamController::PowerOffEvent>),

    fsm::End(),
};

CDualStreamController::CDualStreamController(const char* name, CObject* parent, int priority,
                                             const Channels& channels, size_t camera_channel_count,
                                             bool empty_descriptors)
    : CController(name, parent, priority, /*internal_first=*/true, channels.commands),
      channels_(channels),
      camera_channel_count_(camera_channel_count),
      empty_descriptors_(empty_descriptors),
      profiler_("TimeProfiler", this, kProfilerSamples, kProfilerClock),
      main_machine_(CFSM::instance->Create(fsmMain, NameAppend("FSM"), this, kOff, kEventRingSize,
                                           vrn::kErrorLevel)) {
  VRN_ASSERT(main_machine_ != nullptr);
  profiler_.ProfilingBegin();
  profiler_.Profiling("PROFILE_START");
  Spawn(kStackSize);
  Setup();
}

// The machine goes last, after the task has ended, because the task's command handlers post events
// to it.
CDualStreamController::~CDualStreamController() {
  TearDown();
  EndTask();
  CFSM::instance->Delete(main_machine_);
}

// These events are posted without a completion callback, since no host record is waiting for a
// reply.
void CDualStreamController::CmdInternalProcessor(uint32_t command) {
  if (command == kSetup) CFSM::PostCallback(main_machine_, kPowerOn);
  if (command == kTearDown) CFSM::PostCallback(main_machine_, kPowerOff);
}

int CDualStreamController::PowerOnEvent() {
  profiler_.Profiling("POWER_ON_START");
  Print("[%s] POWERON (this=%p)\n", NameGet(), static_cast<void*>(this));
  // A lower number is more urgent here, so a controller at priority 100 gives its pool manager 84.
  // Capacity grows with the cameras: 2 channels make room for 62 pools. The manager lives only
  // between power on and power off.
  pool_manager_ = std::make_unique<CBufferPoolDynamicManagerSynch>(
      NameAppend("PoolMan"), this, PriorityGet() - kPoolManagerPriorityLead,
      channels_.buffers_from_host, channels_.buffers_to_host,
      camera_channel_count_ * kPoolsPerChannel, empty_descriptors_);
  profiler_.Profiling("DYNPOOL_CREATED");
  Print("[%s] CTRL READY\n", NameGet());
  profiler_.Profiling("MSC_READY");
  // This line goes straight to the logger, so it does not depend on the switch that Print tests.
  CLogger::Log("[%s] CTRL READY\n", NameGet());
  return 0;
}

int CDualStreamController::PowerOffEvent() {
  pool_manager_.reset();
  return 0;
}

// The result is 0 even for a bad command; the host reads the outcome from the status in the
// record's header. A state machine command may be answered later, from CmdQuickCallback, so the
// record is kept in current_. That holds one command only: the reply must be posted before the
// next one overwrites it.
int CDualStreamController::CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) {
  // A reply never reaches past its record. The zero left behind keeps the framework from answering.
  current_ = {.record = command,
              .reply_length = std::min<uint32_t>(reply_length, command.bytes.size())};
  reply_length = 0;
  Dispatch();
  return 0;
}

void CDualStreamController::Dispatch() {
  auto* header = base::View<CommandHeader>(current_.record.bytes);
  if (header == nullptr) {
    VRN_ERROR("[%s] command of %zu bytes has no header", NameGet(), current_.record.bytes.size());
    return Reply(Status::kFailed);
  }
  current_.id = header->id;
  header->status = Status::kDone;
  // A system command: the log marks it with the number of channels.
  command_log_.Record(current_.id, camera_channel_count_);

  const SystemCommand* command = FindSystemCommand(current_.id);
  profiler_.Profiling(command != nullptr ? command->name : "UNKNOWN_COMMAND");
  if (command == nullptr) return Reply(Status::kRejected);
  // Handlers may rely on the whole record being there. A command that needs 24 bytes fails with
  // 16, while a longer record passes.
  if (current_.record.bytes.size() < command->record_size) {
    VRN_ERROR("[%s] CMD = %#04x [%s] needs %zu bytes, not %zu", NameGet(), current_.id,
              command->name, command->record_size, current_.record.bytes.size());
    return Reply(Status::kFailed);
  }
  (this->*command->handler)();
}

// A record too short for a header is still posted, just without a status, so the host gets it
// back.
void CDualStreamController::Reply(Status status) {
  if (auto* header = base::View<CommandHeader>(current_.record.bytes)) header->status = status;
  Post(current_.record.address, current_.reply_length);
}

// A nonzero result means the event was not accepted, so the failure is answered here instead of
// through the callback.
void CDualStreamController::PostMainEvent(MainEvent event) {
  if (CFSM::PostCallback(main_machine_, event, CmdQuickCallback) != 0) Reply(Status::kFailed);
}

// Starting from failed makes any result other than done or no transition a failure.
void CDualStreamController::CmdQuickCallback(void* controller, int result) {
  Status status = Status::kFailed;
  if (result == fsm::kDone) status = Status::kDone;
  if (result == fsm::kNoTransition) status = Status::kRejected;
  static_cast<CDualStreamController*>(controller)->Reply(status);
}

const char* CDualStreamController::CmdStringGet(uint32_t id) const {
  const SystemCommand* command = FindSystemCommand(id);
  return command != nullptr ? command->name : nullptr;
}

void CDualStreamController::Print(const char* format, ...) const {
  if (!print_enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  CLogger::VPrint(format, arguments);
  va_end(arguments);
}

// Needs the id that Dispatch stores in current_, so call it from a handler or later.
void CDualStreamController::PrintCommand() const {
  Print("[%s] CMD = %#04x [%s]\n", NameGet(), current_.id, CommandName());
}

int CDualStreamController::Info() const {
  int length = CController::Info();
  length += InfoPrint("  Streams = %d\n", static_cast<int>(camera_channel_count_));
  return length +
         command_log_.Print(InfoOutputterGet(), camera_channel_count_, [this](uint32_t id) {
           // Dispatch logs an id before looking it up, so the log can hold ids that have no name.
           const char* name = CmdStringGet(id);
           return name != nullptr ? name : "UNKNOWN_COMMAND";
         });
}
