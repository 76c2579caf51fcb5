// The block-structured calibration image of a camera module, as a module maker writes it: a header
// whose directory holds 16-bit offsets of self-describing blocks. Blocks are laid out field by
// field at the offsets of the format; the shading and defect-correction blocks carry their CRC-8.
// Written from the format alone; it shares nothing with the firmware's parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rig::camera::calibration {

/// Where each header revision keeps a block's offset (byte of the little-endian u16).
namespace header2 {
inline constexpr size_t kBuildInfo = 6, kColorAFCal = 8, kColorShading = 10, kTilvarCal = 14,
                        kTilvarReCal = 16, kColorReCal = 18, kMultiBuildInfo = 20, kExtrinsic = 22,
                        kAPSCal = 24, kDistortion = 26, kFPCGainTable = 30, kFPCXTalkMap = 32,
                        kMultiDPCTagging = 34, kOverrideCal = 38;
/// Revision 3 only.
inline constexpr size_t kSensorCal = 40, kFPDC = 44;
}  // namespace header2
namespace header1 {
inline constexpr size_t kBuildInfo = 6, kColorAFCal = 8, kColorCalSpec = 10, kColorShading = 12,
                        kDefectMap = 16, kFPCGainTable = 18, kFPCXTalkMap = 20, kTilvarCal = 22,
                        kAPSCal = 24, kDualHeader = 26, kFPDC = 28;
/// In the second-level header, from the start of the image.
namespace dual {
inline constexpr size_t kDualBuildInfo = 2, kColorReCal = 6, kOverrideCal = 8, kTilvarReCal = 10,
                        kExtrinsic = 12, kDistortion = 14;
}
}  // namespace header1
namespace header4 {
inline constexpr size_t kModuleId = 4, kGeneration = 6, kBuildInfo = 9, kColorAFCal = 11,
                        kColorShading = 13, kTilvarCal = 17, kTilvarReCal = 19, kColorReCal = 21,
                        kMultiBuildInfo = 23, kExtrinsic = 25, kAFCal = 29, kDistortion = 31,
                        kMultiDPCTagging = 35, kTilvarZCal = 37, kOverrideCal = 39, kFPDC = 41,
                        kFPCGainTable = 43, kFPCXTalkMap = 45, kSensorCal = 49;
}

/// The image's 16-bit float: half-precision layout, no subnormals (normal values only).
uint16_t Float16Bits(float value);
/// The image's 24-bit float: sign bit 23, exponent bits 16-22 with bias 63, 16 fraction bits.
uint32_t Float24Bits(float value);

/// One block's bytes, written field by field.
class Block {
 public:
  explicit Block(size_t length) : bytes_(length, 0) {}

  Block& U8(size_t offset, uint8_t value);
  Block& U16(size_t offset, uint16_t value);
  Block& U16Be(size_t offset, uint16_t value);
  Block& U24Be(size_t offset, uint32_t value);
  Block& U32(size_t offset, uint32_t value);
  Block& U32Be(size_t offset, uint32_t value);
  Block& F16(size_t offset, float value);
  Block& F24(size_t offset, float value);
  Block& F32(size_t offset, float value);
  /// Byte `at` = the CRC-8 (0xD5) of `length` bytes from `from`.
  Block& Crc8(size_t at, size_t from, size_t length);

  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<uint8_t> bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

/// A shading block: flags and version in byte 0, the CRC-8 of bytes 2 to the table's end in byte 1
/// when a checksum flag is set, the dimensions in bytes 2 and 3, the table from byte 4.
Block ShadingBlock(uint8_t first, uint8_t rows, uint8_t columns, std::span<const uint8_t> table);

class BlockImage {
 public:
  /// Marker 0xFE, 0, the header revision; the rest 0.
  BlockImage(size_t size, uint8_t revision);

  /// Writes the directory entry at `headerByte` and the block at `offset`.
  BlockImage& Place(size_t headerByte, uint16_t offset, const Block& block);
  /// A block at `offset` that a second-level header names.
  BlockImage& At(uint16_t offset, const Block& block);
  /// A directory entry alone, with nothing placed.
  BlockImage& Entry(size_t headerByte, uint16_t offset);
  BlockImage& Byte(size_t offset, uint8_t value);

  std::span<const uint8_t> bytes() const { return bytes_; }
  std::vector<uint8_t>& image() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace rig::camera::calibration
