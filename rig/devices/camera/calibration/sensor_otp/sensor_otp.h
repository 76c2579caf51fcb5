// Encoders of the one-time-programmable images that the IMX229 and the IMX314/354 carry, written
// from their layouts: the fields a scenario names, the shading block with its checksum and the
// defect lists in the sensor's own packing. Shares nothing with the drivers that read them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace rig::camera::calibration {

/// One defect of an IMX229 list, in the memory's own (unmirrored) coordinates.
struct Imx229Defect {
  uint16_t x, y;
};

struct Imx229Otp {
  std::vector<std::pair<uint16_t, uint8_t>> bytes;  ///< (offset, value) placed first.
  uint8_t shadingFlags = 3;
  /// The 396 grid bytes; empty: byte i is i & 0xFF.
  std::vector<uint8_t> grid;
  bool shadingChecksum = true;  ///< Else the checksum byte is left as `bytes` puts it.
  std::vector<Imx229Defect> list1, list2;
  uint8_t list2Count = 0;  ///< 0: the list's size.
};
/// 688 bytes.
std::vector<uint8_t> EncodeImx229Otp(const Imx229Otp& spec);

/// One entry of an IMX314/354 defect category: array position and type.
struct Imx314Defect {
  uint16_t x, y;
  uint8_t type = 0;
};

struct Imx314Otp {
  uint8_t version = 0xF0;
  std::vector<std::pair<uint16_t, uint8_t>> bytes;  ///< (offset, value), after the version.
  uint8_t shadingFlags = 3;
  std::array<uint8_t, 2> shadingHeader{};
  std::vector<uint8_t> grid;  ///< 468 bytes; empty: byte i is (7 i) & 0xFF.
  uint8_t defectLayout = 2;   ///< Byte 0x866: low 3 bits 1 for the first layout.
  std::array<std::vector<Imx314Defect>, 7> categories;
};
/// 2,176 bytes.
std::vector<uint8_t> EncodeImx314Otp(const Imx314Otp& spec);

}  // namespace rig::camera::calibration
