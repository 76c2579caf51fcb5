#include "zizov/SPU/camera_link/IspLinkService.h"

#include <algorithm>

#include "zizov/wire/board.h"

namespace {

namespace link = spu::camera_link;
using spu::Status;

constexpr uint32_t kDoorbellOffsetMask = 0xFFF;

/// The page of the camera's doorbell registers, a plain window of the device model.
class CameraDoorbell final : public mrl_device {
 public:
  constexpr CameraDoorbell()
      : mrl_device({hal::BusAddress(spu::board::kCameraDoorbellPage), link::kDoorbellPageSize}) {}

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override {
    if (operation == MRL_DEV_INIT) return MapRegisters();
    return operation >= 2 && operation <= 5 ? MRL_ST_OK : MRL_ST_BAD_REQUEST;
  }
};

constinit CameraDoorbell doorbell_page{};
constinit mrl_once halvex_once{};
constinit RunLoop* halvex_loop = nullptr;

void CreateHalvexLoop() {
  // A projector session that reaches the scanner takes up to 3,152 bytes, the camera's I2C
  // request to the temperature chip up to 3,632 (arm64); this leaves a quarter unused.
  constexpr size_t kStackSize = 5120;
  constexpr unsigned kPriority = 20;
  halvex_loop = RunLoop::create("halvex", nullptr, kStackSize, kPriority);
}

}  // namespace

namespace spu::camera_link {

RunLoop& HalvexLoop() {
  _mrl_once(&halvex_once, CreateHalvexLoop);
  return *halvex_loop;
}

hal::Window DoorbellPage() { return doorbell_page.registers(); }

}  // namespace spu::camera_link

// Life cycle.

Status IspLinkService::start(RunLoop& loop) {
  SPU_ASSERT_KERNEL(MRL_dev_control(&doorbell_page, MRL_DEV_INIT));
  loop_ = &LoopFor(loop);
  return spu::kOk;
}

void IspLinkService::systemReady(RunLoop&) {
  link_ = InterruptSharedMemoryEndpoint::find(spu::endpoint_key::kCamera, name());
  peer_ = SPU_service_find_by_name(peer_name_);
}

void IspLinkService::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                          uint32_t value) {
  // The links send explicitly: their reports do not go to the camera by the data callbacks.
  if (kind == spu::EndpointEvent::kConnected) return;
  SPUService::endpointNotification(endpoint, kind, value);
}

// Commands from the loop, and from the peer.

void IspLinkService::dispatchCommand(SPUCommand& command) {
  if (command.opcode == spu::opcode::kInboundReply) {
    const auto header = base::Load<SPUReportHeader>(command.in);
    const Bytes data = command.in.subspan(std::min(command.in.size(), sizeof(SPUReportHeader)));
    if (!header || data.size() < sizeof(uint32_t))
      return SPU_command_complete(&command, SPU_FAIL(spu::kBadArgument));
    last_reply_ = base::Micros(header->timestamp);
    std::array<std::byte, spu::kMaxReplyLength> local;
    Reply reply(local);
    const Status status = handleCommand(header->type, data, reply, command.context);
    return SPU_command_complete(&command, status);
  }
  if (command.opcode == spu::opcode::kInboundData) {
    const auto header = base::Load<SPUReportHeader>(command.in);
    if (header) {
      OnInboundData(*header, command.in.subspan(sizeof(SPUReportHeader)),
                    command.get<spu::operand::Inbound>().word3);
    }
    return SPU_command_complete(&command, spu::kOk);
  }
  SPUService::dispatchCommand(command);
}

void IspLinkService::OnInboundData(const SPUReportHeader&, Bytes payload, uint32_t) {
  spu::Deliver(descriptor(), {nullptr, payload, 0});
}

Status IspLinkService::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key == link::property::kLatency) return reply.Set(latency());
  return SPUService::getProperty(key, reply, context);
}

Status IspLinkService::setProperty(uint32_t key, Bytes data, Context context) {
  if (disabled_ && key != link::property::kDisabled) return spu::kNotReady;
  switch (key) {
    case link::property::kRings:
      return PlaceRings(data);
    case link::property::kStreaming:
      return SetStreaming(data);
    case link::property::kDisabled:
      return SetDisabled(data);
    case link::property::kLatency:
      resetLatency();
      return spu::kOk;
    default:
      return SPUService::setProperty(key, data, context);
  }
}

Status IspLinkService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  switch (opcode) {
    case link::command::kPing:
      return Ping(in);
    case link::type::kPingReply:
      return OnPingReply(in);
    case link::command::kPingRecord:
      return PingRecord(reply);
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

// Rings and streaming.

Status IspLinkService::PlaceRings(Bytes data) {
  const std::optional<link::IspRingConfig> config = spu::LoadExactly<link::IspRingConfig>(data);
  if (!config) return spu::kBadArgument;
  if (link_ == nullptr) {
    SPU_ERROR("%s: no link endpoint", link_name_);
    return spu::kNoDevice;
  }
  if (link_->mapped() || link_->started()) return SPU_FAIL(spu::kNotReady);
  const uint64_t page = spu::board::kCameraDoorbellPage;
  if (config->doorbell_address < page || config->doorbell_address >= page + link::kDoorbellPageSize)
    return SPU_FAIL(spu::kBadArgument);
  if (config->outbound_size == 0 && config->inbound_size == 0) return spu::kOk;
  doorbell_offset_ = config->doorbell_address & kDoorbellOffsetMask;
  doorbell_value_ = config->doorbell_value;
  link_->setDoorbell(mrl_callback<>::To<&IspLinkService::RingDoorbell>(this));
  SPU_CHECK(link_->attachInterrupt(config->interrupt));
  SPU_CHECK(link_->mapRings({hal::BusAddress(config->outbound_address), config->outbound_size},
                            {hal::BusAddress(config->inbound_address), config->inbound_size}));
  return spu::kOk;
}

Status IspLinkService::SetStreaming(Bytes data) {
  const std::optional<link::LinkValue> setting = base::Load<link::LinkValue>(data);
  if (!setting) return SPU_FAIL(spu::kBadArgument);
  if (link_ == nullptr || !link_->mapped()) return SPU_FAIL(spu::kNotReady);
  const bool on = setting->value != 0;
  if (!link_->started()) link_->start(*loop_);
  if (on) link_->resetRings();
  link_->power(on);
  {
    kernel::LockGuard guard(lock_);
    streaming_ = on;
  }
  if (!on) SPU_service_broadcast(descriptor(), spu::broadcast_code::kStreamingStopped, 0, {}, this);
  return spu::kOk;
}

Status IspLinkService::SetDisabled(Bytes data) {
  const std::optional<uint32_t> value = base::Load<uint32_t>(data);
  if (!value) return spu::kBadArgument;
  disabled_ = *value != 0;
  if (disabled_ && link_ != nullptr && link_->started()) {
    link_->power(false);
    kernel::LockGuard guard(lock_);
    streaming_ = false;
  }
  return spu::kOk;
}

void IspLinkService::RingDoorbell() {
  kernel::LockGuard guard(lock_);
  if (streaming_) spu::camera_link::DoorbellPage().write32(doorbell_offset_, doorbell_value_);
}

// Messages.

Status IspLinkService::sendMessage(uint32_t key, Bytes payload, const Completion* completion,
                                   uint16_t type, spu::ReportClass report_class,
                                   uint16_t sequence) {
  bool taken = false;
  {
    kernel::LockGuard guard(lock_);
    if (!streaming_ || link_ == nullptr) return spu::kOffline;
    const SPUMessageHeader message = SPU_message_header_init(++messages_);
    const SPUReportHeader header =
        SPU_report_header_init(type, payload.size(), report_class, sequence);
    const Bytes pieces[] = {base::BytesOf(message), base::BytesOf(header), payload};
    taken = link_->enqueueReport(pieces, {.key = key});
    CountLatency(payload);
  }
  if (!taken) return spu::kNoSpace;
  if (completion != nullptr) completion->callback(completion->refcon);
  return spu::kOk;
}

/// The camera's time stamp, two bytes into a sample, against now. A shorter payload has none.
void IspLinkService::CountLatency(Bytes payload) {
  const std::optional<uint32_t> stamp = base::Load<uint32_t>(payload, 2);
  if (!stamp) return;
  const uint32_t latency = static_cast<uint32_t>(SPU_get_current_timestamp().count()) - *stamp;
  latency_.count += 1;
  if (latency_.count == 1 || latency < latency_.minimum) latency_.minimum = latency;
  if (latency_.count == 1 || latency > latency_.maximum) latency_.maximum = latency;
}

spu::camera_link::Latency IspLinkService::latency() const { return latency_; }

void IspLinkService::resetLatency() { latency_ = {}; }

Status IspLinkService::Ping(Bytes in) {
  ping_.sent = SPU_get_current_timestamp().count();
  ping_.pending = 0;
  std::array<std::byte, spu::kMaxReplyLength> payload{};
  const size_t length = sizeof(uint32_t) + std::min(in.size(), payload.size() - sizeof(uint32_t));
  std::copy_n(in.begin(), length - sizeof(uint32_t), payload.begin() + sizeof(uint32_t));
  return sendMessage(descriptor()->index, spu::Bytes(payload).first(length), nullptr,
                     link::type::kPing, spu::ReportClass::kRequest, NextSequence());
}

Status IspLinkService::OnPingReply(Bytes in) {
  ping_.camera_time = last_reply_.count();
  ping_.arrived = SPU_get_current_timestamp().count();
  const std::optional<uint32_t> status = base::Load<uint32_t>(in);
  if (!status) return SPU_FAIL(spu::kBadArgument);
  ping_.pending = 1;
  if (*status != 0) return spu::kOk;
  const Bytes data = in.subspan(sizeof(uint32_t));
  ping_.length = static_cast<uint8_t>(std::min<size_t>(data.size(), sizeof(ping_.data)));
  std::copy_n(data.begin(), ping_.length, ping_.data);
  return spu::kOk;
}

Status IspLinkService::PingRecord(Reply& reply) {
  if (ping_.pending == 0) return spu::kNotReady;
  ping_.pending = 0;
  return reply.Set(ping_);
}
