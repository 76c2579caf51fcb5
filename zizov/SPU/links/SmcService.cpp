// "smc": the system management controller's key requests, sent one at a time over the "smc"
// endpoint, and the controller's events. Requests wait in a queue of four until the controller
// says its end is ready; each in flight has its reply time-out.
//
// The queue, the in-flight flag and the link's state are guarded by `lock_`: any service queues,
// and the event and timer handlers run on the service's loop.
#include <algorithm>
#include <array>

#include "kernel/dev/gpio.h"
#include "kernel/dev/power_manager.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/board/platform.h"
#include "zizov/SPU/links/smc.h"
#include "zizov/SPU/service/EndpointAdapter.h"
#include "zizov/SPU/service/InterruptSharedMemoryEndpoint.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/smc.h"

namespace {

namespace smc = spu::smc;
using spu::Bytes;
using spu::Status;

constexpr size_t kQueueDepth = 4;
constexpr base::Micros kReplyTimeout{500'000};
constexpr base::Micros kLinkReadyTimeout{20'000'000};

/// The compass's charger properties: the charging current it compensates, and the second value.
constexpr uint32_t kCompassChargeCurrent = 213, kCompassChargeSecond = 218;
/// The motion service's charger record.
constexpr uint32_t kMotionCharger = 214;

/// What the power notice of kind 3 with state 0 parks: lines shared with the controller.
constexpr uint32_t kParkedNoticeKind = 3;
constexpr uint16_t kParkedPins[] = {0, 5, 6, 32, 33};
constexpr uint32_t kParkedPinConfiguration = 0x10040A;
constexpr uint32_t kParkedDomain = 49;

/// Takes the queue's lock; a failure to take it is fatal.
class QueueLock {
 public:
  explicit QueueLock(mrl_lock& lock) : lock_(lock) { SPU_ASSERT_KERNEL(MRL_lock_lock(&lock_)); }
  ~QueueLock() { MRL_lock_unlock(&lock_); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  mrl_lock& lock_;
};

class SmcService final : public SPUService {
 public:
  void dispatchCommand(SPUCommand& command) override;

 private:
  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                            uint32_t value) override;

  // The request queue.
  Status Queue(const smc::Request& request);
  void SendNext();
  void Transmit(const smc::Request& request);
  /// Takes the head off the queue and completes it.
  void FinishHead(Status status, Bytes data = {});
  void OnReply(const SPUReportHeader& header, Bytes payload);
  void OnLinkTimer();

  // The controller's events.
  void OnEvent(const SPUReportHeader& header, Bytes payload);
  void OnEndpointReady();
  void OnCharger(Bytes payload);
  void OnPowerNotice(Bytes payload);
  void ParkLines();
  void Acknowledge();
  void Send(uint16_t type, const smc::Command& command, Bytes data);

  SPUServiceDescriptor* compass_ = nullptr;
  SPUServiceDescriptor* motion_ = nullptr;
  uint16_t sequence_ = 0;
  bool link_ready_ = false;
  bool link_waiting_ = false;
  mrl_lock lock_;
  uint32_t queued_ = 0;
  bool in_flight_ = false;
  std::array<smc::Request, kQueueDepth> queue_{};
  TimerEventSource link_timer_;
};

// Life cycle.

Status SmcService::start(RunLoop& loop) {
  link_timer_.init<&SmcService::OnLinkTimer>(this);
  link_timer_.disable();
  loop.addEventSource(link_timer_);
  return spu::kOk;
}

void SmcService::systemReady(RunLoop&) {
  compass_ = SPU_service_find_by_name("compass");
  motion_ = SPU_service_find_by_name("tza");
  SPU_INFO("%s service ready!!\n", "smc");
}

void SmcService::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                      uint32_t value) {
  // The service sends explicitly: its reports do not go to the controller by the data callbacks.
  if (kind == spu::EndpointEvent::kConnected) return;
  SPUService::endpointNotification(endpoint, kind, value);
}

Status SmcService::setProperty(uint32_t key, Bytes data, Context context) {
  if (key == smc::property::kStart) return spu::kUnsupported;
  return SPUService::setProperty(key, data, context);
}

// Requests.

Status SmcService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  if (opcode != smc::kQueueRequest) return SPUService::handleCommand(opcode, in, reply, context);
  // The record holds a callback: only the hub's own services may give one.
  if (context.is_external()) return SPU_FAIL(spu::kBadArgument);
  const std::optional<smc::Request> request = base::Load<smc::Request>(in);
  if (!request || request->length > sizeof(request->data)) return SPU_FAIL(spu::kBadArgument);
  return Queue(*request);
}

Status SmcService::Queue(const smc::Request& request) {
  QueueLock guard(lock_);
  if (queued_ >= kQueueDepth) {
    SPU_ERROR("smc: queue full %#x", static_cast<unsigned>(spu::kNoSpace));
    smc::Complete(request, spu::kNoSpace);
    return spu::kOk;
  }
  queue_[queued_++] = request;
  SendNext();
  return spu::kOk;
}

void SmcService::SendNext() {
  QueueLock guard(lock_);
  if (queued_ == 0 || in_flight_) return;
  if (link_ready_) {
    in_flight_ = true;
    Transmit(queue_[0]);
    link_timer_.setInterval(kReplyTimeout);
    link_timer_.start();
  } else if (!link_waiting_) {
    link_waiting_ = true;
    link_timer_.setInterval(kLinkReadyTimeout);
    link_timer_.start();
  }
}

void SmcService::Transmit(const smc::Request& request) {
  const smc::Command command{
      .operation = request.is_write != 0 ? smc::Operation::kWriteKey : smc::Operation::kReadKey,
      .length = static_cast<uint8_t>(request.length),
      .key = request.key};
  const Bytes value = std::as_bytes(std::span(request.data)).first(request.length);
  Send(smc::report_type::kKeyRequest, command, value);
}

void SmcService::Send(uint16_t type, const smc::Command& command, Bytes data) {
  const SPUReportHeader header = SPU_report_header_init(type, sizeof(command) + data.size(),
                                                        spu::ReportClass::kRequest, ++sequence_);
  const Bytes pieces[] = {base::BytesOf(header), base::BytesOf(command), data};
  if (SPU_endpoint_send(endpoint(), descriptor(), pieces) != spu::kOk)
    SPU_ERROR("smc: message of type %u not sent", static_cast<unsigned>(type));
}

void SmcService::FinishHead(Status status, Bytes data) {
  const smc::Request head = queue_[0];
  std::copy(queue_.begin() + 1, queue_.begin() + queued_, queue_.begin());
  --queued_;
  smc::Complete(head, status, data.empty() ? nullptr : data.data(), data.size());
}

void SmcService::OnReply(const SPUReportHeader&, Bytes payload) {
  QueueLock guard(lock_);
  if (!in_flight_) {
    SPU_INFO("smc: reply with nothing in flight dropped");
    return;
  }
  link_timer_.stop();
  in_flight_ = false;
  const std::optional<smc::ReplyHead> head = base::Load<smc::ReplyHead>(payload);
  const Bytes value = payload.subspan(std::min(payload.size(), sizeof(smc::ReplyHead)));
  if (!head || head->result != 0) {
    FinishHead(spu::kError);
  } else if (queue_[0].is_write != 0) {
    FinishHead(spu::kOk);
  } else if (head->length > value.size()) {
    SPU_ERROR("smc: reply of %u bytes overruns its message", static_cast<unsigned>(head->length));
    FinishHead(spu::kError);
  } else {
    FinishHead(spu::kOk, value.first(head->length));
  }
  SendNext();
}

void SmcService::OnLinkTimer() {
  QueueLock guard(lock_);
  if (link_waiting_) {
    SPU_assert_failed_message(__FILE_NAME__, __LINE__, "SMC-VUZ Link failed to be ready in time");
  }
  if (!in_flight_) return;
  in_flight_ = false;
  FinishHead(spu::kTimeout);
  SendNext();
}

// Events.

void SmcService::dispatchCommand(SPUCommand& command) {
  if (command.opcode != spu::opcode::kInboundData && command.opcode != spu::opcode::kInboundReply)
    return SPUService::dispatchCommand(command);
  const std::optional<SPUReportHeader> header = base::Load<SPUReportHeader>(command.in);
  if (header) {
    const Bytes payload = command.in.subspan(sizeof(SPUReportHeader));
    if (command.opcode == spu::opcode::kInboundReply) {
      OnReply(*header, payload);
    } else {
      OnEvent(*header, payload);
    }
  }
  SPU_command_complete(&command, spu::kOk);
}

void SmcService::OnEvent(const SPUReportHeader& header, Bytes payload) {
  switch (header.type) {
    case smc::report_type::kEndpointReady:
      return OnEndpointReady();
    case smc::report_type::kCharger:
      return OnCharger(payload);
    case smc::report_type::kPowerNotice:
      return OnPowerNotice(payload);
    default:
      return;
  }
}

void SmcService::OnEndpointReady() {
  SPU_INFO("SMC endpoint ready");
  SPU_service_broadcast(spu::broadcast_code::kSmcReady, 1);
  QueueLock guard(lock_);
  link_ready_ = true;
  link_waiting_ = false;
  link_timer_.stop();
  SendNext();
}

void SmcService::OnCharger(Bytes payload) {
  if (compass_ == nullptr) return;
  const std::optional<smc::ChargerInfo> info = spu::LoadExactly<smc::ChargerInfo>(payload);
  if (!info) {
    SPU_ERROR("smc: charger record of %u bytes", static_cast<unsigned>(payload.size()));
    return;
  }
  uint64_t current = 0;
  switch (info->charge_path) {
    case 1:
      current = info->first;
      break;
    case 0:
    case 2:
      break;
    default:
      SPU_ERROR("unknown charge path %u", static_cast<unsigned>(info->charge_path));
      return;
  }
  const uint64_t second = info->second;
  SPU_service_set_property(compass_, kCompassChargeCurrent, base::BytesOf(current), this);
  SPU_service_set_property(compass_, kCompassChargeSecond, base::BytesOf(second), this);
  SPU_service_set_property(motion_, kMotionCharger, payload, this);
}

void SmcService::OnPowerNotice(Bytes payload) {
  const std::optional<smc::PowerNotice> notice = base::Load<smc::PowerNotice>(payload);
  if (notice && notice->kind == kParkedNoticeKind && notice->state == 0) ParkLines();
  Acknowledge();
}

void SmcService::ParkLines() {
  for (const uint16_t pin : kParkedPins) {
    if (MRL_ST_IS_ERROR(
            SPU_gpio_controller(pin).Configure(spu::PinNumber(pin), kParkedPinConfiguration)))
      SPU_ERROR("smc: pin %u not parked", static_cast<unsigned>(pin));
  }
  if (MRL_ST_IS_ERROR(
          MRL_pmgr_set_ps(&spu::platform::PowerManager(), kParkedDomain, mrl_domain_state::kOff)))
    SPU_ERROR("smc: domain %u stays on", static_cast<unsigned>(kParkedDomain));
}

void SmcService::Acknowledge() {
  const smc::Command command{
      .operation = smc::Operation::kWriteKey, .length = 0, .key = smc::kAcknowledgeKey};
  Send(smc::report_type::kAcknowledgement, command, {});
}

}  // namespace

SPUService* aopfw::CreateSmcService() {
  constexpr uint32_t kFlags = SPUEndpoint::kStartedByOwner;
  spu::MakeStatic<InterruptSharedMemoryEndpoint>("smc", spu::endpoint_key::kSmc, kFlags,
                                                 *spu::MakeStatic<EndpointAdapterOf<1>, 103>());
  return spu::MakeStatic<SmcService>();
}
