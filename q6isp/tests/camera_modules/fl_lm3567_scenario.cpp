// The LM3567, board 172's rear flash where no LM3566 answers: Z7v P1 (boot argument 12 = 1), its
// flash bus 5, the chip at 0x65. Expected values are the chip model's registers and the rig's own
// reading of the colour computation, or closed forms worked out here.
#include <bit>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/strobes/flash_color_reference.h"
#include "rig/devices/camera/strobes/lm3567_chip.h"

namespace {

using rig::camera::Lm3567Chip;
using Bytes = std::vector<uint8_t>;
using WriteList = std::vector<std::pair<uint32_t, Bytes>>;

constexpr uint32_t kBoard = 172;
constexpr unsigned kFlashBus = 5;
/// Where the rig carries board 172's bus 5.
constexpr unsigned kFlashMaster = 3;
constexpr uint64_t kTriggerPin = 0x2'2BAE'800C;
constexpr uint32_t kOne = 0x10000;

WriteList Writes(const Lm3567Chip& chip) {
  WriteList out;
  for (const auto& w : chip.writes()) out.emplace_back(w.reg, w.bytes);
  return out;
}

class Lm3567Board : public modules_test::ModuleScenario {
 protected:
  Lm3567Board() : ModuleScenario(kBoard) {
    camera.i2c_bus(kFlashMaster).Attach(0x65, chip);
    auto& arguments = host.settings().boot_arguments;
    if (arguments.size() < 14) arguments.resize(14);
    arguments[12] = 1;
    // No board revision argument: the board's own argument says P1.
    arguments[13] = 0xFFFF'FFFF;
  }
  void TearDown() override {
    if (booted_) (void)Step("FLdel");
    ModuleScenario::TearDown();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    const uint64_t result = ModuleScenario::Step(name, a, b, c);
    board.RunFor(std::chrono::milliseconds(2));
    return result;
  }
  void Bind() {
    Boot();
    booted_ = true;
    errors_ = Step("FLbuserr", kFlashBus);
    ASSERT_EQ(Step("FLbind", kFlashBus, 0x503, 0), 0x3567u);
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  uint32_t Pin() { return board.bus().Read32(kTriggerPin); }

  Lm3567Chip chip{board};
  uint64_t errors_ = 0;

 private:
  bool booted_ = false;
};

TEST_F(Lm3567Board, TheFallbackProbeResetsTheChipWithTheRaisedLimit) {
  Bind();
  EXPECT_EQ(
      LogCount("LM3566 Fallix for Q8 devices mapping: vcConnect->I2Cs[I2C_FLASH_STROBE0]: 0x5\n"),
      1u);
  EXPECT_EQ(Step("FLbuserr", kFlashBus), errors_) << "the absent LM3566 is not a bus fault";
  WriteList expected{{0x01, {0x50}}};
  for (const auto& [reg, value] : std::initializer_list<std::pair<uint32_t, uint8_t>>{
           {0x00, 0x7A}, {0x01, 0x50}, {0x02, 0x00}, {0x03, 0x0F}, {0x04, 0x0A}, {0x05, 0x00},
           {0x06, 0x00}, {0x07, 0x00}, {0x08, 0x00}, {0x09, 0x00}, {0x0A, 0x00}, {0x0B, 0x00},
           {0x0C, 0x00}, {0x0D, 0xE1}, {0x0E, 0x0F}, {0x0F, 0x04}, {0x11, 0x92}, {0x12, 0x39},
           {0x13, 0x0B}, {0x11, 0xA2}, {0x00, 0x62}}) {
    expected.push_back({reg, {value}});
  }
  EXPECT_EQ(Writes(chip), expected);
  EXPECT_EQ(LogCount("LM3567:Reset P1 Board Rev Detected, ILIM=2A\n"), 1u);
  EXPECT_EQ(Pin(), 0u);
  EXPECT_EQ(Step("FLtype"), 10u);
  EXPECT_EQ(Step("FLdur"), 150u | uint64_t{10} << 32);
}

TEST_F(Lm3567Board, NoFlashDisablesTheLedsAndLeavesTheCurrents) {
  Bind();
  chip.ClearWrites();
  ASSERT_EQ(Step("FLstrobe", 0xFFFE), 0u);
  EXPECT_EQ(Writes(chip), (WriteList{{0x01, {0x50}}, {0x02, {0xFF}}}));
}

TEST_F(Lm3567Board, PreFlashAppliesTheSettingsThenLightsBothPairs) {
  Bind();
  chip.ClearWrites();
  ASSERT_EQ(Step("FLpref", 0x1111), 0u);
  // 24 + 24 mA, rescaled by 1.0: code (24 − 0.525) / 1.41 rounded = 17.
  EXPECT_EQ(Writes(chip), (WriteList{{0x0E, {0x0F}},
                                     {0x0F, {0x04}},
                                     {0x11, {0xA2}},
                                     {0x09, {0x11, 0x11, 0x11, 0x11}},
                                     {0x01, {0x5F, 0xAA, 0x0F}}}));
  EXPECT_EQ(Pin(), 0x41u);
  for (unsigned led = 0; led < 4; ++led) {
    EXPECT_EQ(chip.led(led).output, Lm3567Chip::Output::kTorch);
    EXPECT_NEAR(chip.led(led).milliamps, 0.525 + 1.41 * 17, 1e-9);
  }
  // Torch on: twice each colour's current.
  EXPECT_EQ(Step("FLcurr"), 48u | uint64_t{48} << 16);
}

TEST_F(Lm3567Board, AMainFlashFiresAllFourAtTheWordsCodes) {
  Bind();
  chip.ClearWrites();
  ASSERT_EQ(Step("FLstrobe", 0x3B64), 0u);
  EXPECT_EQ(Writes(chip), (WriteList{{0x05, {0x3B}},
                                     {0x06, {0x3B}},
                                     {0x07, {0x64}},
                                     {0x08, {0x64}},
                                     {0x01, {0x5F}},
                                     {0x02, {0xFF}}}));
  EXPECT_EQ(chip.led(2).output, Lm3567Chip::Output::kFlash);
  EXPECT_EQ(Step("FLconv", 0x3B64), 2u * (468 + 787) | uint64_t{2 * 468} << 32);
}

TEST_F(Lm3567Board, TheFaultsAreDecodedAndTheIvfmTripsCounted) {
  Bind();
  chip.SetFlags(0x21, 0x10, 0x04);
  EXPECT_EQ(Step("FLntc"), 0x04u);
  EXPECT_EQ(LogCount("Strobe Error: 0x211004 GSMTxFault StrobeTimeout IVFM_Trip ThermalFault\n"),
            1u);
}

TEST_F(Lm3567Board, TheColourSideMapsAsTheRigReadsIt) {
  Bind();
  EXPECT_EQ(Step("FLwords"), 0x2200u | uint64_t{0x9F00} << 16) << "the maxima at construction";
  const rig::camera::FlashChipReference reference = rig::camera::Lm3567Reference();
  const int32_t step = emulated() ? 250 : 25;
  int32_t last_cct = 0;
  uint32_t last_level = 0;
  for (int32_t cct = 2500; cct <= 5500; cct += step) {
    for (uint32_t level : {0u, 1u, 2u, 3u, 5u, 10u}) {
      for (uint64_t torch : {0u, 1u}) {
        // A lit torch keeps the colour that it was given before.
        const int32_t used_cct = torch != 0 ? last_cct : cct;
        const uint32_t used_level = torch != 0 ? last_level : level;
        const rig::camera::FlashWords words =
            rig::camera::MapTemperature(reference, used_cct, used_level);
        const uint32_t gain =
            rig::camera::GainLookup(reference, words.pre, words.str, 0x28000, kOne);
        ASSERT_EQ(Step("FLmap", static_cast<uint64_t>(cct), level, torch),
                  words.pre | uint64_t{words.str} << 16 | uint64_t{gain & 0xFFFF} << 32)
            << cct << " K, level " << level << ", torch " << torch;
        last_cct = used_cct;
        last_level = used_level;
        if (torch != 0) continue;
        uint64_t adjusted = 0;
        for (unsigned i = 0; i < 3; ++i) {
          adjusted |= uint64_t{rig::camera::AdjustedFlash(
                          reference, static_cast<uint16_t>(128 * (i + 1)), words.str)}
                      << (16 * i);
        }
        ASSERT_EQ(Step("FLadj", words.str), adjusted) << cct << " K, level " << level;
        float wp_level = 0.0f;
        float share = 0.0f;
        rig::camera::WhitePoint(reference, words.str, &wp_level, &share);
        ASSERT_EQ(Step("FLwp", words.str), std::bit_cast<uint32_t>(wp_level) |
                                               uint64_t{std::bit_cast<uint32_t>(share)} << 32);
      }
    }
  }
}

TEST_F(Lm3567Board, TheNtcAndIvfmOverridesTakeTheirThresholds) {
  Boot();
  struct Case {
    uint64_t ntc, ivfm, revision;
    uint8_t threshold, ivfm_register;
  };
  // NTC 5: 500 mV; 2: 250 mV; 1: refused, the platform's 450 mV. IVFM 0: 400 mV over the
  // revision's step (50 mV after 0x40, 100 mV up to it); 3: 2,650 mV; 3,000 mV as given;
  // 5,000 mV refused, the platform's 2,900 mV.
  for (const Case& c :
       {Case{5, 0, 0x41, 5, 0xA2}, Case{2, 0, 0x40, 0, 0x92}, Case{1, 3, 0x41, 4, 0x8E},
        Case{0, 3000, 0x41, 4, 0xAA}, Case{0, 5000, 0x41, 4, 0xA2}}) {
    ASSERT_EQ(Step("FLovrd67", c.ntc, c.ivfm, kFlashBus << 8 | c.revision), 0x3567u);
    chip.ClearWrites();
    ASSERT_EQ(Step("FLpref", 0x1111), 0u);
    EXPECT_EQ(chip.ValuesOf(0x0F), (Bytes{c.threshold})) << c.ntc;
    EXPECT_EQ(chip.ValuesOf(0x11), (Bytes{c.ivfm_register})) << c.ivfm;
  }
  EXPECT_NE(log().find("Error: Improper NTC Override value: 1\n"), std::string::npos);
  EXPECT_NE(log().find("Error: Improper IVFM Override value: 5000\n"), std::string::npos);
}

TEST_F(Lm3567Board, TheStrobePropertiesReachTheChipAndTheTemperatureIsReported) {
  Bind();
  // The NTC switched off and a 300 mV threshold, as the capture filter's properties store them.
  ASSERT_EQ(Step("FLprop", 0, 0), 0u);
  ASSERT_EQ(Step("FLprop", 1, 3), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("FLpref", 0x1111), 0u);
  EXPECT_EQ(chip.ValuesOf(0x0E), (Bytes{0x00}));
  EXPECT_EQ(chip.ValuesOf(0x0F), (Bytes{0x01})) << "(300 - 250) / 50";
  ASSERT_EQ(Step("FLstby", 1), 0u);
  ASSERT_EQ(Step("FLcct", 4500, 1), 0u);
  EXPECT_EQ(Step("FLest"), 4500u);
}

TEST_F(Lm3567Board, AVersionTwoCalibrationNeedsTheExactChecksum) {
  Bind();
  // Version 2: words 0x2800, 0x0C00, 0x1800, 0x2400, checksum their sum 0x7000.
  const uint64_t low = 0x1800'0C00'2800'0082;
  ASSERT_EQ(Step("FLcal", low, 0x7000'2400, 12), 0u);
  EXPECT_EQ(Step("FLcalv", 0) >> 32 & 0xFF, 1u);
  ASSERT_EQ(Step("FLcal", low, 0x7001'2400, 12), 0u);
  EXPECT_EQ(Step("FLcalv", 0) >> 32 & 0xFF, 0u) << "one off";
  ASSERT_EQ(Step("FLcal", low, 0x7000'2400, 11), 0u);
  EXPECT_EQ(Step("FLcalv", 0) >> 32 & 0xFF, 0u) << "no room for the checksum";
  EXPECT_FLOAT_EQ(std::bit_cast<float>(static_cast<uint32_t>(Step("FLcalv", 0))), 0.375f);
}

}  // namespace
