// The statistics block driver on both pipes: the second pipe's defaults at its own base, the
// window and block settings, the focus engine, and the results read back from bank 1, where this
// job stores them first. Expected words are worked out by hand from the block's layout.
#include <cstring>

#include "base/bits.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/tests/block_driver_checks.h"
#include "q6isp/tests/block_driver_jobs.h"

namespace block_driver_test {
namespace {

// A pipe's register is its base plus an offset that both pipes share, so pipe 1's copy of a pipe 0
// register lies 0x1'0000 higher: AE window 1's word is 0x24418 on pipe 0 and 0x34418 on pipe 1.
constexpr uint32_t kPipe0 = 0x2'0000, kPipe1 = 0x3'0000;
uint32_t curve[257];

/// What pipe 1's Reset must leave alone: the words 0x2C498-0x2C830, in pipe 0's statistics section,
/// where its list once went.
uint64_t BelowPipe1(CIspHWRegConfigQ8& s) {
  // The two words at the ends of the range stand for all of it. The cast widens the first word
  // before the shift, so both fit one value for Check.
  return uint64_t{s.ReadRegValue(0x2C498)} << 32 | s.ReadRegValue(0x2C830);
}

// Reads the shadow and writes nothing. It has to run straight after the drivers are built, because
// Blocks and the later steps overwrite several of these words, 0x2023C and 0x24180 among them.
void Defaults(CIspHWRegConfigQ8& s) {
  Check("stats: pipe 0 defaults", uint64_t{s.ReadRegValue(0x20498)} << 32 | s.ReadRegValue(0x20804),
        uint64_t{0x8000'0300} << 32 | 0x19B);
  Check("stats: pipe 0 matrices", uint64_t{s.ReadRegValue(0x205BC)} << 32 | s.ReadRegValue(0x20654),
        uint64_t{0xECCC} << 32 | 0x1334);
  Check("stats: pipe 0 curves", uint64_t{s.ReadRegValue(0x2057C)} << 32 | s.ReadRegValue(0x206A0),
        uint64_t{0xFC99} << 32 | 0x7);
  Check("stats: pipe 1 defaults at its base",
        uint64_t{s.ReadRegValue(0x30498)} << 32 | s.ReadRegValue(0x307EC),
        uint64_t{0x8000'0300} << 32 | 0xFF9C);
  Check("stats: pipe 1 tail", uint64_t{s.ReadRegValue(0x30658)} << 32 | s.ReadRegValue(0x306B0),
        uint64_t{0x1'0000} << 32 | 7);
  // 0xFFFF'FFFF is the answer for an offset that lies in no section; LoadIntoBank1 is later given
  // the section found from this same offset.
  Check("stats: pipe 1's front block lies in a segment",
        s.GetSectionIdFromOffset(0x30498) != 0xFFFF'FFFF, 1);
  // Three enable bits share one value, so a failure names its register: 5 would mean that bit 0 of
  // 0x2470C is clear.
  Check("stats: reset enables",
        (s.ReadRegValue(0x24484) & 1) << 2 | (s.ReadRegValue(0x2470C) & 1) << 1 |
            (s.ReadRegValue(0x24180) & 1),
        7);
  // The sense is inverted: the bit reads 1 while lens shading is off.
  Check("stats: lens shading off", s.ReadRegValue(0x20A30) & 1, 1);
}

void Blocks(CIspHWRegConfigQ8& s, CISPFEStatsDrvQ8& fe) {
  // The seed sets the top four bits of each half, to show that the setter replaces its fields and
  // keeps the bits around them. 64 lands in the upper half as 0x40, and 4 is raised to 8 in the
  // lower half.
  s.WriteRegValue(0x24480, 0xF000'F000);
  fe.TileIntervalSet(64, 4);
  Check("stats: tile interval at least 8", s.ReadRegValue(0x24480), 0xF040'F008);
  fe.DecimationConfig(0, 0);
  Check("stats: no decimation", s.ReadRegValue(0x2023C) & 7, 1);
  fe.DecimationConfig(1, 1);
  Check("stats: both decimations", s.ReadRegValue(0x2023C) & 7, 6);
  // The arguments are the window, its left and top, then its right and bottom ends, not a size.
  // Each is rounded down to a multiple of 4: 3, 5, 1027 and 771 become 0, 4, 1024 and 768. The
  // registers hold y in the upper half and x in the lower.
  fe.AWBAEWindowCongfig(0, 3, 5, 1027, 771);
  Check("stats: AE window rounded down",
        uint64_t{s.ReadRegValue(0x24434)} << 32 | s.ReadRegValue(0x24454),
        uint64_t{0x0004'0000} << 32 | 0x0300'0400);
  fe.ColorHistogramConfig(4);
  Check("stats: colour 4 selects", s.ReadRegValue(0x24180) >> 8 & 1, 1);
  fe.ColorHistogramConfig(3);
  Check("stats: another colour clears", s.ReadRegValue(0x24180) >> 8 & 1, 0);
  // The norm matches 2^34 divided by the product of the factors, kept in 32 bits: 4 x 4 gives
  // 2^30, and 2 x 2 gives 2^32, which wraps to 0. Factors 5 and 3 count as 4 and 2, hence 2^34 / 8
  // = 0x8000'0000.
  fe.ThumbnailDownsampleFactorSet(4, 4);
  Check("stats: thumbnail norm of 4 x 4", s.ReadRegValue(0x266D8), 0x4000'0000);
  fe.ThumbnailDownsampleFactorSet(2, 2);
  Check("stats: thumbnail norm of 2 x 2", s.ReadRegValue(0x266D8), 0);
  fe.ThumbnailDownsampleFactorSet(5, 3);
  Check("stats: thumbnail norm of 4 x 2", s.ReadRegValue(0x266D8), 0x8000'0000);
  // The rectangle starts with four distinct values, so that a getter which leaves it alone can be
  // told from one that clears it.
  sBTRect r{.x = 1, .y = 2, .width = 3, .height = 4};
  fe.RegionGet(6, &r);
  Check("stats: component 6 leaves the rectangle", Rect(r), Rect(1, 2, 3, 4));
  // The ends are rounded before the size is taken: 7 and 1003 become 4 and 1000, so the width is
  // 996; 9 and 505 become 8 and 504, so the height is 496.
  fe.TileRegisonSet(7, 9, 1003, 505);
  fe.RegionGet(7, &r);
  Check("stats: tile region", Rect(r), Rect(4, 8, 996, 496));
  // These words hold start and end, y above x, while RegionGet answers with a size: 0x220 - 0x20 =
  // 0x200 wide and 0x110 - 0x10 = 0x100 high.
  s.WriteRegValue(0x20A3C, 0x0010'0020);
  s.WriteRegValue(0x20A40, 0x0110'0220);
  fe.RegionGet(8, &r);
  Check("stats: the front block's region", Rect(r), Rect(0x20, 0x10, 0x200, 0x100));

  // Arguments wider than their fields are cut. 0x1'2345 keeps its low 16 bits and the next
  // argument, 2, goes above them, giving 0x2'2345. The bound -1 is stored as 17-bit two's
  // complement, 0x1'FFFF.
  fe.PixelFilterWinConfig(1, 0x1'2345, 2, 3, 4, -1, 5, 6, 7);
  Check("stats: pixel filter windows",
        uint64_t{s.ReadRegValue(0x242A0)} << 32 | s.ReadRegValue(0x242C0),
        uint64_t{0x0002'2345} << 32 | 0x0004'0003);
  Check("stats: pixel filter low bound", s.ReadRegValue(0x242E0), 0x1'FFFF);
  // The setter stores the scale with all 18 bits given here, but the getter returns 17 of them, so
  // 0x3'FFFF comes back as 0x1'FFFF.
  fe.HistogramScaleOffsetSet(2, 0x3'FFFF, 0xABCD);
  uint32_t scale = 0;
  uint16_t offset = 0;
  fe.HistogramScaleOffsetGet(2, &scale, &offset);
  Check("stats: histogram scale word", s.ReadRegValue(0x24724), 0x3'FFFF);
  Check("stats: histogram scale and offset back", uint64_t{scale} << 16 | offset,
        uint64_t{0x1'FFFF} << 16 | 0xABCD);
  // Settling first drops the marks of the writes above, so the range found next is the getter's
  // own. Equal ends mean that it covers a single word.
  Settle(s);
  eFEStatsColor colour = 0;
  fe.HistogramConfigGet(&colour);
  Check("stats: the histogram getter marks its word", DirtyRange(s),
        uint64_t{0x2470C} << 32 | 0x2470C);

  int o[6][3];
  // The values run from -9 to 8 without a repeat, so a swapped index shows up and both signs are
  // covered.
  for (int k = 0; k < 6; ++k) {
    for (int c = 0; c < 3; ++c) o[k][c] = 3 * k + c - 9;
  }
  fe.AWBAEStatsDBOffsetSet(o);
  int back[6][3];
  fe.AWBAEStatsDBOffsetGet(back);
  Check("stats: double-buffer offset -9", s.ReadRegValue(0x24384), 0xFFF7);
  // The getter does not restore the sign: -9 is stored as 0xFFF7 and comes back in the int as
  // 65,527.
  Check("stats: offsets back zero-extended", static_cast<uint32_t>(back[0][0]), 0xFFF7);
  Check("stats: the last offset", s.ReadRegValue(0x243C8), 8);
}

void Matrices(CIspHWRegConfigQ8& s, CISPFEStatsDrvQ8& fe) {
  q6isp::sFEStatCSCConfig csc{};
  // CSCSet adds 7483 to each post-offset, so 0, 10 and -10 are stored as 7483, 7493 and 7473. The
  // pre-offset 0xE2C5 is -7483 in 16 bits.
  csc.offset[1] = 10;
  csc.offset[2] = -10;
  csc.pair[0] = 0x1234;
  csc.pair[1] = 0x5678;
  csc.flag = 1;
  csc.csc[0] = -2;
  // Bit 0 is seeded to show that CSCSet clears it while it puts the flag in bit 8.
  s.WriteRegValue(0x240C8, 0x1);
  fe.CSCSet(&csc);
  Check("stats: CSC post-offsets",
        uint64_t{s.ReadRegValue(0x240FC)} << 32 | s.ReadRegValue(0x24100) << 16 |
            s.ReadRegValue(0x24104),
        uint64_t{7483} << 32 | 7493 << 16 | 7473);
  Check("stats: CSC pre-offset", s.ReadRegValue(0x240F0), 0xE2C5);
  Check("stats: CSC pair at byte 54", s.ReadRegValue(0x24120), 0x5678'1234);
  Check("stats: CSC flag", s.ReadRegValue(0x240C8), 0x100);
  Check("stats: CSC tap", s.ReadRegValue(0x240CC), 0xFFFE);
  q6isp::sFEStatCSCConfig back{};
  fe.CSCGet(&back);
  // CSCGet returns the stored words without taking the 7483 off again. A record read back and
  // passed to CSCSet would therefore be centred twice.
  Check("stats: CSC offsets back with the centring",
        uint64_t{uint16_t(back.offset[0])} << 32 | uint16_t(back.offset[2]),
        uint64_t{7483} << 32 | 7473);
  // The flag is folded into bit 31, which turns the leading 5 of 0x5678'1234 into 0xD.
  Check("stats: CSC record back", uint32_t{back.pair[1]} << 16 | back.pair[0] | back.flag << 31,
        0xD678'1234);

  q6isp::sFEStatColorHistConfig hist{};
  for (unsigned k = 0; k < 15; ++k) hist.lumaThreshold[k] = static_cast<uint16_t>(100 + k);
  // Selections 16 to 31 do not fit the four bits that are kept, so the last one, 31, reads back as
  // 15. The two scales below likewise exceed their 17 bits: 0x2'0001 becomes 1.
  for (unsigned k = 0; k < 16; ++k) hist.binSelect[k] = static_cast<uint8_t>(k + 16);
  hist.range = 0x1111;
  hist.scaleA = 0x3'FFFF;
  hist.rangeB = 0x2222;
  hist.scaleB = 0x2'0001;
  fe.SetColorHistConfig(&hist);
  Check("stats: colour histogram words",
        uint64_t{s.ReadRegValue(0x24190)} << 48 | uint64_t{s.ReadRegValue(0x241DC)} << 32 |
            s.ReadRegValue(0x24218),
        uint64_t{100} << 48 | uint64_t{3} << 32 | 0x1'FFFF);
  Check("stats: colour histogram zoom",
        uint64_t{s.ReadRegValue(0x2421C)} << 32 | s.ReadRegValue(0x24220),
        uint64_t{0x2222} << 32 | 1);
  q6isp::sFEStatColorHistConfig histBack{};
  fe.GetColorHistConfig(&histBack);
  Check("stats: colour histogram back",
        uint64_t{histBack.lumaThreshold[14]} << 32 | histBack.binSelect[15] << 24 | histBack.scaleB,
        uint64_t{114} << 32 | 15u << 24 | 1);

  // The curves take all 257 entries, from entry 0 whatever the first entry asked for.
  static uint32_t slin[257];
  for (uint32_t i = 0; i < 257; ++i) slin[i] = 0x100 + i;
  // The final false would ask AFLutMemAccess for a read, but here the curve is written all the
  // same. Starting at entry 9 would have left 0x100 out of table[0].
  fe.SLinMemAccess(3, slin, 9, 257, false);
  static uint32_t table[257];
  // The last argument of AccessTable gives the direction: 0 copies the table out, 1 stores into
  // it.
  s.AccessTable(0, table, 257, 0, 0, 0);
  Check("stats: SLin is always written, from entry 0", uint64_t{table[0]} << 32 | table[256],
        uint64_t{0x100} << 32 | 0x200);
  static uint16_t gamma[257];
  for (uint32_t i = 0; i < 257; ++i) gamma[i] = static_cast<uint16_t>(16 * i);
  // All four low bits are set beforehand, so 0xE proves that loading the curve clears bit 0 and
  // leaves the others.
  s.WriteRegValue(0x240A4, 0xF);
  fe.SetCSCGamma(gamma, 257);
  s.AccessTable(5, table, 257, 0, 0, 0);
  Check("stats: CSC gamma curve", uint64_t{table[1]} << 32 | table[256], uint64_t{16} << 32 | 4096);
  Check("stats: CSC gamma load clears bit 0", s.ReadRegValue(0x240A4), 0xE);
}

/// Results come from the read-back configuration, here a shadow that holds them, whole; writes go
/// to the driver's own shadow.
void ResultTables(CIspHWRegConfigQ8& s, CISPFEStatsDrvQ8& fe) {
  static uint32_t values[4096], read[4096];
  auto* results = new CIspHWRegConfigQ8("StatsResults", nullptr, 1, 0);
  // Each value carries its own index below the 0xC tag, so a shifted or shortened copy shows in
  // the entry that is checked.
  for (uint32_t i = 0; i < 4096; ++i) values[i] = 0xC000'0000 | i;
  results->AccessTable(6, values, 4096, 0, 0, 1);
  results->AccessTable(9, values, 768, 0, 0, 1);
  results->AccessTable(8, values, 257, 0, 0, 1);
  // Table reads through the driver come from this object from here on, while table writes still go
  // to the shadow given to its constructor.
  fe.SetReadRegConfig(results);
  // The first bin asked for, 100, is ignored. Honouring it with a count of 4096 would run past the
  // end of the table.
  fe.ColorHistMemAccess(read, 100, 4096, false);
  Check("results: colour histogram, 4096 bins from bin 0", uint64_t{read[0]} << 32 | read[4095],
        uint64_t{0xC000'0000} << 32 | 0xC000'0FFF);
  fe.ComponentHistMemAccess(read, 5, 768, false);
  Check("results: component histograms, 768 bins", read[767], 0xC000'02FF);
  fe.AFLutMemAccess(read, 1, 257, false);
  Check("results: AF look-up table read back", read[256], 0xC000'0100);
  // New values, 3 * i, tell the write from the earlier contents: entry 256 becomes 768 in the
  // shadow and stays 0xC000'0100 in the read-back.
  for (uint32_t i = 0; i < 257; ++i) values[i] = 3 * i;
  fe.AFLutMemAccess(values, 0, 257, true);
  s.AccessTable(8, read, 257, 0, 0, 0);
  Check("results: an AF look-up write goes to the shadow", read[256], 768);
  results->AccessTable(8, read, 257, 0, 0, 0);
  Check("results: and not to the read-back", read[256], 0xC000'0100);
  // The driver must be pointed back at bank 1 before the object is deleted, or it would keep a
  // pointer to freed memory.
  fe.SetReadRegConfig(CIspHWRegConfig::pHWBank[1]);
  delete results;
}

void FocusEngine(CIspHWRegConfigQ8& s, CISPFEStatsDrvQ8& fe) {
  // The negative first tap shows the sign handling: it is held as 0xFFFE in a 16-bit field and
  // must come back as -2.
  const short taps[8] = {-2, 1, 2, 3, 4, 5, 6, 7};
  fe.SetAFYBPHorizCoeff(1, 3, taps);
  Check("af: BayerY filter 3 taps",
        uint64_t{s.ReadRegValue(0x2464C)} << 32 | s.ReadRegValue(0x24668),
        uint64_t{0xFFFE} << 32 | 7);
  short tapsBack[8] = {};
  fe.GetAFYBPHorizCoeff(1, 3, tapsBack);
  Check("af: a tap -2 reads back", static_cast<uint16_t>(tapsBack[0]), 0xFFFE);
  // The shadow is settled after the valid writes, so that Clean answers for the four calls below
  // alone. Three name a filter that does not exist, and the last has an empty window mask.
  Settle(s);
  fe.SetAFYBPHorizCoeff(0, 2, taps);
  fe.AFHIIRCoeffSet(1, 1, taps);
  fe.AFbayerYBPThdSet(4, 99);
  fe.AFHorzFiltSumModeSet(0, true, true, true, true);
  Check("af: filters that do not exist write nothing", Clean(s), 1);
  // The vertical filter uses the first three of the eight taps, one to a word: -2, 1 and 2.
  fe.SetAFYBPVertCoeff(0, 1, taps);
  Check("af: CamY filter 1 vertical taps",
        uint64_t{s.ReadRegValue(0x246C8)} << 32 | s.ReadRegValue(0x246D0),
        uint64_t{0xFFFE} << 32 | 2);
  // Each mask bit picks a window, whose word is at 0x24490 + 4 * window: window 15 is at 0x244CC.
  // The first flag goes to bit 0, so true, false, true, true gives 0xD, and window 1 stays 0.
  fe.AFHorzFiltSumModeSet(0x8001, true, false, true, true);
  Check("af: sum modes of windows 0 and 15 only",
        (s.ReadRegValue(0x24490) & 0xF) << 8 | (s.ReadRegValue(0x24494) & 0xF) << 4 |
            (s.ReadRegValue(0x244CC) & 0xF),
        0xD0D);
  // The order matters: enabling a window sets bit 31 of its word and clears the count bits 26 to
  // 30, so counting has to be switched on again after a window is enabled. Header relies on this
  // state for its count mask.
  fe.AFCountValidPixEnableSet(true);
  fe.AFCountCamYValidPixEnableSet(true);
  fe.AFCongfig(2, true);
  Check("af: enabling a window clears its count bits", s.ReadRegValue(0x24498) >> 26, 0x20);
  // The middle argument goes to two registers, the first and the last of the four, which therefore
  // both read 2.
  fe.AFHorzClipThresSet(1, 2, 3);
  Check("af: horizontal clips",
        uint64_t{s.ReadRegValue(0x2480C)} << 48 | uint64_t{s.ReadRegValue(0x24810)} << 32 |
            s.ReadRegValue(0x24814) << 16 | s.ReadRegValue(0x24818),
        uint64_t{2} << 48 | uint64_t{1} << 32 | 3 << 16 | 2);
  fe.AFTileOutSelectSet(3);
  Check("af: tile selection 3", s.ReadRegValue(0x24864), 0);
  fe.AFTileOutSelectSet(1);
  Check("af: tile selection 1", s.ReadRegValue(0x24864), 0x4'53F0);
  fe.AFTileIntegralModeSet(2, true);
  Check("af: integral mode 2", s.ReadRegValue(0x24868), 0x4'50F0);
  // With the switch off the mode number has no effect and the whole word is cleared.
  fe.AFTileIntegralModeSet(2, false);
  Check("af: integral mode off", s.ReadRegValue(0x24868), 0);
  fe.AFThdModeSet(1, 1, 0, 1, 1, 1);
  Check("af: threshold modes", s.ReadRegValue(0x2455C), 0x59);
  fe.AFTileConfigBayerYSumModeSet(true, false, true, false, false, true);
  Check("af: tile BayerY sum modes", s.ReadRegValue(0x24854), 0x1900);
  fe.AFLutEnable(true);
  Check("af: LUT enable clears the bypass", s.ReadRegValue(0x24568) & 1, 0);
}

// Results: bank 1 holds the value 0xA000'0000 + offset at each result register this job reads.
uint32_t Result(uint32_t offset) { return 0xA000'0000 | offset; }
// Must run before the driver reads. Each stored word names its own register, 0xA002'4A20 for
// 0x24A20, so a value fetched from the wrong place gives away where it came from.
void StoreResults(std::initializer_list<uint32_t> offsets) {
  for (uint32_t offset : offsets)
    CIspHWRegConfig::pHWBank[1]->WriteRegValue(offset, Result(offset));
}

void ReadBack(CISPFEStatsDrvQ8& fe) {
  // AE/AWB window 2: groups of four words at 0x4A00, 0x4A80, 0x4B00, 0x4B80, 0x4D80, 0x4E00.
  constexpr uint32_t kGroups[] = {0x24A20, 0x24AA0, 0x24B20, 0x24BA0, 0x24DA0, 0x24E20};
  // A window has 16 bytes in each group, so window 2 starts 0x20 into it. Six groups of four words
  // fill the element in order: word 13 is group 3, word 1, at 0x24BA0 + 4.
  for (uint32_t group : kGroups) StoreResults({group, group + 4, group + 8, group + 12});
  fe.SetReadRegConfig(CIspHWRegConfig::pHWBank[1]);
  q6isp::_AEAWB_Stat_Elem ae{};
  fe.AWBAEStatsGet(&ae, 2);
  Check("readback: AE element 0", ae.word[0], Result(0x24A20));
  Check("readback: AE element 13", ae.word[13], Result(0x24BA4));
  Check("readback: AE element 23", ae.word[23], Result(0x24E2C));

  // AF window 15.
  StoreResults({0x250F0, 0x252F0, 0x250FC, 0x25FE0, 0x261E0, 0x25FEC, 0x25C3C, 0x25C7C, 0x25CBC,
                0x25CFC, 0x25FF0, 0x25FF4, 0x261F4, 0x26278, 0x2627C, 0x262F8, 0x262FC, 0x255E0,
                0x255F4, 0x257F4, 0x259E0, 0x25BE0, 0x259F4, 0x265E0, 0x265F4});
  q6isp::_AF_Stat_Elem_Q8 af{};
  // AFStatsGet writes just the low half of a peak. The pattern in the high half must survive, so a
  // caller has to clear the element before reading a peak as 64 bits.
  for (auto& peak : af.peak) peak = 0xDEAD'BEEF'0000'0000;
  fe.AFStatsGet(&af, 15);
  // A sum is split over two registers 0x200 apart, the low word at the lower offset; Join32 takes
  // the high word first.
  Check("readback: AF sum 0", af.sum[0], base::Join32(Result(0x252F0), Result(0x250F0)));
  Check("readback: AF second sum 0", af.sum2[0], base::Join32(Result(0x261E0), Result(0x25FE0)));
  Check("readback: AF count 1", af.count[1], Result(0x25C7C));
  Check("readback: AF third sum 1", af.sum3[1], base::Join32(Result(0x261F4), Result(0x25FF4)));
  Check("readback: AF peak 3 keeps its high word", af.peak[3],
        base::Join32(0xDEAD'BEEF, Result(0x262FC)));
  Check("readback: AF band sum 5", af.bandSum[5], base::Join32(Result(0x257F4), Result(0x255F4)));
  Check("readback: AF band sum 2 of 0", af.bandSum2[0],
        base::Join32(Result(0x25BE0), Result(0x259E0)));
  Check("readback: AF band count 5", af.bandCount[5], Result(0x265F4));
  // The short element takes the low words without their high halves. Its counts also skip a
  // register: word 9 comes from 0x25CBC, where the full element's count 1 comes from 0x25C7C.
  q6isp::_AF_Stat_Elem_8Bit_Q8 af8{};
  fe.AFStatsGet_8Bit(&af8, 15);
  constexpr struct {
    unsigned word;
    uint32_t offset;
  } kShort[] = {{0, 0x250F0},  {3, 0x250FC},  {4, 0x25FE0},  {7, 0x25FEC},  {8, 0x25C3C},
                {9, 0x25CBC},  {10, 0x25FF0}, {11, 0x25FF4}, {12, 0x26278}, {15, 0x262FC},
                {16, 0x255E0}, {22, 0x259E0}, {27, 0x259F4}, {28, 0x265E0}, {33, 0x265F4}};
  unsigned right = 0;
  // Counts the matching rows, so one check covers the table and a failure tells how many rows are
  // right.
  for (const auto& row : kShort) right += af8.word[row.word] == Result(row.offset);
  Check("readback: the short AF element", right, std::size(kShort));
}

// Sets up windows that are on, off and empty, then checks the header that the driver derives from
// them. It builds on what FocusEngine left on pipe 0, notably the count bits.
void Header(CIspHWRegConfigQ8& s, CISPFEStatsDrvQ8& fe) {
  fe.AWBAEWindowCongfig(0, 0, 0, 1920, 1080);
  fe.AWBAEWindowCongfig(1, 960, 540, 1920, 1080);
  fe.AWBAEWindowCongfig(2, 0, 0, 64, 64);
  // The window starts where it ends, so it has no area; it is enabled below to show that on and
  // empty are reported separately.
  fe.AWBAEWindowCongfig(3, 100, 100, 100, 100);
  fe.AWBAECongfig(0, true);
  fe.AWBAECongfig(1, true);
  fe.AWBAECongfig(3, true);
  // Bit 30 of window 1's word is set by hand and the other bits are kept. It comes back as bit 1
  // of the flag mask, 0x2.
  s.WriteRegValue(0x24418, s.ReadRegValue(0x24418) | 1u << 30);
  fe.AFWindowCongfig(0, 100, 50, 612, 306);
  fe.AFWindowCongfig(3, 0, 0, 64, 64);
  fe.AFCongfig(0, true);
  fe.AFSumEnableSet(true);
  fe.TileRegisonSet(0, 0, 1000, 500);
  // The first interval is vertical and the second horizontal. A width of 1000 at 64 gives 16
  // tiles, the last one partial since 15 * 64 = 960; a vertical interval of 0 gives 0 tiles
  // instead of a division by zero.
  fe.TileIntervalSet(0, 64);
  fe.LumaRowSumRegionSet(0, 4, 800, 604);
  fe.LumaColSumEnable(true);
  static q6isp::_FE_3A_Stats_Q8 h;
  // Filled with ones so that a field which StatsHdrGet fails to write cannot pass for a zero.
  std::memset(&h, 0xFF, sizeof(h));
  fe.StatsHdrGet(&h);
  Check("header: AE window 0 size", h.aeWindowSize[0], 0x0780'0438);
  Check("header: AE window 1 size", h.aeWindowSize[1], 0x03C0'021C);
  Check("header: second copy", h.awbWindowSize[1], 0x03C0'021C);
  // Window 2 was given 64 x 64 but never enabled, so its size must read 0 as well as its enable.
  Check("header: an off window has no size", h.aeWindowSize[2] << 8 | h.aeWindowEnable[2], 0);
  Check("header: an empty window is on, without size",
        uint64_t{h.aeWindowSize[3]} << 8 | h.aeWindowEnable[3], 1);
  Check("header: enables and present",
        h.aeWindowEnable[0] << 16 | h.awbWindowEnable[1] << 8 | h.aePresent, 0x1'0101);
  Check("header: flag mask", h.aeExtendedMask, 0x2);
  Check("header: AF window 0", h.afWindowSize[0], 0x0200'0100);
  Check("header: AF window 0 start", h.afWindowX[0] << 16 | h.afWindowY[0], 100u << 16 | 50);
  Check("header: an off AF window", uint64_t{h.afWindowSize[3]} << 16 | h.afWindowX[3], 0);
  // Every window counts valid pixels but windows 0 and 2, whose enabling cleared the bits.
  Check("header: AF masks", uint64_t{h.afSumMask} << 32 | h.afSecondSumMask << 16 | h.afCountMask,
        uint64_t{0xFFFF} << 32 | 0xFFFA);
  Check("header: AF present", h.afPresent, 1);
  Check("header: cleared fields", uint64_t{h.zero176} | h.hist1Enable | h.zero184, 0);
  Check("header: tiles",
        uint64_t{h.tileRegionWidth} << 48 | uint64_t{h.tileRegionHeight} << 32 | h.numTilesX << 16 |
            h.numTilesY,
        uint64_t{1000} << 48 | uint64_t{500} << 32 | 16 << 16 | 0);
  Check("header: row sums",
        uint64_t{h.lumaRowSumEnable} << 48 | uint64_t{h.lumaRows} << 32 |
            h.lumaColumnSumEnable << 16 | h.lumaColumns,
        uint64_t{1} << 48 | uint64_t{600} << 32 | 1 << 16 | 800);
  Check("header: histograms", h.colorHistEnable << 8 | h.hist0Enable << 4 | h.hist0BEnable, 0x110);
  fe.AFCongfig(0, false);
  fe.StatsAFHdrUpdate(&h);
  // The update refreshes the window sizes and leaves afPresent as StatsHdrGet set it: switching
  // window 0 off takes its size from 0x0200'0100 to 0 while the flag stays 1.
  Check("header: an AF update keeps the present flag", h.afPresent, 1);
  Check("header: the AF update resizes", h.afWindowSize[0], 0);
}

/// A pipe whose only enabled window is empty: nothing is present, and no interval gives no tiles.
void EmptyHeader(CISPFEStatsDrvQ8& fe) {
  // Run on pipe 1, because pipe 0 has windows with an area by now. AE window 1, which
  // FrontEndStatistics enabled here without giving it a region, must leave aePresent at 0 too.
  fe.AFWindowCongfig(0, 10, 10, 10, 10);
  fe.AFCongfig(0, true);
  fe.TileRegisonSet(0, 0, 640, 480);
  static q6isp::_FE_3A_Stats_Q8 h;
  std::memset(&h, 0xFF, sizeof(h));
  fe.StatsHdrGet(&h);
  Check("header: an empty window is not present",
        uint64_t{h.afWindowEnable[0]} << 24 | h.afPresent << 16 | h.aePresent << 8 | h.awbPresent,
        uint64_t{1} << 24);
  Check("header: no interval, no tiles", uint64_t{h.numTilesX} << 16 | h.numTilesY, 0);
}

}  // namespace

// Both drivers share one shadow and the steps build on each other's register state, so their order
// is part of the job: Defaults comes before any setter, and FocusEngine before Header.
void FrontEndStatistics() {
  auto* shadow = new CIspHWRegConfigQ8("StatsShadow", nullptr, 1, 0);
  CIspHWRegConfigQ8& s = *shadow;
  auto* pipe0 = new CISPFEStatsDrvQ8("Ch0FEStatsProcDrv", nullptr, shadow, kPipe0);
  // Each marker is its own offset. They are written between the two constructors, so that just the
  // building of pipe 1 can disturb them before they are checked.
  s.WriteRegValue(0x2C498, 0x2C498);
  s.WriteRegValue(0x2C830, 0x2C830);
  auto* pipe1 = new CISPFEStatsDrvQ8("Ch0FEStatsProcDrv", nullptr, shadow, kPipe1);
  Check("stats: pipe 1 leaves pipe 0's section", BelowPipe1(s), uint64_t{0x2C498} << 32 | 0x2C830);
  Check("stats: stage drivers",
        pipe0->BLCDrvGet() != nullptr && pipe0->LSCDrvGet() != nullptr &&
            pipe0->PDPDrvGet() != nullptr && pipe1->AFIBLCDrvGet() != nullptr,
        1);
  Defaults(s);
  Blocks(s, *pipe0);
  Matrices(s, *pipe0);
  FocusEngine(s, *pipe0);
  pipe1->AWBAECongfig(1, true);
  // Bit 31 is the enable of window 1. This has to come before Header, which enables the same
  // window on pipe 0 and would turn the expected 2 into 3.
  Check("stats: pipe 1 at its base",
        (s.ReadRegValue(0x34418) >> 31) << 1 | s.ReadRegValue(0x24418) >> 31, 2);
  ReadBack(*pipe0);
  ResultTables(s, *pipe0);
  // These values start at 0x200, apart from the 0x100 of the curve that Matrices loaded through
  // pipe 0.
  for (uint32_t i = 0; i < 257; ++i) curve[i] = 0x200 + i;
  pipe1->SLinMemAccess(0, curve, 0, 257, true);
  Header(s, *pipe0);
  EmptyHeader(*pipe1);
  // The sections are looked up from an offset inside each: the front block and the statistics
  // block of either pipe. This runs last, so that bank 1 gets the final state of the shadow.
  LoadIntoBank1(s, {s.GetSectionIdFromOffset(0x20498), s.GetSectionIdFromOffset(0x30498),
                    s.GetSectionIdFromOffset(0x24000), s.GetSectionIdFromOffset(0x34000)});
  CLogger::Print("statistics loaded\n");
  // The drivers are deleted before the shadow they were built on.
  delete pipe1;
  delete pipe0;
  delete shadow;
}

}  // namespace block_driver_test
