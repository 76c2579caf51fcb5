// Four-character codes. The first letter is the most significant byte, so in little-endian memory
// the letters appear reversed.
#pragma once

#include <array>
#include <cstdint>

namespace base {

constexpr uint32_t FourCc(const char (&letters)[5]) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(letters[i]);
  return code;
}

/// The letters of `code`, with a terminating zero.
constexpr std::array<char, 5> FourCcText(uint32_t code) {
  std::array<char, 5> letters{};
  for (int i = 3; i >= 0; --i, code >>= 8) letters[i] = static_cast<char>(code);
  return letters;
}

}  // namespace base
