// The statistics pipe driver against the board's register banks and statistics pipes: the
// defaults each bank gets, the statistics header, the result records, the field operations whose
// words are worked out here by hand from the register map, the diagnostics, and a frame of the
// flat test scene through data source 5, whose sums follow from the scene in closed form.
#include <regex>
#include <string>
#include <vector>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/frontend/frontend_ops.h"

namespace {

using frontend_test::StatsOp;
using Status = rig::camera::StatisticsPipes::Status;

constexpr uint32_t kPipe[2] = {0x20000, 0x30000};
constexpr uint32_t kDmaA[2] = {0x90250, 0x90320};
constexpr uint32_t kDmaB[2] = {0x90A78, 0x90CF4};
constexpr uint32_t kRawDma0 = 0x900E8;

class FEStats : public drv_test::DriverScenario {
 protected:
  uint64_t Op(StatsOp op, uint64_t channel = 0, uint64_t arg = 0) {
    return Step("fsop", static_cast<uint64_t>(op), channel, arg);
  }
  uint32_t Record(uint32_t word) { return static_cast<uint32_t>(Step("fsrec", word)); }
  /// The header's bytes at `offset`, `bytes` of them, little-endian.
  uint32_t HeaderAt(uint32_t offset, unsigned bytes = 4) {
    const uint64_t both = uint64_t{Record(offset / 4 + 1)} << 32 | Record(offset / 4);
    const uint64_t value = both >> (8 * (offset % 4));
    return static_cast<uint32_t>(bytes == 4 ? value : value & ((1ull << (8 * bytes)) - 1));
  }
  /// Word `word` of pipe `pipe`'s block in bank `bank`.
  uint32_t Pipe(uint32_t word, unsigned pipe = 0, unsigned bank = 0) {
    return camera.banks().bank(bank).Peek32(kPipe[pipe] + 4 * word);
  }
  void PokePipe(uint32_t word, uint32_t value, unsigned pipe = 0, unsigned bank = 0) {
    camera.banks().bank(bank).Poke32(kPipe[pipe] + 4 * word, value);
  }
  uint32_t DmaB(uint32_t word, unsigned pipe = 0, unsigned bank = 0) {
    return camera.banks().bank(bank).Peek32(kDmaB[pipe] + 4 * word);
  }
  uint32_t Config(uint32_t offset) { return camera.configuration().Peek32(offset); }
  std::vector<uint32_t> PipeBlock() {
    std::vector<uint32_t> words;
    for (uint32_t w = 0; w < 0x6A00 / 4; ++w) words.push_back(Pipe(w));
    return words;
  }
};

TEST_F(FEStats, EveryBankOfBothPipesStartsFromTheDefaults) {
  Boot();
  for (unsigned pipe = 0; pipe < 2; ++pipe) {
    for (unsigned bank = 0; bank < 2; ++bank) {
      SCOPED_TRACE(testing::Message() << "pipe " << pipe << " bank " << bank);
      EXPECT_EQ(Pipe(0x427C / 4, pipe, bank), 3u);
      EXPECT_EQ(Pipe(0x4380 / 4, pipe, bank), 0xC350'001Eu);
      EXPECT_EQ(Pipe(0x4490 / 4, pipe, bank), 0x8000'0300u);
      EXPECT_EQ(Pipe(0x88 / 4, pipe, bank), 0xFFFFu) << "the SLin ramp ends at 0xFFFF";
      EXPECT_EQ(Pipe(0x40AC / 4, pipe, bank), 0xFFFFu) << "so does the gamma ramp";
      EXPECT_EQ(camera.banks().bank(bank).Peek32(kDmaA[pipe] + 0x28), 0x30402u);
      // After the list: histogram and colour histogram on (copied into DMA block B), row sums
      // off, the lens-shading stage bypassed, the raw DMA's scale flag set.
      EXPECT_EQ(Pipe(4547, pipe, bank) & 1, 1u);
      EXPECT_EQ(DmaB(129, pipe, bank), Pipe(4547, pipe, bank));
      EXPECT_EQ(Pipe(4192, pipe, bank) & 1, 1u);
      EXPECT_EQ(DmaB(128, pipe, bank), Pipe(4192, pipe, bank));
      EXPECT_EQ(Pipe(4385, pipe, bank) & 1, 0u);
      EXPECT_EQ(Pipe(0xA30 / 4, pipe, bank) & 1, 1u);
      const uint32_t raw = kRawDma0 + 0x48 * pipe + 4 * 8;
      EXPECT_EQ(camera.banks().bank(bank).Peek32(raw) >> 20 & 1, 1u);
    }
  }
}

TEST_F(FEStats, TheHeaderDescribesTheProgrammedWindows) {
  Boot();
  Op(StatsOp::kAllOff);
  Op(StatsOp::kHeader);
  for (uint32_t offset = 4; offset < 132; offset += 4) EXPECT_EQ(HeaderAt(offset), 0u) << offset;
  for (uint32_t offset = 132; offset < 167; ++offset) EXPECT_EQ(HeaderAt(offset, 1), 0u) << offset;

  Op(StatsOp::kAeAwbWindows);
  Op(StatsOp::kAfPoint);
  PokePipe(4357 + 1, Pipe(4357 + 1) | 1u << 30);
  Op(StatsOp::kHeader);
  // Height low, width high; window 1's corners taken down to multiples of 4.
  EXPECT_EQ(HeaderAt(4), 0x0780'0438u);
  EXPECT_EQ(HeaderAt(8), 0x03C0'021Cu);
  EXPECT_EQ(HeaderAt(36), 0x0780'0438u);
  EXPECT_EQ(HeaderAt(40), 0x03C0'021Cu);
  for (uint32_t offset : {132u, 133u, 140u, 141u, 164u, 166u}) {
    EXPECT_EQ(HeaderAt(offset, 1), 1u) << offset;
  }
  EXPECT_EQ(HeaderAt(134, 1), 0u);
  EXPECT_EQ(HeaderAt(264, 2), 0b10u) << "window 1's control bit 30";
  // AF window 3 is on, but a point: its size is 0 and it does not count as present.
  EXPECT_EQ(HeaderAt(148 + 3, 1), 1u);
  EXPECT_EQ(HeaderAt(68 + 12), 0u);
  EXPECT_EQ(HeaderAt(165, 1), 0u);
  EXPECT_EQ(HeaderAt(852 + 12), 100u);
  EXPECT_EQ(HeaderAt(916 + 12), 50u);
  EXPECT_EQ(HeaderAt(852), 0u) << "an AF window that is off has no start";
  // Tiles: the interval (16, 4) is 16 high and 8 wide; a region of 1000 x 600 gives
  // ceil(1000 / 8) columns and ceil(600 / 16) rows.
  Op(StatsOp::kTileInterval164);
  EXPECT_EQ(Pipe(4384), 0x0010'0008u);
  Op(StatsOp::kTileRegion);
  Op(StatsOp::kHeader);
  EXPECT_EQ(HeaderAt(188, 2), 1000u);
  EXPECT_EQ(HeaderAt(190, 2), 600u);
  EXPECT_EQ(HeaderAt(192, 2), 125u);
  EXPECT_EQ(HeaderAt(194, 2), 38u);
  EXPECT_EQ(HeaderAt(172, 2), 1u) << "the colour histogram is on after the reset";
  EXPECT_EQ(HeaderAt(174, 2), 1u);
  EXPECT_EQ(HeaderAt(168, 2), 0u);
  // The tile statistics' DMA lines give the same counts.
  Op(StatsOp::kDmaInfo);
  EXPECT_NE(log().find(" TilesX: (#0125), TilesY: (#0038) \n Thumbnail enabled. \n"),
            std::string::npos)
      << log();
  EXPECT_EQ(log().find(" LocalHist enabled."), std::string::npos);
}

TEST_F(FEStats, TheFocusUpdateRefreshesItsPartAndKeepsThePresenceByte) {
  Boot();
  Op(StatsOp::kAllOff);
  Op(StatsOp::kAfWindow);
  Op(StatsOp::kHeader);
  EXPECT_EQ(HeaderAt(68 + 16), 50u | 100u << 16);
  EXPECT_EQ(HeaderAt(165, 1), 1u);
  EXPECT_EQ(HeaderAt(164, 1), 0u) << "no AE/AWB window";
  EXPECT_EQ(HeaderAt(266, 2), 0xFFFFu) << "sums on in every window";
  EXPECT_EQ(HeaderAt(852 + 16), 10u);
  Op(StatsOp::kAllOff);
  Op(StatsOp::kAfHeader);
  EXPECT_EQ(HeaderAt(68 + 16), 0u);
  EXPECT_EQ(HeaderAt(148 + 4, 1), 0u);
  EXPECT_EQ(HeaderAt(165, 1), 1u) << "the update does not clear the presence byte";
  EXPECT_EQ(HeaderAt(266, 2), 0xFFFFu) << "the masks count windows that are off too";
}

TEST_F(FEStats, ResultRecordsGatherTheirWindowsWords) {
  Boot();
  for (uint32_t w = 4736; w < 6464; ++w) PokePipe(w, 0x10000 + w);
  Op(StatsOp::kAeAwbGet, 0, 2);
  const uint32_t groups[6] = {4736, 4768, 4800, 4832, 4960, 4992};
  for (uint32_t g = 0; g < 6; ++g) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Record(4 * g + i), 0x10000 + groups[g] + 8 + i);
  }
  // AF window 1, position by position as the register map lays the record out.
  Op(StatsOp::kAfGet, 0, 1);
  std::vector<uint32_t> expected(62, 0xEEEE'EEEE);
  for (uint32_t i = 0; i < 4; ++i) {
    expected[2 * i] = 5120 + 4 + i;
    expected[2 * i + 1] = 5248 + 4 + i;
  }
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t at = i < 4 ? 8 + 2 * i : 20 + 2 * (i - 4);
    expected[at] = 6016 + 8 + i;
    expected[at + 1] = 6144 + 8 + i;
    expected[32 + 2 * i] = 5376 + 8 + i;
    expected[33 + 2 * i] = 5504 + 8 + i;
    expected[44 + 2 * i] = 5632 + 8 + i;
    expected[45 + 2 * i] = 5760 + 8 + i;
    expected[56 + i] = 6400 + 8 + i;
  }
  expected[16] = 5888 + 1;
  expected[17] = 5904 + 1;
  expected[18] = 5920 + 1;
  expected[19] = 5936 + 1;
  expected[24] = 6272 + 2;
  expected[26] = 6272 + 3;
  expected[28] = 6304 + 2;
  expected[30] = 6304 + 3;
  for (uint32_t i = 0; i < 62; ++i) {
    const uint32_t want = expected[i] == 0xEEEE'EEEE ? expected[i] : 0x10000 + expected[i];
    EXPECT_EQ(Record(i), want) << "position " << i;
  }
  Op(StatsOp::kAf8Get, 0, 1);
  const uint32_t short8[34] = {5124, 5125, 5126, 5127, 6024, 6025, 6026, 6027, 5889,
                               5921, 6028, 6029, 6274, 6275, 6306, 6307, 5384, 5385,
                               5386, 5387, 5388, 5389, 5640, 5641, 5642, 5643, 5644,
                               5645, 6408, 6409, 6410, 6411, 6412, 6413};
  for (uint32_t i = 0; i < 34; ++i) EXPECT_EQ(Record(i), 0x10000 + short8[i]) << "position " << i;
}

TEST_F(FEStats, FieldOperationsWriteTheirWords) {
  Boot();
  Op(StatsOp::kThumbnail22);
  EXPECT_EQ(Pipe(6581), 0x0002'0002u);
  EXPECT_EQ(Pipe(6580), 0x0002'0002u);
  EXPECT_EQ(Pipe(6582), 0u) << "2^32 does not fit";
  Op(StatsOp::kThumbnail44);
  EXPECT_EQ(Pipe(6581), 0x0004'0004u);
  EXPECT_EQ(Pipe(6580), 0x0002'0002u);
  EXPECT_EQ(Pipe(6582), 0x4000'0000u);
  Op(StatsOp::kAfTileOut3);
  EXPECT_EQ(Pipe(4633), 0u);
  EXPECT_EQ(Pipe(4634), 0x453F0u);

  Op(StatsOp::kCscZero);
  for (uint32_t w = 4159; w <= 4161; ++w) EXPECT_EQ(Pipe(w), 7483u);
  EXPECT_EQ(Record(36 / 4) & 0xFFFF, 7483u) << "CSCGet answers the offset plus 7483";
  EXPECT_EQ(Pipe(4146) & 0x101, 0x100u);
  EXPECT_EQ(Pipe(4162), 0x100u);
  EXPECT_EQ(Pipe(4168), 0xABCD'1234u) << "the two values at byte 54";
  EXPECT_EQ(Pipe(4116), 4096u);
  EXPECT_EQ(Pipe(4147 + 8), 0xFFF8u);
  EXPECT_EQ(HeaderAt(54), 0xABCD'1234u);
  Op(StatsOp::kCscAllOnes);
  EXPECT_EQ(Pipe(4159), 7482u);

  // The second conversion's values 3-8 and pair have words; values 0-2 leave the second
  // offsets alone.
  Op(StatsOp::kCsc2);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Pipe(4179 + i), i + 1);
    EXPECT_EQ(Pipe(4182 + i), i + 4) << "second offset " << i;
  }
  for (uint32_t i = 3; i < 9; ++i) EXPECT_EQ(Pipe(4185 + i - 3), 0x200 + i);
  EXPECT_EQ(Pipe(4191), 0x9ABC'5678u);
  EXPECT_EQ(Pipe(4170 + 8), 0xFFF8u);
  EXPECT_EQ(Pipe(4169) & 0x101, 0x100u);
  // CSC2Get: coefficients at 0, values at 18, pair at 36, flag at 40.
  EXPECT_EQ(Record(16 / 4), 0xFFFF'FFF8u) << "the last coefficient; value 0 untouched";
  EXPECT_EQ(Record(24 / 4), 0x0204'0203u) << "values 3 and 4";
  EXPECT_EQ(Record(36 / 4), 0x9ABC'5678u);
  EXPECT_EQ(Record(40 / 4) & 0xFF, 1u);

  Op(StatsOp::kRegion6);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Record(i), 0xFFFF'FFFFu);
  Op(StatsOp::kRegion7);
  EXPECT_EQ(Record(0), 8u);
  EXPECT_EQ(Record(1), 4u);
  EXPECT_EQ(Record(2), 992u);
  EXPECT_EQ(Record(3), 496u);

  Op(StatsOp::kYbpHoriz13);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Pipe(4466 + 33 + i), i + 1);
  EXPECT_EQ(Pipe(4466 + 33 + 7), 0xFFF8u);
  EXPECT_EQ(Op(StatsOp::kYbpVert01), 0xFFFEu);
  EXPECT_EQ(Pipe(4511 + 11 + 8), 0xFFFEu);
  EXPECT_EQ(Pipe(4511 + 11 + 10), 7u);
  const std::vector<uint32_t> before = PipeBlock();
  Op(StatsOp::kYbpHoriz02);
  Op(StatsOp::kHiir11);
  EXPECT_EQ(PipeBlock(), before) << "no camera-Y filter 2, no HIIR filter 1";

  Op(StatsOp::kHorzClip123);
  EXPECT_EQ(Pipe(4611), 2u);
  EXPECT_EQ(Pipe(4612), 1u);
  EXPECT_EQ(Pipe(4613), 3u);
  EXPECT_EQ(Pipe(4614), 2u);
  Op(StatsOp::kSumMode8001);
  EXPECT_EQ(Pipe(4388), 0x8000'030Du);
  EXPECT_EQ(Pipe(4388 + 15), 0xDu);
  EXPECT_EQ(Pipe(4388 + 1), 0u);
  PokePipe(4388 + 5, 0x0C00'0000);
  Op(StatsOp::kAfConfigOn);
  EXPECT_EQ(Pipe(4388 + 5), 0x8000'0000u);

  Op(StatsOp::kDecimation00);
  EXPECT_EQ(Pipe(143) & 7, 1u);
  Op(StatsOp::kDecimation11);
  EXPECT_EQ(Pipe(143) & 7, 6u);

  Op(StatsOp::kColorHistConfig);
  for (uint32_t k = 0; k < 15; ++k) EXPECT_EQ(Pipe(4196 + k), 100 + k);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(Pipe(4212 + k), k);
  EXPECT_EQ(Pipe(4229), 7u);
  EXPECT_EQ(Pipe(4230), 0x1FFFFu);
  EXPECT_EQ(Pipe(4231), 9u);
  EXPECT_EQ(Pipe(4232), 0x0ABCDu);
  EXPECT_EQ(Record(48 / 4), 0x1FFFFu) << "read back as 17 bits";
  Op(StatsOp::kHistogramConfig);
  EXPECT_EQ(Pipe(4547) & 0x701, 0x500u);
  EXPECT_EQ(DmaB(129), Pipe(4547));

  Op(StatsOp::kTableWrite);
  EXPECT_EQ(Pipe(4443) & 0x1FF, 10u);
  EXPECT_EQ(Pipe(4444), 2u) << "the last entry, cut to 17 bits";
  // The component-histogram results, which the pipe fills: entries 7-9 through the ports.
  const uint64_t port = q6isp::wire::BankBase(0) + kPipe[0] + 4 * 4568;
  board.bus().Write32(port, 0x1'0007);
  for (int i = 0; i < 3; ++i) board.bus().Write32(port + 4, 0xFFFF'FFFF);
  Op(StatsOp::kTableRead);
  EXPECT_EQ(Pipe(4568) & 0x3FF, 7u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Record(i), 0xFFFFFu);

  // Programming for a frame of bank 1 reaches bank 1 only, the phase-detection stage's bypass
  // included: bank 0 may be running another frame meanwhile.
  constexpr uint32_t kPdpControl = 0x90 / 4;
  for (unsigned bank = 0; bank < 2; ++bank) PokePipe(kPdpControl, 0, 0, bank);
  Op(StatsOp::kBankSelect1);
  EXPECT_EQ(Pipe(4357 + 6, 0, 1) >> 31, 1u);
  EXPECT_EQ(Pipe(4357 + 6, 0, 0) >> 31, 0u);
  EXPECT_EQ(Pipe(kPdpControl, 0, 1) & 1, 1u);
  EXPECT_EQ(Pipe(kPdpControl, 0, 0) & 1, 0u);

  // Channel 1's driver works on pipe 1.
  Op(StatsOp::kDmaTransfer, 1);
  EXPECT_EQ(DmaB(63, 1), 0x1234'5640u);
  EXPECT_EQ(DmaB(64, 1), 1000u);
  EXPECT_EQ(DmaB(70, 1), 0x8765'4340u);
  EXPECT_EQ(DmaB(71, 1), 512u);
  EXPECT_EQ(DmaB(125, 1), 0x01E0'010Eu);
  EXPECT_EQ(DmaB(63, 0), 0u);
}

TEST_F(FEStats, RegDumpPrintsOnceAfterEachReset) {
  Boot();
  const size_t first = log().size();
  Op(StatsOp::kRegDump);
  Op(StatsOp::kRegDump);
  const std::string dumps = log().substr(first);
  EXPECT_TRUE(std::regex_search(dumps, std::regex("BusySrc 0x0 0x0, BusyDst 0x0 0x0\n")));
  EXPECT_TRUE(std::regex_search(dumps, std::regex("RegDump Stats 0x22b820000 pipe 0 total 20\n")))
      << dumps;
  EXPECT_TRUE(std::regex_search(
      dumps, std::regex(R"(\[ 0x22b820000: qelt_IspStatsPipeSLin0_FrmState - 22b820058 : 0\]\n)")));
  EXPECT_TRUE(
      std::regex_search(dumps, std::regex(R"(qelt_IspStatsBeVNF1_FrmState - 22b836708 : 0\]\n)")));
  const auto count = [](const std::string& text) {
    size_t found = 0;
    for (size_t at = text.find("RegDump Stats"); at != std::string::npos;
         at = text.find("RegDump Stats", at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count(dumps), 1u);
  Op(StatsOp::kReset);
  Op(StatsOp::kRegDump);
  EXPECT_EQ(count(log().substr(first)), 2u);

  // With bank 1 primary, selection 0 dumps bank 1's words and selection 1 bank 0's.
  PokePipe(22, 0x11, 0, 1);
  PokePipe(22, 0x22, 0, 0);
  const size_t swapped = log().size();
  Step("fsswapdm", 0);
  Step("fsswapdm", 1);
  const std::string lines = log().substr(swapped);
  EXPECT_TRUE(std::regex_search(
      lines, std::regex(R"(\[ 0x22b920000: qelt_IspStatsPipeSLin0_FrmState - 22b920058 : 11\]\n)")))
      << lines;
  EXPECT_TRUE(std::regex_search(
      lines, std::regex(R"(\[ 0x22b820000: qelt_IspStatsPipeSLin0_FrmState - 22b820058 : 22\]\n)")))
      << lines;
}

TEST_F(FEStats, ABlockResetPulsesThePipesBitAndResumeRestoresTheDefaults) {
  Boot();
  std::vector<uint32_t> pulses;
  camera.configuration().OnBlockReset([&](uint32_t bits) { pulses.push_back(bits); });
  Op(StatsOp::kBlockReset, 0);
  Op(StatsOp::kBlockReset, 1);
  EXPECT_EQ(pulses, (std::vector<uint32_t>{1u << 13, 1u << 14}));

  PokePipe(0x427C / 4, 0, 1, 1);
  camera.banks().bank(1).Poke32(kDmaA[1] + 0x28, 0);
  Op(StatsOp::kResume);
  EXPECT_EQ(Pipe(0x427C / 4, 1, 1), 3u);
  EXPECT_EQ(camera.banks().bank(1).Peek32(kDmaA[1] + 0x28), 0x30402u);
}

class FEStatsFrame : public FEStats {
 protected:
  void Feed(rig::Duration cost = std::chrono::milliseconds(1)) {
    camera.statistics().FeedFromInputDmas(cost);
  }
  /// A pipe's event, DMA and done status.
  uint32_t Events() { return Config(0x540); }
  uint32_t DmaStatus() { return Config(0x548); }
};

TEST_F(FEStatsFrame, AFrameOfTheFlatSceneGivesItsSumsInTheGosBank) {
  Feed();
  camera.statistics().SetWindowDump(true);
  Boot();
  EXPECT_EQ(Step("fspipe", 0, 0), 0u) << "the block takes the go at once";
  board.RunFor(std::chrono::milliseconds(5));
  // Window 0 covers 32 x 16 cells, half of them with R = 200, half with 600; window 1 is the
  // bottom-right quarter.
  EXPECT_EQ(Pipe(4736), 256u * 200 + 256 * 600);
  EXPECT_EQ(Pipe(4768), 512u * 400);
  EXPECT_EQ(Pipe(4800), 512u * 100);
  EXPECT_EQ(Pipe(4832), 512u);
  EXPECT_EQ(Pipe(4736 + 4), 128u * 600);
  EXPECT_EQ(Pipe(4832 + 4), 128u);
  EXPECT_EQ(Pipe(4736, 0, 1), 0u) << "bank 1 has no frame";
  // The driver reads the element back.
  Op(StatsOp::kAeAwbGet, 0, 1);
  EXPECT_EQ(Record(0), 128u * 600);
  EXPECT_EQ(Record(4), 128u * 400);
  EXPECT_EQ(Record(8), 128u * 100);
  EXPECT_EQ(Record(12), 128u);
  // AF window 2: along row 0 one pair of reds straddles the edge (200 to 600); 12 pairs.
  EXPECT_EQ(Pipe(5120 + 8), 400u * 400);
  EXPECT_EQ(Pipe(5888 + 2), 12u);
  // The events, the DMA status (misc done and the window dump) and pipe and source done.
  EXPECT_EQ(Events() & 0x00FF'FFFF, 0x0003'0004u);
  EXPECT_EQ(DmaStatus(), 0x4800'0000u);
  EXPECT_EQ(Config(0x06C) >> 13 & 1, 1u);
  EXPECT_EQ(Config(0x094) >> 5 & 1, 1u);
  // The misc buffer holds the dump: two 64-byte AE/AWB records, then the AF record.
  EXPECT_EQ(Step("fsbuf", 0), 256u * 200 + 256 * 600);
  EXPECT_EQ(Step("fsbuf", 12), 512u);
  EXPECT_EQ(Step("fsbuf", 16), 128u * 600);
  EXPECT_EQ(Step("fsbuf", 32), 400u * 400);
  EXPECT_EQ(Step("fsbuf", 32 + 16), 12u);
  EXPECT_EQ(Step("fsbuf", 32 + 32), 0xA5A5'A5A5u) << "nothing past the dump";
  // Four tiles of 32 x 16: the left ones red 200, the right ones 600.
  EXPECT_EQ(Step("fsbuf", 0, 1), 128u * 200);
  EXPECT_EQ(Step("fsbuf", 4, 1), 128u * 400);
  EXPECT_EQ(Step("fsbuf", 12, 1), 128u);
  EXPECT_EQ(Step("fsbuf", 16, 1), 128u * 600);
  EXPECT_EQ(Step("fsbuf", 48, 1), 128u * 600);
  EXPECT_EQ(Step("fsbuf", 64, 1), 0xA5A5'A5A5u);
}

TEST_F(FEStatsFrame, ASuppressedEventIsMissingOnce) {
  Feed();
  Boot();
  camera.statistics().SuppressOnce(0, Status::kDma, 30);
  Step("fspipe", 0, 1);
  board.RunFor(std::chrono::milliseconds(5));
  EXPECT_EQ(DmaStatus(), 0u);
  EXPECT_EQ(Config(0x06C) >> 13 & 1, 1u);
  EXPECT_EQ(Pipe(4832, 0, 1), 512u) << "the frame ran from bank 1";
  EXPECT_EQ(Step("fsbuf", 0), 0xA5A5'A5A5u) << "no window dump unless the scenario asks";
  Step("fspipe", 0, 1);
  board.RunFor(std::chrono::milliseconds(5));
  EXPECT_EQ(DmaStatus(), 0x4000'0000u);
  EXPECT_EQ(camera.statistics().frames(0), 2u);
}

TEST_F(FEStatsFrame, AsAJobSourceFiveGoesToTheStatisticsDestinations) {
  rig::camera::ConfigurationJobs jobs{board, camera.banks()};
  camera.statistics().FeedFromInputDmas(jobs, std::chrono::milliseconds(1));
  Boot();
  Step("fspipe", 0, 0);
  board.RunFor(std::chrono::milliseconds(5));
  ASSERT_EQ(jobs.runs().size(), 1u);
  EXPECT_EQ(jobs.runs()[0].go.source, 5u);
  EXPECT_EQ(jobs.runs()[0].go.primary, 1u << (546 - 535) | 1u << (548 - 535));
  EXPECT_EQ(camera.statistics().frames(0), 1u);
  EXPECT_EQ(Pipe(4832), 512u);
  EXPECT_EQ(Config(0x094) >> 5 & 1, 1u);
}

TEST_F(FEStatsFrame, ABlockResetDropsTheFrameInFlight) {
  Feed(std::chrono::milliseconds(200));
  Boot();
  Step("fspipe", 0, 0);
  Op(StatsOp::kBlockReset, 0);
  board.RunFor(std::chrono::milliseconds(300));
  EXPECT_EQ(camera.statistics().frames(0), 0u);
  EXPECT_EQ(Config(0x06C) >> 13 & 1, 0u);
  EXPECT_EQ(Config(0x094) >> 5 & 1, 1u) << "the source still finishes";
}

}  // namespace
