// The rear time-of-flight sensor, an IMX590 (ES2) on board 172's bus 9 behind channel 5's rails:
// its banks with the chip's own CRC and the bias-monitor registers, the global configuration,
// the frame-sync triggers, the calibration image, its OTP and module EEPROM, link training,
// health check, temperature and the debug functions. Judges: the chip model's registers and
// logs, the encoder's image, Boost.CRC, and closed forms worked out by hand.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include <gmock/gmock.h>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/tof_data.h"
#include "rig/devices/camera/calibration/checksums.h"
#include "rig/devices/camera/calibration/imx590/imx590_image.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"
#include "rig/devices/camera/storage/module_eeprom.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::calibration::EncodeImx590Calibration;
using rig::camera::calibration::Imx590Calibration;
using rig::camera::sensors::Imx590Model;
using testing::HasSubstr;
using testing::Not;

constexpr uint8_t kEs2 = 2;
constexpr uint16_t kMultiplier = 100;
constexpr uint64_t kChecksum = 1 << 16;
constexpr uint64_t kSameBank = 4 << 8;
constexpr uint64_t kModulationMask = 1 << 5;

float Float(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }

/// Board 172's rear depth position: I2C master 1 carries its bus 9; channel 0's clock and
/// shutdown rails. The depth frames themselves are not fed to a sensor interface here, so the
/// link is named only for the placement.
rig::SensorPlacement Board172Channel5(const rig::CameraBoard& camera) {
  return {.bus = 1,
          .rails = {camera.rails().channel0_clock, camera.rails().channel0_enable},
          .link = {rig::camera::sensors::LinkKind::kMipi, 1},
          .sif = 3};
}

class Tof : public modules_test::ModuleScenario {
 protected:
  explicit Tof(uint8_t revision = kEs2) : ModuleScenario(172), chip{board, revision, kMultiplier} {}

  /// Boots and probes; the sensor is then powered and constructed.
  void Probe() {
    Boot();
    ASSERT_EQ(Step("tofprobe"), 1u);
    Step("tofdbg", 10);
  }
  /// Hands the driver a calibration image through host memory.
  void HandOver(const std::vector<uint8_t>& image) {
    const uint32_t address = host.memory().Allocate(image.size());
    host.memory().WriteBytes(address, std::as_bytes(std::span(image)));
    ASSERT_EQ(Step("tofnvm", address, image.size()), 0u);
  }
  std::vector<uint8_t> BankBytes(uint64_t seed, uint32_t period) {
    const sCIspTofBankConfig bank = tof_test::Bank(seed, period);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&bank);
    return {bytes, bytes + sizeof bank};
  }
  uint32_t Vbd(uint16_t reg) const { return chip.Value32(reg); }

  Imx590Model chip;
  rig::PlacedSensor placed{camera, chip, Board172Channel5(camera)};
};

TEST_F(Tof, TheProbeFindsTheChipBehindItsRailsAndNamesItsRevision) {
  Probe();
  EXPECT_TRUE(chip.powered());
  EXPECT_THAT(log(), HasSubstr("IMX590: ES2 Capture5Sensor 640 480 83.5087"));
  EXPECT_EQ(Step("tofspec", 8), kMultiplier) << "read from 0x0122 at construction";
  EXPECT_EQ(Step("sensid", tof_test::kChannel), 0x590u);
}

TEST_F(Tof, ABankIsWrittenWholeOnceThenOnlyItsCommandsAndTheChipChecksItsCrc) {
  Probe();
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask), 1u << 8);
  EXPECT_EQ(Vbd(0x011C), 0u) << "no period yet";
  chip.ClearLogs();

  EXPECT_EQ(Step("tofbank", 0 | kSameBank | kChecksum, 1, 40'000), 1u << 8);
  const std::vector<uint8_t> bank0 = BankBytes(1, 40'000);
  const uint16_t crc = rig::camera::calibration::Crc16Reflected2D(bank0);
  ASSERT_EQ(chip.commands().size(), 2u);
  EXPECT_EQ(chip.commands()[0], 0x0100'0000u);
  EXPECT_EQ(chip.commands()[1], 0x0200'0000u | crc);
  EXPECT_EQ(chip.last_crc(), crc);
  EXPECT_EQ(chip.BankBursts(), 30u);
  EXPECT_TRUE(std::equal(bank0.begin(), bank0.end(), chip.bank(0).begin()));
  EXPECT_EQ(Vbd(0x011C), 11'600u);
  EXPECT_EQ(Vbd(0x0038), 38'799u);
  EXPECT_EQ(Vbd(0x0030), 51'599u);
  EXPECT_EQ(Vbd(0x4408), 15'000u);
  EXPECT_EQ(chip[0x01E6], 0) << "TBCERR";

  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank", 0 | kSameBank | kChecksum, 1, 40'000), 0u);
  ASSERT_EQ(chip.writes().size(), 2u) << "begin and end only";
  EXPECT_EQ(chip.writes()[0].first, 0x01FCu);
  EXPECT_EQ(chip.writes()[1].first, 0x01FCu);

  EXPECT_EQ(Step("tofbank", 1 | kSameBank | kChecksum, 2, 20'000), 1u << 8);
  EXPECT_EQ(Vbd(0x011C), 11'600u);
  EXPECT_EQ(Vbd(0x0038), 18'799u);
  EXPECT_EQ(Vbd(0x0030), 31'599u);
  EXPECT_EQ(Vbd(0x4408), 4'722u);
}

TEST_F(Tof, ASpoiledBankFailsTheChipsCheckAndABankPastTheFourIsRefusedUnwritten) {
  Probe();
  chip.FlipReceivedByte(100);
  EXPECT_EQ(Step("tofbank", 2 | kSameBank | kChecksum, 3, 40'000) & 0xFF, 1u);
  EXPECT_THAT(log(), HasSubstr("Checksum verification failed\n"));
  EXPECT_EQ(chip[0x01E6], 0) << "cleared";
  ASSERT_FALSE(chip.writes().empty());
  EXPECT_EQ(chip.writes().back().first, 0x01E6u);

  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank", 5 | kSameBank | kChecksum, 3, 40'000), 1u);
  EXPECT_TRUE(chip.writes().empty());
}

TEST_F(Tof, RunsThatTheBusRefusedAreSentWithTheNextLoadOfTheSameBank) {
  Probe();
  // 300 µs left in the blank: a 56-byte run needs 1.5 x 59 entries of 8 µs at 1 MHz, 708 µs.
  Step("margin", tof_test::kChannel, 300);
  ASSERT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000) & 0xFF, 0u);
  const std::vector<uint8_t> bank0 = BankBytes(1, 40'000);
  ASSERT_FALSE(std::equal(bank0.begin(), bank0.end(), chip.bank(0).begin()));

  Step("margin", tof_test::kChannel, 1'000'000);
  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 1u << 8);
  EXPECT_TRUE(std::equal(bank0.begin(), bank0.end(), chip.bank(0).begin()));
  EXPECT_EQ(chip.BankBursts(), 29u) << "the 12-byte last run, 180 µs, had gone through";
}

TEST_F(Tof, ATransmitterBankSequenceThatTheBusRefusedIsSentWithTheNextCall) {
  Probe();
  constexpr uint64_t kSequence = 0x04'03'02'01'00;  // banks 0-3, then the count 4
  // 20 µs left in the blank: too little for the five bytes and their address.
  Step("margin", tof_test::kChannel, 20);
  EXPECT_EQ(Step("toftbc", kSequence), 0u) << "fired: the refusal is not reported";
  ASSERT_NE(chip.Value32(0x01CC), 0x0001'0203u);

  Step("margin", tof_test::kChannel, 1'000'000);
  EXPECT_EQ(Step("toftbc", kSequence), 0u);
  EXPECT_EQ(chip.Value32(0x01CC), 0x0001'0203u);
  EXPECT_EQ(chip.Value32(0x01CD), 0x0102'0304u);
}

TEST_F(Tof, AModulationThatTheBusRefusedIsSentWithTheNextCall) {
  Probe();
  const sCIspTofGlobalConfig config = tof_test::Global(120, 7);
  const uint32_t entry0 = uint32_t{config.priModulation.entries[0].bytes[0]} << 24 |
                          uint32_t{config.priModulation.entries[0].bytes[1]} << 16 |
                          uint32_t{config.priModulation.entries[0].bytes[2]} << 8 |
                          config.priModulation.entries[0].bytes[3];
  Step("margin", tof_test::kChannel, 20);
  EXPECT_NE(Step("tofglob", 120, 7, kModulationMask) & 0xFF, 0u) << "the bus error";
  ASSERT_NE(chip.Value32(0x0130), entry0);

  Step("margin", tof_test::kChannel, 1'000'000);
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask), 1u << 8);
  EXPECT_EQ(chip.Value32(0x0130), entry0);
}

TEST_F(Tof, SuperPixelsOutOfRangeOrTooCloseAreRefusedBeforeAnyWrite) {
  Probe();
  chip.ClearLogs();
  Step("tofpatch", 2 + 9, 126);
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 4, 40'000), 1u);
  EXPECT_THAT(log(), HasSubstr("Error in SPX address range for SP: 9 (row: 0, col: 9)\n"));
  EXPECT_THAT(log(), HasSubstr("spx:126, spXAddressRanges[9]={56, 125}\n"));
  Step("tofpatch", 0, 0, 1);
  Step("tofpatch", 2 + 2, 33);
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 4, 40'000), 1u);
  EXPECT_THAT(log(), HasSubstr("Error in horizontal spot spacing for SP: 0 (row: 0, col: 0)\n"));
  EXPECT_TRUE(chip.writes().empty());
  Step("tofpatch", 0, 0, 1);
  Step("tofpatch", 2 + 2, 34);
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 4, 40'000), 1u << 8);
}

TEST_F(Tof, AModulationOrDitheringPastItsSixteenEntriesIsRefusedUnwritten) {
  Probe();
  chip.ClearLogs();
  constexpr uint64_t kDitheringMask = 1 << 6;
  // Bits 32 and up of the mask step: the last index + 1 of the modulation, then of the dithering.
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask | kDitheringMask | uint64_t{16 + 1} << 32), 1u);
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask | kDitheringMask | uint64_t{16 + 1} << 40), 1u);
  EXPECT_TRUE(chip.writes().empty());
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask | uint64_t{15 + 1} << 32), 1u << 8)
      << "the sixteenth entry is the last";
  EXPECT_EQ(chip[0x012F], 15);
}

TEST_F(Tof, TheBiasMonitorFollowsTheSmallestModulationAndThePeriod) {
  Probe();
  Step("tofglob", 96, 9, kModulationMask);
  Step("tofbank", 0 | kSameBank, 5, 50'000);
  EXPECT_EQ(Vbd(0x011C), 14'500u);
  EXPECT_EQ(Vbd(0x0038), 48'499u);
  EXPECT_EQ(Vbd(0x0030), 64'499u);
  EXPECT_EQ(Vbd(0x4408), 15'000u);
  // The same modulation and period again: nothing to write.
  chip.ClearLogs();
  EXPECT_EQ(Step("tofglob", 96, 9, kModulationMask), 0u);
  EXPECT_TRUE(chip.writes().empty());
}

TEST_F(Tof, AnOffsetFrameShiftsTheLoadedBankAndTheCacheFollowsTheChip) {
  Probe();
  ASSERT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 1u << 8);
  chip.ClearLogs();
  constexpr uint64_t kShiftAndReferences = uint64_t{1 | 2} << 24;
  const uint64_t shift = 2 | 3 << 8 | 11 << 16 | uint64_t{131} << 24;
  EXPECT_EQ(Step("tofshift", 0 | kSameBank | kShiftAndReferences, shift, 0x10000), 1u << 8);
  ASSERT_EQ(chip.commands().size(), 3u);
  EXPECT_EQ(chip.commands()[0], 0x0100'0004u);
  EXPECT_EQ(chip.commands()[1], 0x0302'0003u);
  EXPECT_EQ(chip.commands()[2], 0x0201'0000u);
  const std::vector<uint8_t> original = BankBytes(1, 40'000);
  EXPECT_EQ(chip.bank(0)[2], original[2] + 2) << "spx of super-pixel 0";
  EXPECT_EQ(chip.bank(0)[146 + 143], original[146 + 143] + 3) << "spy of super-pixel 143";
  EXPECT_EQ(chip.bank(0)[434], 11);
  EXPECT_EQ(chip.bank(0)[435], 131);

  // The original bank again: only the super-pixels and references differ from the cache.
  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 1u << 8);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), chip.bank(0).begin()));
  for (const Imx590Model::WriteTransfer& write : chip.writes()) {
    if (write.first == 0x01FC) continue;
    EXPECT_GE(write.first, 0x0300u);
    EXPECT_LT(write.first, 0x0300u + 436);
  }
}

TEST_F(Tof, OffsetWordsThatTheBusRefusedAreSentWithTheNextOffsetFrame) {
  Probe();
  ASSERT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 1u << 8);
  constexpr uint64_t kOffsetWords = uint64_t{0x00C0'FFEE} << 32 | 0x10000;  // A = 0x11223344
  const auto holdsWords = [this] {
    const Imx590Model::BankImage& bank = chip.bank(0);
    const uint8_t words[] = {0x11, 0x22, 0x33, 0x44, 0x00, 0xC0, 0xFF, 0xEE};
    return std::equal(std::begin(words), std::end(words), bank.begin() + 1592);
  };
  Step("margin", tof_test::kChannel, 20);
  Step("tofshift", 0 | kSameBank, 0, kOffsetWords);
  ASSERT_FALSE(holdsWords());

  Step("margin", tof_test::kChannel, 1'000'000);
  Step("tofshift", 0 | kSameBank, 0, kOffsetWords);
  EXPECT_TRUE(holdsWords());
}

TEST_F(Tof, AnImageEqualToTheOffsetFramesBankGoesOutWithItsOwnCrc) {
  Probe();
  ASSERT_EQ(Step("tofbank", 0 | kSameBank | kChecksum, 1, 40'000), 1u << 8);
  ASSERT_EQ(Step("tofshift", 0 | kSameBank, 0, 0x1234), 1u << 8) << "a new bank word";
  std::vector<uint8_t> shifted = BankBytes(1, 40'000);
  shifted[0] = 0x12;
  shifted[1] = 0x34;
  ASSERT_TRUE(std::equal(shifted.begin(), shifted.end(), chip.bank(0).begin()));

  // The host sends what the sensor now holds, checked: nothing to write, the image's CRC.
  Step("tofpatch", 0, 0x12);
  Step("tofpatch", 1, 0x34);
  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank", 0 | kSameBank | kChecksum, 1, 40'000), 0u);
  const uint16_t crc = rig::camera::calibration::Crc16Reflected2D(shifted);
  ASSERT_EQ(chip.commands().size(), 2u);
  EXPECT_EQ(chip.commands()[1], 0x0200'0000u | crc);
  EXPECT_EQ(chip.last_crc(), crc);
  EXPECT_EQ(chip.BankBursts(), 0u);
  EXPECT_THAT(log(), Not(HasSubstr("Checksum verification failed")));
}

TEST_F(Tof, AnOffsetFrameThatTheChipRefusesLeavesTheCachedSuperPixels) {
  Probe();
  ASSERT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 1u << 8);
  // The shift asks for the CRC check with a CRC of 0: the chip's own differs.
  // The shift was sent, so the call reports a change with its refusal.
  EXPECT_EQ(Step("tofshift", 0 | kSameBank | kChecksum | uint64_t{1} << 24, 2, 0x10000),
            1u | 1u << 8);
  EXPECT_THAT(log(), HasSubstr("Invalid super pixel coordinates (rc=1)\n"));
  EXPECT_EQ(chip[0x01E6], 0) << "cleared";
  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 0u) << "the cache was not shifted";
}

TEST_F(Tof, APeriodShorterThanTheGuardGivesZeroNotAWrappedCount) {
  Probe();
  Step("tofglob", 120, 7, kModulationMask);
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 6, 100), 1u << 8);
  // b = 100 - 1200 - 1 is negative: 0; c = 1200 + 0 + 11600.
  EXPECT_EQ(Vbd(0x0038), 0u);
  EXPECT_EQ(Vbd(0x0030), 12'800u);
  EXPECT_EQ(Vbd(0x4408), 0u);
  EXPECT_THAT(log(), HasSubstr("Out of bounds while calculating VBDRCHG_PRI: 0.000000 < "
                               "1200000.000000\n"));
}

TEST_F(Tof, ABusyFlagThatNeverClearsEndsEachWaitAfterABoundedNumberOfReads) {
  Probe();
  chip.HoldBusy(true);
  chip.ClearReads();
  EXPECT_EQ(Step("tofbank", 0 | kSameBank, 1, 40'000), 1u << 8);
  EXPECT_THAT(log(), HasSubstr("Error reading from TBCBSY (0x1e4)\n"));
  EXPECT_LE(chip.reads(), 2u * 1001u);
  EXPECT_GE(chip.reads(), 2u * 1001u - 2);
}

class TofEs1 : public Tof {
 protected:
  TofEs1() : Tof(1) {}
};

TEST_F(TofEs1, AFirstSiliconBankEndsInTwoSingleBytesAndLeavesTheBiasMonitorAlone) {
  Probe();
  EXPECT_THAT(log(), HasSubstr("IMX590: ES1 Capture5Sensor"));
  Step("tofglob", 120, 7, kModulationMask);
  board.RunFor(std::chrono::milliseconds(5));  // The modulation's fired runs reach the chip.
  chip.ClearLogs();
  EXPECT_EQ(Step("tofbank1", 1 | kSameBank | kChecksum, 1, 40'000), 1u << 8);
  const std::vector<uint8_t> full = BankBytes(1, 40'000);
  const std::vector<uint8_t> es1(full.begin(), full.begin() + 1618);
  ASSERT_EQ(chip.commands().size(), 2u);
  EXPECT_EQ(chip.commands()[0], 0x0101'0001u);
  EXPECT_EQ(chip.commands()[1], 0x0200'0000u | rig::camera::calibration::Crc16Reflected2D(es1));
  EXPECT_TRUE(std::equal(es1.begin(), es1.end(), chip.bank(1).begin()));
  // 404 words in runs of 14 words, then the two bytes beyond them one by one, then the end.
  const auto& writes = chip.writes();
  ASSERT_EQ(writes.size(), 2u + 29 + 2);
  EXPECT_EQ(writes[writes.size() - 3].first, 0x0300u + 1616);
  EXPECT_EQ(writes[writes.size() - 2].first, 0x0300u + 1617);
  EXPECT_EQ(writes[writes.size() - 2].bytes.size(), 1u);
  for (const Imx590Model::WriteTransfer& write : writes) {
    EXPECT_TRUE(write.first < 0x0300 + 1618 || write.first == 0x01FC) << std::hex << write.first;
  }
  EXPECT_EQ(Vbd(0x011C), 0u) << "no bias-monitor registers on the first silicon";
}

class TofStreaming : public Tof {
 protected:
  /// I2C-triggered sync with a fake frame-sync period of `period` ns, then streaming.
  void StartWithImage(uint64_t period = 10'000'000) {
    Probe();
    Step("tofsync", 4, period);
    Imx590Calibration fields;
    fields.layout = 0x40;
    fields.memory_version = 0x08;
    fields.spots2 = {30, 90, 0x12, 0x34};
    HandOver(EncodeImx590Calibration(fields));
    ASSERT_EQ(Step("tofstart"), 0u);
    // Streaming start fires the first frame; the sensor takes the next trigger after it.
    board.RunFor(std::chrono::milliseconds(10));
  }
};

TEST_F(TofStreaming, WithoutACalibrationImageStreamingIsRefused) {
  Probe();
  chip.ClearLogs();
  EXPECT_EQ(Step("tofstart"), 1u);
  EXPECT_THAT(log(), HasSubstr("IMX590 StreamStart: NVM not initualized!\n"));
  EXPECT_TRUE(chip.writes().empty());
}

TEST_F(TofStreaming, ATriggerWithAReferenceTimeFiresTheFrameAtTheEndOfThePeriod) {
  StartWithImage(10'000'000);
  const size_t before = chip.tof_frames().size();
  const rig::Time asked = board.now();
  EXPECT_EQ(Step("toftrig", 1000), 0u) << "a tenth of the period gone: the timer waits";
  board.RunUntil([&] { return chip.tof_frames().size() > before; }, std::chrono::milliseconds(30),
                 "the triggered frame");
  const rig::Duration late =
      chip.tof_frames().back().start - (asked - std::chrono::microseconds(1000));
  EXPECT_GE(late, std::chrono::milliseconds(10));
  EXPECT_LT(late, std::chrono::microseconds(10'400));
}

TEST_F(TofStreaming, ATriggerTheChipNeverTakesIsFiredABoundedNumberOfTimes) {
  StartWithImage(10'000'000);
  chip[0x4004] = 0;  // The chip no longer listens to 0x01F8: 0x01D1 stays 0.
  const size_t before = chip.tof_frames().size();
  chip.ClearReads();
  EXPECT_EQ(Step("toftrig", 9000), 0u) << "most of the period gone: the task fires at once";
  board.RunFor(std::chrono::milliseconds(1000));
  EXPECT_EQ(chip.tof_frames().size(), before);
  EXPECT_GE(chip.reads(), 1001u);
  EXPECT_LE(chip.reads(), 1001u + 1) << "the 1,001 polls and the trigger's own read";

  chip[0x4004] = 1;
  Step("toftrig", 9000);
  board.RunUntil([&] { return chip.tof_frames().size() > before; }, std::chrono::milliseconds(30),
                 "a frame after the task gave up");
}

TEST_F(TofStreaming, APeriodBeyond715MsKeepsItsDeadline) {
  StartWithImage(800'000'000);
  const size_t before = chip.tof_frames().size();
  const rig::Time asked = board.now();
  Step("toftrig", 500'000);  // More than half gone: the task runs at once, to the deadline.
  board.RunUntil([&] { return chip.tof_frames().size() > before; }, std::chrono::milliseconds(600),
                 "the triggered frame");
  const rig::Duration late =
      chip.tof_frames().back().start - (asked - std::chrono::milliseconds(500));
  EXPECT_GE(late, std::chrono::milliseconds(800));
}

TEST_F(TofStreaming, DeletingTheDriverWithItsTimerArmedLeavesNothingToFire) {
  StartWithImage(20'000'000);
  Step("toftrig", 100);
  const size_t before = chip.tof_frames().size();
  Step("sensdel", tof_test::kChannel);
  board.RunFor(std::chrono::milliseconds(40));
  EXPECT_EQ(chip.tof_frames().size(), before);
}

TEST_F(TofStreaming, TheSecondLayoutsSpotsReachTheBiasMonitor) {
  StartWithImage();
  EXPECT_THAT(log(), HasSubstr("VBD-SPX SP0:X=30,SP1:X=90,BM=0x0\n"));
  EXPECT_EQ(chip[0x0050], 30);
  EXPECT_EQ(chip[0x0051], 90);
  EXPECT_EQ(chip[0x0052], 0x12);
  EXPECT_EQ(chip[0x4121], 30);
  EXPECT_EQ(chip[0x4124], 90);
  EXPECT_EQ(chip[0x4004], 1) << "I2C sync";
}

TEST_F(Tof, TheCalibrationRecordAppliesItsOffsetScaleAndDefaults) {
  Probe();
  Imx590Calibration fields;
  fields.memory_version = 0x39;
  fields.layout = 0x41;
  fields.configuration = 0x22;
  fields.project = {1, 2, 3};
  fields.vendor = {7, '4', 9, 11, 12, 13};
  fields.coefficients2 = {18.0F, 0.2F, 0.001F};
  fields.coefficient_version2 = 20;
  fields.printed2 = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  HandOver(EncodeImx590Calibration(fields));
  EXPECT_THAT(log(), HasSubstr("IMX590ES2 C4122 EEPROM=39 Proj=01,02,03 Ven=34,09,07,0B,0C,0D "
                               "CAL=14,A1,A2,A3,A4,A5\n"));
  EXPECT_EQ(Step("tofcal", 0), 9u | 0x41u << 8);
  EXPECT_FLOAT_EQ(Float(Step("tofcal", 1)), 18.6F);
  EXPECT_FLOAT_EQ(Float(Step("tofcal", 2)), 0.025F);
  EXPECT_FLOAT_EQ(Float(Step("tofcal", 3)), 0.0F);
  EXPECT_EQ(Step("tofcal", 4), 0xFFu);
  EXPECT_FLOAT_EQ(Float(Step("tofcal", 5)), 1.25F);
  EXPECT_THAT(log(), HasSubstr("Bad VBD coefficient version! Applying 0.6v offset...\n"));
  EXPECT_THAT(log(), HasSubstr("vbd_coeff_p1: NVM not programmed, using default: 0.025000\n"));
  EXPECT_THAT(log(), HasSubstr("vbd_coeff_p2: NVM not programmed, using default: 0.000000\n"));
}

TEST_F(Tof, TheFirstLayoutGivesItsWordsAndReplacesACoefficientOutOfRange) {
  Probe();
  Imx590Calibration fields;
  fields.memory_version = 0x09;
  fields.layout = 0x20;
  fields.words = {0x01020304, 5, 6};
  fields.calibration_byte = 0x77;
  fields.coefficients = {16.9F, 0.05F, 0.0F};
  HandOver(EncodeImx590Calibration(fields));
  EXPECT_FLOAT_EQ(Float(Step("tofcal", 1)), 19.0F);
  EXPECT_FLOAT_EQ(Float(Step("tofcal", 2)), 0.05F);
  EXPECT_EQ(Step("tofcal", 4), 0x77u);
  EXPECT_EQ(Step("tofcal", 6), 0x01020304u);
  EXPECT_THAT(log(), HasSubstr("vbd_coeff_p0: NVM not programmed, using default: 19.000000\n"));
}

class TofModule : public Tof {
 protected:
  TofModule() {
    image = EncodeImx590Calibration({.memory_version = 8, .layout = 0x40, .spots2 = {5, 6, 7, 8}});
    chip.SetOtpImage({image.begin(), image.begin() + 2048});
    eeprom_image.assign(64, 0);
    const uint8_t serial[11] = {'#', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::memcpy(&eeprom_image[0x13], serial, sizeof serial);
    eeprom_image[4] = 0x12;
    eeprom_image[5] = 0x34;
  }
  uint64_t Sum(size_t offset, size_t length) const {
    uint64_t sum = 0;
    for (size_t i = offset; i < offset + length; ++i) sum = sum * 31 + image[i];
    return sum;
  }
  std::vector<uint8_t> image;
  std::vector<uint8_t> eeprom_image;
};

TEST_F(TofModule, TheOtpIsReadByPagesOrFromTheOffsetsOwnPageAndNeverPastTheBuffer) {
  Probe();
  EXPECT_EQ(Step("tofotp", 100, 10), Sum(100, 10));
  EXPECT_EQ(chip[0x3202], 1) << "the page holding offset 100";
  EXPECT_EQ(Step("tofotp", 2040, 100), Sum(2040, 8)) << "clamped to the 2048-byte buffer";
  EXPECT_EQ(chip[0x3300], 0x21) << "ECC on";
  EXPECT_EQ(Step("tofotp", 0, 2048), Sum(0, 2048));
}

TEST_F(TofModule, AnOtpPageThatNeverBecomesReadyEndsTheLoadAfterABoundedNumberOfReads) {
  Probe();
  chip.HoldOtpNotReady(true);
  chip.ClearReads();
  Step("tofotp", 0, 128);
  EXPECT_EQ(chip.reads(), 1001u) << "the first page's polls; its window is not read";
  chip.HoldOtpNotReady(false);
  EXPECT_EQ(Step("tofotp", 0, 2048), Sum(0, 2048)) << "nothing was marked read";
}

TEST_F(TofModule, ModuleInformationTakesTheSerialAndPointsTheImageAtTheDriversOwn2048Bytes) {
  rig::camera::ModuleEeprom eeprom(board, eeprom_image);
  camera.i2c_bus(1).Attach(rig::camera::ModuleEeprom::kAddress, eeprom);
  Probe();
  HandOver(image);
  EXPECT_EQ(Step("tofotp", 0, 2048), Sum(0, 2048));
  EXPECT_EQ(Step("tofmod"), 0u);
  EXPECT_THAT(log(), HasSubstr("KT SN: "));
  // The spots of the second layout lie past the sensor's 2048 bytes: not programmed.
  EXPECT_EQ(Step("tofstart"), 0u);
  EXPECT_THAT(log(), HasSubstr("VBD-SPX: NVM not programmed, using defaults...\n"));
}

TEST_F(Tof, TheTemperatureCodeIsInterpolatedOverItsBreakpoints) {
  Probe();
  const std::pair<uint8_t, float> cases[] = {{0, -15.0F}, {6, -12.5F}, {243, 85.0F}, {255, 90.0F}};
  for (const auto& [code, celsius] : cases) {
    chip[0x010C] = code;
    EXPECT_FLOAT_EQ(Float(Step("toftemp")), celsius) << "code " << int{code};
  }
  EXPECT_EQ(chip[0x0108], 1) << "triggered while not streaming";
}

TEST_F(Tof, TheHealthCheckDecodesFaultsAndTheBiasMonitorAverage) {
  Probe();
  chip[0x02C4] = 'M';
  chip[0x0110] = 3;
  EXPECT_EQ(Step("tofvalid"), 0u);
  EXPECT_THAT(log(), HasSubstr("IMX590 Not streaming, Skipping state checks!\n"));
  EXPECT_THAT(log(), HasSubstr("IMX590 Not enough frames, Skipping VBDMON check!\n"));
  Step("tofspec", 2, 0);
  for (int i = 0; i < 40; ++i) Step("tofspec", 2, 1, 1021);
  EXPECT_EQ(Step("tofvalid"), 0x200000u);
  chip[0x02C7] = 17;
  EXPECT_EQ(Step("tofvalid"), 0x300000u);
  EXPECT_THAT(log(), HasSubstr("IMX590 Fault Decode 0x2C7: Full Link Training is NG (CR error)\n"));
}

TEST_F(Tof, FullLinkTrainingSendsItsListAndReportsAFailureWithoutFailing) {
  Probe();
  chip.ClearLogs();
  chip[0x02C4] = 'E';
  EXPECT_EQ(Step("toflink"), 0u);
  EXPECT_THAT(log(), HasSubstr("Capture5Sensor 0x02C4: 45 00 00 00, 0x110: 00\n"));
  ASSERT_FALSE(chip.writes().empty());
  EXPECT_EQ(chip[0x0224], 1);
  EXPECT_EQ(chip[0x0225], 1);
  EXPECT_EQ(chip[0x0200], 1);
  EXPECT_EQ(chip[0x0210], 1);
}

// A record that asks for the manual fast training (-2): the initial settings' link table carries
// 0x02EC = 1 and 0x02ED = 0x3C, and the training runs the chip's lanes by hand through 0xA598,
// watching the receiver's LANE0_1_STATUS: the record's auxiliary lane 8 lies on receiver 1, at
// 0x2_2BC2_0808 + 0x40000.
TEST_F(Tof, AManualFastTrainingRecordTrainsTheLanesByHand) {
  Probe();
  ASSERT_EQ(Step("toflinkw", static_cast<uint64_t>(-2)), 0u);
  (void)Step("tofmod");  // Takes the record's 350 mV output level.
  ASSERT_EQ(Step("tofcfg", 0), 0u);
  EXPECT_EQ(chip[0x02EC], 1);
  EXPECT_EQ(chip[0x02ED], 0x3C);
  constexpr uint64_t kLaneStatus = 0x2'2BC6'0808 - 0x2'2BC1'0000;
  const struct {
    uint32_t lanes;
    uint8_t fault, state;
    uint64_t result;
    const char* line;
  } cases[] = {
      {0x7, 0, 'M', 0, "IMX590 Fast Link Training Passed: 0x4d\n"},
      {0x7, 0, 'D', 0, "Manual DPCD RW State\n"},
      {0x1, 0, 'L', 0, "Symbol lock timeout(0) LANE0_1_STATUS: 0x1\n"},
      {0x0, 0, 'A', 1, "IMX590 LPDP fast link training has failed: 0x41\n"},
      {0x0, 5, 'M', 1, "IMX590 LPDP Man fast link training has failed: 0x05\n"},
  };
  for (const auto& c : cases) {
    camera.lpdp().Write(kLaneStatus, 4, c.lanes);
    chip[0x02C7] = c.fault;
    chip[0x02C4] = c.state;
    chip.ClearLogs();
    EXPECT_EQ(Step("toflink"), c.result) << c.line;
    EXPECT_THAT(log(), HasSubstr(c.line));
    // The fast table, its output level (350 mV: (350 - 100) / 25), then the lanes by hand.
    EXPECT_EQ(chip[0x0251], 0) << c.line;
    EXPECT_EQ(chip[0x0254], 4) << c.line;
    EXPECT_EQ(chip[0x0218], 10) << c.line;
    EXPECT_EQ(chip[0x0219], 10) << c.line;
    std::vector<uint8_t> steps;
    for (const Imx590Model::WriteTransfer& w : chip.writes()) {
      if (w.first == 0xA598 && !w.bytes.empty()) steps.push_back(w.bytes[0]);
    }
    EXPECT_EQ(steps, (std::vector<uint8_t>{7, 3, 2, 0})) << c.line;
  }
  EXPECT_THAT(log(), HasSubstr("HsOutputVoltage (indv) IMX590: 350 mV: reg: 0x0a\n"));
  EXPECT_THAT(log(), HasSubstr("Clk Recovery timeout(0) LANE0_1_STATUS: 0x0\n"));
  EXPECT_THAT(log(), HasSubstr("Link Training State\n"));
}

TEST_F(Tof, TheDebugFunctionsKeepTheirStatisticsAndRefuseBadArguments) {
  Probe();
  Step("tofspec", 2, 0);
  Step("tofspec", 2, 1, 10);
  Step("tofspec", 2, 1, 20);
  EXPECT_EQ(Step("tofspec", 2, 2), 15u);
  EXPECT_THAT(log(), HasSubstr("IM590 VBD Stats: Val=15.000000 Num=3"));
  EXPECT_EQ(Step("tofspec", 4, 3), 1u);
  EXPECT_EQ(Step("tofspec", 4, 2), 0u);
  EXPECT_EQ(Step("tofspec", 11), 2u);
  EXPECT_EQ(Step("tofspec", 5, 5), 1u);
  chip.ClearLogs();
  EXPECT_EQ(Step("tofspec", 3, 4, 0xDEAD'0000), 0u);
  EXPECT_TRUE(chip.writes().empty()) << "a list outside host memory is not used";
  EXPECT_EQ(Step("tofcfg", 12), 0u);
  EXPECT_EQ(Step("tofspec", 7), 0u);
  EXPECT_EQ(Step("tofcfg", 9), 0u);
  EXPECT_EQ(Step("tofspec", 7), 1u);
  chip.ClearLogs();
  Step("tofspec", 16, 1);
  ASSERT_EQ(chip.writes().size(), 4u);
  EXPECT_EQ(chip.writes()[2].first, 0x5E12u);
  EXPECT_EQ(chip.writes()[3].bytes.front(), 0);
}

TEST_F(Tof, InitialSettingsThirteenWriteNothingAndPowerOnWritesTheGlobalsAgain) {
  Probe();
  chip.ClearLogs();
  EXPECT_EQ(Step("tofinit", 13), 0u);
  EXPECT_TRUE(chip.writes().empty());
  Step("tofglob", 120, 7, kModulationMask);
  chip.ClearLogs();
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask), 0u);
  EXPECT_TRUE(chip.writes().empty());
  Step("tofpower", 1);
  EXPECT_EQ(Step("tofglob", 120, 7, kModulationMask), 1u << 8);
  EXPECT_FALSE(chip.writes().empty());
}

}  // namespace
