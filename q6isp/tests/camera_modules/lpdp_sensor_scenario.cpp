// The LPDP sensors of the register-set family from outside: the simulated IMX303 that the
// simulated-sensor table makes on the dummy bus, the IMX303, IMX405 and IMX505 on their chip models
// (module memory, defects, shading, serial, link) and the IMX257's bring-up over its auxiliary
// channel. Expected values are worked out here from the layouts, not taken from the drivers.
#include <algorithm>
#include <cstring>
#include <string>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/lpdp/lpdp_module_images.h"
#include "rig/devices/camera/sensors/base/lpdp_aux.h"
#include "rig/devices/camera/sensors/imx257/imx257_model.h"
#include "rig/devices/camera/sensors/imx303/imx303_model.h"
#include "rig/devices/camera/sensors/imx405/imx405_model.h"
#include "rig/devices/camera/sensors/imx505/imx505_model.h"

namespace {

using rig::camera::calibration::ShadingByte;
using rig::camera::calibration::StoredDefect;
using rig::camera::sensors::LpdpAuxBridge;

bool Logged(const std::string& log, const std::string& line) {
  return log.find(line) != std::string::npos;
}
uint32_t Packed(uint32_t row, uint32_t column) { return (row & 0x7FF) << 13 | column; }

// The simulated IMX303.

class FakeImx303 : public modules_test::ModuleScenario {};

TEST_F(FakeImx303, TheSimulatedSensorTableMakesAProductionPartWithEightRates) {
  Boot();
  EXPECT_EQ(Step("l303fake", 0x314), 0u) << "another chip's id";
  // Production mode 0: 8376 clocks a line; eight agile rates; not the first sample.
  EXPECT_EQ(Step("l303fake", 0x303), 8376u | 8u << 16);
  EXPECT_EQ(Step("l303lpdp", 3), 26350ULL * 200'000);
  EXPECT_EQ(Step("l303mipi", 5), 26960ULL * 100'000);
  EXPECT_EQ(Step("l303rate", 0), 0u) << "the current rate";
  EXPECT_EQ(Step("l303rate", 9), 1u) << "past the table, below a raw code";
  // The simulation core's own mode: a frame every 500 ms.
  const uint64_t span = Step("l303frm", 3);
  EXPECT_NEAR(static_cast<double>(span), 1'000'000.0, 1000.0);
  EXPECT_EQ(Step("l303del"), 0u);
}

TEST_F(FakeImx303, GainsBelowUnityAreUnityAndTheCodesReachEightTimes) {
  Boot();
  ASSERT_NE(Step("l303fake", 0x303), 0u);
  struct Case {
    uint64_t gain, code, achieved;
  };
  // code = 256 - 65536 / gain within 224; achieved = 65536 / (256 - code).
  for (const Case c : {Case{100, 0, 256}, Case{0, 0, 256}, Case{256, 0, 256}, Case{512, 128, 512},
                       Case{2048, 224, 2048}, Case{4096, 224, 2048}}) {
    EXPECT_EQ(Step("l303gain", c.gain), c.code << 16 | c.achieved) << c.gain;
  }
}

// The IMX303 on its chip model.

class Imx303OnModel : public modules_test::ModuleScenario {
 protected:
  void Place(const rig::camera::calibration::Imx303Module& module) {
    chip.SetModuleImage(rig::camera::calibration::EncodeImx303Module(module));
    camera.i2c_bus(0).Attach(0x10, chip);
  }
  rig::camera::sensors::Imx303Model chip{board, 2};
  LpdpAuxBridge bridge{board, chip};
};

TEST_F(Imx303OnModel, ModuleMemoryGivesDefectsAcrossRow2048ShadingAndSerial) {
  rig::camera::calibration::Imx303Module module;
  module.serial.fill(0);
  // Stored rows and columns carry the layout's offsets of 12 and 8.
  module.singles = {StoredDefect{112, 208}, StoredDefect{2112, 58}};
  module.blocks = {StoredDefect{22, 28}};
  Place(module);
  Boot();
  // 2 single pixels and one 4 x 2 block.
  ASSERT_EQ(Step("l303bus", 0), 10u);
  EXPECT_EQ(chip.Value({0x3300, 1}), 0x21u) << "error correction on";
  // Mode 0 reads the whole array: every defect, and one marker before row 2100.
  EXPECT_EQ(Step("l303dpc", 0), 10ULL << 32 | 11);
  std::vector<uint32_t> expected;
  for (uint32_t r = 10; r < 14; ++r) {
    for (uint32_t c = 20; c < 22; ++c) expected.push_back(Packed(r, c));
  }
  expected.push_back(Packed(100, 200));
  expected.push_back(0xFF'FFFF);
  expected.push_back(Packed(2100, 50));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Step("lword", i), expected[i]) << i;
  EXPECT_EQ(Step("l303lsc"), 1u << 8 | ShadingByte(0, 7));
  EXPECT_EQ(Step("l303ser"), 0u) << "all-zero serial: 17 zeros, check 0";
  // A partial read selects its own page first, whatever page the memory holds.
  ASSERT_EQ(chip.Value({0x3202, 1}), 63u);
  EXPECT_EQ(Step("l303nvm", 100, 8), ShadingByte(0, 1));
  EXPECT_EQ(chip.Value({0x3202, 1}), 1u);
}

TEST_F(Imx303OnModel, ASerialDigitPastTheAlphabetFailsAndABadCheckByteInvalidatesShading) {
  rig::camera::calibration::Imx303Module module;
  module.serial.fill(0xFF);
  module.shadingCheckGood = false;
  Place(module);
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  EXPECT_EQ(Step("l303ser"), 1u) << "0xFFFFFFFF needs a leading digit of 34 or more";
  EXPECT_EQ(Step("l303lsc") >> 8, 0u);
}

TEST_F(Imx303OnModel, AuxiliaryTransfersOfSixteenAreRefusedAndTrainingReportsTheResult) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  const size_t before = bridge.log().size();
  EXPECT_EQ(Step("l303aux", 16), 0xFFFF'FFFFu) << "no data register for a 16th byte";
  EXPECT_EQ(Step("l303aux", 0), 0xFFFF'FFFFu);
  EXPECT_EQ(bridge.log().size(), before) << "no traffic";
  EXPECT_EQ(Step("l303aux", 6), 0u);
  EXPECT_EQ(Step("l303trn", 0), 0u);
  EXPECT_TRUE(bridge.trained());
  EXPECT_EQ(chip.Value({0x0511, 1}), 0x82u);
  // The model's result bytes are 'M', 0, 0, 0; the IMX303 passes only with a 2 in byte 2.
  EXPECT_TRUE(Logged(log(), "LPDP full link training error: 0x0000  0x4D\n"));
  EXPECT_EQ(Step("l303lvl", 260), 1u);
  EXPECT_TRUE(Logged(log(), "ERROR: LPDP Illegal Set Output Level: 260 mV\n"));
}

// The IMX405 and IMX505 on their chip models.

class Imx405OnModel : public modules_test::ModuleScenario {
 protected:
  void Place(const rig::camera::calibration::Imx405Module& module) {
    chip.SetModuleImage(rig::camera::calibration::EncodeImx405Module(module));
    camera.i2c_bus(2).Attach(0x10, chip);
  }
  rig::camera::sensors::Imx405Model chip{board, {}};
  LpdpAuxBridge bridge{board, chip};
};

TEST_F(Imx405OnModel, ProbeModuleDefectsShadingAndTheFirstMode) {
  rig::camera::calibration::Imx405Module module;
  // Stored rows and columns carry the offsets 44 and 8.
  module.blocks = {StoredDefect{144, 208}};
  module.singles = {StoredDefect{2144, 18}};
  Place(module);
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  EXPECT_TRUE(Logged(log(), "IMX405:IsAttached ID: 0x0405 ch 1\n"));
  EXPECT_EQ(Step("l405mod"), 9u);
  EXPECT_TRUE(Logged(log(),
                     "NVM Header ID 0405  CAMERA_PROJECT: 22  PROJECT_VERSION: 01  "
                     "CAMERA_BUILD: 10  CONFIG_NUMBER: 05   eccReg = 0x21\n"));
  EXPECT_TRUE(Logged(log(), "LSC grid 15 x 11 base = 0x00c0\n"));
  EXPECT_EQ(Step("l405dpc", 0), 9ULL << 32 | 10);
  EXPECT_EQ(Step("lword", 8), 0xFF'FFFFu);
  EXPECT_EQ(Step("lword", 9), Packed(2100, 10));
  // Version 2: the corner p moves away from the inner point q by half their difference.
  const int p = ShadingByte(0, 0);
  const int q = ShadingByte(0, 16);
  EXPECT_EQ(Step("l405lsc"), 1ULL << 16 | uint64_t(p + (p - q) / 2) << 8 | uint64_t(q));
  // Without a mode there is no line time: the flash pulse writes nothing.
  EXPECT_EQ(Step("l405fl", 100, 200), 0u);
  EXPECT_EQ(chip.Value({0x5211, 1}), 0u);
  EXPECT_EQ(Step("l405cfg", 9), 1u) << "past the mode table";
  EXPECT_EQ(Step("l405cfg", 0), 0u);
  EXPECT_TRUE(Logged(log(), "IMX405 ES2 Sensor C1005 Config FW Ver: 2.1.1, Cfg#: 0\n"));
  EXPECT_EQ(chip.Value({0x0155, 3}), 3608u);
  EXPECT_EQ(chip.Value({0x015A, 2}), 4712u);
  EXPECT_EQ(chip.Value({0x0178, 2}), 4224u);
  EXPECT_EQ(chip.Value({0x0528, 2}), 31050u);
  // (7,920,000 - 6128) / 4712 = 1679 lines, written even.
  EXPECT_EQ(Step("l405exp", 7'920'000), 0u);
  EXPECT_EQ(chip.Value({0x014D, 3}), 1678u);
  EXPECT_EQ(Step("l405gain", 100), 0u << 16 | 256u) << "below unity is unity";
  EXPECT_EQ(Step("l405aux", 16), 0xFFFF'FFFFu);
  EXPECT_EQ(Step("l405trn"), 0u);
  EXPECT_TRUE(Logged(log(), "LPDP full link training passed!: 0x0000  0x4D\n"));
  // A raw rate 6 % off the current code: kept while stopped, refused while streaming.
  EXPECT_EQ(Step("l405rate", 32913), 0u);
  EXPECT_EQ(Step("l405str", 1), 0u);
  EXPECT_EQ(Step("l405rate", 34900), 1u);
  EXPECT_EQ(Step("l405lvl", 260), 1u);
  EXPECT_EQ(Step("l405del"), 0u);
}

TEST_F(Imx405OnModel, ADefectCountPastTheImageStopsAtItsEnd) {
  rig::camera::calibration::Imx405Module module;
  module.claimedSingles = 65535;
  Place(module);
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  // The zero entries past the header all map to one pixel below the offsets: none is kept.
  EXPECT_EQ(Step("l405mod"), 0u);
  EXPECT_EQ(Step("l405del"), 0u);
}

class Imx505OnModel : public modules_test::ModuleScenario {
 protected:
  Imx505OnModel() { camera.i2c_bus(2).Attach(0x20, chip); }
  rig::camera::sensors::Imx405Model chip{board, rig::camera::sensors::Imx505Identity()};
  LpdpAuxBridge bridge{board, chip};
};

TEST_F(Imx505OnModel, TheImx505AnswersAtItsOwnAddress) {
  Boot();
  EXPECT_EQ(Step("l405prb", 2, 0), 0u) << "nothing at 0x10";
  ASSERT_EQ(Step("l405prb", 2, 1), 1u);
  EXPECT_TRUE(Logged(log(), "IMX505:IsAttached ID: 0x0505 ch 1\n"));
  EXPECT_EQ(Step("l405mod"), 0u);
  EXPECT_EQ(Step("l405cfg", 0), 0u);
  EXPECT_TRUE(Logged(log(), "IMX505 ES1 Sensor C0000 Config FW Ver: 1.0.4, Cfg#: 0\n"));
  EXPECT_EQ(Step("l405trn"), 0u);
  EXPECT_EQ(chip.Value({0x0514, 1}), 0x18u);
  EXPECT_EQ(Step("l405del"), 0u);
}

// The IMX257.

class Imx257OnModel : public modules_test::ModuleScenario {
 protected:
  Imx257OnModel() { camera.i2c_bus(0).Attach(0x10, chip); }
  rig::camera::sensors::Imx257Model chip{board};
  LpdpAuxBridge bridge{board, chip};
};

TEST_F(Imx257OnModel, BringUpSetsTheLinkRateAndRunsTheTrainingPatterns) {
  Boot();
  EXPECT_EQ(Step("l257prb", 0, 0x229), 0u) << "another chip's module";
  ASSERT_EQ(Step("l257prb", 0, 0), 1u);
  EXPECT_TRUE(Logged(log(), "CImageSensorIMX257:is attached successfully.\n"));
  EXPECT_EQ(Step("l257trn"), 0u);
  EXPECT_TRUE(Logged(log(), " ready!\n"));
  EXPECT_TRUE(Logged(log(), "*****imx257v: Succeeded in reading dpcd 12 bytes at addr 0x00000:\t"));
  EXPECT_EQ(bridge.dpcd(0x100), 0x06);
  EXPECT_EQ(bridge.dpcd(0x101), 0x82);
  EXPECT_EQ(bridge.dpcd(0x102), 0x00) << "training off at the end";
  EXPECT_EQ(chip.Value({0x61A0, 1}), 1u);
  EXPECT_EQ(Step("l257del"), 0u);
}

}  // namespace
