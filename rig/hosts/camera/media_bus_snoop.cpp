/*
 * Turns the records seen in the two media bus rings into program messages and tells the listeners
 * of each. Catch looks at the rings and then decodes; the queries decode what was already caught
 * but don't look again. Each record is decoded once, in order, with decoded_ marking how far that
 * has come. Messages from both directions share one list, which Requests and Replies sort out by
 * way and command.
 */
#include "rig/hosts/camera/media_bus_snoop.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "vrn/wire/media_bus.h"

namespace rig {
namespace {

namespace wire = vrn::wire;
using BufferHead = wire::sCDMediaBusManagerEndPointSendBufMsgCmd;

}  // namespace

MediaBusSnoop::MediaBusSnoop(Board& board, HostMemory& memory, uint32_t to_engine,
                             uint32_t to_camera, uint32_t size)
    : memory_(memory),
      rings_(board),
      to_engine_(rings_.Watch("media bus to the engine", memory.Bytes(to_engine, size))),
      to_camera_(rings_.Watch("media bus to the camera", memory.Bytes(to_camera, size))) {}

void MediaBusSnoop::Catch() {
  rings_.Look();
  Decode();
}

void MediaBusSnoop::Restart() {
  rings_.Restart(to_engine_);
  rings_.Restart(to_camera_);
  Decode();
}

void MediaBusSnoop::Decode() {
  const std::vector<RingSnoop::Record>& records = rings_.records();
  for (; decoded_ < records.size(); ++decoded_) Take(records[decoded_]);
}

void MediaBusSnoop::Take(const RingSnoop::Record& record) {
  const std::span<const std::byte> bytes = record.payload;
  const auto header = base::Load<wire::BusHeader>(bytes);
  // The header's length has to equal the record's exactly; a longer or shorter record is counted
  // as malformed and dropped.
  if (!header || header->marker != wire::kBusMarker || header->length != bytes.size()) {
    ++malformed_;
    return;
  }
  // Other commands and answers are well formed but carry no program message, so they aren't
  // counted.
  if (header->command != wire::BusCommand::kBuffers || header->is_answer) return;
  const auto head = base::Load<BufferHead>(bytes);
  // Bounds the loop below, which indexes the head's handle, offset and size arrays by this count.
  if (!head || head->bufNbr > wire::kBusMaxBuffers) {
    ++malformed_;
    return;
  }
  const Way way = record.ring == to_engine_ ? Way::kFromCamera : Way::kFromEngine;
  ProgramMessage message{.at = record.at, .way = way, .message = {}, .length = 0};
  const std::span<const std::byte> payload = bytes.subspan(sizeof(BufferHead));
  message.length = payload.size();
  // A payload longer than the message struct is cut and a shorter one leaves the rest zero; length
  // keeps the full size.
  std::memcpy(&message.message, payload.data(), std::min(payload.size(), sizeof message.message));
  for (uint32_t i = 0; i < head->bufNbr; ++i) {
    message.buffers.push_back({head->handle[i], head->offset[i], head->size[i]});
  }
  if (!message.buffers.empty()) {
    // Only the first buffer is tried as a program block. It is copied now, since the memory behind
    // it can change later.
    const auto block = BytesOf(message.buffers[0]);
    if (block && block->size() >= sizeof(::ombrel::wire::ProgramBlock))
      message.block = base::Load<::ombrel::wire::ProgramBlock>(*block);
  }
  messages_.push_back(message);
  // The reference is good only during the call, because a later message may move the vector's
  // storage.
  for (const auto& heard : listeners_) heard(messages_.back());
}

// The peer bit is masked off before the handle is looked up. An unknown handle, or a range that
// leaves its block, gives nothing.
std::optional<std::span<std::byte>> MediaBusSnoop::BytesOf(const Buffer& buffer) {
  const auto found = memory_.blocks().find(buffer.handle & ~wire::kBusPeerBlock);
  if (found == memory_.blocks().end()) return std::nullopt;
  const HostMemory::Block& block = found->second;
  if (!base::Fits(buffer.offset, buffer.size, block.size)) return std::nullopt;
  return memory_.Bytes(static_cast<uint32_t>(block.address + buffer.offset), buffer.size);
}

const std::vector<MediaBusSnoop::ProgramMessage>& MediaBusSnoop::messages() {
  Decode();
  return messages_;
}

size_t MediaBusSnoop::malformed() {
  Decode();
  // Adds the ring reader's own errors to the messages rejected here.
  return malformed_ + rings_.errors();
}

// Returns copies, which stay valid as more messages are decoded.
std::vector<MediaBusSnoop::ProgramMessage> MediaBusSnoop::Requests(uint16_t command) {
  Decode();
  std::vector<ProgramMessage> found;
  std::ranges::copy_if(messages_, std::back_inserter(found), [&](const ProgramMessage& m) {
    return m.way == Way::kFromCamera && m.command() == command;
  });
  return found;
}

std::vector<MediaBusSnoop::ProgramMessage> MediaBusSnoop::Replies(uint16_t command) {
  Decode();
  std::vector<ProgramMessage> found;
  std::ranges::copy_if(messages_, std::back_inserter(found), [&](const ProgramMessage& m) {
    return m.way == Way::kFromEngine && m.command() == command;
  });
  return found;
}

}  // namespace rig
