// Checking and expanding a host's boot-sequence upload.
#include "q6isp/drivers/SENSOR/SecureBoot/secure_boot_sequence.h"

namespace secure_boot {

std::optional<UploadLayout> ParseUpload(const void* upload, uint64_t size) {
  if (upload == nullptr || size < sizeof(sSecureBootSeqHeader)) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(upload);
  const auto header = base::Load<sSecureBootSeqHeader>(
      std::as_bytes(std::span<const uint8_t>(bytes, sizeof(sSecureBootSeqHeader))));
  if (!header) return std::nullopt;
  const uint64_t certificate = header->certificateBytes;
  const uint64_t patch = header->patchBytes;
  const uint64_t vtPatch = header->vtPatchBytes;
  if (sizeof(sSecureBootSeqHeader) + certificate + patch + vtPatch > size) return std::nullopt;
  const uint8_t* records = bytes + sizeof(sSecureBootSeqHeader);
  return UploadLayout{
      .certificate = {records, certificate},
      .patch = {records + certificate, patch},
      .vtPatch = {records + certificate + patch, vtPatch},
  };
}

uint32_t ExpandRecords(std::span<const uint8_t> records, unsigned short* out) {
  const uint32_t count = UploadLayout::Records(records);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = records.data() + kRecordBytes * i;
    out[kPairWords * i] = static_cast<unsigned short>(record[0] << 8 | record[1]);
    out[kPairWords * i + 1] = record[2];
  }
  return count;
}

uint32_t SectionSet::Total() const {
  uint32_t total = 0;
  for (const sSensorBootSection& section : sections_) total += section.count;
  return total;
}

}  // namespace secure_boot
