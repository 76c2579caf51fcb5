// The tunable registers at power-on, as the ISP's models hold them after the configurator's
// construction; the static tables' check against them, with one register spoiled; the mode loads
// and the real-time DMA plan; the performance monitor; the time code's frequency.
#include <cstdint>
#include <string>
#include <vector>

#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "q6isp/wire/command.h"
#include "vrn/bsp/wire/memory_map.h"

namespace {

/// Boots the image; the scenarios stand on the tunable manager that the configurator's row makes.
class BoardTunables : public graph_test::GraphScenario {
 protected:
  void SetUp() override {
    GraphScenario::SetUp();
    Boot();
    ASSERT_NE(Step("bbmanager"), 0u) << "the boot's rows made no tunable manager";
  }
};

/// The static tables' headings in the order of the check.
const char* const kHeadings[] = {
    "Checking ISPAXI2AF tunable table\n",        "Checking OBK Korvash tunable table\n",
    "Checking OBKWRAP tunable table\n",          "Checking PIODMA0 tunable table\n",
    "Checking PIODMA1 tunable table\n",          "Checking ISP SMB0 tunable table\n",
    "Checking ISP SMB1 tunable table\n",         "Checking ISP SMB2 tunable table\n",
    "Checking ISP SMB3 tunable table\n",         "Checking ISP MIPICSI2ISP0 tunable table\n",
    "Checking ISP MIPICSI2ISP1 tunable table\n", "Checking ISPCTRL_R1U tunable table\n",
    "Checking ISP CPU DPE tunable table\n",
};
constexpr char kMatched[] = "Matched!\n";

/// What the log holds from `from` on.
std::string After(const std::string& log, size_t from) { return log.substr(from); }

/// The headings of `text`, in order, each with whether "Matched!" follows it at once.
std::vector<std::pair<std::string, bool>> Checks(const std::string& text) {
  std::vector<std::pair<std::string, bool>> checks;
  for (const char* heading : kHeadings) {
    const size_t at = text.find(heading);
    if (at == std::string::npos) continue;
    const size_t next = at + std::string(heading).size();
    checks.emplace_back(heading, text.compare(next, sizeof kMatched - 1, kMatched) == 0);
  }
  return checks;
}

TEST_F(BoardTunables, AreInTheRegistersAfterPowerOnAndTheirCheckMatches) {
  rig::Bus& bus = board.bus();
  for (const uint64_t smb : {0x2'2BAF'0038u, 0x2'2BAF'1038u, 0x2'2BAF'2038u, 0x2'2BAF'3038u}) {
    EXPECT_EQ(bus.Read32(smb) & 0x3A0, 0x3A0u) << std::hex << smb;
  }
  for (const unsigned engine : {0u, 1u}) {
    for (const uint32_t offset : {0x10u, 0x14u, 0x18u}) {
      EXPECT_EQ(camera.pio(engine).Peek(offset) & 0x3FF'FFFF, 0xFFF3u)
          << "PIO DMA " << engine << std::hex << " +" << offset;
    }
  }
  EXPECT_EQ(bus.Read32(0x2'2BAE'5800), 0xFFFF'FFFFu);
  EXPECT_EQ(bus.Read32(0x2'2BAE'5804) & 0x1FFF, 0x1FFFu);
  EXPECT_EQ(isp_window.Register(0x2'2BF0'0000) & 1, 1u);
  EXPECT_EQ(isp_window.Register(0x2'2BF0'4000) & 1, 1u);
  EXPECT_EQ(isp_window.Register(0x2'2BF0'8000) & 3, 3u);

  const size_t from = log().size();
  EXPECT_EQ(Step("bbcheck"), 1u);
  const auto checks = Checks(After(log(), from));
  ASSERT_EQ(checks.size(), std::size(kHeadings));
  for (const auto& [heading, matched] : checks) EXPECT_TRUE(matched) << heading;
  EXPECT_EQ(After(log(), from).find("Mismatch"), std::string::npos);
}

TEST_F(BoardTunables, ASpoiledRegisterIsTheOneMismatchAndCommandsGoOn) {
  board.bus().Write32(0x2'2BAC'6014, 0);
  const size_t from = log().size();
  EXPECT_EQ(Step("bbcheck"), 0u);
  const std::string text = After(log(), from);
  EXPECT_NE(text.find("Mismatch @ 0x22bac6014: 0xfff3 vs. 0\n"), std::string::npos) << text;
  size_t mismatches = 0;
  for (size_t at = text.find("Mismatch"); at != std::string::npos;
       at = text.find("Mismatch", at + 1)) {
    ++mismatches;
  }
  EXPECT_EQ(mismatches, 1u);
  for (const auto& [heading, matched] : Checks(text)) {
    EXPECT_EQ(matched, heading != std::string("Checking PIODMA1 tunable table\n")) << heading;
  }
  const auto config =
      client.Call(q6isp::wire::CISP_CMD_CONFIG_GET, q6isp::wire::ConfigGetCommand{});
  EXPECT_EQ(config.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(config.record.timestamp_frequency.get(), 6'000'000u);
}

using BoardTimeBase = graph_test::GraphScenario;

TEST_F(BoardTimeBase, TheTimeCodeCountsAtTheDividedFrequency) {
  Boot();
  EXPECT_EQ(Step("bbfreq"), 24'000'000u >> 2);
  const auto config =
      client.Call(q6isp::wire::CISP_CMD_CONFIG_GET, q6isp::wire::ConfigGetCommand{});
  EXPECT_EQ(config.record.timestamp_frequency.get(), 24'000'000u >> 2);
}

/// How many entries of a mode table (the board's {offset, mask, value} words) bank `bank` holds.
template <size_t kWords>
size_t Holding(rig::Bus& bus, uint64_t bank, const uint32_t (&table)[kWords]) {
  size_t held = 0;
  for (size_t i = 0; i < kWords; i += 3) {
    const uint32_t reg = bus.Read32(0x2'2B80'0000 + bank * 0x10'0000 + table[i]);
    held += (reg & table[i + 1]) == table[i + 2];
  }
  return held;
}

TEST_F(BoardTunables, AModeTableLoadsPerPipeAndAnUnsupportedModeIsMarkedLoaded) {
  namespace tables = q6isp::board174::tunable_tables;
  constexpr size_t kEntries = std::size(tables::kDefault) / 3;
  EXPECT_EQ(Holding(board.bus(), 0, tables::kDefault), kEntries);
  EXPECT_EQ(Holding(board.bus(), 1, tables::kDefault), kEntries);
  EXPECT_EQ(Step("bbload", 0, 1), 1u);
  EXPECT_EQ(Holding(board.bus(), 0, tables::kM2M), kEntries);
  EXPECT_EQ(Holding(board.bus(), 1, tables::kDefault), kEntries) << "pipe 1 waits for its load";
  EXPECT_EQ(Step("bbload", 1, 3), 3u);
  EXPECT_EQ(Holding(board.bus(), 1, tables::kM2M), kEntries) << "mode 3 is M2M's table";
  EXPECT_EQ(Step("bbload", 0, 6), 6u);
  EXPECT_EQ(Holding(board.bus(), 0, tables::kQVN), kEntries);
  // Mode 4 has no table: logged, recorded, nothing written.
  const size_t from = log().size();
  EXPECT_EQ(Step("bbload", 0, 4), 4u);
  EXPECT_NE(After(log(), from).find("unsupported tunableMode=4"), std::string::npos);
  EXPECT_EQ(Holding(board.bus(), 0, tables::kQVN), kEntries);
  // A second load of the same mode on a loaded pipe does nothing: the spoiled word stays.
  board.bus().Write32(0x2'2B80'0000 + tables::kQVN[0], 0);
  EXPECT_EQ(Step("bbload", 0, 6), 6u);
  EXPECT_EQ(Holding(board.bus(), 0, tables::kQVN), kEntries) << "mode 6 is a change from 4";
  board.bus().Write32(0x2'2B80'0000 + tables::kQVN[0], 0);
  EXPECT_EQ(Step("bbload", 0, 6), 6u);
  EXPECT_EQ(Holding(board.bus(), 0, tables::kQVN), kEntries - (tables::kQVN[2] != 0 ? 1 : 0));
}

TEST_F(BoardTunables, ChannelOneStartsWithItsDefaultBandwidthAndStopsWithNone) {
  // Channel 1's enabled clients of the default configuration: one read of 1, writes of
  // 2289 + 33 + 4 + 81 + 17 + 88 + 1 + 198.
  const uint64_t started = Step("bbrtdma", 1, 0);
  EXPECT_EQ(started & 0xFFFF'FFFF, 1u);
  EXPECT_EQ(started >> 32, 2289u + 33 + 4 + 81 + 17 + 88 + 1 + 198);
  // A marked client keeps its mark and bandwidth through a second start.
  EXPECT_EQ(Step("bbmark", 1 | 1u << 8, 1, 2500), 0u);
  const uint64_t again = Step("bbrtdma", 1, 0);
  EXPECT_EQ(again >> 32, 2500u + 33 + 4 + 81 + 17 + 88 + 1 + 198);
  EXPECT_EQ(Step("bbrtdma", 1, 1), 0u);
}

TEST_F(BoardTunables, AMonitorOfPeriodZeroLeavesTheOtherTasksRunning) {
  const size_t from = log().size();
  EXPECT_EQ(Step("bbmon", 1, 0x0000'0003), 0u);
  // Less urgent work still runs: the harness answers, and so does the controller.
  EXPECT_EQ(Step("bbfreq"), 6'000'000u);
  const auto config =
      client.Call(q6isp::wire::CISP_CMD_CONFIG_GET, q6isp::wire::ConfigGetCommand{});
  EXPECT_EQ(config.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(Step("bbmon", 0, 0), 0u);
  // The counter operations are the base's, which only log.
  EXPECT_NE(After(log(), from).find("This function should be override in child class"),
            std::string::npos);
}

}  // namespace
