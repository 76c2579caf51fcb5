// SYNTHETIC: the module data of the IMX353 family's scenarios, one image a module, made up for
// the rig (no maker's data behind them): the old-layout images of an IMX353 and an IMX356
// module, and the block-layout image of board Z7v's IMX356A tele module with its defect stream,
// its shading block and its hermit lists. Written from the layouts alone, through the block
// image encoder; the drivers' readers take no part.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "rig/devices/camera/calibration/block_image.h"

namespace imx353_images {

/// An IMX353 module of the old layout: RE (module id 24), sensor code 0x3531, focus words 200
/// and 0; byte 52 names the module revision of an IMX353 die (bits 4-2).
inline std::vector<uint8_t> Imx353Module(uint8_t project) {
  std::vector<uint8_t> nvm(4096, 0);
  const uint8_t head[] = {0x01, 0x18, 0x00, 0x00, 0x35, 0x31, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  nvm[52] = project;
  nvm[64] = 0x00;
  nvm[65] = 0xC8;
  return nvm;
}

/// An IMX356 module of the old layout, sensor code 0x3560.
inline std::vector<uint8_t> Imx356Module() {
  std::vector<uint8_t> nvm(4096, 0);
  const uint8_t head[] = {0x01, 0x18, 0x00, 0x00, 0x35, 0x60, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  return nvm;
}

/// MSB-first bits into a byte image, from bit `bit` (7 = the top) of byte `at`.
class BitWriter {
 public:
  BitWriter(std::vector<uint8_t>& bytes, size_t at, unsigned bit)
      : bytes_(bytes), position_(at * 8 + (7 - bit)) {}
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0; ++position_) {
      const auto mask = static_cast<uint8_t>(0x80 >> (position_ % 8));
      if ((value >> i & 1) != 0) {
        bytes_[position_ / 8] |= mask;
      } else {
        bytes_[position_ / 8] &= static_cast<uint8_t>(~mask);
      }
    }
  }

 private:
  std::vector<uint8_t>& bytes_;
  size_t position_;
};

/// A defect entry: column in bits 24-12, row in bits 11-0.
constexpr uint32_t Entry(uint32_t column, uint32_t row) { return column << 12 | row; }

/// Board Z7v's IMX356A tele module: block layout (header revision 2, so byte 2 is 2), sensor
/// code 0x560A at bytes 50-51, a shading block of version `lscVersion` (17 x 13 from version 2),
/// the defect stream at 0xB00 with one group-1 entry (column field 108, row field 53: flags 1),
/// and the D50 hermit list `d50` with the count `d50Count`. With `companions` the stream also
/// holds a group-2 entry (200, 103: flags 3) and two group-3 entries, (300, 400) with an even row
/// field and (310, 401) with an odd one.
inline std::vector<uint8_t> Imx356aModule(uint8_t lscVersion,
                                          const std::vector<std::pair<uint32_t, uint32_t>>& d50,
                                          uint8_t d50Count, bool companions = false) {
  namespace cal = rig::camera::calibration;
  cal::BlockImage image(4096, 2);
  const bool large = lscVersion >= 2;
  const uint8_t rows = large ? 13 : 11, columns = large ? 17 : 15;
  std::vector<uint8_t> table(size_t{rows} * columns * 4, 0x40);
  image.Place(cal::header2::kColorShading, 0x100,
              cal::ShadingBlock(static_cast<uint8_t>(lscVersion << 2), rows, columns, table));
  // The defect-tagging block: version 1, D50 count at 4 and its 19-byte list at 5, the dark
  // count at 26 (0 here). List entries are 25 bits from bit 5 of the list's byte 0.
  cal::Block tagging(46);
  tagging.U8(0, 0x01).U8(4, d50Count);
  std::vector<uint8_t> list(19, 0);
  BitWriter hermits(list, 0, 5);
  for (const auto& [column, row] : d50) hermits.Put(Entry(column, row), 25);
  for (size_t i = 0; i < list.size(); ++i) tagging.U8(5 + i, list[i]);
  image.Place(cal::header2::kMultiDPCTagging, 0x600, tagging);
  image.Byte(50, 0x56).Byte(51, 0x0A);
  std::vector<uint8_t> bytes = image.image();
  // The static defect stream: counts at 0xB00-0xB0A, entries from bit 7 of 0xB0B.
  bytes[0xB01] = 1;
  BitWriter stream(bytes, 0xB0B, 7);
  stream.Put(Entry(108, 53), 27);
  if (companions) {
    bytes[0xB02] = 1;
    bytes[0xB03] = 2;
    stream.Put(Entry(200, 103), 27);
    stream.Put(Entry(300, 400), 26);
    stream.Put(Entry(310, 401), 26);
  }
  return bytes;
}

/// An IMX353 module of the block layout (header revision 1): the build-information block names
/// project `project`; module id 24 (RE) at byte 34, sensor code 0x3532 at bytes 37-38; the
/// defect stream at 0xB00 holds one group-4 pixel, (200, 100) before the margins.
inline std::vector<uint8_t> Imx353BlockModule(uint8_t project) {
  namespace cal = rig::camera::calibration;
  cal::BlockImage image(4096, 1);
  cal::Block build(28);
  build.U8(0, 0x02).U8(2, project).U8(5, 0x2A).U8(6, 0x07);
  image.Place(cal::header1::kBuildInfo, 0x100, build);
  image.Byte(34, 24).Byte(37, 0x35).Byte(38, 0x32);
  std::vector<uint8_t> bytes = image.image();
  bytes[0xB04] = 1;
  BitWriter stream(bytes, 0xB0B, 7);
  stream.Put(Entry(200, 100), 25);
  return bytes;
}

}  // namespace imx353_images
