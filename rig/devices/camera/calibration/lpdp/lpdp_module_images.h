// Module images of the LPDP sensors' own layouts, encoded for the chip models: the IMX303's
// 4,096-byte memory (serial, shading grid with its two's-complement check, bit-packed defect
// areas) and the IMX405's 6,144-byte memory (build information, serial, the 15 x 11 shading
// block with its CRC-8, the defect header and stream). SYNTHETIC DATA: the values are a
// scenario's, not a real module's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace rig::camera::calibration {

/// A defect record: the row and column as the module stores them (sensor coordinates plus the
/// layout's offset), and the type or category bits.
struct StoredDefect {
  uint32_t row;
  uint32_t column;
  uint32_t type = 0;
};

struct Imx303Module {
  uint8_t project = 13;  ///< QM.
  uint8_t version = 13;
  uint8_t layout = 0x40;
  std::array<uint8_t, 11> serial{};
  /// Byte 96: bits 0 and 1 set when the grid is present.
  uint8_t shadingInfo = 0x03;
  bool shadingCheckGood = true;
  /// Single-pixel records of area 5 (at most 45).
  std::vector<StoredDefect> singles;
  /// Block records of area 2 (at most 2).
  std::vector<StoredDefect> blocks;
};
std::vector<uint8_t> EncodeImx303Module(const Imx303Module& module);

struct Imx405Module {
  uint8_t buildRevision = 3;
  uint8_t project = 0x22, version = 0x01, build = 0x10, config = 0x05;
  std::array<uint8_t, 11> serial{};
  uint8_t shadingVersion = 2;
  bool shadingCrcGood = true;
  /// Entries of category 0 (4 x 2 blocks) and category 5 (single pixels), in stream order.
  std::vector<StoredDefect> blocks;
  std::vector<StoredDefect> singles;
  /// When set, category 5 claims this many entries, more than the image holds.
  uint32_t claimedSingles = 0;
};
std::vector<uint8_t> EncodeImx405Module(const Imx405Module& module);

/// The 660-byte grid that both encoders store: four planes of 15 x 11, byte (plane, i) =
/// 100 + plane + (i % 90).
uint8_t ShadingByte(unsigned plane, unsigned index);

}  // namespace rig::camera::calibration
