// The configuration-block driver's handler registry and the dispatch of a line, through the
// driver test image's steps, against the configuration block's model.
#include <string>

#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using testing::HasSubstr;

using ConfigDrv = drv_test::DriverScenario;

TEST_F(ConfigDrv, HandlesNameTheirSourceAndEachSourceHasSixteen) {
  Boot();
  EXPECT_EQ(Step("cfgreg", 5, 1), 0x510u) << "slot 16 first";
  EXPECT_EQ(Step("cfgreg", 5, 2), 0x50Fu);
  EXPECT_EQ(Step("cfgcount", 5, 14), 0x501u);
  EXPECT_EQ(Step("cfgreg", 5, 3), 0u) << "a seventeenth";
  Step("cfgunreg", 0x50F);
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
  EXPECT_EQ(Step("cfgisr", 88), 1u);
  EXPECT_EQ(camera.configuration().Read(q6isp::wire::SourceEntry(70)->status, 4) & 0xF, 0u);
  EXPECT_EQ(Step("cfgisr", 86), 1u);
  EXPECT_EQ(log().find("CFG", other + 1), std::string::npos);
}

TEST_F(ConfigDrv, AnUnregisteredHandlerIsNotCalled) {
  Boot();
  ASSERT_EQ(Step("cfgcount", 29, 2), 0x1D0Fu);
  camera.configuration().Raise(29, 0x4000);
  EXPECT_EQ(Step("cfgisr", 54), 1u | 2u << 8);
  Step("cfgunreg", 0x1D10);
  camera.configuration().Raise(29, 0x4000);
  EXPECT_EQ(Step("cfgisr", 54), 1u | 1u << 8);
}

}  // namespace
