// The chip's responses, events and time-sync pairs, as the service handle hands them on.
#include <algorithm>
#include <cstring>

#include "zizov/ranging/supervisor/ZerithLog.h"
#include "zizov/ranging/supervisor/ZerithSupervisor.h"

namespace zerith {

namespace sv = spu::wire::zerith_supervisor;
namespace ev = sv::chip_event;
using Kind = AOPZerithServiceHandle::MessageKind;

namespace {

constexpr size_t kHead = sv::kMessageRecordHead;
constexpr size_t kReceiveTimeAt = 132, kDebugBytes = 112, kArrivalBytes = 64, kPowerStatsBytes = 92;
constexpr size_t kRangeResultTimeAt = 9, kTimestampTimeAt = 12, kPairingTimeAt = 8,
                 kMacAddressAt = 6;
/// The u16 status of a response or of a range completion, and where most messages name a session.
constexpr size_t kStatusAt = 4, kSessionAt = 6;
/// The low bits of a message's first word: an event's id, or the opcode that a response answers.
constexpr uint32_t kIdBits = 0x3FF;

uint16_t U16(spu::Bytes record, size_t message_offset) {
  return base::Load<base::Le<uint16_t>>(record, kHead + message_offset).value_or(0);
}
uint64_t U64(spu::Bytes record, size_t message_offset) {
  return base::Load<base::Le<uint64_t>>(record, kHead + message_offset).value_or(0);
}

/// Where an event keeps its session id.
size_t SessionOffsetOf(uint16_t id) {
  if (id == ev::kResultDebug) return 4;
  if (id == ev::kAngleData || id == ev::kArrivalData) return 5;
  return kSessionAt;
}

/// An event that goes to the host as it came, with the ticket of its session.
struct SessionData {
  uint16_t id;
  const char* name;
  uint32_t kind;
  size_t length;  ///< Bytes of the record that the report carries.
};
constexpr SessionData kSessionData[] = {
    {ev::kResultDebug, "RngRsltDbgEvt", sv::event_kind::kResultDebug, kDebugBytes},
    {ev::kAngleData, "AOACIRDataEvt", sv::event_kind::kAngleData, sv::kMessageRecordBytes},
    {ev::kArrivalData, "TOACIRDataEvt", sv::event_kind::kArrivalData, kArrivalBytes},
};

}  // namespace

void AOPZerithSupervisor::handleChipMessage(Kind kind, spu::Bytes message) {
  const ScopedLock held(lock_);
  switch (kind) {
    case Kind::kTimeSyncPair: {
      const auto pair = base::Load<spu::wire::zerith::TimeSyncPair>(message);
      if (!pair) return sendNotification({.code = 19, .detail = 1});
      hub_converter_.addPair(pair->chip_time, pair->hub_time);
      return;
    }
    case Kind::kEvent:
      if (message.size() < sizeof(uint32_t)) return sendNotification({.code = 17, .detail = 1});
      return HandleEvent(message);
    case Kind::kResponse:
      if (message.size() < sizeof(uint32_t)) return sendNotification({.code = 16, .detail = 1});
      return HandleResponse(message);
    default:
      return sendNotification({.code = 15, .detail = 4, .value1 = static_cast<uint8_t>(kind)});
  }
}

// Events.

void AOPZerithSupervisor::HandleEvent(spu::Bytes message) {
  std::array<std::byte, sv::kMessageRecordBytes> record{};
  const size_t length = std::min(message.size(), sv::kMostChipEventBytes);
  std::memcpy(record.data() + kHead, message.data(), length);
  const uint16_t id = *base::Load<base::Le<uint32_t>>(message) & kIdBits;
  if (id < ev::kRangeResult || id > ev::kArrivalData) return;
  const spu::Status status = DispatchEvent(id, record);
  if (status != spu::kOk) sendNotification({.code = 6, .value1 = id, .value2 = status});
}

AOPZerithJob* AOPZerithSupervisor::JobOfSession(uint16_t session, const char* name) {
  // The frame-complete events write their name against the bar.
  const bool frame = name[0] == 'M' || name[0] == 'S';
  const ZerithTask* task = scheduler_.task(session);
  if (task == nullptr) {
    ZERITH_ERROR(frame ? "%s|ses_id unknown: %d" : "%s| ses_id unknown: %d", name, session);
    return nullptr;
  }
  AOPZerithJob* job = JobOf(task->ticket);
  if (job == nullptr && frame) ZERITH_ERROR("%s|No job matches ticket id: %d", name, task->ticket);
  if (job == nullptr && !frame) ZERITH_ERROR("No job matches ticket id: %d", task->ticket);
  return job;
}

spu::Status AOPZerithSupervisor::DispatchEvent(uint16_t id, spu::Bytes record) {
  const auto message_record = record.first<sv::kMessageRecordBytes>();
  const uint16_t session = U16(record, SessionOffsetOf(id));
  switch (id) {
    case ev::kRangeResult:
      return RangeResult(record, 0, kRangeResultTimeAt, "RngRstEvt");
    case ev::kP2PTimestamp:
      return RangeResult(record, 1, kTimestampTimeAt, "P2PTimestampEvt");
    case ev::kRangeComplete:
      return RangeComplete(session, record);
    case ev::kResultDebug:
    case ev::kAngleData:
    case ev::kArrivalData:
      return ReportSessionData(id, session, record);
    case ev::kEventA:
      ReportMessage(sv::event_kind::kChipEventA, record, sv::kMessageRecordBytes, {}, true);
      return spu::kOk;
    case ev::kEventB:
      ReportMessage(sv::event_kind::kChipEventB, record, sv::kMessageRecordBytes, {}, true);
      return spu::kOk;
    case ev::kMultiSessionFrame:
    case ev::kSingleSessionFrame: {
      const bool multi = id == ev::kMultiSessionFrame;
      AOPZerithJob* job = JobOfSession(session, multi ? "MSFCmplt" : "SSFCmplt");
      if (job == nullptr) return spu::kNotFound;
      return multi ? job->multiSessionFrameComplete(message_record)
                   : job->singleSessionFrameComplete(message_record);
    }
    case ev::kInitiatorEvent:
      if (!p2s_initiator_) return spu::kNotFound;
      return p2s_initiator_->chipEvent(message_record);
    case ev::kBluetoothPairing:
      PairChip(U64(record, kPairingTimeAt));
      return spu::kOk;
    default:
      return spu::kOk;
  }
}

spu::Status AOPZerithSupervisor::RangeComplete(uint16_t session, spu::Bytes record) {
  if (U16(record, kStatusAt) != 0) {
    ZERITH_ERROR("Failed to Complete Ranging");
    return spu::kError;
  }
  const ZerithTask* task = scheduler_.task(session);
  AOPZerithJob* job = task != nullptr ? JobOf(task->ticket) : nullptr;
  if (job == nullptr) {
    ZERITH_ERROR("No service req for task id %d", session);
    return spu::kNotFound;
  }
  return job->sessionEnded(record.first<sv::kMessageRecordBytes>());
}

spu::Status AOPZerithSupervisor::ReportSessionData(uint16_t id, uint16_t session,
                                                   spu::Bytes record) {
  const SessionData& data = *std::ranges::find(kSessionData, id, &SessionData::id);
  const ZerithTask* task = scheduler_.task(session);
  if (task == nullptr) {
    ZERITH_ERROR("%s| ses_id unknown: %d", data.name, session);
    return spu::kNotFound;
  }
  ReportMessage(data.kind, record, data.length, task->ticket);
  return spu::kOk;
}

spu::Status AOPZerithSupervisor::RangeResult(spu::Bytes record, uint32_t variant, size_t time_at,
                                             const char* name) {
  const uint16_t session = U16(record, kSessionAt);
  AOPZerithJob* job = JobOfSession(session, name);
  if (job == nullptr) return spu::kNotFound;
  const uint64_t chip_time = U64(record, time_at);
  const uint64_t now = SPU_get_current_timestamp().count();
  const std::optional<uint64_t> time = hub_converter_.aToB(chip_time);
  if (!time)
    ZERITH_INFO("%s| timesync failed, zerith %llu aop %llu", name,
                static_cast<unsigned long long>(chip_time), static_cast<unsigned long long>(now));
  sv::RangeResultRecord result{};
  result.variant = variant;
  result.ticket = scheduler_.task(session)->ticket;
  result.time = time.value_or(now);
  std::memcpy(&result.record_head, record.data(), sv::kMessageRecordBytes);
  return job->rangeResult(result);
}

void AOPZerithSupervisor::ReportMessage(uint32_t kind, spu::Bytes record, size_t length,
                                        std::optional<uint16_t> ticket, bool with_time) {
  std::array<std::byte, sv::kEventBytes> payload{};
  auto out = std::span(payload);
  (void)base::Store(out, base::Le<uint32_t>(kind));
  size_t at = sizeof(uint32_t);
  if (ticket) {
    (void)base::Store(out, base::Le<uint16_t>(*ticket), at);
    at += sizeof(uint16_t);
  }
  std::memcpy(payload.data() + at, record.data(), length);
  if (with_time)
    (void)base::Store(out, base::Le<uint64_t>(SPU_get_current_timestamp().count()), kReceiveTimeAt);
  sendReport(payload, SPU_get_current_timestamp());
}

// Responses.

void AOPZerithSupervisor::HandleResponse(spu::Bytes message) {
  std::array<std::byte, sv::kMessageRecordBytes> record{};
  std::memcpy(record.data() + kHead, message.data(),
              std::min(message.size(), sv::kMostChipEventBytes));
  const uint16_t opcode = *base::Load<base::Le<uint32_t>>(message) & kIdBits;
  const uint16_t status = U16(record, kStatusAt);
  switch (opcode) {
    case sv::chip_opcode::kHello:
      ZERITH_INFO("Got hello response");
      return ReportMessage(sv::event_kind::kHelloResponse, record, sv::kMessageRecordBytes);
    case 3:
    case 16:
    case 17:
    case 19:
      (void)SessionResponse(opcode, record);
      return;
    case sv::chip_opcode::kSleep:
      ZERITH_INFO("_handleFWResponse SleepEnable");
      if (status != 0) sendNotification({.code = 5, .detail = 11, .value1 = 6, .value2 = status});
      return;
    case sv::chip_opcode::kPowerStats:
      ZERITH_INFO("Got GetPowerStats response");
      return ReportMessage(sv::event_kind::kPowerStats, record, kPowerStatsBytes);
    case sv::chip_opcode::kMacAddress:
      if (status != 0) {
        sendNotification({.code = 5, .detail = 11, .value1 = 18, .value2 = status});
        return;
      }
      chip_mac_ = U64(record, kMacAddressAt);
      ZERITH_INFO("Set new zerith mac address: 0x%llx", static_cast<unsigned long long>(chip_mac_));
      return;
    case sv::chip_opcode::kSlotScheduled:
      if (status != 0)
        sendNotification({.code = 5, .detail = 11, .value1 = 20, .value2 = U16(record, 6)});
      return;
    case 4:
    case 5:
    case 22:
      return;
    default:
      sendNotification({.code = 5, .value1 = opcode});
      return;
  }
}

spu::Status AOPZerithSupervisor::SessionResponse(uint16_t opcode, spu::Bytes record) {
  const ZerithTask* task = scheduler_.task(U16(record, kSessionAt));
  if (task == nullptr) {
    sendNotification({.code = 5, .detail = 10, .value1 = opcode});
    return spu::kNotFound;
  }
  AOPZerithJob* job = JobOf(task->ticket);
  if (job == nullptr) {
    sendNotification({.code = 5, .detail = 10, .value1 = opcode, .value2 = task->ticket});
    return spu::kNotFound;
  }
  (void)job->chipResponse(record.first<sv::kMessageRecordBytes>());
  if (scheduler_.firmwareResponse(record.subspan(kHead)) != spu::kOk) {
    sendNotification({.code = 5, .value1 = opcode});
    return spu::kError;
  }
  return spu::kOk;
}

}  // namespace zerith
