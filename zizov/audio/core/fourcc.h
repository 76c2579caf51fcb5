// Four-character codes: the identifiers, classes, states and stream formats of the audio graph.
// A code reads most significant byte first, so "idle" is 0x69646C65.
#pragma once

#include <cstdint>

namespace audio {

using FourCC = uint32_t;

consteval FourCC Code(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

/// Character `index` of a code, for "%c": a byte outside 0x20..0x7E prints as a blank.
constexpr int CodeChar(FourCC code, int index) {
  const auto byte = static_cast<uint8_t>(code >> (24 - 8 * index));
  return byte >= 0x20 && byte <= 0x7E ? byte : ' ';
}

}  // namespace audio

/// The four "%c" arguments of a code: `log("node '%c%c%c%c'", AUDIO_FCC(id))`.
#define AUDIO_FCC(code)                                                               \
  ::audio::CodeChar(code, 0), ::audio::CodeChar(code, 1), ::audio::CodeChar(code, 2), \
      ::audio::CodeChar(code, 3)
