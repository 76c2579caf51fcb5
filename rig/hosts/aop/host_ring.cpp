/*
 * Records pass through a circular data area behind a header that holds its size and two byte
 * offsets into it. Read moves only the read index and Write only the write index. Equal indices
 * mean an empty ring, so Write refuses a record that would make them meet. A record lies in one
 * piece: one that does not fit before the end goes to the start.
 */
#include "rig/hosts/aop/host_ring.h"

#include <algorithm>
#include <cstring>

#include "base/fourcc.h"
#include "rig/board/failure.h"
#include "vrn/wire/ring.h"

namespace rig {
namespace {

using Header = vrn::wire::RingHeader;
constexpr uint32_t kRecordHead = sizeof(vrn::wire::RingRecordHeader);
constexpr uint32_t kUnit = vrn::wire::kRingRecordAlignment;
/// The tag in the first word of the records that the host writes.
constexpr uint32_t kHostMark = base::FourCc("SOH ");
/// What the rings that the rig lays out carry as their minor version.
constexpr uint32_t kMinorVersion = 6;

// Rounds head and payload up to whole units. If the head were 16 bytes and the unit 64, a payload
// of 50 would take 128.
uint32_t Footprint(uint64_t length) {
  return static_cast<uint32_t>((kRecordHead + length + kUnit - 1) / kUnit * kUnit);
}

}  // namespace

uint32_t HostRing::Word(size_t offset) const {
  uint32_t value;
  std::memcpy(&value, bytes_.data() + offset, sizeof value);
  return value;
}

void HostRing::SetWord(size_t offset, uint32_t value) {
  std::memcpy(bytes_.data() + offset, &value, sizeof value);
}

std::span<std::byte> HostRing::data() const { return bytes_.subspan(sizeof(Header)); }

std::optional<HostRing::Record> HostRing::Read() {
  const uint32_t size = Word(offsetof(Header, data_size));
  if (size != data().size())
    Fail("a hub ring says it holds %u bytes, not %zu", size, data().size());
  const uint32_t read = Word(offsetof(Header, read_index));
  const uint32_t write = Word(offsetof(Header, write_index));
  if (read == write) return std::nullopt;
  // Too little is left at the end for a record's head, so the next record is at the start.
  uint32_t offset = size - read < kRecordHead ? 0 : read;
  vrn::wire::RingRecordHeader head;
  std::memcpy(&head, data().data() + offset, sizeof head);
  if (head.length == 0 || Footprint(head.length) > size)
    Fail("a hub ring record of %u bytes", head.length);
  // A head whose record would overrun the end only marks the wrap; the record itself, with its own
  // head, is at the start.
  if (offset + Footprint(head.length) > size) {
    offset = 0;
    std::memcpy(&head, data().data(), sizeof head);
  }
  const uint32_t end = offset + Footprint(head.length);
  Record record{.tag = head.word0, .key = head.word2, .word3 = head.reserved};
  const auto payload = data().subspan(offset + kRecordHead, head.length);
  record.payload.assign(payload.begin(), payload.end());
  // Moved only after the payload is copied, since this gives the space back to the writer.
  SetWord(offsetof(Header, read_index), end == size ? 0 : end);
  return record;
}

bool HostRing::Write(std::span<const std::byte> payload, uint32_t key, uint32_t word3) {
  return Write(payload, key, word3, kHostMark);
}

void HostRing::Create(uint16_t format) {
  // Zeroing the header makes both indices 0, which is an empty ring; the data area keeps its old
  // bytes.
  std::ranges::fill(bytes_.first(sizeof(Header)), std::byte{0});
  SetWord(offsetof(Header, data_size), static_cast<uint32_t>(data().size()));
  SetWord(offsetof(Header, minor_version), uint32_t{format} << 16 | kMinorVersion);
}

bool HostRing::Write(std::span<const std::byte> payload, uint32_t key, uint32_t word3,
                     uint32_t tag) {
  const uint32_t size = Word(offsetof(Header, data_size));
  if (size != data().size())
    Fail("a hub ring says it holds %u bytes, not %zu", size, data().size());
  const uint32_t read = Word(offsetof(Header, read_index));
  const uint32_t write = Word(offsetof(Header, write_index));
  const uint32_t footprint = Footprint(payload.size());
  uint32_t offset = write;
  if (write >= read && write + footprint > size) {
    // At the start, the record must end short of the read index. With size 1,024, write 960 and a
    // footprint of 128, a read index of 256 leaves room, but one of 128 does not.
    if (read == 0 || footprint >= read) return false;
    offset = 0;
  } else if (write < read && write + footprint >= read) {
    return false;
  } else if (write + footprint == size && read == 0) {
    // The write index would wrap to 0 and equal the read index, making a full ring look empty.
    return false;
  }
  const bool legacy = (Word(offsetof(Header, minor_version)) >> 16) ==
                      static_cast<uint32_t>(vrn::wire::RingFormat::kLegacy);
  const vrn::wire::RingRecordHeader head{
      .word0 = legacy ? static_cast<uint32_t>(payload.size()) : tag,
      .length = static_cast<uint32_t>(payload.size()),
      .word2 = key,
      .reserved = word3};
  // Leaves a copy of the head at the old position, where its length overruns the end and sends the
  // reader to the start.
  if (offset != write && size - write >= kUnit)
    std::memcpy(data().data() + write, &head, sizeof head);
  std::memcpy(data().data() + offset, &head, sizeof head);
  std::ranges::copy(payload, data().begin() + offset + kRecordHead);
  const uint32_t end = offset + footprint;
  // Set last, so that the index does not cover a record still being written.
  SetWord(offsetof(Header, write_index), end == size ? 0 : end);
  return true;
}

}  // namespace rig
