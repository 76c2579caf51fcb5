// The IMX353 family's register sets against the chips' own numbers: each mode list programs the
// timing of its mode record (frame length, 0x015A as twice the line length, a PLL that gives the
// pixel clock, the window, the output size, SIFR), the sets have the sizes and shapes the chips'
// tools give them (common list last, shared lists where the modes share them), and the patch and
// fab lists write their registers in order. The expected numbers are the mode tables' own, typed
// here from them.
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX353/imx353_tables.h"
#include "q6isp/drivers/SENSOR/IMX356/imx356_tables.h"
#include "q6isp/drivers/SENSOR/IMX356A/imx356a_tables.h"

namespace {

using Registers = std::map<uint16_t, uint8_t>;

// Flattens a list of register and value pairs into the state the chip ends with: a register
// written twice keeps its last value, as it would on the bus. `count` counts pairs, so the flat
// array holds 2 * count words.
Registers Parse(const sSensorRegCfgSet& set) {
  Registers out;
  for (uint64_t i = 0; i < set.count; ++i) {
    out[set.pairs[2 * i]] = static_cast<uint8_t>(set.pairs[2 * i + 1]);
  }
  return out;
}

// Joins consecutive registers with the high byte first: 0x00, 0x0C, 0x7E at 0x0155 give 3198. `at`
// throws for a register the list doesn't write, so a missing register fails the test instead of
// reading as zero.
uint32_t Word(const Registers& r, uint16_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | r.at(static_cast<uint16_t>(reg + i));
  return value;
}

/// The pixel clock of the PLL words over the rig's 24 MHz input.
uint64_t PixelClock(const Registers& r) {
  // Evaluated left to right in 64 bits, with the input divider first. A divider of 4, a multiplier
  // of 660 and an output divider of 5 would give 6 MHz, 3960 MHz and then 792'000'000.
  return uint64_t{24'000'000} / Word(r, 0x0305, 1) * Word(r, 0x0306, 2) / Word(r, 0x0301, 1);
}

// The expected timing of one mode. `lineLength` is in pixel clocks, `clock` in Hz, and `yStart`
// and `yEnd` are both inside the window. With `sifr` set, `height` and `frameLength` are twice
// what registers 0x017A and 0x018D take.
struct Mode {
  uint32_t width, height, lineLength, frameLength, clock, yStart, yEnd;
  bool sifr;
};

// Checks a mode list by itself, without the common list, so every register read here must be
// written by the mode's own list. For the IMX353's mode 9 that means 0x017A holds 3024 (6048 / 2)
// and 0x018D holds 3198 (6396 / 2).
void ExpectMode(const sSensorRegCfgSet& set, const Mode& m, const char* what, int mode) {
  SCOPED_TRACE(testing::Message() << what << " mode " << mode);
  const Registers r = Parse(set);
  EXPECT_EQ(Word(r, 0x0155, 3), m.frameLength);
  EXPECT_EQ(Word(r, 0x015A, 2), 2 * m.lineLength);
  EXPECT_EQ(PixelClock(r), m.clock);
  EXPECT_EQ(Word(r, 0x0160, 2), m.yStart);
  EXPECT_EQ(Word(r, 0x0162, 2), m.yEnd);
  EXPECT_EQ(Word(r, 0x0178, 2), m.width);
  EXPECT_EQ(Word(r, 0x017A, 2), m.sifr ? m.height / 2 : m.height);
  EXPECT_EQ(Word(r, 0x0111, 1), m.sifr ? 1u : 0u);
  if (m.sifr) EXPECT_EQ(Word(r, 0x018D, 3), m.frameLength / 2);
}

void ExpectCommon(const sSensorRegCfgSet& set, uint64_t pairs) {
  EXPECT_EQ(set.count, pairs);
  const Registers r = Parse(set);
  // Taken from the raw array because the parsed map is sorted by register and has lost the order
  // of the writes.
  EXPECT_EQ(set.pairs[0], 0x3000) << "the access sequence opens the list";
  EXPECT_EQ(Word(r, 0x0511, 1), 0x83u);
  EXPECT_EQ(Word(r, 0x0528, 2), 0x7530u);
}

// The IMX353's table B (792 MHz, the 198 lists) and table A (801.6 MHz, the plain lists).
constexpr Mode kImx353B[10] = {
    {4224, 3024, 4128, 3198, 792'000'000, 0, 3023, false},
    {4032, 3024, 4128, 3198, 792'000'000, 0, 3023, false},
    {4224, 2376, 4128, 3198, 792'000'000, 324, 2699, false},
    {2112, 1188, 2216, 1488, 792'000'000, 320, 2703, false},
    {4224, 2376, 2592, 2544, 792'000'000, 320, 2703, false},
    {4224, 2376, 2496, 2644, 792'000'000, 320, 2703, false},
    {4032, 6048, 4128, 6396, 792'000'000, 0, 3023, false},
    {4224, 4752, 2496, 5288, 792'000'000, 320, 2703, false},
    {2112, 1512, 2216, 5956, 792'000'000, 0, 3023, false},
    {4224, 6048, 4128, 6396, 792'000'000, 0, 3023, true},
};
// Table A's frame lengths grow with its clock, so the frame rate stays close to table B's. In mode
// 0, 801.6 MHz / (4128 × 3236) and 792 MHz / (4128 × 3198) both come to about 60 frames per
// second.
constexpr uint32_t kImx353AFrames[10] = {3236, 3236, 3236, 1508, 2576,
                                         2676, 6472, 5352, 6028, 6396};

TEST(Imx353Lists, EveryGenerationTwoModeListProgramsItsRecord) {
  for (const auto* set : {sSensorRegCfgREY_198_Ptrs, sSensorRegCfgREN_198_Ptrs}) {
    for (int m = 0; m < 10; ++m) {
      EXPECT_EQ(set[m].count, 289u);
      ExpectMode(set[m], kImx353B[m], "RE 198", m);
    }
    ExpectCommon(set[10], 388);
  }
  for (const auto* set : {sSensorRegCfgREY_Ptrs, sSensorRegCfgREN_Ptrs}) {
    for (int m = 0; m < 10; ++m) {
      // Starts from table B's record, because widths, line lengths and windows are the same in
      // both tables; clock, frame lengths and two heights are then replaced.
      Mode a = kImx353B[m];
      a.clock = 801'600'000;
      a.frameLength = kImx353AFrames[m];
      // In the plain lists modes 6 and 7 put out a single frame height, half of table B's 6048 and
      // 4752.
      if (m == 6) a.height = 3024;
      if (m == 7) a.height = 2376;
      ExpectMode(set[m], a, "RE plain", m);
    }
  }
  for (const auto* set : {sSensorRegCfgYBY_198_Ptrs, sSensorRegCfgYBN_198_Ptrs}) {
    // The YB sets have nine modes and no SIFR mode, so their common list sits at entry 9 instead
    // of 10.
    for (int m = 0; m < 9; ++m) ExpectMode(set[m], kImx353B[m], "YB 198", m);
    ExpectCommon(set[9], 388);
  }
}

TEST(Imx353Lists, GenerationOneListsHaveTheirShapes) {
  for (int m = 0; m < 8; ++m) EXPECT_EQ(sSensorRegCfgREPtrs[m].count, 105u) << m;
  ExpectCommon(sSensorRegCfgREPtrs[8], 549);
  for (int m = 0; m < 9; ++m) EXPECT_EQ(sSensorRegCfgYBPtrs[m].count, 105u) << m;
  // Compares addresses, not contents: both entries must point at the same array.
  EXPECT_EQ(sSensorRegCfgYBPtrs[8].pairs, sSensorRegCfgYBPtrs[3].pairs) << "YB mode 8 is mode 3";
  ExpectCommon(sSensorRegCfgYBPtrs[9], 549);
  // Table C (801.6 MHz): modes 0-2 run 4192 x 3184.
  ExpectMode(sSensorRegCfgREPtrs[0], {4224, 3024, 4192, 3184, 801'600'000, 0, 3023, false},
             "RE ES1", 0);
}

TEST(Imx353Lists, PatchesWriteTheirRegistersInOrder) {
  const std::vector<uint16_t> yb = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915, 0x44A2, 0x48DB, 0x44A6,
                                    0x4925, 0x492D, 0x44BA, 0x44C6, 0x48EB, 0x44BE, 0x44CA};
  std::vector<uint16_t> re = yb;
  re.push_back(0xD945);
  // Keeps the order and any repeated registers, which Parse would lose.
  const auto registers = [](const sSensorRegCfgSet& set) {
    std::vector<uint16_t> out;
    for (uint64_t i = 0; i < set.count; ++i) out.push_back(set.pairs[2 * i]);
    return out;
  };
  EXPECT_EQ(registers(imx353::kPatchREY), re);
  EXPECT_EQ(registers(imx353::kPatchREN), re);
  EXPECT_EQ(registers(imx353::kPatchYBY), yb);
  EXPECT_EQ(registers(imx353::kPatchYBN), yb);
  EXPECT_EQ(registers(imx353::kPatchYBPsrr), yb);
  // The fab list is the fifteen YB registers and two more, which makes the 17 pairs that the REPN,
  // REPY and REPO lists are also checked for below.
  std::vector<uint16_t> fab = yb;
  fab.push_back(0xD944);
  fab.push_back(0xD945);
  EXPECT_EQ(registers(sSensorRegCfgVUD_PSRR_Ptrs[0]), fab);
  for (const auto* list :
       {sSensorRegCfgREPN_PSRR_Ptrs, sSensorRegCfgREPY_PSRR_Ptrs, sSensorRegCfgREPO_PSRR_Ptrs}) {
    EXPECT_EQ(list[0].count, 17u);
  }
}

TEST(Imx353Tables, TheVersionWordsAndLinkFrequencies) {
  EXPECT_EQ(RE_ES2_198_VERSION_P3, 0x030402u);
  // A version word holds one byte for each part: 0x16, 0x00, 0x00 read as 22, 0, 0.
  EXPECT_EQ(YB_VERSION, 0x160000u) << "22.0.0";
  EXPECT_EQ(REPN_198_VERSION, 0x040207u);
  EXPECT_EQ(VUD_198_VERSION, 0x040500u);
  EXPECT_EQ(VUN_VERSION, 0x040703u);
  const uint16_t words[4] = {31080, 30500, 30020, 29950};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(imx353::IMX353_ALPDP_Freq.words[i], words[i]);
    EXPECT_EQ(imx356::IMX356_ALPDP_Freq.words[i], words[i]);
    EXPECT_EQ(imx356a::IMX356A_ALPDP_Freq.words[i], words[i]);
  }
  EXPECT_EQ(imx353::IMX353_ALPDP_Freq.link[1].reg, 0x052C);
  EXPECT_EQ(imx353::IMX353_ALPDP_Freq.link[1].value, 0x01) << "the IMX343's is 0x11";
}

// The IMX356's table B (the 198 lists): mode 7 the 4768-line SIFR mode, mode 9 on mode 6's list.
TEST(Imx356Lists, TheRepSetsProgramTheirRecordsAndShareModeSix) {
  constexpr Mode kB[9] = {
      {4224, 3024, 4128, 3198, 792'000'000, 0, 3023, false},
      {4032, 3024, 4128, 3198, 792'000'000, 0, 3023, false},
      {4224, 2376, 4128, 3198, 792'000'000, 324, 2699, false},
      {2112, 1188, 2216, 1488, 792'000'000, 320, 2703, false},
      {4224, 2376, 2592, 2544, 792'000'000, 320, 2703, false},
      {4224, 2376, 2496, 2644, 792'000'000, 320, 2703, false},
      {4032, 3024, 4128, 6396, 792'000'000, 0, 3023, false},
      {4224, 4768, 2496, 5288, 792'000'000, 320, 2703, true},
      {2112, 1512, 2216, 5956, 792'000'000, 0, 3023, false},
  };
  // Stops at mode 8 because entry 9 has no list of its own; the address comparison below covers
  // it.
  for (int m = 0; m < 9; ++m) {
    EXPECT_EQ(sSensorRegCfgREPN_198_Ptrs[m].count, 281u);
    ExpectMode(sSensorRegCfgREPN_198_Ptrs[m], kB[m], "REPN 198", m);
  }
  EXPECT_EQ(Word(Parse(sSensorRegCfgREPN_198_Ptrs[7]), 0x018D, 3), 2644u);
  EXPECT_EQ(sSensorRegCfgREPN_198_Ptrs[9].pairs, sSensorRegCfgREPN_198_Ptrs[6].pairs);
  ExpectCommon(sSensorRegCfgREPN_198_Ptrs[10], 409);
  ExpectCommon(sSensorRegCfgREPN_Ptrs[10], 409);
}

TEST(Imx356aLists, TheFabFamiliesHaveTheirSizesAndTheNyModeListsAreShared) {
  for (int m = 0; m < 10; ++m) {
    EXPECT_EQ(sSensorRegCfgVUN_Ptrs[m].count, 275u);
    EXPECT_EQ(sSensorRegCfgVUN_Ptrs[m].pairs, sSensorRegCfgVUY_Ptrs[m].pairs) << m;
    EXPECT_EQ(sSensorRegCfgVUD_198_Ptrs[m].count, 281u);
  }
  // The N and Y variants share their mode lists but not the common list, so a change to one common
  // list must not be expected to reach the other.
  EXPECT_NE(sSensorRegCfgVUN_Ptrs[10].pairs, sSensorRegCfgVUY_Ptrs[10].pairs);
  ExpectCommon(sSensorRegCfgVUN_Ptrs[10], 423);
  ExpectCommon(sSensorRegCfgVUY_198_Ptrs[10], 423);
  ExpectCommon(sSensorRegCfgVUD_Ptrs[10], 409);
  ExpectMode(sSensorRegCfgVUD_198_Ptrs[7], {4224, 4768, 2496, 5288, 792'000'000, 320, 2703, true},
             "VUD 198", 7);
}

TEST(Imx356Tables, WindowsAlignmentAndFineIntegration) {
  const imx356::AlpdpFreq& t = imx356::IMX356_ALPDP_Freq;
  const int16_t lineAlign[10] = {4, 4, 4, 16, 16, 16, 16, 16, 4, 16};
  const uint32_t fine[10] = {724, 724, 724, 366, 0, 0, 724, 0, 366, 724};
  for (int m = 0; m < 10; ++m) {
    EXPECT_EQ(t.windows[m].lineAlign, lineAlign[m]) << m;
    EXPECT_EQ(t.fineIntegration[m], fine[m]) << m;
    EXPECT_EQ(t.tableA[m].sensorId, 0x356u);
    EXPECT_EQ(t.tableB[m].settingsIndex, static_cast<uint32_t>(m));
  }
  EXPECT_EQ(t.windows[3].columnAlign, 8);
  EXPECT_EQ(t.tableA[4].minFrameRate, 0x012F);
  EXPECT_EQ(t.tableB[4].minFrameRate, 0x012B);
  // Four times the 2592 that table B has for this mode.
  EXPECT_EQ(imx353::kConfig353T[4].lineLength, 10368u);
  EXPECT_EQ(imx353::kConfig353T[3].modeFlags, 0u) << "link setting 0 in modes 0-3";
  EXPECT_EQ(imx353::kConfig353T[4].modeFlags, 2u);
  EXPECT_EQ(imx353::kConfigC[8].settingsIndex, 3u) << "table C's mode 8 runs mode 3's list";
}

}  // namespace
