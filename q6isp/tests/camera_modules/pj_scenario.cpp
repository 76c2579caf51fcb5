// The face-depth projector of board 172 (Z7v P2, boot argument 12 = 2): the projector chip on
// bus 0, its capacitance monitor on bus 7 and its temperature chip behind the always-on link,
// all three models; the projector bound for sensor 0xD56 on channel 3. Expected values are the
// models' registers and closed forms worked out here from the chip's definitions.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/pj_module_data.h"
#include "rig/devices/camera/strobes/dastro_chip.h"
#include "rig/devices/camera/strobes/tukko_chip.h"
#include "rig/devices/camera/strobes/zelkor_chip.h"

namespace {

using rig::camera::DastroChip;
using rig::camera::TukkoChip;
using rig::camera::ZelkorChip;

constexpr uint32_t kBoard = 172;
constexpr unsigned kProjectorMaster = 0;
/// Where the rig carries board 172's bus 7, which the always-on link's stand-in also uses.
constexpr unsigned kMonitorMaster = 2;
constexpr uint64_t kSensor = 0xD56;
constexpr uint64_t kChannel = 3;

/// The dot outputs' current code: the nearest step of 9.86 mA.
constexpr uint8_t DotCode(uint32_t milliamps) { return (milliamps * 1000 + 4930) / 9860; }

/// °C of an NTC code by the chip's divider (8.5 kΩ to 1.8 V) and a 10 kΩ, beta 3400 thermistor.
float NtcCelsius(uint32_t code) {
  const float volts = static_cast<float>(code) * 1.8f / 1024.0f;
  const float ratio = 8500.0f * volts / (1.8f - volts) / 10000.0f;
  return static_cast<float>(1.0 / (1.0 / 298.0 + std::log(static_cast<double>(ratio)) / 3400.0) -
                            273.0);
}

class FaceDepthProjector : public modules_test::ModuleScenario {
 protected:
  FaceDepthProjector() : ModuleScenario(kBoard) {
    dastro.SetOtp(pj_test::DastroOtp());
    zelkor.SetStatus(0);
    zelkor.SetScale(300, 310);
    zelkor.SetCount(2000);
    zelkor.SetOtp(pj_test::ZelkorRecord());
    camera.i2c_bus(kProjectorMaster).Attach(DastroChip::kAddress, dastro);
    camera.i2c_bus(kMonitorMaster).Attach(ZelkorChip::kAddress, zelkor);
    camera.i2c_bus(kMonitorMaster).Attach(TukkoChip::kAddress, tukko);
    auto& arguments = host.settings().boot_arguments;
    if (arguments.size() < 14) arguments.resize(14);
    arguments[12] = 2;
  }
  void TearDown() override {
    if (booted_) {
      (void)Step("PJdel");
      (void)Step("PJlink", 0);
    }
    ModuleScenario::TearDown();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    const uint64_t result = ModuleScenario::Step(name, a, b, c);
    board.RunFor(std::chrono::milliseconds(3));
    return result;
  }
  void Bind(bool link = true) {
    Boot();
    booted_ = true;
    if (link) (void)Step("PJlink", 1);
    ASSERT_EQ(Step("PJbind", 0, kSensor, kChannel), 0x1B6u) << log();
  }
  size_t LogCount(std::string_view text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  float Reading(unsigned index) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("PJread", index)));
  }
  /// The last value written to the chip's register `reg`.
  int LastWrite(uint8_t reg) {
    const auto values = dastro.ValuesOf(reg);
    return values.empty() ? -1 : values.back();
  }

  DastroChip dastro{board};
  ZelkorChip zelkor{board};
  TukkoChip tukko{board};

 private:
  bool booted_ = false;
};

TEST_F(FaceDepthProjector, TheProbeReadsTheModuleAndTheMonitorMeasures) {
  Bind();
  EXPECT_EQ(Step("PJheld", 0), (200 * 9860 + 990) / 1000u);
  EXPECT_EQ(Step("PJheld", 1), (180 * 9860 + 990) / 1000u);
  EXPECT_EQ(Step("PJheld", 2), (250 * 8297 - 81980) / 1000u);
  EXPECT_EQ(Step("PJheld", 5), 0x203u) << "build 3 of a B0 chip";
  // The serial number: bytes 11, (10 & 0xC0) | (24 & 0x3F), then 23 down to 16.
  const auto otp = pj_test::DastroOtp();
  char expected[64];
  std::snprintf(expected, sizeof expected,
                "DASTRO - SN: %02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n", otp[11],
                (otp[10] & 0xC0) | (otp[24] & 0x3F), otp[23], otp[22], otp[21], otp[20], otp[19],
                otp[18], otp[17], otp[16]);
  EXPECT_EQ(LogCount(expected), 1u) << log();
  // k = 300 × 0.04 + ((310 × 0.989 − 300) × 0.04 / 600) × 200, capacitance = k × 1.9578… × 2000.
  const double k = 300 * 0.04 + ((310 * 0.989 - 300) * 0.04 / 600) * 200;
  const auto capacitance = static_cast<uint32_t>(k * 1.957842912754752 * 2000);
  EXPECT_EQ(capacitance, 47332u);
  EXPECT_EQ(LogCount("QP Cap: 47332\n"), 1u);
  EXPECT_GE(zelkor.key_writes(), 1u) << "an unarmed monitor is configured";
  EXPECT_EQ(Step("PJheld", 15), 1u) << "the temperature chip answered through the link";
}

TEST_F(FaceDepthProjector, AReducedDotModeFiresThroughTheRegisterList) {
  Bind();
  EXPECT_EQ(Step("PJmode", 7, 0, 255), 828u | uint64_t{986} << 32);
  (void)Step("PJallow", 0);
  dastro.ClearWrites();
  (void)Step("PJtorch", 0);
  EXPECT_EQ(LastWrite(0x4B), 0x64);
  EXPECT_EQ(dastro.Register(0x4B), DotCode(986));
  EXPECT_EQ(dastro.Register(0x4C), DotCode(828));
  EXPECT_EQ(LastWrite(0x4C), 0x54);
  EXPECT_EQ(dastro.Register(0x4D), 0x0A) << "no flood current is code 10";
  EXPECT_EQ(dastro.Register(0x48), 0);
  EXPECT_EQ(dastro.Register(0x54), 1);
  EXPECT_EQ(dastro.Register(0x5F), 6);
  EXPECT_EQ(dastro.Register(0x60), 6);
  ASSERT_FALSE(dastro.writes().empty());
  EXPECT_EQ(dastro.writes().back().reg, 0x2Eu) << "armed after the list";
  EXPECT_TRUE(dastro.armed());
  EXPECT_TRUE(dastro.emitting());
  EXPECT_TRUE(dastro.ValuesOf(0x49).empty()) << "command 0 arms without the channel select";

  EXPECT_EQ(Step("PJvalid", 0), 0u) << log();
  EXPECT_EQ(LogCount("CStrobeDastro ValidateConfigB0 - Skipping strobe count validation! (0)\n"),
            1u);
  (void)Step("PJtorch", 1);
  EXPECT_EQ(LastWrite(0x49), 3) << "both dot outputs";

  // q = 77,205,544,554,455 / (2940 × 30 × 3914); pulses = (30 × (q / 1000)^(4/3) + 128) / 256.
  const uint64_t q = 77205544554455ull / (2940ull * 30 * 3914);
  const double f = std::pow(static_cast<double>(static_cast<float>(q)) / 1000.0, 4.0 / 3.0);
  const auto pulses = static_cast<uint32_t>((30 * f + 128.0) / 256.0);
  EXPECT_EQ(pulses, 159u);
  EXPECT_EQ(Step("PJfire", 30), 1u | uint64_t{pulses} << 8) << "firing, a dot pattern";
  EXPECT_EQ(Step("PJpde"), 4u | 4u << 8 | uint64_t{1} << 32);
}

TEST_F(FaceDepthProjector, AnOverheatedNtcSwitchesOffUntilTheTemperatureChipCoolsDown) {
  Bind();
  (void)Step("PJmode", 7, 0, 255);
  (void)Step("PJallow", 0);
  (void)Step("PJtorch", 0);
  dastro.SetTemperatureCodes(true, 512, 512, 190);
  tukko.SetCelsius(66.0);
  board.RunFor(std::chrono::milliseconds(5));
  dastro.ClearWrites();
  EXPECT_EQ(Step("PJtemp", 1, 0), 0x2u | 0x2u << 16 | uint64_t{1} << 32) << log();
  EXPECT_EQ(dastro.Register(0x4B), 0);
  EXPECT_EQ(dastro.Register(0x4C), 0);
  EXPECT_EQ(dastro.Register(0x49), 0);
  EXPECT_TRUE(dastro.armed()) << "command 1 keeps the arming";
  EXPECT_FALSE(dastro.emitting());
  char line[96];
  std::snprintf(line, sizeof line, "- NTC overheated %f. Projector is OFF!\n",
                static_cast<double>(NtcCelsius(190)));
  EXPECT_EQ(LogCount(line), 1u) << line << log();
  EXPECT_NEAR(Reading(2), 75.087189f, 1e-4f);
  EXPECT_EQ(Reading(6), 30.0f) << "the pipelined read answers the conversion the probe started";

  // Thermal off throttles as protection does: ten requests off, the eleventh the low-power row.
  const size_t before = LogCount("LEDTorchControl: PROJECTOR IS OFF.\n");
  for (int request = 1; request <= 11; ++request) {
    (void)Step("PJmode", 1, 0, 255);
    (void)Step("PJtorch", 0);
    if (request < 11) {
      EXPECT_FALSE(dastro.emitting()) << request;
    } else {
      EXPECT_TRUE(dastro.emitting());
      EXPECT_EQ(dastro.Register(0x4C), 0x28) << "row 6: 394 mA";
    }
  }
  EXPECT_EQ(LogCount("LEDTorchControl: PROJECTOR IS OFF.\n") - before, 11u);

  // Cool again: the pipelined read answers the conversion started the time before.
  dastro.SetTemperatureCodes(true, 512, 512, 512);
  tukko.SetCelsius(40.0);
  (void)Step("PJtemp", 1, 0);
  EXPECT_EQ(Step("PJheld", 8), 1u) << "still the 66 °C conversion";
  EXPECT_EQ(LogCount("NTC cool down"), 0u);
  (void)Step("PJtemp", 1, 0);
  EXPECT_EQ(Step("PJheld", 8), 0u);
  EXPECT_EQ(LogCount("NTC cool down"), 1u) << log();
}

TEST_F(FaceDepthProjector, TheProjectorNvmIsCopiedOnlyWithinItsSixtyFourBytes) {
  Bind();
  const auto otp = pj_test::DastroOtp();
  EXPECT_EQ(Step("PJnvm", 0, 10, 54), 54u);
  for (unsigned n = 0; n < 54; ++n) EXPECT_EQ(Step("PJbyte", n), otp[16 + 10 + n]) << n;
  EXPECT_EQ(Step("PJnvm", 0, 10, 20), 0u) << "offset + length short of the end";
  // An offset past the NVM: nothing copied (the count would wrap and the copy run past it).
  EXPECT_EQ(Step("PJnvm", 0, 70, 20), 0u);
  EXPECT_EQ(Step("PJbyte", 0), 0xEEu);
}

}  // namespace
