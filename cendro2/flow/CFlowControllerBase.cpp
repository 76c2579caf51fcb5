// The flow controller's life, its clients, and the signals and notifications that reach its task.
#include "cendro2/flow/CFlowControllerBase.h"

#include <cstdarg>
#include <cstring>

#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "hal/memory.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/pools.h"

namespace cendro {
namespace {

constexpr char kLogSource[] = "CFlowControllerBase";

constexpr uint32_t kCommandUnionSize = wire::kMaxCommandSize;
constexpr uint32_t kNotificationUnionSize = 256;
constexpr uint32_t kHistorySlots = 16, kHistorySlotSize = 16;
constexpr size_t kStitchingStack = 4096;
constexpr int kStitchingPriority = 1;
constexpr int kNotificationDepth = 8;
constexpr size_t kMachineEvents = 10;
constexpr int kMachineDebugLevel = 10;
constexpr int kPostPatienceMs = 5000;
constexpr int kPostAttempts = 500;

}  // namespace

constinit const sCFSMElem CFlowControllerBase::FSMLrme[] = {
    fsm::Begin("FSMLrme"),
    fsm::State(kIdle, nullptr),
    fsm::On(kEventStart, "start", kRunning, nullptr,
            fsm::Action<&CFlowControllerBase::StartLRMEEvent>),
    fsm::State(kRunning, nullptr),
    fsm::On(kEventDone, "done", kDone, nullptr, fsm::Action<&CFlowControllerBase::LRMEDoneEvent>),
    fsm::State(kDone, nullptr),
    fsm::On(kEventStatsDone, "statistics done", kIdle, nullptr,
            fsm::Action<&CFlowControllerBase::GetLRMEStatsDoneEvent>),
    fsm::End(),
};

constinit const sCFSMElem CFlowControllerBase::FSMPipe[] = {
    fsm::Begin("FSMPipe"),
    fsm::State(kIdle, nullptr),
    fsm::On(kEventStart, "start", kRunning, nullptr,
            fsm::Action<&CFlowControllerBase::StartPipeEvent>),
    fsm::State(kRunning, nullptr),
    fsm::On(kEventDone, "done", kDone, nullptr, fsm::Action<&CFlowControllerBase::PipeDoneEvent>),
    fsm::State(kDone, nullptr),
    fsm::On(kEventStatsDone, "statistics done", kIdle, nullptr,
            fsm::Action<&CFlowControllerBase::GetPipeStatsDoneEvent>),
    fsm::End(),
};

constinit const sCFSMElem CFlowControllerBase::FSMTranscode[] = {
    fsm::Begin("FSMTranscode"),
    fsm::State(kIdle, nullptr),
    fsm::On(kEventStart, "start", kRunning, nullptr,
            fsm::Action<&CFlowControllerBase::StartTranscodeEvent>),
    fsm::State(kRunning, nullptr),
    fsm::On(kEventDone, "done", kDone, nullptr,
            fsm::Action<&CFlowControllerBase::TranscodeDoneEvent>),
    fsm::State(kDone, nullptr),
    fsm::On(kEventStatsDone, "statistics done", kIdle, nullptr,
            fsm::Action<&CFlowControllerBase::GetTranscodeStatsDoneEvent>),
    fsm::End(),
};

CFlowControllerBase::CFlowControllerBase(const char* name, CObject* parent, int priority,
                                         size_t stack_size, const Channels& channels)
    : CController(name, parent, priority, /*internal_first=*/false, channels.commands,
                  channels.notifications) {
  Print(
      " + CFlowControllerBase::CFlowControllerBase: uCCendroCmd:%lu, %d, "
      "uCCendroNotification:%lu, %d\n",
      static_cast<unsigned long>(kCommandUnionSize), 0,
      static_cast<unsigned long>(kNotificationUnionSize), 0);
  completion_ring_ = CSharedMemory::instance->Malloc(
      wire::kCompletionSlots * wire::kCompletionSlotSize, wire::kCompletionRingTag);
  VRN_ASSERT(completion_ring_);
  completion_bytes_ =
      *hal::Resolve(completion_ring_, wire::kCompletionSlots * wire::kCompletionSlotSize);
  command_history_ = new std::byte[kHistorySlots * kHistorySlotSize]{};

  const sCFSMElem* const tables[kStages] = {FSMLrme, FSMPipe, FSMTranscode};
  const char* const suffixes[kStages] = {"FSMLRME", "FSMPIPE", "FSMTRANSCODE"};
  for (uint32_t stage = 0; stage < kStages; ++stage) {
    machine_names_[stage] = NameAppend(suffixes[stage]);
    machines_[stage] = CFSM::instance->Create(tables[stage], machine_names_[stage], this, kIdle,
                                              kMachineEvents, kMachineDebugLevel);
    VRN_ASSERT(machines_[stage] != nullptr);
  }

  std::array<os::Semaphore, kMaxClients + 6> waited{};
  for (uint32_t index = 0; index < kMaxClients; ++index) {
    NotificationChannel& channel = notification_channels_[index];
    channel.client_index = index;
    channel.semaphore = os::AcquireSemaphore();
    channel.pipe =
        new CPipe(NameAppend("NotifCh", static_cast<int>(index)), this, kNotificationDepth);
    channel.pipe->AttachFilter(this);
    channel.pipe->AttachSemaphore(channel.semaphore);
    waited[index] = channel.semaphore;
  }
  for (size_t i = 0; i < hardware_semaphores_.size(); ++i) {
    hardware_semaphores_[i] = os::AcquireSemaphore();
    waited[kMaxClients + i] = hardware_semaphores_[i];
  }

  stitching_flags_.Clear();
  stitching_ = {.start = os::AcquireSemaphore(),
                .done = os::AcquireSemaphore(),
                .lock = os::AcquireMutex(),
                .flags = &stitching_flags_};
  stitching_task_ =
      os::Spawn("StitchingTask", kStitchingPriority, kStitchingStack, stitchingTask, &stitching_);

  const Trace debug = verbose_ ? Trace(CLogger::VPrint) : Trace();
  queue_ = new CCENDROPriorityQueue(debug, Trace(CLogger::VPrint));
  ring_ = new InFlightRing{};
  for (uint32_t index = 0; index < kMaxClients; ++index) {
    for (uint32_t slot = 0; slot < kEncodeBuffersPerClient; ++slot)
      pools_[index].buffers[slot] = encode_buffers_[index][slot].data();
  }

  NotificationPatienceSet(os::Milliseconds(kPostPatienceMs), kPostAttempts);
  Spawn(stack_size, waited);
}

CFlowControllerBase::~CFlowControllerBase() {
  EndTask();
  for (NotificationChannel& channel : notification_channels_) {
    channel.pipe->AttachSemaphore(0);
    delete channel.pipe;
  }
  CTaskPool::instance->Terminate(stitching_task_);
  os::Signal(stitching_.start);
  os::ReturnSemaphore(stitching_.start);
  os::ReturnSemaphore(stitching_.done);
  os::ReturnMutex(stitching_.lock);
  for (fsm::Machine* machine : machines_) CFSM::instance->Delete(machine);
  delete[] command_history_;
  CSharedMemory::instance->Free(completion_ring_);
  // The factories' own deleters are gone by now.
  delete isr_manager_;
  if (mcpu_on_ != 0) delete mcpu_;
  delete queue_;
  delete ring_;
}

int CFlowControllerBase::Print(const char* format, ...) const {
  if (!verbose_) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int result = CLogger::VPrint(format, arguments);
  va_end(arguments);
  return result;
}

int CFlowControllerBase::CreateClient(uint32_t client_id, uint32_t codec) {
  if (queue_->IsClientRegistered(client_id)) {
    CLogger::Log("Warning : Client %d already exists\n", client_id);
    return 0;
  }
  CCENDROControllerBase* controller =
      ControllerCreate("CENDROController", PriorityGet() + kCodecControllerPriorityLead, codec);
  if (controller == nullptr) return -1;
  controller->SetStitchingPtrAndSemas(&stitching_, &stitching_flags_);
  uint32_t index = 0;
  if (!queue_->AddClient(client_id, index, codec)) {
    ControllerDelete(controller);
    return -1;
  }
  clients_[index] = ClientRecord{.controller = controller, .codec = codec};
  EncodeBufferPool& pool = pools_[index];
  if (pool.size != 0) {
    CLogger::Log("Error: encCmdBufPool of client_idx%u has been created!\n", index);
    CLogger::Log("Error : createEncCmdBufPool failed for clientIndex%u!\n", index);
  } else {
    for (uint32_t slot = 0; slot < kEncodeBuffersPerClient; ++slot)
      pool.buffers[slot] = encode_buffers_[index][slot].data();
    pool.top = kEncodeBuffersPerClient - 1;
    pool.size = kEncodeBuffersPerClient;
  }
  controller->NotificationPipeInstall(notification_channels_[index].pipe);
  return 0;
}

int CFlowControllerBase::SignalProcessor(os::Semaphore semaphore) {
  int result = 0;
  bool found = false;
  for (NotificationChannel& channel : notification_channels_) {
    if (channel.semaphore != semaphore) continue;
    found = true;
    vrnMsg message;
    if (channel.pipe->Pend(&message, os::kNoWait) == 0)
      result = NotificationProcessor(channel.client_index, message);
    // A pipe may hold more than one; its semaphore does not count them.
    if (channel.pipe->CountGet() != 0) os::Signal(channel.semaphore);
    break;
  }
  for (size_t i = 0; !found && i < hardware_semaphores_.size(); ++i) {
    if (hardware_semaphores_[i] != semaphore) continue;
    found = true;
    ProcessHardwareSignal(i);
  }
  Print("Process Queue !!!!!! \n");
  const int scheduled = ProcessQueue();
  return found ? result : scheduled;
}

void CFlowControllerBase::ProcessHardwareSignal(size_t which) {
  enum : size_t {
    kPipeSignal,
    kTranscodeSignal,
    kErrorSignal,
    kHevcPipe,
    kHevcTranscode,
    kLrmeSignal
  };
  switch (which) {
    case kPipeSignal:
    case kHevcPipe:
      Print(which == kPipeSignal ? "pipe done!\n" : "hevc pipe done!\n");
      return Post(kPipe, kEventDone);
    case kTranscodeSignal:
    case kHevcTranscode:
      Print(which == kTranscodeSignal ? "transcode done!\n" : "hevc transcode done!\n");
      return Post(kTranscode, kEventDone);
    case kLrmeSignal:
      Print("LRME done!\n");
      return Post(kLrme, kEventDone);
    case kErrorSignal: {
      Print("transcode error!\n");
      CCENDROControllerBase* controller = ring_->has_work(kTranscode)
                                              ? ControllerOf(ring_->at(ring_->cursor[kTranscode]))
                                              : nullptr;
      if (controller == nullptr) {
        CLogger::Log("ProcessTranscodeError: controller already deleted\n");
        return;
      }
      (void)controller->TranscodeError(-1);
      return;
    }
  }
}

int CFlowControllerBase::NotificationProcessor(uint32_t, const vrnMsg& message) {
  uint32_t id = 0;
  std::memcpy(&id, message.data, sizeof id);
  sCCendroGetStatsDoneInternal statistics{};
  std::memcpy(&statistics, message.data + sizeof id, sizeof statistics);
  const auto client_at = [this](Stage stage) -> int {
    sCmdInformation* job = JobAt(stage);
    return job ? static_cast<int>(job->client_id) : -1;
  };
  switch (id) {
    case NOTIFICATION_GET_PIPE_STATS_DONE:
      Print("get NOTIFICATION_GET_PIPE_STATS_DONE signal, for client %d\n", client_at(kPipe));
      last_stats_[kPipe] = statistics;
      Post(kPipe, kEventStatsDone);
      if (statistics.ends_lrme()) Post(kLrme, kEventDone);
      break;
    case NOTIFICATION_GET_TRANSCODE_STATS_DONE:
      Print("get NOTIFICATION_GET_TRANSCODE_STATS_DONE signal, for client %d\n",
            client_at(kTranscode));
      last_stats_[kTranscode] = statistics;
      Post(kTranscode, kEventStatsDone);
      Print("transcoder is idle\n");
      break;
    case NOTIFICATION_GET_LRME_STATS_DONE:
      Print("get NOTIFICATION_GET_LRME_STATS_DONE signal, for client %d\n", client_at(kLrme));
      last_stats_[kLrme] = statistics;
      Post(kLrme, kEventStatsDone);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace cendro
