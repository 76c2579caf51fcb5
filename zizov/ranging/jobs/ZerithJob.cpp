// The job base: its reports, notifications and the chip-sleep vote.
#include "zizov/ranging/jobs/ZerithJob.h"

#include <array>
#include <cstring>

#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;

AOPZerithJob::AOPZerithJob(const ServiceRequest& request, ZerithJobSupport& support,
                           AOPZerithScheduler& scheduler)
    : request_(request), support_(support), scheduler_(scheduler) {
  ZERITH_INFO("AOPZerithJob Init");
  support_.jobCreated();
}

AOPZerithJob::~AOPZerithJob() {
  ZERITH_INFO("AOPZerithJob destructor");
  support_.jobDestroyed();
}

AOPZerithJob::Response AOPZerithJob::ResponseOf(MessageRecord record) {
  const auto head = *base::Load<sv::ChipMessageHead>(record, sv::kMessageRecordHead);
  return {.opcode = static_cast<uint16_t>(head.header & 0x3FF),
          .error = head.status,
          .session = head.session};
}

AOPZerithJob::SessionEnd AOPZerithJob::SessionEndOf(MessageRecord record) {
  const auto event = *base::Load<sv::SessionEndedEvent>(record, sv::kMessageRecordHead);
  return {.session = event.head.session, .code = event.end_code};
}

spu::Status AOPZerithJob::chipResponse(MessageRecord record) {
  const Response response = ResponseOf(record);
  if (response.error == 0) return spu::kOk;
  ZERITH_ERROR("Rsp; Ticket: %d,Ses:%d,OID:%d,Err:%d", ticket(), response.session, response.opcode,
               response.error);
  return spu::kError;
}

void AOPZerithJob::SendJobStatus(uint8_t status, uint32_t reason) {
  std::array<std::byte, sv::kEventBytes> payload{};
  (void)base::Store(std::span(payload), sv::JobStatus{.kind = sv::event_kind::kJobStatus,
                                                      .ticket = ticket(),
                                                      .status = status,
                                                      .reason = reason,
                                                      .value = ~uint64_t{0}});
  support_.sendReport(payload, SPU_get_current_timestamp());
}

void AOPZerithJob::ReportRangeResult(RangeResultRecord& record) {
  record.ticket = ticket();
  std::array<std::byte, sv::kEventBytes> payload{};
  (void)base::Store(std::span(payload), base::Le<uint32_t>(sv::event_kind::kRangeResult));
  (void)base::Store(std::span(payload), record, sizeof(uint32_t));
  support_.sendReport(payload, base::Micros(record.time));
}

void AOPZerithJob::Notify(uint16_t code, uint16_t detail, uint64_t value1, uint64_t value2) {
  support_.sendNotification({.code = code, .detail = detail, .value1 = value1, .value2 = value2});
}

void AOPZerithJob::SetBaseAddress(ZerithTask& task, uint64_t address) {
  task.setPeerAddress(address);
}

void AOPZerithJob::DropTask(ZerithTask& task) {
  if (scheduler_.invalidateTask(task) != spu::kOk)
    ZERITH_ERROR("Failed to invalidate task: %d", task.id);
  scheduler_.releaseTask(task);
}

}  // namespace zerith
