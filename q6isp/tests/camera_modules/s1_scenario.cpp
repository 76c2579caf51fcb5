// The IMX353 family on its boards: the IMX353 and IMX353T (board 224's general table, board
// 164), the IMX356 (board 224) and the IMX356A (board 172's tele camera), each on the IMX343
// family's chip model at 0x20. Expected values are the chip model's registers, transfers and
// frames, the camera power log, or closed forms worked out here from the mode records.
#include <algorithm>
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

/// SYNTHETIC: the old-layout module data of an IMX353 module: RE (module id 24), sensor code
/// 0x3531, focus words 200 and 0; byte 52 names the module revision of an IMX353 die.
std::vector<uint8_t> Imx353Module(uint8_t project) {
  std::vector<uint8_t> nvm(4096, 0);
  const uint8_t head[] = {0x01, 0x18, 0x00, 0x00, 0x35, 0x31, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  // The two values used here are logged by the IMX356 probe as revisions: 0x14 as 5 and 0x0C as 3.
  // They decide which driver keeps the chip.
  nvm[52] = project;
  nvm[64] = 0x00;
  // The focus word is stored high byte first: 0x00C8 is 200, which S1info 0 returns in its upper
  // half.
  nvm[65] = 0xC8;
  return nvm;
}

/// SYNTHETIC: the old-layout module data of an IMX356 module, sensor code 0x3560.
std::vector<uint8_t> Imx356Module() {
  std::vector<uint8_t> nvm(4096, 0);
  // Bytes 4 and 5 hold the sensor code, high byte first; the rest, including the project byte 52,
  // stays zero.
  const uint8_t head[] = {0x01, 0x18, 0x00, 0x00, 0x35, 0x60, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  return nvm;
}

// Joins consecutive registers with the lowest address as the high byte: 0x79 then 0x68 gives
// 0x7968. The result holds at most four bytes. It reads the model directly, so it adds no bus
// transfer to the logs being checked.
uint32_t Value(Imx343& chip, uint32_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[reg + i];
  return value;
}

// Shared fixture for the tests below, which call Place, then Boot, then S1probe and S1minfo before
// any mode is configured. Subclasses choose only the board number and the identity registers; the
// chip description is the same for all, including the IMX356.
class Imx353Family : public modules_test::ModuleScenario {
 protected:
  Imx353Family(uint32_t board_number, Imx343::Identity identity)
      : ModuleScenario(board_number), chip(board, identity, Imx343::kDescriptionImx353) {}

  /// On bus 0 at 0x20, always powered: the general table's probes switch no rails of their own.
  void Place(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    // Only the bus is kept from board 224's rear placement, also when the fixture runs board 164;
    // address and rails are replaced below.
    rig::SensorPlacement where = rig::Board224Rear(camera);
    where.address = Imx343::kAddressImx353;
    where.rails.clear();
    // Built here and not in the constructor because the OTP image and the placement must be
    // settled first.
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, where);
  }
  void Boot() {
    ModuleScenario::Boot();
    booted = true;
  }
  void TearDown() override {
    // The delete step goes through the booted image, so it runs before the base tears down and is
    // skipped if the test never booted. It also runs after a failed ASSERT, because googletest
    // still calls TearDown.
    if (booted) (void)Step("S1del");
    ModuleScenario::TearDown();
  }
  // Lets 2 ms of simulated time pass between a step and the look at the chip's registers.
  void Settle() { board.RunFor(2ms); }
  // Counts over the whole log of the test so far, not since the last step, so a repeated message
  // raises the expected count.
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  /// The registers written since the writes were cleared, in order, each once a byte.
  std::vector<uint32_t> Written() const {
    std::vector<uint32_t> out;
    // A burst appears as one entry per byte: a two-byte write at 0x0528 gives 0x0528, 0x0529.
    for (const auto& w : chip.writes()) out.push_back(w.address);
    return out;
  }
  bool WasWritten(uint32_t reg) const {
    const auto& w = chip.writes();
    return std::any_of(w.begin(), w.end(), [&](const auto& e) { return e.address == reg; });
  }
  /// The index of the last write to `reg`, or -1.
  long LastWrite(uint32_t reg) const {
    const auto& w = chip.writes();
    // The test-then-decrement form visits index 0 and stops without wrapping the unsigned counter.
    // For an empty list the loop does not run, and -1 sorts before every real index in the order
    // checks.
    for (size_t i = w.size(); i-- > 0;) {
      if (w[i].address == reg) return static_cast<long>(i);
    }
    return -1;
  }
  /// The spacing of the frames the chip starts over `span` of streaming.
  std::vector<double> FramePeriodsUs(std::chrono::milliseconds span) {
    // Frames before this call are excluded from both ends of a period. With 3 frames seen and 6 at
    // the end, the periods are 3 to 4 and 4 to 5, so time spent stopped or in another mode does
    // not leak in.
    const size_t seen = chip.frames().size();
    board.RunFor(span);
    std::vector<double> out;
    const auto& f = chip.frames();
    for (size_t i = seen + 1; i < f.size(); ++i) {
      out.push_back(rig::InSeconds(f[i].start - f[i - 1].start) * 1e6);
    }
    // Callers loop over the result, and a loop over an empty vector would check nothing; this
    // makes a chip that does not stream fail.
    EXPECT_GE(out.size(), 2u) << "frames over " << span.count() << " ms";
    return out;
  }
  /// Whether one transaction wrote exactly `bytes` (register address first).
  bool Burst(const std::vector<uint8_t>& bytes) const {
    for (const auto& t : chip.Transfers()) {
      // The whole transaction must match, so the same bytes at the start of a longer burst, or
      // split over two, do not count.
      if (t.written == bytes) return true;
    }
    return false;
  }

  // Declared before the placement, so the placement that was built on the chip is destroyed first.
  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

// S1probe returns the sensor's number in the upper half and its thumbnail divisors, one per byte,
// in the lower: 0x0808 is 8 x 8 and 0x100C is 16 x 12.
constexpr uint64_t kImx353 = uint64_t{0x353} << 16;
constexpr uint64_t kImx356 = uint64_t{0x356} << 16;

// IMX353 on board 224: generation 2, sub-version 3 (0x0002 = 0xC0).

class Imx353On224 : public Imx353Family {
 protected:
  Imx353On224()
      : Imx353Family(224, {.high = 0x03, .low = 0x53, .generation = 2, .revision2 = 0xC0}) {}
};

TEST_F(Imx353On224, AnImx353DieOfRevisionFiveIsRefusedByTheImx356AndTakenByTheImx353) {
  Place(Imx353Module(0x14));
  Boot();
  EXPECT_EQ(Step("S1probe", 0), kImx353 | 0x0808) << "the IMX353's thumbnail divisors 8 x 8";
  // The IMX356's own log line shows that it examined this die before the IMX353 was returned.
  EXPECT_EQ(LogCount("IMX356: CAMPROJ : 0x14 sensor rev 0x5\n"), 1u);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1info", 0), uint64_t{200} << 16 | 2047) << "focus words as stored";
  // 0xC0 >> 6 is 3.
  EXPECT_EQ(Step("S1info", 4), 3u) << "sub-version: bits 7-6 of 0x0002";
}

TEST_F(Imx353On224, ModeZeroSendsTheReY198ListsPatchAndLinkSettings) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Drops what probing and the module read wrote, so the order checks below see the mode's writes
  // alone.
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(LogCount("REY 198 ES2 Sensor C3531 Config FW Ver: 3.4.2, Cfg#: 0\n"), 1u);
  EXPECT_EQ(chip[0x0551], 2u);
  EXPECT_EQ(chip[0x0552], 2u);
  EXPECT_EQ(chip[0x0525], 1u);
  EXPECT_EQ(chip[0x0550], 1u);
  // In units of 100 kHz this is 3.108 GHz, the figure S1mipig 0 returns in the next test.
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7968u) << "31080: the first link word";
  EXPECT_EQ(chip[0x5204], 0u);
  EXPECT_FALSE(WasWritten(0x300F));
  EXPECT_EQ(LogCount("HsOutputVoltage Illegal voltage IMX353:sensorHsOutputVoltage: 0 mV\n"), 1u)
      << "the default table's record 1 holds 0 mV";
  // The RE patch: sixteen registers in their order, after 0x0551/0x0552 and before 0x0525.
  const std::vector<uint32_t> patch = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915, 0x44A2,
                                       0x48DB, 0x44A6, 0x4925, 0x492D, 0x44BA, 0x44C6,
                                       0x48EB, 0x44BE, 0x44CA, 0xD945};
  const std::vector<uint32_t> w = Written();
  // The search needs the sixteen addresses back to back, so a foreign write in between, a missing
  // register or a changed order fails it.
  const auto at = std::search(w.begin(), w.end(), patch.begin(), patch.end());
  ASSERT_NE(at, w.end());
  const long first = at - w.begin();
  EXPECT_GT(first, LastWrite(0x0552));
  EXPECT_LT(first, LastWrite(0x0525));
  // Mode 0 of table B: 4128 x 3198 lines at 792 MHz.
  ASSERT_EQ(Step("S1strm"), 0u);
  // 4128 x 3198 = 13,201,344 clocks; divided by 792 MHz that is 16,668.36 µs.
  for (const double us : FramePeriodsUs(100ms)) EXPECT_NEAR(us, 16668.36, 0.01);
}

TEST_F(Imx353On224, LinkFrequencyOverridesWhileStreamingAndTheLowPowerLinkOff) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  // 0x9000 is -28,672 as a signed 16-bit number and is refused with 1. 0xFFFF, used further down,
  // is also negative but is accepted as the code for switching the low-power link off.
  EXPECT_EQ(Step("S1mipi", 0x9000), 1u) << "a raw word negative as a signed 16-bit number";
  ASSERT_EQ(Step("S1strm"), 0u);
  Settle();
  chip.ClearWrites();
  EXPECT_EQ(Step("S1mipi", 2), 0u);
  Settle();
  EXPECT_EQ(LogCount("MipiFreqConfigSet: DEBUG Override: frequency (Hz): 6004000000\n"), 1u);
  // While streaming, the override sends the link word and the two link switches, and nothing else
  // of the mode.
  EXPECT_EQ(Written(), (std::vector<uint32_t>{0x0528, 0x0529, 0x0525, 0x0550}));
  // 0x7544 is 30020, so 3.002 GHz; the log line above gives twice that, 6.004 GHz.
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7544u);
  EXPECT_EQ(chip[0x0525], 1u);
  EXPECT_EQ(chip[0x0550], 1u);
  EXPECT_EQ(Step("S1mipig", 0), 3'108'000'000u);
  // Index 5 is outside the table and is logged as such, yet the override is still returned.
  EXPECT_EQ(Step("S1mipig", 5), 3'002'000'000u) << "the override, 30020 x 100 kHz";
  EXPECT_EQ(LogCount("MipiFreqGet: Invalid out of bound index 5\n"), 1u);
  ASSERT_EQ(Step("S1stop"), 0u);
  // Given with the stream stopped; the effect is checked after the next S1cfg, which now leaves
  // 0x0550 at 0.
  EXPECT_EQ(Step("S1mipi", 0xFFFF), 0u);
  EXPECT_EQ(LogCount("MipiFreqConfigSet: DEBUG Override: ALPM disable\n"), 1u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(chip[0x0525], 1u);
  EXPECT_EQ(chip[0x0550], 0u);
  EXPECT_TRUE(WasWritten(0x0550));
  // With the link on, the link word follows the patch and so comes after 0x0551. Here its last
  // write is earlier, so the later one was left out.
  EXPECT_LT(LastWrite(0x0528), LastWrite(0x0551)) << "only the common list's: the link is off";
  EXPECT_EQ(Step("S1lpdpg", 2), 6'004'000'000u) << "index 0xFFFF reads as -1: the table";
}

class Imx353RevisionThree : public Imx353Family {
 protected:
  Imx353RevisionThree()
      : Imx353Family(224, {.high = 0x03, .low = 0x53, .generation = 2, .revision2 = 0xC0}) {}
};

// The die has the same identity as in Imx353On224; only the module's project byte differs. 0x0C,
// logged as revision 3, makes the IMX356 keep the chip that it refuses with 0x14.
TEST_F(Imx353RevisionThree, TheImx356KeepsAnImx353DieOfItsOwnModules) {
  Place(Imx353Module(0x0C));
  Boot();
  EXPECT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  EXPECT_EQ(LogCount("IMX356: CAMPROJ : 0xc sensor rev 0x3\n"), 1u);
}

// IMX353T on board 164.

class Imx353TOn164 : public Imx353Family {
 protected:
  Imx353TOn164()
      : Imx353Family(164, {.high = 0x03, .low = 0x53, .generation = 2, .revision2 = 0xC0}) {}
};

TEST_F(Imx353TOn164, ModeFourAppendsItsLineLengthAndRunsAtItsSlowRate) {
  Place(Imx353Module(0x14));
  Boot();
  EXPECT_EQ(Step("S1probe", 0), kImx353 | 0x100C) << "the IMX353T's divisors 16 x 12";
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Clearing here makes the indices below positions within mode 4's own writes.
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 4), 0u);
  Settle();
  const long lineHigh = LastWrite(0x015A);
  EXPECT_EQ(chip[0x015A], 0x51u);
  EXPECT_EQ(chip[0x015B], 0x00u);
  EXPECT_EQ(chip[0x0511], 0x81u);
  // The three registers must be the last writes of their kind in direct succession: 0x015A,
  // 0x015B, 0x0511.
  EXPECT_EQ(LastWrite(0x015B), lineHigh + 1);
  EXPECT_EQ(LastWrite(0x0511), lineHigh + 2);
  EXPECT_GT(lineHigh, LastWrite(0x5204)) << "after the set-up's own writes";
  ASSERT_EQ(Step("S1strm"), 0u);
  // 10368 x 2544 lines at 792 MHz.
  for (const double us : FramePeriodsUs(150ms)) EXPECT_NEAR(us, 33303.27, 0.01);
}

TEST_F(Imx353On224, TheImx353TNeverTakesAChipOffItsPlatform) {
  Place(Imx353Module(0x14));
  Boot();
  // The die and module would suit either driver; the low half tells them apart, since the IMX353T
  // would report 0x100C.
  EXPECT_EQ(Step("S1probe", 0), kImx353 | 0x0808) << "the IMX353, not the IMX353T";
}

// IMX356 on board 224: identity 03 56, generation 1 (taken as 2), fab N.

class Imx356On224 : public Imx353Family {
 protected:
  Imx356On224()
      : Imx353Family(224, {.high = 0x03, .low = 0x56, .generation = 1, .revision2 = 0x00}) {}
};

TEST_F(Imx356On224, ModeSevenIsTheSifrModeWithItsWindowAndQuietTime) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1info", 5), 2u) << "generation 1 counts as 2";
  chip.ClearWrites();
  chip.ClearTransfers();
  ASSERT_EQ(Step("S1cfg", 7), 0u);
  Settle();
  EXPECT_EQ(LogCount("REPN 198 Sensor C3560 Config FW Ver: 4.2.7, Cfg#: 7\n"), 1u);
  EXPECT_EQ(LogCount("InputClockFreqSet IMX356: running at 12mHz\n"), 1u);
  // The high byte is 12, in line with the 12 MHz of the log line above.
  EXPECT_EQ(Value(chip, 0x0124, 2), 0x0C00u);
  EXPECT_EQ(chip[0x0304], 1u);
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7968u);
  // Mode 7 (4224 x 4768, SIFR, y 320, lines aligned to 16): 2384 lines from 320 to 2703.
  EXPECT_EQ(Value(chip, 0x0176, 2), 0u);
  EXPECT_EQ(Value(chip, 0x017A, 2), 2384u);
  EXPECT_TRUE(Burst({0x01, 0x60, 0x01, 0x40, 0x0A, 0x8F, 0x01, 0x40, 0x0A, 0x8F}));
  // 2496 x 8.8 / 792 is 27.73, rounded up to 28.
  EXPECT_EQ(chip[0x0347], 28u) << "ceil(2496 x 8.8 MHz / 792 MHz)";
  // d = 2383, SIFR frame length 2644: Q0 = 2383 + 89, Q2 = 2383 + 2644 + 121, Q3 = 2644 - 128.
  chip.ClearWrites();
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  // d is last line minus first, 2703 - 320 = 2383, one less than the 2384 lines read out.
  EXPECT_EQ(Value(chip, 0x0369, 3), 2472u);
  EXPECT_EQ(Value(chip, 0x036D, 3), 4u);
  EXPECT_EQ(Value(chip, 0x0371, 3), 5148u);
  EXPECT_EQ(Value(chip, 0x0375, 3), 2516u);
  chip.ClearWrites();
  // The values are sent once after a change; a second call must leave the bus quiet.
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  EXPECT_TRUE(chip.writes().empty()) << "nothing pending";
  // Table B's mode 7: 2496 x 5288 lines at 792 MHz.
  ASSERT_EQ(Step("S1strm"), 0u);
  // 2496 x 5288 = 13,198,848 clocks at 792 MHz give 16,665.21 µs.
  for (const double us : FramePeriodsUs(100ms)) EXPECT_NEAR(us, 16665.21, 0.01);
}

TEST_F(Imx356On224, AManualWindowIsAlignedToSixteenLinesAndSentOnlyWhenItMoves) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 7), 0u);
  // Sends the mode's pending quiet-time values now, so that they cannot show up among the writes
  // checked below.
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  chip.ClearWrites();
  // The first line is rounded down to a multiple of 16 and the last up to one below a multiple:
  // 321 becomes 320, and 2700 becomes 2703.
  ASSERT_EQ(Step("S1rdout", 321, 2700, 0), 0u);
  Settle();
  EXPECT_TRUE(chip.writes().empty()) << "321-2700 is 320-2703 already";
  chip.ClearTransfers();
  // 500 becomes 496, while 1999 already ends a group of 16 because 2000 is 125 x 16.
  ASSERT_EQ(Step("S1rdout", 500, 1999, 0), 0u);
  Settle();
  EXPECT_EQ(Value(chip, 0x017A, 2), 1504u) << "496 to 1999";
  // Only the second window pair, at 0x0164, is rewritten: 0x01F0 is 496 and 0x07CF is 1999. Mode
  // set-up sent both pairs in one burst.
  EXPECT_TRUE(Burst({0x01, 0x64, 0x01, 0xF0, 0x07, 0xCF}));
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  // The moved window makes the quiet time pending again, now with d = 1999 - 496 = 1503.
  EXPECT_EQ(Value(chip, 0x0369, 3), 1592u) << "1503 + 89";
  EXPECT_EQ(Value(chip, 0x0371, 3), 4268u) << "1503 + 2644 + 121";
}

TEST_F(Imx356On224, TheTemperatureAndTheLowPowerLinkOff) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 7), 0u);
  ASSERT_EQ(Step("S1strm"), 0u);
  Settle();
  chip[0x0129] = 100;
  chip.ClearWrites();
  // The step returns millionths of a degree in an unsigned word; the signed cast keeps readings
  // below zero meaningful.
  const auto micro = static_cast<int64_t>(Step("S1temp"));
  EXPECT_NEAR(static_cast<double>(micro) / 1e6, 100.0F * 105.0F / 254.0F - 10.0F, 2e-6);
  // 100 x 105 / 254 is 41.338581, less 10. The literal backs up the formula above, and the
  // tolerance allows for float rounding and the cut to whole millionths.
  EXPECT_NEAR(static_cast<double>(micro) / 1e6, 31.338581, 2e-6);
  EXPECT_EQ(Written(), (std::vector<uint32_t>{0x0128})) << "streaming: the read, then the latch";
  EXPECT_EQ(chip[0x0128], 1u);
  ASSERT_EQ(Step("S1stop"), 0u);
  EXPECT_EQ(Step("S1mipi", 0xFFFF), 0u);
  // The IMX353 test makes the same request and gets its table value, 6.004 GHz, because there
  // 0xFFFF counts as -1. The two drivers differ here, so a shared implementation would break one
  // of the tests.
  EXPECT_EQ(Step("S1lpdpg", 2), 0u) << "0xFFFF read unsigned: the override, 0";
}

}  // namespace
