// A principal session and its chained children.
#include "zizov/ranging/jobs/ZerithMultiSessionJob.h"

#include <algorithm>
#include <cstring>

#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {
constexpr uint8_t kSessionType = 17;
constexpr uint32_t kReasonConfirmed = 2, kReasonDestroyed = 6;
}  // namespace

ZerithMultiSessionJob::ZerithMultiSessionJob(const ServiceRequest& request,
                                             ZerithJobSupport& support,
                                             AOPZerithScheduler& scheduler, ZerithTask* principal)
    : AOPZerithJob(request, support, scheduler), principal_(principal) {
  const size_t children = std::min<size_t>(request.child_count, sv::kMostChildren);
  for (size_t i = 0; i < children; ++i) children_[i].defined = true;
}

ZerithMultiSessionJob::~ZerithMultiSessionJob() {
  ZERITH_INFO("MultiSessionJob destructor");
  destructing_ = true;
  if (principal_ != nullptr) DropTask(*principal_);
  for (size_t i = 0; i < child_count_; ++i) DropTask(*child_tasks_[i]);
  SendJobStatus(sv::job_status::kDestroyed, kReasonDestroyed);
}

spu::Status ZerithMultiSessionJob::start(const Trigger& trigger) {
  ZERITH_INFO("MultiSessionJob startJob");
  if (trigger.time_base != sv::kTimeBaseChip) {
    ZERITH_ERROR("MultiSessionJob trigger command timebase must be Zerith");
    return spu::kError;
  }
  if (principal_ == nullptr) principal_ = scheduler_.initTask(request_, *this);
  if (principal_ == nullptr) {
    ZERITH_ERROR("Failed to init task for ticket id: %d", ticket());
    return spu::kError;
  }
  ZERITH_INFO("MS job setting base mac addr: 0x%llx",
              static_cast<unsigned long long>(trigger.base_mac));
  SetBaseAddress(*principal_, trigger.base_mac);
  SendJobStatus(sv::job_status::kCreated, 0);
  const std::optional<uint64_t> now =
      support_.hubConverter().bToA(SPU_get_current_timestamp().count());
  if (!now) {
    Notify(9, 13, ticket());
    return spu::kError;
  }
  SPU_TRY(scheduler_.execTask(*principal_, *now + MicrosToChipTicks(trigger.delay_us),
                              trigger.uncertainty));
  principal_running_ = true;
  SendJobStatus(sv::job_status::kRanging, kReasonConfirmed);
  return spu::kOk;
}

spu::Status ZerithMultiSessionJob::rangeResult(RangeResultRecord& record) {
  const sv::RangeResultEvent& message = record.message;
  const uint16_t session = message.head.session;
  if (message.session_type != kSessionType) {
    ZERITH_ERROR("MultiSessionJob Responder: meas w/ bad sess type %d", message.session_type);
    return spu::kError;
  }
  if (message.head.status == sv::kMissedCycle) {
    ZERITH_INFO("MultiSessionJob Missed ranging cycle. Id: %d", session);
    return spu::kOk;
  }
  if (message.head.status != 0) {
    ZERITH_ERROR("MultiSessionJob RangeResultEvent. Id: %d, Error: %d, ", session,
                 message.head.status.get());
    return spu::kError;
  }
  OfferToChildren(record);
  if (principal_ != nullptr && session == principal_->id) principal_has_results_ = true;
  if (Child* child = ChildOfTask(session)) child->status = ChildStatus::kResultSeen;
  ReportRangeResult(record);
  return spu::kOk;
}

void ZerithMultiSessionJob::OfferToChildren(const RangeResultRecord& record) {
  for (size_t i = 0; i < children_.size(); ++i) {
    const sv::ChildSession& definition = request_.children[i];
    if (definition.kind != sv::kChildOnPeerResult || definition.peer != record.message.peer)
      continue;
    if (!children_[i].defined) {
      ZERITH_ERROR("cmd #%d task is not defined.", static_cast<int>(i));
      continue;
    }
    if (children_[i].status != ChildStatus::kStopped) continue;
    if (ExecuteChainedTask(i, record) != spu::kOk)
      ZERITH_ERROR("Failed to execute stored daisy chained command");
  }
}

spu::Status ZerithMultiSessionJob::ExecuteChainedTask(size_t index,
                                                      const RangeResultRecord& record) {
  const sv::ChildSession& definition = request_.children[index];
  ZERITH_INFO("MultiSessionJob::executeChainedTask. Ticket: %d", ticket());
  if (child_count_ == kMostChildTasks) {
    ZERITH_ERROR("child_tasks_ full. ticket: %d", ticket());
    return spu::kNoMemory;
  }
  ZerithTask* task = scheduler_.initTask(request_, *this);
  if (task == nullptr) {
    ZERITH_ERROR("initTask failed. ticket_id = %d", ticket());
    return spu::kNoMemory;
  }
  std::memcpy(task->parameters.data(), definition.parameters, task->parameters.size());
  (void)base::Store(std::as_writable_bytes(std::span(task->parameters)),
                    base::Le<uint16_t>(task->id), ZerithTask::kSessionIdAt);
  if (!AddChildTask(*task)) {
    ZERITH_ERROR("Error adding task to child_tasks_. Invalidating.");
    DropTask(*task);
    return spu::kNoMemory;
  }
  // The chained start is a chip time: the offset from the result's own chip time.
  const uint64_t offset = definition.start_offset;
  const uint64_t start = offset == 0 ? 0 : offset + record.message.chip_time;
  ZERITH_INFO("Chained|ses:%d,peer:0x%llx,rol:%d,prmbl:%d,strt:%llu,uncrt:%d", task->id,
              static_cast<unsigned long long>(definition.peer.get()), definition.parameters[0],
              definition.parameters[1], static_cast<unsigned long long>(start),
              static_cast<int>(definition.uncertainty.get()));
  SPU_TRY(scheduler_.execTask(*task, start, definition.uncertainty));
  children_[index].status = ChildStatus::kRunning;
  children_[index].task_id = task->id;
  return spu::kOk;
}

bool ZerithMultiSessionJob::AddChildTask(ZerithTask& task) {
  if (child_count_ == kMostChildTasks) return false;
  child_tasks_[child_count_++] = &task;
  return true;
}

void ZerithMultiSessionJob::RemoveChildTask(const ZerithTask& task) {
  const auto end = child_tasks_.begin() + child_count_;
  const auto at = std::find(child_tasks_.begin(), end, &task);
  if (at == end) return;
  std::copy(at + 1, end, at);
  --child_count_;
}

ZerithMultiSessionJob::Child* ZerithMultiSessionJob::ChildOfTask(uint16_t task_id) {
  for (Child& child : children_)
    if (child.defined && child.status != ChildStatus::kStopped && child.task_id == task_id)
      return &child;
  return nullptr;
}

spu::Status ZerithMultiSessionJob::stop() {
  ZERITH_INFO("MultiSessionJob stop job. Ticket Id: %d", ticket());
  if (principal_ != nullptr && scheduler_.suspendTask(*principal_) != spu::kOk)
    ZERITH_ERROR("Failed to suspend principal task. id: %d", principal_->id);
  for (Child& child : children_)
    if (child.defined) child.status = ChildStatus::kStopped;
  for (size_t i = 0; i < child_count_; ++i)
    if (scheduler_.suspendTask(*child_tasks_[i]) != spu::kOk)
      ZERITH_ERROR("Failed to suspend chained task. id: %d", child_tasks_[i]->id);
  SendJobStatus(sv::job_status::kStopped, 0);
  return spu::kOk;
}

spu::Status ZerithMultiSessionJob::sessionEnded(MessageRecord record) {
  const SessionEnd end = SessionEndOf(record);
  if (principal_ != nullptr && end.session == principal_->id) {
    principal_running_ = false;
  } else if (Child* child = ChildOfTask(end.session)) {
    child->status = ChildStatus::kStopped;
  }
  if (end.code == sv::kSessionCompleted) {
    ZERITH_INFO("P2P ErrorSessionCompleted. Id: %d, Ticket %d", end.session, ticket());
  } else if (end.code == sv::kSessionSyncTimeout) {
    ZERITH_INFO("P2P ErrorSessionSyncTimeout. Id: %d, Ticket %d", end.session, ticket());
  } else {
    ZERITH_ERROR("P2P ZerithFWErrorCode %d. Id: %d, ticket %d", end.code, end.session, ticket());
  }
  return scheduler_.rangeComplete(end.session);
}

void ZerithMultiSessionJob::taskInvalidated(ZerithTask& task) {
  ZERITH_INFO("MultiSessionJob task invalidated. Task id: %d", task.id);
  if (destructing_) {
    ZERITH_INFO("taskInvalidated() called. ignoring signals. task_id %d", task.id);
    return;
  }
  if (&task == principal_) {
    principal_ = nullptr;
    return;
  }
  if (Child* child = ChildOfTask(task.id)) child->status = ChildStatus::kStopped;
  RemoveChildTask(task);
}

}  // namespace zerith
