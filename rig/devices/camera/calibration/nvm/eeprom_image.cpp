#include "rig/devices/camera/calibration/nvm/eeprom_image.h"

#include <algorithm>
#include <stdexcept>

#include "rig/devices/camera/calibration/checksums.h"
#include "rig/devices/camera/calibration/nvm/hamming.h"

namespace rig::camera::calibration {
namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

}  // namespace

EepromRecord DefectRecord(unsigned revision) {
  return revision == 4 ? EepromRecord{654, 369, 2} : EepromRecord{558, 465, 2};
}

EepromImage::EepromImage() : bytes_(kBankBytes * kBanks, 0xFF) {}

std::span<uint8_t> EepromImage::Bank(size_t bank) {
  return std::span(bytes_).subspan(bank * kBankBytes, kBankBytes);
}

std::array<uint8_t, 11> EepromImage::SerialBytes(std::string_view serial) {
  unsigned __int128 value = 0;
  for (size_t i = serial.size(); i-- > 0;) {
    const size_t digit = kAlphabet.find(serial[i]);
    if (digit == std::string_view::npos) throw std::invalid_argument("not a base-34 digit");
    value = value * kAlphabet.size() + digit;
  }
  std::array<uint8_t, 11> bytes{};
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(value);
    value >>= 8;
  }
  return bytes;
}

void EepromImage::PutAll(size_t offset, std::span<const uint8_t> values) {
  for (size_t bank = 0; bank < kBanks; ++bank) {
    std::ranges::copy(values, Bank(bank).begin() + static_cast<ptrdiff_t>(offset));
  }
}

void EepromImage::Seal(size_t bank, const EepromRecord& record) {
  const std::span<uint8_t> r = Bank(bank).subspan(record.offset, record.length);
  if (record.protection == 1) {
    r[r.size() - 2] = static_cast<uint8_t>(Crc32Bzip2(r.first(r.size() - 2)));
    r[r.size() - 1] = HammingCode8(r.first(r.size() - 1));
    return;
  }
  const uint32_t crc = Crc32Bzip2(r.first(r.size() - 6));
  for (size_t i = 0; i < 4; ++i) r[r.size() - 6 + i] = static_cast<uint8_t>(crc >> (8 * i));
  const uint16_t code = HammingCode16(r.first(r.size() - 2));
  r[r.size() - 2] = static_cast<uint8_t>(code);
  r[r.size() - 1] = static_cast<uint8_t>(code >> 8);
}

void EepromImage::FlipBit(size_t bank, const EepromRecord& record, unsigned bit) {
  Bank(bank)[record.offset + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
}

void EepromImage::PutSerial(const EepromSerial& serial) {
  std::array<uint8_t, 30> r{};
  r[0] = static_cast<uint8_t>(serial.revision);
  r[1] = serial.config[0];
  r[2] = serial.config[1];
  r[3] = static_cast<uint8_t>(serial.config[2] << 4);
  r[4] = static_cast<uint8_t>(serial.config[4] << 4);
  r[6] = static_cast<uint8_t>(serial.config[5] << 4);
  r[7] = static_cast<uint8_t>(serial.config[3] << 4);
  r[11] = serial.config[6];
  const std::array<uint8_t, 11> number = SerialBytes(serial.serial);
  std::ranges::copy(number, r.begin() + 13);
  r[26] = serial.config[7];
  r[27] = serial.config[8];
  PutAll(kSerialRecord.offset, r);
  for (size_t bank = 0; bank < kBanks; ++bank) Seal(bank, kSerialRecord);
}

void EepromImage::PutColor(const EepromColor& color) {
  std::array<uint8_t, 18> r{};
  r[0] = color.mode;
  const uint16_t words[] = {color.rgA, color.bgA, color.rgD50, color.bgD50, color.led};
  for (size_t i = 0; i < std::size(words); ++i) {
    r[1 + 2 * i] = static_cast<uint8_t>(words[i]);
    r[2 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
  }
  PutAll(kColorRecord.offset, r);
  for (size_t bank = 0; bank < kBanks; ++bank) Seal(bank, kColorRecord);
}

void EepromImage::PutShading(std::span<const uint8_t> table) {
  if (table.size() != kShadingRecord.length - 6) throw std::invalid_argument("471 bytes");
  PutAll(kShadingRecord.offset, table);
  for (size_t bank = 0; bank < kBanks; ++bank) Seal(bank, kShadingRecord);
}

void EepromImage::PutDefects(unsigned revision, uint8_t formatByte,
                             std::span<const uint8_t> entries, uint16_t count) {
  const EepromRecord record = DefectRecord(revision);
  std::vector<uint8_t> r(record.length, 0);
  r[0] = formatByte;
  r[1] = static_cast<uint8_t>(count);
  r[2] = static_cast<uint8_t>(count >> 8);
  if (entries.size() > record.length - 9) throw std::invalid_argument("too many defect bytes");
  std::ranges::copy(entries, r.begin() + 3);
  PutAll(record.offset, r);
  for (size_t bank = 0; bank < kBanks; ++bank) Seal(bank, record);
}

}  // namespace rig::camera::calibration
