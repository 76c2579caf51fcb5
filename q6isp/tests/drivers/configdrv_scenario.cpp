// The configuration-block driver's handler registry and the dispatch of a line, through the
// driver test image's steps, against the configuration block's model.
#include <string>

#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using testing::HasSubstr;
using testing::Not;

using ConfigDrv = drv_test::DriverScenario;

// A handle packs the source above bit 8 and the slot below it, and slots are handed out from 16
// down to 1: source 5 gives 0x510, then 0x50F. A refused registration answers 0.
TEST_F(ConfigDrv, HandlesNameTheirSourceAndEachSourceHasSixteen) {
  Boot();
  EXPECT_EQ(Step("cfgreg", 5, 1), 0x510u) << "slot 16 first";
  EXPECT_EQ(Step("cfgreg", 5, 2), 0x50Fu);
  // Fourteen more handlers take slots 14 down to 1, so the last handle is 0x501 and the source is
  // full.
  EXPECT_EQ(Step("cfgcount", 5, 14), 0x501u);
  EXPECT_EQ(Step("cfgreg", 5, 3), 0u) << "a seventeenth";
  Step("cfgunreg", 0x50F);
  // Repeating the release, or naming slot 0xFF, must free nothing more; otherwise the second
  // registration below would succeed instead of answering 0.
  Step("cfgunreg", 0x50F);
  Step("cfgunreg", 0x5FF);
  EXPECT_EQ(Step("cfgreg", 5, 4), 0x50Fu) << "the freed slot, once";
  EXPECT_EQ(Step("cfgreg", 5, 5), 0u);
  EXPECT_EQ(Step("cfgreg", 98, 1), 0x6210u) << "the last source";
  EXPECT_EQ(Step("cfgreg", 99, 1), 0u);
  Step("cfgunreg", 99 << 8 | 1);
}

TEST_F(ConfigDrv, ALineServesItsSourcesInOrderNewestHandlerFirstAndAcknowledges) {
  Boot();
  // Line 86 carries source 67 (front-end done) and then 68 (back-end done).
  ASSERT_EQ(Step("cfgreg", 67, 1), 0x4310u);
  ASSERT_EQ(Step("cfgreg", 67, 2), 0x430Fu);
  ASSERT_EQ(Step("cfgreg", 68, 3), 0x4410u);
  camera.configuration().Raise(67, 0x5);
  camera.configuration().Raise(68, 0x1);
  // The step puts counted calls from bit 8 up, but logging handlers do not count, so the result is
  // the bare 1 even though three handlers ran.
  EXPECT_EQ(Step("cfgisr", 86), 1u) << "handled";
  const std::string& text = log();
  const size_t second = text.find("CFG 2 0x5 67\n");
  const size_t first = text.find("CFG 1 0x5 67\n");
  const size_t other = text.find("CFG 3 0x1 68\n");
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(other, std::string::npos);
  EXPECT_LT(second, first);
  EXPECT_LT(first, other);
  const auto status67 = q6isp::wire::SourceEntry(67)->status;
  const auto status68 = q6isp::wire::SourceEntry(68)->status;
  EXPECT_EQ(camera.configuration().Read(status67, 4) & 0x3FFFFF, 0u) << "acknowledged";
  EXPECT_EQ(camera.configuration().Read(status68, 4) & 0x3FFF, 0u);

  // Pending bits without a handler are acknowledged too; nothing pending calls nobody.
  camera.configuration().Raise(70, 0x3);
  // Source 70 has no handler here, yet its line still reports 1 and its status bits must clear.
  EXPECT_EQ(Step("cfgisr", 88), 1u);
  EXPECT_EQ(camera.configuration().Read(q6isp::wire::SourceEntry(70)->status, 4) & 0xF, 0u);
  EXPECT_EQ(Step("cfgisr", 86), 1u);
  // The search starts just past the last of the three expected lines, so any further handler call
  // on either line would be found.
  EXPECT_EQ(log().find("CFG", other + 1), std::string::npos);
}

TEST_F(ConfigDrv, AnUnregisteredHandlerIsNotCalled) {
  Boot();
  ASSERT_EQ(Step("cfgcount", 29, 2), 0x1D0Fu);
  camera.configuration().Raise(29, 0x4000);
  // Result 1 in the low byte and two counted calls above it: 0x201.
  EXPECT_EQ(Step("cfgisr", 54), 1u | 2u << 8);
  Step("cfgunreg", 0x1D10);
  // The status is raised again because serving the line acknowledges it; only slot 15's handler is
  // left to count.
  camera.configuration().Raise(29, 0x4000);
  EXPECT_EQ(Step("cfgisr", 54), 1u | 1u << 8);
}

TEST_F(ConfigDrv, DmaPixelFormatsHaveNamesAndSizes) {
  Boot();
  struct Case {
    uint64_t format;
    uint64_t bits;
    const char* name;
  };
  const Case cases[] = {{0, 8, "RAW8"},
                        {1, 10, "RAW10"},
                        {4, 16, "RAW16"},
                        {5, 0, "UNKNOWN"},
                        {10, 64, "ARGB16"},
                        {15, 0, "UNKNOWN"},
                        {20, 12, "YCC4208_2Plane"},
                        {21, 24, "YCC42010_2Plane"},
                        {31, 0, "UNKNOWN"},
                        {33, 32, "Stats_sRGBlinear"},
                        {40, 8, "Stats_AFCamYF1"}};
  // Formats 5, 15 and 31 stand for the gaps in the numbering: zero bits and the name UNKNOWN.
  for (const Case& c : cases) {
    EXPECT_EQ(Step("dmafmt", c.format), c.bits) << c.format;
    EXPECT_THAT(log(), HasSubstr("FMT " + std::to_string(c.format) + " " + c.name + "\n"));
  }
}

TEST_F(ConfigDrv, ABlockOfOneBaseHasNoBankOne) {
  Boot();
  EXPECT_EQ(Step("goc", 0, 7), 0x2'2B80'4000u) << "only 0 and 1 select";
  // A null bank prints as the port's printf prints a null pointer.
  const std::string info = debug.Info("TestGOC");
  EXPECT_THAT(info, HasSubstr("  Base addr: 0x22b804000 (bank0 "));
  EXPECT_THAT(info, HasSubstr(")\n  Register bank in use: 0\n"));
  // Selecting the absent bank leaves a base of 0, and the printout then drops its base address
  // line.
  EXPECT_EQ(Step("goc", 0, 1), 0u) << "bank 1 was not given";
  EXPECT_THAT(debug.Info("TestGOC"), Not(HasSubstr("Base addr")));
  // Each "goc" step deletes and rebuilds the driver, so the earlier selection does not carry over.
  EXPECT_EQ(Step("goc", 1, 1), 0x2'2B90'4000u);
  EXPECT_THAT(debug.Info("TestGOC"), HasSubstr("  Register bank in use: 1\n"));
}

}  // namespace
