// A camera module's EEPROM as its maker programs it: four banks of 1,024 bytes, each a full copy
// of the records, and each record sealed with its trailer: the serial-number and colour records
// with the low byte of their CRC-32 and an 8-bit Hamming code, the shading and defect records with
// the CRC-32 and a 16-bit Hamming code. Faults are laid in afterwards, bit by bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rig::camera::calibration {

/// A record's place in a bank.
struct EepromRecord {
  size_t offset;
  size_t length;
  unsigned protection;  ///< 1: CRC byte and 8-bit code; 2: CRC-32 and 16-bit code.
};
inline constexpr EepromRecord kSerialRecord = {0, 30, 1};
inline constexpr EepromRecord kColorRecord = {31, 18, 1};
inline constexpr EepromRecord kShadingRecord = {49, 477, 2};
/// The defect record: at 558 (465 bytes) up to revision 3, at 654 (369 bytes) in revision 4.
EepromRecord DefectRecord(unsigned revision);

/// The serial-number record of revisions 2 to 4.
struct EepromSerial {
  unsigned revision = 2;
  std::array<uint8_t, 9> config{};  ///< Module configuration bytes 0 to 8 (2 to 5 are nibbles).
  std::string_view serial;          ///< Up to 17 base-34 characters, least significant first.
};

struct EepromColor {
  uint8_t mode = 0;
  uint16_t rgA = 0, bgA = 0, rgD50 = 0, bgD50 = 0;
  uint16_t led = 0;  ///< The indicator LED's calibration value; 0 or 0xFFFF when unset.
};

class EepromImage {
 public:
  static constexpr size_t kBankBytes = 1024;
  static constexpr size_t kBanks = 4;

  /// Every bank blank (0xFF), as an unprogrammed part reads.
  EepromImage();

  /// Writes the record into every bank, sealed.
  void PutSerial(const EepromSerial& serial);
  void PutColor(const EepromColor& color);
  void PutShading(std::span<const uint8_t> table);  ///< 471 bytes.
  void PutDefects(unsigned revision, uint8_t formatByte, std::span<const uint8_t> entries,
                  uint16_t count);
  /// Raw bytes at `offset` of every bank (then reseal what they touch).
  void PutAll(size_t offset, std::span<const uint8_t> bytes);
  /// Recomputes the trailer of `record` in `bank`.
  void Seal(size_t bank, const EepromRecord& record);
  /// Flips data bit `bit` (bit 0 of byte 0 first) of `record` in `bank`.
  void FlipBit(size_t bank, const EepromRecord& record, unsigned bit);

  std::span<uint8_t> Bank(size_t bank);
  std::span<const uint8_t> bytes() const { return bytes_; }

  /// The 88-bit number whose base-34 digits, least significant first, are `serial`.
  static std::array<uint8_t, 11> SerialBytes(std::string_view serial);

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace rig::camera::calibration
