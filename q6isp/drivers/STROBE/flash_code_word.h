// The flash drivers' code words and their current scales. Every current setting of a dual-colour
// flash travels as one 16-bit word: the cool LED's register code in the high byte, the warm LED's
// in the low byte (seven bits a code on the LM3566, eight on the LM3567). A chip's register code
// maps to milliamperes along a line of its own for each kind of register, flash or torch.
#pragma once

#include <cstdint>

namespace q6isp::strobe {

/// The cool LED's code of a word: bits 8-15.
constexpr uint32_t CoolCode(uint32_t word) { return (word >> 8) & 0xFF; }
/// The warm LED's code of a word: bits 0-7.
constexpr uint32_t WarmCode(uint32_t word) { return word & 0xFF; }
/// The word of two codes, each cut to a byte.
constexpr uint16_t CodeWord(uint32_t cool, uint32_t warm) {
  return static_cast<uint16_t>((cool & 0xFF) << 8 | (warm & 0xFF));
}

/// The kinds of current register: the flash (main-flash) scale and the torch (and pre-flash) one.
enum class eCodeKind : uint8_t { kFlash = 0, kTorch = 1 };

/// One register kind's line: I (mA) = code × slope + offset, rounded down after adding 0.5.
struct sCodeScale {
  float slope;   ///< mA a code step.
  float offset;  ///< mA at code 0.
};

/// The milliamperes of a code, in single precision as the chips' drivers compute them.
constexpr uint32_t CurrentOfCode(const sCodeScale& scale, uint32_t code) {
  return static_cast<uint32_t>(static_cast<float>(code) * scale.slope + scale.offset + 0.5f);
}

/// The two lines of a chip, with the width of its codes.
struct sChipScales {
  sCodeScale flash;
  sCodeScale torch;
  uint32_t codeMask;  ///< 0x7F or 0xFF.
  const sCodeScale& Of(eCodeKind kind) const { return kind == eCodeKind::kFlash ? flash : torch; }
};

/// The LM3566: 7-bit codes, flash 10.9-1500 mA, torch 1-178.8 mA.
inline constexpr sChipScales kLM3566Scales{
    .flash = {11.725f, 10.9f}, .torch = {1.4f, 0.977f}, .codeMask = 0x7F};
/// The LM3567: 8-bit codes, flash 7.3-2000 mA, torch 0.5-180 mA.
inline constexpr sChipScales kLM3567Scales{
    .flash = {7.8f, 7.325f}, .torch = {1.41f, 0.525f}, .codeMask = 0xFF};

/// A flash chip's current limits, 16.16: each maximum (mA, or A for the main flash) and the
/// scale applied to it (1.0 = 0x10000).
struct sFlashLimits {
  uint32_t preFlashMax;
  uint32_t preFlashScale = 0x10000;
  uint32_t mainFlashMax;
  uint32_t mainFlashScale = 0x10000;
  uint32_t torchMax;
  uint32_t torchScale = 0x10000;
  uint32_t flashlightMax;
  uint32_t flashlightScale = 0x10000;
};
static_assert(sizeof(sFlashLimits) == 32);

/// A flash chip's settings that the strobe base does not hold. The torch override has no setter in
/// this system and stays 0; the NTC enable, NTC and IVFM overrides are the base's, set by the
/// capture filter's strobe properties, and the pre-flash and main-flash overrides the base's
/// total-override words.
struct sFlashSettings {
  uint32_t torchOverride = 0;  ///< Cool mA << 16 | warm mA, 8.8 each.
  uint32_t mainFlashMode = 0;
};

}  // namespace q6isp::strobe
