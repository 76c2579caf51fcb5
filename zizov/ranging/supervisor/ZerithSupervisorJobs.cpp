// Service requests: creating, triggering, stopping and destroying jobs, and the job reset.
#include <algorithm>
#include <cstring>

#include "zizov/ranging/supervisor/ZerithLog.h"
#include "zizov/ranging/supervisor/ZerithSupervisor.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {

/// Holds a task that no job will take: it is only made to be invalidated.
class NoOwner final : public ZerithTaskOwner {};
constinit NoOwner no_owner;

/// The notification of a command input of the wrong size.
template <typename T>
std::optional<T> Exactly(spu::Bytes in, size_t expected, sv::Notification& failure) {
  if (in.size() != expected) {
    failure = {.code = 21, .value1 = in.size(), .value2 = expected};
    return std::nullopt;
  }
  T value;
  std::memcpy(&value, in.data(), sizeof(T));
  return value;
}

}  // namespace

spu::Status AOPZerithSupervisor::NewServiceRequest(Bytes in, Reply& reply) {
  sv::Notification failure{};
  const auto request = Exactly<ServiceRequest>(in, sizeof(ServiceRequest), failure);
  if (!request) return Fail(reply, spu::kBadArgument, failure);
  if (JobOf(request->ticket) != nullptr) {
    ZERITH_ERROR("Job with this ticket ID (%d) already exists.", request->ticket.get());
    ZERITH_ERROR("Overriding the job of ticket %d.", request->ticket.get());
    (void)DestroyJob(request->ticket);
  }
  ZERITH_INFO("createJobForRequest for request ticket_id %d", request->ticket.get());
  const spu::Status status = CreateJob(*request);
  if (status != spu::kOk) return Fail(reply, status, {.code = 8, .value1 = request->ticket.get()});
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::CreateJob(const ServiceRequest& request) {
  switch (request.job_type) {
    case sv::job_type::kP2P:
      return CreateP2PJob(request);
    case sv::job_type::kPointToShare:
      return CreatePointToShareJob(request);
    case sv::job_type::kBeacon:
      return CreateBeaconJob(request);
    case sv::job_type::kMultiSession:
      return CreateMultiSessionJob(request);
    default:
      return spu::kError;
  }
}

spu::Status AOPZerithSupervisor::CreateP2PJob(const ServiceRequest& request) {
  ZerithTask* task = nullptr;
  auto slot = std::ranges::find_if(p2p_jobs_, [](const auto& job) { return !job.has_value(); });
  // The task's owner is the slot's job once it is built.
  if (slot == p2p_jobs_.end()) {
    task = scheduler_.initTask(request, no_owner);
    if (task == nullptr) {
      ZERITH_ERROR("Scheduler task initialization failed");
      return spu::kError;
    }
    ZERITH_INFO("Sched init task success. id = %d ", task->id);
    ZERITH_ERROR("failed to create job for ticket %d", request.ticket.get());
    ZERITH_ERROR("p2p_jobs_.size() == %zu", p2p_jobs_.size());
    if (scheduler_.invalidateTask(*task) != spu::kOk)
      ZERITH_ERROR("Failed to invalidate task: %d", task->id);
    return spu::kNoMemory;
  }
  slot->emplace(request, *this, scheduler_, nullptr);
  task = scheduler_.initTask(request, **slot);
  if (task == nullptr) {
    ZERITH_ERROR("Scheduler task initialization failed");
    slot->reset();
    return spu::kError;
  }
  ZERITH_INFO("Sched init task success. id = %d ", task->id);
  (*slot)->adoptTask(*task);
  ZERITH_INFO("Created p2p_job");
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::CreateMultiSessionJob(const ServiceRequest& request) {
  multi_session_job_.reset();
  multi_session_job_.emplace(request, *this, scheduler_, nullptr);
  ZerithTask* task = scheduler_.initTask(request, *multi_session_job_);
  if (task == nullptr) {
    ZERITH_ERROR("Scheduler task initialization failed");
    multi_session_job_.reset();
    return spu::kError;
  }
  ZERITH_INFO("Sched init task success. id = %d ", task->id);
  multi_session_job_->adoptTask(*task);
  ZERITH_INFO("Created multisession_job");
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::CreatePointToShareJob(const ServiceRequest& request) {
  switch (request.trigger_event) {
    case sv::trigger_event::kP2SInitiator:
      if (p2s_initiator_)
        ZERITH_ERROR("p2s_initiator_job_ already defined for service ticket id %d. Overriding.",
                     p2s_initiator_->ticket());
      p2s_initiator_.reset();
      p2s_initiator_.emplace(request, *this, scheduler_, *this);
      ZERITH_INFO("Created p2s_initiator_job_");
      return spu::kOk;
    case sv::trigger_event::kP2SResponder:
      if (p2s_responder_)
        ZERITH_ERROR("p2s_responder_job_ already defined for service ticket id %d. Overriding.",
                     p2s_responder_->ticket());
      p2s_responder_.reset();
      p2s_responder_.emplace(request, *this, scheduler_, *this);
      ZERITH_INFO("Created p2s_responder_job_");
      return spu::kOk;
    default:
      ZERITH_ERROR("Failed to create P2S job. Invalid Ranging Trigger Event: %u",
                   request.trigger_event);
      return spu::kError;
  }
}

spu::Status AOPZerithSupervisor::CreateBeaconJob(const ServiceRequest& request) {
  switch (request.trigger_event) {
    case sv::trigger_event::kBeaconInitiator:
      if (beacon_initiator_)
        ZERITH_ERROR("lkp2_initiator_job_ already defined for service ticket id %d. Overriding.",
                     beacon_initiator_->ticket());
      beacon_initiator_.reset();
      beacon_initiator_.emplace(request, *this, scheduler_, *this);
      return spu::kOk;
    case sv::trigger_event::kBeaconResponder:
      if (beacon_responder_)
        ZERITH_ERROR("lkp2_responder_job_ already defined for service ticket id %d. Overriding.",
                     beacon_responder_->ticket());
      beacon_responder_.reset();
      beacon_responder_.emplace(request, *this, scheduler_, *this);
      return spu::kOk;
    default:
      ZERITH_ERROR("Failed to create LKP2 Job. Invalid RangingTriggerEvent: %u",
                   request.trigger_event);
      return spu::kError;
  }
}

AOPZerithJob* AOPZerithSupervisor::JobOf(uint16_t ticket) {
  const auto Matches = [ticket](auto& job) -> AOPZerithJob* {
    return job && job->ticket() == ticket ? &*job : nullptr;
  };
  if (AOPZerithJob* job = Matches(p2s_initiator_)) return job;
  if (AOPZerithJob* job = Matches(p2s_responder_)) return job;
  if (AOPZerithJob* job = Matches(beacon_responder_)) return job;
  if (AOPZerithJob* job = Matches(beacon_initiator_)) return job;
  if (AOPZerithJob* job = Matches(multi_session_job_)) return job;
  for (auto& slot : p2p_jobs_)
    if (AOPZerithJob* job = Matches(slot)) return job;
  return nullptr;
}

bool AOPZerithSupervisor::DestroyJob(uint16_t ticket) {
  const auto Destroy = [ticket](auto& job) {
    if (!job || job->ticket() != ticket) return false;
    job.reset();
    return true;
  };
  if (Destroy(p2s_initiator_) || Destroy(p2s_responder_) || Destroy(beacon_responder_) ||
      Destroy(beacon_initiator_) || Destroy(multi_session_job_))
    return true;
  for (auto& slot : p2p_jobs_)
    if (Destroy(slot)) return true;
  return false;
}

spu::Status AOPZerithSupervisor::TriggerStart(Bytes in, Reply& reply) {
  sv::Notification failure{};
  const auto trigger = Exactly<sv::Trigger>(in, sizeof(sv::Trigger), failure);
  if (!trigger) return Fail(reply, spu::kBadArgument, failure);
  const uint16_t ticket = trigger->ticket;
  if (p2s_initiator_ && p2s_initiator_->ticket() == ticket) {
    if ((spmi_settings_ & sv::spmi_settings::kProcess) == 0)
      p2s_initiator_->advertisementMatched(SyntheticPointToShareAdvertisement());
    return spu::kOk;
  }
  spu::Status status = spu::kNotFound;
  if (multi_session_job_ && multi_session_job_->ticket() == ticket) {
    status = multi_session_job_->start(*trigger);
  } else {
    for (auto& slot : p2p_jobs_)
      if (slot && slot->ticket() == ticket) status = slot->start(*trigger);
  }
  if (status == spu::kNotFound) return Fail(reply, status, {.code = 12, .value1 = ticket});
  if (status != spu::kOk) return Fail(reply, status, {.code = 9, .value1 = ticket});
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::TriggerStop(Bytes in, Reply& reply) {
  sv::Notification failure{};
  const auto ticket = Exactly<base::Le<uint16_t>>(in, sizeof(uint16_t), failure);
  if (!ticket) return Fail(reply, spu::kBadArgument, failure);
  AOPZerithJob* job = JobOf(*ticket);
  if (job == nullptr) return Fail(reply, spu::kNotFound, {.code = 12, .value1 = ticket->get()});
  const spu::Status status = job->stop();
  if (status != spu::kOk) return Fail(reply, status, {.code = 10, .value1 = ticket->get()});
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::Cancel(Bytes in, Reply& reply) {
  sv::Notification failure{};
  const auto ticket = Exactly<base::Le<uint16_t>>(in, sizeof(uint16_t), failure);
  if (!ticket) return Fail(reply, spu::kBadArgument, failure);
  if (!DestroyJob(*ticket)) return Fail(reply, spu::kError, {.code = 11, .value1 = ticket->get()});
  return spu::kOk;
}

// The chip-sleep vote.

void AOPZerithSupervisor::jobCreated() {
  if (jobs_++ == 0 && allow_chip_sleep_) (void)handle_.configureFWSleep(false);
}

void AOPZerithSupervisor::jobDestroyed() {
  if (jobs_ == 0) return;
  if (--jobs_ == 0 && allow_chip_sleep_) (void)handle_.configureFWSleep(true);
}

// Resets.

void AOPZerithSupervisor::ResetJobs() {
  ZERITH_INFO("AOPZerithSupervisor::_resetJobs()");
  jobs_ready_ = false;
  handle_.resetStarted();
  for (auto& slot : p2p_jobs_) slot.reset();
  p2s_initiator_.reset();
  p2s_responder_.reset();
  beacon_initiator_.reset();
  beacon_responder_.reset();
  const size_t queued = handle_.commandsQueuedWhileResetting();
  ZERITH_INFO("ZerithServiceHandle count commands enq: %zu", queued);
  ZERITH_INFO("_resetJobs cmdsEnqueuedCount = %lu", static_cast<unsigned long>(queued));
  if (queued == 0) commandQueueDrained();
}

void AOPZerithSupervisor::commandQueueDrained() {
  const ScopedLock held(lock_);
  ZERITH_INFO("AOPZerithSupervisor::onCommandQueueDrained()");
  jobs_ready_ = true;
  std::array<std::byte, sv::kEventBytes> payload{};
  (void)base::Store(std::span(payload), base::Le<uint32_t>(sv::event_kind::kJobsReset));
  (void)base::Store(std::span(payload), base::Le<uint32_t>(1), sizeof(uint32_t));
  sendReport(payload, SPU_get_current_timestamp());
  handle_.resetCompleted();
}

void AOPZerithSupervisor::Goodbye() {
  ZERITH_INFO("AOPZerithSupervisor::_apGoodbye()");
  handle_.clearCommandQueue();
  ResetJobs();
}

}  // namespace zerith
