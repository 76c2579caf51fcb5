// The IMX590 module's calibration image, as the module's memory holds it and the host hands it
// on: byte 4 tells the layouts apart (above 63 the second). Fields are placed byte by byte;
// words little-endian, coefficients little-endian IEEE singles, mask words and VSET big-endian.
// The sensor's own one-time-programmable memory holds the image's first 2048 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rig::camera::calibration {

struct Imx590Calibration {
  uint8_t memory_version = 0;  ///< Low four bits: the VBD calibration version.
  std::array<uint8_t, 3> project{};
  uint8_t layout = 0;
  uint8_t configuration = 0;
  /// Bytes 7, 8, 9, 11, 12, 13; byte 8 '4' selects the second layout's scale 1.25.
  std::array<uint8_t, 6> vendor{};

  // The first layout.
  std::array<uint32_t, 3> words{};
  uint8_t calibration_byte = 0;
  std::array<float, 3> coefficients{};
  uint16_t mask = 0;
  std::array<uint8_t, 16> spots{};  ///< Byte 0 0xFF: not programmed.
  uint8_t coefficient_version = 0;
  std::array<uint8_t, 4> printed{};  ///< Bytes 386, 4775, 4776, 4777.

  // The second layout; on the first silicon also VSET and DIE.
  uint16_t mask2 = 0;               ///< Bytes 2680-2681; the first silicon's DIE.
  std::array<uint8_t, 4> spots2{};  ///< Bytes 2682-2685; byte 0 0xFF: not programmed.
  std::array<float, 3> coefficients2{};
  uint8_t coefficient_version2 = 0;
  std::array<uint8_t, 5> printed2{};  ///< Bytes 2699-2701, 2727, 2728.
  std::array<uint8_t, 8> spots3{};    ///< Bytes 2702-2709.
  std::array<uint8_t, 4> spots4{};    ///< Bytes 15340-15343.
  uint16_t vset = 0;                  ///< Bytes 15357-15358.
};

inline constexpr size_t kImx590CalibrationBytes = 15359;
inline constexpr size_t kImx590OtpBytes = 2048;

/// The whole image; bytes no field covers hold `fill`.
std::vector<uint8_t> EncodeImx590Calibration(const Imx590Calibration& fields, uint8_t fill = 0);

}  // namespace rig::camera::calibration
