// The face-depth projector's safety side on board 172, judged from the chips' registers: what the
// interrupt check reads for each status bit and reports in the error record, the order of the
// configuration check (the driver's own state first, then the chip's registers, stopping at the
// first that differs), and the temperature cache (the die read on the first three reads and then
// every fourth, the active NTC as the mean of the samples present). Expected values are worked out
// here from the chips' definitions.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "q6isp/tests/camera_modules/pj_fixture.h"

namespace pj_test {
namespace {

/// °C of a die code: 27 + (code - 709) / -2.4213.
float DieCelsius(uint32_t code) {
  return static_cast<float>(27.0 + (static_cast<double>(code) - 709.0) / -2.4213);
}

/// The flood output's code: (µA + 87,118) / 8,297.
constexpr uint8_t FloodCode(uint32_t microamps) { return (microamps + 87118) / 8297; }

class ProjectorSafety : public FaceDepthProjector {
 protected:
  /// Mode 7 (both dot outputs reduced) with auxiliary output `aux`, turned on (armed) and then
  /// given its channel select by command 1.
  void Fire(uint64_t aux) {
    Bind();
    (void)Step("PJmode", 7, aux, 255);
    (void)Step("PJallow", 0);
    (void)Step("PJtorch", 0);
    (void)Step("PJtorch", 1);
  }
  uint64_t Validate(int expected) { return Step("PJvalid", static_cast<uint64_t>(expected)); }
  std::string Line(const char* text) {
    return std::string("CStrobeDastro ValidateConfigB0 - ") + text;
  }
};

TEST_F(ProjectorSafety, TheInterruptCheckReadsWhatEachStatusBitNamesIntoTheErrorRecord) {
  Fire(0);
  zelkor.SetStatus(0x301);  // Arm state 0: the monitor still measures.
  zelkor.SetCount(3000);
  tukko[0x24] = 0x5A;
  dastro.Set(0x0A, 0x78);
  dastro.Set(0x0B, 0x56);
  dastro.Set(0x0C, 0x34);
  dastro.Set(0x0D, 0x12);
  dastro.Set(0x1C, 0x05);
  dastro.Set(0xF0, 0x06);
  // Status 1: bit 7 the temperature chip, bit 6 the monitor, bit 2 throttle B; status 3: bit 4
  // throttle A.
  dastro.SetInterruptStatus(1, 0xC4);
  dastro.SetInterruptStatus(3, 0x10);
  EXPECT_EQ(Step("PJirq"), 0x7EC4u) << "the first register with bits: 0x7E";
  const double k = 300 * 0.04 + ((310 * 0.989 - 300) * 0.04 / 600) * 200;
  const auto capacitance = static_cast<uint32_t>(k * 1.957842912754752 * 3000);
  EXPECT_EQ(LogCount(" " + std::to_string(capacitance) + "\n"), 1u) << log();
  EXPECT_EQ(LogCount(" @ 7e = c4, timeStamp "), 1u);
  EXPECT_EQ(LogCount(" @ 82 = 10, timeStamp "), 1u);
  EXPECT_EQ(LogCount("state 05 status 06 HSM 38\n"), 1u);

  std::array<uint8_t, 36> expected{};
  expected[1] = 0xC4;  // The latched statuses 0-4.
  expected[3] = 0x10;
  expected[8] = 0x05;  // Continuity-check state and status, device state.
  expected[9] = 0x06;
  expected[10] = 0x38;
  expected[16] = 0x01;  // The monitor's status word.
  expected[17] = 0x03;
  for (unsigned n = 0; n < 4; ++n) expected[20 + n] = static_cast<uint8_t>(capacitance >> 8 * n);
  expected[24] = 0x5A;  // The temperature chip's status.
  expected[32] = 0x78;  // Throttle A, then B.
  expected[33] = 0x56;
  expected[34] = 0x34;
  expected[35] = 0x12;
  for (unsigned n = 0; n < expected.size(); ++n) EXPECT_EQ(Step("PJerr", n), expected[n]) << n;
}

TEST_F(ProjectorSafety, TheConfigurationCheckStopsAtTheFirstRegisterThatDiffers) {
  Fire(1);  // IOUT3 at 58 mA: register 0x48 selects it.
  ASSERT_EQ(Validate(0), 0u) << log();
  const uint8_t iout0 = DotCode(986), iout1 = DotCode(828), iout2 = FloodCode(0);
  const uint8_t iout3 = static_cast<uint8_t>(std::lround(58000.0 / 5254));
  ASSERT_EQ(dastro.Register(0x4B), iout0);
  ASSERT_EQ(dastro.Register(0xE0), iout3);
  struct Case {
    uint8_t reg, wrong, right;
    uint32_t result;
    std::string line;
  };
  char line[128];
  const auto text = [&line](const char* format, unsigned expected, unsigned actual) {
    std::snprintf(line, sizeof line, format, expected, actual);
    return std::string(line);
  };
  const Case cases[] = {
      {0x49, 0x05, 0x03, 4,
       text("Failed Context A Channel Select A/B validation! (Expected:%x Actual:%x)\n", 3, 5)},
      {0x48, 0x10, 0x20, 0x10,
       text("Failed Context A Channel Select A/B 34 validation! (Expected:%x Actual:%x)\n", 0x20,
            0x10)},
      {0x4B, 0, iout0, 0x20,
       text("Failed Context A IOUT0 validation! (Expected:%x Actual:%x)\n", iout0, 0)},
      {0x4C, 0, iout1, 0x40,
       text("Failed Context A IOUT1 validation! (Expected:%x Actual:%x)\n", iout1, 0)},
      {0x4D, 0, iout2, 0x80,
       text("Failed Context A IOUT2 validation! (Expected:%x Actual:%x)\n", iout2, 0)},
      {0xE0, 0, iout3, 0x100,
       text("Failed Context A IOUT3 validation! (Expected:%x Actual:%x Sel34:32)\n", iout3, 0)},
      {0xE1, 7, 0, 0x200,
       text("Failed Context A IOUT4 validation! (Expected:%x Actual:%x Sel34:32)\n", 0, 7)},
  };
  for (const Case& c : cases) {
    dastro.Set(c.reg, c.wrong);
    EXPECT_EQ(Validate(0), c.result) << std::hex << unsigned{c.reg};
    EXPECT_EQ(LogCount(Line(c.line.c_str())), 1u) << c.line;
    dastro.Set(c.reg, c.right);
  }
  // Two registers wrong: only the first in the check's order is reported.
  dastro.Set(0x4D, 0);
  dastro.Set(0x4B, 0);
  EXPECT_EQ(Validate(0), 0x20u);
  dastro.Set(0x4B, iout0);
  dastro.Set(0x4D, iout2);
  // Context A disabled: the chip is not active, which is checked first.
  (void)Step("PJwrite", 0x54, 0);
  dastro.Set(0x49, 0x05);
  EXPECT_EQ(Validate(0), 0x400u);
  EXPECT_EQ(LogCount(Line(text("Failed Device state validation (Not Active)! (Expected:%x "
                               "Actual:%x)\n",
                               0x30, 0)
                              .c_str())),
            1u)
      << log();
  dastro.Set(0x49, 0x03);
  (void)Step("PJwrite", 0x54, 1);
  EXPECT_EQ(Validate(0), 0u);
}

TEST_F(ProjectorSafety, TheAuxiliaryCodesAreCheckedOnlyWhileTheChipSelectsThem) {
  Fire(0);
  dastro.Set(0xE0, 9);
  dastro.Set(0xE1, 9);
  EXPECT_EQ(Validate(0), 0u) << "register 0x48 is 0";
}

TEST_F(ProjectorSafety, TheDriversOwnStateIsCheckedBeforeTheRegisters) {
  Fire(0);
  dastro.Set(0x49, 0x05);  // A register check that would fail: never reached below.
  tukko[0x24] = 0x03;
  EXPECT_EQ(Validate(0), 0x2000u);
  EXPECT_EQ(LogCount(Line("Failed QX Status! (0x03)\n")), 1u) << log();
  tukko[0x24] = 0;
  ASSERT_EQ(Step("PJprot", 1), 1u);
  EXPECT_EQ(Validate(0), 0x20000u);
  EXPECT_EQ(LogCount(Line("Projector is in SW protected mode! (1)\n")), 1u);
  ASSERT_EQ(Step("PJprot", 0), 0u);
  dastro.Set(0x1C, 0x01);
  (void)Step("PJirq");  // The continuity-check state is read after every interrupt check.
  EXPECT_EQ(Validate(0), 0x4000u);
  EXPECT_EQ(LogCount(Line("Failed CC State! (0x01 0x00)\n")), 1u);
  dastro.Set(0x1C, 0);
  (void)Step("PJirq");
  // No pulse counted since the last read: the count check fails and ends the check, beside what
  // the state checks found.
  tukko[0x24] = 0x03;
  EXPECT_EQ(Validate(1), 0x12000u);
  EXPECT_EQ(LogCount(Line("Failed strobe count validation! (63 63 1)\n")), 1u) << log();
  tukko[0x24] = 0;
  EXPECT_EQ(Validate(0), 4u) << "nothing else found: the registers are checked";
}

TEST_F(ProjectorSafety, TheDieIsReadOnTheFirstThreeReadsThenEveryFourthAndTheNtcIsAMean) {
  Bind();
  // Each read i sets die codes (A, B, C) = (700 - i, 0, 0) and the active NTC code 400 + 10 i;
  // read 5 has no active NTC sample (code 0).
  std::array<float, 12> ntc{};
  float activeDie = -999.0f;
  for (unsigned i = 1; i <= 11; ++i) {
    const uint16_t die = static_cast<uint16_t>(700 - i);
    const uint16_t code = i == 5 ? 0 : static_cast<uint16_t>(400 + 10 * i);
    dastro.SetTemperatureCodes(false, die, 0, 0);
    dastro.SetTemperatureCodes(true, 0, 0, code);
    (void)Step("PJtemp", 0, 0);
    const bool dieRead = i <= 3 || (i - 3) % 4 == 0;
    if (dieRead) activeDie = DieCelsius(die);
    EXPECT_EQ(Reading(5), activeDie) << i;
    EXPECT_EQ(Reading(4), -999.0f) << "a code of 0 is no reading";
    ntc[i] = code == 0 ? -999.0f : NtcCelsius(code);
    float sum = 0.0f;
    int present = 0;
    for (unsigned back = 0; back < 3 && back < i; ++back) {
      if (ntc[i - back] > -273.0f) {
        sum += ntc[i - back];
        ++present;
      }
    }
    EXPECT_NEAR(Reading(2), sum / static_cast<float>(present), 1e-4f) << i;
  }
}

TEST_F(ProjectorSafety, AColdActiveNtcSetsTheStatusBitWithoutSwitchingOff) {
  Bind();
  dastro.SetTemperatureCodes(true, 0, 0, 1000);
  ASSERT_LT(NtcCelsius(1000), -10.0f);
  uint64_t result = 0;
  for (int read = 0; read < 3; ++read) result = Step("PJtemp", 0, 0);
  EXPECT_EQ(result, uint64_t{0x2} << 16 | uint64_t{1} << 32) << "status bit 1, no reason";
  EXPECT_EQ(Step("PJheld", 8), 0u) << "not thermal off";
}

}  // namespace
}  // namespace pj_test
