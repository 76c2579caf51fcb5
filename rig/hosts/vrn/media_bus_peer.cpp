#include "rig/hosts/vrn/media_bus_peer.h"

#include <algorithm>

namespace rig {
namespace {

namespace wire = vrn::wire;
using Remap = wire::sCDMediaBusManagerEndPointRemapCmd;
using Buffers = wire::sCDMediaBusManagerEndPointSendBufMsgCmd;
using enum wire::BusCommand;

constexpr Duration kInterruptLatency = 10us;
constexpr uint32_t kTagCount = 64;

template <typename Message>
Message Parse(std::span<const std::byte> bytes) {
  const auto message = base::Load<Message>(bytes);
  if (!message) Fail("a bus message of %zu bytes is too short", bytes.size());
  return *message;
}

}  // namespace

MediaBusPeer::MediaBusPeer(Board& board, HostMemory& memory, uint32_t ring_size,
                           std::function<void()> ring_doorbell)
    : board_(board),
      memory_(memory),
      ring_doorbell_(std::move(ring_doorbell)),
      to_image_(memory, ring_size),
      from_image_(memory, ring_size) {}

template <typename Message>
wire::BusHeader MediaBusPeer::NewHeader(wire::BusCommand command, size_t payload_size) {
  ++sequence_;
  return {.command = command,
          .length = static_cast<uint32_t>(sizeof(Message) + payload_size),
          .sequence = sequence_,
          .marker = wire::kBusMarker,
          .tag = static_cast<uint16_t>(sequence_ % kTagCount)};
}

void MediaBusPeer::SendRaw(std::span<const std::byte> message) {
  if (!to_image_.Write(message)) Fail("the image does not drain its media-bus ring");
  ring_doorbell_();
}

template <typename Message>
MediaBusPeer::Answer MediaBusPeer::Exchange(const Message& request) {
  SendRaw(base::BytesOf(request));
  board_.RunUntil([&] { return answers_.contains(request.header.sequence); }, 1s,
                  "an answer on the media bus");
  const Answer answer = answers_.extract(request.header.sequence).mapped();
  if (answer.header.tag != request.header.tag) Fail("a bus answer has the wrong tag");
  return answer;
}

MediaBusPeer::Answer MediaBusPeer::Hello() {
  return Exchange(wire::BusHello{NewHeader<wire::BusHello>(kHello), "hello DMBus\n"});
}

wire::BusStatus MediaBusPeer::Map(uint32_t handle, uint64_t size) {
  return Exchange(Remap{NewHeader<Remap>(kMap), handle, size}).header.status;
}

wire::BusStatus MediaBusPeer::Unmap(uint32_t handle, uint64_t size) {
  return Exchange(Remap{NewHeader<Remap>(kUnmap), handle, size}).header.status;
}

void MediaBusPeer::Send(const BufferMessage& message) {
  Buffers head{NewHeader<Buffers>(kBuffers, message.payload.size()), message.sap_id};
  for (const Buffer& buffer : message.buffers) {
    head.handle[head.bufNbr] = buffer.handle;
    head.offset[head.bufNbr] = buffer.offset;
    head.size[head.bufNbr++] = buffer.size;
  }
  std::vector<std::byte> bytes = message.payload;
  bytes.insert(bytes.begin(), base::BytesOf(head).begin(), base::BytesOf(head).end());
  SendRaw(bytes);
}

void MediaBusPeer::Consume(std::function<void(const BufferMessage&)> consumer) {
  consumer_ = std::move(consumer);
}

MediaBusPeer::BufferMessage MediaBusPeer::Next(Duration timeout) {
  board_.RunUntil([this] { return waiting() != 0; }, timeout, "a buffer message on the media bus");
  BufferMessage message = std::move(received_.front());
  received_.pop_front();
  return message;
}

std::span<std::byte> MediaBusPeer::Bytes(const Buffer& buffer) {
  const auto block = memory_.blocks().find(buffer.handle & ~wire::kBusPeerBlock);
  if (block == memory_.blocks().end() ||
      !base::Fits(buffer.offset, buffer.size, block->second.size)) {
    Fail("a bus buffer lies outside block %#x", buffer.handle);
  }
  return memory_.Bytes(block->second.address + buffer.offset, buffer.size);
}

void MediaBusPeer::OnDoorBell() {
  board_.After(board_.Jitter(kInterruptLatency), [this] {
    while (const auto message = from_image_.Read()) Receive(message->payload);
  });
}

void MediaBusPeer::Receive(std::span<const std::byte> message) {
  const auto header = Parse<wire::BusHeader>(message);
  if (header.length != message.size() || header.marker != wire::kBusMarker) {
    Fail("a bus message of %zu bytes has a malformed header", message.size());
  }
  if (header.is_answer) {
    if (header.command != kBuffers)
      answers_[header.sequence] = {header, {message.begin(), message.end()}};
  } else if (header.command == kHello) {
    ++hellos_;
    Reply(wire::BusHello{header, "hello DMBus ACK\n"});
  } else if (header.command == kBuffers) {
    ServeBuffers(message);
  } else {
    ServeRemap(Parse<Remap>(message));
  }
}

template <typename Message>
void MediaBusPeer::Reply(Message answer) {
  if (answer.header.tag == wire::kBusNoAnswerTag) return;
  answer.header.is_answer = 1;
  answer.header.length = sizeof(answer);
  SendRaw(base::BytesOf(answer));
}

void MediaBusPeer::ServeRemap(Remap request) {
  if (request.header.command == kMap) {
    const auto block = mapped_.size() < map_slots_ ? memory_.MapBlock(request.handle)
                                                   : std::optional<HostMemory::Block>{};
    if (block) mapped_[request.handle] = *block;
    request.header.status = block ? wire::BusStatus::kDone : wire::BusStatus::kCannotMap;
  } else {
    const auto block = mapped_.extract(request.handle);
    if (block) memory_.ReleaseBlock(block.mapped().address);
    request.header.status = block ? wire::BusStatus::kDone : wire::BusStatus::kNotMapped;
  }
  Reply(request);
}

void MediaBusPeer::UnmapAll() {
  for (const auto& [handle, block] : mapped_) memory_.ReleaseBlock(block.address);
  mapped_.clear();
}

void MediaBusPeer::ServeBuffers(std::span<const std::byte> bytes) {
  const auto head = Parse<Buffers>(bytes);
  if (head.bufNbr > wire::kBusMaxBuffers) Fail("a bus message names %u buffers", head.bufNbr);
  Reply(Buffers{head.header});

  BufferMessage message{.sap_id = head.sapId,
                        .payload = {bytes.begin() + sizeof(head), bytes.end()}};
  for (uint32_t i = 0; i < head.bufNbr; ++i) {
    message.buffers.push_back({head.handle[i], head.offset[i], head.size[i]});
  }
  if (consumer_) {
    consumer_(message);
  } else {
    received_.push_back(std::move(message));
  }
}

}  // namespace rig
