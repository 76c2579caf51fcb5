/*
 * Encodes fields into zero-filled blocks and lays the finished blocks into an image whose header
 * holds their offsets. The wider integer and float writers all come down to the checked
 * single-byte write, so a field past the block's end throws std::out_of_range, while a block past
 * the image's end is cut. Writers return their own object, so calls chain. Placing copies the
 * bytes: a block must be complete, checksum last, before it goes into the image.
 */
#include "rig/devices/camera/calibration/block_image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "rig/devices/camera/calibration/checksums.h"

namespace rig::camera::calibration {

// 1.5 splits into 0.75 and exponent 1, giving biased exponent 15, mantissa 512 and the bits
// 0x3E00. The exponent is not clamped, so callers keep to the normal range.
uint16_t Float16Bits(float value) {
  // Zero has no leading 1 to drop: the arithmetic below would give it a mantissa of -1024.
  if (value == 0) return std::signbit(value) ? 0x8000 : 0;
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
  if (std::isinf(value)) return sign | 0x7C00;
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  int biased = exponent - 1 + 15;
  long mantissa = std::lround((fraction * 2 - 1) * 1024);
  // 1.9999 gives 1024, one more than ten bits hold, and becomes 2.0 (0x4000).
  if (mantissa == 1024) {  // Rounded up into the next binade.
    mantissa = 0;
    ++biased;
  }
  return static_cast<uint16_t>(sign | biased << 10 | (mantissa & 0x3FF));
}

// The same method with wider fields: -2.0 has biased exponent 64 and mantissa 0, so 0xC00000.
uint32_t Float24Bits(float value) {
  if (value == 0) return std::signbit(value) ? 0x800000 : 0;
  const uint32_t sign = std::signbit(value) ? 0x800000u : 0;
  if (std::isinf(value)) return sign | 0x7F0000;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(static_cast<double>(value)), &exponent);
  auto biased = static_cast<uint32_t>(exponent - 1 + 63);
  auto mantissa = static_cast<uint32_t>(std::lround((fraction * 2 - 1) * 65536));
  if (mantissa == 65536) {  // Rounded up into the next binade.
    mantissa = 0;
    ++biased;
  }
  return sign | biased << 16 | (mantissa & 0xFFFF);
}

Block& Block::U8(size_t offset, uint8_t value) {
  bytes_.at(offset) = value;
  return *this;
}
Block& Block::U16(size_t offset, uint16_t value) {
  U8(offset, static_cast<uint8_t>(value));
  return U8(offset + 1, static_cast<uint8_t>(value >> 8));
}
Block& Block::U16Be(size_t offset, uint16_t value) {
  U8(offset, static_cast<uint8_t>(value >> 8));
  return U8(offset + 1, static_cast<uint8_t>(value));
}
Block& Block::U24Be(size_t offset, uint32_t value) {
  U8(offset, static_cast<uint8_t>(value >> 16));
  return U16Be(offset + 1, static_cast<uint16_t>(value));
}
Block& Block::U32(size_t offset, uint32_t value) {
  U16(offset, static_cast<uint16_t>(value));
  return U16(offset + 2, static_cast<uint16_t>(value >> 16));
}
Block& Block::U32Be(size_t offset, uint32_t value) {
  U16Be(offset, static_cast<uint16_t>(value >> 16));
  return U16Be(offset + 2, static_cast<uint16_t>(value));
}
Block& Block::F16(size_t offset, float value) { return U16(offset, Float16Bits(value)); }
// Little-endian, unlike U24Be: 2.0 is 0x400000 and is stored as 00 00 40.
Block& Block::F24(size_t offset, float value) {
  const uint32_t bits = Float24Bits(value);
  U16(offset, static_cast<uint16_t>(bits));
  return U8(offset + 2, static_cast<uint8_t>(bits >> 16));
}
Block& Block::F32(size_t offset, float value) {
  return U32(offset, std::bit_cast<uint32_t>(value));
}
// Covers the bytes as they stand now, so call it after the fields in its range are written.
Block& Block::Crc8(size_t at, size_t from, size_t length) {
  return U8(at, Crc8D5(std::span<const uint8_t>(bytes_).subspan(from, length)));
}

Block ShadingBlock(uint8_t first, uint8_t rows, uint8_t columns, std::span<const uint8_t> table) {
  Block block(4 + table.size());
  block.U8(0, first).U8(2, rows).U8(3, columns);
  std::copy(table.begin(), table.end(), block.bytes().begin() + 4);
  // A table of 3 bytes makes a block of 7, with the checksum over the 5 from byte 2. Without a
  // flag in the low two bits, byte 1 stays 0.
  if ((first & 0x03) != 0) block.Crc8(1, 2, table.size() + 2);
  return block;
}

BlockImage::BlockImage(size_t size, uint8_t revision) : bytes_(size, 0) {
  bytes_.at(0) = 0xFE;
  bytes_.at(2) = revision;
}

BlockImage& BlockImage::Entry(size_t headerByte, uint16_t offset) {
  bytes_.at(headerByte) = static_cast<uint8_t>(offset);
  bytes_.at(headerByte + 1) = static_cast<uint8_t>(offset >> 8);
  return *this;
}

// The entry keeps the full offset even when the block itself is cut.
BlockImage& BlockImage::Place(size_t headerByte, uint16_t offset, const Block& block) {
  Entry(headerByte, offset);
  return At(offset, block);
}

BlockImage& BlockImage::At(uint16_t offset, const Block& block) {
  // A block that runs past the image is cut there, as a maker's tool would truncate it.
  const std::span<const uint8_t> bytes = block.bytes();
  const size_t room = offset < bytes_.size() ? bytes_.size() - offset : 0;
  std::copy_n(bytes.begin(), std::min(room, bytes.size()), bytes_.begin() + offset);
  return *this;
}

// Overwrites a byte even inside a placed block, whose checksum is not renewed.
BlockImage& BlockImage::Byte(size_t offset, uint8_t value) {
  bytes_.at(offset) = value;
  return *this;
}

}  // namespace rig::camera::calibration
