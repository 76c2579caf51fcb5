// Board 175's wide camera with an IMX503 on the IMX343 family's chip model (bus 4 / 0x10), whose
// identity reads 00 00 until its scratch register is written: the probe, the NVM defect block,
// mode 0 with its windows and quiet-time bursts, the split phase-detection readout (region,
// size, the enable list, its line time and cost, stopping), the refused regions, mode 7, the
// flash pulse, and the debug list of register writes. Expected values are the chip model's
// registers, transfers and line length, or closed forms worked out here.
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
constexpr uint32_t kBoard = 175;
constexpr uint64_t kOverrideCode = 0x20181101;

/// The split-PD frame of a region: luminance values of 2^(k + 1) columns, 12 bits each, lines
/// padded to 64 bytes, left and right lines interleaved, in 384-byte packets of which the last is
/// padded to 12 and then to 16 bytes.
uint32_t SplitFrameBytes(uint32_t columns, uint32_t rows, uint32_t k) {
  const uint32_t samples = columns >> (k + 1);
  const uint32_t width = (samples * 12 + 7) / 8;
  const uint32_t padded = (width + 63) / 64 * 64;
  const uint32_t total = padded * (rows / 2) * 2;
  const uint32_t packets = (total + 383) / 384;
  uint32_t last = (total - 1) % 384 + 1;
  last = (last + 11) / 12 * 12;
  last = (last + 15) / 16 * 16;
  return (packets - 1) * 384 + last;
}

class Imx503Module : public modules_test::ModuleScenario {
 protected:
  Imx503Module()
      : ModuleScenario(kBoard),
        chip(board, Imx343::Imx503Identity(), Imx343::kDescription503, true) {}

  void SetUp() override {
    ModuleScenario::SetUp();
    chip.SetOtpImage(s2_images::Imx503Module(3, {Defect{.x = 1200, .y = 801, .type = 1}}));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, rig::Board174Channel0(camera));
    Boot();
    booted = true;
  }
  void TearDown() override {
    if (booted) (void)Step("S2del");
    ModuleScenario::TearDown();
  }
  void Settle() { board.RunFor(std::chrono::milliseconds(2)); }
  uint32_t Reg(uint32_t address, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[address + i];
    return value;
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  /// Whether a transaction wrote exactly `bytes` (register address first).
  bool Sent(const std::vector<uint8_t>& bytes, size_t from = 0) {
    const auto& t = chip.Transfers();
    for (size_t i = from; i < t.size(); ++i) {
      if (t[i].written == bytes) return true;
    }
    return false;
  }
  void ProbeAndRead() {
    ASSERT_EQ(Step("S2probe", kChannel, 1), 1u);
    ASSERT_EQ(Step("S2minfo"), 0u);
    (void)Step("S2dbg", 10);
  }
  void Mode0() {
    ProbeAndRead();
    ASSERT_EQ(Step("S2cfg", 0), 0u);
    Settle();
  }

  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

TEST_F(Imx503Module, AnIdentityNotYetReadableIsTakenWhenTheScratchRegisterKeepsItsValue) {
  EXPECT_FALSE(chip.IdentityShown());
  ASSERT_EQ(Step("S2probe", kChannel, 1), 1u);
  EXPECT_TRUE(chip.IdentityShown());
  EXPECT_EQ(chip[0x0510], 0) << "the scratch register is cleared again";
  EXPECT_EQ(LogCount("IMX503::IsAttached : SensorID(at 0000): 0000  LINE:"), 1u);
  EXPECT_EQ(LogCount("splitPD cap " + std::to_string(SplitFrameBytes(4224, 3176, 2)) + "\n"), 1u);
}

TEST_F(Imx503Module, ItDeclaresTwentyOneTestPatternsAndReportsEighteenConfigurations) {
  ProbeAndRead();
  EXPECT_EQ(Step("R5npat", kChannel), 21u);
  EXPECT_EQ(Step("R5info", kChannel, 2), 18u);
}

TEST_F(Imx503Module, TheDefectBlockSkipsItsLeadingRecordsAndAddsEachRecordsNeighbour) {
  ProbeAndRead();
  // Category 1 with type 1: the record's pixel and the one two columns and two rows on.
  const auto packed = [](uint32_t x, uint32_t y) { return y << 13 | x; };
  EXPECT_EQ(Step("S2defect", 0, 0), uint64_t{2} << 32 | 2);
  EXPECT_EQ(Step("S2defect", 0, 1), packed(1200, 801));
  EXPECT_EQ(Step("S2defect", 0, 2), packed(1202, 803));
}

TEST_F(Imx503Module, Mode0ProgramsItsLinkWindowsQuietTimeAndSync) {
  ProbeAndRead();
  chip.ClearTransfers();
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  Settle();
  EXPECT_EQ(Reg(0x0528, 2), 43000u) << "array 0, index 0";
  EXPECT_EQ(Reg(0x0156, 2), 3864u);
  EXPECT_EQ(Reg(0x0518, 2), 0x0E0Eu) << "(450 - 100) / 25";
  EXPECT_EQ(Reg(0x017A, 2), 3176u);
  // Both windows as one burst: rows 0 to 3175.
  EXPECT_TRUE(Sent({0x01, 0x60, 0x00, 0x00, 0x0C, 0x67, 0x00, 0x00, 0x0C, 0x67}));
  // The quiet times as two 7-byte bursts: d = 3176 - 3176 = 0, so 4 and 212, then 4 and
  // 256 + d / 2 + 3176.
  const uint32_t v = 256 + 3176;
  EXPECT_TRUE(Sent({0x03, 0xB1, 0, 0, 4, 0, 0, 0, 212}));
  EXPECT_TRUE(
      Sent({0x03, 0xC1, 0, 0, 4, 0, 0, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}));
  EXPECT_EQ(Reg(0x7F26, 1), 1u);
  EXPECT_EQ(Reg(0x7F25, 1), 7u);
}

TEST_F(Imx503Module, LinkTrainingSendsTheFivePairsAndReadsTheReceiversLanes) {
  Mode0();
  ASSERT_EQ(Step("S2train"), 0u);
  EXPECT_EQ(Reg(0x0511, 1), 0x83u) << "link setting 2 - 127";
  EXPECT_EQ(Reg(0x052C, 1), 0x21u);
  EXPECT_EQ(Reg(0x0500, 1), 1u);
  EXPECT_EQ(Reg(0x0510, 1), 1u);
  EXPECT_EQ(LogCount("LPDP full link training passed!: 0x0000  0x4D\n"), 1u);
}

TEST_F(Imx503Module, ACropSetsTheAlignedRegionAndItsFrameSize) {
  Mode0();
  ASSERT_EQ(Step("S2scrop", 32u << 16 | 40, 2000u << 16 | 1000), 0u);
  EXPECT_EQ(Step("S2spdf", 2), 32u);
  EXPECT_EQ(Step("S2spdf", 3), 40u);
  EXPECT_EQ(Step("S2spdf", 4), (32u + 2000 - 16) | 15);
  EXPECT_EQ(Step("S2spdf", 5), 40u + 1000 - 1);
  EXPECT_EQ(Step("S2spdf", 8), SplitFrameBytes(2000, 1000, 2));
}

TEST_F(Imx503Module, AnOddCropStartsOnAnAlignedColumnAndAnEvenRowAndEndsOnAnOddOne) {
  Mode0();
  ASSERT_EQ(Step("S2scrop", 1u << 16 | 3, 100u << 16 | 10), 0u);
  EXPECT_EQ(Step("S2spdf", 2), 16u);
  EXPECT_EQ(Step("S2spdf", 3), 4u);
  EXPECT_EQ(Step("S2spdf", 4), (1u + 100 - 16) | 15);
  EXPECT_EQ(Step("S2spdf", 5), 11u) << "3 + 10 - 1 = 12 is even";
  EXPECT_EQ(Step("S2spdf", 8), SplitFrameBytes(95 - 16 + 1, 11 - 4 + 1, 2));
}

TEST_F(Imx503Module, DisablingWhileIdleSendsOnlyTheTailAndAModeOnTheSplitLineCostsNothing) {
  Mode0();
  ASSERT_EQ(Step("S2spd", 1), 0u);
  Settle();
  size_t mark = chip.writes().size();
  ASSERT_EQ(Step("S2spd", 0), 0u);
  Settle();
  ASSERT_EQ(chip.writes().size() - mark, 2u) << "no mode list while not streaming";
  EXPECT_EQ(chip.writes()[mark].address, 0x0254u);
  EXPECT_EQ(chip.writes()[mark].value, 3u);
  EXPECT_EQ(chip.writes()[mark + 1].address, 0x0169u);
  EXPECT_EQ(chip.writes()[mark + 1].value, 0u);
  // Mode 3 already runs at the split-PD line: nothing to lose, the line stays the mode's.
  ASSERT_EQ(Step("S2cfg", 3), 0u);
  Settle();
  EXPECT_EQ(Step("S2cit", 3), 0u);
  EXPECT_EQ(Step("S2spdf", 9), chip.Value({0x015A, 2}) / 2);
}

TEST_F(Imx503Module, EnablingWhileStreamingSendsTheListOnceAndTheSettingsOnlyWhenChanged) {
  Mode0();
  ASSERT_EQ(Step("S2scrop", 32u << 16 | 40, 2000u << 16 | 1000), 0u);
  ASSERT_EQ(Step("S2strm"), 0u);
  Settle();
  size_t mark = chip.writes().size();
  ASSERT_EQ(Step("S2spd", 1), 0u);
  Settle();
  EXPECT_EQ(chip.writes().size() - mark, 22u) << "8 mode pairs, 2 tail pairs, 12 luminance";
  EXPECT_EQ(Reg(0x015A, 2), 0x1A00u);
  EXPECT_EQ(Reg(0x0169, 1), 1u);
  EXPECT_EQ(Reg(0x0579, 1), 0x19u);
  EXPECT_EQ(Reg(0x4961, 1), 1u);
  EXPECT_EQ(Reg(0x49CD, 1), 1u);
  EXPECT_EQ(Reg(0x0254, 1), 0u);
  const uint32_t padded = ((2000 / 8 * 12 + 7) / 8 + 63) / 64 * 64;
  EXPECT_EQ(Reg(0x05B2, 2), padded);
  EXPECT_EQ(Reg(0x02A4, 2), 0x0202u);
  EXPECT_EQ(Reg(0x0258, 2), 32u);
  EXPECT_EQ(Reg(0x025A, 2), 40u);
  EXPECT_EQ(Reg(0x025C, 2), 2031u);
  EXPECT_EQ(Reg(0x025E, 2), 1039u);
  // The line is now 0x1A00 half pixel clocks: 3328 clocks at 1020 MHz.
  EXPECT_EQ(chip.Value({0x015A, 2}) / 2, 3328u);
  EXPECT_EQ(Step("S2spdf", 10), static_cast<uint64_t>(3328.0 / 1020.0 * 1e6 + 0.5));
  mark = chip.writes().size();
  ASSERT_EQ(Step("S2spd", 1), 0u);
  Settle();
  EXPECT_EQ(chip.writes().size() - mark, 10u) << "the region is unchanged: no luminance pairs";

  // The cost: n lines of the window and margin, at the longer line, less the mode's own.
  const int64_t n = ((3176 + 7) & ~15) + 7 + 112;
  EXPECT_EQ(Step("S2cit", 0), static_cast<uint64_t>((n + 1) * 3328 - (n + 33) * 2200));

  // Stopping turns split PD off first: the disable list and its tail before the stream stops.
  mark = chip.writes().size();
  ASSERT_EQ(Step("S2stop"), 0u);
  Settle();
  size_t tail = 0, stop = 0;
  for (size_t i = mark; i < chip.writes().size(); ++i) {
    const auto& w = chip.writes()[i];
    if (w.address == 0x0254 && w.value == 3) tail = i;
    if (w.address == 0x0100 && w.value == 0) stop = i;
  }
  EXPECT_NE(tail, 0u);
  EXPECT_LT(tail, stop);
  EXPECT_EQ(Reg(0x015A, 2), 0x1130u) << "the mode's own line again";
  EXPECT_EQ(Reg(0x0169, 1), 0u);
}

TEST_F(Imx503Module, TheLuminanceOutputSwitchesOnlyOnAChangeAndTheReportPrintsTheSize) {
  Mode0();
  ASSERT_EQ(Step("S2strm"), 0u);
  ASSERT_EQ(Step("S2spd", 1), 0u);
  Settle();
  ASSERT_EQ(Step("S2luma", 0), 0u);
  Settle();
  EXPECT_EQ(Reg(0x0254, 1), 3u);
  const size_t mark = chip.writes().size();
  ASSERT_EQ(Step("S2luma", 0), 0u);
  Settle();
  EXPECT_EQ(chip.writes().size(), mark) << "already off";
  // The full frame of mode 0: 4224 / 8 values of 12 bits, 1588 line pairs, 384-byte packets.
  ASSERT_EQ(Step("S2spfn", 2, 0), 0u);
  EXPECT_EQ(LogCount("   Luminance Pixel format RAW12\n"), 1u);
  const uint32_t total = ((4224 / 8 * 12 / 8 + 63) / 64 * 64) * (3176 / 2) * 2;
  EXPECT_EQ(LogCount("   NumberofPackets " + std::to_string((total + 383) / 384) + "\n"), 1u);
  EXPECT_EQ(LogCount("   GetSplitPDSize w/o hdr = " +
                     std::to_string(SplitFrameBytes(4224, 3176, 2)) + "\n"),
            1u);
}

TEST_F(Imx503Module, RegionsNarrowerThanAStepOrLowerThanTwoRowsAreRefusedAndOthersClamped) {
  Mode0();
  const uint64_t size = Step("S2spdf", 8);
  const uint64_t xEnd = Step("S2spdf", 4);
  for (const uint64_t shape : {8u << 16 | 500, 100u << 16 | 1}) {
    EXPECT_EQ(Step("S2scrop", 0, shape), 0u);
    EXPECT_EQ(Step("S2spdf", 8), size);
    EXPECT_EQ(Step("S2spdf", 4), xEnd);
  }
  EXPECT_EQ(LogCount("refused\n"), 2u);
  ASSERT_EQ(Step("S2scrop", 0, 5000u << 16 | 3176), 0u);
  EXPECT_EQ(Step("S2spdf", 4), 4223u);
  EXPECT_EQ(Step("S2spdf", 5), 3175u);
}

TEST_F(Imx503Module, Mode7RunsOnTheSecondArrayWithoutSplitPD) {
  ProbeAndRead();
  ASSERT_EQ(Step("S2cfg", 7), 0u);
  Settle();
  EXPECT_EQ(Step("S2info", 8), 1u);
  EXPECT_EQ(Reg(0x0528, 2), 20750u) << "the override of array 1's first code";
  const size_t mark = chip.writes().size();
  const size_t lines = LogCount("SplitPDEnable:Cannot turn on split PD\n");
  EXPECT_EQ(Step("S2spd", 1), 0u);
  Settle();
  EXPECT_EQ(chip.writes().size(), mark);
  EXPECT_EQ(Step("S2spdf", 1), 0u) << "not active";
  EXPECT_EQ(LogCount("SplitPDEnable:Cannot turn on split PD\n"), lines + 1);
}

TEST_F(Imx503Module, TheFlashRequestHoldsTheStrobeForItsFramesAndTheStartTakesItsExposure) {
  ProbeAndRead();
  size_t mark = chip.writes().size();
  (void)Step("S2freq", 1);
  Settle();
  EXPECT_EQ(chip.writes().size(), mark) << "no frame to time it in before a mode";
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  Settle();
  (void)Step("S2freq", 1);
  Settle();
  // The strobe's high period: 1.2 frames of 3864 lines for each of the strobe's two frames.
  EXPECT_EQ(Reg(0x034C, 3), static_cast<uint32_t>(3864 * 1.2 * 2));
  EXPECT_EQ(Reg(0x0345, 3), 0u);
  EXPECT_EQ(Reg(0x012F, 1), 1u);
  EXPECT_EQ(Reg(0x0340, 1), 1u);
  (void)Step("S2freq", 0);
  Settle();
  EXPECT_EQ(Reg(0x012F, 1), 0u);
  EXPECT_EQ(Reg(0x0340, 1), 0u);
  ASSERT_EQ(Step("S2strm3", 0x4000, 4000, 512), 0u);
  Settle();
  EXPECT_EQ(LogCount("IMX503: StreamingStart: exp: 0x4000\n"), 1u);
  EXPECT_EQ(Reg(0x0100, 1), 1u);
}

TEST_F(Imx503Module, Mode19sWindowEndsExactlyAtItsLastRow) {
  ProbeAndRead();
  chip.ClearTransfers();
  ASSERT_EQ(Step("S2cfg", 19), 0u);
  Settle();
  // 6352 rows from row 0, not rounded to 16: rows 0 to 6351.
  const uint32_t end = 6352 - 1;
  const auto hi = static_cast<uint8_t>(end >> 8), lo = static_cast<uint8_t>(end);
  EXPECT_TRUE(Sent({0x01, 0x60, 0, 0, hi, lo, 0, 0, hi, lo}));
  EXPECT_EQ(Step("S2spdf", 1), 0u) << "no split PD in mode 19";
}

TEST_F(Imx503Module, TheFlashPulseIsAtLeastFourLinesAndNeedsAMode) {
  ProbeAndRead();
  size_t mark = chip.writes().size();
  (void)Step("S2flash", 100'000, 10'000);
  Settle();
  EXPECT_EQ(chip.writes().size(), mark) << "no line time before a mode";
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  Settle();
  const double line = 2200.0 / 1020.0;  // µs.
  (void)Step("S2flash", 0, static_cast<uint64_t>(3 * line * 1000));
  Settle();
  EXPECT_EQ(Reg(0x034D, 3), 4u);
}

TEST_F(Imx503Module, TheDebugListIsSentAfterEverySetUpAndReadOnlyInsideItsWindow) {
  ProbeAndRead();
  const uint32_t list = camera.memory().Allocate(64);
  const uint32_t entries[][3] = {
      {0x7000, 0x11, 0}, {0x7001, 0x22, 0}, {0x7002, 0x33, 0}, {0, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    for (size_t w = 0; w < 3; ++w) board.bus().Write32(list + 12 * i + 4 * w, entries[i][w]);
  }
  EXPECT_EQ(Step("S2spfn", kOverrideCode, list, list + 48), 0u);
  EXPECT_EQ(LogCount("IMX503 overwrite cmds [3]\n"), 1u);
  EXPECT_EQ(Step("S2info", 4), 3u);
  ASSERT_EQ(Step("S2cfg", 0), 0u);
  Settle();
  EXPECT_EQ(Reg(0x7000, 3), 0x112233u);
  // 30 bytes hold two whole entries.
  board.bus().Write32(list + 24, 0x7003);
  EXPECT_EQ(Step("S2spfn", kOverrideCode, list, list + 30), 0u);
  EXPECT_EQ(Step("S2info", 4), 2u);
  // An address that is not memory is refused with the line.
  EXPECT_EQ(Step("S2spfn", kOverrideCode, 0x10, 0x10 + 48), 0u);
  EXPECT_EQ(LogCount("invalid override data! 10 48\n"), 1u);
}

TEST_F(Imx503Module, ItsOwnTestPatternsSetTheGeneratorAndOffRestoresTheClips) {
  Mode0();
  ASSERT_EQ(Step("S2patt", 14, 1), 0u);
  EXPECT_EQ(Reg(0xD60E, 1), 0u);
  EXPECT_EQ(Reg(0x0664, 2), 0x3FFu);
  EXPECT_EQ(Reg(0x0668, 2), 0x3FFu);
  const uint32_t levels[4] = {0, 0x3FF, 0, 0x3FF};  // Pattern 14: the second and fourth.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Reg(0x062A + 2 * i, 2), levels[i]);
    EXPECT_EQ(Reg(0x063E + 2 * i, 2), levels[i]);
  }
  EXPECT_EQ(Reg(0x0628, 2), 1u);
  EXPECT_EQ(Reg(0x063C, 2), 1u);
  ASSERT_EQ(Step("S2patt", 10, 1), 0u);
  EXPECT_EQ(Reg(0x062A, 2), 0x0120u);
  EXPECT_EQ(Reg(0x0644, 2), 0x0100u);
  EXPECT_EQ(Reg(0xD60E, 1), 1u);
  ASSERT_EQ(Step("S2patt", 14, 0), 0u);
  EXPECT_EQ(Reg(0x0628, 2), 0u);
  EXPECT_EQ(Reg(0x063C, 2), 0u);
  EXPECT_EQ(Reg(0x0664, 2), 0x0200u);
  EXPECT_EQ(Reg(0x0668, 2), 0x0200u);
}

class Imx503OtherChip : public Imx503Module {
 protected:
  void SetUp() override {
    ModuleScenario::SetUp();
    chip.SetOtpImage(s2_images::Imx503Module(0, {}));
    placed = std::make_unique<rig::PlacedSensor>(camera, other, rig::Board174Channel0(camera));
    Boot();
    booted = true;
  }
  /// The placement goes before the chip it places.
  void TearDown() override {
    Imx503Module::TearDown();
    placed.reset();
  }
  Imx343 other{board, {.high = 0x05, .low = 0x04}, Imx343::kDescription503};
};

TEST_F(Imx503OtherChip, AnotherIdentityIsRefusedWithTheRailsLeftOn) {
  EXPECT_EQ(Step("S2probe", kChannel, 3), 0u);
  EXPECT_TRUE(camera.power().on(camera.rails().channel0_enable));
  EXPECT_EQ(LogCount("IMX503::IsAttached : SensorID(at 0000): 0504  LINE:"), 1u);
}

class Imx503ClaimingModule : public Imx503Module {
 protected:
  void SetUp() override {
    std::vector<uint8_t> nvm = s2_images::Imx503Module(0, {});
    // Category 5 claims 65,535 records: the stream runs to the memory's end and stops there.
    nvm[0x14C6] = 0xFF;
    nvm[0x14C7] = 0xFF;
    for (size_t i = 0x14CB; i < nvm.size(); ++i) nvm[i] = static_cast<uint8_t>(i * 37 + 11);
    ModuleScenario::SetUp();
    chip.SetOtpImage(std::move(nvm));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, rig::Board174Channel0(camera));
    Boot();
    booted = true;
  }
};

TEST_F(Imx503ClaimingModule, ADefectCountPastTheMemoryStopsAtItsEnd) {
  ProbeAndRead();
  // The full-resolution mode 19 sees nearly every decoded pixel; the list holds at most 600.
  const uint64_t taken = Step("S2defect", 19, 0) >> 32;
  EXPECT_GT(taken, 0u);
  EXPECT_LE(taken, 600u);
  EXPECT_EQ(Step("S2lpdpg", 6), 0u) << "six codes an array";
  EXPECT_EQ(Step("S2lpdpg", 5), 43030ULL * 200'000);
}

}  // namespace
