#include "vrn/link/CController.h"

#include <algorithm>

#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CController";
constexpr size_t kOwnSemaphores = 3;

}  // namespace

CController::CController(const char* name, CObject* parent, int priority, bool internal_first,
                         vrn::ChannelRef commands, vrn::ChannelRef notifications)
    : CObject(name, parent),
      priority_(priority),
      internal_first_(internal_first),
      command_ref_(commands),
      notification_ref_(notifications) {}

CController::~CController() { EndTask(); }

void CController::Spawn(size_t stack_size, std::span<const os::Semaphore> extra_semaphores) {
  const os::Semaphore own[kOwnSemaphores] = {internal_request_, command_doorbell_,
                                             notification_doorbell_};
  wait_list_.emplace(kOwnSemaphores + extra_semaphores.size() + 1);
  std::ranges::copy(own, wait_list_->begin());
  std::ranges::copy(extra_semaphores, ExtraSemaphores().begin());
  std::ranges::for_each(extra_semaphores, os::Reset);
  task_.Spawn<&CController::TaskWrapper>(this, priority_, stack_size);
}

void CController::EndTask() {
  if (!task_.id()) return;
  CmdInternal(kDieRequest);
  task_.Join();
  for (const os::Semaphore semaphore : ExtraSemaphores()) {
    os::ReturnSemaphore(semaphore);
    os::ReturnSignal();
  }
  wait_list_.reset();
}

std::span<os::Semaphore> CController::ExtraSemaphores() const {
  return wait_list_->span().subspan(kOwnSemaphores, wait_list_->size() - kOwnSemaphores - 1);
}

void CController::CmdInternal(uint32_t command) {
  internal_command_ = command;
  os::Signal(internal_request_);
  os::Wait(internal_done_);
}

void CController::TaskWrapper() {
  commands_.emplace(command_ref_, command_doorbell_);
  if (notification_ref_.manager) notifications_.emplace(notification_ref_, notification_doorbell_);
  task_.ReportRunning();
  Task();
  std::ranges::for_each(ExtraSemaphores(), os::Reset);
  commands_.reset();
  notifications_.reset();
}

void CController::Task() {
  if (internal_first_) {
    os::Wait(internal_request_);
    if (!ServeInternalCommand()) return;
  }
  while (true) {
    const os::Semaphore woken = os::WaitAny(wait_list_->data());
    if (woken == internal_request_) {
      if (!ServeInternalCommand()) return;
    } else if (woken == command_doorbell_) {
      CmdProcess();
    } else {
      SignalProcessor(woken);
      ++signals_processed_;
    }
  }
}

/// False for the die request.
bool CController::ServeInternalCommand() {
  const bool keep_running = internal_command_ != kDieRequest;
  if (keep_running) CmdInternalProcessor(internal_command_);
  os::Signal(internal_done_);
  return keep_running;
}

void CController::CmdProcess() {
  while (const auto request = IOProcessorChannelReceive(*commands_)) {
    ++commands_processed_;
    Process(*request);
  }
}

void CController::Process(const vrn::ChannelMessage& request) {
  vrn::ScopedHostRecord record(request.address, request.length);
  if (!record) {
    VRN_ERROR("%s: command at %#lx, %u bytes, is not in host memory", NameGet(),
              request.address.value(), request.length);
    Post(request.address, 0);  // The slot must go back, or the channel stalls.
    return;
  }
  uint32_t reply_length = request.argument;
  processing_ = &record;
  if (CmdProcessor({request.address, record.bytes()}, reply_length) == 0 && reply_length != 0) {
    Post(request.address, reply_length);
  }
  processing_ = nullptr;
}

int CController::Post(hal::Address record, uint32_t length) {
  if (!commands_) return -1;
  vrn::CleanHostMemory(record, length);
  // A command that answers before it has finished must not hold the record's pages meanwhile.
  if (processing_ && processing_->address() == record) {
    processing_->Release();
    processing_ = nullptr;
  }
  return IOProcessorChannelSend(*commands_, {.address = record, .length = length});
}

void CController::NotificationPatienceSet(os::Timeout interval, int attempts) {
  notification_interval_ = interval;
  notification_attempts_ = attempts;
}

int CController::PostCmdSynchronous(hal::Address record, uint32_t length, uint32_t& word) {
  if (!notifications_) return -1;
  vrn::CleanHostMemory(record, length);
  os::Reset(notification_doorbell_);
  if (IOProcessorChannelSend(*notifications_, {record, length, word}) != 0) return -1;

  const std::optional<vrn::ChannelMessage> answer = AwaitNotificationAnswer();
  if (!answer) {
    ++abandoned_notifications_;
    return -1;
  }
  word = answer->length;
  vrn::InvalidateHostMemory(answer->address, answer->length);
  return 0;
}

std::optional<vrn::ChannelMessage> CController::AwaitNotificationAnswer() {
  for (int timeouts = 0; timeouts < notification_attempts_;) {
    if (!os::Wait(notification_doorbell_, notification_interval_)) {
      IOProcessorRingDoorbellAgain(*notifications_);
      ++timeouts;
    }
    while (const auto answer = IOProcessorChannelReceive(*notifications_)) {
      if (abandoned_notifications_ == 0) return answer;
      --abandoned_notifications_;
    }
  }
  return std::nullopt;
}

int CController::Info() const {
  int printed = CObject::Info();
  printed +=
      InfoPrint("  Thread = %#x, priority = %d\n", static_cast<unsigned>(task_.id()), priority_);
  printed += InfoPrint("  chMan = %p, [%s], index = %zu\n", command_ref_.manager,
                       command_ref_.ManagerName(), command_ref_.index);
  printed += InfoPrint("  chManT2H = %p, [%s], index = %zu\n", notification_ref_.manager,
                       notification_ref_.ManagerName(), notification_ref_.index);
  printed += InfoPrint("  Semaphores =");
  for (size_t i = 0; wait_list_ && (*wait_list_)[i] != 0; ++i) {
    printed += InfoPrint(" %#02lx", (*wait_list_)[i]);
  }
  printed += InfoPrint("\n");
  printed += InfoPrint("  Processed commands = %zu\n", commands_processed_);
  return printed + InfoPrint("  Processed signals = %zu\n", signals_processed_);
}
