// SYNTHETIC module images of the IMX403 (6,144 bytes, old layout) and the IMX503 (8,192 bytes),
// made up for the scenarios: no maker's data behind them. Each carries what its scenario reads:
// the colour-filter byte, and defect records packed as the module maker does, 25 or more bits a
// record (column in bits 24-12, row in bits 11-0, both with the block's margins added), most
// significant bit first. Written from the layout alone; nothing here is shared with the drivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace s2_images {

struct Defect {
  uint32_t x, y;
  uint32_t type = 0;  ///< The record's lowest bits, for the two-pixel categories.
};

/// Appends records to a most-significant-bit-first stream.
class MsbWriter {
 public:
  /// From bit `startBit` (7 the first) of byte `startByte`.
  MsbWriter(std::vector<uint8_t>& bytes, size_t startByte, unsigned startBit = 7)
      : bytes_(bytes), bit_(startByte * 8 + (7 - startBit)) {}
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0; ++bit_) {
      if (bit_ / 8 >= bytes_.size()) return;
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit_ % 8));
      if ((value >> i) & 1) {
        bytes_[bit_ / 8] |= mask;
      } else {
        bytes_[bit_ / 8] &= static_cast<uint8_t>(~mask);
      }
    }
  }

 private:
  std::vector<uint8_t>& bytes_;
  size_t bit_;
};

/// A record of column `x`, row `y` with the margins added, and `type` in its lowest bits.
inline uint32_t Record(const Defect& d, uint32_t xMargin, uint32_t yMargin, uint32_t typeMask) {
  return (d.x + xMargin) << 12 | (((d.y + yMargin) & ~typeMask) | (d.type & typeMask));
}

/// The IMX403's old layout: identity bytes, the colour-filter byte at 6114, and one defect group
/// (group 4, single pixels) of the block at 0x1000: counts from 0x1000, records from 0x100B.
inline std::vector<uint8_t> Imx403OldModule(uint8_t colorFilterByte,
                                            std::initializer_list<Defect> defects) {
  std::vector<uint8_t> nvm(6144, 0);
  const uint8_t head[] = {0x01, 0x19, 0x0E, 0x48, 0x40, 0x03, 0x03, 0x2A};
  for (size_t i = 0; i < sizeof head; ++i) nvm[i] = head[i];
  nvm[6114] = colorFilterByte;
  nvm[0x1004] = static_cast<uint8_t>(defects.size());
  MsbWriter stream(nvm, 0x100B);
  for (const Defect& d : defects) stream.Put(Record(d, 8, 0x1C, 0), 25);
  return nvm;
}

/// The IMX503's defect block at 0x14C0: `leading` 25-bit records that the driver skips, then the
/// categories' records from byte 0x14CB + ⌈leading × 25 / 8⌉. Only category 1 (27-bit records,
/// two pixels) is filled here. The rest of the image is the block layout's marker and zeros.
inline std::vector<uint8_t> Imx503Module(uint8_t leading, std::initializer_list<Defect> category1) {
  std::vector<uint8_t> nvm(8192, 0);
  nvm[0] = 0xFE;
  nvm[1] = 0x00;
  nvm[2] = 0x04;
  nvm[0x14C0] = leading;
  nvm[0x14C2] = static_cast<uint8_t>(category1.size());
  MsbWriter stream(nvm, 0x14CB + (leading * 25u + 7) / 8);
  for (const Defect& d : category1) stream.Put(Record(d, 8, 0x24, 3), 27);
  return nvm;
}

}  // namespace s2_images
