// The colour-processing and statistics block drivers and the coefficient calculator, driven on a
// register shadow of bank 1. Every expected value here is worked out by hand from the register
// layouts and formulas of the blocks; the scenario reads the loaded words in bank 1.
#include "q6isp/tests/block_driver_jobs.h"

#include <cstdint>
#include <initializer_list>

#include "base/bits.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/AlgoControl/AlgoMisc.h"
#include "q6isp/tests/block_driver_checks.h"
#include "vrn/core/CLogger.h"

namespace block_driver_test {
namespace {

// Tables are read back into these: the job's stack is small.
uint16_t table16[3 * 4913];
// Entry32 fills this from the start of a table up to the wanted entry, so the entry index must
// stay below 1024; the highest one read here is 128.
uint32_t table32[1024];

// Reads entries 0 to `entry` into table16 and returns the last, so whatever the buffer held is
// lost: a step that uses table16 as input must refill it after a check. Components count from 1 in
// tables 114 and 116, while 0 is passed for 125 and 126. The scenario's Table1 counts from 0, so
// component 2 here is its component 1.
uint32_t Entry16(CIspHWRegConfigQ8& s, uint32_t table, uint32_t component, uint32_t entry) {
  s.AccessTable(table, table16, entry + 1, 0, component, 0);
  return table16[entry];
}
// The same prefix read for tables whose entries need 32 bits, such as the signed curve 124 or the
// reciprocals in 121, where 65536 would not fit in 16 bits.
uint32_t Entry32(CIspHWRegConfigQ8& s, uint32_t table, uint32_t entry) {
  s.AccessTable(table, table32, entry + 1, 0, 0, 0);
  return table32[entry];
}

// Colour processing.

void ClrDefaults(CIspHWRegConfigQ8& s) {
  // Height sits in the upper half and width in the lower: 0x252 = 594, 0x420 = 1056.
  Check("clr reset: input size 1056 x 594", s.ReadRegValue(0x68004), 0x0252'0420);
  Check("clr reset: LTC, global CCM, filter and GTC off", s.ReadRegValue(0x68038), 0x002C'A200);
  Check("clr reset: SBM bypassed", s.ReadRegValue(0x6C038) & 1, 1);
  Check("clr reset: HPP off", s.ReadRegValue(0x6C054), 0x4C2);
  Check("clr reset: histogram unit word", s.ReadRegValue(0x68000), 3);
  Check("clr reset: YSH mode word", s.ReadRegValue(0x6C1A8), 0xB'0000);
  Check("clr reset: YSH level words", s.ReadRegValue(0x6C0C0) << 16 | s.ReadRegValue(0x6C140),
        256u << 16 | 256);
  Check("clr reset: YSH level config", s.ReadRegValue(0x6C1D4) & 3, 1);
  Check("clr reset: YSH level table 28-32",
        uint64_t{Entry16(s, 125, 0, 28)} << 48 | uint64_t{Entry16(s, 125, 0, 29)} << 32 |
            Entry16(s, 125, 0, 30) << 16 | Entry16(s, 125, 0, 31),
        uint64_t{4096} << 48 | uint64_t{3174} << 32 | 2253 << 16 | 1331);
  // Node (r, g, b) is entry (17 r + g) x 17 + b, so one step of red is 289 entries, of green 17
  // and of blue 1. A step is worth 4096 / 16 = 256.
  Check("clr reset: CLUT red of node (1, 0, 0)", Entry16(s, 114, 1, 289), 256);
  Check("clr reset: CLUT green of node (0, 1, 0)", Entry16(s, 114, 2, 17), 256);
  Check("clr reset: CLUT blue of node (0, 0, 1)", Entry16(s, 114, 3, 1), 256);
  // Entry 4912 is node (16, 16, 16). Its value would be 16 x 256 = 4096, which exceeds 12 bits and
  // is held at 4095.
  Check("clr reset: CLUT red of the last node", Entry16(s, 114, 1, 4912), 4095);
  Check("clr reset: CLUT green of node (1, 0, 0)", Entry16(s, 114, 2, 289), 0);
  Check("clr reset: linear gamma", Entry16(s, 116, 2, 100), 1600);
}

// The calls build on each other: most checks expect the word as the previous call left it. Bit 8
// of 0x68038, set here by select-mix 1, must also survive until ClrToneMapping, where HPPConfig
// copies it.
void ClrBits(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  // Without a fresh range, marks left by the driver's construction would hide whether the ignored
  // select-mix value marks something.
  Settle(s);
  const uint32_t ltm = s.ReadRegValue(0x68038);
  clr.LTMSelMixSet(2);
  Check("clr: select-mix 2 changes nothing", s.ReadRegValue(0x68038), ltm);
  Check("clr: select-mix 2 marks nothing", Clean(s), 1);
  clr.LTMSelMixSet(1);
  Check("clr: select-mix 1 sets bit 8", s.ReadRegValue(0x68038) >> 8 & 1, 1);
  // Low and high ends are equal, so exactly one word was marked since Settle.
  Check("clr: and marks its word", DirtyRange(s), uint64_t{0x68038} << 32 | 0x68038);
  clr.LTMCCMEnable(true);
  Check("clr: CCM enable sets bits 2 and 3", s.ReadRegValue(0x68038) >> 2 & 3, 3);
  clr.LTMGlobalCCMEnable(true);
  Check("clr: global CCM sets 2 and clears 3", s.ReadRegValue(0x68038) >> 2 & 3, 1);
  clr.LTMLumaShiftSet(0x1F);
  Check("clr: luma shift cut to 4 bits", s.ReadRegValue(0x68038) >> 12 & 0xF, 0xF);
  clr.HPPBypass(false);
  Check("clr: HPP bypass off sets the enable", s.ReadRegValue(0x6C054) & 1, 1);
  // The calls above have widened the range again; it is restarted so that the mark seen below can
  // come only from the pin-white call.
  Settle(s);
  const uint32_t before = s.ReadRegValue(0x68038);
  clr.LTMPinWhiteEnable(true);
  Check("clr: pin white leaves the word", s.ReadRegValue(0x68038), before);
  // The word is marked although its value did not change, so a dirty range does not prove that a
  // value differs.
  Check("clr: pin white marks the word", DirtyRange(s), uint64_t{0x68038} << 32 | 0x68038);
  clr.TileConfig(3, true);
  Check("clr: tile config on 0xF", s.ReadRegValue(0x6C408), 0x1F);
  clr.BEConfig(true, false);
  // From 9 to 0xA: bit 0 is cleared, bit 1 set and bit 3 kept. The HDR check below starts from
  // this 0xA.
  Check("clr: back-end config on 9", s.ReadRegValue(0x6C008), 0xA);
  clr.BEHDRConfig(2, true);
  Check("clr: back-end HDR config", s.ReadRegValue(0x6C008), 0x6);
  // The upper half is filled with ones first, so the result 1 shows that the whole word is
  // replaced and not merged.
  s.WriteRegValue(0x68000, 0xFFFF'0000);
  clr.HistConfig(1, 2);
  Check("clr: histogram config rewrites the word", s.ReadRegValue(0x68000), 1);
  clr.CLutConfig(true, false);
  clr.CLutBypass(true);
  Check("clr: CLUT config and bypass", s.ReadRegValue(0x68320) & 0x111, 0x101);
  Check("clr: CLUT reads bypassed", clr.IsCLUTBypass(), 1);
  clr.CPPHueSatLutEnable(true);
  Check("clr: hue/sat LUT enable", s.ReadRegValue(0x6C1F8) >> 18 & 1, 1);
}

// Setters cut values to the width of the field without clamping, and signed getters extend the
// sign from the field's top bit. Out-of-range inputs therefore come back wrapped.
void ClrStages(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  const int min[3] = {-5, 0, 7};
  const uint32_t max[3] = {1000, 2000, 3000};
  clr.GOC1ClipSet(min, max);
  int minBack[3];
  uint32_t maxBack[3];
  clr.GOC1ClipGet(minBack, maxBack);
  Check("clr: GOC1 minimum -5 back", static_cast<uint32_t>(minBack[0]), static_cast<uint32_t>(-5));
  Check("clr: GOC1 minimum 7 back", static_cast<uint32_t>(minBack[2]), 7);
  Check("clr: GOC1 maxima back", uint64_t{maxBack[0]} << 32 | maxBack[2],
        uint64_t{1000} << 32 | 3000);
  Check("clr: GOC1 minimum -5 in 17 bits", s.ReadRegValue(0x68270), 0x1'FFFB);

  // A 17-bit signed field holds -65536 to 65535. Beyond that, values wrap by 2^17 = 131072: 70000
  // - 131072 = -61072, and -70000 + 131072 = 61072.
  const int pre[3] = {-1, 65536, 3}, post[3] = {70000, -70000, 0};
  clr.CCMOffsetSet(pre, post);
  int preBack[3], postBack[3];
  clr.CCMOffsetGet(preBack, postBack);
  Check("clr: CCM pre-offset -1", s.ReadRegValue(0x682B0), 0x1'FFFF);
  Check("clr: 65536 reads back as -65536", static_cast<uint32_t>(preBack[1]),
        static_cast<uint32_t>(-65536));
  Check("clr: 70000 reads back as -61072", static_cast<uint32_t>(postBack[0]),
        static_cast<uint32_t>(-61072));
  Check("clr: -70000 reads back as 61072", static_cast<uint32_t>(postBack[1]), 61072);

  short c[9] = {-2, 1, 2, 3, 4, 5, 6, 7, 8};
  clr.CSCCoefficientsSet(c);
  short cBack[9] = {};
  clr.CSCCoefficientsGet(cBack);
  // The whole word is compared, so this also shows that the sign does not spill into the upper
  // half.
  Check("clr: CSC tap -2 in 16 bits", s.ReadRegValue(0x684F8), 0xFFFE);
  Check("clr: CSC tap -2 back", static_cast<uint16_t>(cBack[0]), 0xFFFE);

  // The marker in the upper half shows that the gain is merged into the word, while bit 16 of the
  // gain 0x1'2345 is dropped instead of disturbing the marker.
  s.WriteRegValue(0x68374, 0xABCD'0000);
  const uint32_t gains[3] = {0x1'2345, 2, 3};
  clr.GOC2GainsSet(gains);
  uint16_t gainsBack[3];
  clr.GOC2GainsGet(gainsBack);
  Check("clr: GOC2 gain keeps the upper half", s.ReadRegValue(0x68374), 0xABCD'2345);
  Check("clr: GOC2 gain back", gainsBack[0], 0x2345);

  // The counts are planted directly in the shadow, each with a different value, so that a swapped
  // pair of arrays or a wrong index would show.
  for (uint32_t i = 0; i < 3; ++i) s.WriteRegValue(0x68304 + 4 * i, 0x100 + i);
  for (uint32_t i = 0; i < 3; ++i) s.WriteRegValue(0x68310 + 4 * i, 0x200 + i);
  uint32_t low[3], high[3];
  clr.CCMClipCountGet(low, high);
  Check("clr: CCM clip counts", uint64_t{low[2]} << 32 | high[0], uint64_t{0x102} << 32 | 0x200);
}

// The order matters: HPPConfig takes its steps and offsets from the LTM grid and its mode bits
// from the LTM word, so both must be set up before it.
void ClrToneMapping(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  // The last two arguments are the right and bottom edges, while the getter returns a size: 1040 -
  // 16 = 1024 and 584 - 8 = 576.
  clr.LTMRegionSet(16, 8, 1040, 584);
  sBTRect r{};
  clr.LTMRegionGet(&r);
  Check("clr: LTM region back", Rect(r), Rect(16, 8, 1024, 576));
  s.WriteRegValue(0x68110, 0xFFFF'0000);
  // For luminance m the two words are 2^32 / m and 2^32 / (65535 - m). A zero divisor gives 0:
  // here the first word is 0 and the second 2^32 / 65535 = 65537.
  clr.LTMCCMMidLuminance(0);
  Check("clr: mid luminance 0", uint64_t{s.ReadRegValue(0x68114)} << 32 | s.ReadRegValue(0x68118),
        65537);
  clr.LTMCCMMidLuminance(0xFFFF);
  Check("clr: mid luminance 0xFFFF",
        uint64_t{s.ReadRegValue(0x68114)} << 32 | s.ReadRegValue(0x68118), uint64_t{65537} << 32);
  clr.LTMCCMMidLuminance(1);
  Check("clr: mid luminance 1", uint64_t{s.ReadRegValue(0x68114)} << 32 | s.ReadRegValue(0x68118),
        65538);
  Check("clr: mid luminance keeps the upper half", s.ReadRegValue(0x68110), 0xFFFF'0001);
  // The last two arguments are divisors of 2^32: 0 gives step 0, and 3 gives 0x5555'5555.
  clr.LTMGridConfig(-1, 5, 0, 3);
  Check("clr: grid offset -1 in 26 bits", s.ReadRegValue(0x68090), 0x3FF'FFFF);
  Check("clr: grid steps", uint64_t{s.ReadRegValue(0x68098)} << 32 | s.ReadRegValue(0x6809C),
        0x5555'5555);
  // Sizes wrap instead of saturating: 65 = 64 + 1 becomes 1, and 130 = 128 + 2 becomes 2.
  clr.LTMGridSizeSet(65, 130);
  Check("clr: grid size cut", s.ReadRegValue(0x680A0), 0x0002'0001);
  clr.LTMCompGainConfig(2, 0);
  Check("clr: compensation gains",
        uint64_t{s.ReadRegValue(0x68100)} << 32 | s.ReadRegValue(0x68104),
        uint64_t{0x8000'0000} << 32);

  // HPP after the grid: LTM bits 9, 8 and 10 go to HPP bits 1, 2 and 8.
  clr.LTMwMixLUTEnable(true);
  // Bit 10 is set by hand, and bit 8 is still set from ClrBits; the control word expected below
  // needs both.
  s.WriteRegValue(0x68038, s.ReadRegValue(0x68038) | 1u << 10);
  sBTRegion region{100, 200, 300, 400};
  clr.HPPConfig(10, 6, &region, true);
  Check("clr: HPP control", s.ReadRegValue(0x6C054), 0x1D7);
  // The steps follow the LTM grid and not the 10 x 6 size: the horizontal 0 stays 0, and the
  // vertical 0x5555'5555 is halved and rounded up.
  Check("clr: HPP steps", uint64_t{s.ReadRegValue(0x6C058)} << 32 | s.ReadRegValue(0x6C05C),
        0x2AAA'AAAB);
  Check("clr: HPP grid", s.ReadRegValue(0x6C060), 0x0006'000A);
  Check("clr: HPP offsets", uint64_t{s.ReadRegValue(0x6C064)} << 32 | s.ReadRegValue(0x6C068),
        uint64_t{0x3FF'FFFF} << 32 | 0x3FF'0005);
  // The region's four numbers are stored as given, two to a word, with no subtraction or rounding.
  Check("clr: HPP region", uint64_t{s.ReadRegValue(0x6C06C)} << 32 | s.ReadRegValue(0x6C070),
        uint64_t{0x00C8'0064} << 32 | 0x0190'012C);
  Check("clr: HPP rewinds table 122", s.ReadRegValue(0x6C074), 0);
}

void ClrHistograms(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  clr.HistRegionSet(1, 1, 1023, 767);
  Check("clr: histogram start rounded up", s.ReadRegValue(0x68400), 0x0004'0004);
  Check("clr: histogram end rounded down", s.ReadRegValue(0x68404), 0x02FC'03FC);
  sBTRect r{};
  clr.HistRegionGet(&r);
  // The getter works from the rounded edges: 1020 - 4 = 1016 and 764 - 4 = 760, not the 1022 x 766
  // asked for.
  Check("clr: histogram region back", Rect(r), Rect(4, 4, 1016, 760));
  clr.BHistRegionSet(1, 1, 1023, 767);
  Check("clr: back-end histogram", s.ReadRegValue(0x6C244), 0x02FC'03FC);
  clr.ThumbnailDownsampleFactorSet(5, 3);
  Check("clr: thumbnail step", s.ReadRegValue(0x681E4), 0x0002'0004);
  Check("clr: thumbnail cell", s.ReadRegValue(0x681E0), 0x0002'0002);
  // The norm is the reciprocal of the area of one reduced step: 2^32 / (4 x 2) = 0x2000'0000.
  Check("clr: thumbnail norm", s.ReadRegValue(0x681E8), 0x2000'0000);
  // Starting from all ones makes cleared bits visible: 6 (binary 110) clears bit 16, 9 (binary
  // 1001) clears bits 9 and 10, and the rest of the word is kept.
  s.WriteRegValue(0x681C4, 0xFFFF'FFFF);
  clr.ThumbnailConfig(1, 6, 9);
  Check("clr: thumbnail 1 config", s.ReadRegValue(0x681C4), 0xFFFE'F9FF);
  // 0x2001 loses its bit 13 and becomes 1. The two-argument form writes the same size to both
  // words; the four-argument form below sets them separately.
  clr.LocalHistogramBlockSizeSet(0x2001, 5);
  Check("clr: block size", uint64_t{s.ReadRegValue(0x681F8)} << 32 | s.ReadRegValue(0x681FC),
        uint64_t{0x0005'0001} << 32 | 0x0005'0001);
  clr.LocalHistogramBlockSizeSet(1, 2, 3, 4);
  Check("clr: two block sizes", s.ReadRegValue(0x681FC), 0x0004'0003);
  clr.GlobalHistRegionSet(10, 20, 30, 40);
  clr.GlobalHistRegionGet(&r);
  // Unlike the histogram regions above, these edges are not rounded to multiples of 4: 30 - 10 =
  // 20 and 40 - 20 = 20.
  Check("clr: global histogram region", Rect(r), Rect(10, 20, 20, 20));
  clr.LocalHistogramOffsetScaleSet(0x1234, 0xFFFF);
  uint16_t offset = 0, scale = 0;
  clr.LocalHistogramOffsetScaleGet(&offset, &scale);
  Check("clr: local histogram offset and scale", uint32_t{offset} << 16 | scale, 0x1234'FFFF);
  const uint32_t scales[3] = {0x3'FFFF, 1, 2};
  const int offsets[3] = {-1, 0, 5};
  clr.HistScaleOffsetSet(scales, offsets);
  uint32_t scalesBack[3];
  int offsetsBack[3];
  clr.HistScaleOffsetGet(scalesBack, offsetsBack);
  Check("clr: histogram scale cut to 17 bits", scalesBack[0], 0x1'FFFF);
  Check("clr: histogram offset -1 back", static_cast<uint32_t>(offsetsBack[0]), 0xFFFF'FFFF);
}

void ClrTables(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  for (uint32_t i = 0; i < 257; ++i) table16[i] = static_cast<uint16_t>(3 * i);
  clr.GammaMemAccess(table16, 9, 2, 257, true);
  Check("clr: gamma component 2 written", Entry16(s, 116, 2, 256), 768);
  Check("clr: gamma component 1 kept", Entry16(s, 116, 1, 100), 1600);
  const uint16_t values[3] = {7, 8, 9};
  // Entry16 has just overwritten table16, so the input is filled in anew.
  for (uint32_t i = 0; i < 3; ++i) table16[i] = values[i];
  clr.CLutMemAccess(table16, 5, 3, 1, true);
  Check("clr: a CLUT write starts at entry 0",
        Entry16(s, 114, 1, 0) << 16 | Entry16(s, 114, 1, 1) << 8 | Entry16(s, 114, 1, 2),
        7 << 16 | 8 << 8 | 9);
  // A separate, zeroed array: the 9 checked below can only have come from the table.
  uint16_t read[3] = {};
  clr.CLutMemAccess(read, 5, 3, 1, false);
  Check("clr: a CLUT read starts at entry 0", read[2], 9);
}

// Gains are in 1/256, so 256 is gain 1, and the last argument picks table A (true) or B. The
// scenario checks the state left by the last call, so a call added after it would change the words
// expected in bank 1.
void ClrSharpening(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  // Spread 0.5 without noise scaling, gain 1 on table B: level 256 / 0.01; sigma 0.425 gives the
  // weights 64 at D = 0.5 and 4 at D = 1; the curve gain is 0.6.
  s.WriteRegValue(0x6C1E0, 3);
  clr.YSHProcess(nullptr, 128, 256, 0, 0, 0, 0, false, false, 128, false, 0.0f, 0.0f, false, false,
                 false);
  Check("ysh: level 25600", s.ReadRegValue(0x6C0C0) << 16 | s.ReadRegValue(0x6C140),
        25600u << 16 | 25600);
  Check("ysh: table B control", s.ReadRegValue(0x6C0BC) & 0xFF, 0x5C);
  // The kernel is 5 x 5 in row order, with 0x100 set in each entry read here. Entry 12 is the
  // centre, with weight 0. Entries 11 and 13, one step away (D = 0.5), hold 64; entry 10, two
  // steps away, rounds to 0.
  Check("ysh: kernel centre row",
        uint64_t{s.ReadRegValue(0x6C144 + 4 * 10)} << 48 |
            uint64_t{s.ReadRegValue(0x6C144 + 4 * 11)} << 32 |
            s.ReadRegValue(0x6C144 + 4 * 12) << 16 | s.ReadRegValue(0x6C144 + 4 * 13),
        uint64_t{0x100} << 48 | uint64_t{0x140} << 32 | 0x100 << 16 | 0x140);
  Check("ysh: kernel row 1",
        s.ReadRegValue(0x6C144 + 4 * 6) << 16 | s.ReadRegValue(0x6C144 + 4 * 5),
        0x104u << 16 | 0x100);
  // Entry 64 is the zero point and one entry is 256 units of input: 256 x 0.6 = 153.6, rounded to
  // 154, with -154 on the other side.
  Check("ysh: curve +1", Entry32(s, 124, 65), 154);
  Check("ysh: curve -1", Entry32(s, 124, 63), 0xFFFF'FF66);
  Check("ysh: curve centre", Entry32(s, 124, 64), 0);
  Check("ysh: curve top", Entry32(s, 124, 128), 12288);
  Check("ysh: luma gain table", Entry16(s, 126, 0, 30), 3840);
  // The low two bits of 0x6C1C8 end up set, and those of 0x6C1E0, preset to 3 before the call, end
  // up cleared.
  Check("ysh: config words", (s.ReadRegValue(0x6C1C8) & 3) << 4 | (s.ReadRegValue(0x6C1E0) & 3),
        3 << 4);

  // Table A at gain 16: y = 0.2.
  clr.YSHProcess(nullptr, 128, 16 * 256, 0, 0, 0, 0, false, false, 128, false, 0.0f, 0.0f, false,
                 false, true);
  Check("ysh: table A control", s.ReadRegValue(0x6C0BC) & 0xFF, 0x1C);
  Check("ysh: table A curve top", Entry32(s, 124, 128), 2458);
  clr.YSHProcess(nullptr, 0, 256, 0, 0, 0, 0, false, false, 128, false, 0.0f, 0.0f, false, false,
                 false);
  // The OR is 0 only if the lowest, a middle and the top entry are each 0.
  Check("ysh: strength 0 gives a zero curve",
        Entry32(s, 124, 0) | Entry32(s, 124, 65) | Entry32(s, 124, 128), 0);
  clr.YSHProcess(nullptr, 128, 256, 0, 0, 0, 0, false, false, 128, false, 0.0f, 0.0f, true, false,
                 false);
  // 65535 is the most that 16 bits hold; the same call without noise scaling gave 25600.
  Check("ysh: noise 0 clamps the level", s.ReadRegValue(0x6C0C0), 65535);
  // Spread 1.0, gain 64 on table B: level 256, y = 0.5, sigma 0.85: weights 64, 32, 8, 4, 1.
  clr.YSHProcess(nullptr, 128, 64 * 256, 0, 0, 0, 0, false, false, 256, false, 0.0f, 0.0f, false,
                 false, false);
  Check("ysh: level 256", s.ReadRegValue(0x6C0C0), 256);
  // Row 0 runs from the corner inwards: D = 4, 2.5 and 2 give 1, 4 and 8, then 4 again by
  // symmetry.
  Check("ysh: kernel row 0",
        uint64_t{s.ReadRegValue(0x6C144)} << 48 | uint64_t{s.ReadRegValue(0x6C148)} << 32 |
            s.ReadRegValue(0x6C14C) << 16 | s.ReadRegValue(0x6C150),
        uint64_t{0x101} << 48 | uint64_t{0x104} << 32 | 0x108 << 16 | 0x104);
  Check("ysh: gain 64 curve top", Entry32(s, 124, 128), 10240);
}

void ClrContrast(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  // Presetting ones shows which bits each call owns: 0x685CC keeps bits 10-15 and 26-31 as ones,
  // while K goes into bits 16-25.
  for (uint32_t offset : {0x685C4u, 0x685C8u, 0x685CCu}) s.WriteRegValue(offset, 0xFFFF'FFFF);
  s.WriteRegValue(0x6855C, 0xF);
  clr.LCEProcess(128, 256, 256, 256, 0.0f, 0.0f, false, true, true);
  Check("lce: mode 0xB, field 0", s.ReadRegValue(0x685C4), 0xFFFB'0000);
  Check("lce: gain K = 16", s.ReadRegValue(0x685CC), 0xFC10'FC00);
  Check("lce: second word cleared", s.ReadRegValue(0x685C8), 0xFFFF'8000);
  Check("lce: bypass and mode bits cleared", s.ReadRegValue(0x6855C), 0x8);
  // 0x68590 is 12 words after 0x68560, the centre of a 5 x 5 kernel, and weighs 0.
  Check("lce: kernel", s.ReadRegValue(0x68560) << 8 | s.ReadRegValue(0x68590), 64 << 8);
  Check("lce: gain curve", Entry32(s, 119, 64), 1);
  clr.LCEProcess(128, 2560, 256, 256, 0.0f, 0.0f, false, false, true);
  // The field grows by 1024 for each unit of gain above 1: gain 2 gives 0x400, while gain 10 would
  // give 9216 and is held at 0x2000 = 8192.
  Check("lce: gain 10 saturates the field", s.ReadRegValue(0x685C4) & 0xF'FFFF, 0x6'2000);
  clr.LCEProcess(128, 512, 256, 256, 0.0f, 0.0f, false, false, true);
  Check("lce: gain 2", s.ReadRegValue(0x685C4) & 0xFFFF, 0x400);
  // This call must stay last, since the scenario reads K = 16 from its result.
  clr.LCEProcess(128, 256, 256, 256, 0.0f, 0.0f, false, false, false);
  Check("lce: from table B",
        uint64_t{s.ReadRegValue(0x685C4) & 0xFFFF} << 32 | (s.ReadRegValue(0x685CC) >> 16 & 0x3FF),
        16);
}

void ClrConstants(CIspHWRegConfigQ8& s, CISPCLRProcDrvQ8& clr) {
  clr.BlendWeightWhiteLUTSet();
  // The blend weights are read through the driver's accessor, not from a register or table.
  const auto& blend = clr.BlendWeightWhite();
  Check("blend: entries 0, 64, 128",
        uint64_t(blend[0]) << 32 | uint32_t(blend[64]) << 8 | uint32_t(blend[128]),
        uint64_t{32768} << 32 | 12416u << 8);
  clr.SBMConfig(0, 0, 0, 0, false, false);
  Check("sbm: weights",
        s.ReadRegValue(0x6C03C) << 24 | s.ReadRegValue(0x6C040) << 16 |
            s.ReadRegValue(0x6C044) << 8 | s.ReadRegValue(0x6C048),
        1u << 24 | 12u << 16 | 22u << 8 | 32);
  // Entry 0 is 65536 / 1 and entry 34 is 65536 / 32 = 2048.
  Check("sbm: reciprocals", uint64_t{Entry32(s, 121, 0)} << 32 | Entry32(s, 121, 34),
        uint64_t{65536} << 32 | 2048);
}

}  // namespace

// ClrDefaults must run first, while the shadow still holds the reset state; the later steps change
// it. The load comes last, so bank 1 receives the final state of each step.
void ColourProcessing() {
  auto* shadow = new CIspHWRegConfigQ8("ClrShadow", nullptr, 1, 0);
  CIspHWRegConfigQ8& s = *shadow;
  auto* clr = new CISPCLRProcDrvQ8("Ch0ClrProcDrv", nullptr, shadow);
  Check("clr: GOC1 and GOC2 made", clr->GOC1() != nullptr && clr->GOC2() != nullptr, 1);
  ClrDefaults(s);
  ClrBits(s, *clr);
  ClrStages(s, *clr);
  ClrToneMapping(s, *clr);
  ClrHistograms(s, *clr);
  ClrTables(s, *clr);
  ClrSharpening(s, *clr);
  ClrContrast(s, *clr);
  ClrConstants(s, *clr);
  LoadIntoBank1(s, {0x22, 0x23});
  // The scenario searches the log for this exact text.
  CLogger::Print("colour processing loaded\n");
  // The driver was given a pointer to the shadow, so it is deleted first.
  delete clr;
  delete shadow;
}

}  // namespace block_driver_test
