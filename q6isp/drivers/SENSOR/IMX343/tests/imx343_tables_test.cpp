// The IMX343 family's register sets against the chip's own numbers: each mode list programs the
// timing of its mode record (frame length, line length, a PLL that gives the pixel clock, windows,
// output size, binning, SIFR), each keeps the values the chip is known to need, and the sets have
// the sizes the chip's tools give them.
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"

#include <cstdint>
#include <map>

#include <gtest/gtest.h>

namespace {

using Registers = std::map<uint16_t, uint8_t>;

// The count is in pairs, so write i has its register at pairs[2 * i] and its value at pairs[2 * i
// + 1]. The map holds one value for each register, which loses the order and repetition of writes;
// a check that depends on either must read the raw pairs.
Registers Parse(const sSensorRegCfgSet& set) {
  Registers out;
  for (uint64_t i = 0; i < set.count; ++i) {
    out.emplace(set.pairs[2 * i], static_cast<uint8_t>(set.pairs[2 * i + 1]));
  }
  return out;
}

// Joins consecutive registers with the most significant byte at the lowest address: 0x00, 0x0C,
// 0xA4 from 0x0155 give 0x0CA4 = 3236. A register absent from the list makes at() throw, so the
// test fails instead of taking the gap for zero.
uint32_t Word(const Registers& r, uint16_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | r.at(static_cast<uint16_t>(reg + i));
  return value;
}

// Pixel clocks a line, lines a frame and Hz. Together they fix the frame rate: 801,600,000 / (4128
// x 3236) is about 60 frames a second.
struct Timing {
  uint32_t lineLength, frameLength, pixelClock;
};
// Per mode: tables A (801.6 MHz), B (792 MHz) and C (801.6 MHz).
constexpr Timing kA[9] = {
    {4128, 3236, 801'600'000}, {4128, 3236, 801'600'000}, {4128, 3236, 801'600'000},
    {2216, 1508, 801'600'000}, {2592, 2576, 801'600'000}, {2496, 2676, 801'600'000},
    {4128, 6472, 801'600'000}, {2496, 5352, 801'600'000}, {2216, 6028, 801'600'000}};
constexpr Timing kB[9] = {
    {4128, 3198, 792'000'000}, {4128, 3198, 792'000'000}, {4128, 3198, 792'000'000},
    {2216, 1488, 792'000'000}, {2592, 2544, 792'000'000}, {2496, 2644, 792'000'000},
    {4128, 6396, 792'000'000}, {2496, 5288, 792'000'000}, {2216, 5956, 792'000'000}};
constexpr Timing kC[9] = {
    {4192, 3184, 801'600'000}, {4192, 3184, 801'600'000}, {4192, 3184, 801'600'000},
    {2216, 1504, 801'600'000}, {2592, 2576, 801'600'000}, {2496, 2676, 801'600'000},
    {4128, 6472, 801'600'000}, {2496, 5352, 801'600'000}, {2216, 5956, 801'600'000}};
// Window ends are inclusive, so 0 to 4223 is 4224 columns, and binning halves that to 2112. The
// output can be smaller than the window: rows 320 to 2703 are 2384 lines, of which 2376 are
// output. Width and height are therefore stated, not derived.
struct Window {
  uint16_t x0, x1, y0, y1, width, height;
  bool binned;
};
constexpr Window kWindows[9] = {
    {0, 4223, 0, 3023, 4224, 3024, false},   {96, 4127, 0, 3023, 4032, 3024, false},
    {0, 4223, 324, 2699, 4224, 2376, false}, {0, 4223, 320, 2703, 2112, 1188, true},
    {0, 4223, 320, 2703, 4224, 2376, false}, {0, 4223, 320, 2703, 4224, 2376, false},
    {96, 4127, 0, 3023, 4032, 3024, false},  {0, 4223, 320, 2703, 4224, 2376, false},
    {0, 4223, 0, 3023, 2112, 1512, true}};
/// The HZ sets' mode 6: the IMX343A's SIFR mode over the full width, half its 6048 lines a frame.
constexpr Window kSifrSix = {0, 4223, 0, 3023, 4224, 3024, false};

// Mode 6 has its own pair count because its list can be longer than the others in the same set.
struct SetCase {
  const char* name;
  const sSensorRegCfgSet* set;
  const Timing* timing;
  bool hz;
  uint64_t modePairs, sixPairs, commonPairs;
};
// The timing column must match the table each set is built from. HZ keeps 98 pairs even for its
// SIFR mode 6; the later HZ sets have 275 there.
const SetCase kSets[] = {
    {"KA", _sSensorRegCfgKAPtrs, kC, false, 98, 98, 556},
    {"HZ", _sSensorRegCfgHZPtrs, kC, true, 98, 98, 556},
    {"KA_ES2", _sSensorRegCfgKA_ES2_Ptrs, kA, false, 274, 274, 403},
    {"KA_ES2_198", _sSensorRegCfgKA_ES2_198_Ptrs, kB, false, 274, 274, 403},
    {"HZE", _sSensorRegCfgHZE_Ptrs, kA, true, 274, 275, 403},
    {"HZE_198", _sSensorRegCfgHZE_198_Ptrs, kB, true, 274, 275, 403},
    {"HZF", _sSensorRegCfgHZF_Ptrs, kA, true, 274, 275, 403},
    {"HZF_198", _sSensorRegCfgHZF_198_Ptrs, kB, true, 274, 275, 403},
};

TEST(Imx343Sets, EveryModeListProgramsItsModeRecord) {
  for (const SetCase& c : kSets) {
    for (unsigned mode = 0; mode < 9; ++mode) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      // Generation-1 sets give mode 8 the list of mode 3.
      const bool es1 = c.modePairs == 98;
      // The list is fetched by slot, but its expected values come from listMode: slot 8 of KA must
      // show mode 3's 1504 lines a frame, not the 5956 of kC[8].
      const unsigned listMode = es1 && mode == 8 ? 3 : mode;
      const sSensorRegCfgSet& list = c.set[mode];
      EXPECT_EQ(list.count, mode == 6 ? c.sixPairs : c.modePairs);
      const Registers r = Parse(list);
      const Timing& t = c.timing[listMode];
      const bool sifr = c.hz && listMode == 6;
      const Window& w = sifr ? kSifrSix : kWindows[listMode];
      EXPECT_EQ(Word(r, 0x0155, 3), t.frameLength);
      EXPECT_EQ(Word(r, 0x0342, 2), t.lineLength);
      // 24 MHz / pre-divider x multiplier / post-divider.
      EXPECT_EQ(24'000'000ULL / Word(r, 0x0305, 1) * Word(r, 0x0306, 2) / Word(r, 0x0301, 1),
                t.pixelClock);
      EXPECT_EQ(Word(r, 0x015C, 2), w.x0);
      EXPECT_EQ(Word(r, 0x015E, 2), w.x1);
      EXPECT_EQ(Word(r, 0x0160, 2), w.y0);
      EXPECT_EQ(Word(r, 0x0162, 2), w.y1);
      EXPECT_EQ(Word(r, 0x0178, 2), w.width);
      // For the HZ mode 6 this is 3024, since the list programs half the record's height of 6048.
      EXPECT_EQ(Word(r, 0x017A, 2), w.height);
      EXPECT_EQ(Word(r, 0x0900, 1), w.binned ? 1u : 0u);
      EXPECT_EQ(Word(r, 0x0901, 1), w.binned ? 0x22u : 0x11u);
      EXPECT_EQ(Word(r, 0x0111, 1), sifr ? 1u : 0u);
      // Only SIFR lists are built with this register, so the read stays behind the condition.
      if (sifr) EXPECT_EQ(Word(r, 0x018D, 3), t.frameLength / 2);
    }
  }
}

// Pins the result as a literal, independent of the timing tables above: 6396 / 2 = 3198.
TEST(Imx343Sets, TheHzSifrListOfThe198SetsSetsTheSifrFrameLength) {
  EXPECT_EQ(Word(Parse(_sSensorRegCfgHZE_198_Ptrs[6]), 0x018D, 3), 3198u);
  EXPECT_EQ(Word(Parse(_sSensorRegCfgHZF_198_Ptrs[6]), 0x018D, 3), 3198u);
}

TEST(Imx343Sets, CommonListsOpenWithTheAccessSequenceAndSetTheLink) {
  for (const SetCase& c : kSets) {
    SCOPED_TRACE(c.name);
    // Even indices are registers, so 0, 2, 4 and 6 below are the targets of the first four writes.
    const sSensorRegCfgSet& common = c.set[9];
    EXPECT_EQ(common.count, c.commonPairs);
    // Two writes to one register, then one to each of two others.
    EXPECT_EQ(common.pairs[0], common.pairs[2]);
    EXPECT_NE(common.pairs[4], common.pairs[0]);
    EXPECT_NE(common.pairs[6], common.pairs[4]);
    const Registers r = Parse(common);
    EXPECT_EQ(r.at(0x0511), 0x83);
    // With the next register this forms 0x7530 = 30000, which in units of 200 kHz is 6 GHz.
    EXPECT_EQ(r.at(0x0528), 0x75);
    EXPECT_EQ(r.at(0x0529), 0x30);
    // Each is a three-byte quantity, and all three bytes must be written. The common list goes
    // before the mode list, which then sets the real exposure and frame length over these zeros.
    for (const uint16_t cleared : {0x014D, 0x0155, 0x018D, 0x0195}) {
      EXPECT_EQ(Word(r, cleared, 3), 0u) << std::hex << cleared;
    }
  }
}

// Covers the exposure, which the mode-record test does not read. Mode 0 has the fixed value 0x0652
// = 1618, exactly half of 3236 lines; the formula for the other modes would give 1604.
TEST(Imx343Sets, KaGeneration2Mode0KeepsTheChipsValues) {
  const Registers r = Parse(_sSensorRegCfgKA_ES2_Ptrs[0]);
  const std::pair<uint16_t, uint8_t> given[] = {
      {0x014E, 0x06}, {0x014F, 0x52}, {0x0156, 0x0C}, {0x0157, 0xA4}, {0x0162, 0x0B},
      {0x0163, 0xCF}, {0x0178, 0x10}, {0x0179, 0x80}, {0x017A, 0x0B}, {0x017B, 0xD0}};
  for (const auto& [reg, value] : given) EXPECT_EQ(r.at(reg), value) << std::hex << reg;
}

TEST(Imx343Sets, PatchListsAndVersions) {
  EXPECT_EQ(imx343::kPatchKA.count, 16u);
  EXPECT_EQ(imx343::kPatchHZE.count, 15u);
  EXPECT_EQ(imx343::kPatchHZF.count, 15u);
  EXPECT_EQ(imx343::kPatchHZE.pairs[0], 0x4905);
  EXPECT_EQ(imx343::kPatchHZE.pairs[1], 0x3B);
  // Indices 28 and 29 are the last of 15 pairs, as index 30 below is the register of the last of
  // 16.
  EXPECT_EQ(imx343::kPatchHZE.pairs[28], 0x44CA);
  EXPECT_EQ(imx343::kPatchHZE.pairs[29], 0x13);
  EXPECT_EQ(imx343::kPatchKA.pairs[30], 0xD945);
  EXPECT_EQ(HZE_198_VERSION_P3, 0x030202u);
  EXPECT_EQ(KA_ES2_VERSION_P3, 0x030400u);
}

TEST(Imx343Modes, TheIMX343AsMode6IsTheDoubleHeightSifrMode) {
  for (const auto* table : {imx343::kConfigA_343A, imx343::kConfigB_343A, imx343::kConfigC_343A}) {
    EXPECT_EQ(table[6].width, 4224);
    EXPECT_EQ(table[6].height, 6048);
    EXPECT_EQ(table[6].readoutX, 0);
    EXPECT_EQ(table[6].settingsIndex, 6u);
  }
  EXPECT_EQ(imx343::kConfigA_343A[6].maxFrameRate, 0x1E02);
  EXPECT_EQ(imx343::kConfigB_343A[6].frameLength, 6396u);
  EXPECT_EQ(imx343::kConfigC_343A[6].maxFrameRate, 0x1DF8);
  // The plain IMX343 differs here: 4032 columns from column 96 end at 4127, as in kWindows[6].
  EXPECT_EQ(imx343::kConfigB[6].width, 4032);
  EXPECT_EQ(imx343::kConfigB[6].readoutX, 96);
  EXPECT_EQ(imx343::kConfigB[3].maxFrameRate, 61488);
}

}  // namespace
