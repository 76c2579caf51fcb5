// Tasks, their lists and the chip's confirmations.
#include "zizov/ranging/supervisor/ZerithScheduler.h"

#include <cstring>

#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {
constexpr uint8_t kSuspend = 0, kInvalidate = 1;
constexpr size_t kStartCommandBytes = 48;
}  // namespace

const char* TaskStateName(TaskState state) {
  switch (state) {
    case TaskState::kInvalid:
      return "Invalid";
    case TaskState::kWaitingTrigger:
      return "WaitingTrigger";
    case TaskState::kWaitingFW:
      return "WaitingFW";
    case TaskState::kRunnable:
      return "Runnable";
    case TaskState::kRunning:
      return "Running";
    case TaskState::kSuspended:
      return "Suspended";
    default:
      return "Unspecified";
  }
}

uint64_t ZerithTask::peerAddress() const {
  return *base::Load<base::Le<uint64_t>>(std::as_bytes(std::span(parameters)), kPeerAddressAt);
}

void ZerithTask::setPeerAddress(uint64_t address) {
  (void)base::Store(std::as_writable_bytes(std::span(parameters)), base::Le<uint64_t>(address),
                    kPeerAddressAt);
}

// Lists.

bool ZerithTaskList::add(uint16_t task) {
  for (size_t i = 0; i < pool_.size(); ++i) {
    if (pool_[i].task != kEnd) continue;
    pool_[i] = {.task = static_cast<int8_t>(task), .next = kEnd};
    if (tail_ == kEnd) {
      head_ = static_cast<int8_t>(i);
    } else {
      pool_[tail_].next = static_cast<int8_t>(i);
    }
    tail_ = static_cast<int8_t>(i);
    ++count_;
    return true;
  }
  return false;
}

bool ZerithTaskList::remove(uint16_t task) {
  int8_t previous = kEnd;
  for (int8_t at = head_; at != kEnd; previous = at, at = pool_[at].next) {
    if (pool_[at].task != task) continue;
    const int8_t next = pool_[at].next;
    if (previous == kEnd) {
      head_ = next;
    } else {
      pool_[previous].next = next;
    }
    if (tail_ == at) tail_ = previous;
    pool_[at] = {};
    --count_;
    return true;
  }
  return false;
}

bool ZerithTaskList::contains(uint16_t task) const {
  for (int8_t at = head_; at != kEnd; at = pool_[at].next)
    if (pool_[at].task == task) return true;
  return false;
}

int8_t AOPZerithScheduler::ListFor(const ZerithTask& task) const {
  switch (task.state) {
    case TaskState::kWaitingTrigger:
      return kWaitingTrigger;
    case TaskState::kWaitingFW:
      return kWaitingFW;
    case TaskState::kSuspended:
      return kSuspended;
    case TaskState::kRunnable:
    case TaskState::kRunning:
      return static_cast<int8_t>(kRunnable0 + task.priority_class % 3);
    default:
      return kNoList;
  }
}

bool AOPZerithScheduler::AddToList(ZerithTask& task) {
  const int8_t list = ListFor(task);
  if (list == kNoList) {
    ZERITH_ERROR("Task state is invalid or unspecified. Can't add to list.");
    return false;
  }
  if (!lists_[list].add(task.id)) {
    ZERITH_ERROR("Failed to add to task list. task id %d", task.id);
    return false;
  }
  task.list = list;
  return true;
}

void AOPZerithScheduler::RemoveFromList(ZerithTask& task) {
  if (task.list == kNoList) {
    ZERITH_INFO("No task list for task id %d", task.id);
    return;
  }
  (void)lists_[task.list].remove(task.id);
  task.list = kNoList;
}

void AOPZerithScheduler::MoveTo(ZerithTask& task, TaskState state) {
  RemoveFromList(task);
  task.state = state;
  (void)AddToList(task);
}

// Tasks.

ZerithTask* AOPZerithScheduler::initTask(const sv::ServiceRequest& request,
                                         ZerithTaskOwner& owner) {
  ZerithTask* task = nullptr;
  {
    const ScopedLock held(lock_);
    for (size_t id = 0; id < kTasks && task == nullptr; ++id)
      if (!allocated_[id]) task = &tasks_[id];
    if (task == nullptr) {
      ZERITH_ERROR("Error allocating task");
      return nullptr;
    }
    const auto id = static_cast<uint16_t>(task - tasks_.data());
    *task = {.owner = &owner,
             .id = id,
             .ticket = request.ticket,
             .priority_class = 1,
             .state = TaskState::kWaitingTrigger,
             .pending = TaskState::kNone,
             .list = kNoList,
             .request_byte = request.scheduler_byte};
    if (!AddToList(*task)) {
      ZERITH_ERROR("Adding to waiting_trigger_list_ failed. task id: %d, service_id: %d", id,
                   task->ticket);
      return nullptr;
    }
    allocated_[id] = true;
  }
  task->mac_mode = request.mac_mode;
  task->job_type = request.job_type;
  if (task->job_type <= sv::job_type::kMultiSession) {
    std::memcpy(task->parameters.data(), request.parameters, task->parameters.size());
    (void)base::Store(std::as_writable_bytes(std::span(task->parameters)),
                      base::Le<uint16_t>(task->id), ZerithTask::kSessionIdAt);
  }
  return task;
}

spu::Status AOPZerithScheduler::execTask(ZerithTask& task, uint64_t trigger_time,
                                         uint32_t trigger_value) {
  if (task.state != TaskState::kWaitingTrigger) {
    ZERITH_ERROR("Task (id:%d) not waiting trigger. State: %s", task.id, TaskStateName(task.state));
    return spu::kError;
  }
  {
    const ScopedLock held(lock_);
    MoveTo(task, TaskState::kRunnable);
    task.trigger_time = trigger_time;
    task.trigger_value = trigger_value;
    task.pending = TaskState::kRunning;
    MoveTo(task, TaskState::kWaitingFW);
  }
  if (QueueStart(task) == spu::kOk) return spu::kOk;
  ZERITH_ERROR("Error sending range enable command. Task id: %d", task.id);
  return spu::kError;
}

spu::Status AOPZerithScheduler::QueueStart(ZerithTask& task) {
  if (task.mac_mode != 17 && task.mac_mode != 19 && task.mac_mode != 20) {
    ZERITH_ERROR("Other mac modes not yet supported");
    return spu::kError;
  }
  auto parameters = std::as_writable_bytes(std::span(task.parameters));
  (void)base::Store(parameters, base::Le<uint64_t>(task.trigger_time), ZerithTask::kTriggerTimeAt);
  (void)base::Store(parameters, base::Le<uint32_t>(task.trigger_value),
                    ZerithTask::kTriggerValueAt);
  const spu::Status status =
      handle_.send(parameters.subspan(ZerithTask::kStartCommandOffset, kStartCommandBytes));
  if (status != spu::kOk) notifications_.sendNotification({.code = 4, .value1 = status});
  return status;
}

spu::Status AOPZerithScheduler::suspendTask(ZerithTask& task) {
  ZERITH_INFO("Zerith Scheduler suspendTask");
  task.start_time = 0;
  task.trigger_time = 0;
  task.trigger_value = 0;
  if (task.state != TaskState::kRunning) {
    ZERITH_INFO("_suspendTask,but task not running.id:%d", task.id);
    return spu::kOk;
  }
  {
    const ScopedLock held(lock_);
    task.pending = TaskState::kWaitingTrigger;
    MoveTo(task, TaskState::kWaitingFW);
  }
  if (handle_.rangeDisable(task.id, kSuspend) == spu::kOk) return spu::kOk;
  notifications_.sendNotification({.code = 4, .detail = 8, .value1 = task.id});
  return spu::kError;
}

spu::Status AOPZerithScheduler::invalidateTask(ZerithTask& task) {
  ZERITH_INFO("Zerith Scheduler invalidateTask");
  ZERITH_INFO("_invalidateTask, task id: %d", task.id);
  if (task.list == kNoList) {
    ZERITH_ERROR("_invalidateTask: _task_list == nullptr");
    return spu::kError;
  }
  if (task.state != TaskState::kRunning) return FreeTask(task);
  {
    const ScopedLock held(lock_);
    task.pending = TaskState::kInvalid;
    MoveTo(task, TaskState::kWaitingFW);
  }
  if (handle_.rangeDisable(task.id, kInvalidate) == spu::kOk) return spu::kOk;
  notifications_.sendNotification({.code = 4, .detail = 9, .value1 = task.id});
  return spu::kError;
}

spu::Status AOPZerithScheduler::FreeTask(ZerithTask& task) {
  {
    const ScopedLock held(lock_);
    RemoveFromList(task);
  }
  ZerithTaskOwner* owner = task.owner;
  if (owner != nullptr) owner->taskInvalidated(task);
  const ScopedLock held(lock_);
  if (task.id >= kTasks || !allocated_[task.id]) {
    ZERITH_ERROR("task_array_.removeByIndex failed");
    return spu::kError;
  }
  allocated_[task.id] = false;
  task.owner = nullptr;
  task.state = TaskState::kNone;
  return spu::kOk;
}

void AOPZerithScheduler::releaseTask(ZerithTask& task) {
  const ScopedLock held(lock_);
  if (task.id >= kTasks || !allocated_[task.id]) return;
  task.owner = nullptr;
  RemoveFromList(task);
  allocated_[task.id] = false;
  task.state = TaskState::kNone;
}

spu::Status AOPZerithScheduler::rangeComplete(uint16_t task_id) {
  if (task_id >= kTasks || !allocated_[task_id]) {
    ZERITH_ERROR("RangeCompleteEvent but task id %d not running", task_id);
    return spu::kError;
  }
  tasks_[task_id].state = TaskState::kInvalid;
  return FreeTask(tasks_[task_id]);
}

ZerithTask* AOPZerithScheduler::task(uint16_t session) {
  return session < kTasks && allocated_[session] ? &tasks_[session] : nullptr;
}

size_t AOPZerithScheduler::allocated() const {
  size_t count = 0;
  for (const bool used : allocated_) count += used ? 1 : 0;
  return count;
}

spu::Status AOPZerithScheduler::firmwareResponse(spu::Bytes message) {
  const sv::ChipMessageHead head = *base::Load<sv::ChipMessageHead>(message);
  const uint16_t session = head.session;
  ZerithTask* found = nullptr;
  {
    const ScopedLock held(lock_);
    if (session < kTasks && allocated_[session] && lists_[kWaitingFW].contains(session))
      found = &tasks_[session];
  }
  if (found == nullptr) {
    ZERITH_ERROR("Got FW rsp for sess id: %d but not waiting for this id.", session);
    return spu::kError;
  }
  ZerithTask& task = *found;
  if (head.status != 0) {
    ZERITH_ERROR("FW error. code (%d) sess_id (%d)", head.status.get(), session);
    task.state = TaskState::kInvalid;
    (void)FreeTask(task);
    return spu::kError;
  }
  const TaskState next = task.pending;
  task.pending = TaskState::kNone;
  switch (next) {
    case TaskState::kInvalid:
      task.state = next;
      return FreeTask(task);
    case TaskState::kWaitingTrigger:
    case TaskState::kRunnable:
    case TaskState::kSuspended: {
      {
        const ScopedLock held(lock_);
        MoveTo(task, next);
      }
      if (task.owner != nullptr) task.owner->taskStateChanged(task);
      return spu::kOk;
    }
    case TaskState::kRunning: {
      task.start_time = clock_();
      {
        const ScopedLock held(lock_);
        MoveTo(task, next);
      }
      if (task.owner != nullptr) task.owner->taskRunning(task);
      return spu::kOk;
    }
    default:
      ZERITH_ERROR("Task state is Unspecified or WaitingFW. Cleaning up task.");
      (void)FreeTask(task);
      return spu::kOk;
  }
}

}  // namespace zerith
