// The beacon and point-to-share responders: one task per advertiser, one at a time for a beacon
// and up to 25 for point-to-share, each started at the time its advertisement implies.
#include <algorithm>
#include <cstring>

#include "zizov/ranging/jobs/ZerithAdvertisementJobs.h"
#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {
constexpr uint8_t kBeaconSession = 19, kPointToShareSession = 20;
constexpr uint8_t kBeaconElement = 2, kPointToShareElement = 15, kPointToShareMark = 53;
constexpr uint32_t kReasonConfirmed = 2, kReasonMeasured = 1, kReasonDestroyed = 6;
/// Message offsets of a single-session frame: its peer, its chip time, and the part reported.
constexpr size_t kFramePeerAt = 19, kFrameTimeAt = 9, kFrameLengthAt = 2, kFrameCopyAt = 18;
/// Event kind 231: kind, u32 1, ticket, u64 length, then the frame.
constexpr size_t kFrameReportHead = 18;
}  // namespace

// Shared pieces.

bool ZerithResponderJob::HasTaskFor(uint64_t peer) const {
  return std::any_of(tasks_.begin(), tasks_.begin() + count_,
                     [peer](const ZerithTask* task) { return task->peerAddress() == peer; });
}

bool ZerithResponderJob::Owns(uint16_t session) const {
  return std::any_of(tasks_.begin(), tasks_.begin() + count_,
                     [session](const ZerithTask* task) { return task->id == session; });
}

bool ZerithResponderJob::Add(ZerithTask& task) {
  if (count_ == capacity_) return false;
  tasks_[count_++] = &task;
  return true;
}

void ZerithResponderJob::Remove(const ZerithTask& task) {
  const auto end = tasks_.begin() + count_;
  const auto at = std::find(tasks_.begin(), end, &task);
  if (at == end) return;
  std::copy(at + 1, end, at);
  --count_;
}

void ZerithResponderJob::taskInvalidated(ZerithTask& task) {
  if (destructing_) {
    ZERITH_INFO("Ignoring signals. task_id %d", task.id);
    return;
  }
  Remove(task);
}

void ZerithResponderJob::StartTask(uint64_t peer,
                                   const ZerithAdvertisementSupport::ResponderStart& start) {
  ZerithTask* task = scheduler_.initTask(request_, *this);
  if (task == nullptr) return Notify(13, 5, ticket());
  if (!Add(*task)) {
    Notify(13, 7, ticket());
    DropTask(*task);
    return;
  }
  task->setPeerAddress(peer);
  const spu::Status status = scheduler_.execTask(*task, start.start, start.uncertainty);
  if (status != spu::kOk) Notify(13, 6, ticket(), status);
}

void ZerithResponderJob::DropAll() {
  destructing_ = true;
  while (count_ != 0) {
    ZerithTask* task = tasks_[--count_];
    DropTask(*task);
  }
}

// Beacon responder.

AOPZerithLKP2ResponderJob::AOPZerithLKP2ResponderJob(const ServiceRequest& request,
                                                     ZerithJobSupport& support,
                                                     AOPZerithScheduler& scheduler,
                                                     ZerithAdvertisementSupport& lists)
    : ZerithResponderJob(request, support, scheduler, lists, 1) {
  ZERITH_INFO("Created lkp2_responder_job_");
  SendJobStatus(sv::job_status::kCreated, 5);
}

AOPZerithLKP2ResponderJob::~AOPZerithLKP2ResponderJob() {
  SendJobStatus(sv::job_status::kDestroyed, kReasonDestroyed);
  DropAll();
}

bool AOPZerithLKP2ResponderJob::matches(spu::Bytes element) const {
  return !element.empty() && std::to_integer<uint8_t>(element[0]) == kBeaconElement;
}

void AOPZerithLKP2ResponderJob::advertisementMatched(const Advertisement& advertisement) {
  if (!lists_.advertisementAllowed(advertisement)) return;
  const uint64_t peer = AddressOf(advertisement);
  if (HasTaskFor(peer)) return;
  const auto start = lists_.responderStartTime(advertisement);
  if (!start) return;
  const bool running = std::any_of(tasks_.begin(), tasks_.begin() + count_, [](const auto* task) {
    return task->state == TaskState::kRunning;
  });
  if (running) return Notify(13, 12, ticket(), peer);
  StartTask(peer, *start);
}

void AOPZerithLKP2ResponderJob::taskRunning(ZerithTask&) {
  if (!running_reported_) SendJobStatus(sv::job_status::kRanging, kReasonConfirmed);
  running_reported_ = true;
}

spu::Status AOPZerithLKP2ResponderJob::rangeResult(RangeResultRecord& record) {
  const sv::RangeResultEvent& message = record.message;
  if (message.session_type != kBeaconSession) {
    ZERITH_ERROR("Loopmark2 Responder: meas w/ bad sess type %d", message.session_type);
    return spu::kError;
  }
  if (message.head.status == sv::kMissedCycle) {
    ZERITH_INFO("BeaconResponderJob Missed ranging cycle");
    return spu::kOk;
  }
  if (message.head.status != 0) {
    ZERITH_ERROR("BeaconResponderJob Range Result Event Error: %d", message.head.status.get());
    ranging_ = false;
    return spu::kError;
  }
  ZERITH_INFO("BeaconResponderJob meas. sess_id: %d,mac:0x%llx", message.head.session.get(),
              static_cast<unsigned long long>(message.peer.get()));
  ZERITH_INFO("az_deg:%d,el_deg:%d,tof_ps:%d", message.azimuth.get(), message.elevation.get(),
              static_cast<int>(message.time_of_flight_ps.get()));
  if (!ranging_) SendJobStatus(sv::job_status::kRanging, kReasonMeasured);
  ranging_ = true;
  ReportRangeResult(record);
  return spu::kOk;
}

spu::Status AOPZerithLKP2ResponderJob::sessionEnded(MessageRecord record) {
  const SessionEnd end = SessionEndOf(record);
  const uint32_t reason = ReasonOf(end.code);
  if (reason == 3) ZERITH_INFO("Loopmark2 Responder ErrorSessionCompleted. Ticket %d", ticket());
  if (reason == 4) ZERITH_INFO("Loopmark2 Responder ErrorSessionSyncTimeout. Ticket %d", ticket());
  if (reason == 0)
    ZERITH_ERROR("Loopmark2 Responder ZerithFWErrorCode %d for ticket %d", end.code, ticket());
  if (count_ == 1 && Owns(end.session)) SendJobStatus(sv::job_status::kEndedWithError, 0);
  return scheduler_.rangeComplete(end.session);
}

spu::Status AOPZerithLKP2ResponderJob::stop() {
  ZERITH_INFO("BeaconResponderJob stop job. Ticket Id: %d", ticket());
  SendJobStatus(sv::job_status::kStopped, 0);
  for (size_t i = count_; i > 0; --i) (void)scheduler_.invalidateTask(*tasks_[i - 1]);
  return spu::kOk;
}

// Point-to-share responder.

AOPZerithP2SResponderJob::~AOPZerithP2SResponderJob() {
  SendJobStatus(sv::job_status::kDestroyed, kReasonDestroyed);
  DropAll();
}

bool AOPZerithP2SResponderJob::matches(spu::Bytes element) const {
  return element.size() >= 4 && std::to_integer<uint8_t>(element[0]) == kPointToShareElement &&
         std::to_integer<uint8_t>(element[3]) == kPointToShareMark;
}

void AOPZerithP2SResponderJob::advertisementMatched(const Advertisement& advertisement) {
  if (!lists_.advertisementAllowed(advertisement)) return;
  const uint64_t peer = AddressOf(advertisement);
  if (HasTaskFor(peer)) return;
  const auto start = lists_.responderStartTime(advertisement);
  if (!start) return;
  SendJobStatus(sv::job_status::kCreated, kReasonConfirmed);
  if (count_ == capacity_) {
    EvictEarliest();
    return Notify(13, 12, ticket(), peer);
  }
  StartTask(peer, *start);
}

void AOPZerithP2SResponderJob::EvictEarliest() {
  ZerithTask* earliest = *std::min_element(
      tasks_.begin(), tasks_.begin() + count_,
      [](const auto* a, const auto* b) { return a->trigger_time < b->trigger_time; });
  ZERITH_INFO("P2SResp load balancing. Invalidating task id:%d", earliest->id);
  (void)scheduler_.invalidateTask(*earliest);
}

void AOPZerithP2SResponderJob::allowListChanged() {
  for (size_t i = count_; i > 0; --i) {
    ZerithTask& task = *tasks_[i - 1];
    if (lists_.onAllowList(task.peerAddress())) continue;
    if (scheduler_.invalidateTask(task) != spu::kOk)
      ZERITH_ERROR("whitelistDidChange: Failed to invalidate task.");
  }
}

spu::Status AOPZerithP2SResponderJob::singleSessionFrameComplete(MessageRecord record) {
  const Response frame = ResponseOf(record);
  if (!Owns(frame.session)) return spu::kError;
  const size_t head = sv::kMessageRecordHead;
  if (frame.error == 0 && !frame_seen_) {
    frame_seen_ = true;
    SendJobStatus(sv::job_status::kRanging, kReasonMeasured);
    lists_.release(*base::Load<base::Le<uint64_t>>(record, head + kFramePeerAt));
  }
  // The frame's own length, bounded by what the record and the report hold.
  const size_t room =
      std::min(sv::kMessageRecordBytes - (head + kFrameCopyAt), sv::kEventBytes - kFrameReportHead);
  const size_t length =
      std::min<size_t>(*base::Load<base::Le<uint16_t>>(record, head + kFrameLengthAt) + 16, room);
  std::array<std::byte, sv::kEventBytes> payload{};
  auto out = std::span(payload);
  (void)base::Store(out, base::Le<uint32_t>(sv::event_kind::kFrameComplete));
  (void)base::Store(out, base::Le<uint32_t>(1), 4);
  (void)base::Store(out, base::Le<uint16_t>(ticket()), 8);
  (void)base::Store(out, base::Le<uint64_t>(length - 16), 10);
  std::memcpy(payload.data() + kFrameReportHead, record.data() + head + kFrameCopyAt, length);
  const uint64_t chip_time = *base::Load<base::Le<uint64_t>>(record, head + kFrameTimeAt);
  const uint64_t now = SPU_get_current_timestamp().count();
  support_.sendReport(payload, base::Micros(support_.hubConverter().aToB(chip_time).value_or(now)));
  return spu::kOk;
}

spu::Status AOPZerithP2SResponderJob::rangeResult(RangeResultRecord& record) {
  if (!SessionTypeIs(record, kPointToShareSession)) {
    ZERITH_ERROR("P2S Responder: meas w/ bad sess type %d", record.message.session_type);
  } else if (record.message.head.status == 0) {
    ZERITH_ERROR("P2S responder is not supposed to get measurements");
  } else if (record.message.head.status == sv::kMissedCycle) {
    ZERITH_INFO("P2S Responder Missed Ranging Cycle");
    return spu::kOk;
  } else {
    ZERITH_ERROR("P2S ERROR CODE: %d", record.message.head.status.get());
  }
  return spu::kError;
}

spu::Status AOPZerithP2SResponderJob::sessionEnded(MessageRecord record) {
  const SessionEnd end = SessionEndOf(record);
  const uint32_t reason = ReasonOf(end.code);
  if (end.code == sv::kSessionSyncTimeout) {
    for (size_t i = 0; i < count_; ++i) {
      if (tasks_[i]->id != end.session) continue;
      const uint64_t peer = tasks_[i]->peerAddress();
      if (!lists_.strike(peer))
        ZERITH_ERROR("Failed to add blacklist. 0x%llx", static_cast<unsigned long long>(peer));
    }
  } else if (reason == 3) {
    ZERITH_INFO("P2S Responder ErrorSessionCompleted. Ticket %d", ticket());
  } else {
    ZERITH_ERROR("P2S Responder ZerithFWErrorCode %d for ticket %d", end.code, ticket());
  }
  const bool last = count_ == 0 || (count_ == 1 && Owns(end.session));
  if (last) SendJobStatus(sv::job_status::kEndedWithError, reason);
  return scheduler_.rangeComplete(end.session);
}

spu::Status AOPZerithP2SResponderJob::stop() {
  ZERITH_INFO("AOPZerithP2SResponderJob stop job. Ticket Id: %d", ticket());
  SendJobStatus(sv::job_status::kStopped, 0);
  return spu::kOk;
}

}  // namespace zerith
