// Checked field access to a host-metadata record.
#include "q6isp/filters/IC/replay/host_record.h"

#include <algorithm>
#include <cstring>

namespace q6isp::replay {
namespace {

// Reads and writes fields of a record held as raw bytes. A section field is resolved by FieldAt,
// which takes the section's offset from the record's own table and checks the result through Span.
// Reads that do not fit give 0 and writes that do not fit are dropped, so callers need no checks
// of their own. Values are copied bytewise, so fields need no alignment.
constexpr size_t kCountAt = offsetof(wire::sCIspMetaDataShared, sectionCount);

size_t OffsetWordAt(uint32_t k) { return wire::SectionOffsetWord(k); }

}  // namespace

std::optional<std::span<std::byte>> HostRecord::Span(size_t at, size_t length) const {
  // Subtracting instead of adding keeps a huge length from wrapping: in 100 bytes, 4 at 98 fails
  // as 4 > 2.
  if (at > bytes_.size() || length > bytes_.size() - at) return std::nullopt;
  return bytes_.subspan(at, length);
}

uint16_t HostRecord::U16(size_t at) const {
  uint16_t value = 0;
  if (const auto span = Span(at, sizeof value)) std::memcpy(&value, span->data(), sizeof value);
  return value;
}

void HostRecord::SetU32(size_t at, uint32_t value) {
  if (const auto span = Span(at, sizeof value)) std::memcpy(span->data(), &value, sizeof value);
}

uint32_t HostRecord::SectionCount() const {
  uint32_t count = 0;
  if (const auto span = Span(kCountAt, sizeof count))
    std::memcpy(&count, span->data(), sizeof count);
  // Capped so that callers can index tables of kSections entries.
  return std::min(count, kSections);
}

uint32_t HostRecord::SectionOffset(uint32_t k) const {
  if (k >= SectionCount()) return 0;
  uint32_t offset = 0;
  if (const auto span = Span(OffsetWordAt(k), sizeof offset)) {
    std::memcpy(&offset, span->data(), sizeof offset);
  }
  // An offset past the end reads as 0, the same as an absent section.
  return offset < bytes_.size() ? offset : 0;
}

void HostRecord::SectionOffsetSet(uint32_t k, uint32_t offset) {
  // Bounded by the table, not the current count.
  if (k < kSections) SetU32(OffsetWordAt(k), offset);
}

std::optional<size_t> HostRecord::FieldAt(uint32_t k, size_t position, size_t width) const {
  const uint32_t section = SectionOffset(k);
  if (section == 0) return std::nullopt;
  const size_t at = size_t{section} + position;
  // Bounded by the record's end, not the section's.
  if (!Span(at, width)) return std::nullopt;
  return at;
}

uint8_t HostRecord::U8(uint32_t k, size_t position) const {
  const auto at = FieldAt(k, position, 1);
  return at ? std::to_integer<uint8_t>(bytes_[*at]) : 0;
}

uint16_t HostRecord::U16(uint32_t k, size_t position) const {
  const auto at = FieldAt(k, position, 2);
  return at ? U16(*at) : 0;
}

uint32_t HostRecord::U32(uint32_t k, size_t position) const {
  uint32_t value = 0;
  if (const auto at = FieldAt(k, position, 4)) std::memcpy(&value, bytes_.data() + *at, 4);
  return value;
}

void HostRecord::SetU8(uint32_t k, size_t position, uint8_t value) {
  if (const auto at = FieldAt(k, position, 1)) bytes_[*at] = std::byte{value};
}

void HostRecord::SetU16(uint32_t k, size_t position, uint16_t value) {
  if (const auto at = FieldAt(k, position, 2)) std::memcpy(bytes_.data() + *at, &value, 2);
}

void HostRecord::SetU32(uint32_t k, size_t position, uint32_t value) {
  if (const auto at = FieldAt(k, position, 4)) std::memcpy(bytes_.data() + *at, &value, 4);
}

}  // namespace q6isp::replay
