#include "rig/hosts/camera/media_bus_snoop.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "rig/board/failure.h"
#include "vrn/wire/media_bus.h"
#include "vrn/wire/ring.h"

namespace rig {
namespace {

namespace wire = vrn::wire;
using Record = wire::RingRecordHeader;
using BufferHead = wire::sCDMediaBusManagerEndPointSendBufMsgCmd;

uint64_t Footprint(uint64_t length) {
  constexpr uint64_t kUnit = wire::kRingRecordAlignment;
  return (sizeof(Record) + length + kUnit - 1) / kUnit * kUnit;
}

}  // namespace

MediaBusSnoop::MediaBusSnoop(Board& board, HostMemory& memory, uint32_t to_engine,
                             uint32_t to_camera, uint32_t size)
    : board_(board), memory_(memory), to_engine_{to_engine, size}, to_camera_{to_camera, size} {}

void MediaBusSnoop::Catch(Way way) { Read(way == Way::kFromCamera ? to_engine_ : to_camera_, way); }

// The data size is the host's, never the header's: the snoop reads only what the host placed.
void MediaBusSnoop::Read(Ring& ring, Way way) {
  const uint32_t data_size = ring.size - sizeof(wire::RingHeader);
  const auto header = memory_.Read<wire::RingHeader>(ring.address);
  const std::span<std::byte> data =
      memory_.Bytes(ring.address + sizeof(wire::RingHeader), data_size);
  const auto fits = [&](uint32_t offset) {
    const auto record = base::Load<Record>(data, offset);
    return record && offset + Footprint(record->length) <= data_size;
  };
  for (unsigned records = 0; ring.seen != header.write_index; ++records) {
    if (header.write_index >= data_size || records > data_size / wire::kRingRecordAlignment) {
      Fail("the ring at %#x has a write index of %u past its %u bytes of records", ring.address,
           header.write_index, data_size);
    }
    const uint32_t offset = fits(ring.seen) ? ring.seen : 0;
    if (!fits(offset)) Fail("the ring at %#x holds a record larger than itself", ring.address);
    const Record record = *base::Load<Record>(data, offset);
    Take(data.subspan(offset + sizeof(record), record.length), way);
    ring.seen = static_cast<uint32_t>((offset + Footprint(record.length)) % data_size);
  }
}

void MediaBusSnoop::Take(std::span<const std::byte> record, Way way) {
  const auto header = base::Load<wire::BusHeader>(record);
  if (!header || header->marker != wire::kBusMarker || header->length != record.size()) {
    ++malformed_;
    return;
  }
  if (header->command != wire::BusCommand::kBuffers || header->is_answer) return;
  const auto head = base::Load<BufferHead>(record);
  if (!head || head->bufNbr > wire::kBusMaxBuffers) {
    ++malformed_;
    return;
  }
  ProgramMessage message{.at = board_.now(), .way = way, .message = {}, .length = 0};
  const std::span<const std::byte> payload = record.subspan(sizeof(BufferHead));
  message.length = payload.size();
  std::memcpy(&message.message, payload.data(), std::min(payload.size(), sizeof message.message));
  for (uint32_t i = 0; i < head->bufNbr; ++i) {
    message.buffers.push_back({head->handle[i], head->offset[i], head->size[i]});
  }
  if (!message.buffers.empty()) {
    const auto block = BytesOf(message.buffers[0]);
    if (block && block->size() >= sizeof(::ombrel::wire::ProgramBlock))
      message.block = base::Load<::ombrel::wire::ProgramBlock>(*block);
  }
  messages_.push_back(message);
  for (const auto& heard : listeners_) heard(messages_.back());
}

std::optional<std::span<std::byte>> MediaBusSnoop::BytesOf(const Buffer& buffer) {
  const auto found = memory_.blocks().find(buffer.handle & ~wire::kBusPeerBlock);
  if (found == memory_.blocks().end()) return std::nullopt;
  const HostMemory::Block& block = found->second;
  if (!base::Fits(buffer.offset, buffer.size, block.size)) return std::nullopt;
  return memory_.Bytes(static_cast<uint32_t>(block.address + buffer.offset), buffer.size);
}

std::vector<MediaBusSnoop::ProgramMessage> MediaBusSnoop::Requests(uint16_t command) const {
  std::vector<ProgramMessage> found;
  std::ranges::copy_if(messages_, std::back_inserter(found), [&](const ProgramMessage& m) {
    return m.way == Way::kFromCamera && m.command() == command;
  });
  return found;
}

std::vector<MediaBusSnoop::ProgramMessage> MediaBusSnoop::Replies(uint16_t command) const {
  std::vector<ProgramMessage> found;
  std::ranges::copy_if(messages_, std::back_inserter(found), [&](const ProgramMessage& m) {
    return m.way == Way::kFromEngine && m.command() == command;
  });
  return found;
}

}  // namespace rig
