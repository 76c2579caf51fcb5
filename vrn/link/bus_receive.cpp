// What an endpoint does with the messages of its peer. Each is a private copy by the time it is
// looked at, and nothing in it is trusted.
#include "base/wire.h"
#include "vrn/link/BusEndpoint.h"

namespace vrn {
namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CDMediaBusManager";
}

void BusEndpoint::ProcessEndpointCmd() {
  while (IsRunning()) {
    const auto record = in_->ReadMessage(bus_.message);
    if (record) {
      Receive(std::span(bus_.message).first(record->length));
    } else if (record.error() != RingReadError::kTooLarge) {
      return;
    }
  }
}

void BusEndpoint::Receive(std::span<const std::byte> message) {
  const auto header = base::Load<wire::BusHeader>(message);
  if (!Require(header.has_value(), "a message is shorter than its header")) {
    ++bus_.failed;
    return;
  }
  if (header->is_answer) {
    ++bus_.acked;
    tags_.Return(header->tag);
    return;
  }
  ++bus_.processed;
  if (!Dispatch(header->command, message)) {
    VRN_ERROR("IPC Endpoint cmd failed %d", static_cast<int>(header->command));
    ++bus_.failed;
  }
}

bool BusEndpoint::Dispatch(wire::BusCommand command, std::span<const std::byte> message) {
  switch (command) {
    case wire::BusCommand::kHello:
      return EndpointCmdHello(message);
    case wire::BusCommand::kMap:
      return EndpointCmdRemap(message);
    case wire::BusCommand::kUnmap:
      return EndpointCmdUnmap(message);
    case wire::BusCommand::kBuffers:
      return EndpointCmdSendBufMsg(message);
  }
  VRN_ERROR("Got an unknown EndPoint command %d\n", static_cast<int>(command));
  return true;
}

template <typename Message>
bool BusEndpoint::Answer(Message answer) {
  if (answer.header.tag == wire::kBusNoAnswerTag) return true;
  answer.header.is_answer = 1;
  answer.header.length = sizeof(answer);
  return out_->WriteMessage(base::BytesOf(answer)) == 0;
}

bool BusEndpoint::EndpointCmdHello(std::span<const std::byte> message) {
  return Answer(wire::BusHello{*base::Load<wire::BusHeader>(message), "hello DMBus ACK\n"});
}

bool BusEndpoint::EndpointCmdRemap(std::span<const std::byte> message) {
  auto request = base::Load<RemapMessage>(message);
  if (!request) return false;
  request->header.status = wire::BusStatus::kDone;
  if (!blocks_.MapPeer(request->handle)) {
    VRN_ERROR("ERROR: Remap out of space : handle 0x%x size 0x%lx\n", request->handle,
              request->size);
    request->header.status = wire::BusStatus::kCannotMap;
  }
  return Answer(*request);
}

bool BusEndpoint::EndpointCmdUnmap(std::span<const std::byte> message) {
  auto request = base::Load<RemapMessage>(message);
  if (!request) return false;
  request->header.status = wire::BusStatus::kDone;
  if (!blocks_.UnmapPeer(request->handle, request->size)) {
    VRN_ERROR("ERROR: UnRemap out of space : handle 0x%x size 0x%lx\n", request->handle,
              request->size);
    request->header.status = wire::BusStatus::kNotMapped;
  }
  return Answer(*request);
}

bool BusEndpoint::EndpointCmdSendBufMsg(std::span<const std::byte> message) {
  const auto request = base::Load<BuffersMessage>(message);
  if (!request) return false;
  const bool answered = Answer(BuffersMessage{.header = request->header});
  if (request->bufNbr > wire::kBusMaxBuffers) return false;
  Deliver(*request, message.subspan(sizeof(BuffersMessage)));
  return answered;
}

void BusEndpoint::Deliver(const BuffersMessage& request, std::span<const std::byte> payload) {
  const SapInfo* const sap = FindSap(request.sapId);
  if (!Require(sap && sap->callback, "ERROR: couldn't find SAP callback registered\n")) return;

  sCDMediaBusManagerRecvBufMsg record{
      .endpoint = id_, .sapId = request.sapId, .bufNbr = request.bufNbr};
  for (size_t i = 0; i < request.bufNbr; ++i) {
    const auto buffer = blocks_.Resolve({request.handle[i], request.offset[i], request.size[i]});
    if (!Require(buffer.has_value(), "ERROR: couldn't find shared buffer item\n")) continue;
    record.address[i] = buffer->address.value();
    record.size[i] = buffer->size;
    record.index[i] = buffer->index;
  }
  sap->callback(record, payload, sap->context);
}

}  // namespace vrn
