// The colour-processing and statistics block drivers and the coefficient calculator, as bank 1 of
// the ISP model holds what they programmed. The words expected here are worked out by hand from
// the blocks' register layouts and formulas; the image checks what only the shadow holds.
#include <sstream>
#include <string>

#include "q6isp/tests/isp_engine_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::HasSubstr;

class BlockDrivers : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank1(uint32_t offset) { return camera.banks().bank(1).Peek32(offset); }
  /// Entry `entry` of component `component` (from 0) of a table of bank 1.
  uint32_t Table1(uint32_t table, uint32_t component, uint32_t entry) {
    return camera.banks().tables(1).Entry(table, component, entry);
  }
  /// Every check line passed, and there was at least one; the failed lines are shown.
  void ExpectChecksPass() {
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    std::istringstream lines(log());
    std::string failed;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(": FAIL") != std::string::npos) failed += line + "\n";
    }
    EXPECT_EQ(failed, "");
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(BlockDrivers, ColourProcessingReachesBankOne) {
  Run(Job::kColourProcessing);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("colour processing loaded\n"));
  // The defaults and Reset's own steps.
  EXPECT_EQ(Bank1(0x68004), 0x0252'0420u);
  EXPECT_EQ(Bank1(0x6C000), 0x0252'0420u);
  EXPECT_EQ(Bank1(0x6C004), 0x04A4'0840u);
  EXPECT_EQ(Bank1(0x6C038) & 1, 1u) << "SBM bypassed";
  // Histogram region (1, 1)-(1023, 767): starts up, ends down to multiples of 4.
  EXPECT_EQ(Bank1(0x68400), 0x0004'0004u);
  EXPECT_EQ(Bank1(0x68404), 0x02FC'03FCu);
  // Thumbnail factors 5 and 3 act as 4 and 2.
  EXPECT_EQ(Bank1(0x681E4), 0x0002'0004u);
  EXPECT_EQ(Bank1(0x681E0), 0x0002'0002u);
  EXPECT_EQ(Bank1(0x681E8), 0x2000'0000u);
  // GOC1's minimum -5 in 17 bits, its maximum 1000.
  EXPECT_EQ(Bank1(0x68270), 0x1'FFFBu);
  EXPECT_EQ(Bank1(0x6827C), 1000u);
  // Mid luminance 1: 2^32 does not fit, 2^32 / 65534 does.
  EXPECT_EQ(Bank1(0x68114), 0u);
  EXPECT_EQ(Bank1(0x68118), 65538u);
  // HPP from the LTM grid.
  EXPECT_EQ(Bank1(0x6C054), 0x1D7u);
  EXPECT_EQ(Bank1(0x6C05C), 0x2AAA'AAABu);
  EXPECT_EQ(Bank1(0x6C068), 0x3FF'0005u);
  EXPECT_EQ(Bank1(0x6C070), 0x0190'012Cu);
  // The last sharpening: spread 1.0, level 256, kernel of sigma 0.85 (64, 32, 8, 4, 1).
  EXPECT_EQ(Bank1(0x6C0C0), 256u);
  EXPECT_EQ(Bank1(0x6C140), 256u);
  EXPECT_EQ(Bank1(0x6C144), 0x101u);
  EXPECT_EQ(Bank1(0x6C144 + 4 * 7), 0x140u) << "W(0.5) beside the centre";
  EXPECT_EQ(Bank1(0x6C144 + 4 * 12), 0x100u) << "the centre weighs 0";
  EXPECT_EQ(Bank1(0x6C0BC) & 0xFF, 0x5Cu);
  // Local contrast from table B, K = 16; the kernel without its centre.
  EXPECT_EQ(Bank1(0x685CC) >> 16 & 0x3FF, 16u);
  EXPECT_EQ(Bank1(0x68560), 64u);
  EXPECT_EQ(Bank1(0x68590), 0u);
  EXPECT_EQ(Bank1(0x6C048), 32u);
}

TEST_F(BlockDrivers, ColourProcessingTablesReachBankOne) {
  Run(Job::kColourProcessing);
  // The identity CLUT, 17 nodes a colour over 12 bits: node (r, g, b) = (17 r + g) x 17 + b, with
  // entries 0-2 of red written 7, 8, 9 afterwards.
  EXPECT_EQ(Table1(114, 0, 289), 256u) << "red of (1, 0, 0)";
  EXPECT_EQ(Table1(114, 1, 17 * 8), 2048u) << "green of (0, 8, 0)";
  EXPECT_EQ(Table1(114, 2, 4912), 4095u) << "blue of (16, 16, 16)";
  EXPECT_EQ(Table1(114, 0, 2), 9u);
  EXPECT_EQ(Table1(114, 1, 2), 0u) << "blue of node 2 is another component";
  // Linear gamma, component 2 rewritten 3 i.
  EXPECT_EQ(Table1(116, 0, 128), 2048u);
  EXPECT_EQ(Table1(116, 1, 256), 768u);
  EXPECT_EQ(Table1(116, 2, 256), 4095u);
  // The level and luma-gain defaults of the sharpening, the curve of the last step (gain 0.5).
  EXPECT_EQ(Table1(125, 0, 29), 3174u);
  EXPECT_EQ(Table1(125, 0, 64), 410u);
  EXPECT_EQ(Table1(126, 0, 47), 2466u);
  EXPECT_EQ(Table1(126, 0, 48), 2458u);
  EXPECT_EQ(Table1(124, 0, 128), 10240u);
  EXPECT_EQ(Table1(124, 0, 63), 0xFFFF'FF80u) << "-256 x 0.5";
  EXPECT_EQ(Table1(124, 0, 64), 0u);
  // SBM reciprocals and the LCE gain curve.
  EXPECT_EQ(Table1(121, 0, 0), 65536u);
  EXPECT_EQ(Table1(121, 0, 34), 2048u);
  EXPECT_EQ(Table1(119, 0, 0), 1u);
  EXPECT_EQ(Table1(119, 0, 64), 1u);
}

TEST_F(BlockDrivers, StatisticsOfBothPipesReachBankOne) {
  Run(Job::kStatistics);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("statistics loaded\n"));
  // Both pipes' defaults at their own bases.
  EXPECT_EQ(Bank1(0x20498), 0x8000'0300u);
  EXPECT_EQ(Bank1(0x30498), 0x8000'0300u);
  EXPECT_EQ(Bank1(0x307EC), 0xFF9Cu);
  EXPECT_EQ(Bank1(0x30804), 0x19Bu);
  EXPECT_EQ(Bank1(0x306B0), 7u);
  // The statistics set-up.
  EXPECT_EQ(Bank1(0x24434), 0x0000'0000u) << "window 0 from (0, 0)";
  EXPECT_EQ(Bank1(0x24454), 0x0438'0780u) << "to (1920, 1080)";
  EXPECT_EQ(Bank1(0x24414) >> 31, 1u);
  EXPECT_EQ(Bank1(0x24480) & 0x0FFF'0FFF, 0x0000'0040u) << "tile interval (0, 64)";
  EXPECT_EQ(Bank1(0x240FC), 7483u);
  EXPECT_EQ(Bank1(0x240F0), 0xE2C5u);
  EXPECT_EQ(Bank1(0x24120), 0x5678'1234u);
  EXPECT_EQ(Bank1(0x2480C), 2u);
  EXPECT_EQ(Bank1(0x24810), 1u);
  EXPECT_EQ(Bank1(0x2464C), 0xFFFEu);
  EXPECT_EQ(Bank1(0x34418) >> 31, 1u) << "pipe 1's window 1";
  // The curves reach the bank whole: pipe 0's SLin 0x100 + i and gamma 16 i, pipe 1's SLin
  // 0x200 + i, and pipe 0's AF look-up table 3 i.
  EXPECT_EQ(Table1(0, 0, 256), 0x200u);
  EXPECT_EQ(Table1(5, 0, 256), 4096u);
  EXPECT_EQ(Table1(8, 0, 256), 768u);
  EXPECT_EQ(Table1(17, 0, 0), 0x200u);
  EXPECT_EQ(Table1(17, 0, 256), 0x300u);
}

TEST_F(BlockDrivers, CoefficientCalculatorSetsAndKernels) {
  Run(Job::kCoefficients);
  ExpectChecksPass();
}

}  // namespace
