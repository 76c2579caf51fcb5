// The AD584x dumps through the debug agent: each chip's groups in order under its own headers,
// values of the model worked apart from the calibration records, and the dump's stack use on the
// debug agent's task.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

constexpr double kCountsPerMa = 6.8233333;
/// The debug agent's task stack: 1,536 bytes asked, six times that from the task pool.
constexpr uint32_t kDebugAgentStack = 1536 * 6;

class Ad584xInfo : public drv_test::DriverScenario {
 protected:
  /// Probes and calibrates the chip (which: 0 AD5844, 1 AD5843, 2 AD5842), then dumps it; the
  /// dump's text.
  std::string Dump(rig::camera::Ad584xChip& chip, uint64_t which, uint64_t id,
                   bool recalibrate = false) {
    chip.Attach(camera.i2c_bus(0));
    Boot();
    (void)Step("adchange", 1, 1500);  // mcupPeak
    (void)Step("adchange", 2, 800);   // infdPeak
    EXPECT_EQ(Step("adprobe", 0, which), id);
    (void)Step("adoiscal");
    EXPECT_EQ(Step("adapscal"), 0u);
    if (recalibrate) (void)Step("adrawoff", 200, 100);
    const size_t from = log().size();
    (void)Step("adinfo");
    return log().substr(from);
  }
  /// The numbers after a label's ": " on its line.
  static std::vector<double> Values(const std::string& dump, std::string_view label) {
    const size_t at = dump.find(std::string(label) + ": ");
    if (at == std::string::npos) return {};
    std::vector<double> values;
    const char* p = dump.c_str() + at + label.size() + 2;
    for (;;) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v);
      p = end;
    }
    return values;
  }
  static size_t Count(const std::string& dump, std::string_view text) {
    size_t n = 0;
    for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1)) ++n;
    return n;
  }

  rig::camera::Ad584xModule module{};
};

TEST_F(Ad584xInfo, Ad5844DumpsEveryGroupInOrderWithTheModelsValues) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
  const std::string dump = Dump(chip, 0, 0x5844);
  const char* const headers[] = {"infdPeak / mcupPeak (11 bit DAC): 800 1500",
                                 "*****************************************\n",
                                 "CAutoFocusAD5844::Ois Calibration Data: \n",
                                 "CAutoFocusAD5844::Ois Inner Loop Data: \n",
                                 "CAutoFocusAD5844::APS Calibration Data: \n",
                                 "************ Delta Calibration ************",
                                 "***** OIS interaction: Wide",
                                 "***** OIS interaction: Tele",
                                 "***** AF interaction",
                                 "***** Distortion",
                                 "************ Endstop Clamp ************"};
  size_t at = 0;
  for (const char* header : headers) {
    const size_t next = dump.find(header, at);
    ASSERT_NE(next, std::string::npos) << header;
    at = next;
  }
  EXPECT_GE(Count(dump, "\n"), 200u);
  // Values worked from the records: the gravity sag is half the recorded sag, the neutral position
  // the recorded one, the ringing period 1 / (100 Hz x 51.2 µs) - 128 = 67.
  EXPECT_NEAR(Values(dump, "gravity sag")[0], module.halfSagUm, 1.0 / 256);
  EXPECT_NEAR(Values(dump, "neutral pos")[0], module.neutralUm, 1.0 / 256);
  EXPECT_EQ(Values(dump, "DAC_PER_mA")[0], 6.823333);
  EXPECT_NE(dump.find("ringing control value / period / mode: 00000143 67 1"), std::string::npos);
  // The margins are DAC differences in µm: (2047 - 1500) x S / 6.8233333.
  EXPECT_NEAR(Values(dump, "margin infd / mcup / mcupLimited (um)")[1],
              547 * module.sensitivityUmPerMa / kCountsPerMa, 1e-5);
  EXPECT_NE(dump.find("Bottom End-Stop Flag: No"), std::string::npos) << "printed inverted";
  EXPECT_NE(dump.find("Hall Swap: No"), std::string::npos);
}

TEST_F(Ad584xInfo, Ad5843DumpsWithoutTheInnerLoopAndShowsItsSearchRange) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  const std::string dump = Dump(chip, 1, 0x5843);
  EXPECT_NE(dump.find("CAutoFocusAD5843::Ois Calibration Data: \n"), std::string::npos);
  EXPECT_NE(dump.find("CAutoFocusAD5843::APS Calibration Data: \n"), std::string::npos);
  EXPECT_EQ(dump.find("Inner Loop Data"), std::string::npos);
  // The search range's top is the macro peak's open-loop position facing up, plus 30 µm: the
  // position-of-current line through the neutral position at S µm per mA.
  const double macroUp =
      std::trunc(256 * (module.neutralUm + module.sensitivityUmPerMa * 476 / kCountsPerMa)) / 256;
  EXPECT_NEAR(Values(dump, "m_zMacroUp / m_zInfDown / m_zInfUp")[0], macroUp, 1e-5);
  EXPECT_NEAR(Values(dump, "linearGCOLBottom / linearGCOLTop")[1], macroUp + 30, 1e-5);
  EXPECT_EQ(Values(dump, "linear drives bottom / top"), (std::vector<double>{-1023, 1023}));
}

TEST_F(Ad584xInfo, Ad5842DumpsItsTableModelAndStopCodes) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  const std::string dump = Dump(chip, 2, 0x5842);
  for (const char* text :
       {"topEndStopZDAC: ", "bottomEndStopZDAC: ", "CAutoFocusAD5842::Ois Calibration Data: \n",
        "tilvarDampingGel: ", "Boost Scaling: ", "CAutoFocusAD5842::APS Calibration Data: \n",
        "pAPSCalData->west c0..c5", "pAPSCalData->east g1..g5", "tilvar interaction east macro",
        "NVM end-stop values", "************ Delta Calibration ************",
        "************ Endstop Clamp ************"}) {
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(dump.find("***** OIS interaction"), std::string::npos);
}

// The records' bottom-stop reading is 0 at the calibration temperature's drift-free model, so a
// new reading (200, 100) moves the corrected counts by its half-sum (AD5844) or half-difference
// (AD5842); the AD5842's table channels each by their own raw value.
TEST_F(Ad584xInfo, RawOffsetRecalibrationLearnsTheStopReadingsChange) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
  const std::string dump = Dump(chip, 0, 0x5844, true);
  EXPECT_NE(dump.find("Using APS RAW offset value: Yes"), std::string::npos);
  EXPECT_NEAR(Values(dump, "endstop offset")[0], 150.0, 1e-4);
  EXPECT_NEAR(Values(dump, "sysCfg offset")[0], 150.0, 1e-4);
  EXPECT_EQ(Values(dump, "sysconfig->offset_W"), std::vector<double>{200});
}

TEST_F(Ad584xInfo, Ad5842RawOffsetRecalibrationRunsBothModels) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  const std::string dump = Dump(chip, 2, 0x5842, true);
  EXPECT_NEAR(Values(dump, "endstop offset")[0], 50.0, 1e-4);
  EXPECT_EQ(Values(dump, "sysconfig corrected offsets W / E"), (std::vector<double>{200, 100}));
}

// Native cores run tasks on fibers whose stacks the kernel does not paint.
TEST_F(Ad584xInfo, TheDumpFitsTheDebugAgentsStackWithAQuarterToSpareArm64Only) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  ASSERT_EQ(Step("adprobe", 0), 0x5844u);
  (void)Step("adoiscal");
  (void)Step("adapscal");
  const uint64_t marks = Step("adinfost");
  const auto depth = static_cast<uint32_t>(marks >> 32), deepest = static_cast<uint32_t>(marks);
  ASSERT_NE(deepest, 0u) << "the debug agent's stack is painted";
  std::printf("debug agent stack: the step at %u bytes, the dump down to %u of %u bytes\n", depth,
              deepest, kDebugAgentStack);
  EXPECT_GT(deepest, depth);
  EXPECT_LE(deepest, kDebugAgentStack * 3 / 4);
}

}  // namespace
