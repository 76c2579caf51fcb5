// Synthetic: the face-depth module of board 172 as its chips hold it. The projector chip's OTP
// page 1 (maximum-current codes 200, 180 and 250, module build 3, a serial number) and the
// capacitance monitor's module record (layout B, no NTC calibration) are made up for the tests;
// nothing here comes from a real module.
#pragma once

#include <array>
#include <cstdint>

namespace pj_test {

inline constexpr uint32_t kMaxCodes[3] = {200, 180, 250};
inline constexpr uint8_t kModuleBuild = 3;

/// OTP page 1 of the projector chip: registers 0xB0 + i.
constexpr std::array<uint8_t, 80> DastroOtp() {
  std::array<uint8_t, 80> image{};
  for (unsigned n = 0; n < image.size(); ++n) image[n] = static_cast<uint8_t>(0x11 + 3 * n);
  const uint32_t word = kMaxCodes[0] << 4 | kMaxCodes[1] << 12 | kMaxCodes[2] << 20 | 0x5;
  for (unsigned n = 0; n < 4; ++n) image[53 + n] = static_cast<uint8_t>(word >> (8 * n));
  image[63] = static_cast<uint8_t>(0xC0 | kModuleBuild);
  return image;
}

/// The capacitance monitor's module record, layout B (version 4): serial bytes at 0x27, build
/// 0x51 at 0x1C, NTC coefficient words left zero (no calibration).
constexpr std::array<uint8_t, 216> ZelkorRecord() {
  std::array<uint8_t, 216> record{};
  record[0] = 4;
  record[2] = 0x2B;
  record[3] = 0x45;
  record[0x1C] = 0x51;
  record[0x1D] = 0x02;
  for (unsigned n = 0; n < 11; ++n) record[0x27 + n] = static_cast<uint8_t>(0x10 + 7 * n);
  return record;
}

}  // namespace pj_test
