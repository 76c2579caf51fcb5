// The beacon and point-to-share initiators: one session each, started by an advertisement.
#include <cstring>

#include "zizov/ranging/jobs/ZerithAdvertisementJobs.h"
#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {
constexpr uint8_t kBeaconSession = 19, kPointToShareSession = 20;
constexpr uint8_t kBeaconElement = 2, kPointToShareElement = 15, kPointToShareMark = 53;
constexpr uint64_t kPointToShareLead = 460'800;  // 12 ms of chip ticks
constexpr uint32_t kReasonConfirmed = 2, kReasonMeasured = 1, kReasonDestroyed = 6;

bool Error(const AOPZerithJob::RangeResultRecord& record, uint16_t value) {
  return record.message.head.status == value;
}
}  // namespace

// Shared pieces of the advertisement-driven kinds.

uint64_t AddressOf(spu::Bytes six) {
  uint64_t address = 0;
  for (size_t i = 0; i < sv::kAddressBytes && i < six.size(); ++i)
    address |= uint64_t{std::to_integer<uint8_t>(six[i])} << (8 * i);
  return address;
}

uint64_t AddressOf(const Advertisement& advertisement) {
  return AddressOf(std::as_bytes(std::span(advertisement.address)));
}

Advertisement SyntheticPointToShareAdvertisement() {
  Advertisement advertisement{};
  advertisement.element[0] = kPointToShareElement;
  advertisement.element[3] = kPointToShareMark;
  return advertisement;
}

uint32_t ZerithAdvertisementJob::ReasonOf(uint16_t code) {
  if (code == sv::kSessionCompleted) return 3;
  if (code == sv::kSessionSyncTimeout) return 4;
  return 0;
}

ZerithTask* ZerithInitiatorJob::TakeTask() {
  if (task_ == nullptr) task_ = scheduler_.initTask(request_, *this);
  if (task_ == nullptr) Notify(13, 5, ticket());
  return task_;
}

void ZerithInitiatorJob::taskInvalidated(ZerithTask& task) {
  if (destructing_) {
    ZERITH_INFO("Ignoring signals. task_id %d", task.id);
    return;
  }
  if (&task == task_) task_ = nullptr;
}

void ZerithInitiatorJob::DestroyTask() {
  destructing_ = true;
  if (task_ != nullptr) DropTask(*task_);
}

// Beacon initiator.

AOPZerithLKP2InitiatorJob::~AOPZerithLKP2InitiatorJob() {
  SendJobStatus(sv::job_status::kDestroyed, kReasonDestroyed);
  DestroyTask();
}

bool AOPZerithLKP2InitiatorJob::matches(spu::Bytes element) const {
  return !element.empty() && std::to_integer<uint8_t>(element[0]) == kBeaconElement;
}

void AOPZerithLKP2InitiatorJob::advertisementMatched(const Advertisement&) {
  if (task_ != nullptr && task_->state != TaskState::kWaitingTrigger) return;
  if (TakeTask() == nullptr) return;
  const spu::Status status = scheduler_.execTask(*task_, 0, 0);
  if (status != spu::kOk) return Notify(13, 6, ticket(), status);
  SendJobStatus(sv::job_status::kCreated, kReasonConfirmed);
  started_ = true;
}

spu::Status AOPZerithLKP2InitiatorJob::multiSessionFrameComplete(MessageRecord record) {
  const Response frame = ResponseOf(record);
  if (task_ == nullptr || frame.session != task_->id || frame.error != 0) return spu::kOk;
  if (!ranging_) SendJobStatus(sv::job_status::kRanging, 0);
  ranging_ = true;
  return spu::kOk;
}

spu::Status AOPZerithLKP2InitiatorJob::rangeResult(RangeResultRecord& record) {
  if (!SessionTypeIs(record, kBeaconSession)) {
    ZERITH_ERROR("LKP2 Initiator: meas w/ bad sess type %d", record.message.session_type);
  } else if (Error(record, 0)) {
    ZERITH_ERROR("LKP2 Initiator is not supposed to get measurements");
  } else if (Error(record, sv::kMissedCycle)) {
    ZERITH_INFO("LKP2 Initiator Missed Ranging Cycle");
    return spu::kOk;
  } else {
    ZERITH_ERROR("LKP2 Initiator ERROR CODE: %d", record.message.head.status.get());
  }
  return spu::kError;
}

spu::Status AOPZerithLKP2InitiatorJob::sessionEnded(MessageRecord record) {
  const SessionEnd end = SessionEndOf(record);
  const uint32_t reason = ReasonOf(end.code);
  if (reason == 3) ZERITH_INFO("Loopmark2 Initiator ErrorSessionCompleted. Ticket %d", ticket());
  if (reason == 4) ZERITH_INFO("Loopmark2 Initiator ErrorSessionSyncTimeout. Ticket %d", ticket());
  if (reason == 0)
    ZERITH_ERROR("Loopmark2 Initiator ZerithFWErrorCode %d for ticket %d", end.code, ticket());
  SendJobStatus(sv::job_status::kEndedWithError, reason);
  return scheduler_.rangeComplete(end.session);
}

spu::Status AOPZerithLKP2InitiatorJob::stop() {
  started_ = false;
  ZERITH_INFO("BeaconInitiatorJob stop job. Ticket Id: %d", ticket());
  SendJobStatus(sv::job_status::kStopped, 0);
  if (task_ != nullptr) return scheduler_.suspendTask(*task_);
  return spu::kOk;
}

// Point-to-share initiator.

AOPZerithP2SInitiatorJob::~AOPZerithP2SInitiatorJob() {
  SendJobStatus(sv::job_status::kDestroyed, kReasonDestroyed);
  DestroyTask();
}

bool AOPZerithP2SInitiatorJob::matches(spu::Bytes element) const {
  return element.size() >= 4 && std::to_integer<uint8_t>(element[0]) == kPointToShareElement &&
         std::to_integer<uint8_t>(element[3]) == kPointToShareMark;
}

void AOPZerithP2SInitiatorJob::advertisementMatched(const Advertisement& advertisement) {
  if (task_ != nullptr && task_->state != TaskState::kWaitingTrigger) {
    if (!may_schedule_) return;
    if (lists_.initiatorSlotSchedule(advertisement, task_->id)) {
      may_schedule_ = false;
    } else {
      Notify(14, 0, task_->id);
    }
    return;
  }
  if (ranging_) {
    ZERITH_INFO("Already ranging. ticket_id = %d", ticket());
    return;
  }
  StartSession();
}

void AOPZerithP2SInitiatorJob::StartSession() {
  if (TakeTask() == nullptr) return;
  const std::optional<uint64_t> now =
      support_.hubConverter().bToA(SPU_get_current_timestamp().count());
  if (!now) {
    ZERITH_ERROR("AOPZerithP2SInitiatorJob: Failed to convert time.");
    return Notify(9, 13, ticket());
  }
  const spu::Status status = scheduler_.execTask(*task_, *now + kPointToShareLead, 0);
  if (status != spu::kOk) return Notify(13, 6, ticket(), status);
  SendJobStatus(sv::job_status::kCreated, kReasonConfirmed);
  started_ = true;
}

spu::Status AOPZerithP2SInitiatorJob::chipEvent(MessageRecord) {
  may_schedule_ = true;
  return spu::kOk;
}

spu::Status AOPZerithP2SInitiatorJob::multiSessionFrameComplete(MessageRecord record) {
  const Response frame = ResponseOf(record);
  if (task_ == nullptr || frame.session != task_->id || frame.error != 0) return spu::kOk;
  if (!frame_seen_) SendJobStatus(sv::job_status::kRanging, 0);
  frame_seen_ = true;
  ranging_ = true;
  return spu::kOk;
}

spu::Status AOPZerithP2SInitiatorJob::rangeResult(RangeResultRecord& record) {
  if (!SessionTypeIs(record, kPointToShareSession)) {
    ZERITH_ERROR("PTS Initiator: meas w/ bad sess type %d", record.message.session_type);
    return spu::kError;
  }
  spu::Status status = spu::kOk;
  if (Error(record, 0)) {
    if (!ranging_) SendJobStatus(sv::job_status::kRanging, kReasonMeasured);
    ranging_ = true;
  } else if (!Error(record, sv::kMissedCycle)) {
    ZERITH_ERROR("Range Result Event Error: %d", record.message.head.status.get());
    status = spu::kError;
  }
  ReportRangeResult(record);
  return status;
}

spu::Status AOPZerithP2SInitiatorJob::sessionEnded(MessageRecord record) {
  const SessionEnd end = SessionEndOf(record);
  const uint32_t reason = ReasonOf(end.code);
  if (reason == 3) ZERITH_INFO("PTS Init ErrorSessionCompleted. Ticket %d", ticket());
  if (reason == 4) ZERITH_INFO("PTS Init ErrorSessionSyncTimeout. Ticket %d", ticket());
  if (reason == 0) ZERITH_ERROR("PTS Init ZerithFWErrorCode %d for ticket %d", end.code, ticket());
  SendJobStatus(sv::job_status::kEndedWithError, reason);
  return scheduler_.rangeComplete(end.session);
}

spu::Status AOPZerithP2SInitiatorJob::stop() {
  ranging_ = false;
  ZERITH_INFO("PointToShareInitiatorJob stop job. Ticket Id: %d", ticket());
  SendJobStatus(sv::job_status::kStopped, 0);
  if (task_ != nullptr) return scheduler_.suspendTask(*task_);
  return spu::kOk;
}

}  // namespace zerith
