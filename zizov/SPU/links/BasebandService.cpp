// "baseband": relays messages between the modem and the motion service "tza", and lets the host
// exchange raw requests with the modem. The host reaches it through "misc", the modem through
// "spmi-baseband"; its messages are framed by BasebandPacketBuilder.
//
// One notification at a time waits for the modem's reply; the host reads the last raw reply once.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "kernel/patchbay.h"
#include "zizov/SPU/links/SpmiPacket.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/spmi_links.h"

namespace {

namespace wire = spu::wire::spmi_link;
namespace type = wire::baseband_type;

constexpr kernel::Patch<uint32_t> kBasebandPresent{"bbOn"};
constexpr uint32_t kCommandRequest = 0, kCommandReadReply = 33;
// The two limits differ by kEchoPrefix: a 242-byte request echoed the way AnswerEcho does it comes
// to 4 + 242 = 246 bytes, which just fits the store.
constexpr size_t kMostHostRequest = 242, kMostStoredReply = 246;
constexpr uint16_t kReportType = 244;
constexpr uint32_t kWakeBit = 2;
/// The bytes of a type-128 answer to an echo request before the inverted payload.
constexpr size_t kEchoPrefix = 4;

// The shift binds tighter than the mask: flags 0x4 give 1 and flags 0x3 give 0, so no other flag
// crosses the link.
uint8_t MessageFlag(uint32_t flags) { return static_cast<uint8_t>(flags >> kWakeBit & 1); }
// The inverse of MessageFlag: 1 becomes 0x4, and the upper seven bits of the modem's flag byte are
// dropped.
uint32_t HubFlags(uint8_t flag) { return uint32_t{flag & 1u} << kWakeBit; }

/// Frames a message: header, payload, CRC. Sequence numbers start at 1.
class BasebandPacketBuilder {
 public:
  // Gathers the pieces into one buffer on the stack, so that the CRC runs over contiguous bytes
  // and the adapter gets the whole message as a single piece.
  spu::Status send(SPUEndpoint* endpoint, SPUServiceDescriptor* service, uint8_t message_type,
                   spu::Pieces data, uint8_t flag) {
    // The service passes its modem_ here, which is null until the modem's endpoint attaches.
    if (endpoint == nullptr) return spu::kNotReady;
    size_t length = wire::kBasebandOverhead;
    for (const spu::Bytes piece : data) length += piece.size();
    // Tested before anything is copied, so the copies below stay inside the array. A message
    // refused here uses up no sequence number.
    if (length > wire::kMostBasebandBytes) return spu::kNoSpace;
    std::array<std::byte, wire::kMostBasebandBytes> message{};
    // The length counts header, payload and CRC, which is what HandleModemMessage checks on the
    // way in. Only the low 8 bits of the counter are sent, so sequence 255 is followed by 0.
    const wire::BasebandHeader header{.magic = {'P', 'E', 'L'},
                                      .type = message_type,
                                      .length = static_cast<uint16_t>(length),
                                      .flags = flag,
                                      .sequence = static_cast<uint8_t>(++sequence_)};
    std::memcpy(message.data(), &header, sizeof(header));
    size_t at = sizeof(header);
    for (const spu::Bytes piece : data) {
      std::ranges::copy(piece, message.begin() + at);
      at += piece.size();
    }
    // The CRC starts from 0xFFFF, covers header and payload, and goes out low byte first: 0x1234
    // is sent as 0x34, 0x12.
    uint16_t crc = 0xFFFF;
    crc16_update(spu::Bytes(message).first(at), crc);
    message[at] = std::byte{static_cast<uint8_t>(crc)};
    message[at + 1] = std::byte{static_cast<uint8_t>(crc >> 8)};
    const spu::Bytes pieces[] = {spu::Bytes(message).first(length)};
    return endpoint->adapter().send(service, 0, 0, pieces) ? spu::kOk : spu::kError;
  }

 private:
  std::atomic<uint32_t> sequence_ = 0;
};

// Three exchanges share the link. A hub service's notify goes out as kServiceRequest, and the
// modem's kServiceReply ends it through pending_reply_. The modem's own kServiceRequest goes to
// the motion service, whose answer returns through OnMotionReply. A host command goes out as
// kRequest, and the modem's kReply waits in stored_reply_ until the host reads it.
class BasebandService final : public SPUService {
 private:
  Status start(RunLoop&) override;
  void systemReady(RunLoop&) override;
  Status notify(uint32_t flags, Bytes data, Context, spu::ReplyCallback reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                            uint32_t value) override;
  void dispatchCommand(SPUCommand& command) override;

  Status Send(uint8_t message_type, spu::Pieces data, uint8_t flag) {
    return builder_.send(modem_, descriptor(), message_type, data, flag);
  }
  Status Send(uint8_t message_type, Bytes data, uint8_t flag) {
    const Bytes pieces[] = {data};
    return Send(message_type, pieces, flag);
  }
  Status ReadReply(Reply& reply);
  void HandleModemMessage(Bytes message);
  void AnswerEcho(Bytes payload);
  void AskMotion(Bytes payload, uint32_t flags);
  static void OnMotionReport(void* self, SPUServiceDescriptor*, const spu::Report& report);
  static void OnMotionReply(void* self, uint32_t flags, Bytes reply);

  SPUServiceDescriptor* motion_ = nullptr;
  BasebandPacketBuilder builder_;
  // Set while a notification waits for its kServiceReply; notify refuses another one until then.
  spu::ReplyCallback pending_reply_;
  // Zero means that there is no reply to read, so an empty reply from the modem looks the same as
  // none.
  uint32_t stored_reply_length_ = 0;
  std::array<std::byte, kMostStoredReply> stored_reply_{};
  SPUEndpoint* modem_ = nullptr;
};

spu::Status BasebandService::start(RunLoop&) {
  const bool present = kBasebandPresent.Read() != 0;
  SPU_INFO("BasebandService start: baseband %s present", present ? "is" : "isn't");
  return present ? spu::kOk : spu::kNoDevice;
}

// AskMotion and the report callback depend on this step: it finds the motion service and
// subscribes to its reports, and it asserts if the service is not there.
void BasebandService::systemReady(RunLoop&) {
  motion_ = SPU_service_find_by_name("tza");
  SPU_ASSERT(motion_ != nullptr);
  SPU_ASSERT(SPU_service_register_data_callback(motion_, OnMotionReport, this, this) == spu::kOk);
  SPU_INFO("%s ready!!", "BasebandService");
}

void BasebandService::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                           uint32_t value) {
  // An attached endpoint that is not the host's is taken as the modem, and a later one replaces
  // it. The host's attachment and other events go to the base class.
  if (kind == spu::EndpointEvent::kAttached && endpoint.key() != spu::endpoint_key::kHost) {
    modem_ = &endpoint;
    return;
  }
  SPUService::endpointNotification(endpoint, kind, value);
}

// From other services and the host.

spu::Status BasebandService::notify(uint32_t flags, Bytes data, Context, spu::ReplyCallback reply) {
  if (pending_reply_) return spu::kBusy;
  const Status status = Send(type::kServiceRequest, data, MessageFlag(flags));
  // Kept only if the message went out, so a failed send does not leave the service busy.
  if (status == spu::kOk) pending_reply_ = reply;
  return status;
}

spu::Status BasebandService::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                           Context context) {
  switch (opcode) {
    case kCommandRequest:
      if (in.size() > kMostHostRequest) return spu::kBadArgument;
      // Sent with flag 0. The status covers the sending alone; the modem's answer is fetched later
      // with kCommandReadReply.
      return Send(type::kRequest, in, 0);
    case kCommandReadReply:
      return ReadReply(reply);
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

spu::Status BasebandService::ReadReply(Reply& reply) {
  // Checked before the length is cleared, so a buffer that is too small does not lose the reply:
  // with 10 bytes stored, a read of capacity 8 fails, a read of capacity 16 then gets the 10
  // bytes, and the next one gets kNotReady.
  if (reply.capacity() == 0 || reply.capacity() < stored_reply_length_) return spu::kBadArgument;
  const uint32_t length = std::exchange(stored_reply_length_, 0);
  if (length == 0) return spu::kNotReady;
  return reply.SetBytes(spu::Bytes(stored_reply_).first(length));
}

// From the modem.

void BasebandService::dispatchCommand(SPUCommand& command) {
  // A link message is completed with kOk even when HandleModemMessage drops it. Completion comes
  // last because the handler works on a view of command.in.
  if (command.opcode != spu::opcode::kLinkMessage) return SPUService::dispatchCommand(command);
  HandleModemMessage(command.in);
  SPU_command_complete(&command, spu::kOk);
}

void BasebandService::HandleModemMessage(Bytes message) {
  const std::optional<wire::BasebandHeader> header = base::Load<wire::BasebandHeader>(message);
  // The transport has checked the length against the CRC; anything else is not a message.
  if (!header || header->length != message.size() || message.size() < wire::kBasebandOverhead) {
    SPU_ERROR("baseband message of %u bytes dropped", static_cast<uint32_t>(message.size()));
    return;
  }
  // Cuts off the header in front and the CRC behind.
  const Bytes payload = message.subspan(sizeof(*header), message.size() - wire::kBasebandOverhead);
  const uint32_t flags = HubFlags(header->flags);
  switch (header->type) {
    case type::kRequest:
      return AnswerEcho(payload);
    case type::kServiceRequest:
      return AskMotion(payload, flags);
    case type::kReply:
      // A new reply replaces one that the host has not read, and anything past 246 bytes is cut
      // off.
      stored_reply_length_ = static_cast<uint32_t>(std::min(payload.size(), kMostStoredReply));
      std::ranges::copy(payload.first(stored_reply_length_), stored_reply_.begin());
      return;
    case type::kServiceReply:
      // The slot is emptied before the callback runs, so the callback may itself call notify
      // without getting kBusy. A reply that nobody waits for is ignored.
      if (pending_reply_) std::exchange(pending_reply_, {})(flags, payload);
      return;
    case type::kEvent:
      return SPU_service_dispatch_data(descriptor(), kReportType, flags,
                                       SPU_get_current_timestamp(), payload);
    default:
      return;
  }
}

/// Four zero bytes, then every byte of the request inverted.
void BasebandService::AnswerEcho(Bytes payload) {
  // The zeroed array supplies the four leading bytes. A payload of 0x0F, 0xA0 is answered with 00
  // 00 00 00 F0 5F.
  std::array<std::byte, wire::kMostBasebandBytes> answer{};
  for (size_t i = 0; i < payload.size(); ++i) answer[kEchoPrefix + i] = ~payload[i];
  (void)Send(type::kReply, spu::Bytes(answer).first(kEchoPrefix + payload.size()), 0);
}

// The modem's flag is passed on in hub form, and the answer comes back through OnMotionReply.
void BasebandService::AskMotion(Bytes payload, uint32_t flags) {
  (void)SPU_service_notify_with_reply(motion_, flags, payload, this, {OnMotionReply, this});
}

void BasebandService::OnMotionReply(void* self, uint32_t flags, Bytes reply) {
  auto& service = *static_cast<BasebandService*>(self);
  (void)service.Send(type::kServiceReply, reply, MessageFlag(flags));
}

void BasebandService::OnMotionReport(void* self, SPUServiceDescriptor*, const spu::Report& report) {
  // Reports of other types, or without a header, are not for the modem. Those of type 244 go out
  // as kEvent, the same type number that the modem's own events are dispatched under.
  if (report.header == nullptr || report.type() != kReportType) return;
  auto& service = *static_cast<BasebandService*>(self);
  (void)service.Send(type::kEvent, report.payload, MessageFlag(report.flags));
}

}  // namespace

SPUService* aopfw::CreateBasebandService() { return spu::MakeStatic<BasebandService>(); }
