// The LPDP sensors of the register-set family from outside: the simulated IMX303 that the
// simulated-sensor table makes on the dummy bus, the IMX303, IMX405 and IMX505 on their chip models
// (module memory, defects, shading, serial, link) and the IMX257's bring-up over its auxiliary
// channel. Expected values are worked out here from the layouts, not taken from the drivers.
#include <algorithm>
#include <bit>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/block_image.h"
#include "rig/devices/camera/calibration/dual_module_images.h"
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
using namespace std::chrono_literals;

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
    PlaceImage(rig::camera::calibration::EncodeImx303Module(module));
  }
  void PlaceImage(std::vector<uint8_t> image) {
    chip.SetModuleImage(std::move(image));
    camera.i2c_bus(0).Attach(0x10, chip);
  }
  /// Big-endian bytes of `value` at `at`.
  static void Put(std::vector<uint8_t>& image, size_t at, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
      image[at + i] = static_cast<uint8_t>(value >> 8 * (bytes - 1 - i));
  }
  float OisFloat(unsigned field) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("l303ois", field)));
  }
  int32_t OisWord(unsigned field) { return static_cast<int32_t>(Step("l303ois", field)); }
  float DistortionFloat(size_t at) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("l303dis", at, 4)));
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

TEST_F(Imx303OnModel, ModesStreamAtTheirRecordsClockAndTheTemperatureReadsWithinItsByte) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  // Production modes 0 and 5: frame length x line length / pixel clock. Mode 5's clock,
  // 12 MHz x 416,706 / 3,125, makes it exactly 120 frames a second.
  const struct {
    unsigned mode;
    uint64_t clock;
    std::chrono::nanoseconds period;
  } modes[] = {{0, 1'603'200'000, 33'353'533ns}, {5, 1'600'151'040, 8'333'333ns}};
  for (const auto& m : modes) {
    ASSERT_EQ(Step("l303cfg", m.mode), 0u);
    ASSERT_EQ(Step("l303str", 1), 0u);
    board.RunFor(50ms);
    ASSERT_TRUE(chip.streaming()) << m.mode;
    EXPECT_EQ(chip.geometry().pixel_clock, m.clock) << m.mode;
    EXPECT_EQ(chip.period(), m.period) << m.mode;
    ASSERT_EQ(Step("l303str", 0), 0u);
  }
  ASSERT_EQ(Step("l303cfg", 0), 0u);
  ASSERT_EQ(Step("l303str", 1), 0u);
  board.RunFor(50ms);
  // The driver reads code x 105 / 254 - 9, in thousandths: the codes are 0 (nothing below
  // -9 degrees), 119 and 255 (the byte's top).
  const struct {
    double celsius;
    int thousandths;
  } readings[] = {{-20.0, -9000}, {40.0, 40193}, {200.0, 96413}};
  for (const auto& r : readings) {
    chip.SetTemperature(r.celsius);
    EXPECT_EQ(Step("l303tmp"), static_cast<uint32_t>(r.thousandths)) << r.celsius;
  }
  ASSERT_EQ(Step("l303str", 0), 0u);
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
  // The chip's trained result reads 'M', 0, 2, 0.
  EXPECT_TRUE(Logged(log(), "LPDP full link training passed!: 0x0200  0x4D\n"));
  EXPECT_EQ(Step("l303lvl", 260), 1u);
  EXPECT_TRUE(Logged(log(), "ERROR: LPDP Illegal Set Output Level: 260 mV\n"));
}

TEST_F(Imx303OnModel, AStuckAuxiliaryChannelEndsItsWaitAfter1001Reads) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  bridge.SetHung(true);
  const unsigned before = bridge.ready_reads();
  EXPECT_EQ(Step("l303aux", 6), 0xFFFF'FFFFu);
  // One readiness check, then the bounded wait.
  EXPECT_EQ(bridge.ready_reads() - before, 1u + 1001u);
  EXPECT_TRUE(Logged(log(), "LPDP:AUX ready status stuck! \n"));
  EXPECT_TRUE(Logged(log(),
                     "::LPDPAuxRead2: 0x00202 failed,  status (0x6184-0x6186) --- 0x00, 0x00, "
                     "0x00.\n"));
  bridge.SetHung(false);
  EXPECT_EQ(Step("l303aux", 6), 0u) << "the channel answers again";
}

TEST_F(Imx303OnModel, HdrWhiteBalanceClipsSkipAZeroGain) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  ASSERT_EQ(Step("l303cfg", 4), 0u) << "mode 4 takes two exposures";
  // Queued writes go out from the bus's task.
  const auto clips = [this](uint64_t red, uint64_t blue) {
    EXPECT_EQ(Step("l303wb", red, blue), 0u);
    board.RunFor(std::chrono::milliseconds(2));
  };
  clips(0, 4096);
  EXPECT_EQ(chip.Value({0x01E0, 2}), 0u) << "no clip level for a zero gain";
  EXPECT_EQ(chip.Value({0x01E6, 2}), 0u);
  // Black level 64: (1023 - 64) x 4096 / gain + 64 + 0.5, truncated.
  clips(8192, 4096);
  EXPECT_EQ(chip.Value({0x01E0, 2}), 544u);
  EXPECT_EQ(chip.Value({0x01E6, 2}), 1023u);
  // Mode 0's list starts with a reset; a single-exposure mode then writes no clips (1023 else).
  ASSERT_EQ(Step("l303cfg", 0), 0u);
  clips(4096, 4096);
  EXPECT_EQ(chip.Value({0x01E0, 2}), 0u);
  EXPECT_EQ(chip.Value({0x01E6, 2}), 0u);
}

TEST_F(Imx303OnModel, WithCorrectionOffTheKnownBatchIsNamedOnceAfterTheFirstPage) {
  std::vector<uint8_t> image = rig::camera::calibration::EncodeImx303Module({.layout = 0x30});
  image[5] = 0x40;
  chip.SetModuleImage(image);
  camera.i2c_bus(0).Attach(0x10, chip);
  host.settings().boot_arguments.at(0) = 1;
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  EXPECT_EQ(chip.Value({0x3300, 1}), 0x29u) << "correction off";
  EXPECT_TRUE(Logged(log(), "ECC_OFF camFWArg0 (303): 0x1\n"));
  const std::string batch = "Bad ECC setting module C3040. Setting special mode.\n";
  const auto named = [&] {
    size_t count = 0;
    for (size_t at = log().find(batch); at != std::string::npos; at = log().find(batch, at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(named(), 1u);
  // A read of part of the memory is no whole-page read: the batch is not named again.
  EXPECT_EQ(Step("l303nvm", 4, 128), 0x30u);
  EXPECT_EQ(named(), 1u);
}

TEST_F(Imx303OnModel, DistortionDumpsNameEachFieldInBothLayouts) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  EXPECT_EQ(Step("l303dump", 0, 0), 0u);
  EXPECT_TRUE(Logged(log(), "         qm_dis_error_reprojection_mean = 1.000000\n"));
  EXPECT_TRUE(Logged(log(), "         qm_dis_dynamic_order_14 = 1.000000\n"));
  EXPECT_EQ(Step("l303dump", 1, 0), 0u);
  // The older layout's lines carry sixteen decimals and no space before the sign.
  EXPECT_TRUE(Logged(log(), "         qm_dis_base_inverse_order_2= 1.0000000000000000\n"));
  EXPECT_TRUE(Logged(log(), "         qm_dis_dynamic_approx_coef_order_16= 1.0000000000000000\n"));
  EXPECT_FALSE(Logged(log(), "qm_dis_base_inverse_order_0=")) << "its orders start at 2";
  EXPECT_EQ(Step("l303dump", 1, 1000), 0u);
  EXPECT_TRUE(Logged(log(), "         chart1000_tilvar_b2= 1.0000000000000000\n"));
}

// The stabiliser record, worked from the module bytes: gains 65536 / (ratio / 256 x code) x K with
// K = trunc(fudge x 312.32), cross terms, biases, angles in radians, end stops and the controller.
TEST_F(Imx303OnModel, TheStabiliserRecordFollowsTheModuleBytesInBothLayouts) {
  struct Case {
    uint8_t layout, byte0, byte9, byte986;
    int32_t gainX, gainY, crossX, crossY, biasX, biasY, offsetX, offsetY, focusWord;
    double angleX;
    float hallToAngle;
    int32_t controller;
  };
  const Case cases[] = {
      // Layout 64: fudge 1, K = 312. X: 65536 / (384 / 256 x 1000) x 312; cross
      // -(1000 / 500 x (256 - 384)) x 256. Y: ratio 160 over code 2048; cross 2 x 96 x 256.
      // Biases 500 / 1.22 and 1024 / 1.22; the focus word (0x0400 + 1024) / 2 from byte 1212.
      {0x40, 0, 0x18, 0, 13631, 15974, 65536, 49152, 409, 839, -512, 256, 1024, 45.5, 5.1667e-6F,
       2},
      // Layout 32: fudge 2 + 128 / 256, K = 780; ratios 256, no cross terms; biases over 2.5;
      // the Hall offsets from 987 and 989 (bit 1 of byte 986), the focus word from 1219 (byte 0
      // & 14); byte 9 bits 7-5 = 001: controller 5.
      {0x20, 2, 0x28, 0x02, 51118, 102236, 0, 0, 163, 335, 512, -256, 768, 0.0, 5.2313e-6F, 5},
  };
  camera.i2c_bus(0).Attach(0x10, chip);
  Boot();
  for (const Case& c : cases) {
    std::vector<uint8_t> image = rig::camera::calibration::EncodeImx303Module({.layout = c.layout});
    image[0] = c.byte0;
    image[9] = c.byte9;
    image[986] = c.byte986;
    image[902] = 2;
    image[903] = 0x80;
    Put(image, 896, 500, 2);
    Put(image, 898, 1024, 2);
    const bool newer = c.layout >= 64;
    Put(image, 926, 1000, 2);
    Put(image, 928, newer ? 2048 : 500, 2);
    Put(image, 946, newer ? 384 : 256, 2);
    Put(image, 948, newer ? 160 : 256, 2);
    Put(image, 920, newer ? 0xFE00 : 0x7000, 2);
    Put(image, 922, newer ? 0x0100 : 0x7000, 2);
    Put(image, 987, 0x0200, 2);
    Put(image, 989, 0xFF00, 2);
    Put(image, 1212, 0x0400, 2);
    Put(image, 1219, 0x0200, 2);
    if (newer) {
      Put(image, 935, 0x002D80, 3);  // 45.5 degrees.
      Put(image, 939, 0x001E00, 3);  // 30.
      Put(image, 905, 0x005A00, 3);  // 90.
      Put(image, 909, 0x000040, 3);  // 0.25.
    } else {
      // Samples of a few counts: every end stop lies inside +-23040 and is pushed out to it.
      for (size_t at = 960; at < 976; at += 2) Put(image, at, 4, 2);
    }
    chip.SetModuleImage(image);
    ASSERT_EQ(Step("l303bus", 0), 0u);
    EXPECT_EQ(OisWord(0), c.gainX) << int{c.layout};
    EXPECT_EQ(OisWord(1), c.gainY) << int{c.layout};
    EXPECT_EQ(OisWord(2), c.crossX) << int{c.layout};
    EXPECT_EQ(OisWord(3), c.crossY) << int{c.layout};
    EXPECT_EQ(OisWord(4), c.offsetX) << int{c.layout};
    EXPECT_EQ(OisWord(5), c.offsetY) << int{c.layout};
    EXPECT_EQ(OisWord(6), c.biasX) << int{c.layout};
    EXPECT_EQ(OisWord(7), c.biasY) << int{c.layout};
    const double kRadians = std::numbers::pi / 180.0;
    EXPECT_FLOAT_EQ(OisFloat(8), static_cast<float>(c.angleX * kRadians)) << int{c.layout};
    if (newer) {
      EXPECT_FLOAT_EQ(OisFloat(9), static_cast<float>(30.0 * kRadians));
      EXPECT_FLOAT_EQ(OisFloat(10), static_cast<float>(90.0 * kRadians));
      EXPECT_FLOAT_EQ(OisFloat(11), static_cast<float>(0.25 * kRadians));
    }
    const int32_t stops[4] = {23040, -23040, 23040, -23040};
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(OisWord(12 + i), stops[i]) << i;
    EXPECT_EQ(OisWord(16), c.focusWord) << int{c.layout};
    EXPECT_EQ(OisFloat(17), c.hallToAngle) << int{c.layout};
    EXPECT_EQ(OisWord(18), c.controller) << int{c.layout};
    EXPECT_EQ(OisWord(19), 1) << "bit 3 of byte 9";
    ASSERT_EQ(Step("l303del"), 0u);
  }
}

// The distortion record of a layout-64 QM module: the base block's 40 singles from byte 4, chart
// k's 51 from byte 164 + 204k, each field converted as its descriptor says.
TEST_F(Imx303OnModel, DistortionFieldsOfTheNewerLayoutConvertAsTheirDescriptorsSay) {
  std::vector<uint8_t> image = rig::camera::calibration::EncodeImx303Module({});
  Put(image, 0x05E0, 0x0380'0001, 4);  // AS 7.24: sign clear, 3, fraction 0.5: 0.5 - 3.
  Put(image, 0x05E8, 0xE000'0001, 4);  // AS 1.30 + 4: sign set, 1, fraction 0.5.
  Put(image, 0x05EC, 0xE001, 2);       // AS 1.14 + 2.8: sign set, 1, fraction 0.5.
  Put(image, 0x06EE, 0xFFFB, 2);       // Chart 400, focus 1 DAC, QS 16.0.
  Put(image, 0x0714, 0x0064, 2);       // Chart 1500, focus 5 DAC.
  image[0x0784] = 0xF0;                // Chart 400, focus 1 sensor temperature, QS 8.0.
  image[0x0785] = 0x8E;                // Its driver temperature, AS 5.2 - 32: 3 + 0.25.
  image[0x079C] = 25;                  // Chart 1000, focus 3 sensor temperature.
  Put(image, 0x081A, 0x1980, 2);       // Chart 400, focus 1 coil temperature, QS 8.8.
  Put(image, 0x084C, 0x0102, 2);       // Chart 400 tilvar_h1, QS 16.0.
  PlaceImage(image);
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  EXPECT_EQ(Step("l303dis", 0, 4), 0xC401u);
  const struct {
    size_t at;
    float value;
  } singles[] = {{4, -2.5F},
                 {12, 5.5F},
                 {16, 4.3F},
                 {164 + 7 * 4, -5.0F},
                 {164 + 3 * 204 + 11 * 4, 100.0F},
                 {164 + 22 * 4, -16.0F},
                 {164 + 23 * 4, -28.75F},
                 {164 + 2 * 204 + 26 * 4, 25.0F},
                 {164 + 42 * 4, 25.5F},
                 {164 + 47 * 4, 258.0F}};
  for (const auto& f : singles) EXPECT_FLOAT_EQ(DistortionFloat(f.at), f.value) << f.at;
  // From the 1000 mm chart's focus-3 sensor temperature, and the QM project's factor.
  EXPECT_DOUBLE_EQ(std::bit_cast<double>(Step("l303dis", 1724, 8)), 0.4111 * 25 - 9.7984);
  EXPECT_DOUBLE_EQ(std::bit_cast<double>(Step("l303dis", 1732, 8)), 1.07);
}

// The APS area's values, each in the focus-actuator record's field for it. The raw words are the
// module's fixed-point forms; the values beside them are worked by hand from those forms.
TEST_F(Imx303OnModel, EachApsValueLandsInTheFocusRecordFieldThatReadsIt) {
  using q6isp::sApsCalData;
  std::vector<uint8_t> image = rig::camera::calibration::EncodeImx303Module({});
  image[0x442] = 0xF6;               // APS byte 190: -10 / 100 + 2 um/mA.
  Put(image, 0x44A, 0x1980, 2);      // 8.8: 25.5.
  Put(image, 0x454, 0x0C40, 2);      // 8.8: 12.25.
  Put(image, 0x458, 0x0558, 2);      // 12.4: 85 + 8/16.
  Put(image, 0x45A, 0xFC00, 2);      // 6.10 >> 10: -1 / 1024.
  Put(image, 0x45C, 0x0600, 2);      // 6.10 >> 20: 1.5 / 2^20.
  Put(image, 0x460, 0x3000, 2);      // 4.12 >> 10: 3 / 1024.
  Put(image, 0x462, 0x6000, 2);      // 1.15: 0.75.
  Put(image, 0x466, 0xFFF00000, 4);  // / 2^20: -1.
  Put(image, 0x46A, 0x00180000, 4);  // 4.20: 1.5.
  Put(image, 0x470, 0x0001A000, 4);  // 10.14: 6.5.
  Put(image, 0x476, 0x00040000, 4);  // 6.18 >> 10: 1 / 1024.
  Put(image, 0x47E, 0x6000, 2);      // 2.14 >> 8: 1.5 / 256.
  Put(image, 0x492, 0x0018, 2);      // 12.4 >> 20: 1.5 / 2^20.
  Put(image, 0x494, 0x0006, 2);      // 14.2 >> 30: 1.5 / 2^30.
  Put(image, 0x49E, 0x1F40, 2);      // 10.6: 125.
  Put(image, 0x4AA, 0x1120, 2);      // 4.12: 1 + 288 / 4096.
  Put(image, 0x4AC, 0x0640, 2);      // 12.4: 100 Hz.
  image[0x4B0] = 0x40;               // 1.7: 0.5.
  Put(image, 0x4CE, 0x1980, 2);      // 8.8: 25.5 at the infinity chart.
  Put(image, 0x4DA, 0xFF80, 2);      // 8.8: -0.5 at the macro chart.
  Put(image, 0x54A, 500, 2);         // Macro chart, mm.
  Put(image, 0x54C, 4000, 2);        // Infinity chart, mm.
  Put(image, 0x544, 0xA0000001, 4);  // AS 1.30 + 4: sign set, 0, fraction 0.5: 4.5 mm.
  Put(image, 0x550, 0x83E88001, 4);  // AS 15.16: sign set, 1000, fraction 0.5.
  Put(image, 0x4E0, 0xFF9C, 2);      // Stored words, as they are.
  Put(image, 0x4CC, 0x0123, 2);      // 0x4F0 is zero: its word comes from here,
  Put(image, 0x504, 410, 2);         // and 0x4F2's from 0x4CE.
  Put(image, 0x528, 100, 2);
  PlaceImage(image);
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  const auto single = [this](size_t at) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("l303aps", at, 4)));
  };
  const struct {
    size_t at;
    float value;
  } singles[] = {
      {offsetof(sApsCalData, vcmSensitivity), 1.9F},
      {offsetof(sApsCalData, ApsInitialTemp_Delta), 25.5F},
      {offsetof(sApsCalData, coilInitialRes_Delta), 12.25F},
      {offsetof(sApsCalData, APS_Delta_C0), 85.5F},
      {offsetof(sApsCalData, APS_Delta_C1), -1.0F / 1024},
      {offsetof(sApsCalData, APS_Delta_C2), 1.5F / 1048576},
      {offsetof(sApsCalData, APS_Delta_A2), 3.0F / 1024},
      {offsetof(sApsCalData, alpha_Delta), 0.75F},
      {offsetof(sApsCalData, beta2_Delta), -1.0F},
      {offsetof(sApsCalData, rho_Delta), 1.5F},
      {offsetof(sApsCalData, APS_Lin_C1), 6.5F},
      {offsetof(sApsCalData, oisInterWide.ois_inter_c1), 1.0F / 1024},
      {offsetof(sApsCalData, oisInterWide.ois_inter_c3), 1.5F / 256},
      {offsetof(sApsCalData, aps_vcm_c2_mAum), 1.5F / 1048576},
      {offsetof(sApsCalData, aps_vcm_c3_mAum), 1.5F / 1073741824},
      {offsetof(sApsCalData, aps_bottomEndStop_zPos), 125.0F},
      {offsetof(sApsCalData, EFL_Model_Temp_COE), 1.0703125F},
      {offsetof(sApsCalData, afResFrequency), 100.0F},
      {offsetof(sApsCalData, slopeClampLow), 0.5F},
      {offsetof(sApsCalData, EFL_Temp_Delta), 25.5F},
      {offsetof(sApsCalData, PFL_Temp_Delta), -0.5F},
      {offsetof(sApsCalData, defaultFocusDistance[0]), 4000.0F},
      {offsetof(sApsCalData, defaultFocusDistance[1]), 500.0F},
      {offsetof(sApsCalData, PFL_chart_distance), 1000.5F},
  };
  for (const auto& f : singles) EXPECT_FLOAT_EQ(single(f.at), f.value) << f.at;
  EXPECT_EQ(Step("l303aps", offsetof(sApsCalData, EFL), 4), 294'912u) << "4.5 mm in Q16";
  const struct {
    size_t at;
    uint16_t word;
  } words[] = {{offsetof(sApsCalData, endstop_MI_Delta), 0xFF9C},
               {offsetof(sApsCalData, infinityReading), 0x0123},
               {offsetof(sApsCalData, coilReferenceTemp), 0x1980},
               {offsetof(sApsCalData, infdPeak), 410},
               {offsetof(sApsCalData, chartDac[4]), 100}};
  for (const auto& w : words) EXPECT_EQ(Step("l303aps", w.at, 2), w.word) << w.at;
  // The project version and the layout byte.
  EXPECT_EQ(Step("l303aps", offsetof(sApsCalData, cameraVer), 1), 13u);
  EXPECT_EQ(Step("l303aps", offsetof(sApsCalData, cameraBuild), 1), 0x40u);
}

TEST_F(Imx303OnModel, Level104PrintsTheFocusEndPointsAndTheApsAnchors) {
  std::vector<uint8_t> image = rig::camera::calibration::EncodeImx303Module({});
  // Four 12-bit end points at 71 (bit 0 of byte 80 clear), each the low nibble and a byte, x 8.
  const uint8_t points[8] = {0x01, 0x23, 0x02, 0x34, 0xF3, 0x45, 0x04, 0x56};
  std::copy(std::begin(points), std::end(points), image.begin() + 71);
  Put(image, 0x4CE, 0x1980, 2);  // 8.8: 25.5 degrees.
  Put(image, 0x4DA, 0xFF80, 2);  // -1 + 0.5.
  Put(image, 0x54A, 500, 2);
  Put(image, 0x54C, 4000, 2);
  PlaceImage(image);
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  (void)Step("l303dbg", 7);
  EXPECT_EQ(Step("l303dbg", 104), 7u) << "the level stays";
  for (const char* line :
       {"QM AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC:     2328\n",
        "QM AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:          4512\n",
        "QM AF Infinity Down peak (pINFD) 11 bit unsigned DAC:            6696\n",
        "QM AF Macro Up peak (pMCUP) 11 bit unsigned DAC:                 8880\n",
        "QM APS_sensor_infinity_temp[0x4CE,0x4CF]:                    25.50000000\n",
        "QM APS_sensor_macro_temp[0x4DA,0x4DB]:                       -0.50000000\n",
        "QM APS_macro_ChartDistance[0x54A,0x54B]:                     500.00000000\n",
        "QM APS_infinity_ChartDistance[0x54C,0x54D]:                  4000.00000000\n"}) {
    EXPECT_TRUE(Logged(log(), line)) << line;
  }
}

// The first engineering sample recomputes the agile line count from the current mode's line time.
class Imx303Es1OnModel : public modules_test::ModuleScenario {
 protected:
  rig::camera::sensors::Imx303Model chip{board, 1};
  LpdpAuxBridge bridge{board, chip};
};

TEST_F(Imx303Es1OnModel, ARawLinkRateWithoutALineTimeIsRefused) {
  chip.SetModuleImage(rig::camera::calibration::EncodeImx303Module({}));
  camera.i2c_bus(0).Attach(0x10, chip);
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  // 25750 x 200 kHz; no mode is chosen yet, so there is no line time to count lines in.
  EXPECT_EQ(Step("l303rate", 25750), 1u);
  EXPECT_TRUE(Logged(log(), "MipiFreqConfigSet: DEBUG Override: frequency (Hz): 5150000000\n"));
  EXPECT_EQ(Step("l303lpdp", 3), 26350ULL * 200'000) << "no override taken: the table answers";
  ASSERT_EQ(Step("l303cfg", 0), 0u);
  EXPECT_EQ(Step("l303rate", 25750), 0u);
  EXPECT_EQ(Step("l303lpdp", 3), 25750ULL * 200'000) << "the override answers";
}

TEST_F(Imx303Es1OnModel, ARawLinkRateWhileStreamingSendsTheLineCountOfTheModesLineTime) {
  chip.SetModuleImage(rig::camera::calibration::EncodeImx303Module({}));
  camera.i2c_bus(0).Attach(0x10, chip);
  Boot();
  ASSERT_EQ(Step("l303bus", 0), 0u);
  // t = floor(32000 / (2 code / 10000) / 100 + 62) us, at most 100; count = 2 ceil(t / line
  // time / 2). Mode 0: 4416 clocks at 801.6 MHz (5.509 us), code 50000 gives t = 94: 18.
  // Mode 3: 2320 clocks (2.894 us), code 25750 gives t = 124, held to 100: 36.
  const struct {
    unsigned mode;
    uint64_t code;
    uint32_t lines;
  } cases[] = {{0, 50000, 18}, {3, 25750, 36}};
  const auto frame = [this] {
    EXPECT_EQ(Step("l303agl"), 0u);
    board.RunFor(std::chrono::milliseconds(2));
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Step("l303cfg", c.mode), 0u);
    ASSERT_EQ(Step("l303str", 1), 0u);
    board.RunFor(std::chrono::milliseconds(2));
    ASSERT_EQ(Step("l303rate", c.code), 0u);
    // The first frame sends the rate and the agile registers with the control word 0x0202.
    frame();
    EXPECT_EQ(chip.Value({0x0528, 2}), c.code) << c.mode;
    EXPECT_EQ(chip.Value({0x055C, 1}), c.lines) << c.mode;
    EXPECT_EQ(chip.Value({0x0551, 1}), 0x02u) << c.mode;
    EXPECT_EQ(chip.Value({0x0567, 1}), 0x02u) << c.mode;
    // The second puts the control word back to 0x0210 and counts the lines again.
    frame();
    EXPECT_EQ(chip.Value({0x0551, 1}), 0x10u) << c.mode;
    EXPECT_EQ(chip.Value({0x0564, 1}), 0x3Eu) << c.mode;
    EXPECT_EQ(chip.Value({0x0554, 2}), 1000u) << c.mode;
    EXPECT_EQ(chip.Value({0x055C, 1}), c.lines) << c.mode;
    EXPECT_EQ(chip.Value({0x0525, 1}), 1u) << c.mode;
    ASSERT_EQ(Step("l303str", 0), 0u);
  }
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
  EXPECT_EQ(Step("l405min", 5), 2u) << "the shading version, in the record's own field";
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

// The transmitter's patterns exist only while streaming; each is undone by its own sequence, and
// PN31 is switched off before any other pattern is enabled.
TEST_F(Imx405OnModel, TheLinksOwnPatternsNeedAStreamAndAreUndoneByTheirOwnSequences) {
  using Writes = std::vector<std::pair<uint32_t, uint8_t>>;
  const auto taken = [&] {
    Writes out;
    for (const auto& w : chip.writes()) out.emplace_back(w.address, w.value);
    chip.ClearWrites();
    return out;
  };
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  ASSERT_EQ(Step("l405mod"), 0u);
  ASSERT_EQ(Step("l405cfg", 0), 0u);
  ASSERT_EQ(Step("l405trn"), 0u);
  chip.ClearWrites();
  EXPECT_EQ(Step("l405pat", 7, 1), 7u) << "recorded although refused";
  EXPECT_TRUE(Logged(log(), "PRBS7 Test Pattern not available unless streaming started.\n"));
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(Step("l405pat", 0, 0), 0u) << "a disable from PRBS7 takes the id given";
  EXPECT_EQ(taken(), (Writes{{0x0600, 0}, {0x0601, 0}})) << "not streaming: no undo sequence";
  ASSERT_EQ(Step("l405str", 1), 0u);
  chip.ClearWrites();
  EXPECT_EQ(Step("l405pat", 7, 1), 7u);
  EXPECT_TRUE(Logged(log(), "PRBS7 selected. Issue propertywrite (ch) 0x500 0\n"));
  // The last five lane writes each follow a 100-tick wait.
  const auto& w = chip.writes();
  ASSERT_EQ(w.size(), 15u);
  for (size_t i = 10; i < 15; ++i) EXPECT_GE(w[i].at - w[i - 1].at, 99ms) << i;
  EXPECT_EQ(taken(), (Writes{{0x0550, 0},
                             {0x0525, 1},
                             {0x0600, 0x01},
                             {0x0601, 0x00},
                             {0xA594, 1},
                             {0xA707, 0},
                             {0xA71F, 0},
                             {0xA0E2, 7},
                             {0xA0E3, 0xE0},
                             {0xA509, 0x0F},
                             {0xA543, 6},
                             {0xA553, 6},
                             {0xA703, 0},
                             {0xA544, 1},
                             {0xA554, 1}}));
  EXPECT_EQ(Step("l405pat", 2, 0), 2u);
  EXPECT_TRUE(Logged(log(), "PRBS7/10.2 deselected.\n"));
  EXPECT_EQ(taken(), (Writes{{0x0600, 0},
                             {0x0601, 0},
                             {0x0550, 1},
                             {0x0525, 1},
                             {0x0600, 0},
                             {0x0601, 0},
                             {0xA594, 0},
                             {0xA707, 0x0F},
                             {0xA71F, 0x0F},
                             {0xA0E2, 0},
                             {0xA0E3, 0},
                             {0xA509, 0},
                             {0xA543, 0},
                             {0xA553, 0},
                             {0xA703, 0x0F},
                             {0xA544, 0},
                             {0xA554, 0}}));
  EXPECT_EQ(Step("l405pat", 6, 1), 6u);
  EXPECT_TRUE(Logged(log(), "PN31 selected.\n"));
  EXPECT_EQ(taken(),
            (Writes{{0xB910, 2}, {0xB911, 1}, {0xB913, 1}, {0xB93B, 1}, {0xB93F, 1}, {0xB903, 1}}));
  EXPECT_EQ(Step("l405pat", 1, 1), 1u);
  EXPECT_TRUE(Logged(log(), "PN31 deselected.\n"));
  const Writes solid = taken();
  EXPECT_EQ(solid, (Writes{{0x0600, 0},
                           {0x0601, 0},
                           {0xB910, 0},
                           {0xB911, 0},
                           {0xB913, 0},
                           {0xB93B, 0},
                           {0xB93F, 1},
                           {0xB903, 0},
                           {0x0602, 0x02},
                           {0x0603, 0x00},
                           {0x0604, 0x02},
                           {0x0605, 0x00},
                           {0x0606, 0x02},
                           {0x0607, 0x00},
                           {0x0608, 0x02},
                           {0x0609, 0x00},
                           {0x0600, 0x00},
                           {0x0601, 0x01}}));
  EXPECT_EQ(Step("l405pat", 3, 0), 1u) << "a disable from a solid colour keeps it";
  EXPECT_EQ(taken(), (Writes{{0x0600, 0}, {0x0601, 0}}));
  ASSERT_EQ(Step("l405del"), 0u);
}

// Streaming, the driver reads raw x 105 / 2047 - 9 degrees from the 16-bit register.
TEST_F(Imx405OnModel, TheTemperatureReadsWhileStreamingAndStopsAtTheScalesFoot) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  ASSERT_EQ(Step("l405mod"), 0u);
  ASSERT_EQ(Step("l405cfg", 0), 0u);
  chip.SetTemperature(40.0);
  EXPECT_EQ(Step("l405tmp"), 0u) << "not streaming: the last reading, none yet";
  ASSERT_EQ(Step("l405str", 1), 0u);
  // 49 x 2047 / 105 = 955.3: code 955, read back as 955 x 105 / 2047 - 9 = 39.986.
  EXPECT_EQ(Step("l405tmp"), 39986u);
  chip.SetTemperature(-20.0);
  EXPECT_EQ(Step("l405tmp"), static_cast<uint32_t>(-9000)) << "code 0";
  ASSERT_EQ(Step("l405del"), 0u);
}

// Level 104: the focus limits at 0x59 (bit 1 of byte 0x50) or 0x40, signed + 0x400 for QM
// (project byte 0x0D), unsigned for JD (0x0E); the peaks of the focus-actuator record.
TEST_F(Imx405OnModel, Level104PrintsTheFocusLimitsOfTheModulesProject) {
  const struct {
    uint8_t project, flags;
    size_t at;
    std::vector<std::string> lines;
  } cases[] = {
      {0x0D,
       0x02,
       0x59,
       {"QM AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC:      768\n",
        "QM AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:          1280\n",
        "QM AF Infinity Down peak (pINFD) 11 bit unsigned DAC:            4660\n",
        "QM AF Macro Up peak (pMCUP) 11 bit unsigned DAC:                 1656\n"}},
      {0x0E,
       0x00,
       0x40,
       {"JD AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC:    65280\n",
        "JD AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:           256\n",
        "JD AF Infinity Down peak (pINFD) 11 bit unsigned DAC:            4660\n"}},
  };
  camera.i2c_bus(2).Attach(0x10, chip);
  Boot();
  for (const auto& c : cases) {
    std::vector<uint8_t> image = rig::camera::calibration::EncodeImx405Module({});
    image[1] = c.project;
    image[0x50] = c.flags;
    const uint8_t limits[4] = {0xFF, 0x00, 0x01, 0x00};  // -256 and 256.
    std::copy(std::begin(limits), std::end(limits), image.begin() + static_cast<long>(c.at));
    const uint8_t peaks[4] = {0x34, 0x12, 0x78, 0x06};  // Little-endian 4660 and 1656.
    std::copy(std::begin(peaks), std::end(peaks), image.begin() + 126);
    chip.SetModuleImage(image);
    ASSERT_EQ(Step("l405prb", 2, 0), 1u);
    (void)Step("l405mod");
    (void)Step("l405dbg", 7);
    EXPECT_EQ(Step("l405dbg", 104), 7u) << "the level stays";
    for (const std::string& line : c.lines) EXPECT_TRUE(Logged(log(), line)) << line;
    ASSERT_EQ(Step("l405del"), 0u);
  }
}

// The vertical window on the 16-line grid: start = first row & ~15, end = ((rows + start + 7)
// & ~15) + 7; the receiver line 97 (120 in mode 6, halved there) + height - (start - end - 1 +
// height) / 2; SIFR modes read half their height and write no receiver line.
TEST_F(Imx405OnModel, EachModesWindowLiesOnTheSixteenLineGrid) {
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  const struct {
    unsigned mode;
    uint32_t start, end, height, offset, receiver;
  } modes[] = {{0, 0, 3175, 3176, 0, 97 + 3176},
               {2, 400, 2775, 2376, 0, 97 + 2376},
               {6, 400, 2775, 1188, 0, 120 + 1188},
               {8, 80, 3111, 3024, 0, 97 + 3032},
               {4, 0, 3175, 3168, 4, 0}};
  for (const auto& m : modes) {
    ASSERT_EQ(Step("l405cfg", m.mode), 0u);
    board.RunFor(2ms);
    EXPECT_EQ(chip.Value({0x0160, 2}), m.start) << m.mode;
    EXPECT_EQ(chip.Value({0x0162, 2}), m.end) << m.mode;
    EXPECT_EQ(chip.Value({0x0164, 2}), m.start) << m.mode;
    EXPECT_EQ(chip.Value({0x0166, 2}), m.end) << m.mode;
    EXPECT_EQ(chip.Value({0x017A, 2}), m.height) << m.mode;
    EXPECT_EQ(chip.Value({0x0176, 2}), m.offset) << m.mode;
    if (m.receiver != 0) EXPECT_EQ(chip.Value({0x03C1, 3}), m.receiver) << m.mode;
  }
  // Rows 100-1000 of mode 0: start 96, end 1015; 920 rows to the grid's end, or the 901 asked
  // for exactly, with the receiver line 2.
  ASSERT_EQ(Step("l405cfg", 0), 0u);
  ASSERT_EQ(Step("l405win", 100, 1000, 0), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.Value({0x0164, 2}), 96u);
  EXPECT_EQ(chip.Value({0x0166, 2}), 1015u);
  EXPECT_EQ(chip.Value({0x0160, 2}), 0u) << "the first exposure's window stays";
  EXPECT_EQ(chip.Value({0x017A, 2}), 920u);
  EXPECT_EQ(chip.Value({0x03C1, 3}), 97u + 3176 - (96 + 3176 - 1015 - 1) / 2);
  ASSERT_EQ(Step("l405win", 100, 1000, 1), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.Value({0x017A, 2}), 920u) << "the same window: nothing written";
  ASSERT_EQ(Step("l405win", 100, 1100, 1), 0u);
  board.RunFor(2ms);
  EXPECT_EQ(chip.Value({0x0166, 2}), 1111u);
  EXPECT_EQ(chip.Value({0x017A, 2}), 1001u);
  EXPECT_EQ(chip.Value({0x03C1, 3}), 2u);
  ASSERT_EQ(Step("l405cfg", 6), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("l405win", 100, 1000, 0), 0u);
  board.RunFor(2ms);
  EXPECT_TRUE(chip.writes().empty()) << "a binned mode keeps its own window";
  ASSERT_EQ(Step("l405del"), 0u);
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

/// Writes `value` little-endian in `bytes` bytes.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutF32(uint8_t* at, float value) { PutLe(at, std::bit_cast<uint32_t>(value), 4); }

/// A system-configuration record as the host lays it out: a 36-byte prefix whose word at byte 32
/// is the payload's length, then a revision-3 payload of `payloadBytes` with an extrinsic
/// sub-record of model 1 at 40, a distortion-and-focus sub-record at `distortionAt` (273 bytes)
/// and a supplement directory entry past the payload.
std::vector<uint8_t> SyscfgRecord(uint32_t claimedLength, uint32_t payloadBytes = 120,
                                  uint16_t distortionAt = 100) {
  namespace cal = rig::camera::calibration;
  std::vector<uint8_t> record(36 + std::max<uint32_t>(payloadBytes, distortionAt + 273), 0);
  PutLe(record.data() + 32, claimedLength, 4);
  uint8_t* payload = record.data() + 36;
  payload[2] = 3;
  PutLe(payload + 20, 0xFFFF, 2);
  PutLe(payload + 22, 40, 2);
  PutLe(payload + 26, distortionAt, 2);
  uint8_t* extrinsic = payload + 40;
  extrinsic[11] = 1;
  const float translation[3] = {1.5F, 2.0F, 3.0F};
  for (int axis = 0; axis < 3; ++axis) {
    PutLe(extrinsic + 12 + 3 * axis, cal::Float24Bits(translation[axis]), 3);
  }
  // The lens model at the offsets the host uses: centres at 23, 27 and 31, the coefficients
  // from 39 (the first base one is the 17th), the orders from 206; a zero scale at 271.
  uint8_t* lens = payload + distortionAt;
  PutF32(lens + 23, 2.5F);
  PutF32(lens + 27, 1.25F);
  PutF32(lens + 31, 0.75F);
  PutLe(lens + 39 + 3 * 16, cal::Float24Bits(0.5F), 3);
  lens[206] = 7;
  return record;
}

class Imx405Syscfg : public Imx405OnModel {
 protected:
  /// Puts `record` in host memory and names it in boot argument 17.
  void Hand(const std::vector<uint8_t>& record) {
    const uint32_t address = host.memory().Allocate(record.size());
    host.memory().WriteBytes(address, std::as_bytes(std::span(record)));
    host.settings().boot_arguments.at(17) = address;
  }
};

TEST_F(Imx405Syscfg, SubRecordsInsideThePayloadAreReadAndOthersSkipped) {
  Hand(SyscfgRecord(120));
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  // Model 1 mirrors x: 1.5 becomes -1.5. The distortion sub-record does not fit: no record.
  EXPECT_EQ(Step("l405ext", 1), static_cast<uint64_t>(int64_t{-1500}));
  EXPECT_EQ(Step("l405ext", 0),
            0x9030u | uint64_t{1} << 32 | uint64_t{0} << 40 | uint64_t{1} << 48);
  EXPECT_EQ(Step("l405del"), 0u);
}

// The dual colour sub-record gives the record {1, RG x 8, BG x 8, 0, AE ratio, 0}; the module
// information takes the same five words where it keeps a module's dual colour re-calibration.
TEST_F(Imx405Syscfg, TheDualColourRecalibrationsFiveWordsGoIntoTheModuleInformation) {
  std::vector<uint8_t> record = SyscfgRecord(120);
  uint8_t* payload = record.data() + 36;
  PutLe(payload + 18, 28, 2);
  uint8_t* dual = payload + 28;
  PutLe(dual + 2, 0x0100, 2);   // 256 x 8
  PutLe(dual + 4, 0x0081, 2);   // 129 x 8
  PutLe(dual + 10, 0x3E00, 2);  // half 1.5
  Hand(record);
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  EXPECT_EQ(Step("l405dual", 0), 1u) << "the mode word";
  EXPECT_EQ(Step("l405dual", 1), 2048u | 1032u << 16);
  EXPECT_EQ(Step("l405dual", 2), 0u);
  EXPECT_EQ(Step("l405dual", 3), std::bit_cast<uint32_t>(1.5F)) << "the AE ratio";
  EXPECT_EQ(Step("l405dual", 4), 0u);
  EXPECT_EQ(Step("l405del"), 0u);
}

TEST_F(Imx405Syscfg, TheLensModelOfAModelOneModuleIsMirroredInX) {
  Hand(SyscfgRecord(400, 400, 120));
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  EXPECT_EQ(Step("l405dis", 0), 0xC306u | uint64_t{0} << 32 | uint64_t{7} << 40);
  const auto milli = [](int64_t value) { return static_cast<uint64_t>(value); };
  EXPECT_EQ(Step("l405dis", 1), milli(-2500)) << "x centres change sign for model 1";
  EXPECT_EQ(Step("l405dis", 2), milli(1250));
  EXPECT_EQ(Step("l405dis", 3), milli(-750));
  EXPECT_EQ(Step("l405dis", 4), milli(500));
  EXPECT_EQ(Step("l405dis", 5), milli(900)) << "a zero scale reads 0.9";
  EXPECT_EQ(Step("l405del"), 0u);
}

TEST_F(Imx405Syscfg, APayloadLengthPastTheHostWindowLoadsNothing) {
  Hand(SyscfgRecord(0xFFFF'FFF0));
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  EXPECT_EQ(Step("l405ext", 0), uint64_t{0} | uint64_t{1} << 48) << "no extrinsic pairs";
  EXPECT_EQ(Step("l405del"), 0u);
}

/// The focus-actuator sources of a module image, at the offsets the module keeps them: the APS
/// block at 976 (its byte 38 is the posture-up VCM sensitivity at 1014), the chart block at 926,
/// the peaks at 126 and 128, the resonance at 174, the chart distances at 158 and 160.
std::vector<uint8_t> WithApsSources(std::vector<uint8_t> image) {
  namespace cal = rig::camera::calibration;
  uint8_t* block = image.data() + 976;
  PutLe(block + 2, 0xFF38, 2);                     // bottom end-stop drive code -200
  PutLe(block + 18, 0x3E00, 2);                    // half 1.5: laser height 384 in Q8
  PutLe(block + 41, cal::Float24Bits(0.25F), 3);   // position-to-current c0
  PutLe(block + 104, cal::Float24Bits(-3.0F), 3);  // counts-to-µm C3
  uint8_t* chart = image.data() + 926;
  PutF32(chart + 4, 4.25F);      // image distance 4.25 mm: 278528 in Q16
  PutF32(chart + 8, 3.5F);       // focal length 3.5 mm: 229376 in Q16
  PutLe(chart + 2, 0xFF9C, 2);   // macro chart distance -100 mm
  PutLe(chart + 12, 0x5098, 2);  // half 36.75 °C: the chart raw value 36
  PutLe(chart + 14, 0xC500, 2);  // half -5.0: -5
  PutLe(image.data() + 126, 410, 2);
  PutLe(image.data() + 128, 770, 2);
  PutLe(image.data() + 174, 0x5A40, 2);  // half 200.0 Hz
  PutLe(image.data() + 158, 1200, 2);    // SFR chart distances, mm
  PutLe(image.data() + 160, 90, 2);
  PutLe(image.data() + 1014, cal::Float24Bits(3.0F), 3);  // VCM sensitivity up and down
  PutLe(image.data() + 1068, cal::Float24Bits(4.0F), 3);
  return image;
}

TEST_F(Imx405OnModel, TheFocusActuatorRecordTakesEachModuleSource) {
  chip.SetModuleImage(WithApsSources(rig::camera::calibration::EncodeImx405Module({})));
  camera.i2c_bus(2).Attach(0x10, chip);
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  EXPECT_EQ(Step("l405aps", 0), 0u | 23u << 8) << "copied; the controllers are 23";
  EXPECT_EQ(Step("l405aps", 1), 3'000u) << "block byte 38 is the posture-up sensitivity";
  EXPECT_EQ(Step("l405aps", 2), 250u);
  EXPECT_EQ(Step("l405aps", 3), static_cast<uint64_t>(int64_t{-3000}));
  EXPECT_EQ(Step("l405aps", 4), 800u) << "the fixed slope without an extrinsic sub-record";
  EXPECT_EQ(Step("l405aps", 5), 0xFF38u | uint64_t{384} << 16);
  EXPECT_EQ(Step("l405aps", 6), 278'528u);
  EXPECT_EQ(Step("l405aps", 7), 229'376u);
  EXPECT_EQ(Step("l405aps", 8), static_cast<uint64_t>(int64_t{-100'000}));
  EXPECT_EQ(Step("l405aps", 9), 36u | uint64_t{0xFFFB} << 16);
  EXPECT_EQ(Step("l405aps", 10), 410u | uint64_t{770} << 16);
  EXPECT_EQ(Step("l405aps", 12), 36'750u) << "the calibration temperature's copy";
  // The module information keeps the mean sensitivity, the chart distances and the resonance.
  EXPECT_EQ(Step("l405min", 0), 3'500u);
  EXPECT_EQ(Step("l405min", 1), 1'200'000u);
  EXPECT_EQ(Step("l405min", 2), 90'000u);
  EXPECT_EQ(Step("l405min", 3), 200'000u);
  EXPECT_EQ(Step("l405min", 4), 0x0101u);
  EXPECT_EQ(Step("l405del"), 0u);
}

TEST_F(Imx405Syscfg, TheHostsSubRecordsOverwriteTheFocusActuatorRecord) {
  namespace cal = rig::camera::calibration;
  std::vector<uint8_t> record = SyscfgRecord(400, 400, 120);
  uint8_t* payload = record.data() + 36;
  PutLe(payload + 40 + 48, cal::Float24Bits(0.002F), 3);  // the slope's fallback: 2 µm/°C
  PutLe(payload + 40 + 58, 0x4D00, 2);                    // half 20.0 °C
  PutF32(payload + 120 + 11, 4.0F);                       // focal length 4 mm: 262144 in Q16
  Hand(record);
  Place({});
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 0), 1u);
  (void)Step("l405mod");
  EXPECT_EQ(Step("l405aps", 11), 262'144u);
  EXPECT_EQ(Step("l405aps", 4), 2'000u) << "byte 51 is 0: byte 48 x 1000";
  EXPECT_EQ(Step("l405aps", 12), 20'000u);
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

TEST_F(Imx505OnModel, RebuiltShadingCornersSaturateAtTheByteRange) {
  namespace cal = rig::camera::calibration;
  // A version-1 table (660 bytes) read as planes of 15 rows x 19 columns: the first plane is flat
  // at 128 but for row 3's two outer pairs.
  std::vector<uint8_t> table(660, 128);
  const auto at = [](size_t row, size_t column) { return row * 19 + column; };
  table[at(3, 0)] = 250;
  table[at(3, 1)] = 10;
  table[at(3, 18)] = 10;
  table[at(3, 17)] = 250;
  cal::BlockImage image = cal::DualModuleImage505();
  image.Place(cal::header2::kColorShading, 0x100, cal::ShadingBlock(0x07, 0, 0, table));
  chip.SetModuleImage(image.image());
  Boot();
  ASSERT_EQ(Step("l405prb", 2, 1), 1u);
  (void)Step("l405mod");
  // Left: 250 + 128 - 10 = 368, kept at 255 (not 112); the corner above follows it at 255.
  // Right: 10 + 128 - 250 = -112, kept at 0 (not 144).
  EXPECT_EQ(Step("l505lsc", at(2, 0), at(0, 0)), 1u << 16 | 255u << 8 | 255u);
  EXPECT_EQ(Step("l505lsc", at(2, 18), at(0, 18)), 1u << 16 | 0u << 8 | 0u);
  EXPECT_EQ(Step("l505lsc", at(7, 9), at(1, 1)), 1u << 16 | 128u << 8 | 128u);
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

TEST_F(Imx257OnModel, StreamsTheFrameThatTheBringUpWrote) {
  Boot();
  ASSERT_EQ(Step("l257prb", 0, 0), 1u);
  ASSERT_EQ(Step("l257trn"), 0u);
  ASSERT_EQ(Step("l257str", 1), 0u);
  board.RunFor(std::chrono::milliseconds(1));
  ASSERT_TRUE(chip.streaming());
  // Video dimension entry 4: 1920 x 1080 and frame word 1620; the line word 0xFC00.
  const rig::camera::sensors::FrameGeometry& g = chip.geometry();
  EXPECT_EQ(g.width, 1920u);
  EXPECT_EQ(g.height, 1080u);
  EXPECT_EQ(chip.frames().back().frame_length, 1620u);
  EXPECT_EQ(g.line_length, 64512u);
  // The frame timing's words: 24 MHz / 12 x 736 / 10 / 1 = 147.2 MHz; 1620 x 64512 clocks.
  EXPECT_EQ(g.pixel_clock, 147'200'000u);
  EXPECT_EQ(chip.period(), std::chrono::nanoseconds(709'982'609));
  ASSERT_EQ(Step("l257str", 0), 0u);
  EXPECT_FALSE(chip.streaming());
  EXPECT_EQ(Step("l257del"), 0u);
}

TEST_F(Imx257OnModel, AStuckAuxiliaryChannelEndsItsWaitAfter1001Reads) {
  Boot();
  ASSERT_EQ(Step("l257prb", 0, 0), 1u);
  bridge.SetHung(true);
  const unsigned before = bridge.ready_reads();
  EXPECT_EQ(Step("l257aux"), 0xFFFF'FFFFu);
  EXPECT_EQ(bridge.ready_reads() - before, 1u + 1001u);
  EXPECT_TRUE(Logged(log(), "imx257v: aux is not ready!\n"));
  EXPECT_TRUE(Logged(log(),
                     "imx257v: AUX read starting at dpcd address 0x00202 failed,  status "
                     "(0x6184-0x6186) --- 0x00, 0x00, 0x00.\n"));
  EXPECT_EQ(Step("l257del"), 0u);
}

}  // namespace
