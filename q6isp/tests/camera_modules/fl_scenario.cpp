// The rear flash's LM3566 pair on board 174 (bus 3, the primary at 0x63 and the secondary at 0x67)
// and its colour side; expected values are the chip models' registers and the rig's own reading
// of the colour computation (flash_color_reference.h), or closed forms worked out here.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/strobes/flash_color_reference.h"
#include "rig/devices/camera/strobes/lm3566_chip.h"

namespace {

using rig::camera::Lm3566Chip;
using Bytes = std::vector<uint8_t>;

constexpr unsigned kFlashBus = 3;
constexpr uint64_t kTriggerPin = 0x2'2BAE'800C;
constexpr uint64_t kLm3566Row = 1;
constexpr uint32_t kOne = 0x10000;

float FloatOf(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }

class FlashScenario : public modules_test::ModuleScenario {
 protected:
  explicit FlashScenario(uint32_t board_number = rig::CameraBoard::kPlatformId)
      : ModuleScenario(board_number) {}

  void TearDown() override {
    if (booted_) (void)Step("FLdel");
    ModuleScenario::TearDown();
  }
  void Boot() {
    ModuleScenario::Boot();
    booted_ = true;
  }
  /// Runs a step and lets the buses finish the writes that it queued.
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    const uint64_t result = ModuleScenario::Step(name, a, b, c);
    board.RunFor(std::chrono::milliseconds(2));
    return result;
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  uint32_t Pin() { return board.bus().Read32(kTriggerPin); }

 private:
  bool booted_ = false;
};

class Lm3566Pair : public FlashScenario {
 protected:
  Lm3566Pair() {
    camera.i2c_bus(kFlashBus).Attach(0x63, primary);
    camera.i2c_bus(kFlashBus).Attach(0x67, secondary);
  }
  /// The configurator's strobe for the wide camera's IMX343.
  void Bind() {
    Boot();
    ASSERT_EQ(Step("FLbind", kFlashBus, 0x343, 0), 0x3566u);
    ASSERT_EQ(Step("FLdbg", 10), 0u);
  }
  void Clear() {
    primary.ClearWrites();
    secondary.ClearWrites();
  }
  Lm3566Chip primary{board};
  Lm3566Chip secondary{board};
};

/// The writes of a chip as (register, bytes) pairs.
std::vector<std::pair<uint32_t, Bytes>> Writes(const Lm3566Chip& chip) {
  std::vector<std::pair<uint32_t, Bytes>> out;
  for (const auto& w : chip.writes()) out.emplace_back(w.reg, w.bytes);
  return out;
}
using WriteList = std::vector<std::pair<uint32_t, Bytes>>;

TEST_F(Lm3566Pair, ConstructionResetsBothChipsAndLeavesThemIdle) {
  Bind();
  EXPECT_EQ(Writes(primary), (WriteList{{0x01, {0x00}},
                                        {0x01, {0x00, 0x69}},
                                        {0x08, {0x0E, 0x45}},
                                        {0x01, {0x20}},
                                        {0x01, {0x20}}}));
  EXPECT_EQ(
      Writes(secondary),
      (WriteList{{0x01, {0x00, 0x69}}, {0x08, {0x0E, 0x45}}, {0x01, {0x20}}, {0x01, {0x20}}}));
  EXPECT_EQ(LogCount("Reset: ntcVoltage: 400 mV\n"), 1u);
  EXPECT_EQ(Pin(), 0u) << "power-off leaves the trigger pin low";
  EXPECT_EQ(Step("FLtype"), 10u) << "bound to a rear sensor";
  EXPECT_EQ(Step("FLdur"), 350u | uint64_t{10} << 32);
}

TEST_F(Lm3566Pair, PreFlashProgramsEachChipThenRaisesTheTriggerPin) {
  Bind();
  Clear();
  ASSERT_EQ(Step("FLpref", 0x1111), 0u);
  const WriteList sequence{{0x05, {0x11, 0x11}}, {0x09, {0x00}}, {0x02, {0x69}},
                           {0x01, {0x1B}},       {0x09, {0x01}}, {0x09, {0x45}}};
  EXPECT_EQ(Writes(primary), sequence);
  EXPECT_EQ(Writes(secondary), sequence);
  ASSERT_FALSE(secondary.writes().empty());
  EXPECT_LT(primary.writes().back().at, secondary.writes().front().at) << "the primary first";
  EXPECT_EQ(Pin(), 0x41u);
  EXPECT_EQ(Step("FLwords") & 0xFFFF, 0x1111u) << "CPre";
  // 25 mA on each LED of both chips, as torch outputs.
  for (Lm3566Chip* chip : {&primary, &secondary}) {
    for (unsigned led = 0; led < 2; ++led) {
      EXPECT_EQ(chip->led(led).output, Lm3566Chip::Output::kTorch);
      EXPECT_NEAR(chip->led(led).milliamps, 17 * 1.4 + 0.977, 1e-9);
    }
  }
}

TEST_F(Lm3566Pair, IndividualFlashlightAboveFullScaleIsReduced) {
  Bind();
  Clear();
  ASSERT_EQ(Step("FLindiv", 0xFFFF'FFFF), 0u);
  EXPECT_EQ(LogCount("Total Individual LED Flashlight currents > 100%.  Forcing reduction in "
                     "overall torch current to compensate.\n"),
            1u);
  // 2 × 100 mA × 255 / 1020 = 50 mA a LED: code (50 − 0.977) / 1.4 = 35.
  const WriteList sequence{
      {0x09, {0x00}}, {0x05, {0x23, 0x23}}, {0x09, {0x01}}, {0x09, {0x45}}, {0x01, {0x1B}}};
  EXPECT_EQ(Writes(primary), sequence);
  EXPECT_EQ(Writes(secondary), sequence);
  EXPECT_EQ(Step("FLtorch?"), 1u);
}

TEST_F(Lm3566Pair, MainFlashAtTheDefaultLimitWritesOnlyTheEnables) {
  Bind();
  Clear();
  ASSERT_EQ(Step("FLstrobe", 0xFFFE), 0u);
  const WriteList enables{{0x01, {0xB0}}, {0x01, {0x33}}, {0x02, {0x69}}};
  EXPECT_EQ(Writes(primary), enables);
  EXPECT_EQ(Writes(secondary), enables);
  EXPECT_EQ(primary.led(0).output, Lm3566Chip::Output::kFlash);
}

TEST_F(Lm3566Pair, ALoweredMainFlashLimitRescalesTheFlashCodes) {
  Bind();
  EXPECT_EQ(Step("FLlimit", 1, 0, 0x80), 0x80u);
  Clear();
  ASSERT_EQ(Step("FLstrobe", 0x3818), 0u);
  // f = 0x8000 / 62210 = 0.5267: LED1 668 mA → 351 mA → code 29 (350.9 mA); LED2 292 → 153 → 12.
  const WriteList writes{{0x03, {0x1D, 0x0C}}, {0x01, {0xB0}}, {0x01, {0x33}}, {0x02, {0x69}}};
  EXPECT_EQ(Writes(primary), writes);
  EXPECT_EQ(Writes(secondary), writes);
  EXPECT_NEAR(primary.led(0).milliamps, 350.925, 1e-6);
  EXPECT_NEAR(primary.led(1).milliamps, 151.6, 1e-6);
}

TEST_F(Lm3566Pair, TheLimitsStoreTheirValuesAndWarnPastThePreset) {
  Bind();
  EXPECT_EQ(Step("FLlimit", 1, 1, 0x10), 0x10u);
  EXPECT_EQ(LogCount("LEDMainFlashCurrentLimitSet: level too low: 0x1000, ignoring value.\n"), 1u);
  EXPECT_EQ(Step("FLlimit", 1, 0, 0xF4), 0xF4u);
  EXPECT_EQ(LogCount("LEDMainFlashCurrentLimitSet: Exceeding preset Max: 0xf400\n"), 1u);
  EXPECT_EQ(Step("FLlimit", 0, 0, 0x3201), 0x3201u);
  EXPECT_EQ(LogCount("LEDPreFlashCurrentLimitSet: Exceeding preset Max: 0x320100\n"), 1u);
  EXPECT_EQ(Step("FLlimit", 3, 1, 0x101), 0x101u);
  EXPECT_EQ(LogCount("LEDFlashlightCurrentLimitSet: Exceeding preset 100%: 0x10100\n"), 1u);
}

TEST_F(Lm3566Pair, ALimitedTorchRescalesAndReadsBackSummedCurrents) {
  Bind();
  ASSERT_EQ(Step("FLlimit", 2, 0, 0x1900), 0x1900u);
  Clear();
  ASSERT_EQ(Step("FLtctl", 255), 0u);
  // CPre 0x2200 (49 + 1 mA) scaled to 25 mA in all: 24 mA (code 0x10) and 0 mA (below 1 mA).
  EXPECT_EQ(LogCount("LEDConvertCurrentToTorchRegister: inputmAmps: 0x00000000, value is < 1mA\n"),
            1u);
  for (Lm3566Chip* chip : {&primary, &secondary}) {
    EXPECT_EQ((*chip)[0x05], 0x10);
    EXPECT_EQ((*chip)[0x06], 0x00);
    EXPECT_EQ((*chip)[0x01], 0x19);
    EXPECT_EQ((*chip)[0x02], 0x69);
    ASSERT_FALSE(chip->ValuesOf(0x09).empty());
    EXPECT_EQ(chip->ValuesOf(0x09).back(), 0x05) << "the torch's NTC byte on board 174";
  }
  // Codes 0x10 and 0 read back as 23 and 1 mA, summed over both chips.
  EXPECT_EQ(Step("FLcurr"), 46u | uint64_t{2} << 16);
  ASSERT_EQ(Step("FLtctl", 0), 0u);
  EXPECT_EQ(primary[0x01], 0x20);
  EXPECT_EQ(Pin(), 0u);
}

TEST_F(Lm3566Pair, TheFaultFlagsAreLoggedAndTheThermalOneAnswered) {
  Bind();
  primary.SetFlags(0x00, 0x01);
  EXPECT_EQ(Step("FLntc"), 1u);
  EXPECT_EQ(LogCount("Strobe Error: 0x0001  ThermalFault\n"), 1u);
  EXPECT_NE(log().find("Strobe Error: 0x0001\n"), std::string::npos) << "the error line";
  secondary.SetFlags(0x81, 0x18);
  EXPECT_EQ(Step("FLntc"), 0x19u);
  EXPECT_EQ(LogCount("Strobe2 Error: 0x8118 StrobeTimeout GSMTxFault NTCOpen_Short\n"), 1u);
}

TEST_F(Lm3566Pair, AChipThatIsNoLongerAsPoweredUpIsNotReset) {
  Bind();
  Clear();
  EXPECT_EQ(Step("FLreset"), 0u);
  EXPECT_TRUE(primary.writes().empty());
  EXPECT_TRUE(secondary.writes().empty());
  // The indicator control is a reset too.
  EXPECT_EQ(Step("FLpower", 1), 0u);
  EXPECT_EQ(Writes(primary), (WriteList{{0x01, {0x20}}})) << "power-on: only the standby write";
}

/// Board 172 wires the pair by colour: the primary drives the cool LEDs, the secondary the warm
/// ones, both on the flash bus 5 (carried by master 3).
class Lm3566ByColour : public FlashScenario {
 protected:
  Lm3566ByColour() : FlashScenario(172) {
    camera.i2c_bus(3).Attach(0x63, primary);
    camera.i2c_bus(3).Attach(0x67, secondary);
  }
  void Bind() {
    Boot();
    ASSERT_EQ(Step("FLbind", 5, 0x503, 0), 0x3566u);
    primary.ClearWrites();
    secondary.ClearWrites();
  }
  Lm3566Chip primary{board};
  Lm3566Chip secondary{board};
};

TEST_F(Lm3566ByColour, ATorchOfOneColourLightsOnlyItsChip) {
  Bind();
  // 1 mA cool + 49 mA warm at the default limits: the codes go as given.
  ASSERT_EQ(Step("FLtorch", 0x0022), 0u);
  EXPECT_EQ(primary[0x01], 0x20) << "the cool chip idles";
  EXPECT_EQ(primary[0x05], 0x00);
  EXPECT_EQ(primary[0x06], 0x00);
  EXPECT_EQ(secondary[0x01], 0x1B);
  EXPECT_EQ(secondary[0x05], 0x22);
  EXPECT_EQ(secondary[0x06], 0x22);
  // Each chip in sequence A: 0x09 = 0x01 before the NTC byte.
  EXPECT_EQ(primary.ValuesOf(0x09), (std::vector<uint8_t>{0x00, 0x01, 0x49})) << "450 mV: level 4";
}

TEST_F(Lm3566ByColour, AMainFlashSplitsTheWordByColour) {
  Bind();
  ASSERT_EQ(Step("FLstrobe", 0x3818), 0u);
  // The plain path: the primary (cool, cool), the secondary (warm, cool); both fire.
  EXPECT_EQ(primary.WritesTo(0x03), (std::vector<Bytes>{{0x38, 0x38}}));
  EXPECT_EQ(secondary.WritesTo(0x03), (std::vector<Bytes>{{0x18, 0x38}}));
  EXPECT_EQ(primary.ValuesOf(0x01), (Bytes{0xB0, 0x33}));
  EXPECT_EQ(secondary.ValuesOf(0x01), (Bytes{0xB0, 0x33}));
  EXPECT_NE(
      log().find("LM3566 Fallix for Q8 devices mapping: vcConnect->I2Cs[I2C_FLASH_STROBE0]: 0x5\n"),
      std::string::npos);
}

TEST_F(Lm3566Pair, TheOverridesThatNothingSetsTakeTheirOwnPaths) {
  Boot();
  // NTC 5: threshold level 3 over the platform's byte; IVFM 3: level 3; the torch 30 mA cool.
  ASSERT_EQ(Step("FLovrd", 5, 3, uint64_t{30 << 8} << 16), 0x3566u);
  primary[0x01] = 0x80;  // As powered up again, so that a reset programs it.
  Clear();
  ASSERT_EQ(Step("FLreset"), 0u);
  EXPECT_EQ(primary.WritesTo(0x08), (std::vector<Bytes>{{0x0E, 0x47}}));
  EXPECT_EQ(primary.WritesTo(0x01)[1], (Bytes{0x00, 0x59}));
  EXPECT_EQ(LogCount("NTCThreshold Override: reg value: 0x47\n"), 1u);
  EXPECT_EQ(LogCount("IVFMThreshold Override: voltage value: 5.600000 V\n"), 1u);
  Clear();
  ASSERT_EQ(Step("FLtorch", 0x1111), 0u);
  // 30 mA: code (30 − 0.977) / 1.4 = 20; the warm LED below 1 mA gets none and LED1 fires alone.
  EXPECT_EQ(primary.WritesTo(0x05), (std::vector<Bytes>{{0x14, 0x00}}));
  EXPECT_EQ(primary[0x01], 0x19);
  EXPECT_EQ(LogCount("SetTorch: IVFMThreshold Override: reg: 0x59\n"), 1u);
  // An NTC override outside 2-9 is refused with its line, the platform's byte kept.
  ASSERT_EQ(Step("FLovrd", 10, 0, 0), 0x3566u);
  ASSERT_EQ(Step("FLtorch", 0x1111), 0u);
  EXPECT_EQ(LogCount("NTCThreshold Override value must be between 2-9: 10\n"), 1u);
  EXPECT_EQ(primary.ValuesOf(0x09).back(), 0x05) << "the torch's own byte on board 174";
}

TEST_F(Lm3566Pair, TheStrobePropertiesReachTheNextPreFlash) {
  struct Case {
    const char* what;
    uint64_t which, value;
    uint8_t enable, ivfm, ntc;
  };
  // Board 174's pre-flash bytes: enable 0x1B, IVFM 0x69, NTC 0x45. NTC override 5: threshold
  // level 3, (0x45 AND 0x51) | 22 AND 0x0E = 0x47; NTC off: no 0x10 in the enable, no bit 0 in
  // the NTC byte; IVFM override 3: level 3 in bits 3-5 of the kept 0x69.
  const Case cases[] = {
      {"nothing set", 1, 0, 0x1B, 0x69, 0x45},
      {"NTC override 5", 1, 5, 0x1B, 0x69, 0x47},
      {"NTC disabled", 0, 0, 0x0B, 0x69, 0x44},
      {"IVFM override 3", 2, 3, 0x1B, 0x59, 0x45},
  };
  Boot();
  for (const Case& c : cases) {
    primary[0x01] = 0x80;  // As powered up, so that each new driver's reset programs the pair.
    ASSERT_EQ(Step("FLbind", kFlashBus, 0x343, 0), 0x3566u);
    ASSERT_EQ(Step("FLprop", c.which, c.value), 0u);
    Clear();
    ASSERT_EQ(Step("FLpref", 0x1111), 0u);
    for (const Lm3566Chip* chip : {&primary, &secondary}) {
      EXPECT_EQ(chip->ValuesOf(0x01), (Bytes{c.enable})) << c.what;
      EXPECT_EQ(chip->ValuesOf(0x02), (Bytes{c.ivfm})) << c.what;
      EXPECT_EQ(chip->ValuesOf(0x09), (Bytes{0x00, 0x01, c.ntc})) << c.what;
    }
  }
  EXPECT_EQ(LogCount("NTCThreshold Override: reg value: 0x47\n"), 1u);
  EXPECT_EQ(LogCount("SetPreFlash: IVFMThreshold Override: reg: 0x59\n"), 1u);
}

TEST_F(Lm3566Pair, TheRequestedTemperatureIsWhatTheFlashMetadataReports) {
  Bind();
  EXPECT_EQ(Step("FLest"), 0u);
  ASSERT_EQ(Step("FLcct", 4000, 2), 0u);
  EXPECT_EQ(Step("FLest"), 4000u);
  // A lit torch keeps its colour: the temperature used, and reported, is the previous one.
  ASSERT_EQ(Step("FLtorch", 0x1111), 0u);
  ASSERT_EQ(Step("FLcct", 3000, 0), 0u);
  EXPECT_EQ(Step("FLest"), 4000u);
}

class Lm3566Revision2 : public Lm3566Pair {
 protected:
  Lm3566Revision2() { primary.SetRevision(2); }
};

TEST_F(Lm3566Revision2, AnEarlyRevisionIsRefused) {
  Boot();
  EXPECT_EQ(Step("FLprobe", kLm3566Row, kFlashBus, 0), 0u);
  EXPECT_EQ(LogCount("Fallix Strobe Driver Revision < 3 Error. REV: 2\n"), 1u);
  EXPECT_TRUE(primary.writes().empty());
}

class Lm3566Alone : public FlashScenario {
 protected:
  Lm3566Alone() { camera.i2c_bus(kFlashBus).Attach(0x63, primary); }
  Lm3566Chip primary{board};
};

TEST_F(Lm3566Alone, WithoutASecondChipThePrimaryIsProgrammedAlone) {
  Boot();
  const uint64_t errors = Step("FLbuserr", kFlashBus);
  ASSERT_EQ(Step("FLbind", kFlashBus, 0x503, 0), 0x3566u);
  EXPECT_EQ(Step("FLbuserr", kFlashBus), errors) << "the missing chip is not a bus fault";
  EXPECT_EQ(LogCount("Strobe Fallix 2 not found \n"), 1u);
  primary.ClearWrites();
  ASSERT_EQ(Step("FLstrobe", 0xFFFE), 0u);
  EXPECT_EQ(primary.WritesTo(0x01).size(), 2u);
  // One chip: the currents of a word are its own.
  EXPECT_EQ(Step("FLconv", 0x3818), (668u + 292u) | uint64_t{668} << 32);
}

class Lm3566Absent : public FlashScenario {};

TEST_F(Lm3566Absent, NoChipNoDriverAndTheBusErrorTakenBack) {
  Boot();
  const uint64_t errors = Step("FLbuserr", kFlashBus);
  EXPECT_EQ(Step("FLbind", kFlashBus, 0x343, 0), 0u);
  EXPECT_EQ(Step("FLbuserr", kFlashBus), errors);
}

// The colour side.

TEST_F(Lm3566Pair, TheBuiltInTablesGiveTheirMaximaAndReferenceShares) {
  Bind();
  EXPECT_EQ(Step("FLwords"), 0x2200u | uint64_t{0x5000} << 16) << "CPre and CStr at construction";
  // 3,500 K maps to its own row's words at every level.
  for (uint64_t level : {0u, 1u, 2u, 3u, 5u, 10u}) {
    EXPECT_EQ(Step("FLcct", 3500, level), 0u);
    EXPECT_EQ(Step("FLwords"), 0x1909u | uint64_t{0x3818} << 16) << level;
  }
  // The maximum flash word's LED1 (949 mA) is the reference: its luminance is 1000.
  float level = 0.0f;
  float share = 0.0f;
  rig::camera::WhitePoint(rig::camera::Lm3566Reference(), 0x5000, &level, &share);
  EXPECT_EQ(Step("FLwp", 0x5000),
            std::bit_cast<uint32_t>(level) | uint64_t{std::bit_cast<uint32_t>(share)} << 32);
  EXPECT_FLOAT_EQ(share, 11.0f / 960.0f);
  // Mode 2 at 150 % is 100 %: the warm LED at full codes.
  ASSERT_EQ(Step("FLmode", 2, 150), 0u);
  ASSERT_EQ(Step("FLcct", 4000, 0), 0u);
  EXPECT_EQ(Step("FLwords"), 0x007Fu | uint64_t{0x005D} << 16);
}

TEST_F(Lm3566Pair, EveryTemperatureAndLevelMapsAsTheRigReadsIt) {
  Bind();
  const rig::camera::FlashChipReference chip = rig::camera::Lm3566Reference();
  int32_t last_cct = 0;
  uint32_t last_level = 0;
  const int32_t step = emulated() ? 100 : 25;
  for (int32_t cct = 2500; cct <= 5500; cct += step) {
    for (uint32_t level : {0u, 1u, 2u, 3u, 5u, 10u}) {
      for (uint64_t torch : {0u, 1u}) {
        // A lit torch keeps the colour that it was given before.
        const int32_t used_cct = torch != 0 ? last_cct : cct;
        const uint32_t used_level = torch != 0 ? last_level : level;
        const rig::camera::FlashWords words =
            rig::camera::MapTemperature(chip, used_cct, used_level);
        const uint32_t gain = rig::camera::GainLookup(chip, words.pre, words.str, 0xF302, kOne);
        const uint64_t got = Step("FLmap", static_cast<uint64_t>(cct), level, torch);
        ASSERT_EQ(got, words.pre | uint64_t{words.str} << 16 | uint64_t{gain & 0xFFFF} << 32)
            << cct << " K, level " << level << ", torch " << torch;
        last_cct = used_cct;
        last_level = used_level;
        if (torch != 0) continue;
        uint64_t adjusted = 0;
        for (unsigned i = 0; i < 3; ++i) {
          adjusted |= uint64_t{rig::camera::AdjustedFlash(
                          chip, static_cast<uint16_t>(128 * (i + 1)), words.str)}
                      << (16 * i);
        }
        ASSERT_EQ(Step("FLadj", words.str), adjusted) << cct << " K, level " << level;
        float wp_level = 0.0f;
        float share = 0.0f;
        rig::camera::WhitePoint(chip, words.str, &wp_level, &share);
        ASSERT_EQ(Step("FLwp", words.str), std::bit_cast<uint32_t>(wp_level) |
                                               uint64_t{std::bit_cast<uint32_t>(share)} << 32);
      }
    }
  }
}

TEST_F(Lm3566Pair, TheModuleCalibrationIsTakenOnlyWhenWholeAndInRange) {
  Bind();
  // 81 00 | 00 28 | 00 0C | 00 18 | 00 24: version 1, words 0x2800, 0x0C00, 0x1800, 0x2400.
  const uint64_t bytes_low = 0x1800'0C00'2800'0081;
  const uint64_t bytes_high = 0x2400;
  ASSERT_EQ(Step("FLcal", bytes_low, bytes_high, 10), 0u);
  const float expected[4] = {0.375f, 0.5625f, 0.625f, 0.1875f};
  for (uint64_t i = 0; i < 4; ++i) {
    const uint64_t value = Step("FLcalv", i);
    EXPECT_FLOAT_EQ(FloatOf(value), expected[i]) << i;
    EXPECT_EQ(value >> 32 & 0xFF, 1u) << "valid";
    EXPECT_EQ(value >> 40 & 0xFF, 1u) << "version";
  }
  // Nine bytes: not a calibration; the values stay.
  ASSERT_EQ(Step("FLcal", bytes_low, bytes_high, 9), 0u);
  const uint64_t kept = Step("FLcalv", 0);
  EXPECT_EQ(kept >> 32 & 0xFF, 0u);
  EXPECT_FLOAT_EQ(FloatOf(kept), 0.375f);
  // The white point hands the record out.
  EXPECT_EQ(Step("FLwptype", 0x3818) & 0xFFFF'FFFF, 10u);
}

TEST_F(Lm3566Pair, ARefusedHostTableKeepsTheBuiltInOne) {
  Bind();
  EXPECT_EQ(Step("FLctab", 71, 0), 1u);
  EXPECT_EQ(Step("FLctab", 1, 0), 1u);
  EXPECT_EQ(Step("FLltab", 41, 0), 1u) << "warm reference 0";
  EXPECT_EQ(Step("FLltab", 51, 523), 1u);
  ASSERT_EQ(Step("FLcct", 4000, 0), 0u);
  const rig::camera::FlashWords words =
      rig::camera::MapTemperature(rig::camera::Lm3566Reference(), 4000, 0);
  EXPECT_EQ(Step("FLwords"), words.pre | uint64_t{words.str} << 16);
  // A whole table of the driver's size is taken.
  EXPECT_EQ(Step("FLctab", 70, 0), 0u);
  EXPECT_EQ(Step("FLltab", 50, 523), 0u);
}

}  // namespace
