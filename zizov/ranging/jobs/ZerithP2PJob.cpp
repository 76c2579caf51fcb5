// Peer-to-peer sessions: start, Bluetooth-timed start, results and session ends.
#include "zizov/ranging/jobs/ZerithP2PJob.h"

#include <array>
#include <cmath>

#include "base/arithmetic.h"
#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

namespace {
constexpr uint32_t kReasonCompleted = 3, kReasonSyncTimeout = 4, kReasonDestroyed = 6,
                   kReasonConfirmed = 2;
constexpr uint64_t kEventCounterRange = 0x10000;
}  // namespace

AOPZerithP2PJob::AOPZerithP2PJob(const ServiceRequest& request, ZerithJobSupport& support,
                                 AOPZerithScheduler& scheduler, ZerithTask* task)
    : AOPZerithJob(request, support, scheduler), task_(task) {
  ZERITH_INFO("AOPZerithP2PJob Init. Ticket Id: %d", ticket());
}

AOPZerithP2PJob::~AOPZerithP2PJob() {
  ZERITH_INFO("AOPZerithP2PJob destructor. Ticket Id: %d", ticket());
  SendJobStatus(sv::job_status::kDestroyed, kReasonDestroyed);
  destructing_ = true;
  if (task_ != nullptr) DropTask(*task_);
}

ZerithTask* AOPZerithP2PJob::TakeTask() {
  if (task_ == nullptr) task_ = scheduler_.initTask(request_, *this);
  return task_;
}

spu::Status AOPZerithP2PJob::start(const Trigger& trigger) {
  ZERITH_INFO("AOPZerithP2PJob startJob");
  if (trigger.time_base != sv::kTimeBaseChip) {
    ZERITH_ERROR("AOPZerithP2PJob trigger command timebase must be Zerith");
    return spu::kError;
  }
  if (running_) return spu::kOk;
  if (TakeTask() == nullptr) {
    ZERITH_ERROR("Failed to init task for ticket id: %d", ticket());
    return spu::kError;
  }
  if (trigger.wait_for_bluetooth != 0) {
    stored_trigger_ = trigger;
    return spu::kOk;
  }
  ZERITH_INFO("P2P: setting base addr to: 0x%llx",
              static_cast<unsigned long long>(trigger.base_mac));
  SetBaseAddress(*task_, trigger.base_mac);
  uint64_t start = 0;
  uint32_t uncertainty = 0;
  const std::optional<uint64_t> now =
      support_.hubConverter().bToA(SPU_get_current_timestamp().count());
  if (now) {
    start = *now + MicrosToChipTicks(trigger.delay_us);
    uncertainty = trigger.uncertainty;
  } else {
    ZERITH_ERROR("AOPZerithP2PJob: Failed to convert time.");
    Notify(9, 13, ticket());
  }
  SPU_TRY(scheduler_.execTask(*task_, start, uncertainty));
  SendJobStatus(sv::job_status::kCreated, 0);
  return spu::kOk;
}

bool AOPZerithP2PJob::bluetoothTiming(spu::Bytes packet) {
  if (!stored_trigger_ || task_ == nullptr || task_->state != TaskState::kWaitingTrigger)
    return false;
  const Trigger trigger = *stored_trigger_;
  stored_trigger_.reset();
  StartOnTiming(trigger, packet);
  return true;
}

void AOPZerithP2PJob::StartOnTiming(const Trigger& trigger, spu::Bytes packet) {
  const auto time = base::Load<sv::BluetoothTime>(packet);
  const auto counter = base::Load<base::Le<uint16_t>>(packet, 7);
  if (!time || !counter) return;
  const uint64_t delay_ms = trigger.delay_us / 1000;
  // A period of 0 adds nothing, as the processor's division gives 0.
  const uint64_t event_counter =
      *counter + base::DivideOrZero(delay_ms, uint64_t{trigger.event_counter_period});
  if (event_counter >= kEventCounterRange) {
    ZERITH_ERROR("Offset too long. Results in invalid EC: %lld",
                 static_cast<long long>(event_counter));
    Notify(9, 14, ticket(), event_counter);
    return;
  }
  ZERITH_INFO("Future EC: %hu. Start in %lld ms", static_cast<uint16_t>(event_counter),
              static_cast<long long>(delay_ms));
  const uint64_t bluetooth_us = BluetoothClockToMicros(time->clock, time->offset_us);
  const std::optional<uint64_t> converted = support_.bluetoothConverter().bToA(bluetooth_us);
  if (!converted) {
    ZERITH_ERROR("AOPZerithP2PJob: Failed to convert time #EC.");
    Notify(9, 13, ticket());
    return;
  }
  std::array<std::byte, sv::kEventBytes> report{};
  auto out = std::span(report);
  (void)base::Store(out, base::Le<uint32_t>(sv::event_kind::kBluetoothStart));
  (void)base::Store(out, base::Le<uint32_t>(1), 4);
  (void)base::Store(out, base::Le<uint16_t>(ticket()), 8);
  (void)base::Store(out, base::Le<uint16_t>(static_cast<uint16_t>(event_counter)), 10);
  support_.sendReport(report, SPU_get_current_timestamp());
  ZERITH_INFO("P2P: setting base addr to: 0x%llx",
              static_cast<unsigned long long>(trigger.base_mac));
  SetBaseAddress(*task_, trigger.base_mac);
  const double lead = (static_cast<double>(trigger.delay_us) - trigger.uncertainty / 2.0) * 38.4;
  const uint64_t start = *converted + static_cast<uint64_t>(static_cast<int64_t>(std::round(lead)));
  if (scheduler_.execTask(*task_, start, trigger.uncertainty) == spu::kOk) {
    SendJobStatus(sv::job_status::kCreated, 0);
    return;
  }
  ZERITH_ERROR("Failed to runTask for ticket id: %d", ticket());
  Notify(9, 6, ticket());
}

spu::Status AOPZerithP2PJob::stop() {
  ZERITH_INFO("AOPZerithP2PJob stop job. Ticket Id: %d", ticket());
  stored_trigger_.reset();
  if (task_ == nullptr) {
    ZERITH_ERROR("stopJob called, but no task exists.");
    return spu::kNotFound;
  }
  SPU_TRY(scheduler_.suspendTask(*task_));
  SendJobStatus(sv::job_status::kStopped, 0);
  return spu::kOk;
}

spu::Status AOPZerithP2PJob::rangeResult(RangeResultRecord& record) {
  spu::Status status = spu::kOk;
  const uint16_t error = record.message.head.status;
  if (record.variant > 1) {
    ZERITH_ERROR("Range Result Event Error: 0x%x", 0);
    status = spu::kError;
  } else if (error == sv::kMissedCycle) {
    ZERITH_INFO("Missed ranging cycle");
  } else if (error != 0) {
    ZERITH_ERROR("Range Result Event Error: 0x%x", error);
    status = spu::kError;
  }
  ReportRangeResult(record);
  return status;
}

spu::Status AOPZerithP2PJob::sessionEnded(MessageRecord record) {
  const SessionEnd end = SessionEndOf(record);
  running_ = false;
  stored_trigger_.reset();
  uint32_t reason = 0;
  if (end.code == sv::kSessionCompleted) {
    ZERITH_INFO("P2P ErrorSessionCompleted. Ticket %d", ticket());
    reason = kReasonCompleted;
  } else if (end.code == sv::kSessionSyncTimeout) {
    ZERITH_INFO("P2P ErrorSessionSyncTimeout. Ticket %d", ticket());
    reason = kReasonSyncTimeout;
  } else {
    ZERITH_ERROR("P2P ZerithFWErrorCode %d for ticket %d", end.code, ticket());
  }
  SendJobStatus(sv::job_status::kEndedWithError, reason);
  return scheduler_.rangeComplete(end.session);
}

spu::Status AOPZerithP2PJob::chipResponse(MessageRecord record) {
  const Response response = ResponseOf(record);
  if (task_ == nullptr || response.session != task_->id) return spu::kNotFound;
  if (response.error != 0) return AOPZerithJob::chipResponse(record);
  if (response.opcode == 16) {
    running_ = true;
    SendJobStatus(sv::job_status::kRanging, kReasonConfirmed);
  }
  return spu::kOk;
}

void AOPZerithP2PJob::taskInvalidated(ZerithTask& task) {
  ZERITH_INFO("UserTriggeredJob task invalidated. Task id: %d", task.id);
  if (destructing_) {
    ZERITH_INFO("UserTriggeredJob ignoring signals");
    return;
  }
  if (task_ == nullptr || &task != task_) {
    ZERITH_ERROR("Signaled task id %d != job's task id %d", task.id,
                 task_ != nullptr ? task_->id : -1);
    return;
  }
  task_ = nullptr;
}

}  // namespace zerith
