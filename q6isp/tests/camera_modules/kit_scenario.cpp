// The kit package's sensors against their chip models: the front IMX354 of board 174 (probe,
// module memory, settings, defects, streaming, per-frame updates, a pattern), the IMX229 of board
// 224 from its own lists, and the placeholder sensor's simulated frame signals. Expected values
// are closed forms worked out from the sensors' documentation, not from the drivers.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/sensor_otp/sensor_otp.h"
#include "rig/devices/camera/sensors/imx229/imx229_model.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/devices/camera/sensors/ov7739/ov7739_model.h"
#include "rig/devices/camera/sensors/ov9762/ov9762_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using namespace std::chrono_literals;
using rig::camera::calibration::EncodeImx229Otp;
using rig::camera::calibration::EncodeImx314Otp;
using rig::camera::calibration::Imx229Otp;
using rig::camera::calibration::Imx314Otp;
using rig::camera::sensors::Imx229Model;
using rig::camera::sensors::Imx314Model;
using rig::camera::sensors::Ov7739Model;
using rig::camera::sensors::Ov9762Model;
using rig::camera::sensors::Register;

enum Drive : uint64_t {
  kModuleInfo = 0,
  kConfig = 1,
  kStart = 2,
  kStop = 3,
  kExposureUs = 4,
  kAnalogGain = 5,
  kDigitalGain = 6,
  kFrameLength = 7,
  kMipiFreq = 8,
  kMipiFreqSet = 10,
  kTemperature = 9,
  kSerial = 11,
  kFlashRequest = 12,
  kFlashTrigger = 13,
  kStrobeSelect = 14,
  kBlackLevelClamp = 15,
};

constexpr unsigned kFrontChannel = 2;
constexpr unsigned kRearChannel = 0;

/// The front module: layout 0xF0, configuration 45 12, one category-2 defect at (1000, 700).
Imx314Otp FrontOtp() {
  Imx314Otp otp;
  otp.bytes = {{4, 0x45}, {5, 0x12}};
  otp.defectLayout = 2;
  otp.categories[2] = {{.x = 1000, .y = 700}};
  return otp;
}

class FrontImx354 : public modules_test::ModuleScenario {
 protected:
  FrontImx354() {
    chip.SetRevision(0xC0, 0x00);
    chip.SetOtp(EncodeImx314Otp(FrontOtp()));
  }
  uint32_t Reg(uint32_t address, uint8_t width = 1) const { return chip.Value({address, width}); }
  size_t Transfers() { return camera.i2c(2).log().size(); }
  /// When the camera power log first shows `text`, or never.
  rig::Time RailSwitch(std::string_view text) {
    for (const auto& e : camera.power().log()) {
      if (e.text == text) return e.at;
    }
    return rig::Time::max();
  }
  /// The start of the first transfer on the front bus from `from` on, or never.
  rig::Time FirstTransferFrom(rig::Time from) {
    for (const auto& t : camera.i2c(2).log()) {
      if (t.started >= from) return t.started;
    }
    return rig::Time::max();
  }
  /// When the chip first took a byte for `address`, or never.
  rig::Time FirstWriteOf(uint32_t address) const {
    for (const auto& w : chip.writes()) {
      if (w.address == address) return w.at;
    }
    return rig::Time::max();
  }

  Imx314Model chip{board, Imx314Model::Variant::kImx354};
  rig::PlacedSensor placed{camera, chip, rig::Board174Channel2(camera)};
};

TEST_F(FrontImx354, IsFoundAfterTheAccessCodeAndReadsItsWholeMemory) {
  Boot();
  // The clock line starts high: take it low, so that the probe's switching it on is seen.
  Step("gpioset", 1, 0);
  board.RunFor(1ms);
  const rig::Time t0 = board.now();
  EXPECT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
  // The clock and the enable line together 2 ms after the probe starts, the identity 2 ms after
  // them, and the access code 4 ms after the identity.
  const rig::Time clock = RailSwitch("channel 2 clock on");
  const rig::Time enable = RailSwitch("channel 2 enable on");
  ASSERT_NE(enable, rig::Time::max());
  // A 2 ms delay counts whole ticks from the tick in progress.
  EXPECT_GE(clock - t0, 1ms);
  EXPECT_LT(clock - t0, 2100us);
  EXPECT_LT(enable - clock, 50us) << "on together";
  const rig::Time identity = FirstTransferFrom(enable);
  EXPECT_GE(identity - enable, 2ms);
  const rig::Time access = FirstWriteOf(0x30EB);
  EXPECT_GE(access - identity, 4ms);
  EXPECT_LT(access - identity, 4500us);
  EXPECT_NE(log().find("IMX354 ES2 Sensor Found!\n"), std::string::npos);
  EXPECT_TRUE(chip.Accessed());
  EXPECT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  EXPECT_EQ(chip.PageLoads(), 2176u / 64) << "34 pages";
}

TEST_F(FrontImx354, ModeZeroSendsTheListsAndTheRevisionTable) {
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  EXPECT_NE(log().find("KV ES2 Sensor C4512 Config FW Ver: 1.1.1, Cfg#: 0\n"), std::string::npos);
  EXPECT_EQ(Reg(0x4531), 5u);
  EXPECT_EQ(Reg(0x452D), 5u);
  EXPECT_EQ(Reg(0x0305), 12u);
  EXPECT_EQ(Reg(0x030C, 2), 0x0613u) << "1555";
  // The 8-pair table of revision bytes from 192.
  const std::pair<uint32_t, uint32_t> revision[] = {{0x4D10, 0x8A}, {0x4D16, 0x30}, {0x4E8C, 0x30},
                                                    {0x4E8D, 0x8A}, {0x4E94, 0x38}, {0x4E95, 0x09},
                                                    {0x4E96, 0x38}, {0x4E97, 0x09}};
  for (const auto& [address, value] : revision) EXPECT_EQ(Reg(address), value) << address;
  EXPECT_EQ(Reg(0x0174, 2), 3856u);
  EXPECT_EQ(Reg(0x0176, 2), 2340u);
  EXPECT_EQ(Reg(0x0326), 0xB0u);
  EXPECT_EQ(Reg(0x0332, 2), 0u);
  EXPECT_EQ(Reg(0x0333, 2), 1u) << "the overlapping 16-bit writes, in their order";
  EXPECT_EQ(Reg(0x033C, 2), 0x0201u);
}

TEST_F(FrontImx354, TheDefectLandsInEachModesWindow) {
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  // (1000, 700): mode 0 unchanged; mode 1 less its window start 368 and crop 2; mode 4 folded.
  EXPECT_EQ(Step("kdefword", kFrontChannel, 0, 0), 1ull << 32 | (700u << 13 | 1000u));
  EXPECT_EQ(Step("kdefword", kFrontChannel, 0, 0) & 0xFFFF'FFFF, 0x5783E8u);
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 0, 0), 1ull << 48 | 1ull << 32 | 1000u << 16 | 700u);
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 1, 0), 1ull << 48 | 1ull << 32 | 632u << 16 | 698u);
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 4, 0), 1ull << 48 | 1ull << 32 | 1000u << 16 | 350u);
  EXPECT_EQ(Step("kshading", kFrontChannel), 1ull << 32 | 13u << 24 | 9u << 16 | 468u);
}

TEST_F(FrontImx354, StreamsAtItsPeriodAndTakesTheFrameUpdates) {
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kStart), 0u);
  board.RunFor(100ms);
  ASSERT_TRUE(chip.streaming());
  // 2528 x 4616 / (12 MHz / 7 x 204) = 33,367.95 µs.
  EXPECT_NEAR(rig::InSeconds(chip.period()) * 1e6, 2528.0 * 4616 / (12e6 / 7 * 204) * 1e6, 0.01);
  EXPECT_NEAR(rig::InSeconds(chip.period()) * 1e6, 33'367.95, 0.01);
  // 15,000 µs of 349,714,284 Hz: 5,245,714 clocks, 1136 lines of 4616.
  EXPECT_EQ(Step("kdrive", kFrontChannel, kExposureUs, 15000), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x015E, 2), 1136u);
  // 640: 65536 / 640 = 102, code 154 gives 642 > 640, so 153 (636).
  EXPECT_EQ(Step("kdrive", kFrontChannel, kAnalogGain, 640), 0u);
  board.RunFor(5ms);  // The bus sends a triggered batch from its own task.
  EXPECT_EQ(Reg(0x0157), 153u);
  const size_t before = Transfers();
  EXPECT_EQ(Step("kdrive", kFrontChannel, kAnalogGain, 640), 0u);
  EXPECT_EQ(Transfers(), before) << "the same code is not written again";
  EXPECT_EQ(Step("kdrive", kFrontChannel, kDigitalGain, 300), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x0158, 2), 0x012Cu);
  board.RunFor(100ms);
  EXPECT_EQ(chip.frames().back().exposure_lines, 1136u);
  EXPECT_EQ(chip.frames().back().analogue_code, 153u);
  EXPECT_EQ(chip.frames().back().digital_gain, 300u);
}

TEST_F(FrontImx354, PatternOneIsSolidGreyInEachSif3Buffer) {
  constexpr uint32_t kWidth = 3856, kHeight = 2340;
  constexpr uint32_t kStride = (kWidth * 2 + 63) / 64 * 64;
  const uint32_t buffer = camera.memory().Allocate(kStride * kHeight);
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  ASSERT_EQ(Step("kpattern", kFrontChannel, 1, 1), 0u);
  // The capture line's part: SIF 3's output channel and MIPI port 0, four lanes at 1,555 Mbit/s.
  ASSERT_EQ(Step("sifout", 3, buffer, kWidth | kHeight << 16), 0u);
  ASSERT_EQ(Step("mq8start", 3, 1'555'000'000), 0u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kStart), 0u);
  board.RunFor(100ms);
  EXPECT_GE(placed.feed().delivered(), 2u);
  EXPECT_EQ(chip.frames().back().pattern, 1u);
  const auto sample = [&](uint32_t column, uint32_t row) {
    uint16_t value;
    std::memcpy(&value, board.bus().Bytes(buffer + row * kStride + 2 * column, 2).data(), 2);
    return value;
  };
  for (uint32_t row : {0u, 1u, 1169u, 2339u}) {
    for (uint32_t column : {0u, 1u, 2000u, 3855u}) {
      EXPECT_EQ(sample(column, row), 512) << column << "," << row;
    }
  }
}

TEST_F(FrontImx354, FlashStrobeBlackLevelAndTemperatureReachTheChip) {
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kFlashRequest, 1), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kFlashTrigger), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kStrobeSelect, 0), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x0328), 1u);
  EXPECT_EQ(Reg(0x0320), 1u);
  EXPECT_EQ(Reg(0x5E6E, 2), 0xE0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kStrobeSelect, 1), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kFlashRequest, 0), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x5E6E, 2), 0u);
  EXPECT_EQ(Reg(0x0328), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kBlackLevelClamp, 1), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0xD584), 0x1Fu);
  EXPECT_EQ(Reg(0x617E), 1u);

  // Black level: big-endian pairs, sign from the high byte; channels 0-3 are bytes 4, 0, 12, 8.
  chip[0x041A] = 0xFF;
  chip[0x041B] = 0xC0;  // -64
  const uint8_t channels[14] = {0x00, 0x41, 0, 0, 0x00, 0x42, 0, 0, 0x00, 0x44, 0, 0, 0x01, 0x03};
  for (uint32_t i = 0; i < 14; ++i) chip[0x0422 + i] = channels[i];
  chip[0x0442] = 0x00;
  chip[0x0443] = 0x10;
  for (uint32_t i = 0; i < 14; ++i) chip[0x044A + i] = channels[13 - i];
  const struct {
    uint64_t what, index, value;
  } cases[] = {{1, 4, 0xFFC0}, {2, 4, 0},      {2, 0, 0x42}, {2, 1, 0x41},   {2, 2, 0x0103},
               {2, 3, 0x44},   {1, 0, 0},      {7, 9, 0x10}, {7, 5, 0x4400}, {7, 6, 0x0301},
               {7, 7, 0x4100}, {7, 8, 0x4200}, {3, 9, 0},    {3, 5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Step("kblack", kFrontChannel, c.what, c.index), c.value) << c.what << "/" << c.index;
  }

  // Temperature only while streaming: v x 105 / 254 - 9, then the latch.
  chip[0x0141] = 100;
  EXPECT_EQ(static_cast<int64_t>(Step("kdrive", kFrontChannel, kTemperature)), -1)
      << "not read before streaming";
  ASSERT_EQ(Step("kdrive", kFrontChannel, kStart), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kTemperature), 32u);
  EXPECT_EQ(Reg(0x0140), 1u);
}

class FrontImx314 : public modules_test::ModuleScenario {
 protected:
  Imx314Model chip{board, Imx314Model::Variant::kImx314};
  rig::PlacedSensor placed{camera, chip, rig::Board174Channel2(camera)};
};

TEST_F(FrontImx314, WithoutTheSecondIdentityItIsNotProbedAsAnImx354) {
  Boot();
  EXPECT_EQ(Step("kprobe", kFrontChannel, 0), 0u) << "03 14 but no 03 54 behind the code";
  EXPECT_TRUE(chip.Accessed());
}

class FrontImx354Memory : public modules_test::ModuleScenario {
 protected:
  void Place(const Imx314Otp& otp) {
    chip.SetRevision(0xC0, 0x00);
    chip.SetOtp(EncodeImx314Otp(otp));
    Boot();
    ASSERT_EQ(Step("kprobe", kFrontChannel, 0), 852u);
    ASSERT_EQ(Step("kdrive", kFrontChannel, kModuleInfo), 0u);
  }

  Imx314Model chip{board, Imx314Model::Variant::kImx354};
  rig::PlacedSensor placed{camera, chip, rig::Board174Channel2(camera)};
};

TEST_F(FrontImx354Memory, EverySevenCategoriesFullGive251Pixels) {
  // Each category at its most, entries far apart so that no derived pixel repeats: 20 x 2 +
  // 5 x 8 + 40 + 59 + 16 x 2 + 15 x 2 + 10 = 251, more than the 220 the list once held.
  Imx314Otp otp = FrontOtp();
  constexpr unsigned kMost[7] = {20, 5, 40, 59, 16, 15, 10};
  for (unsigned c = 0; c < 7; ++c) {
    otp.categories[c].clear();
    for (unsigned i = 0; i < kMost[c]; ++i) {
      otp.categories[c].push_back({.x = static_cast<uint16_t>(16 + 48 * i),
                                   .y = static_cast<uint16_t>(16 + 32 * c),
                                   .type = static_cast<uint8_t>(c == 5 ? 1 : 0)});
    }
  }
  Place(otp);
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 0, 0) >> 48, 251u);
  // The first: category 0's first entry at (16, 16); its partner (type 0) lies 2 to the right.
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 0, 0) & 0xFFFF'FFFF, 16u << 16 | 16u);
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 0, 1) & 0xFFFF'FFFF, 18u << 16 | 16u);
}

TEST_F(FrontImx354Memory, ACorrectedShadingCornerSaturatesInsteadOfWrapping) {
  // Kind 4 corners: g[12] = g[11] + (g[12] - g[11]) x 336 / 274. With g[11] = 10 and g[12] = 250:
  // 10 + 240 x 336 / 274 = 304, which a byte would hold as 48.
  Imx314Otp otp = FrontOtp();
  otp.shadingFlags = 4 << 2 | 3;
  otp.grid.assign(468, 100);
  for (unsigned plane = 0; plane < 4; ++plane) {
    otp.grid[plane * 117 + 11] = 10;
    otp.grid[plane * 117 + 12] = 250;
    otp.grid[plane * 117 + 0] = 5;  // 5 + (100 - 5) x (-62) / 274 = -16: held at 0.
  }
  Place(otp);
  EXPECT_EQ(Step("kshading", kFrontChannel) >> 32, 1u) << "the checksum holds before correction";
  EXPECT_EQ(Step("kgrid", kFrontChannel, 12), 255u);
  EXPECT_EQ(Step("kgrid", kFrontChannel, 0), 0u);
  EXPECT_EQ(Step("kgrid", kFrontChannel, 117 + 12), 255u);
  EXPECT_EQ(Step("kgrid", kFrontChannel, 1), 100u) << "only corners move";
}

TEST_F(FrontImx354Memory, AGainBelowOneIsTakenAsOne) {
  Place(FrontOtp());
  ASSERT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  for (uint64_t gain : {0u, 100u, 255u}) {
    EXPECT_EQ(Step("kdrive", kFrontChannel, kAnalogGain, 1024), 0u);
    board.RunFor(5ms);
    EXPECT_EQ(Step("kdrive", kFrontChannel, kAnalogGain, gain), 0u) << gain;
    board.RunFor(5ms);
    EXPECT_EQ(chip.Value({0x0157, 1}), 0u) << gain;
  }
}

class SimulatedImx314 : public modules_test::ModuleScenario {};

TEST_F(SimulatedImx314, TheTableMakesOneOnlyFor788AndItRunsTheFirstRevisionsTables) {
  Boot();
  EXPECT_EQ(Step("kfake314", 787, 0), 0u);
  // The first revision's records: mode 0 of 2532 lines, mode 2 of 4736 clocks a line.
  EXPECT_EQ(Step("kfake314", 788, 2), 2532ull << 32 | 4736u << 16 | 788u);
  EXPECT_NE(log().find("QD ES1 Sensor C0000 Config FW Ver: 0.2.3, Cfg#: 2\n"), std::string::npos);
  EXPECT_EQ(log().find("QD ES2"), std::string::npos);
}

// --- IMX229 on board 224 ------------------------------------------------------------------------

class RearImx229 : public modules_test::ModuleScenario {
 protected:
  RearImx229() : ModuleScenario(224) {
    Imx229Otp otp;
    otp.bytes = {{0x10, 0x31}, {0x11, 0x01}};
    otp.shadingFlags = 3;
    // Mirrored and flipped: (100, 100) is row 2407, column 3207; (200, 1000) row 1507, column
    // 3107; the memory's origin row 2507, column 3307, outside mode 0's 3264 columns.
    otp.list1 = {{.x = 100, .y = 100}, {.x = 0, .y = 0}};
    otp.list2 = {{.x = 200, .y = 1000}, {.x = 100, .y = 100}};
    chip.SetOtp(EncodeImx229Otp(otp));
  }
  uint32_t Reg(uint32_t address, uint8_t width = 1) const { return chip.Value({address, width}); }

  Imx229Model chip{board};
  rig::PlacedSensor placed{camera, chip, rig::Board224Rear(camera)};
};

TEST_F(RearImx229, TheDefaultListsEarlierRowsFindNothingAndTheImx229IsFound) {
  Boot();
  const uint64_t errors = Step("x3buserr", kRearChannel);
  EXPECT_EQ(Step("kprobe", kRearChannel, 5), 0x229u);
  EXPECT_EQ(Step("x3buserr", kRearChannel), errors) << "the other chips' reads were answered";
  EXPECT_EQ(log().find("Identified"), std::string::npos);
  EXPECT_EQ(log().find("Found!"), std::string::npos);
}

TEST_F(RearImx229, ReadsItsMemoryAfterTheUnlockPageByPage) {
  Boot();
  ASSERT_EQ(Step("kprobe", kRearChannel, 1), 0x229u);
  EXPECT_EQ(Step("kdrive", kRearChannel, kModuleInfo), 0u);
  EXPECT_TRUE(chip.Unlocked());
  EXPECT_EQ(chip.PageSelects(), 11u) << "688 bytes in pages of 64";
  EXPECT_EQ(chip.WindowReads(), 172u) << "688 bytes four at a time";
  // The grid's bytes are i & 0xFF: they sum to 130 mod 256, so the checksum byte is 0x7E.
  EXPECT_EQ(EncodeImx229Otp({.bytes = {}})[0x1EF], 0x7E);
  EXPECT_EQ(Step("kshading", kRearChannel), 1ull << 32 | 11u << 24 | 9u << 16 | 396u);
  EXPECT_EQ(Step("kdefword", kRearChannel, 0, 0) >> 32, 3u) << "two defects and the row marker";
  EXPECT_EQ(Step("kdefword", kRearChannel, 0, 0) & 0xFFFF'FFFF, 1507u << 13 | 3107u);
  EXPECT_EQ(Step("kdefword", kRearChannel, 0, 1) & 0xFFFF'FFFF, 0xFFFFFFu);
  EXPECT_EQ(Step("kdefword", kRearChannel, 0, 2) & 0xFFFF'FFFF, (2407u - 2048) << 13 | 3207u);
  EXPECT_EQ(Step("kdefrec", kRearChannel, 1, 0), 1ull << 48 | 1ull << 32 | 3107u << 16 | 1201u)
      << "mode 1 starts at row 306 and has 1844 rows";
  EXPECT_EQ(Step("kdefword", kRearChannel, 2, 0) >> 32, 0u) << "a binned mode reports none";
}

TEST_F(RearImx229, AMemoryReadStopsAtTheImagesEndAndSelectsItsOwnPage) {
  Boot();
  ASSERT_EQ(Step("kprobe", kRearChannel, 1), 0x229u);
  ASSERT_EQ(Step("kdrive", kRearChannel, kModuleInfo), 0u);
  const unsigned pages = chip.PageSelects();
  const size_t transfers = camera.i2c(0).log().size();
  // 766 + 4 passes the 768-byte image: two bytes are read, from page 11.
  ASSERT_EQ(Step("knvmload", kRearChannel, 766, 4), 0u);
  EXPECT_EQ(chip.PageSelects(), pages + 1);
  EXPECT_EQ(chip.Value({0x3202, 1}), 11u);
  const auto& last = camera.i2c(0).log().back();
  EXPECT_EQ(last.received.size(), 2u);
  EXPECT_GT(camera.i2c(0).log().size(), transfers);
}

TEST_F(RearImx229, AGainBelowOneIsTakenAsOne) {
  Boot();
  ASSERT_EQ(Step("kprobe", kRearChannel, 1), 0x229u);
  ASSERT_EQ(Step("kdrive", kRearChannel, kConfig, 0), 0u);
  EXPECT_EQ(Step("kdrive", kRearChannel, kAnalogGain, 0), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x0157), 0u);
  EXPECT_EQ(Reg(0x49A8, 4), 0x00B100B3u) << "the unity tuning";
  // 300: 65536 / 300 = 218, code 38, and 65536 / 218 = 300.
  EXPECT_EQ(Step("kdrive", kRearChannel, kAnalogGain, 300), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x0157), 38u);
  EXPECT_EQ(Step("kdrive", kRearChannel, kAnalogGain, 2048), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x0157), 224u);
  EXPECT_EQ(Reg(0x49AC, 4), 0xFFu) << "the high-gain tuning from code 193";
}

TEST_F(RearImx229, StreamsFromItsOwnListsAndTakesTheExposureFromTheNextFrame) {
  Boot();
  ASSERT_EQ(Step("kprobe", kRearChannel, 1), 0x229u);
  ASSERT_EQ(Step("kdrive", kRearChannel, kModuleInfo), 0u);
  EXPECT_EQ(Step("kdrive", kRearChannel, kConfig, 0), 0u);
  EXPECT_NE(log().find("GK Sensor C3101 Config FW Ver: 1.1.0, Cfg#: 0\n"), std::string::npos);
  EXPECT_EQ(Reg(0x0172), 3u);
  EXPECT_EQ(chip.LinkHz(), 870'000'000u) << "12 MHz / 2 x 145";
  ASSERT_EQ(Step("kdrive", kRearChannel, kStart), 0u);
  board.RunFor(80ms);
  ASSERT_TRUE(chip.streaming());
  EXPECT_EQ(chip.geometry().pixel_clock, 280'800'000u) << "12 MHz / 2 x 117 / 5 x 2";
  EXPECT_NEAR(rig::InSeconds(chip.period()) * 1e6, 2720.0 * 3448 / 280.8e6 * 1e6, 0.01);
  EXPECT_NEAR(rig::InSeconds(chip.period()) * 1e6, 33'399.43, 0.01);
  // 20,000 µs of 280.8 MHz: 5,616,000 clocks, 1628 lines of 3448.
  const size_t frames = chip.frames().size();
  EXPECT_EQ(Step("kdrive", kRearChannel, kExposureUs, 20000), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(Reg(0x015A, 2), 1628u);
  board.RunFor(80ms);
  ASSERT_GT(chip.frames().size(), frames + 1);
  EXPECT_NE(chip.frames()[frames - 1].exposure_lines, 1628u) << "not the frame it was sent in";
  EXPECT_EQ(chip.frames().back().exposure_lines, 1628u);
}

TEST_F(RearImx229, PatternZeroIsEightBarsMirroredAndFlippedInEachSif0Buffer) {
  constexpr uint32_t kWidth = 3264, kHeight = 2456;
  constexpr uint32_t kStride = kWidth * 2;  // a multiple of 64
  const uint32_t buffer = camera.memory().Allocate(kStride * kHeight);
  Boot();
  ASSERT_EQ(Step("kprobe", kRearChannel, 1), 0x229u);
  ASSERT_EQ(Step("kdrive", kRearChannel, kConfig, 0), 0u);
  ASSERT_EQ(Step("kpattern", kRearChannel, 0, 1), 0u);
  EXPECT_EQ(Reg(0x0624, 2), 3264u);
  EXPECT_EQ(Reg(0x0626, 2), 2456u);
  EXPECT_EQ(Reg(0x0600, 2), 2u);
  // The capture line's part: SIF 0's output channel and MIPI port 0 at 870 Mbit/s a lane.
  ASSERT_EQ(Step("sifout", 0, buffer, kWidth | kHeight << 16), 0u);
  ASSERT_EQ(Step("mq8start", 3, 870'000'000), 0u);
  ASSERT_EQ(Step("kdrive", kRearChannel, kStart), 0u);
  board.RunFor(110ms);
  EXPECT_GE(placed.feed().delivered(), 2u);
  const auto sample = [&](uint32_t column, uint32_t row) {
    uint16_t value;
    std::memcpy(&value, board.bus().Bytes(buffer + row * kStride + 2 * column, 2).data(), 2);
    return value;
  };
  // The window is columns 4-3267 and rows 4-2459 of the array. Read out mirrored and flipped,
  // output column c is array column 3267 - c, in bar (3263 - c) / 408; bars white, yellow, cyan,
  // green, magenta, red, blue, black; Bayer RGGB from the array's origin.
  constexpr bool kRed[8] = {true, true, false, false, true, true, false, false};
  constexpr bool kGreen[8] = {true, true, true, true, false, false, false, false};
  constexpr bool kBlue[8] = {true, false, true, false, true, false, true, false};
  for (uint32_t row : {0u, 1u, 1000u, 2455u}) {
    for (uint32_t column = 0; column < 3264; column += 101) {
      const uint32_t array_column = 3267 - column;
      const uint32_t array_row = 2459 - row;
      const uint32_t bar = (array_column - 4) / 408;
      const bool even_row = array_row % 2 == 0;
      const bool even_column = array_column % 2 == 0;
      const bool lit = even_row && even_column     ? kRed[bar]
                       : !even_row && !even_column ? kBlue[bar]
                                                   : kGreen[bar];
      EXPECT_EQ(sample(column, row), lit ? 1023 : 0) << column << "," << row;
    }
  }
  ASSERT_EQ(Step("kpattern", kRearChannel, 0, 0), 0u);
  EXPECT_EQ(Reg(0x0624, 2), 3264u);
  EXPECT_EQ(Reg(0x0600, 2), 0u);
}

// --- OV9762 on board 174's front bus ------------------------------------------------------------

/// The serial of vendor 0x41, configuration 0x21, revision digit 3, week 5, year 23, day 4 and
/// the 24-bit value `n`.
std::vector<uint8_t> Ov9762Otp(uint32_t n) {
  std::vector<uint8_t> otp(1024, 0);
  otp[1] = 0x21;
  otp[2] = 0x41;
  otp[17] = 3;
  otp[18] = 5;
  otp[19] = 23;
  otp[20] = 4;
  otp[21] = static_cast<uint8_t>(n);
  otp[22] = static_cast<uint8_t>(n >> 8);
  otp[23] = static_cast<uint8_t>(n >> 16);
  // List 1's first entry: x = 0x56 << 4 | 0xC = 1388, y = (0 << 4 | 0xC) - 12 = 0, so row 0,
  // column 0 of the array.
  otp[806] = 0x00;
  otp[807] = 0x56;
  otp[808] = 0xCC;
  return otp;
}

class FrontOv9762 : public modules_test::ModuleScenario {
 protected:
  static rig::SensorPlacement Placement(const rig::CameraBoard& camera) {
    rig::SensorPlacement placement = rig::Board174Channel2(camera);
    placement.address = 0x36;
    return placement;
  }
  std::string Serial() {
    std::string text;
    for (uint64_t part : {0u, 1u, 2u}) {
      const uint64_t packed = Step("kserial", kFrontChannel, part);
      for (int i = 7; i >= 0; --i) {
        const char c = static_cast<char>(packed >> (8 * i));
        if (c == '\0') return text;
        text += c;
      }
    }
    return text;
  }

  Ov9762Model chip{board};
  rig::PlacedSensor placed{camera, chip, Placement(camera)};
};

TEST_F(FrontOv9762, ReadsItsMemoryInSixteenBytePagesAndBuildsItsSerial) {
  chip.SetOtp(Ov9762Otp(39304));
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 2), 0x9762u);
  EXPECT_EQ(chip.PageLoads(), 64u) << "1,023 bytes";
  // DN3, week 5, year 23, day 4, 39,304 = 1 x 34^3 as 1000, F7YP, '0' | 3, and the check.
  EXPECT_EQ(Serial(), "DN352341000F7YP3B");
  EXPECT_EQ(Step("kdrive", kFrontChannel, kSerial), 0u);
  // The defect at row 0, column 0: in mode 4 (from the origin), not in mode 0 (from column 48).
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 4, 0), 1ull << 48 | 1ull << 32);
  EXPECT_EQ(Step("kdefrec", kFrontChannel, 0, 0) >> 48, 0u);
  EXPECT_EQ(Step("kdefword", kFrontChannel, 4, 0), 1ull << 32 | 0u);
}

TEST_F(FrontOv9762, ASerialValueWithoutALeadingSymbolFails) {
  // 1,340,000 / 34^3 = 34: no symbol of the alphabet.
  chip.SetOtp(Ov9762Otp(1'340'000));
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 2), 0x9762u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kSerial), 1u);
  EXPECT_EQ(Serial().substr(7, 1), "?");
}

TEST_F(FrontOv9762, ALinkChangeWhileStreamingLandsAtTheGroupLaunch) {
  chip.SetOtp(Ov9762Otp(1));
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 2), 0x9762u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  EXPECT_EQ(chip.Value({0x30B3, 1}) << 8 | chip.Value({0x30B4, 1}), 0xC607u) << "V63 entry 0";
  ASSERT_EQ(Step("kdrive", kFrontChannel, kStart), 0u);
  EXPECT_EQ(Step("kdrive", kFrontChannel, kMipiFreqSet, 3), 0u);
  EXPECT_EQ(chip.HeldWrites(), 0u) << "launched";
  EXPECT_EQ(chip.Value({0x30B3, 1}) << 8 | chip.Value({0x30B4, 1}), 0x9902u) << "V63 entry 3";
  EXPECT_EQ(Step("kdrive", kFrontChannel, kMipiFreqSet, 15), 1u) << "15 entries on this board";
}

TEST_F(FrontOv9762, TheFrameUpdatesReachTheChipInLinesOfSixteen) {
  chip.SetOtp(Ov9762Otp(1));
  Boot();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 2), 0x9762u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kConfig, 0), 0u);
  ASSERT_EQ(Step("kdrive", kFrontChannel, kStart), 0u);
  board.RunFor(100ms);
  const auto exposure = [&] { return chip.Value({0x3500, 3}); };
  // Board 174's set: 65,816,327 Hz, lines of 1864 clocks, frames of 1178 lines.
  const struct {
    uint64_t microseconds;
    uint32_t value;
  } exposures[] = {
      {10'000, 353 * 16},          // 658,163 clocks
      {1, 16},                     // under a line: one line
      {200'000, (1178 - 14) * 16}  // 13,163,265 clocks, clamped to the frame
  };
  for (const auto& e : exposures) {
    EXPECT_EQ(Step("kdrive", kFrontChannel, kExposureUs, e.microseconds), 0u);
    board.RunFor(5ms);
    EXPECT_EQ(exposure(), e.value) << e.microseconds;
  }
  EXPECT_EQ(Step("kdrive", kFrontChannel, kFrameLength, 1181), 0u);
  board.RunFor(5ms);
  EXPECT_EQ(chip.Value({0x0340, 2}), 1180u) << "even";
  // The analogue gain, then the black level re-latched.
  chip.ClearWrites();
  EXPECT_EQ(Step("kdrive", kFrontChannel, kAnalogGain, 256), 0u);
  board.RunFor(5ms);
  std::vector<std::pair<uint32_t, uint8_t>> written;
  for (const auto& w : chip.writes()) written.emplace_back(w.address, w.value);
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {
      {0x350B, 16}, {0x4003, 0x82}, {0x4003, 0x02}};
  EXPECT_EQ(written, expected);
  chip.ClearWrites();
  EXPECT_EQ(Step("kdrive", kFrontChannel, kAnalogGain, 256), 0u);
  board.RunFor(5ms);
  EXPECT_TRUE(chip.writes().empty()) << "the same gain is not written again";
}

// --- OV7739 and OV7736 on board 174's front bus ------------------------------------------------

class FrontOv7739 : public modules_test::ModuleScenario {
 protected:
  static rig::SensorPlacement Placement(const rig::CameraBoard& camera) {
    rig::SensorPlacement placement = rig::Board174Channel2(camera);
    placement.address = 0x3C;
    return placement;
  }
  void Place(Ov7739Model::Kind kind) {
    chip = std::make_unique<Ov7739Model>(board, kind);
    // Bytes 11 and 12 are the colour words' sources, 13 the IR filter.
    chip->SetOtp({1, 2, 3, 4, 5, 0x0B, 0x2D, 0, 0, 0, 0x06, 3, 5, 0x07, 9, 9});
    placed = std::make_unique<rig::PlacedSensor>(camera, *chip, Placement(camera));
  }
  /// The OV sensors switch no rails: channel 2's clock and enable (board GPIOs 1 and 3) are
  /// switched on as the board would before probing.
  void BootPowered() {
    Boot();
    Step("gpioset", 1, 1);
    Step("gpioset", 3, 1);
  }
  size_t OneByteReads(size_t from) {
    size_t reads = 0;
    const auto& log = camera.i2c(2).log();
    for (size_t i = from; i < log.size(); ++i) reads += log[i].received.size() == 1 ? 1 : 0;
    return reads;
  }

  std::unique_ptr<Ov7739Model> chip;
  std::unique_ptr<rig::PlacedSensor> placed;
};

TEST_F(FrontOv7739, IsFoundAndFillsItsModuleWordsFromItsSixteenBytes) {
  Place(Ov7739Model::Kind::kOv7739);
  BootPowered();
  ASSERT_EQ(Step("kprobe", kFrontChannel, 3), 0x7739u);
  EXPECT_EQ(chip->OtpLoads(), 1u);
  // Words after the LED fields (offset 28): 3 x 128, 5 x 128, twice; IR filter id 7 at 18.
  EXPECT_EQ(Step("kmodword", kFrontChannel, 28), 384u);
  EXPECT_EQ(Step("kmodword", kFrontChannel, 30), 640u);
  EXPECT_EQ(Step("kmodword", kFrontChannel, 32), 384u);
  EXPECT_EQ(Step("kmodword", kFrontChannel, 18), 7u);
  // Byte 5 = 0x0B: (0x0B >> 1) & 15 = 5 in the first word.
  EXPECT_EQ(Step("kmodword", kFrontChannel, 0), 5u);
  // A read past the 16 bytes reads only what the buffer registers hold.
  const size_t before = camera.i2c(2).log().size();
  ASSERT_EQ(Step("knvmload", kFrontChannel, 0, 64), 0u);
  EXPECT_EQ(OneByteReads(before), 16u);
}

TEST_F(FrontOv7739, AnOv7739OfTheOv7736KindIsDrivenAsAnOv7736) {
  Place(Ov7739Model::Kind::kOv7739As7736);
  BootPowered();
  EXPECT_EQ(Step("kprobe", kFrontChannel, 4), 0x7736u);
}

TEST_F(FrontOv7739, APlainOv7739IsNotAnOv7736) {
  Place(Ov7739Model::Kind::kOv7739);
  BootPowered();
  EXPECT_EQ(Step("kprobe", kFrontChannel, 4), 0u);
}

// --- The placeholder sensor ---------------------------------------------------------------------

class Placeholder : public modules_test::ModuleScenario {
 protected:
  struct Seen {
    uint64_t which, microseconds;
  };
  Seen Signal(uint64_t index) {
    const uint64_t value = Step("kdumsig", index);
    return {value >> 40 & 0xFF, value & 0xFF'FFFF'FFFF};
  }
  uint64_t Count() { return Step("kdumsig", 1000) >> 48; }
};

TEST_F(Placeholder, SignalsFrameStartThenSyncAndDmaEvery500Ms) {
  Boot();
  EXPECT_EQ(Step("kdumnew"), 672u << 16 | 512u);
  ASSERT_EQ(Step("kdumstrm", 1), 0u);
  board.RunFor(1010ms);
  // Frame start 5 ms after the start, vertical sync and DMA done 497 ms later, then 3 ms on the
  // next frame start: 5, 502, 502, 505, 1002, 1002, 1005 ms.
  const std::pair<uint64_t, uint64_t> expected[] = {{0, 5},    {1, 502},  {2, 502}, {0, 505},
                                                    {1, 1002}, {2, 1002}, {0, 1005}};
  ASSERT_EQ(Count(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Seen seen = Signal(i);
    EXPECT_EQ(seen.which, expected[i].first) << i;
    // The kernel timer counts whole 1 ms ticks from the tick in progress.
    EXPECT_NEAR(static_cast<double>(seen.microseconds), expected[i].second * 1000.0, 1000.0) << i;
  }
}

TEST_F(Placeholder, AStopRightAfterAFrameStartEndsThatFrameOnce) {
  Boot();
  Step("kdumnew");
  ASSERT_EQ(Step("kdumstrm", 1), 0u);
  board.RunFor(10ms);
  ASSERT_EQ(Count(), 1u) << "one frame start";
  ASSERT_EQ(Step("kdumstrm", 0), 0u);
  board.RunFor(1000ms);
  ASSERT_EQ(Count(), 3u);
  EXPECT_EQ(Signal(1).which, 1u);
  EXPECT_EQ(Signal(2).which, 2u);
  // Started again, then stopped between a frame end (502 ms) and the next start (505 ms):
  // nothing more comes.
  ASSERT_EQ(Step("kdumstrm", 1, 1), 0u);
  board.RunFor(503ms);
  ASSERT_EQ(Count(), 6u);
  ASSERT_EQ(Step("kdumstrm", 0), 0u);
  board.RunFor(1000ms);
  EXPECT_EQ(Count(), 6u);
}

TEST_F(Placeholder, DeletedWhileStreamingItLeavesNoTimerArmed) {
  Boot();
  Step("kdumnew");
  ASSERT_EQ(Step("kdumstrm", 1), 0u);
  board.RunFor(10ms);
  // The core's wake semaphore goes back to the pool; whoever takes it next must not be woken by
  // a timer the core left running.
  const uint64_t semaphore = Step("kdumdel");
  ASSERT_NE(semaphore, 0u);
  board.RunFor(600ms);
  EXPECT_EQ(Step("ksemprb", semaphore), 0u);
}

}  // namespace
