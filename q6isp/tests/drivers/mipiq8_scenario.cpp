// Port 0 of the Q8 MIPI receiver against the board's model of the receivers.
#include <regex>

#include "q6isp/drivers/MIPI/wire/csi2_q8.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

namespace C = q6isp::wire::csi2_q8::controller;
namespace W = q6isp::wire::csi2_q8::wrapper;
using PhyWrite = rig::camera::MipiReceivers::PhyWrite;

class MipiQ8 : public drv_test::DriverScenario {
 protected:
  rig::camera::MipiReceivers& model = camera.mipi();
};

TEST_F(MipiQ8, StreamStartProgramsThePhyAndTheWrapper) {
  Boot();
  Step("mq8start", 3, 1'000'000'000);
  const std::vector<PhyWrite> expected = {{0x002, 0x0A}, {0x001, 0x20}, {0x0E2, 0xE1},
                                          {0x0E3, 0x01}, {0x0E4, 0x01}, {0x0E0, 0x80},
                                          {0x0E1, 0x01}};
  EXPECT_EQ(model.phy_writes(0), expected);
  EXPECT_EQ(model.wrapper_word(0, W::kDataType), 0x0001'0001u);
  EXPECT_EQ(model.wrapper_word(0, W::kPictureSize), 0x0438'0780u);
  EXPECT_EQ(model.wrapper_word(0, W::kInterruptEnable), 0xF401u);
  EXPECT_EQ(model.controller_word(0, C::kOn), 1u);
  EXPECT_EQ(model.controller_word(0, C::kFirstReset), 1u);
  EXPECT_EQ(model.controller_word(0, C::kSecondReset), 1u);
  EXPECT_EQ(model.controller_word(0, C::kLaneCount), 3u);
}

TEST_F(MipiQ8, ErrorsAreCountedAndReported) {
  Boot();
  Step("mq8start", 3, 1'000'000'000);
  model.Raise(0, 1u << 0, 0);
  EXPECT_EQ(Step("mq8rept", 1), 1u);
  const std::regex first(
      R"(ERR: q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8, \d+: CaptureMipi: MIPI error \(0x00000000, 0x00000000, x00000000\))");
  EXPECT_TRUE(std::regex_search(log(), first)) << log();
  // Bit 10 counts only with a qualifying error bit; the report clears the error status.
  model.Raise(0, 1u << 10, 0x40);
  EXPECT_EQ(Step("mq8rept", 2), 2u);
  EXPECT_NE(log().find("MIPI error (0x00000000, 0x00000000, x00000040)"), std::string::npos);
  EXPECT_EQ(model.wrapper_word(0, W::kErrorStatus), 0u);
  model.Raise(0, 1u << 10, 0);
  EXPECT_EQ(Step("mq8rept", 3), 2u) << "bit 10 alone is no error";
}

TEST_F(MipiQ8, RatesTakeTheRangeOfTheirBand) {
  Boot();
  const std::pair<uint64_t, uint64_t> cases[] = {
      {1'000'000'000, 0x0A}, {999'999'999, 0x3A}, {50'000'000, 0x00}, {3'000'000'000, 0x0F}};
  for (const auto& [rate, code] : cases) EXPECT_EQ(Step("mq8range", rate), code) << rate;
}

}  // namespace
