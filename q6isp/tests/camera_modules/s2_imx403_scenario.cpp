// Board 224's rear camera with an IMX403 (second silicon, UW) on the IMX343 family's chip model at
// bus 0 / 0x10, found by the default table after its earlier rows: module data of the old
// 6,144-byte layout with two defects, SIFR mode 7 with its window, link and quiet-time registers,
// the frame rate, the link rate switched off while streaming, and the defect tables of three modes.
// Expected values are the chip model's registers and frame clock, or closed forms worked out here.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/s2_module_images.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx343;
using s2_images::Defect;

constexpr unsigned kChannel = 0;
constexpr uint32_t kBoard = 224;

Imx343::Identity Imx403Uw() {
  Imx343::Identity identity = Imx343::Imx403Identity();
  identity.generation = 2;
  identity.revision2 = 0xC0;  // Sub-version 3: the UW register set.
  return identity;
}

class Imx403Module : public modules_test::ModuleScenario {
 protected:
  Imx403Module() : ModuleScenario(kBoard), chip(board, Imx403Uw(), Imx343::kDescription403) {}

  void SetUp() override {
    ModuleScenario::SetUp();
    chip.SetOtpImage(s2_images::Imx403OldModule(
        0x10, {Defect{.x = 1000, .y = 3000}, Defect{.x = 1001, .y = 1203}}));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, rig::Board224Rear(camera));
    Boot();
    booted = true;
  }
  void TearDown() override {
    if (booted) (void)Step("S2del");
    ModuleScenario::TearDown();
  }
  /// Lets the bus send what a step queued.
  void Settle() { board.RunFor(std::chrono::milliseconds(2)); }
  uint32_t Reg(uint32_t address, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[address + i];
    return value;
  }
  /// Bytes written to `address` since `from` (an index into the chip's write log).
  size_t WritesTo(uint32_t address, size_t from = 0) {
    size_t n = 0;
    for (size_t i = from; i < chip.writes().size(); ++i) n += chip.writes()[i].address == address;
    return n;
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  void ProbeAndMode7() {
    ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
    ASSERT_EQ(Step("S2minfo"), 0u);
    ASSERT_EQ(Step("S2cfg", 7), 0u);
    Settle();
  }

  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

TEST_F(Imx403Module, TheDefaultTableFindsItAfterItsEarlierRowsAndReadsTheOldModule) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  EXPECT_EQ(Step("S2info", 0), 3u) << "bits 7-6 of 0x0002";
  // Byte 6114 = 0x10: colour-filter type 2, whose process is 4.
  EXPECT_EQ(LogCount("IMX403:colorFilterType = 2 process = 4\n"), 1u);
  EXPECT_EQ(Step("S2info", 5), 300u) << "board 224's HS level";
}

TEST_F(Imx403Module, TheSensorInformationReportsALongestFrameOfOneSecondInEveryMode) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  // Mode 3's minimum rate is two frames a second: derived from the mode it would be 0.5 s.
  for (const uint64_t mode : {0u, 3u}) {
    ASSERT_EQ(Step("S2cfg", mode), 0u);
    EXPECT_EQ(Step("R5info", kChannel, 4), 1'000'000u) << "mode " << mode;
  }
  EXPECT_EQ(Step("R5info", kChannel, 0), 16u);
  EXPECT_EQ(Step("R5info", kChannel, 1), 1'000'000u);
  EXPECT_EQ(Step("R5info", kChannel, 2), 9u) << "the configuration count";
  EXPECT_EQ(Step("R5info", kChannel, 5), uint64_t{376} << 16 | 358);
}

TEST_F(Imx403Module, ItsNineTestPatternsAreDeclaredFromConstruction) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  EXPECT_EQ(Step("R5npat", kChannel), 9u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  EXPECT_EQ(Step("R5npat", kChannel), 9u) << "the module data leaves the count";
}

TEST_F(Imx403Module, Mode7ProgramsTheLinkTheWindowsAndTheSync) {
  ProbeAndMode7();
  EXPECT_EQ(Reg(0x0551, 1), 2u);
  EXPECT_EQ(Reg(0x0552, 1), 2u);
  EXPECT_EQ(Reg(0x0525, 2), 0x0101u) << "transmitter bytes not set yet: 1 in both halves";
  EXPECT_EQ(Reg(0x0550, 1), 1u);
  EXPECT_EQ(Reg(0x0528, 2), 37550u) << "array 0, index 0";
  EXPECT_EQ(LogCount("HsOutputVoltage (indv) IMX403: 300 mV: reg: 0x0808\n"), 1u);
  EXPECT_EQ(Reg(0x0518, 2), 0x0808u) << "(300 - 100) / 25 on two lanes";
  EXPECT_EQ(Reg(0x051A, 2), 0x0202u);
  // Mode 7 reads 6048 / 2 rows from y 76: the window starts on the 16-row boundary below and
  // ends on the one past y + rows + 7, with its low three bits set.
  const uint32_t y = 76, rows = 6048 / 2;
  const uint32_t start = y & ~15U, end = ((rows + y + 7) & ~15U) | 7;
  EXPECT_EQ(Reg(0x0160, 2), start);
  EXPECT_EQ(Reg(0x0162, 2), end);
  EXPECT_EQ(Reg(0x0176, 2), y - start);
  EXPECT_EQ(Reg(0x0164, 2), start);
  EXPECT_EQ(Reg(0x0166, 2), end);
  EXPECT_EQ(Reg(0x017A, 2), rows);
  // One strobe-clock line: ceil(2532 pixel clocks × 8.8 MHz / 1020 MHz).
  EXPECT_EQ(Reg(0x0347, 1), (2532ULL * 8'800'000 + 1'019'999'999) / 1'020'000'000);
  EXPECT_EQ(Reg(0x6F26, 1), 1u);
  EXPECT_EQ(Reg(0x6F25, 1), 7u);
}

TEST_F(Imx403Module, StreamingStartsAndTheFirstQuietTimeUpdateWritesTheEightRegisters) {
  ProbeAndMode7();
  ASSERT_EQ(Step("S2strm"), 0u);
  EXPECT_EQ(LogCount("StreamingStart: ALPM 0x22bc20458: 0x0\n"), 1u);
  EXPECT_EQ(Reg(0x0100, 1), 1u);
  ASSERT_EQ(Step("S2quiet"), 0u);
  Settle();
  // Read-out height and second window are both 3048 rows (d = 0); the SIFR frame is 6714 lines.
  const uint32_t l = 3048, o = 6714, d = 0, half = d / 2;
  const uint32_t end2 = (half + l + 211) & ~3U;
  EXPECT_EQ(Reg(0x03B1, 3), 8u);
  EXPECT_EQ(Reg(0x03B5, 3), 164u);
  EXPECT_EQ(Reg(0x03C1, 3), 4u);
  EXPECT_EQ(Reg(0x03C5, 3), end2);
  EXPECT_EQ(Reg(0x03B9, 3), o + 8);
  EXPECT_EQ(Reg(0x03BD, 3), o + 164);
  EXPECT_EQ(Reg(0x03C9, 3), o + 4);
  EXPECT_EQ(Reg(0x03CD, 3), end2 + o);
  const size_t mark = chip.writes().size();
  ASSERT_EQ(Step("S2quiet"), 0u);
  Settle();
  EXPECT_EQ(chip.writes().size(), mark) << "nothing pending: nothing written";
}

TEST_F(Imx403Module, AHostWindowIsAlignedToSixteenRowsAndSetsTheQuietTimeItLeaves) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  ASSERT_EQ(Step("S2strm"), 0u);
  Settle();
  // Mode 0 reads rows 0-3175. The host's rows 1000-1999 become 992 to 2000 | 7.
  ASSERT_EQ(Step("R5rdout", kChannel, 1000 << 16 | 1999, 0), 0u);
  Settle();
  const uint32_t s = 1000 & ~15U, e = ((1999 + 8) & ~15U) | 7;
  EXPECT_EQ(Reg(0x0164, 2), s);
  EXPECT_EQ(Reg(0x0166, 2), e);
  EXPECT_EQ(Reg(0x017A, 2), e - s + 1) << "mode 0 crops no rows";
  EXPECT_EQ(Reg(0x0160, 2), 0u) << "the first window stays the mode's";
  ASSERT_EQ(Step("S2quiet"), 0u);
  Settle();
  // Unbinned, with d = 3176 - (e - s + 1) rows left out, past the 290 below which start2 is 4.
  const uint32_t l = e - s + 1, d = 3176 - l, half = d / 2;
  EXPECT_EQ(Reg(0x03B5, 3), 164u);
  EXPECT_EQ(Reg(0x03C1, 3), (half & ~3U) + 8);
  EXPECT_EQ(Reg(0x03C5, 3), (half + l + 211) & ~3U);
  EXPECT_EQ(Reg(0x03B9, 3), 8u) << "no SIFR readout";
  EXPECT_EQ(Reg(0x03CD, 3), 4u);
}

TEST_F(Imx403Module, ABinnedModeKeepsItsWindowAndHalvesTheQuietTimesRows) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  ASSERT_EQ(Step("S2cfg", 4), 0u);
  ASSERT_EQ(Step("S2strm"), 0u);
  Settle();
  const size_t mark = chip.writes().size();
  ASSERT_EQ(Step("R5rdout", kChannel, 1000 << 16 | 1999, 0), 0u);
  Settle();
  EXPECT_EQ(WritesTo(0x0164, mark), 0u) << "a host window in a binned mode changes nothing";
  ASSERT_EQ(Step("S2quiet"), 0u);
  Settle();
  // Mode 4 reads 2 x 1188 rows from y 400 (rows 400-2775); the window leaves none out.
  const uint32_t l = 2 * 1188;
  EXPECT_EQ(Reg(0x0164, 2), 400u);
  EXPECT_EQ(Reg(0x0166, 2), 2775u);
  EXPECT_EQ(Reg(0x03B5, 3), 184u);
  EXPECT_EQ(Reg(0x03C1, 3), 4u);
  EXPECT_EQ(Reg(0x03C5, 3), (l / 2 + 211) & ~3U);
}

TEST_F(Imx403Module, FrameRateSetsTheFrameLengthAndTheChipRunsAtIt) {
  ProbeAndMode7();
  ASSERT_EQ(Step("S2strm"), 0u);
  EXPECT_EQ(Step("S2rate", 0x1000), 0x1000u);
  // 1020 MHz × 256 / (2532 × 0x1000) lines, bit 0 cleared.
  const uint64_t lines = 1'020'000'000ULL * 256 / (2532ULL * 0x1000) & ~1ULL;
  EXPECT_EQ(Reg(0x0156, 2), lines);
  board.RunFor(std::chrono::milliseconds(200));
  EXPECT_NEAR(rig::InSeconds(chip.period()) * 1e6, lines * 2532 / 1020.0, 0.01);
}

TEST_F(Imx403Module, AFrameRateOutsideTheModesRangeIsClampedToIt) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  // Mode 3 runs at 2 to 29.99 frames a second (line 5936), mode 4 at 1 to 239.99 (line 2476).
  struct Case {
    uint64_t mode, rate, clamped, line;
  };
  for (const Case c : {Case{3, 0x0100, 0x0200, 5936}, Case{4, 0x7000, 0x7000, 2476},
                       Case{4, 0xFFFF, 61437, 2476}}) {
    ASSERT_EQ(Step("S2cfg", c.mode), 0u);
    EXPECT_EQ(Step("S2rate", c.rate), c.clamped) << "mode " << c.mode;
    const uint64_t lines = 1'020'000'000ULL * 256 / (c.line * c.clamped);
    EXPECT_EQ(Reg(0x0155, 1), (lines >> 16) & 0x7F) << "mode " << c.mode;
    EXPECT_EQ(Reg(0x0156, 2), lines & 0xFFFE) << "mode " << c.mode;
  }
}

TEST_F(Imx403Module, SwitchingTheLinkRateOffWhileStreamingSendsNoRate) {
  ProbeAndMode7();
  ASSERT_EQ(Step("S2strm"), 0u);
  const size_t mark = chip.writes().size();
  EXPECT_EQ(Step("S2mipi", 0xFFFF), 0u);
  Settle();
  EXPECT_EQ(Reg(0x0525, 2), 0x0101u);
  EXPECT_EQ(Reg(0x0550, 1), 0u);
  EXPECT_EQ(WritesTo(0x0528, mark), 0u);
  EXPECT_EQ(LogCount("MipiFreqConfigSet: DEBUG Override: ALPM disable\n"), 1u);
}

TEST_F(Imx403Module, DefectTablesFollowEachModesWindowAndFold) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  const auto packed = [](uint32_t x, uint32_t y) { return (y % 2048) << 13 | x; };
  // Mode 7: window from row 64, crop 12 rows. Row 3000 lands at 2924: after the separator, so
  // two pixels make three words.
  EXPECT_EQ(Step("S2defect", 7, 0), uint64_t{2} << 32 | 3);
  EXPECT_EQ(Step("S2defect", 7, 1), packed(1001, 1203 - 76));
  EXPECT_EQ(Step("S2defect", 7, 2), 0xFFFFFFu);
  EXPECT_EQ(Step("S2defect", 7, 3), packed(1000, 3000 - 76));
  EXPECT_EQ(Step("S2defrec", 7, 0, 0), 1001u);
  EXPECT_EQ(Step("S2defrec", 7, 0, 1), 1127u);
  EXPECT_EQ(Step("S2defrec", 7, 0, 2), 0u);
  EXPECT_EQ(Step("S2defrec", 7, 0, 3), 255u);
  EXPECT_EQ(Step("S2defrec", 7, 1, 1), 2924u);
  // Mode 4 bins 2 × 2 from row 400: c → 2⌊c / 4⌋ + (c mod 2); the other defect falls outside.
  const auto fold = [](uint32_t c) { return 2 * (c / 4) + c % 2; };
  EXPECT_EQ(Step("S2defect", 4, 0), uint64_t{1} << 32 | 1);
  EXPECT_EQ(Step("S2defect", 4, 1), packed(fold(1001), fold(1203 - 400)));
  EXPECT_EQ(Step("S2defrec", 4, 0, 0), 501u);
  EXPECT_EQ(Step("S2defrec", 4, 0, 1), 401u);
  // Mode 9 is past the nine-row table: no defects.
  EXPECT_EQ(Step("S2defect", 9, 0), 0u);
}

TEST_F(Imx403Module, TheCommonEntrysIndexSendsTheCommonListAgainAndAnIndexPastTheSetNone) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  (void)Step("S2dbg", 10);
  // The access sequence's third write opens the reset's sequence and each common list.
  const auto sequences = [this](size_t from) {
    size_t n = 0;
    for (size_t i = from; i < chip.writes().size(); ++i) {
      n += chip.writes()[i].address == 0x3001 && chip.writes()[i].value == 0x34;
    }
    return n;
  };
  size_t mark = chip.writes().size();
  ASSERT_EQ(Step("S2init", 0), 0u);
  EXPECT_EQ(sequences(mark), 2u);
  mark = chip.writes().size();
  ASSERT_EQ(Step("S2init", 9), 0u);
  EXPECT_EQ(sequences(mark), 3u);
  mark = chip.writes().size();
  ASSERT_EQ(Step("S2init", 10), 0u);
  EXPECT_EQ(sequences(mark), 2u);
  EXPECT_EQ(LogCount("no register list for mode 10\n"), 1u);
  EXPECT_EQ(Reg(0x5204, 1), 0u) << "the rest of the set-up still runs";
}

TEST_F(Imx403Module, ThePhaseDetectionWindowFollowsTheModeAndNoneLiesPastTheTable) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  // Mode 4 bins 2 × 2 from row 400: the window is the full-resolution one of its output.
  EXPECT_EQ(Step("S2pdaf", 4, 0), uint64_t{0} << 32 | 400);
  EXPECT_EQ(Step("S2pdaf", 4, 1), uint64_t{2 * 2112} << 32 | 2 * 1188);
  EXPECT_EQ(Step("S2pdaf", 4, 2), uint64_t{2} << 32 | 2);
  EXPECT_EQ(Step("S2pdaf", 4, 3), 0u) << "not a photo mode";
  // Mode 8 starts at (0, 80) with 96 columns cropped.
  EXPECT_EQ(Step("S2pdaf", 8, 0), uint64_t{96} << 32 | 80);
  EXPECT_EQ(Step("S2pdaf", 8, 3), 1u);
  // Mode 9 has no row in the nine-row table: a zeroed description.
  EXPECT_EQ(Step("S2pdaf", 9, 1), 0u);
  EXPECT_EQ(Step("S2pdaf", 9, 4), 0u);
}

TEST_F(Imx403Module, TheFlashPulseIsCountedInLinesOfTheMode) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  (void)Step("S2flash", 100'000, 10'000);
  board.RunFor(std::chrono::milliseconds(2));
  const double line = 2532.0 / 1020.0;  // µs.
  EXPECT_EQ(Reg(0x0359, 3), static_cast<uint32_t>(10.0 / line));
  EXPECT_EQ(Reg(0x0365, 3), static_cast<uint32_t>(100.0 / line));
  EXPECT_EQ(Reg(0x0347, 1), 0u);
  EXPECT_EQ(Reg(0x5211, 1), 1u);
  EXPECT_EQ(Reg(0x0348, 1), 1u);
  EXPECT_EQ(Reg(0x012F, 1), 1u);
  // A width under two lines is two.
  (void)Step("S2flash", 0, 1'000);
  board.RunFor(std::chrono::milliseconds(2));
  EXPECT_EQ(Reg(0x0359, 3), 2u);
}

TEST_F(Imx403Module, TheTemperatureIsTheSixteenBitReadingOfItsScale) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  chip.SetTemperature(40.0);
  const double code = std::round((40.0 + 10.0) * 2047.0 / 105.0);
  EXPECT_NEAR(static_cast<double>(Step("S2temp")) / 1e4, code * 105.0 / 2047.0 - 10.0, 1e-3);
  EXPECT_EQ(Reg(0x0129, 1), 1u) << "the next reading started";
  EXPECT_EQ(Reg(0x0510, 1), 0u) << "not streaming: the read is wrapped in 0x0510 = 1, 0";
}

TEST_F(Imx403Module, ThumbnailsAreSizedFromTheModeAndAZeroScaleGivesNothing) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  // Mode 0 is 4224 × 3176: at 8 × 8, 528 × 397 pixels, ((528 × 2) & 0x1FFFC) × (397 & ~1) bytes.
  EXPECT_EQ(Step("S2thumb", 8, 8, 4),
            uint64_t{1056 * 396} << 32 | uint64_t{2112 / 8} << 16 | 1188 / 8);
  EXPECT_EQ(Step("S2thumb", 0, 0, 4), 0u);
}

TEST_F(Imx403Module, AfterAnArraySwitchTheSameIndexIsSetAgainEveryTime) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  const std::string line =
      "MipiFreqConfigSet: DEBUG Override: frequency (Hz): " + std::to_string(20730ULL * 200'000) +
      "\n";
  // The switch selects index 0 of array 1; the previous array stays 0 from then on, so a request
  // for the current index is not taken as a repeat.
  EXPECT_EQ(Step("S2agile", 1), 0u);
  EXPECT_EQ(LogCount(line), 1u);
  EXPECT_EQ(Step("S2mipi", 0), 0u);
  EXPECT_EQ(Step("S2mipi", 0), 0u);
  EXPECT_EQ(LogCount(line), 3u);
  ASSERT_EQ(Step("S2strm3", 0x2000, 7000, 256), 0u);
  EXPECT_EQ(LogCount("IMX403: StreamingStart: exp: 0x2000\n"), 1u);
}

TEST_F(Imx403Module, LinkFrequenciesAreAnsweredOnlyInsideTheCurrentArray) {
  ASSERT_EQ(Step("S2probe", kChannel, 0), 1u);
  ASSERT_EQ(Step("S2minfo"), 0u);
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  // Codes count 100 kHz in the MIPI view and 200 kHz on the link, whose rates pass 2^32 Hz.
  EXPECT_EQ(Step("S2mipig", 5), 39240ULL * 100'000);
  EXPECT_EQ(Step("S2lpdpg", 0), 37550ULL * 200'000);
  EXPECT_EQ(Step("S2mipig", 6), 0u) << "array 0 has six codes";
  EXPECT_EQ(Step("S2lpdpg", 9), 0u);
  EXPECT_EQ(Step("S2agile", 2), 1u) << "two arrays";
  EXPECT_EQ(Step("S2agile", 1), 0u);
  EXPECT_EQ(Step("S2mipig", 6), 19910ULL * 100'000) << "array 1 has seven";
  // Below the raw-code floor a number that is no index is refused; above it it is a raw code.
  EXPECT_EQ(Step("S2mipi", 4096), 1u);
  EXPECT_EQ(Step("S2mipi", 4097), 0u);
  EXPECT_EQ(LogCount("MipiFreqConfigSet: DEBUG Override: frequency (Hz): 819400000\n"), 1u);
}

}  // namespace
