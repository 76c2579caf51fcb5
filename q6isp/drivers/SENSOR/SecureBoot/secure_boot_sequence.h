// The boot sequence of a secure-boot sensor: four sections of (register, value) pairs sent in
// order — clock, certificate, patch and second patch — and the host's upload from which the last
// three are made.
//
// An upload is a 32-byte header of eight little-endian words, of which words 1-3 give the byte
// lengths of the certificate, patch and second-patch records, followed by those records back to
// back, 3 bytes each: register high byte, register low byte, value. The lengths come from the
// host: an upload whose records do not fit within its own size is refused whole, before anything
// is kept or sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/wire.h"

/// One section: `count` (register, value) word pairs, as a register list is sent.
struct sSensorBootSection {
  const unsigned short* pairs = nullptr;
  uint16_t count = 0;
};

/// The header of a host upload.
struct sSecureBootSeqHeader {
  base::Le<uint32_t> reserved0;
  base::Le<uint32_t> certificateBytes;
  base::Le<uint32_t> patchBytes;
  base::Le<uint32_t> vtPatchBytes;
  base::Le<uint32_t> reserved[4];
};
static_assert(sizeof(sSecureBootSeqHeader) == 32 &&
              offsetof(sSecureBootSeqHeader, certificateBytes) == 4 &&
              offsetof(sSecureBootSeqHeader, patchBytes) == 8 &&
              offsetof(sSecureBootSeqHeader, vtPatchBytes) == 12);

namespace secure_boot {

inline constexpr size_t kRecordBytes = 3;
inline constexpr size_t kPairWords = 2;

/// The sections of a boot sequence, in sending order.
enum Section : uint8_t { kClock, kCertificate, kPatch, kVtPatch, kSectionCount };
/// Their names as the debug listing prints them.
inline constexpr const char* kSectionNames[kSectionCount] = {"Clk", "Cert", "Patch", "vtPatch"};

/// The record runs of an upload that fitted its size.
struct UploadLayout {
  std::span<const uint8_t> certificate;
  std::span<const uint8_t> patch;
  std::span<const uint8_t> vtPatch;

  /// Records in a run; a trailing partial record is not one.
  static uint32_t Records(std::span<const uint8_t> run) {
    return static_cast<uint32_t>(run.size() / kRecordBytes);
  }
};

/// The upload's three runs, or nothing when the header is cut short or its lengths run past
/// `size` (sums in 64 bits, so no length wraps).
[[nodiscard]] std::optional<UploadLayout> ParseUpload(const void* upload, uint64_t size);

/// Writes the pairs of `records` (3-byte records) to `out`, which holds 2 words a record, and
/// answers the pairs written.
uint32_t ExpandRecords(std::span<const uint8_t> records, unsigned short* out);

/// The register of pair `index` of a section, and its value.
inline unsigned short PairRegister(const unsigned short* pairs, size_t index) {
  return pairs[kPairWords * index];
}
inline unsigned short PairValue(const unsigned short* pairs, size_t index) {
  return pairs[kPairWords * index + 1];
}

/// The four sections in use and the upload buffer they may point into.
class SectionSet {
 public:
  const sSensorBootSection& operator[](Section section) const { return sections_[section]; }
  void Set(Section section, const unsigned short* pairs, uint16_t count) {
    sections_[section] = {.pairs = pairs, .count = count};
  }
  /// Pairs of all four sections.
  uint32_t Total() const;

 private:
  sSensorBootSection sections_[kSectionCount];
};

}  // namespace secure_boot
