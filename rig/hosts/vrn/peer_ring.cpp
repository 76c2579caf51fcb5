#include "rig/hosts/vrn/peer_ring.h"

#include <algorithm>

namespace rig {
namespace {

namespace wire = vrn::wire;
using Record = wire::RingRecordHeader;

uint64_t Footprint(uint64_t length) {
  constexpr uint64_t kUnit = wire::kRingRecordAlignment;
  return (sizeof(Record) + length + kUnit - 1) / kUnit * kUnit;
}

}  // namespace

PeerRing::PeerRing(HostMemory& memory, uint32_t size, wire::RingFormat format)
    : address_(memory.Allocate(size)), bytes_(memory.Bytes(address_, size)) {
  header() = {.data_size = static_cast<uint32_t>(data().size()), .format = format};
}

bool PeerRing::Write(std::span<const std::byte> payload, uint32_t word0, uint32_t word2) {
  wire::RingHeader& ring = header();
  const uint64_t used = (ring.write_index + ring.data_size - ring.read_index) % ring.data_size;
  const uint64_t footprint = Footprint(payload.size());
  const uint64_t tail = ring.data_size - ring.write_index;
  const uint64_t skipped = footprint > tail ? tail : 0;
  if (used + skipped + footprint >= ring.data_size) return false;

  const auto length = static_cast<uint32_t>(payload.size());
  const Record record =
      ring.format == wire::RingFormat::kCurrent ? Record{word0, length, word2} : Record{length};
  const uint64_t offset = skipped ? 0 : ring.write_index;
  (void)base::Store(data(), record, ring.write_index);  // The wrap marker, where there is room.
  (void)base::Store(data(), record, offset);
  std::ranges::copy(payload, data().begin() + offset + sizeof(record));
  ring.write_index = (offset + footprint) % ring.data_size;
  return true;
}

// Images write the current format only.
std::optional<PeerRing::Message> PeerRing::Read() {
  wire::RingHeader& ring = header();
  if (ring.read_index == ring.write_index) return std::nullopt;

  const auto fits = [&](uint32_t offset) {
    const auto record = base::Load<Record>(data(), offset);
    return record && offset + Footprint(record->length) <= ring.data_size;
  };
  const uint32_t offset = fits(ring.read_index) ? ring.read_index : 0;
  if (!fits(offset)) Fail("the ring at %#x holds a record larger than itself", address_);

  const Record record = *base::Load<Record>(data(), offset);
  const auto payload = data().subspan(offset + sizeof(record), record.length);
  ring.read_index = (offset + Footprint(record.length)) % ring.data_size;
  return Message{{payload.begin(), payload.end()}, record.word0, record.word2};
}

}  // namespace rig
