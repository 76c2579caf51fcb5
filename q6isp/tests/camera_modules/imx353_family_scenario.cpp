// The IMX353 family on its boards: the IMX353 and IMX353T (board 224's general table, board
// 164), the IMX356 (board 224) and the IMX356A (board 172's tele camera), each on the IMX343
// family's chip model at 0x20. Expected values are the chip model's registers, transfers and
// frames, the camera power log, or closed forms worked out here from the mode records.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "q6isp/tests/camera_modules/imx353_family_images.h"
#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx343;
using namespace std::chrono_literals;

using imx353_images::Imx353Module;
using imx353_images::Imx356Module;

// Builds a big-endian number from consecutive one-byte registers, the lowest address as the top
// byte: 0x79 at 0x0528 and 0x68 at 0x0529 give 0x7968. It indexes the model directly, so it adds
// no transfer to the chip's logs. Past four bytes the first ones would be shifted out.
uint32_t Value(Imx343& chip, uint32_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[reg + i];
  return value;
}

// Common ground of the tests below. A derived fixture fixes the board number and the die's
// identity, the test places a module image with Place or PlaceTele, then boots, and from there
// drives the drivers through named steps and checks the chip model, the log and the power log.
class Imx353Family : public modules_test::ModuleScenario {
 protected:
  Imx353Family(uint32_t board_number, Imx343::Identity identity)
      : ModuleScenario(board_number), chip(board, identity, Imx343::kDescriptionImx353) {}

  /// On bus 0 at 0x20, always powered: the general table's probes switch no rails of their own.
  void Place(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    // Starts from board 224's rear placement and changes just the address and the rails, so the
    // fixtures for boards 161 and 164 get the same bus, link and lanes as board 224.
    rig::SensorPlacement where = rig::Board224Rear(camera);
    where.address = Imx343::kAddressImx353;
    where.rails.clear();
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, where);
  }
  /// Board 172's tele camera: bus 8 (the rig's master 2) at 0x20 behind channel 0's clock and
  /// enable, LPDP links 10, 9 and 11 of receiver 1, SIF 1.
  void PlaceTele(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    const rig::SensorPlacement where{
        .bus = 2,
        .address = Imx343::kAddressImx353,
        .rails = {camera.rails().channel0_clock, camera.rails().channel0_enable},
        .link = {rig::camera::sensors::LinkKind::kLpdp, 1},
        .sif = 1,
        .lanes = {10, 9, 11}};
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, where);
  }
  // Sets booted after the base's Boot has returned, which is what lets TearDown send a step.
  void Boot() {
    ModuleScenario::Boot();
    booted = true;
  }
  /// When the camera power log first shows `text` (after `from`), or never.
  rig::Time RailSwitch(std::string_view text, rig::Time from = rig::Time::zero()) {
    // The text must match the whole log entry, and the first match in log order wins. Time::max()
    // stands for "never", so a test can assert that a switch did not happen, and has to rule it
    // out before it subtracts times.
    for (const auto& e : camera.power().log()) {
      if (e.text == text && e.at >= from) return e.at;
    }
    return rig::Time::max();
  }
  // The step goes out before the base's tear-down, while the scenario still runs. A test that
  // ended before Boot has nothing to send it to, hence the flag.
  void TearDown() override {
    if (booted) (void)Step("S1del");
    ModuleScenario::TearDown();
  }
  // Tests call this between a step and their checks on the chip, so that what the step set going
  // has reached the model's registers and write list by then.
  void Settle() { board.RunFor(2ms); }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    // Counts over the whole of log(), not from the latest step, so a repeated action adds to
    // earlier matches. Callers mostly close the text with its newline: "Line:96\n" cannot match a
    // line that ends in 960.
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  /// The registers written since the writes were cleared, in order, each once a byte.
  std::vector<uint32_t> Written() const {
    std::vector<uint32_t> out;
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
    // The index counts down through i-- > 0 because size_t cannot go below zero; an empty list
    // skips the loop. As -1 is below each real index, an EXPECT_LT with a register that was never
    // written on its right-hand side fails.
    for (size_t i = w.size(); i-- > 0;) {
      if (w[i].address == reg) return static_cast<long>(i);
    }
    return -1;
  }
  /// The spacing of the frames the chip starts over `span` of streaming.
  std::vector<double> FramePeriodsUs(std::chrono::milliseconds span) {
    // Frames from before the span are left out. The loop starts one past the first new frame,
    // which serves as the start of the first spacing, so both ends of each period lie inside the
    // span.
    const size_t seen = chip.frames().size();
    board.RunFor(span);
    std::vector<double> out;
    const auto& f = chip.frames();
    for (size_t i = seen + 1; i < f.size(); ++i) {
      out.push_back(rig::InSeconds(f[i].start - f[i - 1].start) * 1e6);
    }
    // Callers loop over the result, and a loop over an empty vector would check nothing. Two
    // periods take three frames: 150 ms at 33.3 ms a frame gives about four.
    EXPECT_GE(out.size(), 2u) << "frames over " << span.count() << " ms";
    return out;
  }
  /// Whether one transaction wrote exactly `bytes` (register address first).
  bool Burst(const std::vector<uint8_t>& bytes) const {
    for (const auto& t : chip.Transfers()) {
      // The whole written part has to be equal, address bytes included, so the same bytes split
      // over two transactions or sent inside a longer one do not count.
      if (t.written == bytes) return true;
    }
    return false;
  }

  // Declared before placed, so it is constructed first and destroyed last: the placement is built
  // on this chip and must go before it.
  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

// The probe step answers with the driver's id in the upper half and its thumbnail divisors in the
// lower, x << 8 | y. 0x353 << 16 | 0x100C is thus an IMX353 driver with divisors 16 x 12.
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
  // Byte 52 is 0x14, binary 10100, whose bits 4-2 are 5. The line comes from the IMX356's look at
  // the chip, so it shows that this driver was tried and declined before the IMX353 took it.
  EXPECT_EQ(LogCount("IMX356: CAMPROJ : 0x14 sensor rev 0x5\n"), 1u);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1info", 0), uint64_t{200} << 16 | 2047) << "focus words as stored";
  EXPECT_EQ(Step("S1info", 4), 3u) << "sub-version: bits 7-6 of 0x0002";
  EXPECT_EQ(Step("S1infrec"),
            uint64_t{0x20} << 48 | uint64_t{9} << 32 | uint64_t{0x0178} << 16 | 0x0100);
}

TEST_F(Imx353On224, ModeZeroSendsTheReY198ListsPatchAndLinkSettings) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(LogCount("REY 198 ES2 Sensor C3531 Config FW Ver: 3.4.2, Cfg#: 0\n"), 1u);
  EXPECT_EQ(chip[0x0551], 2u);
  EXPECT_EQ(chip[0x0552], 2u);
  EXPECT_EQ(chip[0x0525], 1u);
  EXPECT_EQ(chip[0x0550], 1u);
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7968u) << "31080: the first link word";
  EXPECT_EQ(chip[0x5204], 0u);
  EXPECT_FALSE(WasWritten(0x300F));
  EXPECT_EQ(LogCount("HsOutputVoltage Illegal voltage IMX353:sensorHsOutputVoltage: 0 mV\n"), 1u)
      << "the default table's record 1 holds 0 mV";
  // The RE patch: sixteen registers in their order, after 0x0551/0x0552 and before 0x0525.
  const std::vector<uint32_t> patch = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915, 0x44A2,
                                       0x48DB, 0x44A6, 0x4925, 0x492D, 0x44BA, 0x44C6,
                                       0x48EB, 0x44BE, 0x44CA, 0xD945};
  // The search wants the patch as one unbroken run, so a foreign write in the middle fails the
  // test as surely as a wrong order does.
  const std::vector<uint32_t> w = Written();
  const auto at = std::search(w.begin(), w.end(), patch.begin(), patch.end());
  ASSERT_NE(at, w.end());
  const long first = at - w.begin();
  EXPECT_GT(first, LastWrite(0x0552));
  EXPECT_LT(first, LastWrite(0x0525));
  // Mode 0 of table B: 4128 x 3198 lines at 792 MHz.
  ASSERT_EQ(Step("S1strm"), 0u);
  // 4128 x 3198 is 13,201,344 clocks, and at 792 MHz that is 16,668.36 µs. The spacing is taken
  // from the model's frames, so it depends on the registers that the set-up really left in the
  // chip.
  for (const double us : FramePeriodsUs(100ms)) EXPECT_NEAR(us, 16668.36, 0.01);
}

TEST_F(Imx353On224, LinkFrequencyOverridesWhileStreamingAndTheLowPowerLinkOff) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  // 0x9000 is 36864 unsigned but -28672 as a signed 16-bit number, so this driver refuses it. The
  // IMX356 reads the same word unsigned and takes it.
  EXPECT_EQ(Step("S1mipi", 0x9000), 1u) << "a raw word negative as a signed 16-bit number";
  ASSERT_EQ(Step("S1strm"), 0u);
  Settle();
  chip.ClearWrites();
  EXPECT_EQ(Step("S1mipi", 2), 0u);
  Settle();
  EXPECT_EQ(LogCount("MipiFreqConfigSet: DEBUG Override: frequency (Hz): 6004000000\n"), 1u);
  // The write list was cleared after streaming began, so these four are all that the override
  // sends: the two bytes of the link word, then 0x0525 and 0x0550.
  EXPECT_EQ(Written(), (std::vector<uint32_t>{0x0528, 0x0529, 0x0525, 0x0550}));
  // 0x7544 is 30020. Times 200 kHz it is the 6,004,000,000 Hz that the log line names, and times
  // 100 kHz the 3,002,000,000 that the frequency getter returns below.
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7544u);
  EXPECT_EQ(chip[0x0525], 1u);
  EXPECT_EQ(chip[0x0550], 1u);
  // An index within the table still reads the table while an override is active: 0x7968 is 31080,
  // and 31080 x 100 kHz is 3.108 GHz.
  EXPECT_EQ(Step("S1mipig", 0), 3'108'000'000u);
  EXPECT_EQ(Step("S1mipig", 5), 3'002'000'000u) << "the override, 30020 x 100 kHz";
  EXPECT_EQ(LogCount("MipiFreqGet: Invalid out of bound index 5\n"), 1u);
  ASSERT_EQ(Step("S1stop"), 0u);
  EXPECT_EQ(Step("S1mipi", 0xFFFF), 0u);
  EXPECT_EQ(LogCount("MipiFreqConfigSet: DEBUG Override: ALPM disable\n"), 1u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(chip[0x0525], 1u);
  EXPECT_EQ(chip[0x0550], 0u);
  EXPECT_TRUE(WasWritten(0x0550));
  // The common list writes 0x0528 before the set-up reaches 0x0551. With the link on, the set-up
  // would write it again later, so a last write ahead of 0x0551 shows that this second write was
  // left out.
  EXPECT_LT(LastWrite(0x0528), LastWrite(0x0551)) << "only the common list's: the link is off";
  EXPECT_EQ(Step("S1lpdpg", 2), 6'004'000'000u) << "index 0xFFFF reads as -1: the table";
}

TEST_F(Imx353On224, ModeNineIsTheDoubleHeightSifrMode) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Packed as columns << 32 | lines. The double-height mode reports one of its two halves, 6048 /
  // 2 = 3024 lines, and so comes out equal to mode 0.
  EXPECT_EQ(Step("S1region", 9), uint64_t{4224} << 32 | 3024) << "half of 6048 at 0, 0";
  EXPECT_EQ(Step("S1region", 0), uint64_t{4224} << 32 | 3024);
  EXPECT_EQ(Step("S1pdaf", 9), 3024u) << "above the descriptor's 3024 lines: halved";
  EXPECT_EQ(Step("S1pdaf", 0), 3024u);
  // Thumbnails of the record unhalved, 8 x 8; the non-image data two bytes a thumbnail pixel.
  EXPECT_EQ(Step("S1thumb", 9), uint64_t{528} << 32 | 756);
  // The unhalved record divided by 8 both ways gives 4224 / 8 = 528 by 6048 / 8 = 756 thumbnail
  // pixels, and two bytes each make 798,336.
  EXPECT_EQ(Step("S1thumb", 9, 1), 528u * 756u * 2u);
  EXPECT_EQ(Step("S1thumb", 0, 1), 0u) << "no non-image data outside SIFR";
}

TEST_F(Imx353On224, RawLinkWordsAboveFourThousandNinetySixAreTaken) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // The boundary from both sides: 4096 is refused, and 4097 is the first value taken as a raw link
  // word.
  EXPECT_EQ(Step("S1mipi", 4096), 1u);
  EXPECT_EQ(Step("S1mipi", 4097), 0u);
  // 4097 x 100 kHz is 409.7 MHz. The LPDP getter below scales the same word by 200 kHz, which
  // gives 819.4 MHz.
  EXPECT_EQ(Step("S1mipig", 1), 409'700'000u) << "a raw index reads the override";
  EXPECT_EQ(Step("S1lpdpg", 7), 819'400'000u);
  // With a raw word in force, even index 7 draws no complaint, whereas the override by table index
  // in the previous link test logs one for index 5.
  EXPECT_EQ(LogCount("Invalid out of bound index"), 0u);
}

TEST_F(Imx353On224, OutputLevelsInStepsOfTwentyFiveAndTheSecondRecordsDefault) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1hslvl", 425), 425u);
  // The upper half is the status and the lower half the level that holds afterwards, so a refusal
  // reads as 1 << 16 with 425 mV beside it.
  EXPECT_EQ(Step("S1hslvl", 430), uint64_t{1} << 16 | 425) << "not a step of 25 mV";
  EXPECT_EQ(LogCount("Capture0Sensor ERROR: LPDP Illegal Set Output Level: 430 mV\n"), 1u);
  EXPECT_EQ(Step("S1hslvl", 0xFFFF), 0u) << "record 1 of the default table: 0 mV";
  EXPECT_EQ(LogCount("LPDP output level == 0xFFFF: using default: 0 mV.\n"), 1u);
}

// The die is the same as in Imx353On224. What changes the outcome is the module's byte 52: 0x0C
// has 3 in bits 4-2, and with that revision the IMX356 driver keeps the chip.
class Imx353RevisionThree : public Imx353Family {
 protected:
  Imx353RevisionThree()
      : Imx353Family(224, {.high = 0x03, .low = 0x53, .generation = 2, .revision2 = 0xC0}) {}
};

TEST_F(Imx353RevisionThree, TheImx356KeepsAnImx353DieOfItsOwnModules) {
  Place(Imx353Module(0x0C));
  Boot();
  EXPECT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  EXPECT_EQ(LogCount("IMX356: CAMPROJ : 0xc sensor rev 0x3\n"), 1u);
}

TEST_F(Imx353On224, TheSifrModeSendsTheQuietTimesAsLastComputedAndItsOwnSifrPair) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 9), 0u);
  ASSERT_EQ(Step("S1strm"), 0u);
  Settle();
  chip.ClearWrites();
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  // No IMX353 path computes Q0 and Q1: they go out as 0. Mode 9's SIFR frame length is 3198
  // (half of 6396): Q2 = 0 + 3198 + 121 down to even, Q3 = 3198 - 128.
  EXPECT_EQ(Written().size(), 12u);
  // The four quiet times are 24-bit values in registers four apart, 0x0369 to 0x0375, and three
  // bytes each make the twelve writes counted above.
  EXPECT_EQ(Value(chip, 0x0369, 3), 0u);
  EXPECT_EQ(Value(chip, 0x036D, 3), 0u);
  // 3198 + 121 is 3319, which is odd and so goes down to 3318.
  EXPECT_EQ(Value(chip, 0x0371, 3), 3318u);
  EXPECT_EQ(Value(chip, 0x0375, 3), 3070u);
}

// The same die id as Imx353On224 but first-generation silicon, which selects the ES1 lists. Those
// are shorter, so a mode number that the second generation knows can lie past their end.
class Imx353Generation1 : public Imx353Family {
 protected:
  Imx353Generation1()
      : Imx353Family(224, {.high = 0x03, .low = 0x53, .generation = 1, .revision2 = 0x00}) {}
};

TEST_F(Imx353Generation1, AModePastTheReListSendsNoModeListAndTheRestRuns) {
  Place(Imx353Module(0x14));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  chip.ClearWrites();
  // The step reports success even though the mode has no list. The log line and the missing
  // line-length write below are what tell the two cases apart.
  ASSERT_EQ(Step("S1cfg", 9), 0u);
  Settle();
  EXPECT_EQ(LogCount("RE ES1 Sensor C3531 Config FW Ver: 0.9.9, Cfg#: 9\n"), 1u);
  EXPECT_EQ(LogCount("no register list for mode 9"), 1u) << "nine entries: modes 0-7, common";
  EXPECT_FALSE(WasWritten(0x015A)) << "no mode list: only mode lists set the line length";
  EXPECT_TRUE(WasWritten(0x0551));
  EXPECT_TRUE(WasWritten(0x5204));
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7968u);
}

/// A YB module (id 26) of an early build (sensor code 0x3531: high byte above 47).
class Imx353YbModule : public Imx353Family {
 protected:
  Imx353YbModule()
      : Imx353Family(224, {.high = 0x03, .low = 0x53, .generation = 2, .revision2 = 0xC0}) {}
  // Takes the common IMX353 image and changes the module id at byte 1 from 24 (RE) to 26 (YB). The
  // sensor code stays 0x3531, and that makes it an early build.
  static std::vector<uint8_t> Module() {
    std::vector<uint8_t> nvm = Imx353Module(0x14);
    nvm[1] = 26;
    return nvm;
  }
  size_t AccessSequences() const {
    size_t n = 0;
    // Counts the writes of 0x5A to 0x3000 as a marker of each access sequence. The comparison is a
    // bool that adds 0 or 1. The count starts at the last ClearWrites.
    for (const auto& w : chip.writes()) n += w.address == 0x3000 && w.value == 0x5A;
    return n;
  }
};

TEST_F(Imx353YbModule, ModeNineReSendsTheCommonListAndAnEarlyBuildGetsNoPatch) {
  Place(Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 9), 0u);
  Settle();
  EXPECT_EQ(LogCount("YBY ES2 Sensor C3531 Config FW Ver: 2.7.2, Cfg#: 9\n"), 1u);
  EXPECT_EQ(AccessSequences(), 3u) << "the reset's, the common list's, and entry 9: the common";
  EXPECT_FALSE(WasWritten(0x4905)) << "no patch for an early build";
  // The register takes the low byte of the level: 0x210 & 0xFF is 0x10.
  EXPECT_EQ(chip[0x0551], 0x10u) << "the YB level 0x210";
}

/// Board 161's YB PRQ module: a Y chip, module id 26, sub-type 15, byte 61 = 1, byte 32 = 3.
class Imx353On161 : public Imx353Family {
 protected:
  Imx353On161()
      : Imx353Family(161, {.high = 0x03, .low = 0x53, .generation = 2, .revision2 = 0xC0}) {}
  // Byte 61 is the one thing that differs between the two tests on this board. With 1 the PSRR PRQ
  // lists are chosen, version 3.2.0; with 0 the module falls back to the plain YB lists, version
  // 2.7.2.
  static std::vector<uint8_t> Module(uint8_t byte61) {
    std::vector<uint8_t> nvm = Imx353Module(0x14);
    nvm[1] = 26;
    nvm[2] = 15;
    nvm[32] = 3;
    nvm[61] = byte61;
    return nvm;
  }
};

TEST_F(Imx353On161, AYbPrqModuleTakesThePsrrPatch) {
  Place(Module(1));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(LogCount("YBY ES2 Sensor PSRR PRQ C3531 Config FW Ver: 3.2.0, Cfg#: 0\n"), 1u);
  const std::vector<uint32_t> patch = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915,
                                       0x44A2, 0x48DB, 0x44A6, 0x4925, 0x492D,
                                       0x44BA, 0x44C6, 0x48EB, 0x44BE, 0x44CA};
  const std::vector<uint32_t> w = Written();
  EXPECT_NE(std::search(w.begin(), w.end(), patch.begin(), patch.end()), w.end());
  EXPECT_FALSE(WasWritten(0xD945)) << "the YB patches stop at 0x44CA";
}

TEST_F(Imx353On161, WithoutItsMarkTheEarlyBuildRuleHolds) {
  Place(Module(0));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  // Only the log is looked at here, so the test needs neither ClearWrites nor Settle.
  EXPECT_EQ(LogCount("YBY ES2 Sensor C3531 Config FW Ver: 2.7.2, Cfg#: 0\n"), 1u);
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
  // The die and module are those of the board 224 tests; the divisors in the low half, 0x10 and
  // 0x0C, show that another driver took the chip.
  EXPECT_EQ(Step("S1probe", 0), kImx353 | 0x100C) << "the IMX353T's divisors 16 x 12";
  ASSERT_EQ(Step("S1minfo"), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 4), 0u);
  Settle();
  // The line length's high byte marks the place of the appended writes: the low byte and 0x0511
  // must follow at the next two indices, with nothing in between. The value 0x5100 is 20736, twice
  // the 10368 clocks a line used for the frame period below.
  const long lineHigh = LastWrite(0x015A);
  EXPECT_EQ(chip[0x015A], 0x51u);
  EXPECT_EQ(chip[0x015B], 0x00u);
  EXPECT_EQ(chip[0x0511], 0x81u);
  EXPECT_EQ(LastWrite(0x015B), lineHigh + 1);
  EXPECT_EQ(LastWrite(0x0511), lineHigh + 2);
  EXPECT_GT(lineHigh, LastWrite(0x5204)) << "after the set-up's own writes";
  ASSERT_EQ(Step("S1strm"), 0u);
  // 10368 x 2544 lines at 792 MHz.
  for (const double us : FramePeriodsUs(150ms)) EXPECT_NEAR(us, 33303.27, 0.01);
}

TEST_F(Imx353TOn164, TheBlockLayoutTakesTheProcessAndTheDefectsOfItsProject) {
  Place(imx353_images::Imx353BlockModule(24));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x100C);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(LogCount("IMX353:colorFilterType = 0 process = 3\n"), 1u);
  EXPECT_EQ(LogCount("SENSOR_REV: sensorFabID: 0x3, num: 0x"), 10u) << "the RE lists' snapshot";
  EXPECT_EQ(Step("S1info", 2), 3u);
  // Project 24 loads the list: (200, 100) less the margins 8 and 12.
  ASSERT_EQ(Step("S1deflst"), 1u);
  // Argument 1 + i reads entry i as column << 16 | row: 200 - 8 = 192 and 100 - 12 = 88. Without
  // an argument the step gives the count.
  EXPECT_EQ(Step("S1deflst", 1), uint64_t{192} << 16 | 88);
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  EXPECT_EQ(LogCount("REY 198 ES2 Sensor C3532 Config FW Ver: 3.4.2, Cfg#: 0\n"), 1u)
      << "the sensor code at 37 in the block layout";
}

// The image is the one from the test before except for the project byte. The pixel is still in its
// defect stream, so a count of 0 means the stream was passed over and not that it was empty.
TEST_F(Imx353TOn164, AnotherProjectLoadsNoDefects) {
  Place(imx353_images::Imx353BlockModule(30));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x100C);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1deflst"), 0u);
}

// The register snapshot at ModuleInfoGet takes the family InitSettingsSet will take, which the
// block layout names at byte 34; only the RE lists of the second silicon print a line a mode
// (an RE block module prints ten: TheBlockLayoutTakesTheProcessAndTheDefectsOfItsProject).
TEST_F(Imx353On224, TheSnapshotOfAYbBlockModuleTakesTheYbLists) {
  // Overwrites the RE module id that the builder put at byte 34, and leaves the rest of the block
  // layout alone, so the family is the single difference from the RE block module.
  std::vector<uint8_t> nvm = imx353_images::Imx353BlockModule(24);
  nvm[34] = 26;  // YB.
  Place(std::move(nvm));
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx353 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(LogCount("SENSOR_REV: "), 0u) << "no RE list was searched";
}

TEST_F(Imx353On224, TheImx353TNeverTakesAChipOffItsPlatform) {
  Place(Imx353Module(0x14));
  Boot();
  // Both drivers answer with the same id, so the low half decides: 8 x 8 is the IMX353, while the
  // IMX353T would give 16 x 12.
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
  EXPECT_EQ(LogCount("CAMPROJ"), 0u) << "an IMX356 die is taken without its module revision";
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1info", 5), 2u) << "generation 1 counts as 2";
  EXPECT_EQ(Step("S1info", 6), 1u) << "the revision word: 0x0002 << 8 | the raw generation";
  EXPECT_EQ(LogCount("356: IMX356 ModuleInfoGet sensorFabID: 0x0  Line: 936\n"), 1u);
  EXPECT_EQ(LogCount("IMX356:colorFilterType = 0 process = 5\n"), 1u);
  // Both records are cleared because the checks below use both: the quiet-time part looks at
  // writes one byte at a time, and Burst looks at whole transactions.
  chip.ClearWrites();
  chip.ClearTransfers();
  ASSERT_EQ(Step("S1cfg", 7), 0u);
  Settle();
  EXPECT_EQ(LogCount("REPN 198 Sensor C3560 Config FW Ver: 4.2.7, Cfg#: 7\n"), 1u);
  EXPECT_EQ(LogCount("InputClockFreqSet IMX356: running at 12mHz\n"), 1u);
  // The input clock in MHz with eight fraction bits: 12 x 256 is 0x0C00. The IMX356A runs at 24
  // MHz and so writes 0x1800.
  EXPECT_EQ(Value(chip, 0x0124, 2), 0x0C00u);
  EXPECT_EQ(chip[0x0304], 1u);
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7968u);
  // Mode 7 (4224 x 4768, SIFR, y 320, lines aligned to 16): 2384 lines from 320 to 2703.
  EXPECT_EQ(Value(chip, 0x0176, 2), 0u);
  // Both ends of the window count: 2703 - 320 + 1 is 2384. The burst below carries the same window
  // twice, 0x0140 being 320 and 0x0A8F being 2703.
  EXPECT_EQ(Value(chip, 0x017A, 2), 2384u);
  EXPECT_TRUE(Burst({0x01, 0x60, 0x01, 0x40, 0x0A, 0x8F, 0x01, 0x40, 0x0A, 0x8F}));
  // 2496 x 8.8 / 792 is 27.73, which is rounded up.
  EXPECT_EQ(chip[0x0347], 28u) << "ceil(2496 x 8.8 MHz / 792 MHz)";
  // d = 2383, SIFR frame length 2644: Q0 = 2383 + 89, Q2 = 2383 + 2644 + 121, Q3 = 2644 - 128.
  chip.ClearWrites();
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  EXPECT_EQ(Value(chip, 0x0369, 3), 2472u);
  EXPECT_EQ(Value(chip, 0x036D, 3), 4u);
  // 2383 + 2644 + 121 is 5148, already even, so nothing is rounded off. The 2644 is half of the
  // 5288 lines that the frame period at the end of this test uses.
  EXPECT_EQ(Value(chip, 0x0371, 3), 5148u);
  EXPECT_EQ(Value(chip, 0x0375, 3), 2516u);
  chip.ClearWrites();
  // The first call used up the pending quiet times, so a second one with no change of mode or
  // window in between must leave the bus quiet.
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  EXPECT_TRUE(chip.writes().empty()) << "nothing pending";
  // Table B's mode 7: 2496 x 5288 lines at 792 MHz.
  ASSERT_EQ(Step("S1strm"), 0u);
  for (const double us : FramePeriodsUs(100ms)) EXPECT_NEAR(us, 16665.21, 0.01);
}

TEST_F(Imx356On224, AManualWindowIsAlignedToSixteenLinesAndSentOnlyWhenItMoves) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 7), 0u);
  // Sends the quiet times that the mode set-up left pending, so that the writes seen further down
  // come from the manual window alone.
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  chip.ClearWrites();
  // The start goes down to a multiple of 16 and the end up to the last line of its group of 16:
  // 321 becomes 320 and 2700 becomes 2703, which is mode 7's own window.
  ASSERT_EQ(Step("S1rdout", 321, 2700, 0), 0u);
  Settle();
  EXPECT_TRUE(chip.writes().empty()) << "321-2700 is 320-2703 already";
  chip.ClearTransfers();
  ASSERT_EQ(Step("S1rdout", 500, 1999, 0), 0u);
  Settle();
  // 500 goes down to 496, and 1999 already ends a group of 16 (125 x 16 - 1), so the window holds
  // 1999 - 496 + 1 = 1504 lines.
  EXPECT_EQ(Value(chip, 0x017A, 2), 1504u) << "496 to 1999";
  // A moved window goes out as one pair from 0x0164 on, 0x01F0 = 496 and 0x07CF = 1999, where the
  // mode set-up sent two pairs from 0x0160.
  EXPECT_TRUE(Burst({0x01, 0x64, 0x01, 0xF0, 0x07, 0xCF}));
  ASSERT_EQ(Step("S1quiet"), 0u);
  Settle();
  EXPECT_EQ(Value(chip, 0x0369, 3), 1592u) << "1503 + 89";
  EXPECT_EQ(Value(chip, 0x0371, 3), 4268u) << "1503 + 2644 + 121";
}

TEST_F(Imx356On224, RawLinkWordsAreReadUnsigned) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1mipi", 0x9000), 0u) << "the IMX353 refuses it";
  // 36864 x 200 kHz is 7,372,800,000, more than 32 bits hold, hence the 64-bit factor.
  EXPECT_EQ(Step("S1lpdpg", 0), uint64_t{0x9000} * 200'000);
}

TEST_F(Imx356On224, ModeSevenHasItsOwnIntegrationLimits) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 7), 0u);
  // This limit takes no mode and follows the current one, so it is read after mode 7 here and once
  // more after mode 3 at the end, where it drops to 20.
  EXPECT_EQ(Step("S1limits", 4), 32u) << "the exposure margin of mode 7";
  EXPECT_EQ(Step("S1limits", 0, 7), 16u);
  EXPECT_EQ(Step("S1limits", 0, 5), 16u);
  EXPECT_EQ(Step("S1limits", 0, 0), 8u);
  EXPECT_EQ(Step("S1limits", 1), 241u) << "mode 7 current";
  EXPECT_EQ(Step("S1limits", 2, 3), 366u);
  EXPECT_EQ(Step("S1limits", 2, 7), 0u);
  EXPECT_EQ(Step("S1limits", 2, 10), 0u) << "above mode 9";
  EXPECT_EQ(Step("S1limits", 3, 1), 2u * 801'600'000) << "table A for index 1";
  EXPECT_EQ(Step("S1limits", 3, 0), 2u * 792'000'000);
  ASSERT_EQ(Step("S1cfg", 3), 0u);
  EXPECT_EQ(Step("S1limits", 4), 20u) << "binned";
  EXPECT_EQ(Step("S1limits", 1), 57u);
}

TEST_F(Imx356On224, TheTemperatureWhileIdleEnablesTheSensorFirst) {
  Place(Imx356Module());
  Boot();
  ASSERT_EQ(Step("S1probe", 0), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Plants the raw reading in the model. 127 x 105 / 254 - 10 is 42.5 °C.
  chip[0x0129] = 127;
  chip.ClearWrites();
  // The step returns millionths of a degree in an unsigned word. The cast back to signed matters
  // because the scale starts at -10 °C for a raw 0.
  const auto micro = static_cast<int64_t>(Step("S1temp"));
  EXPECT_NEAR(static_cast<double>(micro) / 1e6, 127.0 * 105.0 / 254.0 - 10.0, 2e-6);
  // An idle sensor is enabled through 0x0510, latched, disabled and latched again. When it
  // streams, as in the next test, the write to 0x0128 is the only one.
  EXPECT_EQ(Written(), (std::vector<uint32_t>{0x0510, 0x0128, 0x0510, 0x0128}));
  const auto& w = chip.writes();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0].value, 1u);
  EXPECT_EQ(w[2].value, 0u);
  EXPECT_GE(w[2].at - w[1].at, 1us) << "the 2 ms wait before the read";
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
  const auto micro = static_cast<int64_t>(Step("S1temp"));
  EXPECT_NEAR(static_cast<double>(micro) / 1e6, 100.0F * 105.0F / 254.0F - 10.0F, 2e-6);
  EXPECT_NEAR(static_cast<double>(micro) / 1e6, 31.338581, 2e-6);
  EXPECT_EQ(Written(), (std::vector<uint32_t>{0x0128})) << "streaming: the read, then the latch";
  EXPECT_EQ(chip[0x0128], 1u);
  ASSERT_EQ(Step("S1stop"), 0u);
  EXPECT_EQ(Step("S1mipi", 0xFFFF), 0u);
  // The IMX353 takes the same index as -1 and answers from its table; this driver sees 65535, so
  // the override applies, and with the link off that is 0.
  EXPECT_EQ(Step("S1lpdpg", 2), 0u) << "0xFFFF read unsigned: the override, 0";
}

// IMX356A on board 172, Z7v's tele camera: identity 03 56, fab D (0x0002 = 0x80).

class Imx356aOn172 : public Imx353Family {
 protected:
  // Bits 7-6 of revision2 are the fab: 0x80 gives 2, fab D. It is a parameter so that a derived
  // fixture can put another fab in the same place.
  explicit Imx356aOn172(uint8_t revision2 = 0x80)
      : Imx353Family(172, {.high = 0x03, .low = 0x56, .generation = 2, .revision2 = revision2}) {}
  void PlaceModule(uint8_t lscVersion = 2, uint8_t d50Count = 2, bool companions = false) {
    std::vector<std::pair<uint32_t, uint32_t>> d50 = {{1008, 762}, {2008, 1512}};
    if (d50Count > 2) {
      // Four more hermits make six, whatever the claimed count. Six entries of 25 bits after the
      // two unused leading bits are 152 bits, exactly the list's 19 bytes. The count itself goes
      // into the image unchanged, so it can claim more than the list holds.
      for (uint32_t i = 0; i < 4; ++i) d50.push_back({3000 + 16 * i, 2000 + 8 * i});
    }
    PlaceTele(imx353_images::Imx356aModule(lscVersion, d50, d50Count, companions));
  }
  /// The first write to `reg` from `from` on, or never.
  rig::Time WriteTime(uint32_t reg) const {
    for (const auto& w : chip.writes()) {
      if (w.address == reg) return w.at;
    }
    return rig::Time::max();
  }
  size_t LaneStatusReads() {
    size_t reads = 0;
    // Counts reads of the receiver's lane status over the whole AUX log, which no test here
    // clears, so a second training in the same test adds to the first one's polls.
    for (const auto& t : placed->aux()->log()) reads += !t.write && t.address == 0x00202;
    return reads;
  }
  static constexpr uint64_t kAvdd2PinWord = 0x2'2BAE'8008;  ///< GPIO 43's pin.
  static constexpr uint64_t kChannel0ClockWord = 0x2'2BAE'4200, kChannel2ClockWord = 0x2'2BAE'4220;
  /// Consecutive pin writes with no wait between them.
  static constexpr double kTogether = 20e-6;
};

TEST_F(Imx356aOn172, TheProbePowersTheModuleInItsOwnOrderAndLeavesItOn) {
  PlaceModule();
  Boot();
  // The clock pins come up gated on; gate them off so that the probe's switches are seen.
  for (const uint64_t word : {kChannel0ClockWord, kChannel2ClockWord}) {
    board.bus().Write32(word, board.bus().Read32(word) | 1);
  }
  chip.ClearTransfers();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  EXPECT_EQ(LogCount("IMX356A: IsAttached: Line:96\n"), 1u);
  EXPECT_EQ(LogCount("IMX356A: IsAttached: Line:113\n"), 1u);
  // aux1, avdd1 and dvdd at t0 (avdd2 on its pin), clock and shutdown 2 ms later, then 3 ms.
  const rig::Time t0 = RailSwitch("channel 2 clock on");
  // The log names pins, not supplies: dvdd appears as the strobe enable, and aux1 and avdd1 as
  // channel 2's clock and enable. Without this assertion a switch that never happened would turn
  // the differences below into nonsense.
  ASSERT_NE(t0, rig::Time::max());
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 2 enable on") - t0), 0.0, kTogether);
  EXPECT_NEAR(rig::InSeconds(RailSwitch("strobe enable on") - t0), 0.0, kTogether);
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 0 clock on") - t0), 0.002, 0.0002);
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 0 enable on") - RailSwitch("channel 0 clock on")),
              0.0, kTogether);
  ASSERT_FALSE(chip.Transfers().empty());
  EXPECT_GE(chip.Transfers()[0].at - t0, 4800us) << "2 + 3 ms, each wait up to 0.1 ms early";
  // The fourth supply, avdd2, is read from bit 0 of its pin word, as the test does not look for it
  // in the power log.
  EXPECT_EQ(board.bus().Read32(kAvdd2PinWord) & 1, 1u);
  EXPECT_EQ(RailSwitch("channel 0 enable off"), rig::Time::max()) << "the rails stay on";
}

TEST_F(Imx356aOn172, AWrongExpectedIdSwitchesTheRailsOffInReverse) {
  PlaceModule();
  Boot();
  // The expected id is passed with 1 added. 0x343 does not match this die's 0x356, so no driver
  // comes back.
  EXPECT_EQ(Step("S1probe", 1, 0x343 + 1), 0u);
  EXPECT_EQ(LogCount("IMX356A: IsAttached: Line:96\n"), 1u);
  // The earlier line is logged whether or not the id fits, the later one only after a match.
  // Together they show that the probe did power up and then gave up at the id.
  EXPECT_EQ(LogCount("IMX356A: IsAttached: Line:113\n"), 0u);
  const rig::Time t1 = RailSwitch("channel 0 enable off");
  ASSERT_NE(t1, rig::Time::max());
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 0 clock off") - t1), 0.0, kTogether);
  const rig::Time supplies = RailSwitch("strobe enable off");
  EXPECT_NEAR(rig::InSeconds(supplies - t1), 0.001, 0.0002) << "1 ms after the clock";
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 2 enable off") - supplies), 0.0, kTogether);
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 2 clock off") - supplies), 0.0, kTogether);
  // The three supplies fall within 20 µs of each other, too close for the checks above to show an
  // order, so the order is checked by itself.
  EXPECT_LT(RailSwitch("strobe enable off"), RailSwitch("channel 2 enable off")) << "dvdd first";
  EXPECT_LT(RailSwitch("channel 2 enable off"), RailSwitch("channel 2 clock off"));
  EXPECT_EQ(board.bus().Read32(kAvdd2PinWord) & 1, 0u);
}

TEST_F(Imx356aOn172, TheSetUpTakesTheVudListsAtTwentyFourMegahertz) {
  PlaceModule();
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  EXPECT_EQ(Step("S1info", 4), 2u) << "fab D";
  EXPECT_EQ(Step("S1info", 2), 5u) << "process";
  EXPECT_EQ(Step("S1info", 3), 2u) << "LSC revision from the shading block";
  // 17 columns by 13 rows at 4 bytes a grid point is 884 bytes.
  EXPECT_EQ(Step("S1lsc"), uint64_t{17} << 32 | uint64_t{13} << 16 | 884);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(LogCount("VUD 198 Sensor C560A Config FW Ver: 4.5.0, Cfg#: 0\n"), 1u);
  EXPECT_EQ(LogCount("InputClockFreqSet IMX356A: running at 24mHz\n"), 1u);
  EXPECT_EQ(Value(chip, 0x0124, 2), 0x1800u);
  EXPECT_EQ(chip[0x0304], 2u);
  // The VUD supplementary list, in its order, before the input clock.
  const std::vector<uint32_t> psrr = {0x4905, 0x448A, 0x48CB, 0x448E, 0x4915, 0x44A2,
                                      0x48DB, 0x44A6, 0x4925, 0x492D, 0x44BA, 0x44C6,
                                      0x48EB, 0x44BE, 0x44CA, 0xD944, 0xD945};
  // As LastWrite gives an index into the same list, the place of the supplementary list can be
  // compared directly with the input clock's write.
  const std::vector<uint32_t> w = Written();
  const auto at = std::search(w.begin(), w.end(), psrr.begin(), psrr.end());
  ASSERT_NE(at, w.end());
  EXPECT_LT(at - w.begin(), LastWrite(0x0124));
}

TEST_F(Imx356aOn172, TheLinkTrainingSwapsThePolarityAndWaitsForBothStatusBytes) {
  PlaceModule();
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  ASSERT_EQ(Step("S1link", 0x0C), 0u);
  // The first two polls find the link unfinished and the third finds it trained, which makes the
  // three status reads counted below.
  placed->aux()->SetTrainingDelay(2);
  chip.ClearWrites();
  EXPECT_EQ(Step("S1train"), 0u);
  EXPECT_EQ(LogCount("IMX356A::FullLinkTraining: Swap Pol: 0xc,  Line: 414\n"), 1u);
  // The word given to S1link, 0x0C, ends up in this register unchanged; a word of 0 logs no swap
  // at all, as the next test shows.
  EXPECT_EQ(chip[0x05D4], 0x0Cu);
  EXPECT_EQ(chip[0x0511], 0x83u) << "link setting 2";
  EXPECT_EQ(chip[0xD640], 0x00u);
  for (uint32_t lane = 0; lane < 4; ++lane) EXPECT_EQ(chip[0x0518 + lane], 0x0Eu) << "450 mV";
  // One kernel tick (1 ms) between the output level and the pairs: the wait ends on the tick.
  EXPECT_GT(WriteTime(0x051D), WriteTime(0x051B) + 100us);
  // The wait ends on a kernel tick and can start anywhere between two ticks, so its length is
  // bounded on both sides and not compared with exactly 1 ms.
  EXPECT_LE(WriteTime(0x051D) - WriteTime(0x051B), 1100us);
  EXPECT_EQ(LaneStatusReads(), 3u) << "0x77 0x07 on the third poll";
  EXPECT_EQ(LogCount("LPDP full link training passed!: 0x0000  0x4D\n"), 1u);
}

TEST_F(Imx356aOn172, ALinkThatNeverLocksItsSymbolsFailsAfterFivePolls) {
  PlaceModule();
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  ASSERT_EQ(Step("S1link", 0), 0u);
  placed->aux()->SetSymbolLockLost(true);
  (void)Step("S1dbg", 9);
  // The step returns 0 even when training fails, so the failure has to be seen in the number of
  // polls and, from debug level 10, in the log.
  EXPECT_EQ(Step("S1train"), 0u);
  EXPECT_EQ(LaneStatusReads(), 5u);
  EXPECT_EQ(LogCount("Swap Pol"), 0u) << "word 28 is 0";
  EXPECT_EQ(LogCount("LPDP full link training had failed"), 0u) << "below debug level 10";
  (void)Step("S1dbg", 10);
  EXPECT_EQ(Step("S1train"), 0u);
  // Five polls of this run on top of the five before.
  EXPECT_EQ(LaneStatusReads(), 10u);
  // In DisplayPort's lane status each lane has three bits: clock recovery, equalization and symbol
  // lock. 0x77 is two complete lanes, and 0x03 in place of 0x07 is a third lane without its symbol
  // lock.
  EXPECT_EQ(LogCount("LPDP full link training had failed: 0x7703\n"), 1u);
}

/// Fab id 1 (0x0002 = 0x40): no family of its own.
class Imx356aFabOne : public Imx356aOn172 {
 protected:
  // 0x40 has 1 in bits 7-6. The rest of the identity is that of the fab D die, so the probe still
  // succeeds and the difference first shows when the lists are chosen.
  Imx356aFabOne() : Imx356aOn172(0x40) {}
};

TEST_F(Imx356aFabOne, AnUnknownFabSendsNoListButTheRestOfTheSetUpRuns) {
  PlaceModule();
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  chip.ClearWrites();
  ASSERT_EQ(Step("S1cfg", 0), 0u);
  Settle();
  EXPECT_EQ(LogCount("ERROR: 198 Unknown Sensor FAB ID: 0x1 \n"), 1u);
  EXPECT_EQ(LogCount("VUD"), 0u);
  EXPECT_FALSE(WasWritten(0x015A)) << "no mode list";
  EXPECT_FALSE(WasWritten(0x4905)) << "no supplementary list";
  EXPECT_EQ(Value(chip, 0x0124, 2), 0x1800u) << "the input clock still";
  EXPECT_EQ(chip[0x0551], 2u);
  EXPECT_TRUE(WasWritten(0x5204));
}

TEST_F(Imx356aOn172, DefectsCarryCompanionsAndTheHermitLists) {
  PlaceModule();
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Group 1 at (108, 53) with flags 1 less the margins 8 and 12: (100, 41) and (102, 43); the
  // hermits (1008, 762) and (2008, 1512): (1000, 750) and (2000, 1500). Packed: row << 13 | column.
  ASSERT_EQ(Step("S1deflst"), 4u);
  const uint32_t packed[] = {41 << 13 | 100, 43 << 13 | 102, 750 << 13 | 1000, 1500 << 13 | 2000};
  for (uint64_t i = 0; i < 4; ++i) {
    // Each answer repeats the count of 4 in its upper half beside the packed word, so a change in
    // the table's length would show in each entry too.
    EXPECT_EQ(Step("S1defect", 0, i), uint64_t{4} << 32 | packed[i]) << i;
  }
  // Pins the packing with literals worked out apart from the shifts: 41 << 13 is 0x52000, and 100
  // is 0x64.
  EXPECT_EQ(packed[0], 0x52064u);
  EXPECT_EQ(packed[3], 0xBB87D0u);
}

TEST_F(Imx356aOn172, GroupsTwoAndThreeAddTheirCompanionByTheEntrysFlags) {
  PlaceModule(2, 2, true);
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Less the margins 8 and 12, sorted by row then column (column << 16 | row):
  // group 1 (108, 53) flags 1: itself and 2 right, 2 down; group 2 (200, 103) flags 3: 4 left,
  // 4 down; group 3 (300, 400) even: 6 down; (310, 401) odd: 6 right; then the two hermits.
  const std::vector<uint64_t> expected = {
      100u << 16 | 41,  102u << 16 | 43,  192u << 16 | 91,  188u << 16 | 95,   292u << 16 | 388,
      302u << 16 | 389, 308u << 16 | 389, 292u << 16 | 394, 1000u << 16 | 750, 2000u << 16 | 1500};
  // Checked with ASSERT so that the loop reads no entry past the end. The ten are eight from the
  // stream, four stored pixels with a companion each, and the two hermits.
  ASSERT_EQ(Step("S1deflst"), expected.size());
  for (uint64_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Step("S1deflst", 1 + i), expected[i]) << i;
}

TEST_F(Imx356aOn172, AHermitCountPastTheBufferReadsNoFurtherThanItHolds) {
  // The claimed count of 9 also makes PlaceModule write six hermits. 25 bytes are 200 bits; less
  // the two skipped before the first entry, 198 / 25 leaves room for seven whole entries.
  PlaceModule(2, 9);
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // Nine claimed, seven fit the 25-byte buffer: the list's six and one zero entry, which lies
  // above the margins and is skipped.
  EXPECT_EQ(Step("S1deflst"), 2u + 6u);
}

TEST_F(Imx356aOn172, ShadingRevisionOneKeepsTheSmallGrid) {
  PlaceModule(1);
  Boot();
  ASSERT_EQ(Step("S1probe", 1), kImx356 | 0x0808);
  ASSERT_EQ(Step("S1minfo"), 0u);
  // 15 x 11 x 4 is 660 bytes, so the size follows the grid that the shading block's version
  // selects.
  EXPECT_EQ(Step("S1lsc"), uint64_t{15} << 32 | uint64_t{11} << 16 | 660);
}

}  // namespace
