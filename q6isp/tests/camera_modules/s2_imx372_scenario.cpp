// Board 175's super-wide camera with an IMX372 on the IMX343 family's chip model (bus 5 / 0x20),
// found by the W905 super-wide table: the IMX353-die module told apart by its build block, the
// IMX356-die module taken by the IMX372X row, the board's clock registers, SIFR mode 10's window
// and quiet times, the link frequencies, frame sizes and the lens-shading grid of a revision-2
// module. Expected values are the chip model's registers, or closed forms worked out here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/s2_module_images.h"
#include "rig/devices/camera/calibration/block_image.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx343;
namespace calibration = rig::camera::calibration;

constexpr unsigned kChannel = 4;

/// The D50 hermit defects of the module: raw fields, the block's margins (8, 12) included.
struct Hermit {
  uint32_t column, row;
};
constexpr Hermit kHermits[] = {{1008, 762}, {2008, 1512}};
/// More than the 25-byte list holds: the driver reads seven and stops.
constexpr uint8_t kHermitCount = 9;

/// SYNTHETIC. A 4,096-byte block image (header revision 2) whose build block at `buildAt` (the
/// directory's bytes 6-7) names camera project `project`, with a shading block of version
/// `lscVersion` and a defect-tagging block (version 1) whose D50 list holds kHermits under a
/// count of kHermitCount: 25-bit entries from bit 5 of the list's first byte.
std::vector<uint8_t> Module372(uint8_t project, uint16_t buildAt = 0x0040, uint8_t lscVersion = 2) {
  calibration::BlockImage image(4096, 2);
  calibration::Block build(39);
  build.U8(0, 0x01).U8(2, project).U8(4, 3).U8(6, 0x32).U8(7, 0x41);
  if (buildAt + 39 <= 4096) {
    image.Place(calibration::header2::kBuildInfo, buildAt, build);
  } else {
    image.Entry(calibration::header2::kBuildInfo, buildAt);
  }
  std::vector<uint8_t> table(1140, 0x40);
  image.Place(
      calibration::header2::kColorShading, 0x200,
      calibration::ShadingBlock(static_cast<uint8_t>(lscVersion << 2 | 0x03), 15, 19, table));
  calibration::Block tagging(46);
  tagging.U8(0, 0x01).U8(4, kHermitCount);
  std::vector<uint8_t> list(19, 0);
  s2_images::MsbWriter hermits(list, 0, 5);
  for (const Hermit& h : kHermits) hermits.Put(h.column << 12 | h.row, 25);
  for (size_t i = 0; i < list.size(); ++i) tagging.U8(5 + i, list[i]);
  image.Place(calibration::header2::kMultiDPCTagging, 0x600, tagging);
  return image.image();
}

rig::SensorPlacement SuperWide(const rig::CameraBoard& camera) {
  return {.bus = 1,
          .address = 0x20,
          .rails = {camera.rails().channel0_clock, camera.rails().channel0_enable},
          .link = {rig::camera::sensors::LinkKind::kLpdp, 1},
          .sif = 4,
          .lanes = {7, 6, 5}};
}

class Imx372Module : public modules_test::ModuleScenario {
 protected:
  explicit Imx372Module(Imx343::Identity identity = {.high = 0x03, .low = 0x53})
      : ModuleScenario(175), chip(board, identity, Imx343::kDescriptionImx353) {}

  void Start(std::vector<uint8_t> nvm) {
    chip.SetOtpImage(std::move(nvm));
    placed = std::make_unique<rig::PlacedSensor>(camera, chip, SuperWide(camera));
    Boot();
    booted = true;
  }
  void TearDown() override {
    if (booted) (void)Step("S2Xdel");
    ModuleScenario::TearDown();
  }
  void Settle() { board.RunFor(std::chrono::milliseconds(2)); }
  uint32_t Reg(uint32_t address, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[address + i];
    return value;
  }
  size_t LogCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  Imx343 chip;
  std::unique_ptr<rig::PlacedSensor> placed;
  bool booted = false;
};

TEST_F(Imx372Module, AnImx353IdentityIsTakenWhenTheBuildBlockNamesTheCameraProject) {
  Start(Module372(0x28));
  EXPECT_EQ(Step("S2Xprobe", kChannel), 1u);
  EXPECT_EQ(LogCount("IMX372 Sensor Found!: CAMPROJ : 0x28\n"), 1u);
}

TEST_F(Imx372Module, ItsElevenTestPatternsAreTheCountTheSensorInformationReports) {
  Start(Module372(0x28));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  EXPECT_EQ(Step("R5npat", kChannel), 11u);
  EXPECT_EQ(Step("R5info", kChannel, 2), 11u);
  EXPECT_EQ(Step("R5info", kChannel, 0), 0x20u);
  EXPECT_EQ(Step("R5info", kChannel, 5), uint64_t{376} << 16 | 256);
}

TEST_F(Imx372Module, TheBuildWordIsTheCameraBuildAboveTheConfigurationNumber) {
  Start(Module372(0x28));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  const uint64_t words = Step("S2Xwords");
  EXPECT_EQ(words & 0xFFFF, 0x3241u) << "camera build 0x32 above configuration number 0x41";
  EXPECT_EQ(words >> 32, 0u) << "the module-version word is left as the base cleared it";
}

TEST_F(Imx372Module, AnotherProjectIsAnImx353AndTheWalkFindsNothing) {
  Start(Module372(0x05));
  EXPECT_EQ(Step("S2Xprobe", kChannel), 0u);
  EXPECT_EQ(LogCount("No sensor found on channel 4 !\n"), 1u);
}

TEST_F(Imx372Module, ABuildBlockPastTheMemoryIsNotReadAndTheModuleNotTaken) {
  Start(Module372(0x28, 0x0FF0));
  EXPECT_EQ(Step("S2Xprobe", kChannel), 0u);
  EXPECT_EQ(LogCount("IMX372 Sensor Found!"), 0u);
}

TEST_F(Imx372Module, HermitDefectsComeFromTheParsersListAndAnOverClaimingCountStopsInIt) {
  Start(Module372(0x28));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  const auto packed = [](uint32_t x, uint32_t y) { return y << 13 | x; };
  // Mode 0 reads the whole array; the entries past the two hold zeros and fall below the margins.
  EXPECT_EQ(Step("S2Xdef", 0, 0), uint64_t{2} << 32 | 2);
  EXPECT_EQ(Step("S2Xdef", 0, 1), packed(1008 - 8, 762 - 12));
  EXPECT_EQ(Step("S2Xdef", 0, 2), packed(2008 - 8, 1512 - 12));
}

TEST_F(Imx372Module, TheDefectBlocksGroupsAddTheirDerivedNeighbours) {
  // Records of groups 0-3 in the NVM's defect block (counts at 0xB00, one stream from bit 7 of
  // 0xB0B; 25, 27, 27 and 26 bits), margins 8 and 12 included. The type is the record's low two
  // bits in groups 1 and 2, its low bit in group 3.
  struct Record {
    unsigned group, bits;
    uint32_t column, row;
  };
  constexpr Record kRecords[] = {
      {0, 25, 108, 62},   // (100, 50): a 2 x 4 block.
      {1, 27, 208, 112},  // (200, 100), type 0: and (x + 2, y).
      {1, 27, 308, 113},  // (300, 101), type 1: and (x + 2, y + 2).
      {1, 27, 608, 115},  // (600, 103), type 3: and (x - 2, y + 2).
      {2, 27, 408, 114},  // (400, 102), type 2: and (x, y + 4).
      {3, 26, 508, 117},  // (500, 105), type 1: and (x + 6, y).
  };
  std::vector<uint8_t> nvm = Module372(0x28);
  s2_images::MsbWriter stream(nvm, 0xB0B, 7);
  for (const Record& r : kRecords) {
    ++nvm[0xB00 + r.group];
    stream.Put(r.column << 12 | r.row, r.bits);
  }
  Start(std::move(nvm));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  std::vector<std::pair<uint32_t, uint32_t>>
      pixels = {{100, 50},   {101, 50},   {100, 51},  {101, 51},  {100, 52},  {101, 52},
                {100, 53},   {101, 53},   {200, 100}, {202, 100}, {300, 101}, {302, 103},
                {600, 103},  {598, 105},  {400, 102}, {400, 106}, {500, 105}, {506, 105},
                {1000, 750}, {2000, 1500}};  // The two D50 hermits of the parser's list.
  std::vector<uint64_t> expected;
  for (const auto& [x, y] : pixels) expected.push_back(uint64_t{y} << 13 | x);
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(Step("S2Xdef", 0, 0), uint64_t{expected.size()} << 32 | expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Step("S2Xdef", 0, i + 1), expected[i]) << "entry " << i;
  }
}

TEST_F(Imx372Module, TheBoardsPolaritySwapAndTheOneByteTemperature) {
  Start(Module372(0x28));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  ASSERT_EQ(Step("S2Xcfg", 0), 0u);
  // Board 175's super-wide record carries the swap in its link word.
  EXPECT_EQ(Reg(0x05D4, 1), 0x0Cu);
  EXPECT_EQ(LogCount("InitSettingsSet: Swap Pol: 0xc,  Line: "), 1u);
  chip.SetTemperature(30.0);
  const double code = std::round((30.0 + 10.0) * 254.0 / 105.0);
  EXPECT_NEAR(static_cast<double>(Step("S2Xtemp")) / 1e4, code * 105.0 / 254.0 - 10.0, 1e-3);
  EXPECT_EQ(Reg(0x0128, 1), 1u) << "the next reading started";
}

class Imx372XModule : public Imx372Module {
 protected:
  Imx372XModule() : Imx372Module({.high = 0x03, .low = 0x56}) {}
};

TEST_F(Imx372XModule, AnImx356IdentityComesFromTheSecondRow) {
  Start(Module372(0x28));
  EXPECT_EQ(Step("S2Xprobe", kChannel), 1u);
  EXPECT_EQ(LogCount("IMX372X: IsAttached:  LINE: "), 1u);
}

TEST_F(Imx372Module, Mode10SetsTheBoardsClocksTheWindowAndTheSifrQuietTimes) {
  Start(Module372(0x28));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  chip.ClearTransfers();
  ASSERT_EQ(Step("S2Xcfg", 10), 0u);
  Settle();
  EXPECT_EQ(Reg(0x0124, 1), 0x18u);
  EXPECT_EQ(Reg(0x0125, 1), 0u);
  EXPECT_EQ(Reg(0x0304, 1), 2u);
  // 6048 / 2 rows from y 0 at 16-row alignment: 0 to 3023, both windows in one burst.
  const uint32_t end = (0 + 3024 + 15) / 16 * 16 - 1;
  bool burst = false;
  for (const auto& t : chip.Transfers()) {
    burst |= t.written == std::vector<uint8_t>{0x01,
                                               0x60,
                                               0,
                                               0,
                                               static_cast<uint8_t>(end >> 8),
                                               static_cast<uint8_t>(end),
                                               0,
                                               0,
                                               static_cast<uint8_t>(end >> 8),
                                               static_cast<uint8_t>(end)};
  }
  EXPECT_TRUE(burst);
  ASSERT_EQ(Step("S2Xquiet"), 0u);
  Settle();
  // d = rows - 1; the SIFR frame of table B's mode 10 is 5288 lines.
  const uint32_t d = end, sifr = 5288;
  EXPECT_EQ(Reg(0x0369, 3), (d + 89) & ~1U);
  EXPECT_EQ(Reg(0x0371, 3), (d + sifr + 121) & ~1U);
  EXPECT_EQ(Reg(0x0375, 3), (sifr - 128) & ~1U);
}

TEST_F(Imx372Module, LinkFrequenciesAndFrameSizes) {
  Start(Module372(0x28));
  ASSERT_EQ(Step("S2Xprobe", kChannel), 1u);
  ASSERT_EQ(Step("S2Xminfo"), 0u);
  ASSERT_EQ(Step("S2Xcfg", 0), 0u);
  ASSERT_EQ(Step("S2Xstrm"), 0u);
  EXPECT_EQ(Step("S2Xmipi", 2), 0u);
  Settle();
  EXPECT_EQ(Reg(0x0528, 2), 30020u);
  EXPECT_EQ(Reg(0x0525, 1), 1u);
  EXPECT_EQ(Step("S2Xlpdpg", 2), 30020ULL * 200'000);
  EXPECT_EQ(Step("S2Xlpdpg", 5), 0u);
  EXPECT_EQ(LogCount("LpdpFreqGet: Invalid out of bound index 5\n"), 1u);
  EXPECT_EQ(Step("S2Xmipig", 7), 0u);
  EXPECT_EQ(Step("S2Xfsq", 1001, 1), 1002u);
  ASSERT_EQ(Step("S2Xcfg", 7), 0u);
  EXPECT_EQ(Step("S2Xfsq", 1001, 1), 1004u);
  EXPECT_EQ(Step("S2Xlsc"), uint64_t{19} << 32 | uint64_t{15} << 16 | 1140);
}

}  // namespace
