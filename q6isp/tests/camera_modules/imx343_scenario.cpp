// Board 174's wide camera, the IMX343A, on the IMX343 chip model at bus 0 / 0x10: the probe, the
// module data of the old layout, and the per-frame writes in the vertical blank. Expected values
// are the chip model's registers and logs, or closed forms worked out here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx343;
using namespace std::chrono_literals;

constexpr unsigned kBus = 0;

/// The old-layout module data of an HZ E module, build 42, sensor code 0x2F00.
std::vector<uint8_t> OldLayoutModule() {
  std::vector<uint8_t> nvm(4096, 0);
  const uint8_t head[] = {0x01, 0x19, 0x0E, 0x48, 0x2F, 0x00, 0x03, 0x2A};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  return nvm;
}

uint32_t Value(Imx343& chip, uint32_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[reg + i];
  return value;
}

class Imx343Module : public modules_test::ModuleScenario {
 protected:
  explicit Imx343Module(Imx343::Identity identity = {}) : chip(board, identity) {}

  void Place(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, rig::Board174Channel0(camera));
  }
  /// Probes with board 174's wide-camera table and reads the module.
  void ProbeAndRead() {
    ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
    ASSERT_EQ(Step("x3minfo"), 0u);
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
};

// Probe.

TEST_F(Imx343Module, TheWideTableIdentifiesTheChipByItsIdentityAndNvm) {
  Place(OldLayoutModule());
  Boot();
  chip.ClearTransfers();
  ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
  const auto& t = chip.Transfers();
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0].written, (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(t[0].read, 2u);
  EXPECT_EQ(t[1].written, (std::vector<uint8_t>{0x32, 0x02, 0x00}));
  EXPECT_EQ(t[2].written, (std::vector<uint8_t>{0x32, 0x00, 0x01}));
  EXPECT_EQ(t[3].written, (std::vector<uint8_t>{0x32, 0x01}));
  EXPECT_EQ(t[3].read, 1u);
  EXPECT_EQ(LogCount("*** Identified IMX343A\n"), 1u);
}

class Imx353Answer : public Imx343Module {
 protected:
  Imx353Answer() : Imx343Module({.high = 0x03, .low = 0x53}) {}
};

TEST_F(Imx353Answer, AnotherChipIsRefusedWithItsIdentity) {
  Place(OldLayoutModule());
  Boot();
  EXPECT_EQ(Step("x3probe", kBus, 0, 0), 0u);
  EXPECT_EQ(LogCount("343A detect failed: 0x3 0x53\n"), 1u);
}

TEST_F(Imx343Module, AnEmptyPositionGivesNothingAndCountsNoBusError) {
  Boot();
  const uint64_t errors = Step("x3buserr", kBus);
  EXPECT_EQ(Step("x3probe", kBus, 0, 0), 0u);
  EXPECT_EQ(Step("x3buserr", kBus), errors);
  EXPECT_EQ(LogCount("343A detect failed"), 0u);
  EXPECT_EQ(LogCount("Identified IMX343A"), 0u);
}

TEST_F(Imx343Module, TheFamilyProbeRefusesAnotherExpectedIdWithoutTraffic) {
  Place(OldLayoutModule());
  Boot();
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3probe", kBus, 0, 0x353 + 1), 0u);
  EXPECT_TRUE(chip.Transfers().empty());
  EXPECT_EQ(Step("x3probe", kBus, 0, 0x343 + 1), 1u);
}

// Old-layout module data.

std::vector<uint8_t> ModuleWithDefectAndBlocks() {
  std::vector<uint8_t> nvm = OldLayoutModule();
  nvm[9] = 0x20;
  nvm[10] = 0x40;
  nvm[0xB04] = 1;
  const uint8_t entry[] = {0x06, 0x80, 0x9C, 0x00};  // Column 208, row 312 before the margins.
  std::copy(std::begin(entry), std::end(entry), nvm.begin() + 0xB0B);
  return nvm;
}

TEST_F(Imx343Module, OldLayoutModuleDataIsReadOnceAndReported) {
  Place(ModuleWithDefectAndBlocks());
  Boot();
  ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
  chip.ClearTransfers();
  const unsigned loadsBefore = chip.NvmPageLoads();
  ASSERT_EQ(Step("x3minfo"), 0u);
  const auto& t = chip.Transfers();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].written, (std::vector<uint8_t>{0x33, 0x00, 0x29}));
  EXPECT_EQ(LogCount("NVM Header 01 19 0e 48 eccReg = 0x21\n"), 1u);
  EXPECT_EQ(chip[0x3300], 0x21);
  EXPECT_EQ(chip.NvmPageLoads() - loadsBefore, 1u + 64u) << "the header's page, then 64 pages";

  EXPECT_EQ(Step("x3info", 0), 9u);
  EXPECT_EQ(Step("x3info", 1), 1u);
  EXPECT_EQ(Step("x3info", 2), 2u);
  EXPECT_EQ(Step("x3info", 3), 3u);
  EXPECT_EQ(Step("x3lsc", 0), uint64_t{15} << 32 | uint64_t{11} << 16 | 660);

  // Mode 1 reads from column 96: the defect lands at column 104, row 300.
  EXPECT_EQ(Step("x3defect", 1), uint64_t{1} << 32 | (300u << 13 | 104u));
  EXPECT_EQ(Step("x3defect", 1, 1), uint64_t{104} << 32 | uint64_t{300} << 16 | 0);
  EXPECT_EQ(Step("x3defect", 1, 2), uint64_t{255} << 16 | 255);

  // An all-zero stabiliser block: no division of zeros reaches an integer.
  EXPECT_EQ(Step("x3ois", 0), 2048u);
  EXPECT_EQ(static_cast<int64_t>(Step("x3ois", 2)), 23040);
  EXPECT_EQ(static_cast<int64_t>(Step("x3ois", 3)), -23040);
  EXPECT_EQ(static_cast<int64_t>(Step("x3ois", 4)), 23040);
  EXPECT_EQ(static_cast<int64_t>(Step("x3ois", 5)), -23040);
  EXPECT_EQ(Step("x3ois", 6), 0u);
  EXPECT_EQ(Step("x3ois", 7), 0u);

  const unsigned loadsAfter = chip.NvmPageLoads();
  ASSERT_EQ(Step("x3minfo"), 0u);
  EXPECT_EQ(chip.NvmPageLoads(), loadsAfter) << "the NVM is read once";
}

TEST_F(Imx343Module, TheTemperatureAndTheOutputLevel) {
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  ASSERT_EQ(Step("x3cfg", 0), 0u);
  ASSERT_EQ(Step("x3strm"), 0u);
  chip[0x0129] = 100;
  const unsigned latches = chip.TemperatureLatches();
  EXPECT_EQ(Step("x3temp"), 323386u);  // 100 x 105 / 254 - 9 °C, in 1/10000.
  EXPECT_EQ(chip.TemperatureLatches(), latches + 1);

  EXPECT_EQ(Step("x3hslvl", 260), 1u);
  EXPECT_EQ(LogCount("ERROR: LPDP Illegal Set Output Level: 260 mV\n"), 1u);
  EXPECT_EQ(Step("x3hslvl", 275), 0u);
  (void)Step("x3train");
  for (uint32_t lane = 0; lane < 4; ++lane) EXPECT_EQ(chip[0x0518 + lane], 0x07);
}

// Writes in the blank.

class Imx343Streaming : public Imx343Module {
 protected:
  void StartMode(unsigned mode) {
    Place(OldLayoutModule());
    Boot();
    ProbeAndRead();
    ASSERT_EQ(Step("x3cfg", mode), 0u);
    ASSERT_EQ(Step("x3strm"), 0u);
    board.RunFor(50ms);
    ASSERT_TRUE(chip.streaming());
  }
  /// The first frame that started after now.
  const rig::camera::sensors::FrameRecord& NextFrame() {
    const size_t seen = chip.frames().size();
    board.RunUntil([&] { return chip.frames().size() > seen + 1; }, 100ms, "two frames");
    return chip.frames()[seen + 1];
  }
};

TEST_F(Imx343Streaming, ExposureGoesOutOnlyWhenTheBlankHasRoomAndTakesEffectNextFrame) {
  StartMode(0);
  EXPECT_EQ(chip.period(), 16'668'364ns) << "3198 x 4128 / 792 MHz";
  // 10 ms at 792 MHz is 7,920,000 clocks, 1918 lines, at most 3198 / 2 - 14, even: 1584.
  ASSERT_EQ(Step("x3margin", 71), 0u);
  EXPECT_EQ(Step("x3expus", 10000), 4u);
  EXPECT_NE(Value(chip, 0x014D, 3), 1584u);
  ASSERT_EQ(Step("x3margin", 72), 0u);
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3expus", 10000), 0u);
  ASSERT_EQ(chip.Transfers().size(), 1u);
  EXPECT_EQ(chip.Transfers()[0].written, (std::vector<uint8_t>{0x01, 0x4D, 0x00, 0x06, 0x30}));
  EXPECT_EQ(NextFrame().exposure_lines, 1584u);
}

TEST_F(Imx343Streaming, GainCodesAreSentOnceAndARefusedCodeIsSentAgain) {
  StartMode(0);
  ASSERT_EQ(Step("x3margin", 1000), 0u);
  EXPECT_EQ(Step("x3again", 1000), 0u);
  EXPECT_EQ(chip[0x0149], 0xBE) << "65536 / 66 = 992 is the highest gain not above 1000";
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3again", 995), 0u);
  EXPECT_TRUE(chip.Transfers().empty()) << "the same code";
  ASSERT_EQ(Step("x3margin", 40), 0u);
  EXPECT_EQ(Step("x3again", 1536), 4u);
  ASSERT_EQ(Step("x3margin", 100), 0u);
  EXPECT_EQ(Step("x3again", 1536), 0u);
  EXPECT_EQ(chip[0x0149], 0xD5) << "the refused code is not taken as sent";
  EXPECT_EQ(Step("x3dgain", 700), 0u);
  EXPECT_EQ(chip[0x014B], 0x57);
}

TEST_F(Imx343Streaming, ExposureWithFrameLengthStretchesTheFrame) {
  StartMode(0);
  ASSERT_EQ(Step("x3margin", 1000), 0u);
  EXPECT_EQ(Step("x3totv", 4000, 7'920'000), 0u);
  EXPECT_EQ(Value(chip, 0x014D, 3), 1918u);
  EXPECT_EQ(Value(chip, 0x0155, 3), 4000u);
  (void)NextFrame();
  (void)NextFrame();
  EXPECT_EQ(chip.period(), 20'848'485ns) << "4000 x 4128 / 792 MHz";
}

TEST_F(Imx343Streaming, TheSifrModeWritesItsQuietTimesOnce) {
  StartMode(6);
  EXPECT_EQ(Value(chip, 0x017A, 2), 3024u);
  EXPECT_EQ(Value(chip, 0x018D, 3), 3198u);
  ASSERT_EQ(Step("x3quiet"), 0u);
  EXPECT_EQ(Value(chip, 0x0369, 3), 3112u);  // 3023 + 89, even.
  EXPECT_EQ(Value(chip, 0x036D, 3), 4u);
  EXPECT_EQ(Value(chip, 0x0371, 3), 6342u);  // 3023 + 3198 + 121, even.
  EXPECT_EQ(Value(chip, 0x0375, 3), 3070u);  // 3198 - 128.
  chip.ClearTransfers();
  ASSERT_EQ(Step("x3quiet"), 0u);
  EXPECT_TRUE(chip.Transfers().empty());
  EXPECT_EQ(chip.period(), 33'336'727ns) << "6396 x 4128 / 792 MHz";
}

}  // namespace
