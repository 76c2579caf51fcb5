// The face-depth projector of board 172 as the capture line meets it: the module read at the
// probe, a mode fired through the register list, the thermal switch-off and its end, the NVM.
// Expected values are the models' registers and closed forms worked out here from the chips'
// definitions.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "q6isp/tests/camera_modules/pj_fixture.h"

namespace pj_test {
namespace {

TEST_F(FaceDepthProjector, TheProbeReadsTheModuleAndTheMonitorMeasures) {
  Bind();
  EXPECT_EQ(Step("PJheld", 0), (200 * 9860 + 990) / 1000u);
  EXPECT_EQ(Step("PJheld", 1), (180 * 9860 + 990) / 1000u);
  EXPECT_EQ(Step("PJheld", 2), (250 * 8297 - 81980) / 1000u);
  EXPECT_EQ(Step("PJheld", 5), 0x203u) << "build 3 of a B0 chip";
  // The serial number: bytes 11, (10 & 0xC0) | (24 & 0x3F), then 23 down to 16.
  const auto otp = DastroOtp();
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
  EXPECT_EQ(Step("PJfire", 0), 1u) << "no frames, no pulses: the count's product is 0";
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

TEST_F(FaceDepthProjector, NvmIsCopiedOnlyWithinTheProjectorsAndTheMonitorsData) {
  Bind();
  const auto otp = DastroOtp();
  EXPECT_EQ(Step("PJnvm", 0, 10, 54), 54u);
  for (unsigned n = 0; n < 54; ++n) EXPECT_EQ(Step("PJbyte", n), otp[16 + 10 + n]) << n;
  EXPECT_EQ(Step("PJnvm", 0, 10, 20), 0u) << "offset + length short of the end";
  // An offset past the NVM: nothing copied (the count would wrap and the copy run past it).
  EXPECT_EQ(Step("PJnvm", 0, 70, 20), 0u);
  EXPECT_EQ(Step("PJbyte", 0), 0xEEu);
  // The monitor's record (216 bytes) by the same rules.
  const auto record = ZelkorRecord();
  EXPECT_EQ(Step("PJnvm", 1, 200, 16), 16u);
  for (unsigned n = 0; n < 16; ++n) EXPECT_EQ(Step("PJbyte", n), record[200 + n]) << n;
  EXPECT_EQ(Step("PJnvm", 1, 10, 20), 0u);
  EXPECT_EQ(Step("PJnvm", 1, 300, 20), 0u);
  EXPECT_EQ(Step("PJbyte", 0), 0xEEu);
}

}  // namespace
}  // namespace pj_test
