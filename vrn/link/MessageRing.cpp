#include "vrn/link/MessageRing.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "hal/cache.h"
#include "hal/cpu.h"

namespace vrn {
namespace {

using RecordHeader = wire::RingRecordHeader;

constexpr unsigned kFormatShift = 16;

constexpr uint64_t Occupancy(uint64_t length) {
  return base::AlignUp<uint64_t>(sizeof(RecordHeader) + length, wire::kRingRecordAlignment);
}

void Clean(const void* start, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kClean, start, length);
}

void Invalidate(const void* start, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, start, length);
}

}  // namespace

MessageRing::MessageRing(std::span<std::byte> memory)
    : header_(base::View<wire::RingHeader>(memory)) {
  if (header_) data_ = memory.subspan(sizeof(wire::RingHeader));
}

void MessageRing::Initialize() {
  if (!usable()) return;
  *header_ = {.data_size = base::SaturateCast<uint32_t>(data_.size()),
              .format = wire::RingFormat::kCurrent};
  Clean(header_, sizeof(*header_));
}

MessageRing::State MessageRing::Snapshot() const {
  if (!usable()) return {};
  Invalidate(header_, sizeof(*header_));
  return {
      .data_size = base::ReadOnce(header_->data_size),
      .version = static_cast<uint32_t>(header_->format) << kFormatShift | header_->minor_version,
      .read_index = base::ReadOnce(header_->read_index),
      .write_index = base::ReadOnce(header_->write_index)};
}

bool MessageRing::IsSane(const State& state) const {
  return state.data_size != 0 && state.data_size <= data_.size() &&
         base::IsAligned(state.data_size, wire::kRingRecordAlignment) &&
         state.read_index < state.data_size && state.write_index < state.data_size &&
         base::IsAligned(state.read_index | state.write_index, wire::kRingRecordAlignment);
}

void MessageRing::Publish(uint32_t& index, uint64_t value, uint32_t data_size) {
  hal::MemoryBarrier();
  base::WriteOnce(index, value == data_size ? 0 : static_cast<uint32_t>(value));
  Clean(&index, sizeof(index));
}

bool MessageRing::Write(std::span<const std::byte> payload, uint32_t word0, uint32_t word2) {
  const State state = Snapshot();
  if (!IsSane(state) || payload.size() > state.data_size) return false;

  const RecordHeader record{word0, static_cast<uint32_t>(payload.size()), word2};
  const std::optional<uint32_t> offset = Place(state, record);
  if (!offset) return false;

  std::byte* const start = data_.data() + *offset;
  std::memcpy(start, &record, sizeof(record));
  std::ranges::copy(payload, start + sizeof(record));
  Clean(start, sizeof(record) + payload.size());
  Publish(header_->write_index, *offset + Occupancy(payload.size()), state.data_size);
  return true;
}

/// Where the record goes. The write index never catches up with the read index, for then the ring
/// would look empty.
std::optional<uint32_t> MessageRing::Place(const State& state, const RecordHeader& record) {
  const auto at_if = [](uint32_t offset, bool room) {
    return room ? std::optional(offset) : std::nullopt;
  };
  const uint32_t write = state.write_index;
  const uint64_t need = Occupancy(record.length);
  const uint64_t end = write + need;

  if (state.read_index > write) return at_if(write, end < state.read_index);
  if (end < state.data_size) return write;
  if (end == state.data_size) return at_if(write, state.read_index != 0);

  if (base::Store(data_.first(state.data_size), record, write)) {  // The wrap marker.
    Clean(&data_[write], sizeof(record));
  }
  const uint32_t read_now = Snapshot().read_index;
  return at_if(0, need < read_now && read_now <= write);
}

std::expected<RingMessage, RingReadError> MessageRing::Read(std::span<std::byte> destination) {
  const State state = Snapshot();
  const bool sane = IsSane(state);
  if (IsUnwritten(state) || (sane && state.read_index == state.write_index)) {
    return std::unexpected(RingReadError::kEmpty);
  }
  const std::optional<Record> record = sane ? Locate(state) : std::nullopt;
  if (!record) return std::unexpected(RingReadError::kCorrupt);

  const uint32_t length = record->message.length;
  const bool fits = length <= destination.size();
  if (fits) {
    const auto payload = data_.subspan(record->offset + sizeof(RecordHeader), length);
    Invalidate(payload.data(), length);
    std::ranges::copy(payload, destination.begin());
  }
  Publish(header_->read_index, record->offset + Occupancy(length), state.data_size);
  if (!fits) return std::unexpected(RingReadError::kTooLarge);
  return record->message;
}

std::optional<MessageRing::Record> MessageRing::Locate(const State& state) const {
  hal::MemoryBarrier();  // Records are read only after the index that published them.
  if (state.read_index < state.write_index) return RecordAt(state.read_index, state.write_index);
  if (const auto record = RecordAt(state.read_index, state.data_size)) return record;
  return RecordAt(0, state.write_index);
}

/// The record at `offset`, if all of it lies before `limit`.
std::optional<MessageRing::Record> MessageRing::RecordAt(uint32_t offset, uint32_t limit) const {
  if (!base::Fits(offset, sizeof(RecordHeader), limit)) return std::nullopt;
  Invalidate(&data_[offset], sizeof(RecordHeader));
  const RecordHeader header = *base::Load<RecordHeader>(data_, offset);

  const wire::RingFormat format = base::ReadOnce(header_->format);
  const RingMessage message = format == wire::RingFormat::kCurrent
                                  ? RingMessage{header.length, header.word0, header.word2, format}
                                  : RingMessage{.length = header.word0, .format = format};
  if (!base::Fits(offset, Occupancy(message.length), limit)) return std::nullopt;
  return Record{offset, message};
}

void MessageRing::Discard() {
  if (!usable()) return;
  base::WriteOnce(header_->read_index, Snapshot().write_index);
  Clean(&header_->read_index, sizeof(header_->read_index));
}

}  // namespace vrn
