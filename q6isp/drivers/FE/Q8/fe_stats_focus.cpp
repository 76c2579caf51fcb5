// The statistics pipe's focus engine: the per-window sum modes, the filter banks (four
// horizontal filters, the Bayer-Y and camera-Y 2-D band-pass filters, the Bayer-Y IIR pair),
// thresholds, clip levels, output functions, and the AF tile statistics. Coefficient words hold
// one 16-bit two's-complement tap.
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/drivers/FE/Q8/fe_stats_corners.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"

using namespace q6isp::wire::statistics_pipe;
using namespace fe_stats;

namespace {

constexpr base::Field kLow16{.shift = 0, .width = 16};
constexpr uint32_t kBayerYFilters = 4, kCamYFilters = 2;
constexpr eFEAF2DFitlerColorSpace kCamY = 0, kBayerY = 1;
/// The AF tile output selections 0-2.
constexpr uint32_t kTileOutSelections[3] = {0xFFFFF, 0x453F0, 0x450F0};

uint32_t Tap(short value) { return static_cast<uint32_t>(static_cast<uint16_t>(value)); }

void WriteTaps(const hal::Window& block, uint32_t word, const short* taps, unsigned count) {
  for (unsigned i = 0; i < count; ++i) block.write32(W(word + i), Tap(taps[i]));
}

void ReadTaps(const hal::Window& block, uint32_t word, short* taps, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    taps[i] = static_cast<short>(block.read32(W(word + i)) & 0xFFFF);
  }
}

/// The first word of a 2-D filter, or 0 for a colour space and index that have none.
uint32_t FilterWord(eFEAF2DFitlerColorSpace space, uint16_t index) {
  if (space == kBayerY && index < kBayerYFilters) return kAfYbpFilter + kFilterStride * index;
  if (space == kCamY && index < kCamYFilters) return kAfCamYbpFilter + kFilterStride * index;
  return 0;
}

/// Bits of one word, each set to whether its argument is non-zero.
void SetFlags(const hal::Window& block, uint32_t word, std::initializer_list<unsigned> bits,
              std::initializer_list<uint32_t> values) {
  uint32_t value = block.read32(W(word));
  auto v = values.begin();
  for (const unsigned bit : bits) value = base::Bit{bit}.with(value, *v++ != 0);
  block.write32(W(word), value);
}

/// A band-pass configuration word: bit s, bits s+1..s+2, bit s+8, bits s+9..s+10.
void BandPassConfig(const hal::Window& block, uint32_t word, unsigned shift, uint8_t a, uint8_t b,
                    uint8_t c, uint8_t d) {
  uint32_t value = block.read32(W(word));
  value = base::Bit{shift}.with(value, (a & 1) != 0);
  value = base::Field{.shift = shift + 1, .width = 2}.with(value, b & 3u);
  value = base::Bit{shift + 8}.with(value, (c & 1) != 0);
  value = base::Field{.shift = shift + 9, .width = 2}.with(value, d & 3u);
  block.write32(W(word), value);
}

}  // namespace

// Per-window sums.

void CFEStatsDrvQ8::AFHorzFiltSumModeSet(uint16_t windowMask, bool a, bool b, bool c, bool d) {
  const uint32_t mode = uint32_t{a} | uint32_t{b} << 1 | uint32_t{c} << 2 | uint32_t{d} << 3;
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    if ((windowMask >> i & 1) == 0) continue;
    block.update32(W(kAfControl + i), base::Field{.shift = 0, .width = 4}, mode);
  }
}

void CFEStatsDrvQ8::AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(uint16_t window, uint8_t a, uint8_t b,
                                                        uint8_t c, uint8_t d) {
  SetFlags(block, kAfControl + window, {8, 9, 10, 11}, {a & 1u, b & 1u, c & 1u, d & 1u});
}

void CFEStatsDrvQ8::AFBayerYSumModeSet(uint16_t window, uint8_t a, uint8_t b) {
  SetFlags(block, kAfControl + window, {12, 13}, {a & 1u, b & 1u});
}

void CFEStatsDrvQ8::AFCamYSumModeSet(uint16_t window, uint8_t a, uint8_t b) {
  SetFlags(block, kAfControl + window, {14, 15}, {a & 1u, b & 1u});
}

void CFEStatsDrvQ8::AFSumEnableSet(bool enable) {
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i)
    block.update32(W(kAfControl + i), kAfSum, enable);
}

void CFEStatsDrvQ8::AFSum2EnableSet(bool enable) {
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i)
    block.update32(W(kAfControl + i), kAfSum2, enable);
}

void CFEStatsDrvQ8::AFCountValidPixEnableSet(bool enable) {
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    block.update32(W(kAfControl + i), kAfCountValid, enable);
  }
}

void CFEStatsDrvQ8::AFCountCamYValidPixEnableSet(bool enable) {
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    block.update32(W(kAfControl + i), kAfCountCamY, enable);
  }
}

void CFEStatsDrvQ8::AFInSelSet(uint32_t selection) {
  block.update32(W(kAfInSel), kAfInSelBit, (selection & 1) != 0);
}

// Filter enables and modes.

/// The second argument has no bit.
void CFEStatsDrvQ8::AFThdModeSet(uint8_t a, uint8_t, uint8_t c, uint8_t d, uint8_t e, uint8_t f) {
  SetFlags(block, kAfThdMode, {0, 2, 3, 4, 6}, {a & 1u, c & 1u, d & 1u, e & 1u, f & 1u});
}

void CFEStatsDrvQ8::AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) {
  SetFlags(block, kAfFilterEnables, {4, 5, 6, 7}, {a, b, c, d});
}

void CFEStatsDrvQ8::AFBayerYBPFiltEnableSet(bool a, bool b) {
  SetFlags(block, kAfFilterEnables, {12, 13}, {a, b});
}

void CFEStatsDrvQ8::AFBayerYFiltEnableSet(bool a, bool b) {
  SetFlags(block, kAfFilterEnables, {14, 15}, {a, b});
}

void CFEStatsDrvQ8::AFCamYFiltEnableSet(bool a, bool b) {
  SetFlags(block, kAfFilterEnables, {16, 17}, {a, b});
}

void CFEStatsDrvQ8::AFBayerYHIIRFiltEnableSet(bool enable) {
  SetFlags(block, kAfFilterEnables, {18}, {enable});
}

void CFEStatsDrvQ8::AFBayerYVIIRFiltEnableSet(bool enable) {
  SetFlags(block, kAfFilterEnables, {19}, {enable});
}

void CFEStatsDrvQ8::AFFiltIIRBoundarySet(uint8_t value) {
  block.update32(W(kAfIirBoundary), kEnable, (value & 1) != 0);
}

void CFEStatsDrvQ8::AFVNFConfigSet(bool first, bool second) {
  SetFlags(block, kAfVnf, {1, 0}, {first, second});
}

void CFEStatsDrvQ8::AFYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  BandPassConfig(block, kAfYbpConfig, 0, a, b, c, d);
}

void CFEStatsDrvQ8::AFYBPConfigSet2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  BandPassConfig(block, kAfYbpConfig, 16, a, b, c, d);
}

void CFEStatsDrvQ8::AFCamYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  BandPassConfig(block, kAfCamYbpConfig, 0, a, b, c, d);
}

void CFEStatsDrvQ8::AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  SetFlags(block, kAfCamYOutput, {2, 3, 6, 7}, {a, b, c, d});
}

void CFEStatsDrvQ8::AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                              uint8_t f) {
  SetFlags(block, kAfBayerYOutput, {4, 5, 6, 20, 21, 22}, {a, b, c, d, e, f});
}

void CFEStatsDrvQ8::AFBayerY_FIRBP_VIIR_OutputFunctionSet(uint8_t a, uint8_t b, uint8_t c,
                                                          uint8_t d, uint8_t e, uint8_t f) {
  SetFlags(block, kAfBayerYOutput, {2, 3, 7, 18, 19, 23}, {a, b, c, d, e, f});
}

// Coefficients.

void CFEStatsDrvQ8::AFHorzFiltCoefSet(const short coefficients[16]) {
  WriteTaps(block, kAfHorzCoef, coefficients, 16);
}

void CFEStatsDrvQ8::AFHorzFiltCoefGet(short coefficients[16]) {
  ReadTaps(block, kAfHorzCoef, coefficients, 16);
}

void CFEStatsDrvQ8::AFbayerYCSCCoeffSet(const short coefficients[3]) {
  WriteTaps(block, kAfBayerYCsc, coefficients, 3);
}

void CFEStatsDrvQ8::AFbayerYCSCCoeffGet(short coefficients[3]) {
  ReadTaps(block, kAfBayerYCsc, coefficients, 3);
}

void CFEStatsDrvQ8::SetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                       const short coefficients[8]) {
  if (const uint32_t word = FilterWord(space, index)) WriteTaps(block, word, coefficients, 8);
}

void CFEStatsDrvQ8::GetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                       short coefficients[8]) {
  if (const uint32_t word = FilterWord(space, index)) ReadTaps(block, word, coefficients, 8);
}

void CFEStatsDrvQ8::SetAFYBPVertCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                      const short coefficients[3]) {
  if (const uint32_t word = FilterWord(space, index)) {
    WriteTaps(block, word + kVerticalTaps, coefficients, 3);
  }
}

void CFEStatsDrvQ8::GetAFYBPVertCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                      short coefficients[3]) {
  if (const uint32_t word = FilterWord(space, index)) {
    ReadTaps(block, word + kVerticalTaps, coefficients, 3);
  }
}

void CFEStatsDrvQ8::AFHIIRCoeffSet(eFEAF2DFitlerColorSpace space, uint16_t index,
                                   const short coefficients[6]) {
  if (space == kBayerY && index == 0) WriteTaps(block, kAfHiirCoef, coefficients, 6);
}

void CFEStatsDrvQ8::AFHIIRCoeffGet(eFEAF2DFitlerColorSpace space, uint16_t index,
                                   short coefficients[6]) {
  if (space == kBayerY && index == 0) ReadTaps(block, kAfHiirCoef, coefficients, 6);
}

void CFEStatsDrvQ8::AFVIIRCoeffSet(eFEAF2DFitlerColorSpace space, uint16_t index,
                                   const short coefficients[6]) {
  if (space == kBayerY && index == 0) WriteTaps(block, kAfViirCoef, coefficients, 6);
}

void CFEStatsDrvQ8::AFVIIRCoeffGet(eFEAF2DFitlerColorSpace space, uint16_t index,
                                   short coefficients[6]) {
  if (space == kBayerY && index == 0) ReadTaps(block, kAfViirCoef, coefficients, 6);
}

// Thresholds and clip levels.

void CFEStatsDrvQ8::AFHorzFiltThdSet(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) {
  const uint16_t thresholds[4] = {t0, t1, t2, t3};
  for (uint32_t i = 0; i < 4; ++i) block.write32(W(kAfHorzThd + i), thresholds[i]);
}

void CFEStatsDrvQ8::AFbayerYBPThdSet(uint16_t index, uint32_t threshold) {
  if (index >= 4) return;
  (void)block.read32(W(kAfYbpThd + index));
  block.write32(W(kAfYbpThd + index), threshold);
}

void CFEStatsDrvQ8::AFcamYThdF0Set(uint32_t threshold) {
  (void)block.read32(W(kAfCamYThd));
  block.write32(W(kAfCamYThd), threshold);
}

void CFEStatsDrvQ8::AFcamYThdF1Set(uint32_t threshold) {
  (void)block.read32(W(kAfCamYThd + 1));
  block.write32(W(kAfCamYThd + 1), threshold);
}

void CFEStatsDrvQ8::AFhiirBayerYThdSet(uint32_t threshold) {
  (void)block.read32(W(kAfHiirThd));
  block.write32(W(kAfHiirThd), threshold);
}

void CFEStatsDrvQ8::AFviirBayerYThdSet(uint32_t threshold) {
  (void)block.read32(W(kAfViirThd));
  block.write32(W(kAfViirThd), threshold);
}

void CFEStatsDrvQ8::AFHorzClipThresSet(uint16_t a, uint16_t b, uint16_t c) {
  const uint16_t clips[4] = {b, a, c, b};
  for (uint32_t i = 0; i < 4; ++i) block.update32(W(kAfHorzClip + i), kLow16, clips[i]);
}

void CFEStatsDrvQ8::AFCamYFiltClipThresSet(uint16_t value) {
  block.update32(W(kAfCamYClip), kLow16, value);
}

void CFEStatsDrvQ8::AFBayerYFiltClipThresSet(uint16_t value) {
  block.update32(W(kAfBayerYClip), kLow16, value);
}

// AF tiles.

void CFEStatsDrvQ8::AFTileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  RegionWrite(block, kAfTileStart, x0, y0, x1, y1, Corner::kMultipleOf4);
}

void CFEStatsDrvQ8::AFTileOutSelectSet(eAFTileOutSelMode mode) {
  block.write32(W(kAfTileOutSel), mode < 3 ? kTileOutSelections[mode] : 0);
}

void CFEStatsDrvQ8::AFTileIntegralModeSet(eAFTileOutSelMode mode, bool on) {
  block.write32(W(kAfTileIntegral), mode < 3 && on ? kTileOutSelections[mode] : 0);
}

void CFEStatsDrvQ8::AFTileConfigHorizSumModeSet(bool a, bool b, bool c, bool d) {
  SetFlags(block, kAfTileSums, {0, 1, 2, 3}, {a, b, c, d});
}

void CFEStatsDrvQ8::AFTileConfigBayerYSumModeSet(bool a, bool b, bool c, bool d, bool e, bool f) {
  SetFlags(block, kAfTileSums, {12, 13, 8, 9, 10, 11}, {a, b, c, d, e, f});
}

void CFEStatsDrvQ8::AFTileConfigCamYSumModeSet(bool a, bool b) {
  SetFlags(block, kAfTileSums, {14, 15}, {a, b});
}

void CFEStatsDrvQ8::AFTileCountValidPixEnableSet(bool enable) {
  SetFlags(block, kAfTileSums, {24}, {enable});
}

void CFEStatsDrvQ8::AFTileCountCamYValidPixEnableSet(bool enable) {
  SetFlags(block, kAfTileSums, {25}, {enable});
}
