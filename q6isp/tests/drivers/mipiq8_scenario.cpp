// The Q8 MIPI receiver ports against the board's model of the receivers: the PHY writes that its
// decoder saw, the words of both blocks, and the error count, check and report.
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "q6isp/drivers/MIPI/wire/csi2_q8.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

namespace C = q6isp::wire::csi2_q8::controller;
namespace W = q6isp::wire::csi2_q8::wrapper;
using PhyWrite = rig::camera::MipiReceivers::PhyWrite;

/// Options of the start step: data-lane polarity mask, clock inversion, port 1, and the other
/// port's wrapper base given to the driver.
constexpr uint64_t kClockInverted = 1u << 8;
constexpr uint64_t kPort1 = 1u << 16;
constexpr uint64_t kOtherWrapper = 1u << 20;

/// The bring-up's writes after the range code.
const std::vector<PhyWrite> kBringUp = {{0x001, 0x20}, {0x0E2, 0xE1}, {0x0E3, 0x01},
                                        {0x0E4, 0x01}, {0x0E0, 0x80}, {0x0E1, 0x01}};

std::vector<PhyWrite> BringUpAt(uint8_t rangeCode) {
  std::vector<PhyWrite> writes = {{0x002, rangeCode}};
  writes.insert(writes.end(), kBringUp.begin(), kBringUp.end());
  return writes;
}

/// The line of the driver's source that holds `text`: a log line names that of its call.
unsigned SourceLineOf(const std::string& text) {
  std::ifstream source(DRV_SOURCE_ROOT "/q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8.cpp");
  std::string line;
  for (unsigned number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  return 0;
}

class MipiQ8 : public drv_test::DriverScenario {
 protected:
  rig::camera::MipiReceivers& model = camera.mipi();
};

TEST_F(MipiQ8, StreamStartProgramsThePhyAndTheWrapper) {
  Boot();
  Step("mq8start", 3, 1'000'000'000);
  EXPECT_EQ(model.phy_writes(0), BringUpAt(0x0A));
  EXPECT_EQ(model.wrapper_word(0, W::kDataType), 0x0001'0001u);
  EXPECT_EQ(model.wrapper_word(0, W::kPictureSize), 0x0438'0780u);
  EXPECT_EQ(model.wrapper_word(0, W::kInterruptEnable), 0xF401u);
  EXPECT_EQ(model.wrapper_word(0, W::kFormat0), 0x0010'0000u);
  EXPECT_EQ(model.wrapper_word(0, W::kOn), 1u);
  EXPECT_EQ(model.controller_word(0, C::kOn), 1u);
  EXPECT_EQ(model.controller_word(0, C::kFirstReset), 1u);
  EXPECT_EQ(model.controller_word(0, C::kSecondReset), 1u);
  EXPECT_EQ(model.controller_word(0, C::kLaneCount), 3u);
  EXPECT_EQ(model.controller_word(0, C::kInterruptMask1), 0x1FFF'FFFFu);
  EXPECT_EQ(model.controller_word(0, C::kInterruptMask2), 0xFFFFu);
}

TEST_F(MipiQ8, PortOneUsesItsOwnBlocksAndInvertsTheLanesAsked) {
  Boot();
  // Given port 0's wrapper base, the port-1 driver still works on port 1's wrapper.
  Step("mq8start", 1, 400'000'000, kPort1 | kOtherWrapper | kClockInverted | 3);
  std::vector<PhyWrite> expected = BringUpAt(0x05);
  expected.insert(expected.end(), {{0x507, 0x01}, {0x707, 0x01}, {0x307, 0x01}});
  EXPECT_EQ(model.phy_writes(1), expected);
  EXPECT_EQ(model.wrapper_word(1, W::kPictureSize), 0x0438'0780u);
  EXPECT_EQ(model.wrapper_word(1, W::kInterruptEnable), 0xF401u);
  EXPECT_EQ(model.controller_word(1, C::kLaneCount), 1u);
  EXPECT_TRUE(model.phy_writes(0).empty());
  EXPECT_EQ(model.wrapper_word(0, W::kPictureSize), 0u);
  EXPECT_EQ(model.wrapper_word(0, W::kInterruptEnable), 0u);
}

TEST_F(MipiQ8, ADriverOnNoPortsBaseIsLoggedAndWorksOnPortZero) {
  Boot();
  model.Raise(0, 1u << 12, 0);  // not enabled: the line stays low
  Step("mq8stray");
  EXPECT_TRUE(std::regex_search(log(), std::regex("illegal baseAddr: (0x)?0*22baf4800\n")))
      << log();
  EXPECT_EQ(model.wrapper_word(0, W::kInterruptStatus), 0u);
}

TEST_F(MipiQ8, ErrorsAreCountedAndReported) {
  Boot();
  Step("mq8start", 3, 1'000'000'000);
  model.Raise(0, 1u << 0, 0);
  EXPECT_EQ(Step("mq8rept", 1), 1u);
  EXPECT_EQ(Step("mq8seen"), uint64_t{1} << 32 | 0x001);
  EXPECT_EQ(model.wrapper_word(0, W::kInterruptStatus), 0u);
  const unsigned line = SourceLineOf("MIPI error (");
  ASSERT_NE(line, 0u);
  const std::regex first("ERR: q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8, " + std::to_string(line) +
                         R"(: CaptureMipi: MIPI error \(0x00000000, 0x00000000, x00000000\)\n)");
  EXPECT_TRUE(std::regex_search(log(), first)) << log();
  // Bit 10 counts only with a qualifying error bit; the report clears the error status.
  model.Raise(0, 1u << 10, 0x40);
  EXPECT_EQ(Step("mq8rept", 2), 2u);
  EXPECT_NE(log().find("MIPI error (0x00000000, 0x00000000, x00000040)\n"), std::string::npos);
  EXPECT_EQ(model.wrapper_word(0, W::kErrorStatus), 0u);
  model.Raise(0, 1u << 10, 0);
  EXPECT_EQ(Step("mq8rept", 3), 2u) << "bit 10 alone is no error";
  EXPECT_EQ(Step("mq8seen"), uint64_t{3} << 32 | 0x400) << "but it still reaches the callback";
}

TEST_F(MipiQ8, ErrorCheckCountsTheCheckedBitsAndClearsAll) {
  Boot();
  Step("mq8start", 3, 1'000'000'000);
  struct Case {
    uint32_t errors;
    uint64_t found;
    uint64_t count;
  };
  // 0xF817: bits 0-2, 4 and 11-15 count; 5-6 and 3 do not.
  const Case cases[] = {{0x0010, 1, 1}, {0x0068, 0, 1}, {0x8000, 1, 2}, {0x0000, 0, 2}};
  for (const Case& c : cases) {
    model.Raise(0, 0, c.errors);
    EXPECT_EQ(Step("mq8check"), c.found << 32 | c.count) << std::hex << c.errors;
    EXPECT_EQ(model.wrapper_word(0, W::kErrorStatus), 0u) << std::hex << c.errors;
  }
}

TEST_F(MipiQ8, RatesTakeTheRangeOfTheirBand) {
  Boot();
  const std::pair<uint32_t, uint8_t> cases[] = {
      {1'000'000'000, 0x0A}, {999'999'999, 0x3A},   {50'000'000, 0x00},  {3'000'000'000, 0x0F},
      {89'999'999, 0x00},    {90'000'000, 0x10},    {204'999'999, 0x32}, {205'000'000, 0x03},
      {1'999'999'999, 0x3F}, {2'000'000'000, 0x0F}, {0xFFFF'FFFF, 0x0F},
  };
  for (const auto& [rate, code] : cases) {
    const size_t before = model.phy_writes(0).size();
    Step("mq8start", 3, rate, 4);  // no polarity write for lane bit 2
    const std::vector<PhyWrite> writes(model.phy_writes(0).begin() + before,
                                       model.phy_writes(0).end());
    EXPECT_EQ(writes, BringUpAt(code)) << rate;
  }
}

TEST_F(MipiQ8, FormatsAndSizesTakeTheirFields) {
  Boot();
  const std::pair<uint64_t, uint32_t> formats[] = {{0, 0}, {1, 1},   {2, 2},   {3, 3},  {6, 8},
                                                   {9, 0}, {11, 16}, {12, 17}, {13, 0}, {15, 0}};
  for (const auto& [format, code] : formats) {
    Step("mq8fmt", format);
    EXPECT_EQ(model.wrapper_word(0, W::kDataType), code) << format;
    EXPECT_EQ(model.wrapper_word(0, W::kFormat0), 0x0010'0000u) << format;
  }
  Step("mq8resol", 20000, 10);
  EXPECT_EQ(model.wrapper_word(0, W::kPictureSize), 0x000A'0E20u);  // 20000 & 0x3FFF = 3616
  Step("mq8resol", 1920, 20000);
  EXPECT_EQ(model.wrapper_word(0, W::kPictureSize), 0x0E20'0780u);
}

}  // namespace
