// The statistics block's focus engine: the sixteen windows' control words, the horizontal,
// band-pass and IIR filter banks with their thresholds and clips, the output functions, the look-up
// table and the AF tiles. Out-of-range colour spaces and filter indices write nothing.
#include <algorithm>
#include <iterator>

#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/fe_stats_registers.h"

using namespace fe_reg;

namespace {

constexpr uint32_t kInputSelect = 0x4048;
constexpr uint32_t kThresholdModes = 0x455C, kFilterEnables = 0x4560, kIIRBoundary = 0x4564,
                   kLutBypass = 0x4568;
// The sixteen horizontal coefficients span 0x40 bytes, which ends exactly at the BayerY CSC group.
constexpr uint32_t kHorzCoefficients = 0x4574, kBayerYCSC = 0x45B4;
// Each bank is one configuration word followed by its filters. Four BayerY filters of 0x2C bytes
// end at 0x4678, where the CamY configuration word begins, and two CamY filters end at 0x46D4, the
// CamY output word.
constexpr uint32_t kBayerYBPConfig = 0x45C4, kBayerYBP = 0x45C8, kCamYBPConfig = 0x4678,
                   kCamYBP = 0x467C;
// A band-pass filter takes eleven words: eight horizontal taps, then three vertical taps from byte
// 0x20.
constexpr uint32_t kBandPassStride = 0x2C, kVerticalTaps = 0x20;
constexpr unsigned kBayerYFilters = 4, kCamYFilters = 2;
constexpr uint32_t kCamYOutput = 0x46D4, kBayerYOutput = 0x46D8;
// The horizontal and BayerY band-pass thresholds are groups of four words each, packed back to
// back, so an index past the end of one group lands in the next register.
constexpr uint32_t kHorzThresholds = 0x46DC, kBayerYBPThresholds = 0x46EC,
                   kCamYThresholdF0 = 0x46FC, kCamYThresholdF1 = 0x4700, kHIIRThreshold = 0x4704,
                   kVIIRThreshold = 0x4708;
constexpr uint32_t kHorzClip = 0x480C, kCamYClip = 0x481C, kBayerYClip = 0x4820;
constexpr uint32_t kHIIRCoefficients = 0x4824, kVIIRCoefficients = 0x483C;
constexpr uint32_t kTileConfig = 0x4854, kAFTileStart = 0x4858, kAFTileEnd = 0x485C,
                   kAFTileInterval = 0x4860, kTileOutSelect = 0x4864, kTileIntegral = 0x4868;
constexpr uint32_t kTableAFLut = 8;

// Window control word bits.
constexpr unsigned kSumEnable = 24, kSum2Enable = 25, kCountValid = 26, kCountCamYValid = 27;

// Values other than these two match no bank, and the coefficient calls then do nothing.
constexpr eFEAF2DFitlerColorSpace kCamY = 0, kBayerY = 1;

/// The tile output selections of modes 0-2.
constexpr uint32_t kTileOutSelections[] = {0xF'FFFF, 0x4'53F0, 0x4'50F0};

/// `word` with the flags at the given bits.
template <size_t kCount>
uint32_t WithBits(uint32_t word, const unsigned (&bits)[kCount], const bool (&flags)[kCount]) {
  // Bits and flags pair up by position, and both arrays deduce the same kCount, so lists of
  // different length do not compile. Bits not listed keep their value: from word 0, bits {14, 15}
  // with flags {true, false} give 0x4000.
  for (size_t i = 0; i < kCount; ++i) word = base::Bit{bits[i]}.with(word, flags[i]);
  return word;
}

/// The first register of band-pass filter k's taps, or 0 where the bank has no such filter.
uint32_t BandPassFilter(eFEAF2DFitlerColorSpace cs, uint16_t k) {
  // The limit is checked per bank, so index 2 exists for BayerY but not for CamY. BayerY filter 3
  // starts at 0x45C8 + 3 * 0x2C = 0x464C. Zero can stand for "no filter" because neither bank
  // starts there.
  if (cs == kBayerY && k < kBayerYFilters) return kBayerYBP + kBandPassStride * k;
  if (cs == kCamY && k < kCamYFilters) return kCamYBP + kBandPassStride * k;
  return 0;
}

/// A band-pass configuration word: for each of two filters, an enable and a two-bit mode.
uint32_t WithBandPassConfig(uint32_t word, unsigned shift, uint8_t a, uint8_t b, uint8_t c,
                            uint8_t d) {
  // Each filter has three bits at the bottom of its own byte. Shift 0 covers 0x00000707 and shift
  // 16 covers 0x07070000, so the two halves of a word can be set separately.
  const uint32_t mask = 0x7u << shift | 0x7u << (shift + 8);
  // The enable is the lowest bit of the group and the mode sits in the two bits above it. With
  // shift 0 and a = 1, b = 2, c = 1, d = 3 the groups are 5 and 7, giving 0x705. Inputs are
  // masked, so a mode of 4 becomes 0.
  const uint32_t value = ((a & 1u) | (b & 3u) << 1) << shift | ((c & 1u) | (d & 3u) << 1)
                                                                   << (shift + 8);
  return (word & ~mask) | value;
}

}  // namespace

// Window control words.
void CISPFEStatsDrvQ8::AFCongfig(uint32_t i, bool on) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kAFControl + 4 * i;
  // Both pixel-count bits are cleared whether the window is switched on or off. The calls that set
  // them must therefore come after this one, or their effect on the window is lost. The remaining
  // bits, including sum modes and sum enables, are carried over.
  const uint32_t word = regs.Read(offset) & ~(1u << kCountValid | 1u << kCountCamYValid);
  regs.Write(offset, base::Bit{kWindowEnable}.with(word, on));
}

bool CISPFEStatsDrvQ8::IsAFWindowEnable(uint32_t i) {
  return Registers().Bit(kAFControl + 4 * i, kWindowEnable);
}

// Changes one bit in the control word of every window, enabled or not, and leaves the other
// settings of each window alone.
void CISPFEStatsDrvQ8::AFWindowBitSet(unsigned bit, bool on) {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < kAFWindows; ++i) regs.SetBit(kAFControl + 4 * i, bit, on);
}

void CISPFEStatsDrvQ8::AFSumEnableSet(bool on) { AFWindowBitSet(kSumEnable, on); }
void CISPFEStatsDrvQ8::AFSum2EnableSet(bool on) { AFWindowBitSet(kSum2Enable, on); }
// Applies to all windows, but a later AFCongfig on a window clears this bit there again; the same
// holds for the CamY count below.
void CISPFEStatsDrvQ8::AFCountValidPixEnableSet(bool on) { AFWindowBitSet(kCountValid, on); }
void CISPFEStatsDrvQ8::AFCountCamYValidPixEnableSet(bool on) {
  AFWindowBitSet(kCountCamYValid, on);
}

// Bit i of `mask` selects window i, so 0x0005 updates windows 0 and 2. Windows outside the mask
// are not written, and a mask of 0 changes nothing.
void CISPFEStatsDrvQ8::AFHorzFiltSumModeSet(uint16_t mask, bool a, bool b, bool c, bool d) {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < kAFWindows; ++i) {
    if ((mask >> i & 1) == 0) continue;
    const uint32_t offset = kAFControl + 4 * i;
    regs.Write(offset, WithBits(regs.Read(offset), {0, 1, 2, 3}, {a, b, c, d}));
  }
}

// Here `i` is the index of a single window, not a mask as in AFHorzFiltSumModeSet, and has to be
// below kAFWindows. Only the lowest bit of each mode value counts: 1 and 3 set the bit, 0 and 2
// clear it.
void CISPFEStatsDrvQ8::AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(uint16_t i, uint8_t a, uint8_t b,
                                                           uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kAFControl + 4u * i;
  regs.Write(offset, WithBits(regs.Read(offset), {8, 9, 10, 11},
                              {(a & 1) != 0, (b & 1) != 0, (c & 1) != 0, (d & 1) != 0}));
}

void CISPFEStatsDrvQ8::AFBayerYSumModeSet(uint16_t i, uint8_t a, uint8_t b) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kAFControl + 4u * i;
  // Bits 12 and 13 follow directly on the four set by the call above, so the two can be made in
  // either order.
  regs.Write(offset, WithBits(regs.Read(offset), {12, 13}, {(a & 1) != 0, (b & 1) != 0}));
}

void CISPFEStatsDrvQ8::AFCamYSumModeSet(uint16_t i, uint8_t a, uint8_t b) {
  StatsRegisters regs = Registers();
  const uint32_t offset = kAFControl + 4u * i;
  regs.Write(offset, WithBits(regs.Read(offset), {14, 15}, {(a & 1) != 0, (b & 1) != 0}));
}

void CISPFEStatsDrvQ8::AFInSelSet(uint32_t sel) {
  // Only the lowest bit of `sel` is used, so even values clear the bit and odd values set it.
  Registers().SetBit(kInputSelect, 8, (sel & 1) != 0);
}

// The second argument has no bit: bits 1 and 5 are kept.
void CISPFEStatsDrvQ8::AFThdModeSet(uint8_t a, uint8_t, uint8_t c, uint8_t d, uint8_t e,
                                    uint8_t f) {
  StatsRegisters regs = Registers();
  // The arguments do not map to consecutive bits: a, c, d, e and f go to 0, 2, 3, 4 and 6.
  regs.Write(kThresholdModes,
             WithBits(regs.Read(kThresholdModes), {0, 2, 3, 4, 6},
                      {(a & 1) != 0, (c & 1) != 0, (d & 1) != 0, (e & 1) != 0, (f & 1) != 0}));
}

// Filter enables and modes.
void CISPFEStatsDrvQ8::AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) {
  // All the filter enable setters share this one word, each owning its own bits from 4-7 and
  // 12-19. Reading the word back first is what keeps the enables set by the others.
  StatsRegisters regs = Registers();
  regs.Write(kFilterEnables, WithBits(regs.Read(kFilterEnables), {4, 5, 6, 7}, {a, b, c, d}));
}
void CISPFEStatsDrvQ8::AFBayerYBPFiltEnableSet(bool a, bool b) {
  StatsRegisters regs = Registers();
  regs.Write(kFilterEnables, WithBits(regs.Read(kFilterEnables), {12, 13}, {a, b}));
}
void CISPFEStatsDrvQ8::AFBayerYFiltEnableSet(bool a, bool b) {
  StatsRegisters regs = Registers();
  regs.Write(kFilterEnables, WithBits(regs.Read(kFilterEnables), {14, 15}, {a, b}));
}
void CISPFEStatsDrvQ8::AFCamYFiltEnableSet(bool a, bool b) {
  StatsRegisters regs = Registers();
  regs.Write(kFilterEnables, WithBits(regs.Read(kFilterEnables), {16, 17}, {a, b}));
}
void CISPFEStatsDrvQ8::AFBayerYHIIRFiltEnableSet(bool on) {
  Registers().SetBit(kFilterEnables, 18, on);
}
void CISPFEStatsDrvQ8::AFBayerYVIIRFiltEnableSet(bool on) {
  Registers().SetBit(kFilterEnables, 19, on);
}
void CISPFEStatsDrvQ8::AFFiltIIRBoundarySet(uint8_t v) {
  Registers().SetBit(kIIRBoundary, 0, (v & 1) != 0);
}
// The register bit is a bypass, so the flag is inverted: enabling the table clears the bit.
void CISPFEStatsDrvQ8::AFLutEnable(bool on) { Registers().SetBit(kLutBypass, 0, !on); }

// Sets the low half of the BayerY configuration word; AFYBPConfigSet2 sets the upper half. Four
// filters need both calls, and neither disturbs the other's half.
void CISPFEStatsDrvQ8::AFYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  regs.Write(kBayerYBPConfig, WithBandPassConfig(regs.Read(kBayerYBPConfig), 0, a, b, c, d));
}
void CISPFEStatsDrvQ8::AFYBPConfigSet2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  regs.Write(kBayerYBPConfig, WithBandPassConfig(regs.Read(kBayerYBPConfig), 16, a, b, c, d));
}
// CamY has only two band-pass filters, so a single call covers them.
void CISPFEStatsDrvQ8::AFCamYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  regs.Write(kCamYBPConfig, WithBandPassConfig(regs.Read(kCamYBPConfig), 0, a, b, c, d));
}

void CISPFEStatsDrvQ8::AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  StatsRegisters regs = Registers();
  // Any non-zero value sets a bit here, unlike the sum mode setters that look at the lowest bit: a
  // value of 2 counts as on in this call and as off in AFCamYSumModeSet.
  regs.Write(kCamYOutput,
             WithBits(regs.Read(kCamYOutput), {2, 3, 6, 7}, {a != 0, b != 0, c != 0, d != 0}));
}
void CISPFEStatsDrvQ8::AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                                                 uint8_t e, uint8_t f) {
  StatsRegisters regs = Registers();
  // Shares its word with the FIRBP and VIIR setter below. This one owns bits 4-6 and 20-22, the
  // other 2, 3, 7, 18, 19 and 23, so the order of the two calls does not matter.
  regs.Write(kBayerYOutput, WithBits(regs.Read(kBayerYOutput), {4, 5, 6, 20, 21, 22},
                                     {a != 0, b != 0, c != 0, d != 0, e != 0, f != 0}));
}
void CISPFEStatsDrvQ8::AFBayerY_FIRBP_VIIR_OutputFunctionSet(uint8_t a, uint8_t b, uint8_t c,
                                                             uint8_t d, uint8_t e, uint8_t f) {
  StatsRegisters regs = Registers();
  regs.Write(kBayerYOutput, WithBits(regs.Read(kBayerYOutput), {2, 3, 7, 18, 19, 23},
                                     {a != 0, b != 0, c != 0, d != 0, e != 0, f != 0}));
}

// Coefficients.
void CISPFEStatsDrvQ8::SetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k,
                                          const short c[8]) {
  // The address doubles as the validity test: 0 means the bank has no such filter and the
  // coefficients are ignored.
  if (const uint32_t first = BandPassFilter(cs, k)) CoefficientsSet(first, c, 8);
}
void CISPFEStatsDrvQ8::GetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[8]) {
  // For a filter that does not exist `c` is left untouched, so a caller who cannot rule that out
  // should initialise the array first.
  if (const uint32_t first = BandPassFilter(cs, k)) CoefficientsGet(first, c, 8);
}
void CISPFEStatsDrvQ8::SetAFYBPVertCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[3]) {
  // Skips the filter's eight horizontal taps. For BayerY filter 1 the vertical taps start at
  // 0x45C8 + 0x2C + 0x20 = 0x4614.
  if (const uint32_t first = BandPassFilter(cs, k)) CoefficientsSet(first + kVerticalTaps, c, 3);
}
void CISPFEStatsDrvQ8::GetAFYBPVertCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[3]) {
  if (const uint32_t first = BandPassFilter(cs, k)) CoefficientsGet(first + kVerticalTaps, c, 3);
}

// The IIR filters exist for BayerY filter 0 only.
void CISPFEStatsDrvQ8::AFHIIRCoeffSet(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[6]) {
  if (cs == kBayerY && k == 0) CoefficientsSet(kHIIRCoefficients, c, 6);
}
void CISPFEStatsDrvQ8::AFHIIRCoeffGet(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[6]) {
  // As with the band-pass getters, any other colour space or index leaves `c` as the caller passed
  // it.
  if (cs == kBayerY && k == 0) CoefficientsGet(kHIIRCoefficients, c, 6);
}
void CISPFEStatsDrvQ8::AFVIIRCoeffSet(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[6]) {
  if (cs == kBayerY && k == 0) CoefficientsSet(kVIIRCoefficients, c, 6);
}
void CISPFEStatsDrvQ8::AFVIIRCoeffGet(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[6]) {
  if (cs == kBayerY && k == 0) CoefficientsGet(kVIIRCoefficients, c, 6);
}

void CISPFEStatsDrvQ8::AFHorzFiltCoefSet(const short c[4][4]) {
  // The 4 x 4 array is passed as sixteen consecutive values in row order, so c[1][0] is the fifth
  // coefficient. The getter uses the same order.
  CoefficientsSet(kHorzCoefficients, &c[0][0], 16);
}
void CISPFEStatsDrvQ8::AFHorzFiltCoefGet(short c[4][4]) {
  CoefficientsGet(kHorzCoefficients, &c[0][0], 16);
}
void CISPFEStatsDrvQ8::AFbayerYCSCCoeffSet(const short c[3]) { CoefficientsSet(kBayerYCSC, c, 3); }
void CISPFEStatsDrvQ8::AFbayerYCSCCoeffGet(short c[3]) { CoefficientsGet(kBayerYCSC, c, 3); }

// Thresholds and clip levels, whole words.
void CISPFEStatsDrvQ8::AFHorzFiltThdSet(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) {
  StatsRegisters regs = Registers();
  const uint16_t t[] = {t0, t1, t2, t3};
  // The 16-bit thresholds widen to 32 bits, so the upper half of each word becomes zero.
  for (unsigned i = 0; i < 4; ++i) regs.Write(kHorzThresholds + 4 * i, t[i]);
}
void CISPFEStatsDrvQ8::AFbayerYBPThdSet(uint16_t k, uint32_t t) {
  // The check protects the neighbouring register: index 4 would address 0x46FC, the CamY F0
  // threshold.
  if (k < kBayerYFilters) Registers().Write(kBayerYBPThresholds + 4u * k, t);
}
void CISPFEStatsDrvQ8::AFcamYThdF0Set(uint32_t t) { Registers().Write(kCamYThresholdF0, t); }
void CISPFEStatsDrvQ8::AFcamYThdF1Set(uint32_t t) { Registers().Write(kCamYThresholdF1, t); }
void CISPFEStatsDrvQ8::AFhiirBayerYThdSet(uint32_t t) { Registers().Write(kHIIRThreshold, t); }
void CISPFEStatsDrvQ8::AFviirBayerYThdSet(uint32_t t) { Registers().Write(kVIIRThreshold, t); }

void CISPFEStatsDrvQ8::AFHorzClipThresSet(uint16_t a, uint16_t b, uint16_t c) {
  StatsRegisters regs = Registers();
  // Three values fill four words, and not in argument order: the second argument goes to the first
  // and last words. With a = 10, b = 20 and c = 30 the words are 20, 10, 30, 20.
  const uint16_t clips[] = {b, a, c, b};
  for (unsigned i = 0; i < 4; ++i) regs.Write(kHorzClip + 4 * i, clips[i]);
}
void CISPFEStatsDrvQ8::AFCamYFiltClipThresSet(uint16_t t) { Registers().Write(kCamYClip, t); }
void CISPFEStatsDrvQ8::AFBayerYFiltClipThresSet(uint16_t t) { Registers().Write(kBayerYClip, t); }

// AF tiles.
void CISPFEStatsDrvQ8::AFTileConfigHorizSumModeSet(bool a, bool b, bool c, bool d) {
  StatsRegisters regs = Registers();
  // The tile configuration word uses the same positions for its sum modes as a window control
  // word: 0-3 horizontal, 8-13 BayerY, 14 and 15 CamY.
  regs.Write(kTileConfig, WithBits(regs.Read(kTileConfig), {0, 1, 2, 3}, {a, b, c, d}));
}
void CISPFEStatsDrvQ8::AFTileConfigBayerYSumModeSet(bool a, bool b, bool c, bool d, bool e,
                                                    bool f) {
  StatsRegisters regs = Registers();
  // The first two arguments go to bits 12 and 13 and the remaining four to bits 8-11, so argument
  // order is not bit order. The flags are matched by position, which makes both lists change
  // together.
  regs.Write(kTileConfig,
             WithBits(regs.Read(kTileConfig), {12, 13, 8, 9, 10, 11}, {a, b, c, d, e, f}));
}
void CISPFEStatsDrvQ8::AFTileConfigCamYSumModeSet(bool a, bool b) {
  StatsRegisters regs = Registers();
  regs.Write(kTileConfig, WithBits(regs.Read(kTileConfig), {14, 15}, {a, b}));
}
void CISPFEStatsDrvQ8::AFTileCountValidPixEnableSet(bool on) {
  // The count enables are at bits 24 and 25 in this word, whereas a window control word has them
  // at 26 and 27; bits 24 and 25 there are the sum enables.
  Registers().SetBit(kTileConfig, 24, on);
}
void CISPFEStatsDrvQ8::AFTileCountCamYValidPixEnableSet(bool on) {
  Registers().SetBit(kTileConfig, 25, on);
}
void CISPFEStatsDrvQ8::AFTileRegisonSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().AlignedCornersSet(kAFTileStart, kAFTileEnd, x0, y0, x1, y1);
}
void CISPFEStatsDrvQ8::AFTileIntervalSet(uint16_t a, uint16_t b) {
  StatsRegisters regs = Registers();
  // The interval in `b` is rounded down to a multiple of 4 and raised to at least 8: 5 becomes 4
  // and then 8, while 27 becomes 24. The last mask fits it to the 12-bit field, so `b` should stay
  // below 4096.
  const uint32_t x = std::max<uint32_t>(b & 0xFFFCu, 8) & 0xFFC;
  // `a` goes to bits 16-27, also rounded down to a multiple of 4 but with no minimum, so 3 is
  // stored as 0. The 0xF000F000 mask keeps the four bits above each field as they were.
  regs.Write(kAFTileInterval, (regs.Read(kAFTileInterval) & 0xF000'F000) | x | (a & 0xFFCu) << 16);
}
void CISPFEStatsDrvQ8::AFTileOutSelectSet(eAFTileOutSelMode m) {
  // The mode is an index into the selection table, and a mode of 3 or more writes 0. The whole
  // word is replaced, so nothing from an earlier mode remains.
  Registers().Write(kTileOutSelect, m < std::size(kTileOutSelections) ? kTileOutSelections[m] : 0);
}
void CISPFEStatsDrvQ8::AFTileIntegralModeSet(eAFTileOutSelMode m, bool on) {
  // Takes its value from the same table as the output selection. The condition covers both tests,
  // so switching off writes 0 whatever the mode.
  Registers().Write(kTileIntegral,
                    on && m < std::size(kTileOutSelections) ? kTileOutSelections[m] : 0);
}

// The look-up table: writes go to the shadow, reads come from the read-back configuration.
void CISPFEStatsDrvQ8::AFLutMemAccess(uint32_t* data, uint32_t first, uint32_t count, bool write) {
  // `write` decides the direction, and with it whether `data` is the source or the destination.
  // Since the two directions use different places, a read is not a way to check what was just
  // written.
  ResultTableAccess(TableOf(kTableAFLut), data, first, count, write);
}
