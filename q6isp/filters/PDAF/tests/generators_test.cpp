// The focus-pixel block settings against register values worked out by hand.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/filters/PDAF/tests/host_log.h"

namespace {

using PDAF::Sensor;
using PDAF::SensorDescr;
using PDAF::SensorUnit;
using PDAF::ISP::AFE;
using PDAF::ISP::AFEProc;
using PDAF::ISP::FPC;
using PDAF::ISP::FPX;
using PDAF::ISP::NoiseTable;
using PDAF::ISP::PDC;
using PDAF::ISP::PDP;

// A gain table word holds two 10-bit gains, one in bits 0-9 and one in bits 10-19; these two take
// them apart.
constexpr uint32_t Low10(uint32_t word) { return word & 0x3FF; }
constexpr uint32_t High10(uint32_t word) { return (word >> 10) & 0x3FF; }

/// A unit whose gain maps are flat: 1000 for H0, 2000 for H1, 3000 for V0, 4000 for V1.
const SensorUnit& FlatUnit() {
  // Built once and shared by the tests, hence const; a test that needs another gain changes its
  // own copy.
  static SensorUnit unit = [] {
    SensorUnit u{};
    for (int p = 0; p < 4; ++p) {
      for (auto& row : u.gain[p]) {
        for (int16_t& v : row) v = static_cast<int16_t>(1000 * (p + 1));
      }
    }
    return u;
  }();
  return unit;
}

// The result points to `descr` and doesn't copy it, so the descriptor has to outlive the sensor.
// One `bin` serves both axes.
Sensor SensorOf(const SensorDescr& descr, int32_t bin = 1) {
  return {&descr, &FlatUnit(), 0, 0, descr.sizeX, descr.sizeY, bin, bin, 1};
}

PDP::Input FullWindow(const SensorDescr& descr, int32_t bin = 1) {
  PDP::Input in{};
  in.width = descr.sizeX;
  in.height = descr.sizeY;
  in.binX = in.binY = bin;
  in.blackLevel = 64;
  in.bypass = 1;  // What the statistics pipe and the AFE processing unit pass for a working block.
  return in;
}

/// A record full of ones, so that a field the generator must not touch shows.
template <typename Record>
Record Dirty() {
  // Filling by memset makes padding and reserved bits ones as well; `Record` must be a plain type
  // for this.
  Record record;
  std::memset(&record, 0xFF, sizeof record);
  return record;
}

const SensorDescr& kImx343 = PDAF::SENSORDESCR_KA_IMX343_1X1HVC;

TEST(PdafGenerators, PdpUnbinnedOneSlotAPhaseWithTheGainsUnscaled) {
  // A copy, so that the one raised gain below doesn't leak into the unit the other tests share.
  static SensorUnit unit = FlatUnit();
  unit.gain[PDAF::H0][0][0] = 4095;
  const Sensor sensor{&kImx343, &unit, 0, 0, 4224, 3024, 1, 1, 1};
  PDP pdp = Dirty<PDP>();
  pdp.Gen(sensor, FullWindow(kImx343));
  // The low four bits are 0110: bit 0 clear for a working block, bit 3 clear for an unbinned
  // frame, the rest still ones from Dirty.
  EXPECT_EQ(pdp.w0, 0xFFFF'FFF6u) << "not bypassed, unbinned; bit 1 and the rest untouched";
  // The black level goes in negated: -64 in 17 bits is 0x20000 - 0x40 = 0x1FFC0.
  EXPECT_EQ(pdp.w1 & 0x1FFFF, 0x1FFC0u);
  EXPECT_EQ(pdp.w2 & 0x1FFFF, 64u);
  EXPECT_EQ(pdp.w3 & 0x1FFFF, 0u);
  EXPECT_EQ(pdp.w4 & 0xFFFF, 0xFFFFu);
  // (4095 + 2) >> 2 is 1024, one more than ten bits hold.
  EXPECT_EQ(Low10(pdp.table[0]), 1023u) << "4095 clamps";
  EXPECT_EQ(High10(pdp.table[PDP::kTableWords]), 1023u) << "slot 0 also fills table 1's upper half";
  // Each gain is rounded by (g + 2) >> 2: 1000 gives 250, 2000 gives 500, 3000 gives 750 and 4000
  // gives 1000.
  EXPECT_EQ(pdp.table[1], 250u | 500u << 10) << "H0 (1000 + 2) >> 2 below, H1 above";
  EXPECT_EQ(pdp.table[2 * PDP::kTableWords + 5], 750u | 750u << 10) << "V0 in both halves";
  EXPECT_EQ(pdp.table[3 * PDP::kTableWords + 5], 1000u | 1000u << 10);
  EXPECT_EQ(pdp.w5 & 0xFFFF, 0xFFFEu);
  // Sorted by row, then column: H0 (18, 19), H1 (26, 19), V0 (22, 23), V1 (22, 31).
  const uint32_t a[4] = {1 | 0 << 1 | 16 << 4 | 8 << 16, 1 | 1 << 1 | 16 << 4 | 8 << 16,
                         1 | 2 << 1 | 8 << 4 | 16 << 16, 1 | 3 << 1 | 8 << 4 | 16 << 16};
  // Origins, x in the low half and y in the high half. The a words above carry the slot from bit
  // 1, the x step from bit 4 and the y step from bit 16.
  const uint32_t b[4] = {18 | 19 << 16, 26 | 19 << 16, 22 | 23 << 16, 22 | 31 << 16};
  // Points per axis: H0 has 262 columns 16 apart and 374 rows 8 apart, while V0 has the steps
  // swapped and so 524 by 187.
  const uint32_t c[4] = {262 | 374 << 16, 262 | 374 << 16, 524 | 187 << 16, 524 | 187 << 16};
  for (int k = 0; k < 4; ++k) {
    // The masks pick out the fields under test; bit 3 and the top bits are not compared.
    EXPECT_EQ(pdp.a[k] & 0x1FFF'FFF7, a[k]) << k;
    EXPECT_EQ(pdp.b[k] & 0x1FFF'1FFF, b[k]) << k;
    EXPECT_EQ(pdp.c[k] & 0x07FF'07FF, c[k]) << k;
  }
  // Entries past the four areas must be cleared, since the record began as all ones.
  EXPECT_EQ(pdp.a[4], 0u);
  EXPECT_EQ(pdp.c[15], 0u);
  // The step is a reciprocal of the cell count: 4224 / 16 = 264 across and 3024 / 16 = 189 down.
  EXPECT_EQ(pdp.w7 & 0x3FF'FFFF, (1u << 27) / 264) << "ceil(4224 / 16) cells";
  EXPECT_EQ(pdp.w8 & 0x3FF'FFFF, (1u << 27) / 189);

  // The window now starts at (64, 32) and keeps its far corner. The gain grid still spans the
  // whole sensor, so the start position changes while the divisors 264 and 189 stay.
  PDP::Input moved = FullWindow(kImx343);
  moved.x = 64;
  moved.y = 32;
  moved.width -= 64;
  moved.height -= 32;
  moved.bypass = 0;
  pdp.Gen(sensor, moved);
  EXPECT_EQ(pdp.w0 & 0xD, 0x5u) << "a bypass flag of 0 sets the bypass bit";
  EXPECT_EQ(pdp.w9, 496u | 346u << 16) << "(64 << 11) / 264, (32 << 11) / 189";
  // H0 starts at (18, 19) with steps 16 and 8: 18 + 3 · 16 = 66 and 19 + 2 · 8 = 35 are the first
  // points inside, 2 and 3 from the window's corner.
  EXPECT_EQ(pdp.b[0] & 0x1FFF'1FFF, 2u | 3u << 16) << "H0's first point in the window: (66, 35)";
}

/// IMX353's descriptor with the focus layout replaced.
const SensorDescr& WithLayout(const PDAF::FocusLayout& layout) {
  // There is one static descriptor, so each call replaces the layout seen through references from
  // earlier calls. Finish with one layout before asking for the next.
  static SensorDescr descr;
  descr = PDAF::SENSORDESCR_RE_IMX353_2X1HHC;
  descr.focusLayout = layout;
  return descr;
}

TEST(PdafGenerators, PdpBinnedWeightsTakeTheAlternativeSlot) {
  // H0 at rows 3 and 5 sit on weights 3 and 1 of the 2 × 2 cell: entries {H0, 3, 13} and
  // {H0, 1, 15}.
  const SensorDescr& descr =
      WithLayout({2, {{PDAF::H0, {2, 3, 100, 100, 8, 16}}, {PDAF::H0, {2, 5, 100, 100, 8, 16}}}});
  PDP::Input in = FullWindow(descr, 2);
  in.weightMode = 1;
  PDP pdp{};
  pdp.Gen(SensorOf(descr, 2), in);
  // With binning, bit 3 is set and bit 2 clear, the reverse of the unbinned frame in the test
  // above; bit 0 stays clear for a working block.
  EXPECT_EQ(pdp.w0 & 0xD, 0x8u) << "on, binned";
  // Binned origins: (0, 1) and (0, 3).
  EXPECT_EQ(pdp.b[0], 0u | 1u << 16);
  EXPECT_EQ((pdp.a[0] >> 1) & 3, 0u);
  EXPECT_EQ(pdp.b[1], 0u | 3u << 16);
  EXPECT_EQ((pdp.a[1] >> 1) & 3, 2u) << "the second H0 entry goes to slot 2";
  EXPECT_EQ(pdp.a[0] >> 4 & 0xFFF, 4u) << "step 8 binned by 2";
  // g = 1000·16·1024 / (b·1000 + a·1024), then (g + 2) >> 2.
  EXPECT_EQ(Low10(pdp.table[7]), 255u) << "16,384,000 / 16,072 = 1019";
  // Entry {H0, 1, 15} divides by 15 · 1000 + 1024 = 16,024; the quotient 1022 rounds to 256. Its
  // gains sit in table 2 because H0's own slot is taken by the first weight.
  EXPECT_EQ(pdp.table[2 * PDP::kTableWords + 7], 256u | 256u << 10) << "16,384,000 / 16,024";

  // A third weight for H0 (9, at the cell's corner) has no slot left.
  pdaf_test::ClearLog();
  const SensorDescr& three = WithLayout({3,
                                         {{PDAF::H0, {2, 3, 100, 100, 8, 16}},
                                          {PDAF::H0, {2, 5, 100, 100, 8, 16}},
                                          {PDAF::H0, {0, 0, 100, 100, 8, 16}}}});
  // Starting from ones shows that a refused layout leaves zeros in tables and areas, not old
  // contents.
  pdp = Dirty<PDP>();
  pdp.Gen(SensorOf(three, 2), in);
  EXPECT_EQ(pdp.w0 & 1, 1u) << "left in bypass";
  EXPECT_EQ(pdp.table[7], 0u);
  EXPECT_EQ(pdp.a[0] | pdp.b[0] | pdp.c[0], 0u);
  EXPECT_EQ(pdaf_test::LinesWith("needs a third gain table for phase H0"), 1);

  // Binning 3 puts origin 4 beyond the weight cell: the unweighted entry {H0, 1, 8}.
  const SensorDescr& wide = WithLayout({1, {{PDAF::H0, {4, 0, 100, 100, 12, 12}}}});
  PDP::Input by3 = FullWindow(wide, 3);
  by3.weightMode = 1;
  pdp = PDP{};
  pdp.Gen(SensorOf(wide, 3), by3);
  EXPECT_EQ(pdp.w0 & 1, 0u);
  // Here the nine pixels split into 1 and 8, so the divisor is 8 · 1000 + 1024 = 9024, and (1021 +
  // 2) >> 2 is 255.
  EXPECT_EQ(Low10(pdp.table[0]), 255u) << "9,216,000 / 9,024 = 1021";
}

TEST(PdafGenerators, PdpDistanceAndOisCorrections) {
  static SensorDescr descr;
  // The shared descriptor is const, so a copy gets the two coefficients; with the others left
  // alone, each correction can be seen by itself.
  descr = kImx343;
  descr.focusModel[PDAF::H0].defocus[0] = 16384;
  descr.focusModel[PDAF::H0].oisX[1] = 16384;
  const Sensor sensor = SensorOf(descr);
  PDP::Input in = FullWindow(descr);
  in.distanceCorrection = 1;
  in.focusDistance = 227;  // The calibration distance: no change.
  PDP pdp{};
  pdp.Gen(sensor, in);
  EXPECT_EQ(Low10(pdp.table[0]), 250u);
  // The difference 1155 times 16384 / 32768 gives 577, and 577 · 1000 / 32768 takes 17 off the
  // gain. (983 + 2) >> 2 is then 246.
  in.focusDistance = 454;  // q = 2309 − 1154, t = 577, g = 1000 − 17.
  pdp.Gen(sensor, in);
  EXPECT_EQ(Low10(pdp.table[0]), 246u);
  // The distance correction is switched off first, or its effect would add to that of the shift.
  in.distanceCorrection = 0;
  in.oisCorrection = 1;
  in.oisShiftX = 1000;  // c = 500, g = 1000 − 7.
  pdp.Gen(sensor, in);
  // The coefficient was set at index 1, so word 1 moves from 250 to (993 + 2) >> 2 = 248 while
  // word 0 keeps 250.
  EXPECT_EQ(Low10(pdp.table[1]), 248u);
  EXPECT_EQ(Low10(pdp.table[0]), 250u);
}

TEST(PdafGenerators, FpxCorrectsOnlyUnbinnedFramesAndCopiesTheCrosstalk) {
  FPX fpx = Dirty<FPX>();
  fpx.Gen(SensorOf(kImx343), {.x = 64, .y = 32, .binX = 1, .binY = 1, .enable = 1});
  EXPECT_EQ(fpx.enable, 0xFFFF'FFFDu) << "5 in bits 0-2";
  EXPECT_EQ(fpx.control2 & 0xF, 10u);
  // Cells are 8 pixels wide here: 4224 / 8 = 528 and 3024 / 8 = 378.
  EXPECT_EQ(fpx.stepX & 0x3FF'FFFF, (1u << 26) / 528);
  EXPECT_EQ(fpx.stepY & 0x3FF'FFFF, (1u << 26) / 378);
  // The start is the window's offset in cells with fraction bits: (64 << 10) / 528 = 124 and (32
  // << 10) / 378 = 86.
  EXPECT_EQ(fpx.start & 0x3FFF'3FFF, 124u | 86u << 16);
  EXPECT_EQ(fpx.tables[0], 0xFFFF'FFFFu) << "tables kept unless rebuilt";
  // Binned, so the low bits fall from 5 to 4, but the tables are rebuilt all the same when asked
  // for.
  fpx.Gen(SensorOf(kImx343, 2), {.binX = 2, .binY = 2, .enable = 1, .rebuildTables = 1});
  EXPECT_EQ(fpx.enable & 7, 4u);
  EXPECT_EQ(fpx.tables[0], 0xFF00'0000u) << "flat unit: no crosstalk; byte 3 untouched";

  static SensorUnit unit{};
  unit.xtalk[PDAF::H1][PDAF::RIGHT][0][0] = -3;
  fpx.GenTables(&unit);
  // -3 is the byte 0xFD, repeated in the three low bytes; the top byte still has its ones from
  // Dirty. H1 is 1 and RIGHT is 2, which makes this table 6.
  EXPECT_EQ(fpx.tables[(4 * 1 + 2) * FPX::kTableWords], 0xFFFD'FDFDu);
  // Without a unit whole words are zeroed, top byte included, unlike the rebuild above.
  fpx.GenTables(nullptr);
  for (const uint32_t word : fpx.tables) ASSERT_EQ(word, 0u);
  fpx.GenBypass();
  EXPECT_EQ(fpx.enable & 7, 4u);
}

/// noise[i] = 10·i.
const NoiseTable& Ramp() {
  // Refilling on each call is harmless, as the values are the same every time.
  static NoiseTable noise;
  for (int i = 0; i < PDAF::ISP::kNoiseEntries; ++i) noise[i] = 10u * i;
  return noise;
}

FPC::Input FpcInput(uint32_t gain) {
  return {.width = 4224,
          .height = 3024,
          .binX = 1,
          .binY = 1,
          .gain = gain,
          .gainFactor1 = 256,
          .gainFactor2 = 256,
          .gainFactor3 = 256,
          .wbGainR = 256,
          .wbGainG = 256,
          .wbGainB = 256,
          .enable = 1,
          .areaList = 1};
}

// Kernel entries are 12-bit two's complement. Shifting up and back drops the bits above and
// spreads the sign: 0xFC0 gives -64.
int32_t Coefficient(uint32_t word) { return static_cast<int32_t>(word << 20) >> 20; }

TEST(PdafGenerators, FpcThresholdsKernelsBlendAndLimit) {
  FPC fpc{};
  // Gain 1 is the low end: thresholds sit at the 16-bit ceiling and the blend at its negative
  // limit. The run at gain 15 below is compared with it.
  fpc.Gen(SensorOf(kImx343), FpcInput(1), Ramp());
  EXPECT_EQ(fpc.control, 2'102'894u) << "bits 1-3, 5, 6, 9, 5 in 10-12, bit 21";
  for (const uint32_t t : fpc.thresholds) ASSERT_EQ(t, 65535u);
  // At blend weight 0 kernel 1 is the base table, whose class sums already hold.
  const int32_t base[25] = {-64, 0,   128, 0, -64, 0, 0, 0,   0, 0,   128, 0,  0,
                            0,   128, 0,   0, 0,   0, 0, -64, 0, 128, 0,   -64};
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(Coefficient(fpc.kernel1[i]), base[i]) << i;
    EXPECT_EQ(Coefficient(fpc.kernel4[i]), base[i]) << i;
    EXPECT_EQ(Coefficient(fpc.kernel2[i]), i == 12 ? 256 : 0);
    EXPECT_EQ(Coefficient(fpc.kernel3[i]), i == 12 ? 256 : 0) << "identity for one-pixel width";
  }
  // The field is 14 bits wide and signed, so both sides are masked alike before comparing.
  EXPECT_EQ(fpc.blend & 0x3FFF, static_cast<uint32_t>(-8191) & 0x3FFF);
  EXPECT_EQ(fpc.limit & 0x3F, 5u);
  EXPECT_EQ(fpc.pixelCount, 4u * (2 * 262 * 374 + 2 * 524 * 187));
  EXPECT_EQ(fpc.areaList.outputWidth, 4224);
  EXPECT_EQ(fpc.areaList.listHeight, 3024);
  EXPECT_EQ(fpc.areaList.areas[2].phase, PDAF::V0);
  EXPECT_EQ(fpc.areaList.areas[2].originY, 23);
  EXPECT_EQ(fpc.geometry.width, 4224);

  // Gain 15: blend weight 2048, so kernel 1 is (pattern + base) / 2 rounded, classes restored.
  fpc.Gen(SensorOf(kImx343), FpcInput(15), Ramp());
  // 2.5 · noise[2j] + 0.5 over the floor of 1.
  for (int j = 0; j < 33; ++j) ASSERT_EQ(fpc.thresholds[j], j == 0 ? 1u : 50u * j) << j;
  // Indices are written as 5 · row + column to show the place in the 5 by 5 kernel.
  EXPECT_EQ(Coefficient(fpc.kernel1[5 * 0 + 1]), -16);
  // A class is the set of entries with the same row and column parity. This one was 2 short, and
  // its two middle entries take 1 each, so the next line expects 32 as well.
  EXPECT_EQ(Coefficient(fpc.kernel1[5 * 2 + 1]), 32) << "31 + 1 of the class's excess of -2";
  EXPECT_EQ(Coefficient(fpc.kernel1[5 * 2 + 3]), 32);
  EXPECT_EQ(Coefficient(fpc.kernel1[5 * 1 + 2]), 32);
  EXPECT_EQ(Coefficient(fpc.kernel1[5 * 0 + 0]), -27);
  EXPECT_EQ(Coefficient(fpc.kernel1[5 * 2 + 2]), 0) << "class D sums to 256 already";
  EXPECT_EQ(Coefficient(fpc.kernel4[5 * 1 + 2]), 32);
  EXPECT_EQ(fpc.blend & 0x3FFF, 2048u) << "8191 / 4 rounded";
  EXPECT_EQ(fpc.limit & 0x3F, 8u) << "25·0.15 + 5·0.85";

  fpc.Gen(SensorOf(PDAF::SENSORDESCR_BU_IMX503_1X1HVD), FpcInput(15), Ramp());
  EXPECT_EQ(fpc.limit & 0x3F, 0u) << "no limit above descriptor 5 unless forced";

  FPC::Input binned = FpcInput(15);
  binned.binX = binned.binY = 2;
  binned.cfaPhase = 1;
  // Without an area list the pixel count and list size are 0, while the output size is still
  // given, halved by the binning to 2112.
  binned.areaList = 0;
  fpc.Gen(SensorOf(kImx343, 2), binned, Ramp());
  EXPECT_EQ(fpc.control,
            2u | 4u | 8u | 16u | 512u | 5u << 10 | 14u << 13 | 13u << 17 | 1u << 21 | 1u << 22);
  EXPECT_EQ(fpc.pixelCount, 0u);
  EXPECT_EQ(fpc.areaList.listWidth, 0);
  EXPECT_EQ(fpc.areaList.outputWidth, 2112);
  // Bypass clears bits 1 and 2, which both runs above had set.
  fpc.GenBypass();
  EXPECT_EQ(fpc.control & 6, 0u);
}

// Common set-up for the extraction tests, which alter a single aspect each: alignment and mode,
// ROI, or binning.
AFE::Input AfeInput(const SensorDescr& descr) {
  return {.width = descr.sizeX,
          .height = descr.sizeY,
          .binX = 1,
          .binY = 1,
          .gain = 4,
          .blackLevel = 64 * 16,
          .digitalGain = 4096,
          .enable = 1,
          .areaList = 1,
          .marginX = 18,
          .marginY = 18,
          .bytesPerPixel = 6,
          .sizeAlign = 4};
}

/// noise[i] = 100 + 10·i.
const NoiseTable& Noise100() {
  static NoiseTable noise;
  for (int i = 0; i < PDAF::ISP::kNoiseEntries; ++i) noise[i] = 100u + 10u * i;
  return noise;
}

TEST(PdafGenerators, AfeWindowBandLevelsCoefficientsAndAreas) {
  AFE afe{};
  afe.Gen(SensorOf(kImx343), AfeInput(kImx343), Noise100());
  // Margins 18, snapped to the focus grid: (18, 18)-(4202, 3002); centred to 2560 × 1920.
  EXPECT_EQ(afe.control & 0xFF, 0x13u) << "horizontal, vertical, bit 4";
  // The centre 2110 less half of 2560 is 830, lowered to the focus grid at 18 + 101 · 8 = 826.
  // Down the frame, 1510 - 960 = 550 becomes 18 + 66 · 8 = 546.
  EXPECT_EQ(afe.windowStart, 826u | 546u << 16);
  EXPECT_EQ(afe.windowEnd, 3386u | 2466u << 16);
  EXPECT_EQ(afe.bandStart, 830u | 542u << 16) << "V1, whose last row 2463 is the lowest";
  EXPECT_EQ(afe.bandEnd, 3382u | 2480u << 16);
  EXPECT_EQ(afe.bandStep, 8u);
  EXPECT_EQ(afe.level0, 1u | 4028u << 16);
  EXPECT_EQ(afe.level1, 4024u);
  for (int i = 0; i < 4; ++i) {
    // The coefficient is a signed byte: -4.8 rounds to -5, which is 0xFB.
    EXPECT_EQ(afe.coefficientsK0[i], 0xFBu) << "round(-16 · 0.3) = -5";
    EXPECT_EQ(afe.coefficientsK1[i], 0xFBu);
    EXPECT_EQ(afe.coefficientsM0[i], 94u) << "round(64 · 2.5 / 1.71)";
  }
  EXPECT_EQ(afe.w60, 128u);
  // The first noise entry is 100, and 65536 / 100 is 655.
  EXPECT_EQ(afe.inverseNoise0, 655u);
  EXPECT_EQ(afe.scale, 30u) << "16 · 1.88 at 1.5 · gain 4";
  EXPECT_EQ(afe.w68, 16u);
  // Entry 0 divides the first noise value by itself, and 65536 doesn't fit 16 bits, so it stops at
  // 65535.
  EXPECT_EQ(afe.inverseNoise[0], 0xFFFFu);
  EXPECT_EQ(afe.inverseNoise[1], (100u << 16) / 110);
  // In the 2560 by 1920 window the H areas have 160 by 240 sites and the V areas 320 by 120, both
  // 38,400.
  EXPECT_EQ(afe.dataSize, 4u * 38400 * 6) << "four areas of 38,400 sites, 6 bytes each";
  EXPECT_EQ(afe.areaList.rowCount, 17);
  EXPECT_EQ(afe.areaList.x0, 826);
  EXPECT_EQ(afe.areaList.y1, 2466);
  EXPECT_EQ(afe.areaList.gridStepX, 8);
  EXPECT_EQ(afe.areaList.fullX0, 18);
  EXPECT_EQ(afe.areaList.fullX1, 4202);
  EXPECT_EQ(afe.areaList.fullY1, 3002);
  const PDAF::ISP::Area16 first = afe.areaList.areas[0];
  EXPECT_EQ(first.phase, PDAF::H1) << "(826, 547) sorts before H0's (834, 547)";
  EXPECT_EQ(first.originX, 826);
  EXPECT_EQ(first.countX, 160);
  EXPECT_EQ(first.countY, 240);
  EXPECT_EQ(afe.areaList.areas[3].phase, PDAF::V1);
  EXPECT_EQ(afe.areaList.areas[3].countX, 320);
  EXPECT_EQ(afe.areaList.areas[3].countY, 120);
  EXPECT_EQ(afe.geometry.height, 3024);

  AFE::Input aligned = AfeInput(kImx343);
  aligned.alignX = 8;
  aligned.verticalMode = 1;  // The second ROI mode: no size limit.
  // `aligned` lacks the 2560 by 1920 limit, so the window fills the margins. Only x is aligned:
  // 4202 drops to 4200 while y keeps 18 and 3002.
  afe.Gen(SensorOf(kImx343), aligned, Noise100());
  EXPECT_EQ(afe.control & 0x40, 0x40u);
  EXPECT_EQ(afe.windowStart, 16u | 18u << 16) << "18 lowered to a multiple of 8";
  EXPECT_EQ(afe.windowEnd, 4200u | 3002u << 16);
  EXPECT_EQ(afe.areaList.rowCount, 9);

  AFE::Input roi = AfeInput(kImx343);
  roi.roi = {1000, 1000, 200, 0};  // A height below 1 limits only x.
  afe.Gen(SensorOf(kImx343), roi, Noise100());
  // The range 1000 to 1200 shrinks to the grid points inside it: 18 + 123 · 8 = 1002 and 18 + 147
  // · 8 = 1194. The y range is the same as without an ROI.
  EXPECT_EQ(afe.windowStart, 1002u | 546u << 16);
  EXPECT_EQ(afe.windowEnd, 1194u | 2466u << 16);

  AFE::Input binned = AfeInput(kImx343);
  binned.binX = binned.binY = 2;
  // Ones beforehand show that window, data size and area list are really cleared and not just
  // skipped.
  afe = Dirty<AFE>();
  afe.Gen(SensorOf(kImx343, 2), binned, Noise100());
  EXPECT_EQ(afe.control & 3, 0u) << "a binned frame extracts nothing";
  EXPECT_EQ(afe.windowStart & 0x1FFF'1FFF, 0u);
  EXPECT_EQ(afe.dataSize, 0u);
  EXPECT_EQ(afe.areaList.fullX1, 0);
}

TEST(PdafGenerators, AfeProcDefaultAndWhole) {
  AFEProc proc{};
  // These bits and counts are set so that the zeros expected after GenDefault prove it cleared
  // them.
  proc.fpx.enable = 7;
  proc.fpc.control = 6;
  proc.fpc.pixelCount = 99;
  proc.afe.control = 3;
  proc.afe.dataSize = 99;
  proc.GenDefault(2, 100, 200, 3, 4, 2112, 1512, 256, 4096);
  EXPECT_EQ(proc.header[0], 2u);
  EXPECT_EQ(proc.header[1], 100u | 200u << 16);
  EXPECT_EQ(proc.header[2], 100u | 200u << 16);
  EXPECT_EQ(proc.header[3], 3u);
  EXPECT_EQ(proc.header[4], 2112u) << "E at 0x010";
  // The header doesn't follow the argument order: the width, sixth argument, comes before the
  // fifth.
  EXPECT_EQ(proc.header[5], 4u) << "D at 0x014";
  EXPECT_EQ(proc.header[6], 1512u);
  EXPECT_EQ(proc.header[7], 1u);
  EXPECT_EQ(proc.channelWords[3], 2112u | 1512u << 16);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(proc.channelWords[4 + c], 4096u);
    EXPECT_EQ(proc.channelWords[8 + c], static_cast<uint32_t>(-256) & 0x1FFFF);
    // A gain of 4096 leaves 65535 - 256 = 65279 as it is; twice that gain, tried below, passes 16
    // bits and is held at 65535.
    EXPECT_EQ(proc.channelWords[20 + c], 65279u) << "((65535 - 256) · 4096 + 2048) >> 12";
  }
  EXPECT_EQ(proc.fpx.enable & 3, 0u);
  EXPECT_EQ(proc.fpc.control & 6, 0u);
  EXPECT_EQ(proc.fpc.pixelCount, 0u);
  EXPECT_EQ(proc.afe.control & 3, 0u);
  EXPECT_EQ(proc.afe.dataSize, 0u);
  proc.GenDefault(0, 0, 0, 0, 0, 0, 0, 256, 8192);
  EXPECT_EQ(proc.channelWords[20], 65535u) << "clipped";

  AFEProc::Input in{.width = 4224,
                    .height = 3024,
                    .binX = 1,
                    .binY = 1,
                    .gain = 4,
                    .noiseFloorA = 2 << 16,
                    .noiseFloorB = 1 << 16,
                    .noiseScale = 1 << 16,
                    .gainFactor1 = 256,
                    .gainFactor2 = 256,
                    .gainFactor3 = 256,
                    .blackLevel = 64 * 16,
                    .digitalGain = 4096};
  in.fpx.enable = 1;
  in.fpc.enable = 1;
  in.afe.enable = 1;
  in.afe.areaList = 1;
  in.pdp = {.bypass = 1, .forceBinned = 0, .distanceCorrection = 1, .oisCorrection = 1};
  proc.Gen(SensorOf(kImx343), in);
  // s = 1, A = 4, Bn = 64, h = 1: base = (256 − 64) / 63 + 60 / 63 = 4; level i · 16.
  EXPECT_EQ(proc.afe.noise[0], 128u) << "sqrt(4) · 64 + 0.5";
  EXPECT_EQ(proc.afe.noise[3], 462u) << "sqrt(52) · 64 + 0.5";
  EXPECT_EQ(proc.afe.noise[64], 2052u) << "sqrt(1028) · 64 + 0.5";
  EXPECT_EQ(proc.pdp.w0 & 1, 0u) << "the phase-detect block working, as the offline set-up asks";
  EXPECT_EQ(proc.fpx.enable & 7, 5u);
  EXPECT_EQ(proc.fpc.pixelCount, 0u) << "the offline path lists no areas";
  // At gain 4 the limit is 1 + 4.8 = 5.8, rounded to 6.
  EXPECT_EQ(proc.fpc.limit & 0x3F, 6u) << "forced: round(25 · 0.04 + 5 · 0.96)";
  EXPECT_EQ(proc.afe.windowStart, 832u | 546u << 16) << "margins 20 and 18; 834 aligned to 8";
  EXPECT_EQ(proc.afe.dataSize % 16, 0u);
  // The site count matches the direct test's, but this path stores 8 bytes a site instead of 6.
  EXPECT_EQ(proc.afe.dataSize, 4u * 38400 * 8);
}

TEST(PdafGenerators, PdcFollowsItsSwitches) {
  PDC pdc{};
  // The noise floor and scale are not named here and so are 0, which the first noise entry below
  // depends on.
  PDC::Input in{
      .width = 4224, .height = 3024, .binX = 1, .binY = 1, .gain = 4, .digitalGain = 4096};
  in.fpx.enable = 1;
  in.fpc.enable = 1;
  in.fpc.areaList = 1;
  in.afe.enable = 1;
  in.afe.areaList = 1;
  in.afe.on = 1;
  pdc.Gen(SensorOf(kImx343), in);
  EXPECT_EQ(pdc.afe.noise[0], 0u) << "a zero noise model";
  EXPECT_EQ(pdc.fpx.enable & 7, 5u);
  // Unlike the offline path above, this one lists the focus areas when asked, so the count is not
  // 0.
  EXPECT_NE(pdc.fpc.pixelCount, 0u);
  EXPECT_EQ(pdc.afe.windowStart, 826u | 546u << 16);
  EXPECT_EQ(pdc.afe.dataSize, 4u * 38400 * 6);
  // `enable` and `areaList` stay set, so this shows that `on` alone is enough to stop the
  // extraction.
  in.afe.on = 0;
  pdc.Gen(SensorOf(kImx343), in);
  EXPECT_EQ(pdc.afe.control & 3, 0u);
  EXPECT_EQ(pdc.afe.dataSize, 0u);
}

TEST(PdafGenerators, InfraredPresetFromModuleMemory) {
  uint8_t gain[384] = {}, xtalk[72] = {};
  // The other bytes stay 0, so the 200 expected below comes from these four alone and is the same
  // for all phases.
  for (int p = 0; p < 4; ++p) xtalk[64 + p] = 50;  // Gains 6400: (16 + 6400) >> 5 = 200.
  int16_t scratch[64];
  PDP pdp = Dirty<PDP>();
  PDAF::GetPDPPreset_CV_VD56G0_1x1HV(gain, sizeof gain, xtalk, sizeof xtalk, 0, scratch, &pdp);
  EXPECT_EQ(pdp.w0, 4u);
  EXPECT_EQ(pdp.w4, 0xFFFFu);
  EXPECT_EQ(pdp.w5, 0xFFFEu);
  EXPECT_EQ(pdp.w7, 1'945'184u);
  EXPECT_EQ(pdp.w8, 1'636'801u);
  // Crosstalk 0: (8192 + 16) >> 5 = 256 above; table 3 holds the average of its halves there.
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(pdp.table[t * PDP::kTableWords + 100], 200u | 256u << 10) << t;
  }
  EXPECT_EQ(pdp.a[0], 1u | 8u << 4 | 8u << 16);
  EXPECT_EQ(pdp.b[6], 9u | 8u << 16);
  EXPECT_EQ(pdp.c[6], 137u | 163u << 16);
  EXPECT_EQ((pdp.a[13] >> 1) & 3, 2u);
  // The record began as ones, so the 0 shows that entries past the fourteenth are cleared.
  EXPECT_EQ(pdp.a[14], 0u) << "fourteen areas in mode 0";

  PDAF::GetPDPPreset_CV_VD56G0_1x1HV(gain, sizeof gain, xtalk, sizeof xtalk, 1, scratch, &pdp);
  // In mode 1 this table has its halves the other way round, 256 below and 200 above, and all
  // sixteen area entries reach up to a[15].
  EXPECT_EQ(pdp.table[PDP::kTableWords + 7], 256u | 200u << 10);
  EXPECT_EQ(pdp.a[15], 1u | 1u << 1 | 16u << 4 | 16u << 16);

  PDAF::GetPDPPreset_CV_VD56G0_1x1HV(gain, sizeof gain, xtalk, sizeof xtalk, 2, scratch, &pdp);
  // The mode 1 run left values in the same record, so these zeros show that tables and areas are
  // cleared before the mode is looked at.
  EXPECT_EQ(pdp.table[7], 0u);
  EXPECT_EQ(pdp.a[0], 0u) << "other modes: the header alone";

  pdaf_test::ClearLog();
  // One byte less than the 72 accepted above is refused, with a single log line. The length passed
  // in decides this, as the array itself is unchanged.
  PDAF::GetPDPPreset_CV_VD56G0_1x1HV(gain, sizeof gain, xtalk, 71, 0, scratch, &pdp);
  EXPECT_EQ(pdp.table[7], 0u);
  EXPECT_EQ(pdaf_test::LinesWith("module memory too short"), 1);
}

}  // namespace
