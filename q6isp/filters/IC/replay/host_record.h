// A host-metadata record as the replay and raw reprocessing read it: bytes from the host, its
// directory of up to 62 section offsets, and fields by section and position. Every access is
// checked against the record's bytes; a field that does not lie inside them reads 0 and is not
// written. The record's version is the 16-bit value at offset 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/wire/host_metadata.h"

namespace q6isp::replay {

inline constexpr uint16_t kCurrentVersion = 2563;
inline constexpr uint32_t kSections = wire::kHostMetaDataSectionCount;

class HostRecord {
 public:
  explicit HostRecord(std::span<std::byte> bytes) : bytes_(bytes) {}

  uint16_t Version() const { return U16(0); }
  /// The directory's count, at most 62.
  uint32_t SectionCount() const;
  void SectionCountSet(uint32_t count) {
    SetU32(offsetof(wire::sCIspMetaDataShared, sectionCount), count);
  }
  /// Section `k`'s offset; 0 when absent, beyond the count or outside the record.
  uint32_t SectionOffset(uint32_t k) const;
  void SectionOffsetSet(uint32_t k, uint32_t offset);
  bool Has(uint32_t k) const { return SectionOffset(k) != 0; }

  // Fields at `position` of section `k`; nothing happens for an absent section.
  uint8_t U8(uint32_t k, size_t position) const;
  uint16_t U16(uint32_t k, size_t position) const;
  uint32_t U32(uint32_t k, size_t position) const;
  void SetU8(uint32_t k, size_t position, uint8_t value);
  void SetU16(uint32_t k, size_t position, uint16_t value);
  void SetU32(uint32_t k, size_t position, uint32_t value);

  /// `length` bytes from `at` of the record, when they lie inside it.
  std::optional<std::span<std::byte>> Span(size_t at, size_t length) const;
  std::span<std::byte> Bytes() const { return bytes_; }

 private:
  uint16_t U16(size_t at) const;
  void SetU32(size_t at, uint32_t value);
  std::optional<size_t> FieldAt(uint32_t k, size_t position, size_t width) const;

  std::span<std::byte> bytes_;
};

}  // namespace q6isp::replay
