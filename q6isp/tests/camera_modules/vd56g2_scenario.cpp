// The VD56G2 of the infrared camera, found by the VD56G0's probe: its boot from the built-in
// sections with no key exchange, its settings, streaming, exposure limit, test patterns,
// temperature and the NVM read that boots again every time; judged on the chip model.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/sensors/vd56g2/vd56g2_model.h"

namespace {

using rig::camera::sensors::Vd56g2Model;

constexpr unsigned kBus = 2;

class Vd56g2 : public modules_test::ModuleScenario {
 protected:
  Vd56g2() { camera.i2c_bus(kBus).Attach(0x18, chip); }

  /// The writes of `reg` since `from`, in order.
  std::vector<uint8_t> WritesOf(uint16_t reg, size_t from = 0) const {
    std::vector<uint8_t> values;
    for (size_t i = from; i < chip.writes().size(); ++i) {
      if (chip.writes()[i].reg == reg) values.push_back(chip.writes()[i].value);
    }
    return values;
  }
  size_t CountIn(uint16_t first, uint16_t last) const {
    return static_cast<size_t>(std::count_if(
        chip.writes().begin(), chip.writes().end(),
        [&](const Vd56g2Model::Write& w) { return w.reg >= first && w.reg <= last; }));
  }

  Vd56g2Model chip{board, {.device = 0x5062, .revision = 0x0B03}};
};

TEST_F(Vd56g2, BootsFromItsBuiltInSectionsAndTakesItsSettings) {
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_NE(log().find("Quentra 0b03\n"), std::string::npos);
  EXPECT_TRUE(chip.commands().empty()) << "nothing before the first mode";

  EXPECT_EQ(Step("vdcfg", 0), 0u);
  const std::vector<uint8_t> boot = {0x01, 0x02, 0x04, 0x40, 0x80};
  EXPECT_EQ(chip.commands(), boot);
  EXPECT_EQ(chip.state(), 7);
  EXPECT_NE(log().find("VD56G2 successfully boot up. 2\n"), std::string::npos);
  EXPECT_EQ(log().find("VD56G0 chip status"), std::string::npos) << "no chip-status step";
  // The clock section as given, then the certificate's two runs and the patch's.
  const std::vector<uint8_t> clock = {0x0C, 0x00, 0x02, 0x70};
  EXPECT_EQ(WritesOf(0x0240).size() + WritesOf(0x0241).size() + WritesOf(0x0242).size() +
                WritesOf(0x0243).size(),
            clock.size());
  EXPECT_EQ(WritesOf(0x0243), std::vector<uint8_t>{0x70});
  EXPECT_EQ(CountIn(0x0900, 0x0CE9), 1002u);
  EXPECT_EQ(CountIn(0x0268, 0x026F), 8u);
  EXPECT_EQ(CountIn(0x0F00, 0x1981), 2690u);
  // The settings: frame length 2280, 451 lines, 1104 x 1312, and 0x0307 = 0x0A after them for
  // mode 0's settings index.
  EXPECT_EQ(chip.Value({0x03C0, 2}), 2280u);
  EXPECT_EQ(chip.Value({0x03C2, 2}), 451u);
  EXPECT_EQ(chip.Value({0x03CB, 2}), 1104u);
  EXPECT_EQ(chip.Value({0x03CF, 2}), 1312u);
  EXPECT_EQ(WritesOf(0x0307), (std::vector<uint8_t>{0x2A, 0x0A}));
  EXPECT_EQ(WritesOf(0x0140).size() + WritesOf(0x0124).size(), 0u) << "no misc settings";

  // Never provisioned: no key, no secure streaming.
  EXPECT_EQ(Step("vdstate") & 3, 1u);
  EXPECT_EQ(Step("vdkget", 56) >> 32, 0u);
  EXPECT_EQ(Step("vddel"), 0u);
}

TEST_F(Vd56g2, StreamsWithItsOwnRegistersAndLimits) {
  chip.SetDieTemperature(-1.25);
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(static_cast<int64_t>(Step("vdtemp")), -125);
  chip.SetDieTemperature(25.25);
  EXPECT_EQ(static_cast<int64_t>(Step("vdtemp")), 2525);

  ASSERT_EQ(Step("vdcfg", 2), 0u);
  EXPECT_EQ(WritesOf(0x0307), std::vector<uint8_t>{0x2A}) << "settings index 2 keeps 0x2A";
  EXPECT_EQ(Step("vdstart"), 0u);
  EXPECT_EQ(chip.state(), 8);
  EXPECT_EQ(log().find("streaming on"), std::string::npos) << "no log line";
  // Frames of the settings' 2280 lines of 1228 clocks at 168 MHz: 16,665.714 us.
  board.RunFor(std::chrono::milliseconds(20));
  ASSERT_TRUE(chip.streaming());
  EXPECT_EQ(chip.geometry().line_length, 1228u);
  EXPECT_EQ(chip.period(), std::chrono::nanoseconds(16'665'714));

  // A frame of 2280 lines keeps 1397 free: 883 lines at most, taken by a later frame.
  EXPECT_EQ(Step("vdexp", 2280, 10'000'000), 0u);
  board.RunFor(std::chrono::milliseconds(40));
  EXPECT_EQ(chip.Value({0x03C2, 2}), 883u);
  ASSERT_FALSE(chip.frames().empty());
  EXPECT_EQ(chip.frames().back().exposure_lines, 883u);
  EXPECT_EQ(chip.frames().back().frame_length, 2280u);

  const size_t before = chip.writes().size();
  EXPECT_EQ(Step("vdpat", 3, 1), 0u);
  ASSERT_EQ(chip.writes().size(), before + 3);
  EXPECT_EQ(chip.writes()[before].reg, 0x0202);
  EXPECT_EQ(chip.writes()[before].value, 1);
  EXPECT_EQ(chip.writes()[before + 1].reg, 0x0347);
  EXPECT_EQ(chip.writes()[before + 1].value, 0x33);
  EXPECT_EQ(chip.writes()[before + 2].reg, 0x0202);
  EXPECT_EQ(chip.writes()[before + 2].value, 2);
  EXPECT_EQ(Step("vdpat", 7, 1), 0u);
  EXPECT_EQ(chip.writes().size(), before + 3) << "pattern 7 is refused";

  EXPECT_EQ(Step("vdstop"), 0u);
  EXPECT_EQ(chip.state(), 7);
  EXPECT_FALSE(chip.streaming());
  EXPECT_EQ(Step("vdstart"), 1u) << "no mode after a stop";
  EXPECT_EQ(Step("vddel"), 0u);
}

TEST_F(Vd56g2, EveryNvmReadBootsAndReadsAgain) {
  std::vector<uint8_t> nvm(1024);
  for (size_t i = 0; i < nvm.size(); ++i) nvm[i] = static_cast<uint8_t>(i * 7 + 1);
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(Step("profon"), 0u);
  EXPECT_EQ(Step("vdnvm", 0x3F7), nvm[0x3F7]);
  EXPECT_EQ(std::count(chip.commands().begin(), chip.commands().end(), 0x80), 1);
  // The boot's and the load's trace events, as the time profiler records them.
  EXPECT_EQ(Step("profshow"), 0u);
  const size_t boot = log().find(": KTRACE_EVENT_IC_Dobrelboot @");
  const size_t booted = log().find(": KTRACE_EVENT_IC_DobrelBootDone @");
  const size_t loaded = log().find(": KTRACE_EVENT_IC_SensorNVMLoadDone @");
  ASSERT_NE(loaded, std::string::npos);
  EXPECT_LT(boot, booted);
  EXPECT_LT(booted, loaded);
  EXPECT_EQ(Step("vdnvm", 1023), nvm[1023]);
  EXPECT_EQ(std::count(chip.commands().begin(), chip.commands().end(), 0x80), 2);
  EXPECT_EQ(log().find("VD56G2 invalid PDP section in NVM.\n"), std::string::npos);
  EXPECT_EQ(Step("vddel"), 0u);
}

}  // namespace
