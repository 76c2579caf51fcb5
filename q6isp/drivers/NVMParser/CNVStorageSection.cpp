// A storage section's banks and their validation: CRC-32 first; otherwise one bit repaired by the
// Hamming code, kept only when the CRC then matches.
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "vrn/core/utilities.h"
#include "vrn/os/heap.h"

namespace {

/// The trailer of a protection type: the CRC's bytes, then the Hamming code's.
struct Trailer {
  uint32_t crcBytes;
  uint32_t eccBytes;
};
constexpr Trailer kTrailerCrc8Ecc8 = {1, 1};
constexpr Trailer kTrailerCrc32Ecc16 = {4, 2};

uint32_t LittleEndian(const uint8_t* bytes, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

void StoreLittleEndian(uint8_t* bytes, uint32_t count, uint32_t value) {
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

/// The record's CRC, as wide as its trailer keeps it, against the stored one.
bool CrcMatches(const uint8_t* data, uint32_t length, const Trailer& trailer) {
  const uint32_t covered = length - trailer.crcBytes - trailer.eccBytes;
  const uint32_t mask = trailer.crcBytes == 4 ? 0xFFFF'FFFF : (1u << (8 * trailer.crcBytes)) - 1;
  const uint32_t crc = CRC32(std::as_bytes(std::span(data, covered))) & mask;
  return crc == LittleEndian(data + covered, trailer.crcBytes);
}

int Check(std::span<const std::byte> covered, uint32_t code, const Trailer& trailer) {
  return trailer.eccBytes == 1 ? eccCheck8(covered, static_cast<uint8_t>(code))
                               : eccCheck16(covered, static_cast<uint16_t>(code));
}

/// Flips the bit at `position` of data or code; answers whether one was flipped.
bool Fix(std::span<std::byte> covered, uint32_t& code, int position, const Trailer& trailer) {
  if (trailer.eccBytes == 1) {
    auto narrow = static_cast<uint8_t>(code);
    const bool fixed = eccFix8(covered, &narrow, position);
    code = narrow;
    return fixed;
  }
  auto wide = static_cast<uint16_t>(code);
  const bool fixed = eccFix16(covered, &wide, position);
  code = wide;
  return fixed;
}

int ValidateRecord(uint8_t* data, uint32_t length, const Trailer& trailer) {
  const uint32_t trailerBytes = trailer.crcBytes + trailer.eccBytes;
  if (data == nullptr || length < trailerBytes) return 0;
  const uint32_t eccAt = length - trailer.eccBytes;
  const uint32_t crcAt = eccAt - trailer.crcBytes;
  const bool blank = std::all_of(data + crcAt, data + length, [](uint8_t b) { return b == 0xFF; });
  if (blank) return 0;
  if (CrcMatches(data, length, trailer)) return 1;
  if (std::all_of(data, data + length, [](uint8_t b) { return b == 0; })) return 0;

  const auto covered = std::as_writable_bytes(std::span(data, eccAt));
  uint32_t code = LittleEndian(data + eccAt, trailer.eccBytes);
  const int position = Check(covered, code, trailer);
  if (position <= 0) return 0;  // Two errors, or a good code over a bad CRC.
  const uint32_t original = code;
  const bool fixed = Fix(covered, code, position, trailer);
  StoreLittleEndian(data + eccAt, trailer.eccBytes, code);
  if (fixed && CrcMatches(data, length, trailer)) return 1;
  // The "repair" did not give the record its CRC back: more bits were wrong than the code sees.
  if (fixed) Fix(covered, code, position, trailer);
  StoreLittleEndian(data + eccAt, trailer.eccBytes, original);
  return 0;
}

}  // namespace

CNVStorageSection::CNVStorageSection(const char* name, CObject* parent, const uint8_t* data,
                                     uint32_t size, eProtectionType protection, uint32_t maxBanks)
    : CNVStorage(name, parent, 0UL),
      maxBanks(maxBanks),
      bankBuffers(static_cast<uint8_t**>(_vrnCalloc(maxBanks, sizeof(uint8_t*)))),
      protectionType(protection) {
  if (bankBuffers == nullptr) this->maxBanks = 0;
  if (data != nullptr && size != 0 && CNVStorageSection::Init(size) != 0) {
    CNVStorageSection::Write(0, data, size);
  }
}

CNVStorageSection::~CNVStorageSection() {
  CNVStorageSection::Reset();
  _vrnFree(bankBuffers);
}

int CNVStorageSection::Info() const {
  CDeviceDriver::Info();
  InfoPrint("  Class: CNVStorageSection\n");
  InfoPrint("   Bank Size       = %d\n", bankSize);
  InfoPrint("   Bank Count      = %d\n", bankCount);
  InfoPrint("   Current Bank    = %d\n", currentBank);
  InfoPrint("   Protection Type = %d\n", protectionType);
  return 0;
}

uint32_t CNVStorageSection::Reset() {
  for (uint32_t bank = 0; bank < maxBanks; ++bank) {
    _vrnFree(bankBuffers[bank]);
    bankBuffers[bank] = nullptr;
  }
  bankSize = 0;
  bankCount = 0;
  currentBank = 0;
  return 0;
}

uint32_t CNVStorageSection::Init(uint32_t size) {
  if (size == 0 || bankCount != 0 || GetDataPointer() != nullptr) return 0;
  bankSize = size;
  return SetBank(0);
}

uint32_t CNVStorageSection::SetBank(uint32_t bank) {
  if (bank >= maxBanks) return 0;
  currentBank = bank;
  if (bankBuffers[bank] != nullptr) return 1;
  if (bankSize == 0) return 0;  // Not sized yet.
  bankBuffers[bank] = static_cast<uint8_t*>(_vrnCalloc(bankSize, 1));
  if (bankBuffers[bank] == nullptr) return 0;
  ++bankCount;
  return 1;
}

uint8_t* CNVStorageSection::GetDataPointer() {
  return currentBank < maxBanks ? bankBuffers[currentBank] : nullptr;
}

const uint8_t* CNVStorageSection::Data() const {
  return currentBank < maxBanks ? bankBuffers[currentBank] : nullptr;
}

uint32_t CNVStorageSection::Read(int offset, uint8_t* buffer, uint32_t length) {
  const uint8_t* data = Data();
  if (offset < 0 || buffer == nullptr || length == 0 || data == nullptr ||
      static_cast<uint32_t>(offset) >= bankSize ||
      length > bankSize - static_cast<uint32_t>(offset)) {
    return 0;
  }
  std::memcpy(buffer, data + offset, length);
  return 1;
}

uint32_t CNVStorageSection::Write(int offset, const uint8_t* buffer, uint32_t length) {
  uint8_t* data = GetDataPointer();
  if (offset < 0 || buffer == nullptr || length == 0 || data == nullptr ||
      static_cast<uint32_t>(offset) >= bankSize ||
      length > bankSize - static_cast<uint32_t>(offset)) {
    return 0;
  }
  std::memcpy(data + offset, buffer, length);
  return 1;
}

int CNVStorageSection::Validate(eProtectionType protection) {
  switch (protection) {
    case kProtectionNone:
      return 1;
    case kProtectionCrc8Ecc8:
      return ValidateRecord(GetDataPointer(), bankSize, kTrailerCrc8Ecc8);
    case kProtectionCrc32Ecc16:
      return ValidateRecord(GetDataPointer(), bankSize, kTrailerCrc32Ecc16);
  }
  return 0;
}

int CNVStorageSection::Validate() { return Validate(protectionType); }

eProtectionType CNVStorageSection::SetProtection(eProtectionType protection) {
  const eProtectionType previous = protectionType;
  protectionType = protection;
  return previous;
}
