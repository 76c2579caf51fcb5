// The LPDP sensors' module images, encoded from the layouts alone.
#include "rig/devices/camera/calibration/lpdp/lpdp_module_images.h"

#include <algorithm>

#include "rig/devices/camera/calibration/checksums.h"

namespace rig::camera::calibration {
namespace {

/// Writes fields most significant bit first, starting at a given bit of a byte.
class BitWriter {
 public:
  BitWriter(std::vector<uint8_t>& image, size_t byte, unsigned bit)
      : image_(image), position_(byte * 8 + (7 - bit)) {}
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0; ++position_) {
      if (position_ / 8 >= image_.size()) return;
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (position_ % 8));
      if (((value >> i) & 1) != 0) {
        image_[position_ / 8] |= mask;
      } else {
        image_[position_ / 8] &= static_cast<uint8_t>(~mask);
      }
    }
  }
  size_t NextByte() const { return (position_ + 7) / 8; }

 private:
  std::vector<uint8_t>& image_;
  size_t position_;
};

constexpr size_t kGridBytes = 660;

}  // namespace

uint8_t ShadingByte(unsigned plane, unsigned index) {
  return static_cast<uint8_t>(100 + plane + index % 90);
}

std::vector<uint8_t> EncodeImx303Module(const Imx303Module& m) {
  std::vector<uint8_t> image(4096, 0);
  image[1] = m.project;
  image[2] = m.version;
  image[4] = m.layout;
  std::copy(m.serial.begin(), m.serial.end(), image.begin() + 19);
  image[96] = m.shadingInfo;
  unsigned sum = 0;
  for (unsigned i = 0; i < kGridBytes; ++i) {
    image[99 + i] = ShadingByte(i / 165, i % 165);
    sum += image[99 + i];
  }
  image[759] = static_cast<uint8_t>(-static_cast<int>(sum & 0xFF) + (m.shadingCheckGood ? 0 : 1));
  // Area 5: a count byte at 0xADB, 25-bit records (column 13 bits, row 12 bits) from 0xADC.
  image[0xADB] = static_cast<uint8_t>(m.singles.size());
  BitWriter singles(image, 0xADC, 7);
  for (const StoredDefect& d : m.singles) singles.Put(d.column << 12 | d.row, 25);
  image[0xA9C] = static_cast<uint8_t>(m.blocks.size());
  BitWriter blocks(image, 0xA9D, 7);
  for (const StoredDefect& d : m.blocks) blocks.Put(d.column << 12 | d.row, 25);
  return image;
}

std::vector<uint8_t> EncodeImx405Module(const Imx405Module& m) {
  std::vector<uint8_t> image(6144, 0);
  image[32] = m.buildRevision;
  image[34] = m.project;
  image[35] = m.version;
  image[37] = m.build;
  image[38] = m.config;
  std::copy(m.serial.begin(), m.serial.end(), image.begin() + 39);
  // The 15 x 11 block at 192: info (present, version), CRC-8 over the rest, two header bytes,
  // the grid and eight trailing bytes.
  constexpr size_t kBase = 192;
  image[kBase] = static_cast<uint8_t>(0x03 | (m.shadingVersion & 0x1F) << 2);
  for (unsigned i = 0; i < kGridBytes; ++i) image[kBase + 4 + i] = ShadingByte(i / 165, i % 165);
  const uint8_t crc = Crc8D5(std::span<const uint8_t>(image.data() + kBase + 2, 670));
  image[kBase + 1] = static_cast<uint8_t>(crc ^ (m.shadingCrcGood ? 0 : 0xFF));
  // Defects: counts at 0xE00 (category 5 a big-endian word at 0xE05), entries from 0xE0B.
  image[0xE00] = static_cast<uint8_t>(m.blocks.size());
  const uint32_t singles =
      m.claimedSingles != 0 ? m.claimedSingles : static_cast<uint32_t>(m.singles.size());
  image[0xE05] = static_cast<uint8_t>(singles >> 8);
  image[0xE06] = static_cast<uint8_t>(singles);
  BitWriter stream(image, 0xE0B, 7);
  for (const StoredDefect& d : m.blocks) stream.Put(d.column << 12 | d.row, 25);
  BitWriter fives(image, stream.NextByte(), 7);
  for (const StoredDefect& d : m.singles) fives.Put(d.column << 12 | d.row, 25);
  return image;
}

}  // namespace rig::camera::calibration
