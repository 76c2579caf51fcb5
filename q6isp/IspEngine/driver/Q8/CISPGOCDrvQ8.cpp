// Gain-offset-clip, lens-shading and hue-map units: word indices and fields of their blocks.
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"

#include <cmath>

#include "base/arithmetic.h"
#include "base/bits.h"

namespace {

namespace goc {
// Packs settings for three units into the words of a register block and reads some of them back.
// Each method goes through the `RegisterBlock` member, so it touches memory only, and the
// constants here are word indices rather than byte offsets. Per-channel words lie in groups of
// four, indexed by the low two bits of the channel. Most setters can be called in any order, but a
// gain shift has to follow the gain of its channel, because `GainSet` rewrites the whole word.
constexpr unsigned kBypass = 0, kRegionStart = 3, kRegionEnd = 4, kGain = 5, kOffsetA = 9,
                   kOffsetB = 13, kClipLow = 17, kClipHigh = 21, kLowCount = 25, kHighCount = 29;
constexpr base::Field kGainShift{.shift = 20, .width = 3};
}  // namespace goc

namespace lsc {
constexpr unsigned kBypass = 0, kRegionStart = 3, kRegionEnd = 4, kFirstPixel = 5, kIntervalH = 6,
                   kIntervalV = 7, kSpacing = 8, kOffsetH = 9, kOffsetV = 10;
}  // namespace lsc

namespace hue {
// The inverse scales and scales take three consecutive words each, and the constants take eight
// from index 28.
constexpr unsigned kSourceSize = 0, kControl = 11, kMotion = 12, kModeSelect = 13, kParameterA = 14,
                   kParameterB = 15, kInverseScale = 16, kScale = 22, kFactor = 25, kConstants = 28;
}  // namespace hue

/// x in bits 0-12 and y in bits 16-28.
constexpr uint32_t kPointMask = 0x1FFF'1FFF;
// Coordinates are cut to 13 bits, so 8192 becomes 0.
constexpr uint32_t Point(uint32_t x, uint32_t y) { return (x & 0x1FFF) | (y & 0x1FFF) << 16; }

// The end point is exclusive: a start x of 100 and an end x of 500 give width 400. The end must
// not lie before the start, or the unsigned subtraction wraps.
void ReadRegion(uint32_t start, uint32_t end, q6isp::wire::sBTRect* region) {
  const uint32_t x = start & 0x1FFF, y = start >> 16 & 0x1FFF;
  region->x = static_cast<int32_t>(x);
  region->y = static_cast<int32_t>(y);
  region->width = (end & 0x1FFF) - x;
  region->height = (end >> 16 & 0x1FFF) - y;
}

/// Rounded to nearest, halves away from zero, then the low 16 bits of the unsigned value.
uint32_t Low16Rounded(double value) {
  // Results above 65535 wrap instead of saturating: 70000 becomes 4464.
  return base::SaturateCast<uint32_t>(std::round(value)) & 0xFFFF;
}

}  // namespace

// The hardware bit means bypass, so enabling clears it.
void CISPGOCDrvQ8::Enable(bool enable) { block_.Merge(goc::kBypass, 1, enable ? 0 : 1); }

void CISPGOCDrvQ8::RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  block_.Merge(goc::kRegionStart, kPointMask, Point(x0, y0));
  block_.Merge(goc::kRegionEnd, kPointMask, Point(x1, y1));
}

void CISPGOCDrvQ8::RegionGet(q6isp::wire::sBTRect* region) {
  ReadRegion(block_.Read(goc::kRegionStart), block_.Read(goc::kRegionEnd), region);
}

void CISPGOCDrvQ8::GainSet(eColorChannel channel, uint16_t gain) {
  // Replaces the whole word and so clears the shift in bits 20-22; call `GainShiftSet` afterwards.
  block_.Write(goc::kGain + (channel & 3), gain);
}

void CISPGOCDrvQ8::GainShiftSet(eColorChannel channel, uint16_t shift) {
  const unsigned word = goc::kGain + (channel & 3);
  // Reads the word first so that the gain in the low 16 bits survives.
  block_.Write(word, goc::kGainShift.with(block_.Read(word), shift & 7u));
}

void CISPGOCDrvQ8::GainGet(uint16_t* gains) {
  // The cast drops the shift field, leaving the 16-bit gain.
  for (unsigned k = 0; k < 4; ++k) gains[k] = static_cast<uint16_t>(block_.Read(goc::kGain + k));
}

void CISPGOCDrvQ8::OffsetsSet(eColorChannel channel, uint32_t a, uint32_t b) {
  block_.Write(goc::kOffsetA + (channel & 3), a & 0x1FFFF);
  block_.Write(goc::kOffsetB + (channel & 3), b & 0x1FFFF);
}

void CISPGOCDrvQ8::ClipsSet(eColorChannel channel, uint32_t low, uint32_t high) {
  // The low clip has 17 bits because it is signed; the high clip has 16 and is read back unsigned.
  block_.Write(goc::kClipLow + (channel & 3), low & 0x1FFFF);
  block_.Write(goc::kClipHigh + (channel & 3), high & 0xFFFF);
}

void CISPGOCDrvQ8::ClipsGet(eColorChannel channel, uint32_t& low, uint32_t& high) {
  constexpr base::Field kLow{.shift = 0, .width = 17};
  // Sign-extends from bit 16: a stored 0x1FFFF comes back as 0xFFFFFFFF, which is -1, so a
  // negative limit survives a set and get.
  low = static_cast<uint32_t>(kLow.signed_in(block_.Read(goc::kClipLow + (channel & 3))));
  high = block_.Read(goc::kClipHigh + (channel & 3)) & 0xFFFF;
}

uint32_t CISPGOCDrvQ8::GetLowCount(eColorChannel channel) {
  // Counters are 22 bits wide. The value comes from the register image and is only as recent as
  // that image.
  return block_.Read(goc::kLowCount + (channel & 3)) & 0x3F'FFFF;
}

uint32_t CISPGOCDrvQ8::GetHighCount(eColorChannel channel) {
  return block_.Read(goc::kHighCount + (channel & 3)) & 0x3F'FFFF;
}

void CISPLSCDrvQ8::Enable(bool enable) { block_.Merge(lsc::kBypass, 1, enable ? 0 : 1); }

void CISPLSCDrvQ8::ConfigFirstPix(eFEFirstPixelType first) {
  block_.Write(lsc::kFirstPixel, first & 3);
}

void CISPLSCDrvQ8::RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  // Writes whole words, so bits outside the two coordinates become 0, whereas the gain-offset-clip
  // unit keeps them.
  block_.Write(lsc::kRegionStart, Point(x0, y0));
  block_.Write(lsc::kRegionEnd, Point(x1, y1));
}

void CISPLSCDrvQ8::RegionGet(q6isp::wire::sBTRect* region) {
  ReadRegion(block_.Read(lsc::kRegionStart), block_.Read(lsc::kRegionEnd), region);
}

void CISPLSCDrvQ8::GridIntervalSet(uint32_t h, uint32_t v) {
  // Intervals are stored with their full 32 bits, while the offsets below keep 29.
  block_.Write(lsc::kIntervalH, h);
  block_.Write(lsc::kIntervalV, v);
}

void CISPLSCDrvQ8::GridOffsetSet(uint32_t h, uint32_t v) {
  block_.Write(lsc::kOffsetH, h & 0x1FFF'FFFF);
  block_.Write(lsc::kOffsetV, v & 0x1FFF'FFFF);
}

void CISPLSCDrvQ8::GridSpacingSet(uint16_t h, uint16_t v) {
  // Two bits per direction, so only 0 to 3 can be expressed.
  block_.Write(lsc::kSpacing, (h & 3u) | (v & 3u) << 16);
}

// Here bit 0 is a true enable, the opposite sense of the bypass bits in the other two units.
void CISPHueMapDrvQ8::Enable(bool enable) { block_.Merge(hue::kControl, 1, enable ? 1 : 0); }

void CISPHueMapDrvQ8::SetSrcSize(uint32_t width, uint32_t height) {
  block_.Merge(hue::kSourceSize, kPointMask, Point(width, height));
}

void CISPHueMapDrvQ8::Config(float f, float* s, int a, int b, int c) {
  // Clears bits 1-6, 9-13 and 16, then sets bits 1 and 13 and places `c` in bits 3-4. Bit 0 is
  // kept, so this call does not change what `Enable` chose.
  block_.Write(hue::kControl, (block_.Read(hue::kControl) & 0xFFFE'C181) | 0x2002 |
                                  (static_cast<uint32_t>(c) & 3) << 3);
  block_.Merge(hue::kModeSelect, 7, 7);
  block_.Merge(hue::kParameterA, 0xFFFF, static_cast<uint32_t>(a));
  block_.Merge(hue::kParameterB, 0xFFFF, static_cast<uint32_t>(b));
  for (unsigned k = 0; k < 3; ++k) {
    // `s` must hold three values. A scale of 0.5 gives an inverse word of 2048, where 1024 stands
    // for 1.0.
    const double scale = s[k];
    // A zero scale has no inverse: the word is written 0.
    const double inverse = scale != 0.0 ? 1024.0 / scale : 0.0;
    block_.Merge(hue::kInverseScale + k, 0xFFFF, Low16Rounded(inverse));
  }
  // Here 16384 stands for 1.0, so a scale has to stay below 4: 4.0 would give 65536, whose low 16
  // bits are 0.
  for (unsigned k = 0; k < 3; ++k)
    block_.Merge(hue::kScale + k, 0xFFFF, Low16Rounded(double{s[k]} * 16384.0));
  block_.Merge(hue::kFactor, 0xFFFF, Low16Rounded(double{f} * 1024.0));
}

void CISPHueMapDrvQ8::MCConfig(bool on) {
  // `keep` marks the bits preserved from the register, and `value` must use only the others, since
  // the two are joined by OR.
  struct Constant {
    uint32_t keep;
    uint32_t value;
  };
  static constexpr Constant kConstants[] = {
      {0xFFFF'0000, 0x0490}, {0x8000'8000, 0x0CCD'0021}, {0xE0FF'0000, 0x0400'50CF},
      {0xFFFF'0000, 0x8000}, {0xFFFF'FF00, 0x40},        {0xE0FF'0000, 0x4001},
      {0xFFFF'F800, 0x482},  {0xFFFF'0000, 0x39B5},
  };
  // `on` controls only the low four bits. The two fields at bits 16-19 and 24-27 are set to 7
  // either way.
  block_.Write(hue::kMotion,
               (block_.Read(hue::kMotion) & 0xF0F0'FFF0) | (on ? 0xFu : 0u) | 0x0707'0000);
  // The constants are loaded whether `on` is true or false, so switching off does not undo them.
  for (unsigned i = 0; i < std::size(kConstants); ++i) {
    const unsigned word = hue::kConstants + i;
    block_.Write(word, (block_.Read(word) & kConstants[i].keep) | kConstants[i].value);
  }
}
