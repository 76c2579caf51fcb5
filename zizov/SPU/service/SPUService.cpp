// The base's decoding of a command, and the defaults of its operations.
//
// A command completes once, with its reply in the caller's buffer or else in a local one. Opcodes
// from 256 up carry the hub's own pointers in their operand: they are refused from peers.
#include "zizov/SPU/service/SPUService.h"

#include <algorithm>
#include <array>
#include <new>

#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/spu.h"

namespace {

namespace opcode = spu::opcode;
using spu::Status;

/// Names of named properties are copied out and cut to this, terminator included.
constexpr size_t kNameRoom = 64;

/// The opcodes that answer 0 whatever their operation did.
constexpr bool AlwaysSucceeds(uint32_t code) {
  return code == opcode::kSystemReady || code == opcode::kBroadcast || code == opcode::kAnnounce ||
         code == opcode::kEndpointState || code == opcode::kEndpointConnected ||
         code == opcode::kRawReport;
}

/// The name as a terminated string: up to its first zero byte, and at most `kNameRoom` - 1 bytes.
std::string_view CopyName(spu::Bytes name, std::array<char, kNameRoom>& room) {
  const size_t limit = std::min(name.size(), room.size() - 1);
  size_t length = 0;
  while (length < limit && name[length] != std::byte{0}) {
    room[length] = static_cast<char>(name[length]);
    ++length;
  }
  room[length] = '\0';
  return {room.data(), length};
}

}  // namespace

void SPUService::addExtension(SPUServiceExtension& extension) {
  extension.service_ = this;
  extensions_.PushBack(extension);
}

void SPUService::dispatchCommand(SPUCommand& command) {
  if (command.opcode == opcode::kGetReport) return dispatchGetReport(command);
  if (command.opcode == opcode::kSetReport) return dispatchSetReport(command);

  std::array<std::byte, spu::kMaxReplyLength> local;
  Reply reply = command.reply.capacity() != 0 ? Reply(command.reply.buffer()) : Reply(local);
  Status status = command.opcode >= opcode::kFirstInternal ? RunInternal(command, reply)
                                                           : RunRequest(command, reply);
  if (AlwaysSucceeds(command.opcode)) status = spu::kOk;
  if (status != spu::kOk) reply = Reply();
  command.reply.SetLength(reply.length());
  SPU_command_complete(&command, status, reply.bytes());
}

Status SPUService::RunRequest(SPUCommand& command, Reply& reply) {
  const Bytes in = command.in;
  switch (command.opcode) {
    case opcode::kGetReportDescriptor:
      return getReportDescriptor(reply);
    case opcode::kSetProperty: {
      if (in.size() < 5) return spu::kBadArgument;
      return setProperty(*base::Load<uint32_t>(in), in.subspan(4), command.context);
    }
    case opcode::kGetProperty: {
      const std::optional<uint32_t> key = spu::LoadExactly<uint32_t>(in);
      if (!key) return spu::kBadArgument;
      return getProperty(*key, reply, command.context);
    }
    case opcode::kSetNamedProperty:
      return SetNamed(in);
    case opcode::kGetNamedProperty:
      return GetNamed(in, reply);
    case opcode::kAttachClient:
      return Attach(in);
    case opcode::kDetachClient:
      return Detach(in);
    default:
      return handleCommand(command.opcode, in, reply, command.context);
  }
}

Status SPUService::RunInternal(SPUCommand& command, Reply& reply) {
  // The operands below are the hub's own pointers: nobody outside may name them.
  if (command.context.is_external() && !opcode::CarriesPeerBytes(command.opcode))
    return SPU_FAIL(spu::kBadArgument);
  switch (command.opcode) {
    case opcode::kInit: {
      const auto& life = command.get<spu::operand::LifeCycle>();
      descriptor_ = life.descriptor;
      return init(*life.loop);
    }
    case opcode::kProbe: {
      uint16_t score = descriptor_->probe_score;
      const Status status = probe(*command.get<spu::operand::LifeCycle>().loop, score);
      descriptor_->probe_score = score;
      return status;
    }
    case opcode::kStart:
      return start(*command.get<spu::operand::LifeCycle>().loop);
    case opcode::kSystemReady:
      systemReady(*command.get<spu::operand::LifeCycle>().loop);
      return spu::kOk;
    case opcode::kAnnounce:
      announce(*command.get<spu::operand::LifeCycle>().loop);
      return spu::kOk;
    case opcode::kBroadcast: {
      const auto& message = command.get<spu::operand::Broadcast>();
      broadcast(message.code, message.argument, command.in, command.context);
      return spu::kOk;
    }
    case opcode::kEndpointAttached:
    case opcode::kEndpointState:
    case opcode::kEndpointConnected: {
      const auto& news = command.get<spu::operand::Endpoint>();
      const auto kind = command.opcode == opcode::kEndpointAttached ? spu::EndpointEvent::kAttached
                        : command.opcode == opcode::kEndpointState  ? spu::EndpointEvent::kState
                                                                   : spu::EndpointEvent::kConnected;
      endpointNotification(*news.endpoint, kind, news.value);
      return spu::kOk;
    }
    case opcode::kRawReport:
      if (endpoint_ != nullptr)
        endpoint_->adapter().send(descriptor_, 16, 0, command.get<spu::Pieces>());
      return spu::kOk;
    case opcode::kNotify:
    case opcode::kNotifyWithReply: {
      const auto& notification = command.get<spu::operand::Notification>();
      return notify(notification.flags, command.in, command.context, notification.reply);
    }
    default:
      return handleCommand(command.opcode, command.in, reply, command.context);
  }
}

void SPUService::dispatchGetReport(SPUCommand& command) {
  CompleteReport(command, [this](Bytes in, Reply& reply) { return getReport(in, reply); });
}

void SPUService::dispatchSetReport(SPUCommand& command) {
  CompleteReport(command, [this](Bytes in, Reply& reply) { return setReport(in, reply); });
}

template <typename Operation>
void SPUService::CompleteReport(SPUCommand& command, Operation operation) {
  std::array<std::byte, spu::kMaxReplyLength> local;
  Reply reply = command.reply.capacity() != 0 ? Reply(command.reply.buffer()) : Reply(local);
  const Status status = operation(command.in, reply);
  command.reply.SetLength(reply.length());
  SPU_command_complete(&command, status, reply.bytes());
}

// Named properties: u64 client id, [u32 name length, name,] then the value.

Status SPUService::SetNamed(Bytes in) {
  const std::optional<spu::wire::NamedValue> head = base::Load<spu::wire::NamedValue>(in);
  if (!head) return SPU_FAIL(spu::kBadArgument);
  const Bytes rest = in.subspan(sizeof(*head));
  if (head->name_length > rest.size()) return SPU_FAIL(spu::kBadArgument);
  std::array<char, kNameRoom> room;
  const std::string_view name = CopyName(rest.first(head->name_length), room);
  return setNamedProperty(name, rest.subspan(head->name_length), FindClient(head->client_id));
}

Status SPUService::GetNamed(Bytes in, Reply& reply) {
  const std::optional<uint64_t> client_id = base::Load<uint64_t>(in);
  if (!client_id) return SPU_FAIL(spu::kBadArgument);
  std::array<char, kNameRoom> room;
  const std::string_view name = CopyName(in.subspan(sizeof(uint64_t)), room);
  return getNamedProperty(name, reply, FindClient(*client_id));
}

SPUClient* SPUService::FindClient(uint64_t id) const {
  if (id == 0) return nullptr;
  for (SPUClient& client : clients_) {
    if (client.id == id) return &client;
  }
  return nullptr;
}

// Clients.

Status SPUService::Attach(Bytes in) {
  const std::optional<spu::wire::AttachClient> request = base::Load<spu::wire::AttachClient>(in);
  if (!request) return SPU_FAIL(spu::kBadArgument);
  auto* client = new (std::nothrow)
      SPUClient{.id = request->client_id, .kind = request->kind, .service = descriptor_};
  if (client == nullptr) return SPU_FAIL(spu::kNoMemory);
  if (client->kind == spu::wire::AttachClient::kWithPingPongBuffer) {
    client->buffer = new (std::nothrow) PingPongBuffer;
    if (client->buffer == nullptr) {
      delete client;
      return spu::kNoSpace;
    }
    if (const Status status = client->buffer->init(*request); status != spu::kOk) {
      delete client->buffer;
      delete client;
      return SPU_FAIL(status);
    }
  }
  const Status status = attachClient(*client);
  if (status != spu::kOk) {
    delete client->buffer;
    delete client;
    return SPU_FAIL(status);
  }
  clients_.PushBack(*client);
  return spu::kOk;
}

Status SPUService::Detach(Bytes in) {
  const std::optional<uint64_t> id = base::Load<uint64_t>(in);
  if (!id) return SPU_FAIL(spu::kBadArgument);
  SPUClient* client = FindClient(*id);
  if (client == nullptr) {
    SPU_FAIL(spu::kBadArgument);
    return spu::kOk;
  }
  detachClient(*client);
  clients_.Remove(*client);
  delete client->buffer;
  delete client;
  return spu::kOk;
}

// Defaults.

template <typename Request>
Status SPUService::OfferToExtensions(Request request) {
  for (SPUServiceExtension& extension : extensions_) {
    const Status status = request(extension);
    if (status != spu::kUnsupported) return status;
  }
  return spu::kUnsupported;
}

Status SPUService::init(RunLoop& loop) {
  for (SPUServiceExtension& extension : extensions_) {
    SPU_TRY(extension.init(loop));
  }
  return spu::kOk;
}

Status SPUService::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key == spu::property::kTag) return reply.Set(descriptor_->tag);
  return OfferToExtensions(
      [&](SPUServiceExtension& e) { return e.getProperty(key, reply, context); });
}

Status SPUService::setProperty(uint32_t key, Bytes data, Context context) {
  return OfferToExtensions(
      [&](SPUServiceExtension& e) { return e.setProperty(key, data, context); });
}

Status SPUService::getNamedProperty(std::string_view name, Reply& reply, SPUClient* client) {
  return OfferToExtensions(
      [&](SPUServiceExtension& e) { return e.getNamedProperty(name, reply, client); });
}

Status SPUService::setNamedProperty(std::string_view name, Bytes data, SPUClient* client) {
  return OfferToExtensions(
      [&](SPUServiceExtension& e) { return e.setNamedProperty(name, data, client); });
}

Status SPUService::handleCommand(uint32_t code, Bytes in, Reply& reply, Context context) {
  return OfferToExtensions(
      [&](SPUServiceExtension& e) { return e.handleCommand(code, in, reply, context); });
}

void SPUService::broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) {
  if (code == spu::broadcast_code::kSensorRateChanged)
    sensorRateChanged(static_cast<uint32_t>(argument), data, context);
}

void SPUService::endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                                      uint32_t value) {
  switch (kind) {
    case spu::EndpointEvent::kAttached:
      SPU_ASSERT(endpoint_ == nullptr);
      endpoint_ = &endpoint;
      break;
    case spu::EndpointEvent::kConnected:
      if (&endpoint == endpoint_)
        SPU_service_register_data_callback(descriptor_, SPU_endpoint_report_callback, &endpoint,
                                           &endpoint);
      break;
    case spu::EndpointEvent::kState:
      if (value == spu::kEndpointOff) endpointPowerChanged(endpoint, false);
      if (value == spu::kEndpointOn) endpointPowerChanged(endpoint, true);
      break;
  }
}

void SPUService::announce(RunLoop&) {
  if (endpoint_ == nullptr || endpoint_->key() != spu::endpoint_key::kHost) return;
  spu::wire::Announcement payload{.index = descriptor_->index,
                                  .flags = static_cast<uint32_t>(descriptor_->flags)};
  const std::string_view name = descriptor_->name;
  std::copy_n(name.begin(), std::min(name.size(), sizeof(payload.name) - 1), payload.name);
  const SPUReportHeader header =
      SPU_report_header_init(spu::report_type::kAnnouncement, sizeof(payload));
  const spu::Bytes pieces[] = {base::BytesOf(header), base::BytesOf(payload)};
  endpoint_->adapter().send(descriptor_, 16, 0, pieces);
}
