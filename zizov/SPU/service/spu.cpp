// Finding services and running commands on them.
#include "zizov/SPU/service/spu.h"

#include <array>

#include "zizov/SPU/service/SPUEndpoint.h"

namespace {

using spu::Status;

/// What the completion of a synchronous command leaves behind.
struct Outcome {
  Status status = spu::kOk;
  size_t reply_length = 0;
  bool done = false;
};

void OnComplete(void* refcon, SPUCommand&, Status status, spu::Bytes reply) {
  auto& outcome = *static_cast<Outcome*>(refcon);
  outcome.status = status;
  outcome.reply_length = status == spu::kOk ? reply.size() : 0;
  outcome.done = true;
}

template <typename Fits>
SPUServiceDescriptor* FindListed(Fits fits) {
  for (SPUServiceDescriptor* service : spu::ListedServices()) {
    if (fits(*service)) return service;
  }
  return nullptr;
}

}  // namespace

namespace spu {

Status RunCommand(SPUServiceDescriptor* service, uint32_t code, const Operand& operand, Bytes in,
                  Reply* reply, Context context) {
  if (service == nullptr) return SPU_FAIL(kNotFound);
  if (service->object == nullptr) return kNotFound;  // A row whose service is not in the image.
  if (code >= opcode::kFirstInternal && context.is_external() && !opcode::CarriesPeerBytes(code))
    return SPU_FAIL(kBadArgument);
  Outcome outcome;
  SPUCommand command{.completion = OnComplete,
                     .refcon = &outcome,
                     .opcode = code,
                     .in = in,
                     .reply = reply != nullptr ? Reply(reply->buffer()) : Reply(),
                     .context = context,
                     .operand = operand};
  service->object->dispatchCommand(command);
  if (!outcome.done) {
    RunLoop* const loop = RunLoop::current();
    SPU_ASSERT(loop != nullptr);
    loop->runUntil(outcome.done);
  }
  if (reply != nullptr) reply->SetLength(outcome.reply_length);
  return outcome.status;
}

}  // namespace spu

SPUServiceDescriptor* SPU_service_find_by_name(std::string_view name) {
  return FindListed([&](const SPUServiceDescriptor& s) { return s.name == name; });
}

SPUServiceDescriptor* SPU_service_find_by_index(uint32_t index) {
  return FindListed([&](const SPUServiceDescriptor& s) { return s.index == index; });
}

SPUServiceDescriptor* SPU_service_find(uint32_t usage_page, uint32_t usage) {
  return FindListed([&](const SPUServiceDescriptor& s) {
    return !s.has(SPUServiceDescriptor::kInternal) && s.object->matches(usage_page, usage);
  });
}

SPUEndpoint* SPU_endpoint_find(uint8_t key, std::string_view name) {
  for (SPUEndpoint* endpoint = SPUEndpoint::first(); endpoint; endpoint = endpoint->next()) {
    if (endpoint->key() == key && endpoint->name() == name) return endpoint;
  }
  return nullptr;
}

Status SPU_service_command(SPUServiceDescriptor* service, uint32_t code, spu::Bytes in,
                           spu::Reply* reply, spu::Context context) {
  return spu::RunCommand(service, code, std::monostate{}, in, reply, context);
}

Status SPU_service_set_property(SPUServiceDescriptor* service, uint32_t key, spu::Bytes data,
                                spu::Context context) {
  constexpr size_t kMaxValue = 252;
  if (data.size() > kMaxValue) return spu::kNoSpace;
  if (service == nullptr || data.empty()) return SPU_FAIL(spu::kBadArgument);
  std::array<std::byte, sizeof(key) + kMaxValue> request;
  const size_t length = spu::Gather(std::array<spu::Bytes, 2>{base::BytesOf(key), data}, request);
  return SPU_service_command(service, spu::opcode::kSetProperty, spu::Bytes(request).first(length),
                             nullptr, context);
}

Status SPU_service_get_property(SPUServiceDescriptor* service, uint32_t key, spu::Reply& reply,
                                spu::Context context) {
  if (service == nullptr) return SPU_FAIL(spu::kBadArgument);
  return SPU_service_command(service, spu::opcode::kGetProperty, base::BytesOf(key), &reply,
                             context);
}

Status SPU_service_notify(SPUServiceDescriptor* service, spu::Bytes data, spu::Context context) {
  if (service == nullptr || data.data() == nullptr) return SPU_FAIL(spu::kBadArgument);
  return spu::RunCommand(service, spu::opcode::kNotify, spu::operand::Notification{}, data, nullptr,
                         context);
}

Status SPU_service_notify_with_reply(SPUServiceDescriptor* service, uint32_t flags, spu::Bytes data,
                                     spu::Context context, spu::ReplyCallback reply) {
  if (service == nullptr || data.empty()) return spu::kBadArgument;
  return spu::RunCommand(service, spu::opcode::kNotifyWithReply,
                         spu::operand::Notification{.flags = flags, .reply = reply}, data, nullptr,
                         context);
}

void SPU_service_broadcast(SPUServiceDescriptor* service, uint32_t code, uint64_t argument,
                           spu::Bytes data, spu::Context context) {
  spu::RunCommand(service, spu::opcode::kBroadcast,
                  spu::operand::Broadcast{.code = code, .argument = argument}, data, nullptr,
                  context);
}

void SPU_service_broadcast(uint32_t code, uint64_t argument, spu::Bytes data,
                           spu::Context context) {
  for (SPUServiceDescriptor* service : spu::ListedServices())
    SPU_service_broadcast(service, code, argument, data, context);
}

SPUReportHeader SPU_report_header_init(uint16_t type, size_t length, spu::ReportClass report_class,
                                       uint16_t argument) {
  SPUReportHeader header;
  header.length = static_cast<uint32_t>(length);
  header.flags = static_cast<uint8_t>(SPUReportHeader::kClass.of(report_class));
  header.type = type;
  header.argument = argument;
  header.timestamp = SPU_get_current_timestamp().count();
  header.max_reply_length =
      report_class == spu::ReportClass::kRequest ? uint32_t{spu::kMaxReplyLength} : 0;
  return header;
}

SPUMessageHeader SPU_message_header_init(uint32_t count, base::Micros timestamp) {
  SPUMessageHeader header;
  header.count = static_cast<uint16_t>(count);
  header.timestamp = timestamp.count();
  return header;
}

void SPU_send_wake_hint(uint8_t reason) {
  constinit static SPUServiceDescriptor* wake_hint = nullptr;
  if (wake_hint == nullptr) wake_hint = SPU_service_find_by_name("wakehint");
  SPU_service_dispatch_event(wake_hint, 0, SPU_get_current_timestamp(), base::BytesOf(reason));
}
