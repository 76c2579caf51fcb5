// The four kinds of storage section: their own checks after the trailer's, and their getters.
// Revision 1 keeps the module id and date as bytes; revisions 2 to 4 as an 88-bit serial number
// whose base-34 digits carry them.
#include <algorithm>
#include <cstring>
#include <span>

#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "vrn/core/utilities.h"

namespace {

constexpr int kNoData = -1;  ///< 0xFFFFFFFF.
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int kBase = 34;
constexpr uint32_t kSerialAt = 13, kSerialBytes = 11, kSerialCharacters = 17;
constexpr int kFirstYear = 2010;

/// A digit's value; the string holds alphabet characters only.
int DigitOf(char character) {
  // strchr also finds the terminator, so without the test for '\0' that character would count as
  // digit 34.
  const char* at = std::strchr(kAlphabet, character);
  return at != nullptr && character != '\0' ? static_cast<int>(at - kAlphabet) : 0;
}

bool IsSerialFormat(uint32_t format) { return format >= 2 && format <= 4; }

/// The defect record's format byte and count.
constexpr uint32_t kHeaderBytes = 3;

}  // namespace

CNVStorageSerialNumber::CNVStorageSerialNumber(const char* name, CObject* parent,
                                               const uint8_t* data, uint32_t size,
                                               uint32_t maxBanks)
    : CNVStorageSection(name, parent, data, size, kProtectionCrc8Ecc8, maxBanks) {}

// The format and the decoded string are derived from one bank's bytes, so both are dropped before
// the base class switches; otherwise the getters would answer for the previous bank.
uint32_t CNVStorageSerialNumber::SetBank(uint32_t bank) {
  format = 0;
  serialStringDecoded = 0;
  return CNVStorageSection::SetBank(bank);
}

uint32_t CNVStorageSerialNumber::DetermineFormat() {
  const uint8_t* data = DataOfAtLeast(kSize);
  // A failed detection returns before `format` is written, so an earlier value stays in place.
  if (data == nullptr || data[0] < 1 || data[0] > 4) return 0;
  format = data[0];
  return 1;
}

int CNVStorageSerialNumber::Validate(eProtectionType protection) {
  if (CNVStorageSection::Validate(protection) == 0) return 0;
  if (format == 0) DetermineFormat();
  const uint8_t* data = DataOfAtLeast(kSize);
  // The stored byte has to agree with the remembered format as well as lie in range, because the
  // other getters choose their byte layout by `format`.
  return data != nullptr && format >= 1 && format <= 4 && data[0] == format ? 1 : 0;
}

// Reads the stored byte itself, so unlike the other getters it does not need `format` to have been
// determined first.
int CNVStorageSerialNumber::GetNVMRevision() {
  const uint8_t* data = DataOfAtLeast(kSize);
  return data != nullptr ? data[0] : kNoData;
}

// Decodes on the first call and then returns the same member buffer until SetBank clears the flag.
// Null means that the section is too short, the format is not 2 to 4, or decoding failed.
const char* CNVStorageSerialNumber::GetSerialNumString() {
  const uint8_t* data = DataOfAtLeast(kSize);
  if (data == nullptr || !IsSerialFormat(format)) return nullptr;
  if (serialStringDecoded != 0) return serialString;
  std::memset(serialString, '0', sizeof serialString);
  const int digits = stringDecodeBase34(std::as_bytes(std::span(data + kSerialAt, kSerialBytes)),
                                        std::span(serialString, sizeof serialString));
  // The decoded flag is still 0 here, so the next call tries again.
  if (digits < 0) return nullptr;
  serialString[kSerialCharacters] = '\0';
  serialStringDecoded = 1;
  return serialString;
}

int CNVStorageSerialNumber::GetModuleID() {
  const uint8_t* data = DataOfAtLeast(kSize);
  if (data == nullptr) return kNoData;
  // Revision 1 stores the id as 24 bits, low byte first: 0x34, 0x12, 0x00 gives 0x1234, or 4660.
  if (format == 1) return data[21] | data[22] << 8 | data[23] << 16;
  if (!IsSerialFormat(format)) return kNoData;
  const char* serial = GetSerialNumString();
  if (serial == nullptr) return kNoData;
  int id = 0;
  // Characters 7 to 10 are four base-34 digits, highest first: "0012" gives 1 * 34 + 2 = 36.
  for (int i = 7; i <= 10; ++i) id = id * kBase + DigitOf(serial[i]);
  return id;
}

int CNVStorageSerialNumber::GetDate(stDate* date) {
  const uint8_t* data = DataOfAtLeast(kSize);
  if (data == nullptr) return 0;
  // Four bits of year reach from 2010 to 2025 in this format.
  if (format == 1) {
    *date = {.year = static_cast<uint16_t>(kFirstYear + (data[18] & 0x0F)),
             .week = static_cast<uint8_t>(data[19] & 0x3F),
             .day = static_cast<uint8_t>(data[20] & 0x07)};
    return 1;
  }
  if (!IsSerialFormat(format)) return 0;
  *date = {};
  const char* serial = GetSerialNumString();
  // By now `*date` has been zeroed, whereas the earlier failure returns leave the caller's value
  // untouched.
  if (serial == nullptr) return 0;
  // One base-34 digit covers 2010 to 2043; 'A' gives 2020. The week takes two digits, so "15"
  // gives 34 + 5 = 39.
  date->year = static_cast<uint16_t>(kFirstYear + DigitOf(serial[3]));
  date->week = static_cast<uint8_t>(kBase * DigitOf(serial[4]) + DigitOf(serial[5]));
  date->day = static_cast<uint8_t>(DigitOf(serial[6]));
  return 1;
}

// The seventh value moves from byte 16 to byte 11 after revision 1, since bytes 13 to 23 then hold
// the serial number. Four of the values are high nibbles only.
int CNVStorageSerialNumber::GetModuleConfig(stModuleConfig* config) {
  const uint8_t* data = DataOfAtLeast(kSize);
  if (data == nullptr || format < 1 || format > 4) return 0;
  *config = {{data[1], data[2], static_cast<uint8_t>(data[3] >> 4),
              static_cast<uint8_t>(data[7] >> 4), static_cast<uint8_t>(data[4] >> 4),
              static_cast<uint8_t>(data[6] >> 4), format == 1 ? data[16] : data[11], data[26],
              data[27]}};
  return 1;
}

CNVStorageColorCal::CNVStorageColorCal(const char* name, CObject* parent, const uint8_t* data,
                                       uint32_t size, uint32_t maxBanks)
    : CNVStorageSection(name, parent, data, size, kProtectionCrc8Ecc8, maxBanks) {}

int CNVStorageColorCal::Validate(eProtectionType protection) {
  if (CNVStorageSection::Validate(protection) == 0) return 0;
  // Set only once the base checks have passed, so GetScaleFactor depends on an earlier Validate.
  scaleFactor = 3;
  constexpr uint8_t kReservedModeBits = 0x0E;
  const uint8_t* data = DataOfAtLeast(kSize);
  // Bits 1 to 3 must be clear, so for a section that passes, GetMode can return only 0 or 1.
  return data != nullptr && (data[0] & kReservedModeBits) == 0 ? 1 : 0;
}

int CNVStorageColorCal::GetMode() {
  const uint8_t* data = DataOfAtLeast(kSize);
  return data != nullptr ? data[0] & 0x0F : kNoData;
}

int CNVStorageColorCal::GetScaleFactor() { return static_cast<int>(scaleFactor); }

// Reads 16 bits, low byte first. The result is at most 0xFFFF, so kNoData cannot be mistaken for a
// stored ratio.
int CNVStorageColorCal::RatioAt(int offset) {
  const uint8_t* data = DataOfAtLeast(kSize);
  return data != nullptr ? data[offset] | data[offset + 1] << 8 : kNoData;
}

int CNVStorageColorCal::GetRgA() { return RatioAt(1); }
int CNVStorageColorCal::GetBgA() { return RatioAt(3); }
int CNVStorageColorCal::GetRgD50() { return RatioAt(5); }
int CNVStorageColorCal::GetBgD50() { return RatioAt(7); }

uint16_t CNVStorageColorCal::GetIndicatorLEDCorrectionFactor() {
  constexpr uint32_t kUnset = 1024, kLow = 512, kHigh = 1280;
  uint32_t value = kUnset;
  // Zero and 0xFFFF count as not stored. Without this test the clamp would turn them into 512 and
  // 1280 instead of the neutral 1024.
  if (const int stored = RatioAt(9); stored != kNoData && stored != 0 && stored != 0xFFFF) {
    value = static_cast<uint32_t>(stored);
  }
  value = std::clamp(value, kLow, kHigh);
  // Computes 2^24 / value, rounded through six extra bits: 1024 gives 16384, 512 gives 32768 and
  // 1280 gives 13107. The lower clamp rules out division by zero and keeps the result within 16
  // bits.
  return static_cast<uint16_t>(((1u << 30) / value + 32) >> 6);
}

CNVStorageLscCal::CNVStorageLscCal(const char* name, CObject* parent, const uint8_t* data,
                                   uint32_t size, uint32_t maxBanks)
    : CNVStorageSection(name, parent, data, size, kProtectionCrc32Ecc16, maxBanks) {}

// Adds no check of its own to the base class's.
int CNVStorageLscCal::Validate(eProtectionType protection) {
  return CNVStorageSection::Validate(protection);
}

CNVStorageDpc::CNVStorageDpc(const char* name, CObject* parent, const uint8_t* data, uint32_t size,
                             uint32_t maxBanks)
    : CNVStorageSection(name, parent, data, size, kProtectionCrc32Ecc16, maxBanks) {
  if (data != nullptr) {
    const uint32_t kind = data[0] >> 4;
    // Zero stands for an unknown format and makes Validate try DetermineFormat again.
    format = kind == 1 || kind == 2 ? kind : 0;
  }
}

uint32_t CNVStorageDpc::DetermineFormat() {
  const uint8_t* data = DataOfAtLeast(kHeaderBytes);
  if (data == nullptr) return 0;
  const uint32_t kind = data[0] >> 4;
  if (kind != 1 && kind != 2) return 0;
  format = kind;
  return 1;
}

int CNVStorageDpc::Validate(eProtectionType protection) {
  if (CNVStorageSection::Validate(protection) == 0) return 0;
  if (format == 0) DetermineFormat();
  const uint8_t* data = DataOfAtLeast(kHeaderBytes);
  if (data == nullptr) return 0;
  // The whole byte is compared, not just the high nibble that selects the format: 0x22 is detected
  // as format 2 but rejected here.
  return (format == 2 && data[0] == 0x21) || (format == 1 && data[0] == 0x11) ? 1 : 0;
}

int CNVStorageDpc::GetCount() {
  const uint8_t* data = DataOfAtLeast(kHeaderBytes);
  if (data == nullptr || (format != 1 && format != 2)) return kNoData;
  // The count is stored low byte first: 0x03, 0x01 gives 259.
  return data[1] | data[2] << 8;
}

const uint8_t* CNVStorageDpc::GetPixelArray() {
  const uint8_t* data = DataOfAtLeast(kHeaderBytes);
  // The pixel records begin right after the three header bytes, and the pointer refers to the
  // section's data, not to a copy made here.
  return data != nullptr && (format == 1 || format == 2) ? data + 3 : nullptr;
}
