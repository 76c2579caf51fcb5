// The noise and colour processing block's configuration setters: size, colour-space converters,
// gamma, the spatial and chroma noise filters' settings and tables, and their defaults.
#include "q6isp/IspEngine/driver/Q8/CISPNOIProcDrvQ8.h"

#include <algorithm>
#include <cmath>

#include "base/bits.h"
#include "q6isp/IspEngine/driver/Q8/back_end_defaults.h"

namespace {

// Turns filter, converter and gamma settings into register words, which go through regs_ either as
// whole-word writes or as merges that change only some bits. The constructor runs Reset, which
// loads the default register list and then lays the noise filter defaults over it. The spatial and
// chroma noise filters share one control register, so the methods that set them up rewrite just
// their own bits there. The spatial filter's luma and chroma tables and its thresholds wait in
// members until NFApply sends them out. Converter and gamma calls select their registers by
// component number and do nothing for a component that lacks the unit.
constexpr uint32_t kSourceSize = 0x50004, kCtfControl = 0x50164, kCtfRegionStart = 0x50170,
                   kCtfRegionEnd = 0x50174, kNfControl = 0x50460, kNfLumaMode = 0x50474,
                   kNfKernel = 0x504E8, kNfParameter = 0x50550, kCnfControlA = 0x50554,
                   kCnfControlB = 0x50558, kCnfCoefficients = 0x5055C, kNfThreshold0 = 0x50578,
                   kCnfHorizontal = 0x505A0, kNfVerticalMode = 0x505C0, kNfThresholds12 = 0x505D0,
                   kNfThresholds34 = 0x505D4, kNfLevels = 0x505D8, kNfLimits = 0x505E4;
// These are table numbers for AccessTable, not register offsets like the constants above.
constexpr uint32_t kGammaTable1 = 83, kGammaTable6 = 98, kLumaTable = 92, kCbTable = 94,
                   kCrTable = 95, kVerticalTable = 97;
constexpr uint32_t kGammaBypass1 = 0x500D8, kGammaBypass6 = 0x50688;

/// The converter's register block of a component, or 0 for a component without one.
uint32_t CscBase(eCNoiClrProcComponent component) {
  // Zero can stand for "no converter" because none of the four blocks starts at offset 0. Callers
  // must test for it before adding a csc offset, or they would write near the start of the
  // register space.
  switch (component) {
    case 0:
      return 0x5005C;
    case 2:
      return 0x500E8;
    case 5:
      return 0x5060C;
    case 7:
      return 0x50698;
    default:
      return 0;
  }
}
namespace csc {
// Offsets from a converter's base, packed without gaps: three input offsets, nine coefficients,
// three output offsets, then three words for each clip and count group. Coefficient 4 of component
// 2 is at 0x500E8 + 0x18 + 4 * 4 = 0x50110.
constexpr uint32_t kInOffsets = 0x0C, kCoefficients = 0x18, kOutOffsets = 0x3C, kLowClips = 0x48,
                   kHighClips = 0x54, kLowCounts = 0x60, kHighCounts = 0x6C;
constexpr base::Field kSigned17{.shift = 0, .width = 17};
}  // namespace csc

constexpr uint32_t kPointMask = 0x1FFF'1FFF;
// Packs x into bits 0-12 and y into bits 16-28, so Point(640, 480) is 0x01E00280. Larger values
// wrap without notice: 8192 becomes 0.
constexpr uint32_t Point(uint32_t x, uint32_t y) { return (x & 0x1FFF) | (y & 0x1FFF) << 16; }

// Designated initialisers must follow the order of the struct's members, so moving a field in the
// header means moving it here too.
constexpr sNFConfiguration kDefaultNF = {.flag2 = 1,
                                         .flag8 = 1,
                                         .word16 = 1,
                                         .flag17 = 0,
                                         .flag18 = 0,
                                         .level = {0x1DF00, 0, 0},
                                         .limit = {0xFFFF, 0xFFFF, 0xFFFF},
                                         .parameter = 0};

// The three ones in c set control bits 5 to 7, so applying these defaults leaves the same bits set
// as EnableCNF(true).
constexpr sCNFConfiguration kDefaultCNF = {.c = {1, 1, 1},
                                           .e = {1, 1},
                                           .f = {0, 0, 0, 0},
                                           .g = {1, 1, 0, 0},
                                           .byteParams = {1, 1},
                                           .wideParams = {0, 0},
                                           .halfParams = {0xFFFF, 0xFFFF},
                                           .h = {0, 0, 0, 0},
                                           .h4 = 0,
                                           .k = {1, 1, 1, 1, 0, 0, 0, 0},
                                           .nibbleParams = {1, 1},
                                           .word = 1,
                                           .tailParams = {16, 12, 12}};

// A 5x5 kernel stored as 25 values in one run. It is symmetric in both directions, and its centre,
// index 12, is 0.
constexpr uint8_t kDefaultKernel[25] = {1, 2, 2, 2, 1, 2, 3, 4, 3, 2, 2, 4, 0,
                                        4, 2, 2, 3, 4, 3, 2, 1, 2, 2, 2, 1};

}  // namespace

// The shadow pointer is dereferenced while the members are initialised, so it must not be null.
CISPNOIProcDrvQ8::CISPNOIProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow)
    : CISPNOIProcDrv(name, parent),
      regs_(shadow),
      section_(shadow->GetSectionIdFromOffset(0x940FC)) {
  // Virtual calls made during construction resolve to this class's own versions, so an override of
  // Reset or NFBlockInit in a derived class would not run here.
  Reset();
}

int CISPNOIProcDrvQ8::Reset() {
  const back_end_defaults::RegisterList list = back_end_defaults::NoiseProcessing();
  // The list has to go in first. NFBlockInit changes single bits of registers and replaces others,
  // and loading the list afterwards could undo that.
  regs_.Load(list.pairs, list.count);
  NFBlockInit();
  return 0;
}

void CISPNOIProcDrvQ8::IOConfig(const sNOIProcIOConfig* config) {
  // The region starts at the origin, so the width and height serve directly as its end corner,
  // which lies one past the last pixel.
  CTFRegionSet(0, 0, config->width, config->height);
}

void CISPNOIProcDrvQ8::SetSrcSize(uint32_t width, uint32_t height) {
  regs_.Merge(kSourceSize, kPointMask, Point(width, height));
}

void CISPNOIProcDrvQ8::CSCBypass(eCNoiClrProcComponent component, bool bypass) {
  // The base address itself is the converter's control word, with the bypass in bit 0.
  if (const uint32_t base = CscBase(component)) regs_.SetBit(base, 0, bypass);
}

void CISPNOIProcDrvQ8::CSCOffsetSet(eCNoiClrProcComponent component, const int* in,
                                    const int* out) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  for (unsigned i = 0; i < 3; ++i) {
    // Masking to 17 bits keeps the two's complement form of a negative offset: -256 is stored as
    // 0x1FF00.
    regs_.Write(base + csc::kInOffsets + 4 * i, static_cast<uint32_t>(in[i]) & 0x1FFFF);
    regs_.Write(base + csc::kOutOffsets + 4 * i, static_cast<uint32_t>(out[i]) & 0x1FFFF);
  }
}

void CISPNOIProcDrvQ8::CSCOffsetGet(eCNoiClrProcComponent component, int* in, int* out) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  for (unsigned i = 0; i < 3; ++i) {
    // The setter cut the value to 17 bits, so the sign has to be recovered from bit 16 and not
    // from bit 31.
    in[i] = static_cast<int>(csc::kSigned17.signed_in(regs_.Read(base + csc::kInOffsets + 4 * i)));
    out[i] =
        static_cast<int>(csc::kSigned17.signed_in(regs_.Read(base + csc::kOutOffsets + 4 * i)));
  }
}

void CISPNOIProcDrvQ8::CSCCoefficientsSet(eCNoiClrProcComponent component, const int16_t* c) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  // The cast to uint16_t stops a negative coefficient from spreading its sign into the upper half
  // of the word: -1 is written as 0x0000FFFF.
  for (unsigned i = 0; i < 9; ++i)
    regs_.Write(base + csc::kCoefficients + 4 * i, static_cast<uint16_t>(c[i]));
}

void CISPNOIProcDrvQ8::CSCCoefficientsGet(eCNoiClrProcComponent component, int16_t* c) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  for (unsigned i = 0; i < 9; ++i)
    c[i] = static_cast<int16_t>(regs_.Read(base + csc::kCoefficients + 4 * i));
}

void CISPNOIProcDrvQ8::CSCClipSet(eCNoiClrProcComponent component, const int* low,
                                  const uint32_t* high) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  for (unsigned i = 0; i < 3; ++i) {
    // The two clips differ in form: the low one is a signed 17-bit value and the high one an
    // unsigned 16-bit value. CSCClipGet decodes them the same way.
    regs_.Write(base + csc::kLowClips + 4 * i, static_cast<uint32_t>(low[i]) & 0x1FFFF);
    regs_.Write(base + csc::kHighClips + 4 * i, high[i] & 0xFFFF);
  }
}

void CISPNOIProcDrvQ8::CSCClipGet(eCNoiClrProcComponent component, int* low, uint32_t* high) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  for (unsigned i = 0; i < 3; ++i) {
    low[i] = static_cast<int>(csc::kSigned17.signed_in(regs_.Read(base + csc::kLowClips + 4 * i)));
    high[i] = regs_.Read(base + csc::kHighClips + 4 * i) & 0xFFFF;
  }
}

void CISPNOIProcDrvQ8::CSCClipCountGet(eCNoiClrProcComponent component, uint32_t* low,
                                       uint32_t* high) {
  const uint32_t base = CscBase(component);
  if (base == 0) return;
  for (unsigned i = 0; i < 3; ++i) {
    // The counts are handed over as whole words, without the masking that the clip values get.
    low[i] = regs_.Read(base + csc::kLowCounts + 4 * i);
    high[i] = regs_.Read(base + csc::kHighCounts + 4 * i);
  }
}

void CISPNOIProcDrvQ8::GammaBypass(eCNoiClrProcComponent component, bool bypass) {
  if (component == 1) regs_.SetBit(kGammaBypass1, 0, bypass);
  if (component == 6) regs_.SetBit(kGammaBypass6, 0, bypass);
}

void CISPNOIProcDrvQ8::GammaMemAccess(eCNoiClrProcComponent component, uint16_t* data, uint16_t,
                                      uint16_t set, uint16_t count, bool write) {
  // Without this check every other component would fall through to table 98 in the choice below.
  if (component != 1 && component != 6) return;
  regs_.AccessTable(component == 1 ? kGammaTable1 : kGammaTable6, data, count, write, set);
}

void CISPNOIProcDrvQ8::CTFBypass(bool bypass) { regs_.SetBit(kCtfControl, 0, bypass); }
void CISPNOIProcDrvQ8::NFBypass(bool bypass) { regs_.SetBit(kNfControl, 0, bypass); }
bool CISPNOIProcDrvQ8::IsCTFBypass() { return regs_.Bit(kCtfControl, 0); }

void CISPNOIProcDrvQ8::CTFRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  // Whole-word writes, so bits outside the two 13-bit fields become 0, whereas SetSrcSize merges
  // and leaves them alone.
  regs_.Write(kCtfRegionStart, Point(x0, y0));
  regs_.Write(kCtfRegionEnd, Point(x1, y1));
}

void CISPNOIProcDrvQ8::CTFRegionGet(q6isp::wire::sBTRect* region) {
  const uint32_t start = regs_.Read(kCtfRegionStart), end = regs_.Read(kCtfRegionEnd);
  const uint32_t x = start & 0x1FFF, y = start >> 16 & 0x1FFF;
  region->x = static_cast<int32_t>(x);
  region->y = static_cast<int32_t>(y);
  // The registers hold corners, so the size is their difference: start (16, 8) and end (656, 488)
  // give 640 by 480. The subtraction is unsigned, so the end must not lie before the start.
  region->width = (end & 0x1FFF) - x;
  region->height = (end >> 16 & 0x1FFF) - y;
}

void CISPNOIProcDrvQ8::ConfigNF(const sNFConfiguration* config) {
  // The bits are cleared, then the flags are or-ed in as they come.
  constexpr uint32_t kBits = 1u << 2 | 1u << 8 | 7u << 16;
  // Only word16 is masked to one bit. The other flags must be 0 or 1, since a flag17 of 2 would
  // land in bit 18.
  const uint32_t value = uint32_t{config->flag2} << 2 | uint32_t{config->flag8} << 8 |
                         (config->word16 & 1u) << 16 | uint32_t{config->flag17} << 17 |
                         uint32_t{config->flag18} << 18;
  // Bits outside kBits survive, among them the bypass in bit 0 and the chroma filter's bits 5-7
  // and 14-15.
  regs_.Write(kNfControl, (regs_.Read(kNfControl) & ~kBits) | value);
  for (unsigned i = 0; i < 3; ++i) {
    regs_.Write(kNfLevels + 4 * i, config->level[i] & 0x1FFFF);
    regs_.Write(kNfLimits + 4 * i, config->limit[i]);
  }
  // Fifteen bits are kept, so the sign bit is dropped and -1 is written as 0x7FFF.
  regs_.Write(kNfParameter, static_cast<uint16_t>(config->parameter) & 0x7FFFu);
}

void CISPNOIProcDrvQ8::ConfigCNF(const sCNFConfiguration* c) {
  // These bits do not overlap those of ConfigNF, so the two methods can run in either order.
  constexpr uint32_t kBits = 7u << 5 | 3u << 14;
  const uint32_t flags = uint32_t{c->c[0]} << 5 | uint32_t{c->c[1]} << 6 | uint32_t{c->c[2]} << 7 |
                         (c->e[0] & 1u) << 14 | (c->e[1] & 1u) << 15;
  regs_.Write(kNfControl, (regs_.Read(kNfControl) & ~kBits) | flags);
  // The fields run from the last element up to the first, and f[2] alone is two bits wide. For
  // example f = {1, 0, 2, 1} gives 1 | 4 | 0 | 16 = 0x15.
  regs_.Write(kCnfControlA,
              (c->f[3] & 1u) | (c->f[2] & 3u) << 1 | (c->f[1] & 1u) << 3 | (c->f[0] & 1u) << 4);
  // The two-bit fields g[2] and g[3] sit at bits 0 and 8, with g[0] at bit 4 and g[1] at bit 16.
  // The defaults {1, 1, 0, 0} give 0x10010.
  regs_.Write(kCnfControlB, (c->g[2] & 3u) | uint32_t{c->g[0]} << 4 | (c->g[3] & 3u) << 8 |
                                uint32_t{c->g[1]} << 16);
  regs_.Write(0x50570, c->byteParams[0]);
  regs_.Write(0x50574, c->byteParams[1]);
  regs_.Write(0x5057C, c->wideParams[0] & 0x1FFFF);
  regs_.Write(0x50580, c->wideParams[1] & 0x1FFFF);
  regs_.Write(0x50584, c->halfParams[0]);
  regs_.Write(0x50588, c->halfParams[1]);
  // Also in reverse order: h[0] takes bit 7 and h[3] bit 4, while h4 fills the lowest two bits.
  regs_.Write(0x5059C, (c->h[0] & 1u) << 7 | (c->h[1] & 1u) << 6 | (c->h[2] & 1u) << 5 |
                           (c->h[3] & 1u) << 4 | (c->h4 & 3u));
  const uint8_t* k = c->k;
  // k holds two sets in the layout of kCnfControlB. Elements 0, 1, 4 and 5 go to 0x505A8, and
  // elements 2, 3, 6 and 7 to the lower address 0x505A4.
  regs_.Write(0x505A8, (k[4] & 3u) | uint32_t{k[0]} << 4 | (k[5] & 3u) << 8 | uint32_t{k[1]} << 16);
  regs_.Write(0x505A4, (k[6] & 3u) | uint32_t{k[2]} << 4 | (k[7] & 3u) << 8 | uint32_t{k[3]} << 16);
  regs_.Write(0x505AC, c->nibbleParams[0] & 15u);
  regs_.Write(0x505B0, c->nibbleParams[1] & 15u);
  regs_.Write(0x505B4, c->word);
  for (unsigned i = 0; i < 3; ++i) regs_.Write(0x505C4 + 4 * i, c->tailParams[i]);
}

void CISPNOIProcDrvQ8::NFstdYLUTAccess(uint16_t* data, uint16_t mode, bool write) {
  regs_.AccessTable(kLumaTable, data, 33, write);
  // The mode is set on a read as well as on a write, so a caller that only wants the table back
  // must still pass the mode it wants to keep.
  regs_.Merge(kNfLumaMode, 7, mode);
}

void CISPNOIProcDrvQ8::NFCbLUTAccess(ChromaTable data, bool write) {
  // 289 is 17 * 17: the rows lie one after another in memory, so the table is passed as one run
  // starting at its first entry.
  regs_.AccessTable(kCbTable, &data[0][0], 289, write);
}

void CISPNOIProcDrvQ8::NFCrLUTAccess(ChromaTable data, bool write) {
  regs_.AccessTable(kCrTable, &data[0][0], 289, write);
}

void CISPNOIProcDrvQ8::NFYCoeffAccess(uint8_t* coeff, bool* sign, bool write) {
  for (unsigned k = 0; k < 25; ++k) {
    const uint32_t offset = kNfKernel + 4 * k;
    if (write) {
      // The value sits in bits 0-7 and the sign flag in bit 31, so 4 with its flag set is
      // 0x80000004. The read branch takes the word apart the same way.
      regs_.Write(offset, uint32_t{sign[k]} << 31 | coeff[k]);
    } else {
      const uint32_t word = regs_.Read(offset);
      coeff[k] = static_cast<uint8_t>(word);
      sign[k] = (word >> 31) != 0;
    }
  }
}

void CISPNOIProcDrvQ8::CNFFiltCoeffSet(const uint16_t* coefficients) {
  for (unsigned k = 0; k < 5; ++k) regs_.Write(kCnfCoefficients + 4 * k, coefficients[k] & 0x7FFu);
}

void CISPNOIProcDrvQ8::CNFHorzFiltCoeffSet(uint16_t coefficient) {
  regs_.Write(kCnfHorizontal, coefficient & 0x7FFFu);
}

void CISPNOIProcDrvQ8::NFVertFiltLUTAccess(uint16_t* data, uint8_t mode, bool write) {
  regs_.AccessTable(kVerticalTable, data, 65, write);
  regs_.Merge(kNfVerticalMode, 7, mode);
}

void CISPNOIProcDrvQ8::EnableCNF(bool enable) {
  // The three bits change together, replacing whatever mix ConfigCNF put there from c. Whichever
  // of the two runs last decides.
  regs_.Merge(kNfControl, 7u << 5, enable ? 7u << 5 : 0);
}

void CISPNOIProcDrvQ8::NFBlockInit() {
  dotDetect_.fill(0);
  NFDotDetectLUTAccess(dotDetect_.data(), true);
  NFBypass(false);
  ConfigNF(&kDefaultNF);
  ConfigCNF(&kDefaultCNF);
  uint8_t kernel[25];
  bool signs[25];
  // NFYCoeffAccess takes writable pointers because it can also read into them, so the constant
  // kernel is copied to a local array first.
  std::copy(std::begin(kDefaultKernel), std::end(kDefaultKernel), kernel);
  std::fill(std::begin(signs), std::end(signs), true);
  NFYCoeffAccess(kernel, signs, true);
  // 2047 is the largest value that fits the 11 bits CNFFiltCoeffSet keeps, as 32767 is for the 15
  // bits of the horizontal coefficient.
  const uint16_t filter[5] = {2047, 2047, 2047, 2047, 2047};
  CNFFiltCoeffSet(filter);
  CNFHorzFiltCoeffSet(32767);
  // The zero initialiser matters: the loop below stops at entry 48, and entries 49 to 64 must stay
  // 0.
  uint16_t vertical[65] = {};
  // A falling ramp from 4096 to 0, rounded to nearest: entry 0 is 4096, entry 1 is 4011, entry 24
  // is 2048 and entry 48 is 0.
  for (int k = 0; k <= 48; ++k)
    vertical[k] = static_cast<uint16_t>(std::lround(4096.0 * (48 - k) / 48));
  NFVertFiltLUTAccess(vertical, 4, true);
  regs_.Touch(kNfControl);
}

void CISPNOIProcDrvQ8::NFApply() {
  // The tables come from members, which must hold this frame's values before the call. Until
  // something fills them they are zero, and the luma mode is set to 0 each time.
  NFstdYLUTAccess(lumaStd_.data(), 0, true);
  NFCbLUTAccess(chromaCb_, true);
  NFCrLUTAccess(chromaCr_, true);
  regs_.Write(kNfThreshold0, t0_);
  // Two thresholds share a word, one in each half: t1_ = 5 and t2_ = 7 give 0x00070005.
  regs_.Write(kNfThresholds12, t1_ | uint32_t{t2_} << 16);
  regs_.Write(kNfThresholds34, t3_ | uint32_t{t4_} << 16);
}
