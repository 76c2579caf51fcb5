// Board 174's wide camera, the IMX343A, on the IMX343 chip model at bus 0 / 0x10: the probe, the
// module data of the old layout, and the per-frame writes in the vertical blank. Expected values
// are the chip model's registers and logs, or closed forms worked out here.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/nvm/i65_image.h"
#include "rig/devices/camera/calibration/nvm/whole_layout_image.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx343;
using namespace std::chrono_literals;

// x3probe and x3buserr take this bus number as their first argument.
constexpr unsigned kBus = 0;
/// Board 174's pin words of the wide camera: the clock (bit 0, active low) and the shutdown line.
constexpr uint64_t kClockPinWord = 0x2'2BAE'4200, kEnablePinWord = 0x2'2BAE'8000;

/// The old-layout module data of an HZ E module, build 42, sensor code 0x2F00.
std::vector<uint8_t> OldLayoutModule() {
  std::vector<uint8_t> nvm(4096, 0);
  // Byte 3 is 9 << 3 = 0x48, and x3info 0 reports the 9. Bytes 4 and 5 are the sensor code, which
  // comes back as C2F00 in the configuration log line.
  const uint8_t head[] = {0x01, 0x19, 0x0E, 0x48, 0x2F, 0x00, 0x03, 0x2A};
  std::copy(std::begin(head), std::end(head), nvm.begin());
  return nvm;
}

// Reads a multi-byte register big-endian, lowest address first. For example 00 06 30 at 0x014D
// gives 0x630 = 1584. `bytes` must not exceed 4, or the first bytes are shifted out of the result.
uint32_t Value(Imx343& chip, uint32_t reg, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[reg + i];
  return value;
}

class Imx343Module : public modules_test::ModuleScenario {
 protected:
  // TEST_F builds its fixture without arguments, so a test that needs another identity derives a
  // class that passes it here, as Imx353Answer does.
  explicit Imx343Module(Imx343::Identity identity = {}) : chip(board, identity) {}

  // Puts the memory image into the chip, then the chip on the board's channel 0. The tests call it
  // before Boot; a test that leaves it out boots with an empty camera position.
  void Place(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, rig::Board174Channel0(camera));
  }
  /// Probes with board 174's wide-camera table and reads the module.
  void ProbeAndRead() {
    // x3probe returns 1 for a chip that was found, while x3minfo returns 0 for success. A failed
    // ASSERT leaves only this helper, not the test that called it, so the test's later checks
    // still run and may fail as well.
    ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
    ASSERT_EQ(Step("x3minfo"), 0u);
  }
  /// The driver goes with the test, as the capture line deletes it.
  void TearDown() override {
    // The step runs before the base class's TearDown, and is skipped if the test never reached
    // Boot.
    if (booted) (void)Step("x3del");
    ModuleScenario::TearDown();
  }
  void Boot() {
    ModuleScenario::Boot();
    booted = true;
  }
  /// When the camera power log first shows `text`, or never.
  rig::Time RailSwitch(std::string_view text) {
    // Takes the first entry whose whole text matches, so later switches of the same rail are not
    // seen. Time::max() stands for never, and the tests rule it out for a rail's switch before
    // they subtract that time.
    for (const auto& e : camera.power().log()) {
      if (e.text == text) return e.at;
    }
    return rig::Time::max();
  }
  /// Lets the bus finish what a step queued.
  void Settle() { board.RunFor(std::chrono::milliseconds(2)); }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    // Each search starts one character after the last match, so a text that is absent gives 0 and
    // repeated lines are counted separately.
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  Imx343 chip;
  // Declared after the chip it refers to, so it is destroyed first.
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

// Probe.

TEST_F(Imx343Module, TheWideTableIdentifiesTheChipByItsIdentityAndNvm) {
  Place(OldLayoutModule());
  Boot();
  // The clock pin comes up gated on; gate it off so that the probe's switch is seen.
  board.bus().Write32(kClockPinWord, board.bus().Read32(kClockPinWord) | 1);
  // Drops what was sent before the probe, so that t[0] below is the probe's own first transfer.
  chip.ClearTransfers();
  ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
  const auto& t = chip.Transfers();
  ASSERT_GE(t.size(), 4u);
  // A transfer's first two written bytes are the register address, high byte first; further bytes
  // are data. This one sets address 0x0000 and then reads the two identity bytes.
  EXPECT_EQ(t[0].written, (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(t[0].read, 2u);
  // The memory is read through a window: 0x3202 selects the page, here page 0, a write of 1 to
  // 0x3200 starts the load, and 0x3201 is then read for the status.
  EXPECT_EQ(t[1].written, (std::vector<uint8_t>{0x32, 0x02, 0x00}));
  EXPECT_EQ(t[2].written, (std::vector<uint8_t>{0x32, 0x00, 0x01}));
  EXPECT_EQ(t[3].written, (std::vector<uint8_t>{0x32, 0x01}));
  EXPECT_EQ(t[3].read, 1u);
  EXPECT_EQ(LogCount("*** Identified IMX343A\n"), 1u);
  // The clock pin (active low) comes on at t0, the shutdown line 2 ms later, and the identity
  // read waits 2 ms more. The rails stay on for the driver.
  const rig::Time t0 = RailSwitch("channel 0 clock on");
  const rig::Time released = RailSwitch("channel 0 enable on");
  ASSERT_NE(released, rig::Time::max());
  EXPECT_NEAR(rig::InSeconds(released - t0), 0.002, 0.0002);
  // Two waits of 2 ms; the ISP's delay may end up to 0.1 ms early.
  EXPECT_GE(t[0].at - t0, 3800us);
  // The clock is active low, so a cleared bit 0 means that it runs.
  EXPECT_EQ(board.bus().Read32(kClockPinWord) & 1, 0u);
  // Bit 0 is the level of the shutdown line: 0x41 with the sensor released, against 0x40 once a
  // probe that found nothing has powered it down again.
  EXPECT_EQ(board.bus().Read32(kEnablePinWord), 0x41u);
}

class Imx353Answer : public Imx343Module {
 protected:
  Imx353Answer() : Imx343Module({.high = 0x03, .low = 0x53}) {}
};

TEST_F(Imx353Answer, AnotherChipIsRefusedWithItsIdentity) {
  Place(OldLayoutModule());
  Boot();
  EXPECT_EQ(Step("x3probe", kBus, 0, 0), 0u);
  // The identity bytes are logged in hex without padding, so 0x03 appears as 0x3.
  EXPECT_EQ(LogCount("343A detect failed: 0x3 0x53\n"), 1u);
}

TEST_F(Imx343Module, AnEmptyPositionGivesNothingAndCountsNoBusError) {
  Boot();
  // The counter is compared with its own earlier value, so errors from the boot do not matter.
  const uint64_t errors = Step("x3buserr", kBus);
  EXPECT_EQ(Step("x3probe", kBus, 0, 0), 0u);
  EXPECT_EQ(Step("x3buserr", kBus), errors);
  // Powered for the probe, then off again: the shutdown line first at t1, the clock 2 ms later,
  // and the probe returns no sooner than 1 ms after that.
  const rig::Time on = RailSwitch("channel 0 enable on");
  const rig::Time t1 = RailSwitch("channel 0 enable off");
  ASSERT_NE(t1, rig::Time::max());
  EXPECT_GT(t1, on);
  EXPECT_NEAR(rig::InSeconds(RailSwitch("channel 0 clock off") - t1), 0.002, 0.0002);
  EXPECT_GE(board.now() - t1, 4700us) << "2 + 2 + 1 ms, each wait up to 0.1 ms early";
  EXPECT_EQ(board.bus().Read32(kEnablePinWord), 0x40u);
  EXPECT_EQ(board.bus().Read32(kClockPinWord) & 1, 1u);
  // Silence on the bus logs neither outcome. The failure line belongs to a chip that answers with
  // another identity.
  EXPECT_EQ(LogCount("343A detect failed"), 0u);
  EXPECT_EQ(LogCount("Identified IMX343A"), 0u);
}

TEST_F(Imx343Module, TheFamilyProbeRefusesAnotherExpectedIdWithoutTraffic) {
  Place(OldLayoutModule());
  Boot();
  chip.ClearTransfers();
  // The third argument is the expected identity plus one, which leaves 0 free to mean the board's
  // table. 0x353 + 1 is refused before the bus is used, and 0x343 + 1 is accepted below.
  EXPECT_EQ(Step("x3probe", kBus, 0, 0x353 + 1), 0u);
  EXPECT_TRUE(chip.Transfers().empty());
  EXPECT_EQ(Step("x3probe", kBus, 0, 0x343 + 1), 1u);
}

// Old-layout module data.

std::vector<uint8_t> ModuleWithDefectAndBlocks() {
  std::vector<uint8_t> nvm = OldLayoutModule();
  // The top three bits of bytes 9 and 10 hold the values that x3info 1 and 2 report: 0x20 >> 5 = 1
  // and 0x40 >> 5 = 2.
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
  // The probe has loaded a page already, so the loads are counted as a difference.
  const unsigned loadsBefore = chip.NvmPageLoads();
  ASSERT_EQ(Step("x3minfo"), 0u);
  // After the revision reads, the first write turns the error correction off for the header.
  const auto& t = chip.Transfers();
  // A register read writes just the two address bytes; a one-byte register write has three. The
  // search for size 3 therefore skips the revision reads.
  size_t first = 0;
  while (first < t.size() && t[first].written.size() != 3) ++first;
  ASSERT_LT(first, t.size());
  EXPECT_EQ(t[first].written, (std::vector<uint8_t>{0x33, 0x00, 0x29}));
  EXPECT_EQ(LogCount("NVM Header 01 19 0e 48 eccReg = 0x21\n"), 1u);
  // The first write left 0x29 here. 0x21 is the setting chosen from the old layout's header, and
  // the rest of the memory is read with it.
  EXPECT_EQ(chip[0x3300], 0x21);
  // 4096 bytes in pages of 64 make 64 loads. The header costs one more, because the setting for
  // the other pages depends on it.
  EXPECT_EQ(chip.NvmPageLoads() - loadsBefore, 1u + 64u) << "the header's page, then 64 pages";

  EXPECT_EQ(Step("x3info", 0), 9u);
  EXPECT_EQ(Step("x3info", 1), 1u);
  EXPECT_EQ(Step("x3info", 2), 2u);
  EXPECT_EQ(Step("x3info", 3), 3u);
  EXPECT_EQ(Step("x3lsc", 0), uint64_t{15} << 32 | uint64_t{11} << 16 | 660);

  // Mode 1 reads from column 96: the defect lands at column 104, row 300.
  EXPECT_EQ(Step("x3defect", 1), uint64_t{1} << 32 | (300u << 13 | 104u));
  // Index 1 returns the same defect in separate fields, column, row and 0. From the stored column
  // 208, the mode's start takes 96 and the margin 8, which leaves 104; row 312 loses 12 and
  // becomes 300.
  EXPECT_EQ(Step("x3defect", 1, 1), uint64_t{104} << 32 | uint64_t{300} << 16 | 0);
  // The module has one defect, so the next index finds none and gives 255 in both low fields.
  EXPECT_EQ(Step("x3defect", 1, 2), uint64_t{255} << 16 | 255);

  // An all-zero stabiliser block: no division of zeros reaches an integer.
  EXPECT_EQ(Step("x3ois", 0), 2048u);
  // Step returns an unsigned 64-bit value, so signed results are cast back before they are
  // compared.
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
  // Counted around the step to show that one reading latches the temperature exactly once.
  const unsigned latches = chip.TemperatureLatches();
  EXPECT_EQ(Step("x3temp"), 323386u);  // 100 x 105 / 254 - 9 °C, in 1/10000.
  EXPECT_EQ(chip.TemperatureLatches(), latches + 1);

  // 260 mV is refused and logged, while 275 mV is accepted. Code 7 for 275 mV and code 8 for 300
  // mV in the first-stream test are one 25 mV step apart.
  EXPECT_EQ(Step("x3hslvl", 260), 1u);
  EXPECT_EQ(LogCount("ERROR: LPDP Illegal Set Output Level: 260 mV\n"), 1u);
  EXPECT_EQ(Step("x3hslvl", 275), 0u);
  (void)Step("x3train");
  // The level is looked for after x3train, whose own result does not matter here.
  for (uint32_t lane = 0; lane < 4; ++lane) EXPECT_EQ(chip[0x0518 + lane], 0x07);
}

// Writes in the blank.

class Imx343Streaming : public Imx343Module {
 protected:
  // Goes from an unpowered board to a streaming sensor in the order the driver needs: probe,
  // module data, mode, stream. The 50 ms are longer than the longest frame checked here, 33.3 ms
  // in mode 6.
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
    // The next record may belong to a frame that is already running, so it is skipped. With 3
    // records seen, the wait ends at 5 and record 4 is returned. The reference points into the
    // chip's own log, so use it before the board runs on.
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
  // 4 is the answer for too little room in the blank. A margin of 71 is refused and 72 is enough,
  // so the two calls pin the limit exactly.
  EXPECT_EQ(Step("x3expus", 10000), 4u);
  EXPECT_NE(Value(chip, 0x014D, 3), 1584u);
  ASSERT_EQ(Step("x3margin", 72), 0u);
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3expus", 10000), 0u);
  // The step returns once the write is queued; the chip holds the value only after the bus has
  // run.
  Settle();
  ASSERT_EQ(chip.Transfers().size(), 1u);
  // The three exposure bytes go out in one transfer, 0x000630 = 1584, so that no frame can latch
  // half of a new value.
  EXPECT_EQ(chip.Transfers()[0].written, (std::vector<uint8_t>{0x01, 0x4D, 0x00, 0x06, 0x30}));
  EXPECT_EQ(NextFrame().exposure_lines, 1584u);
}

TEST_F(Imx343Streaming, GainCodesAreSentOnceAndARefusedCodeIsSentAgain) {
  StartMode(0);
  // A wide margin keeps the check for room out of the way until the test lowers it.
  ASSERT_EQ(Step("x3margin", 1000), 0u);
  EXPECT_EQ(Step("x3again", 1000), 0u);
  Settle();
  // Code 0xBE is 190, and 256 - 190 = 66. The next code would give 65536 / 65 = 1008, which is
  // above the request.
  EXPECT_EQ(chip[0x0149], 0xBE) << "65536 / 66 = 992 is the highest gain not above 1000";
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3again", 995), 0u);
  // 995 lies between 992 and 1008, so it maps to code 190 again and nothing is sent.
  EXPECT_TRUE(chip.Transfers().empty()) << "the same code";
  ASSERT_EQ(Step("x3margin", 40), 0u);
  EXPECT_EQ(Step("x3again", 1536), 4u);
  ASSERT_EQ(Step("x3margin", 100), 0u);
  EXPECT_EQ(Step("x3again", 1536), 0u);
  Settle();
  // 65536 / (256 - 213) = 1524 is the highest step not above 1536. Had the refused call recorded
  // its code as sent, the second call would have been skipped as a repeat.
  EXPECT_EQ(chip[0x0149], 0xD5) << "the refused code is not taken as sent";
  EXPECT_EQ(Step("x3dgain", 700), 0u);
  Settle();
  // Gains are given in 1/256 and the register counts in 1/32, so 700 / 8 = 87.5 is cut to 87 =
  // 0x57.
  EXPECT_EQ(chip[0x014B], 0x57);
}

TEST_F(Imx343Streaming, TheDigitalGainBrightensTheFrameItIsLatchedFor) {
  StartMode(0);
  // Equal colours make the expected sample the same at each Bayer position, so (0, 0) and (1, 1)
  // can share one value.
  chip.SetScene({.red = 10, .green = 10, .blue = 10});
  ASSERT_EQ(Step("x3margin", 1000), 0u);
  EXPECT_EQ(Step("x3dgain", 512), 0u);
  Settle();
  EXPECT_EQ(chip[0x014B], 64) << "32 is 1.0x";
  const rig::camera::sensors::FrameRecord& frame = NextFrame();
  EXPECT_EQ(frame.digital_gain, 512u) << "8.8";
  // 792e3 is the number of pixel clocks in a millisecond, and a line takes 4128 of them.
  const double ms = frame.exposure_lines * 4128 / 792e3;
  const double analogue = 256.0 / (256 - frame.analogue_code);
  // The scene adds 10 counts per millisecond at unity gain. Both gains scale that signal, but not
  // the offset of 16.
  const double expected = std::round(16 + 10 * ms * analogue * 2.0);
  // A sample clipped at the 10-bit maximum would match whatever the gain, so the expected value
  // has to stay below it.
  ASSERT_LT(expected, 1023);
  EXPECT_EQ(chip.Sample(frame, 0, 0), expected);
  EXPECT_EQ(chip.Sample(frame, 1, 1), expected);
}

TEST_F(Imx343Streaming, ExposureWithFrameLengthStretchesTheFrame) {
  StartMode(0);
  ASSERT_EQ(Step("x3margin", 1000), 0u);
  EXPECT_EQ(Step("x3totv", 4000, 7'920'000), 0u);
  Settle();
  // 7,920,000 clocks / 4128 = 1918 whole lines. They are not cut to 1584 as in the first exposure
  // test, because the frame is now longer: 4000 / 2 - 14 = 1986.
  EXPECT_EQ(Value(chip, 0x014D, 3), 1918u);
  EXPECT_EQ(Value(chip, 0x0155, 3), 4000u);
  (void)NextFrame();
  (void)NextFrame();
  // Read after the two waits above, when the new frame length has taken effect.
  EXPECT_EQ(chip.period(), 20'848'485ns) << "4000 x 4128 / 792 MHz";
}

TEST_F(Imx343Streaming, AShortExposureInABinnedModeKeepsOneAlignmentStep) {
  StartMode(3);
  ASSERT_EQ(Step("x3margin", 1000), 0u);
  EXPECT_EQ(Step("x3expo", 1), 0u);
  Settle();
  EXPECT_EQ(Value(chip, 0x014D, 3), 4u) << "2 lines masked to 0x3FFFC would be none";
  // A line of this mode takes 2216 clocks, so this asks for 7 lines, which the mask for steps of 4
  // cuts to 4.
  EXPECT_EQ(Step("x3expo", 7 * 2216), 0u);
  Settle();
  EXPECT_EQ(Value(chip, 0x014D, 3), 4u);
}

TEST_F(Imx343Streaming, TheSifrModeWritesItsQuietTimesOnce) {
  StartMode(6);
  EXPECT_EQ(Value(chip, 0x017A, 2), 3024u);
  EXPECT_EQ(Value(chip, 0x018D, 3), 3198u);
  ASSERT_EQ(Step("x3quiet"), 0u);
  Settle();
  EXPECT_EQ(Value(chip, 0x0369, 3), 3112u);  // 3023 + 89, even.
  EXPECT_EQ(Value(chip, 0x036D, 3), 4u);
  EXPECT_EQ(Value(chip, 0x0371, 3), 6342u);  // 3023 + 3198 + 121, even.
  EXPECT_EQ(Value(chip, 0x0375, 3), 3070u);  // 3198 - 128.
  // From here on only the second x3quiet can add transfers, and it must find its values already
  // written.
  chip.ClearTransfers();
  ASSERT_EQ(Step("x3quiet"), 0u);
  EXPECT_TRUE(chip.Transfers().empty());
  // 6396 is 2 x 3198: in this mode a period spans two frame lengths.
  EXPECT_EQ(chip.period(), 33'336'727ns) << "6396 x 4128 / 792 MHz";
}

// Inputs that the driver must not trust.

TEST_F(Imx343Module, AuxReadsOfNoBytesOrMoreThanFifteenAreRefusedUnsent) {
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  chip.ClearTransfers();
  // The refusal is -1, which reads as a huge count unless the result is cast to signed. Fifteen
  // bytes is the most that one read may ask for.
  EXPECT_EQ(static_cast<int64_t>(Step("x3aux", 16)), -1);
  EXPECT_EQ(static_cast<int64_t>(Step("x3aux", 0)), -1);
  EXPECT_TRUE(chip.Transfers().empty());
}

TEST_F(Imx343Module, AStrobePulseWithoutAModeWritesNothing) {
  Place(OldLayoutModule());
  Boot();
  // Neither x3minfo nor x3cfg follows the probe, so the driver has no mode yet.
  ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3flash", 100, 200), 0u);
  EXPECT_TRUE(chip.Transfers().empty()) << "no line time to convert with";
}

TEST_F(Imx343Module, NvmReadsStayInsideTheMemoryAndInsideAPage) {
  Place(OldLayoutModule());
  Boot();
  ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
  chip.ClearTransfers();
  // 4000 + 200 would pass the end at 4096, so 96 bytes are delivered: 32 from offset 32 of page
  // 62, then the 64 of page 63.
  EXPECT_EQ(Step("x3nvmld", 4000, 200), 96u);
  unsigned bytes = 0;
  for (const auto& t : chip.Transfers()) {
    if (t.read == 0 || t.written.size() != 2 || t.written[0] != 0x32) continue;
    const unsigned at = t.written[1];
    if (at < 0x04) continue;  // the status and the header
    // The page window starts at 0x3204, so the offset in the page plus the length may not exceed
    // 64.
    EXPECT_LE(at - 0x04 + t.read, 64u) << "a unit crosses the page window's end";
    bytes += t.read;
  }
  EXPECT_EQ(bytes, 96u + 4u) << "the range and the header";
}

TEST_F(Imx343Module, AnUnalignedNvmReadSelectsTheOffsetsPageFirst) {
  Place(OldLayoutModule());
  Boot();
  ASSERT_EQ(Step("x3probe", kBus, 0, 0), 1u);
  chip.ClearTransfers();
  EXPECT_EQ(Step("x3nvmld", 100, 8), 8u);
  const auto& t = chip.Transfers();
  // The size of the log stands for not found. The loop keeps the last match, so the reads
  // collected below follow the final selection of page 1.
  size_t page = t.size();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].written == std::vector<uint8_t>{0x32, 0x02, 0x01}) page = i;
  }
  ASSERT_LT(page, t.size());
  std::vector<unsigned> reads;
  for (size_t i = page; i < t.size(); ++i) {
    if (t[i].read == 4 && t[i].written.size() == 2) reads.push_back(t[i].written[1]);
  }
  // Offset 100 is 64 + 36, so the eight bytes are two units of four at 36 and 40 within page 1.
  EXPECT_EQ(reads, (std::vector<unsigned>{0x04 + 36, 0x04 + 40}));
}

std::vector<uint8_t> ModuleClaimingEveryDefect() {
  std::vector<uint8_t> nvm = OldLayoutModule();
  nvm[0xB05] = 0xFF;  // 65,535 entries of 25 bits: far more than the memory holds.
  nvm[0xB06] = 0xFF;
  // Fills the entries up to the end of the memory with a varying pattern, so that reading on
  // yields data and not zeros.
  for (size_t i = 0xB0B; i < nvm.size(); ++i) nvm[i] = static_cast<uint8_t>(i * 37);
  return nvm;
}

TEST_F(Imx343Module, ADefectCountBeyondTheMemoryStopsAtItsEndAndKeepsWhatWasRead) {
  Place(ModuleClaimingEveryDefect());
  Boot();
  ProbeAndRead();
  const uint64_t count = Step("x3defcnt");
  EXPECT_GT(count, 0u);
  // From 0xB0B to 4096 there are 1269 bytes, or 10,152 bits, which is room for 406 whole entries
  // of 25 bits. The bound lies a little above that and far below the claimed count.
  EXPECT_LE(count, 500u);
  EXPECT_EQ(Step("x3defect", 9) >> 32, 0u) << "modes past the table have no defects";
}

TEST_F(Imx343Module, GainsBelowUnityAreTakenAsUnity) {
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  // The result holds the gain in effect above bit 16 and its code below. Code 0 is 65536 / 256 =
  // 256, which is unity.
  EXPECT_EQ(Step("x3gainq", 100), uint64_t{256} << 16 | 0);
  EXPECT_EQ(Step("x3gainq", 0), uint64_t{256} << 16 | 0);
  // 65536 / (256 - 38) = 300 is taken because code 39 would give 302, above the request.
  EXPECT_EQ(Step("x3gainq", 301), uint64_t{300} << 16 | 38);
  // Code 224 gives 65536 / 32 = 2048, the ceiling for larger requests.
  EXPECT_EQ(Step("x3gainq", 4000), uint64_t{2048} << 16 | 224);
}

TEST_F(Imx343Module, ASerialDigitBeyondTheAlphabetIsMarkedAndFails) {
  std::vector<uint8_t> nvm = OldLayoutModule();
  for (size_t i = 19; i < 23; ++i) nvm[i] = 0xFF;  // 2^32 - 1 needs a leading digit of 34 or more
  Place(nvm);
  Boot();
  ProbeAndRead();
  // x3info 6 reports the serial's status: 1 for a failure, 0 for a good one as in the block-layout
  // tests.
  EXPECT_EQ(Step("x3info", 6), 1u);
  // The first character of the serial is in the low byte, so this looks at the leading digit.
  EXPECT_EQ(Step("x3info", 7) & 0xFF, uint64_t{'?'});
}

// The host's SysCfg block: its length is the host's, and is checked against the address space.

class Imx343SysCfg : public Imx343Module {
 protected:
  static constexpr unsigned kArgument = 17;
  /// A 36-byte header whose word at byte 32 claims `length` bytes after it.
  void Offer(uint32_t length) {
    // Must run before Boot, since the address travels in the boot arguments. The 100 bytes hold
    // the header and 64 bytes after it, so a claimed length of 64 is true and a larger one is not.
    header = camera.memory().Allocate(64 + 36);
    auto bytes = board.bus().Bytes(header, 36);
    std::memset(bytes.data(), 0, bytes.size());
    std::memcpy(bytes.data() + 32, &length, sizeof length);
    auto& arguments = host.settings().boot_arguments;
    // Only grows the list, so arguments that are already set keep their places.
    if (arguments.size() <= kArgument) arguments.resize(kArgument + 1);
    arguments[kArgument] = header;
  }
  uint32_t header = 0;
};

TEST_F(Imx343SysCfg, ALengthThatWouldWrapTheAddressSpaceIsRefused) {
  // Added to header + 36 in 32 bits, this length gives header + 20. A check of the wrapped end
  // against an upper limit alone would let it through.
  Offer(0xFFFF'FFF0);
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  EXPECT_EQ(Step("x3syscfg", kArgument), 1u);
  EXPECT_EQ(Step("x3syscfg", kArgument), 1u) << "nothing was kept";
}

TEST_F(Imx343SysCfg, ABlockIsTakenOnceAndNoArgumentIsNothingToDo) {
  Offer(64);
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  EXPECT_EQ(Step("x3syscfg", kArgument + 1), 0u) << "no such argument";
  EXPECT_EQ(Step("x3syscfg", kArgument), 0u);
  EXPECT_EQ(Step("x3syscfg", kArgument), 1u) << "already loaded";
}

// Block-layout module data.

constexpr size_t kFpdcBlock = 0x600;
constexpr std::array<uint32_t, 14> kFpdcWords = {
    0x3F800000, 0xBF000000, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0x41200000};

/// `buildInfo`: where the header puts the build-information block.
std::vector<uint8_t> NewLayoutModule(size_t buildInfo = 0x20) {
  using rig::camera::calibration::WholeLayoutImage;
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(buildInfo,
                       {.revision = 2,
                        .project = 25,
                        .version = 14,
                        .plantByte = 0x18,
                        .build = 0x2C,
                        .config = 0x10,
                        .codes = {0x06, 0xB6, 0x5A, 0xE9, 0x6F, 0x02, 0x2F, 0x33, 0x82, 0x61, 0x16},
                        .ircf = 5,
                        .byte19 = 42,
                        .actuatorByte = 0x20,
                        .lensByte = 0xA0,
                        .driver = 7});
  image.PlaceColorAFCal(0x80, {.revision = 6,
                               .aRG = 0x0260,
                               .aBG = 0x0150,
                               .d50RG = 0x01C0,
                               .d50BG = 0x01E0,
                               .lowerLimit = 0x0090,
                               .upperLimit = 0x02A0,
                               .lowerPeak = 0x0070,
                               .upperPeak = 0x02C0});
  std::array<uint8_t, WholeLayoutImage::kShadingTableBytes> table{};
  // The cast wraps the values modulo 256. A table that varies from byte to byte gives the CRC
  // check something to verify.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 5 + 1);
  image.PlaceColorShading(0x100, 0x87, table);
  image.PlaceFPDC(kFpdcBlock, kFpdcWords);
  // Copies the bytes out, because the image is local and ends with this function.
  return {image.bytes().begin(), image.bytes().end()};
}

TEST_F(Imx343Module, BlockLayoutModuleDataComesThroughTheParsers) {
  Place(NewLayoutModule());
  Boot();
  ProbeAndRead();
  // This layout keeps 0x29, where an old-layout header leads to 0x21.
  EXPECT_EQ(LogCount("NVM Header fe 00 02 00 eccReg = 0x29\n"), 1u);
  EXPECT_EQ(chip[0x3300], 0x29);
  EXPECT_EQ(Step("x3info", 9), 3u) << "plant code 0x18 >> 3";
  EXPECT_EQ(Step("x3info", 1), 1u);
  EXPECT_EQ(Step("x3info", 2), 5u);
  EXPECT_EQ(Step("x3info", 3), 5u);
  EXPECT_EQ(Step("x3info", 10), 0x2Cu);
  // Ratios x 8: A B/G, D50 B/G, A R/G, D50 R/G.
  EXPECT_EQ(Step("x3info", 11),
            uint64_t{2688} << 48 | uint64_t{3840} << 32 | uint64_t{4864} << 16 | 3584);
  // Both limits are reported with 1024 added: 0x90 becomes 1168 and 0x2A0 becomes 1696.
  EXPECT_EQ(Step("x3info", 5), uint64_t{0x90 + 1024} << 16 | (0x2A0 + 1024));
  EXPECT_EQ(Step("x3info", 6), 0u);
  uint64_t first = 0, second = 0;
  // Copying the characters into an integer puts the first one in the low byte, the order in which
  // x3info 7 and 8 return them.
  std::memcpy(&first, "2G97215F", 8);
  std::memcpy(&second, "3A7K0P4R", 8);
  EXPECT_EQ(Step("x3info", 7), first);
  EXPECT_EQ(Step("x3info", 8), second);
  // The middle field is 21, half of the 42 stored in byte19; the 7 on top is the driver number.
  EXPECT_EQ(Step("x3info", 4), uint64_t{7} << 32 | uint64_t{21} << 16 | 5);
  EXPECT_EQ(Step("x3lsc", 1), 1u);
  // Changes one byte of the module data after it was read. The next call sees the mismatch, so the
  // CRC is worked out afresh each time and not remembered.
  ASSERT_EQ(Step("x3poke", 0x100 + 10, 0), 0u);
  EXPECT_EQ(Step("x3lsc", 1), 0u) << "the table no longer matches its CRC";
  ASSERT_EQ(Step("x3cfg", 0), 0u);
  // The sensor code is made up of build 0x2C and config 0x10 here, where the old layout stores it
  // as two bytes.
  EXPECT_EQ(LogCount("HZE ES2 Sensor C2C10 Config FW Ver: 3.2.2, Cfg#: 0\n"), 1u);
}

TEST_F(Imx343Module, TheBlockLayoutSerialComesFromTheBuildInformationWhereverItLies) {
  // Moves the block from the default 0x20 to 0x40 and expects the same serial, so a parser with a
  // fixed offset would fail here.
  Place(NewLayoutModule(0x40));
  Boot();
  ProbeAndRead();
  uint64_t first = 0, second = 0;
  std::memcpy(&first, "2G97215F", 8);
  std::memcpy(&second, "3A7K0P4R", 8);
  EXPECT_EQ(Step("x3info", 6), 0u);
  EXPECT_EQ(Step("x3info", 7), first);
  EXPECT_EQ(Step("x3info", 8), second);
}

TEST_F(Imx343Module, TheFocusPixelCorrectionComesFromTheWholeLayoutParser) {
  Place(NewLayoutModule());
  Boot();
  ProbeAndRead();
  ASSERT_EQ(Step("x3fpdc", 0), 0u);
  EXPECT_EQ(Step("x3fpdc", 1), 1u);
  EXPECT_EQ(Step("x3fpdc", 2), 1u) << "the block's CRC-8 matches";
  // From index 3 on, x3fpdc returns the coefficients in order, so the first and the last word
  // check both ends of the block.
  EXPECT_EQ(Step("x3fpdc", 3), kFpdcWords[0]);
  EXPECT_EQ(Step("x3fpdc", 3 + 13), kFpdcWords[13]);
  // Comes after the coefficient checks, because it changes the data they read.
  ASSERT_EQ(Step("x3poke", kFpdcBlock + 2, 0x55), 0u);
  EXPECT_EQ(Step("x3fpdc", 2), 0u) << "a changed coefficient fails the CRC";
}

TEST_F(Imx343Module, AnOldLayoutModuleHasNoFocusPixelCorrection) {
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  EXPECT_EQ(Step("x3fpdc", 0), 1u);
}

// The I65 module: its own parser for the distortion data, the old layout for the rest.

TEST_F(Imx343Module, AnI65ModuleGetsItsOwnParserAndTheOldLayoutsModuleData) {
  rig::camera::calibration::I65Image image(/*wide=*/false);
  // 9 << 3 is 0x48, the last byte of the header logged below, and gives module id 9 as in the old
  // layout.
  image.Put8(3, 9 << 3);
  image.Put8(9, 1 << 5);
  image.PutDistortion(4, 1.5, 7, 24);  // the largest reprojection error
  Place({image.bytes().begin(), image.bytes().end()});
  Boot();
  ProbeAndRead();
  EXPECT_EQ(LogCount("NVM Header 14 00 00 48 eccReg = 0x21\n"), 1u);
  EXPECT_EQ(Step("x3info", 0), 9u) << "module id from the old layout's byte 3";
  EXPECT_EQ(Step("x3info", 1), 1u);
  ASSERT_EQ(Step("x3cal", 1), 0u);
  EXPECT_EQ(Step("x3cal", 2), 0xC302u);
  // The error of 1.5 is reported in millionths.
  EXPECT_EQ(Step("x3cal", 3), 1'500'000u);
  EXPECT_EQ(Step("x3cal", 0), 1u) << "the layout has no block directory";
}

TEST_F(Imx343Module, AnOldLayoutModuleHasNoParserToAskForCalibration) {
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  EXPECT_EQ(Step("x3cal", 0), 1u);
  EXPECT_EQ(Step("x3cal", 1), 1u);
}

// The partner's extrinsic record fills the focus record's gaps and the focus record fills the
// record's: the wide camera's calibration temperature and focal-length slope (mm per °C there,
// µm per °C in the focus record), and the four measured chart distances as the focus points'.
TEST_F(Imx343Module, APartnersExtrinsicRecordAndTheFocusRecordFillEachOthersGaps) {
  Place(OldLayoutModule());
  Boot();
  ProbeAndRead();
  ASSERT_EQ(Step("x3apsf", 0), 0u) << "the old layout has no focal-length temperature";
  ASSERT_EQ(Step("x3apsf", 2), 0u);
  // 30.5 degrees and 0.0009 mm per degree, with the charts.
  EXPECT_EQ(Step("x3extset", 30'500, 900, 1), 0u);
  // Temperatures pass through the steps in thousandths of a degree.
  EXPECT_EQ(Step("x3apsf", 0), 30'500u);
  EXPECT_EQ(Step("x3apsf", 1), 900u) << "0.0009 mm is 0.9 um per degree";
  // The step supplies these distances itself when its third argument is 1. They have fractions, so
  // a value cut to whole units would show.
  const uint64_t charts[4] = {400'500, 700'250, 1'000'750, 2'000'500};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Step("x3apsf", 2 + i), charts[i]) << i;
  // A record with neither value nor charts takes the focus record's and changes none of it.
  EXPECT_EQ(Step("x3extset", 0, 0, 0), 0u);
  // Zero counts as a missing value, so the earlier temperature and slope stay.
  EXPECT_EQ(Step("x3apsf", 0), 30'500u);
  EXPECT_EQ(Step("x3apsf", 1), 900u);
  EXPECT_EQ(Step("x3apsf", 2), 400'500u) << "absent charts leave the focus points";
  // A record of its own wins; a negative temperature is a value, not a gap.
  EXPECT_EQ(Step("x3extset", static_cast<uint64_t>(int64_t{-5'250}), 1'200, 0), 0u);
  // The negative temperature passes through the unsigned interface as its two's complement, so the
  // expected value gets the same cast.
  EXPECT_EQ(Step("x3apsf", 0), static_cast<uint64_t>(int64_t{-5'250}));
  EXPECT_EQ(Step("x3apsf", 1), 1'200u);
}

// Mode 0, the link and the first stream.

class Imx343FirstStream : public Imx343Module {
 protected:
  // A line takes 8448 bytes, already a multiple of 64, so the rounding in SifOutStep leaves the
  // stride as it is and Sample can use it directly.
  static constexpr uint32_t kWidth = 4224, kHeight = 3024, kStride = kWidth * 2;
  uint16_t Sample(uint32_t column, uint32_t row) {
    uint16_t value;
    // Samples are unpacked: each RAW10 value fills two bytes, which are copied from bus memory as
    // they lie.
    std::memcpy(&value, board.bus().Bytes(buffer + row * kStride + 2 * column, 2).data(), 2);
    return value;
  }
  // Set up while the fixture is constructed, which works because the camera belongs to a base
  // class that already exists. SifOutStep needs the address aligned to 64 bytes.
  uint32_t buffer = camera.memory().Allocate(kStride * kHeight);
};

TEST_F(Imx343FirstStream, Mode0TrainsTheLinkAndStreamsTheSolidPatternToSif0) {
  Place(OldLayoutModule());
  // Needs the placed sensor, so it comes after Place, and it is set before anything can train the
  // link.
  placed->aux()->SetTrainingDelay(3);
  Boot();
  ProbeAndRead();
  chip.ClearTransfers();
  // Before streaming, the step just stores the index. x3cfg uses it later, which shows in the link
  // rate register below.
  EXPECT_EQ(Step("x3mipi", 2), 0u);
  EXPECT_TRUE(chip.Transfers().empty()) << "not streaming: only the index is kept";
  ASSERT_EQ(Step("x3cfg", 0), 0u);
  Settle();
  EXPECT_EQ(LogCount("HZE ES2 Sensor C2F00 Config FW Ver: 3.2.2, Cfg#: 0\n"), 1u);
  const std::pair<uint16_t, uint8_t> patch[] = {
      {0x4905, 0x3B}, {0x448A, 0x0D}, {0x48CB, 0x1C}, {0x448E, 0x0F}, {0x4915, 0x39},
      {0x44A2, 0x0C}, {0x48DB, 0x1E}, {0x44A6, 0x10}, {0x4925, 0x46}, {0x492D, 0x46},
      {0x44BA, 0x0B}, {0x44C6, 0x0B}, {0x48EB, 0x1D}, {0x44BE, 0x13}, {0x44CA, 0x13}};
  for (const auto& [reg, value] : patch) EXPECT_EQ(chip[reg], value) << std::hex << reg;
  EXPECT_EQ(Value(chip, 0x0528, 2), 0x7544u) << "30020, link index 2";
  for (uint32_t lane = 0; lane < 4; ++lane) EXPECT_EQ(chip[0x0518 + lane], 8);
  EXPECT_EQ(LogCount("HsOutputVoltage (indv) IMX343: 300 mV: reg: 0x08080808\n"), 1u);
  EXPECT_EQ(chip[0x300F], 0x15);
  EXPECT_EQ(chip[0x5204], 0x00);
  // 0x1080 is 4224 and 0x0BD0 is 3024, the width and height that the buffer is laid out for.
  EXPECT_EQ(Value(chip, 0x0178, 2), 0x1080u);
  EXPECT_EQ(Value(chip, 0x017A, 2), 0x0BD0u);
  EXPECT_EQ(Value(chip, 0x01D1, 2), 0x0808u);
  EXPECT_EQ(Value(chip, 0x01DD, 2), 0x0808u);
  EXPECT_EQ(chip[0x0347], 46) << "ceil(4128 x 8.8 MHz / 792 MHz)";
  EXPECT_EQ(chip[0x0108], 0);
  EXPECT_EQ(chip[0x0109], 0);
  EXPECT_EQ(Value(chip, 0x0151, 3), 0u);
  EXPECT_EQ(chip[0x4125], 0);
  EXPECT_EQ(chip[0x4126], 0x0F);
  // 30020 units of 200 kHz are 6.004 GHz, and the MIPI figure is half of that.
  EXPECT_EQ(Step("x3lpdpg", 2), 6'004'000'000u);
  EXPECT_EQ(Step("x3mipig", 2), 3'002'000'000u);

  // The receiving side is readied first: output DMA, then the LPDP channel, then the sensor's
  // training, and streaming last. The size argument carries the width in its low 16 bits and the
  // height above.
  ASSERT_EQ(Step("sifout", 0, buffer, kWidth | kHeight << 16), 0u);
  ASSERT_EQ(Step("lpdpup", 0), 0u);
  EXPECT_EQ(Step("x3train"), 0u);
  EXPECT_EQ(chip[0x0511], 0x83);
  EXPECT_EQ(LogCount("LPDP full link training passed!: 0x0000  0x4D\n"), 1u);
  EXPECT_TRUE(placed->LinkUp());

  ASSERT_EQ(Step("x3patt", 3, 1), 0u);
  ASSERT_EQ(Step("x3strm"), 0u);
  // At 16.7 ms a frame, 60 ms have room for three, so asking for two leaves time for the start.
  board.RunFor(60ms);
  EXPECT_EQ(chip.period(), 16'668'364ns) << "3198 x 4128 / 792 MHz";
  EXPECT_GE(placed->feed().delivered(), 2u);
  EXPECT_EQ(chip.geometry().width, kWidth);
  EXPECT_EQ(chip.geometry().height, kHeight);
  // Bayer RGGB at the origin: R and B 0, both greens 1023.
  EXPECT_EQ(Sample(0, 0), 0);
  EXPECT_EQ(Sample(1, 0), 1023);
  EXPECT_EQ(Sample(0, 1), 1023);
  EXPECT_EQ(Sample(1, 1), 0);
  // The last column and row are both odd, which is a blue site, and its left neighbour is green.
  // Checking them shows that the DMA wrote the frame to its far corner with the right stride.
  EXPECT_EQ(Sample(kWidth - 1, kHeight - 1), 0);
  EXPECT_EQ(Sample(kWidth - 2, kHeight - 1), 1023);
}

}  // namespace
