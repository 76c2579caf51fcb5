// A reader of the rings' records of its own, which moves only its own cursor. The ring's layout:
// a 192-byte header (data size at 0, version word at 4 with the record format in its high half,
// read index at 64, write index at 128), then records of 16 + length bytes rounded up to 64. A
// format-7 record's header is word 0, length, word 2; a format-6 record's begins with its length.
// A writer that finds no room before the end leaves a copy of the record's header there and puts
// the record at offset 0.
#include "rig/hosts/camera/ring_snoop.h"

#include <cstring>

namespace rig {
namespace {

constexpr uint32_t kHeaderSize = 192, kDataSizeAt = 0, kVersionAt = 4, kWriteIndexAt = 128;
constexpr uint32_t kRecordHeader = 16, kAlignment = 64;
constexpr uint16_t kLegacyFormat = 6;

uint32_t Word(std::span<const std::byte> bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

uint32_t Occupancy(uint32_t length) {
  return (length + kRecordHeader + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

RingSnoop::RingSnoop(Board& board, Duration period)
    : board_(board), timer_(board, [this] { Look(); }) {
  timer_.StartPeriodic(period);
}

RingSnoop::RingId RingSnoop::Watch(std::string name, std::span<std::byte> bytes) {
  rings_.push_back({.name = std::move(name), .bytes = bytes});
  Watched& ring = rings_.back();
  ring.cursor = Word(bytes, kWriteIndexAt);
  return rings_.size() - 1;
}

void RingSnoop::Restart(RingId ring) {
  rings_.at(ring).cursor = 0;
  LookAt(ring, rings_.at(ring));
}

void RingSnoop::Look() {
  for (RingId id = 0; id < rings_.size(); ++id) LookAt(id, rings_[id]);
}

std::vector<const RingSnoop::Record*> RingSnoop::RecordsOf(RingId ring) const {
  std::vector<const Record*> found;
  for (const Record& record : records_) {
    if (record.ring == ring) found.push_back(&record);
  }
  return found;
}

void RingSnoop::LookAt(RingId id, Watched& ring) {
  const std::span<const std::byte> bytes = ring.bytes;
  const uint32_t data_size = Word(bytes, kDataSizeAt);
  // Not laid out yet, or laid out over more than the host gave: nothing to read.
  if (data_size == 0 || data_size % kAlignment != 0 || data_size > bytes.size() - kHeaderSize)
    return;
  const auto format = static_cast<uint16_t>(Word(bytes, kVersionAt) >> 16);
  const auto area = bytes.subspan(kHeaderSize, data_size);
  const uint32_t write = Word(bytes, kWriteIndexAt);
  const auto length_at = [&](uint32_t at) {
    return Word(area, at + (format == kLegacyFormat ? 0 : 4));
  };
  const auto give_up = [&] {
    ++errors_;
    ring.cursor = write;
  };
  if (write >= data_size) return give_up();
  // (omb) At most one lap of the area: a walk that goes further follows records of an earlier lap.
  uint64_t walked = 0;
  while (ring.cursor != write) {
    uint32_t at = ring.cursor;
    if (at + kRecordHeader > data_size) at = 0;
    uint32_t length = length_at(at);
    // A zeroed area behind the cursor: the ring was reset, and its writer began again at 0.
    if (length == 0 && at != 0 && at > write) {
      // (omb) Nothing was written since the reset.
      if (write == 0) {
        ring.cursor = 0;
        return;
      }
      at = 0;
      length = length_at(at);
    }
    if (length == 0 || Occupancy(length) > data_size) return give_up();
    if (at + Occupancy(length) > data_size) {
      // The wrap marker: the record itself lies at 0.
      if (at == 0 || write >= at) return give_up();
      at = 0;
      length = length_at(at);
      if (length == 0 || Occupancy(length) > data_size) return give_up();
    }
    const uint32_t end = at + Occupancy(length);
    if (at < write && end > write) return give_up();
    walked += Occupancy(length) + (at < ring.cursor ? data_size - ring.cursor : 0);
    if (walked > data_size) return give_up();
    Record record{.at = board_.now(),
                  .ring = id,
                  .format = format,
                  .word0 = format == kLegacyFormat ? 0 : Word(area, at),
                  .word2 = format == kLegacyFormat ? 0 : Word(area, at + 8)};
    const auto payload = area.subspan(at + kRecordHeader, length);
    record.payload.assign(payload.begin(), payload.end());
    records_.push_back(std::move(record));
    ring.cursor = end == data_size ? 0 : end;
  }
}

}  // namespace rig
