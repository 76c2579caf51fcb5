// The IMX514 on board 175's front camera (bus 6, the rails of camera position 2): found by its
// identity, its variant told from its revision bytes, its mode table parsed from its lists and
// dumped, modes set with their readout window, exposure, gain, black levels, test patterns and
// the AUX window. Expected values are worked from the chip's mode table and register map.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/checksums.h"
#include "rig/devices/camera/sensors/imx414/imx414_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx414Model;

constexpr unsigned kFrontBus = 6;
constexpr unsigned kFrontPosition = 2;

constexpr uint8_t kYbFrev0 = 0x09;
constexpr uint8_t kUwFrev0 = 0xC9;

class Imx514 : public modules_test::ModuleScenario {
 protected:
  Imx514() : Imx514(kYbFrev0) {}
  /// A module of the variant that `frev0` names.
  explicit Imx514(uint8_t frev0)
      : ModuleScenario(175),
        chip{board,
             {.model_high = 0x05, .model_low = 0x14, .frev0 = frev0, .frev1 = 0, .fuse = 8}} {}

  uint64_t Probe(uint64_t expected = 0) {
    return Step("s514prob", kFrontBus, kFrontPosition, expected);
  }
  /// Lets triggered writes reach the chip: the bus sends them after the step returns.
  void Settle() { board.RunFor(std::chrono::milliseconds(5)); }
  /// Writes the chip has received, once the bus is idle.
  size_t WriteCount() {
    Settle();
    return chip.writes().size();
  }
  /// A big-endian register of `bytes` bytes as the chip holds it, once the bus is idle.
  uint32_t Reg(uint16_t address, unsigned bytes) {
    Settle();
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = value << 8 | chip[address + i];
    return value;
  }
  bool WrittenSince(size_t from, uint16_t reg) {
    for (size_t i = from; i < chip.writes().size(); ++i) {
      if (chip.writes()[i].reg == reg) return true;
    }
    return false;
  }
  void Set16(uint16_t address, int16_t value) {
    chip[address] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    chip[address + 1] = static_cast<uint8_t>(value);
  }
  bool Logged(const std::string& text) { return log().find(text) != std::string::npos; }

  /// The boot since write `before`: the clock section, then the variant's whole 1,455-pair
  /// certificate in the order the boot-sequence dump lists it; no patch.
  void ExpectTheBuiltInSectionsSent(size_t before) {
    ASSERT_EQ(Step("s514fn", 0), 0u);
    EXPECT_TRUE(Logged("\nClk: 4\n"));
    EXPECT_TRUE(Logged("\nCert: 1455\n"));
    EXPECT_TRUE(Logged("\nPatch: 0\n\nvtPatch: 0\n\ndone.\n"));
    const auto certificate = DumpedSection("Cert");
    ASSERT_EQ(certificate.size(), 1455u);
    const auto& writes = chip.writes();
    const uint16_t clock[] = {0x1210, 0x1211, 0x1103, 0x1113};
    ASSERT_LE(before + 4 + certificate.size(), writes.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(writes[before + i].reg, clock[i]) << i;
    for (size_t i = 0; i < certificate.size(); ++i) {
      const auto& sent = writes[before + 4 + i];
      ASSERT_EQ(sent.reg, certificate[i].first) << i;
      ASSERT_EQ(sent.value, certificate[i].second) << i;
    }
  }
  /// The (register, value) pairs that the boot-sequence dump (debug function 0) lists under
  /// `section`, in order.
  std::vector<std::pair<uint16_t, uint8_t>> DumpedSection(const std::string& section) {
    std::vector<std::pair<uint16_t, uint8_t>> pairs;
    const std::string& text = log();
    const size_t header = text.rfind("\n" + section + ": ");
    if (header == std::string::npos) return pairs;
    std::istringstream lines(text.substr(text.find('\n', header + 1) + 1));
    std::string line;
    while (std::getline(lines, line) && line.starts_with("  ")) {
      unsigned reg = 0;
      unsigned value = 0;
      if (std::sscanf(line.c_str(), "  %x: %x", &reg, &value) != 2) break;
      pairs.emplace_back(static_cast<uint16_t>(reg), static_cast<uint8_t>(value));
    }
    return pairs;
  }
  /// The register writes of the event log's last dump, oldest first.
  std::vector<std::pair<unsigned, int>> DumpedWrites() {
    std::vector<std::pair<unsigned, int>> writes;
    const std::string& text = log();
    const size_t dump = text.rfind("evtCounter");
    if (dump == std::string::npos) return writes;
    static const std::regex kWrite(
        R"(IMX514 -\d+: \[I2C_Write\] \t-> reg: 0x([0-9a-f]+), value: (-?\d+),)");
    const std::string tail = text.substr(dump);
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), kWrite);
         it != std::sregex_iterator(); ++it) {
      writes.emplace_back(std::stoul((*it)[1], nullptr, 16), std::stoi((*it)[2]));
    }
    return writes;
  }

  Imx414Model chip;
  rig::PlacedSensor placed{camera, chip, rig::Board175Front(camera)};
};

class Imx514Uw : public Imx514 {
 protected:
  Imx514Uw() : Imx514(kUwFrev0) {}
};

TEST_F(Imx514, IsFoundByItsIdentityAndTellsItsVariant) {
  Boot();
  EXPECT_EQ(Probe(0x414), 0u);
  EXPECT_TRUE(Logged("IMX514: Invalid Sensor ID: 0x414\n"));
  ASSERT_EQ(Probe(0x514), 1u);
  EXPECT_FALSE(chip.clock_configured()) << "module data: no unique-id read";
  ASSERT_EQ(Probe(), 1u);
  EXPECT_TRUE(Logged("IMX514 Sensor Query!SMB: "));
  EXPECT_TRUE(Logged("IMX514 IDs: 05 14 09 00\n"));
  EXPECT_TRUE(Logged("ParseSensorConfig 8\n"));
  // frev0 9 is a YB module; no unique id: not provisioned, so no boot is required.
  EXPECT_TRUE(Logged("IMX514: fref 0900 YB fuse 08 non-Provisioned\n"));
  EXPECT_EQ(Step("s514id"), 0x0008u);
  EXPECT_TRUE(chip.clock_configured()) << "the clock section before the unique-id read";
  EXPECT_EQ(Step("s514del"), 0u);
}

/// An IMX414 where the IMX514 was looked for.
class Imx514OnAnotherChip : public modules_test::ModuleScenario {
 protected:
  Imx514OnAnotherChip() : ModuleScenario(175) {}

  Imx414Model chip{board, {.frev0 = 0x1A, .frev1 = 0x01, .fuse = 8}};
  rig::PlacedSensor placed{camera, chip, rig::Board175Front(camera)};
};

TEST_F(Imx514OnAnotherChip, IsRefusedWithItsRailsLeftOn) {
  Boot();
  EXPECT_EQ(Step("s514prob", kFrontBus, kFrontPosition, 0), 0u);
  EXPECT_NE(log().find("IMX514 IDs: 04 14 1a 01\n"), std::string::npos);
  EXPECT_TRUE(chip.powered());
}

TEST_F(Imx514, TheConfigTableDumpShowsTheParsedModes) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514fn", 0xBEEF), 0u);
  EXPECT_TRUE(Logged("IMX514 Config Table: num 8\n\n"));
  // Mode 4: the SIFR mode, twice its list's 3024 rows, 30 fps at frame length 7216.
  EXPECT_TRUE(
      Logged("index: 4\n   ID: 514\nwidth: 4032\nheight: 6048\n SIFR: 1\n binW: 0\n"
             " binH: 0\n gain: 0x100\nmax fps: 29.996094\nmin fps: 0.828125\n"
             "line length: 4712\nframe length: 7216\npix clk: 1020000000\n"
             "black lvl: 0x10\nsettle time: 0x5\nlanes: 1\nX offset: 0x0\n"
             "Y offset: 0x0\nclk divisor: 0x100041e\nRAW format: 1\n\n"));
  // Mode 3: binned, 119.9 fps.
  EXPECT_TRUE(
      Logged("index: 3\n   ID: 514\nwidth: 2016\nheight: 1136\n SIFR: 0\n binW: 1\n"
             " binH: 1\n gain: 0x100\nmax fps: 119.945312\nmin fps: 0.789062\n"
             "line length: 4944\nframe length: 1720\n"));
  // Fine integration and the longest exposure (line length × 262,142,000,000 / 1.02 GHz, µs).
  EXPECT_EQ(Step("s514lim", 0), uint64_t{3052} << 32 | 1'210'993u);
  EXPECT_EQ(Step("s514lim", 3), uint64_t{3176} << 32 | 1'270'617u);
  EXPECT_EQ(Step("s514lim", 8), 0u);
}

TEST_F(Imx514, AnUnprovisionedSensorBootsFromTheBuiltInSections) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  const size_t before = WriteCount();
  ASSERT_EQ(Step("s514cfg", 0), 0u);
  // The clock section, then the YB certificate (from 0x1300), ahead of mode 0's list.
  Settle();
  EXPECT_TRUE(Logged("IMX514 bootseq syscfg "));
  EXPECT_FALSE(Logged("IMX414 Reset")) << "no reset fallback";
  EXPECT_FALSE(Logged("IMX414 bootseq"));
  EXPECT_FALSE(Logged("no boot sequence available"));
  ExpectTheBuiltInSectionsSent(before);
}

TEST_F(Imx514Uw, AnUnprovisionedUwModuleBootsFromItsOwnCertificate) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514id"), 1u << 8 | 0x08u);
  EXPECT_TRUE(Logged("IMX514: fref c900 UW fuse 08 non-Provisioned\n"));
  const size_t before = WriteCount();
  ASSERT_EQ(Step("s514cfg", 0), 0u);
  EXPECT_TRUE(Logged("PJ ES1 Sensor C0000 Config FW Ver: 4.0.0, Cfg#: 0 - UW\n"));
  ExpectTheBuiltInSectionsSent(before);
}

TEST_F(Imx514, TheDebugFunctionsNameTheChip) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  chip[0x0018] = 0x2A;  // frame counter
  EXPECT_EQ(Step("s514fn", 1), 0u);
  EXPECT_TRUE(Logged("IMX514: FrmCnt: 2a\n"));
  EXPECT_EQ(Step("s514fn", 2), 0u);
  EXPECT_TRUE(Logged("IMX514: AkG Keys:\n"));
  EXPECT_FALSE(Logged("IMX414:"));
}

TEST_F(Imx514, NoModeCropsDigitally) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514crop"), 0u) << "mode 0 from construction";
  for (uint64_t mode : {1, 3, 5, 7}) {
    ASSERT_EQ(Step("s514cfg", mode), 0u);
    EXPECT_EQ(Step("s514crop"), 0u) << mode;
  }
  EXPECT_FALSE(Logged("Sensor readout info not available"));
}

TEST_F(Imx514, TheTwoExposureUpdatesKeepTheirSecondGainSifrReadoutAndExposuresInTheEventLog) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  ASSERT_EQ(Step("s514cfg", 4), 0u);  // frame length 7216, line length 4712, SIFR ratio 1
  const uint64_t logged = Step("s514evt");
  // 2x and 4x: codes 256 - 65536 / 512 = 128 and 256 - 65536 / 1024 = 192.
  EXPECT_EQ(Step("s514two", 0, 512, 1024), 0u);
  EXPECT_EQ(Step("s514two", 1, 300, 400), 0u);
  // 100 and 51 lines (limit 7216 / 2 - 32 = 3576): 100 and 50, even.
  EXPECT_EQ(Step("s514two", 2, 100 * 4712, 51 * 4712), 0u);
  EXPECT_EQ(Step("s514evt"), logged + 4) << "the first gain and both digital gains unlogged";
  const auto writes = DumpedWrites();
  ASSERT_GE(writes.size(), 4u);
  const std::vector<std::pair<unsigned, int>> last(writes.end() - 4, writes.end());
  EXPECT_EQ(last, (std::vector<std::pair<unsigned, int>>{
                      {0x0191, 192}, {0x018A, 4}, {0x014D, 100}, {0x0195, 50}}));
  // All of them reached the chip.
  EXPECT_EQ(Reg(0x0149, 1), 128u);
  EXPECT_EQ(Reg(0x0191, 1), 192u);
  EXPECT_EQ(Reg(0x018A, 1), 4u);
  EXPECT_EQ(Reg(0x014A, 2), 300u);
  EXPECT_EQ(Reg(0x0192, 2), 400u);
  EXPECT_EQ(Reg(0x014D, 3), 100u);
  EXPECT_EQ(Reg(0x0195, 3), 50u);
}

TEST_F(Imx514, AModeSetsItsListAndReadoutWindow) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  ASSERT_EQ(Step("s514cfg", 4), 0u);
  EXPECT_TRUE(Logged("PJ ES1 Sensor C0000 Config FW Ver: 4.0.0, Cfg#: 4 - YB\n"));
  EXPECT_TRUE(
      Logged("CImageSensorIMX514::InitSettingsSet CP div set to 8, freq set to 31875000\n"));
  EXPECT_EQ(Reg(0x0328, 2), 8u);
  EXPECT_EQ(Reg(0x032C, 2), 8u);
  EXPECT_EQ(Reg(0x0155, 3), 7216u);
  EXPECT_EQ(Reg(0x015A, 2), 4712u);
  // SIFR: 3024 rows of the 6048 read out, window 0 to 3023 | 7.
  EXPECT_EQ(Reg(0x017A, 2), 3024u);
  EXPECT_EQ(Reg(0x0164, 4), 0x0000'0BCFu);
  EXPECT_EQ(Reg(0x0176, 2), 0u);

  ASSERT_EQ(Step("s514cfg", 1), 0u);
  // Readout start y 336, 2352 rows: 336 to 2687.
  EXPECT_EQ(Reg(0x0164, 4), 0x0150'0A7Fu);
  EXPECT_EQ(Reg(0x017A, 2), 2352u);

  ASSERT_EQ(Step("s514cfg", 0), 0u);
  // A crop from row 101 to 2000: 96 to 2007, 1912 rows; exact: 1900.
  EXPECT_EQ(Step("s514ros", 1, 101u << 16 | 2000, 0), 0u);
  EXPECT_EQ(Reg(0x0164, 4), 0x0060'07D7u);
  EXPECT_EQ(Reg(0x017A, 2), 1912u);
  size_t before = WriteCount();
  EXPECT_EQ(Step("s514ros", 1, 101u << 16 | 2000, 1), 0u);
  EXPECT_EQ(WriteCount(), before) << "the same window is not sent again";
  EXPECT_EQ(Step("s514ros", 1, 104u << 16 | 2000, 1), 0u);
  EXPECT_EQ(Reg(0x017A, 2), 1897u);

  // Mode 2 starts at row 376 but crops nothing digitally: 400 to 1000 is 400 to 1007, 608 rows.
  ASSERT_EQ(Step("s514cfg", 2), 0u);
  EXPECT_EQ(Step("s514ros", 1, 400u << 16 | 1000, 0), 0u);
  EXPECT_EQ(Reg(0x0164, 4), 0x0190'03EFu);
  EXPECT_EQ(Reg(0x017A, 2), 608u);

  // A binned mode is never cropped.
  ASSERT_EQ(Step("s514cfg", 3), 0u);
  before = WriteCount();
  EXPECT_EQ(Step("s514ros", 1, 8u << 16 | 800, 0), 0u);
  EXPECT_EQ(WriteCount(), before);
}

TEST_F(Imx514, ExposureKeepsEvenLinesAndTheSecondExposureOnlyWithItsStart) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  ASSERT_EQ(Step("s514cfg", 4), 0u);
  size_t before = WriteCount();
  // (100,000 - 3052) / 4712 = 20 lines.
  EXPECT_EQ(Step("s514exp", 7216, 100'000, 0), 0u);
  EXPECT_EQ(Reg(0x014D, 3), 20u);
  EXPECT_EQ(Reg(0x0155, 3), 7216u);
  EXPECT_FALSE(WrittenSince(before, 0x0195));
  EXPECT_FALSE(WrittenSince(before, 0x018D));
  // Below the fine integration: 2 lines. A second exposure with its start: 9 lines, even 8.
  EXPECT_EQ(Step("s514exp", 7217, uint64_t{1001} << 32 | 1000, 50'000), 0u);
  EXPECT_EQ(Reg(0x014D, 3), 2u);
  EXPECT_EQ(Reg(0x0195, 3), 8u);
  EXPECT_EQ(Reg(0x018D, 3), 1000u);
  EXPECT_EQ(Reg(0x0155, 3), 7216u);
  // The two-argument form: 10^7 / 4712 = 2122 lines; 100 clocks: 2.
  EXPECT_EQ(Step("s514exp2", 7217, 10'000'000), 0u);
  EXPECT_EQ(Reg(0x014D, 3), 2122u);
  EXPECT_EQ(Reg(0x0155, 3), 7216u);
  EXPECT_EQ(Step("s514exp2", 7216, 100), 0u);
  EXPECT_EQ(Reg(0x014D, 3), 2u);
  // At most the frame less its 32-line margin.
  EXPECT_EQ(Step("s514exp2", 3000, 100'000'000), 0u);
  EXPECT_EQ(Reg(0x014D, 3), 2968u);
}

TEST_F(Imx514, GainsBelowUnityAreUnity) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514gain", 100), 256u);
  EXPECT_EQ(Step("s514gain", 0), 256u);
  // 2x: 256 - 65536 / 512 = 128.
  EXPECT_EQ(Step("s514gain", 512), uint64_t{128} << 16 | 512);
}

TEST_F(Imx514, ImplausibleBlackLevelsAreDropped) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  Set16(0x0400, -65);
  Set16(0x0404, 64);   // channel 1
  Set16(0x0406, -64);  // channel 0
  Set16(0x0408, 65);   // channel 3
  Set16(0x040A, 3);    // channel 2
  auto packed = [](int a0, int a1, int a2, int a3, int a4) {
    uint64_t v = 0;
    for (int a : {a4, a3, a2, a1, a0}) v = v << 8 | static_cast<uint8_t>(a + 128);
    return v;
  };
  EXPECT_EQ(Step("s514blk", 0, 20), packed(-64, 64, 3, 0, 0));
  EXPECT_TRUE(Logged("BlkAvg EV0 data dropped (color=3 read=65)\n"));
  EXPECT_TRUE(Logged("BlkAvg EV0 data dropped (color=4 read=-65)\n"));

  Set16(0x0402, 12);
  Set16(0x040C, -70);  // channel 1
  Set16(0x040E, 5);    // channel 0
  Set16(0x0410, 64);   // channel 3
  Set16(0x0412, -1);   // channel 2
  EXPECT_EQ(Step("s514blk", 1, 0), packed(5, 0, -1, 64, 12));
  EXPECT_FALSE(Logged("BlkAvg EVM data dropped"));
  EXPECT_EQ(Step("s514blk", 1, 20), packed(5, 0, -1, 64, 12));
  EXPECT_TRUE(Logged("BlkAvg EVM data dropped (color=1 read=-70)\n"));
}

TEST_F(Imx514, TestPatternsUseTheFullWindowAndTheLinkPatterns) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  ASSERT_EQ(Step("s514cfg", 0), 0u);
  chip[0x0620] = 0xAA;
  EXPECT_EQ(Step("s514pat", 0, 1), 0u);
  EXPECT_TRUE(Logged("IMX514: TestPatternSet idx 0 - 1\n"));
  EXPECT_EQ(Reg(0x0620, 2), 0u);
  EXPECT_EQ(Reg(0x0600, 2), 2u);

  const size_t before = WriteCount();
  chip[0x0620] = 0xAA;
  chip[0x0624] = 0;
  EXPECT_EQ(Step("s514pat", 7, 1), 0u);
  EXPECT_EQ(Reg(0x0620, 2), 0u) << "the link patterns cover the same window";
  EXPECT_EQ(Reg(0x0624, 2), 4032u);
  EXPECT_EQ(Reg(0x0626, 2), 3024u);
  EXPECT_EQ(chip[0x05D2], 1);
  EXPECT_EQ(chip[0x05D3], 0x0F);
  EXPECT_EQ(chip[0x05D8], 6);
  EXPECT_EQ(chip[0x05D9], 1);
  EXPECT_FALSE(Logged("PRBS7 selected")) << "not streaming: no link restart";
  EXPECT_FALSE(WrittenSince(before, 0x052C));
  EXPECT_EQ(Step("s514pat", 8, 1), 0u);
  EXPECT_EQ(Reg(0x05D2, 2), 1u);
  EXPECT_EQ(Reg(0x05DA, 2), 1u);
}

TEST_F(Imx514, AuxReadsOutsideTheWindowSendNothing) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  const size_t before = WriteCount();
  EXPECT_EQ(Step("s514aux", 16), 0xFFFF'FFFFu);
  EXPECT_EQ(Step("s514aux", 0), 0xFFFF'FFFFu);
  EXPECT_EQ(WriteCount(), before);
}

/// A module image: the header at 0x300 places section B at 0x400, C at 0x500, D at 0x510 and
/// the lens shading (E) at `shading`.
std::vector<uint8_t> ModuleImage(uint8_t revision, uint16_t shading) {
  std::vector<uint8_t> nvm(5120, 0);
  const uint8_t header[] = {0x21,
                            0x01,
                            revision,
                            0x00,
                            0x00,
                            0x00,
                            0x00,
                            0x04,
                            0x00,
                            0x05,
                            0x10,
                            0x05,
                            static_cast<uint8_t>(shading),
                            static_cast<uint8_t>(shading >> 8)};
  std::copy(std::begin(header), std::end(header), nvm.begin() + 0x300);
  constexpr size_t kB = 0x400;
  nvm[kB + 4] = 1;     // the master-synchronisation flag
  nvm[kB + 5] = 0x48;  // integrator 9
  nvm[kB + 6] = 0x12;  // configuration 0x1234
  nvm[kB + 7] = 0x34;
  const uint8_t serial[] = {0x06, 0xB6, 0x5A, 0xE9, 0x6F, 0x02, 0x2F, 0x33, 0x82, 0x61, 0x16};
  std::copy(std::begin(serial), std::end(serial), nvm.begin() + kB + 8);
  nvm[kB + 21] = 0x60;  // IR filter 3
  nvm[kB + 25] = 0x40;  // lens 2
  if (shading + 664u <= nvm.size()) {
    nvm[shading] = 0x1B;  // version 6, both valid bits
    nvm[shading + 4] = 77;
    nvm[shading + 4 + 13] = 99;
    nvm[shading + 1] =
        rig::camera::calibration::Crc8D5(std::span<const uint8_t>(nvm.data() + shading + 2, 662));
  }
  return nvm;
}

std::string SerialText(uint64_t low, uint64_t middle, uint64_t high) {
  std::string text;
  for (uint64_t word : {low, middle, high}) {
    for (int i = 0; i < 8; ++i) {
      const char c = static_cast<char>(word >> (8 * i));
      if (c == 0) return text;
      text.push_back(c);
    }
  }
  return text;
}

TEST_F(Imx514, ModuleDataComesFromTheFieldsItsHeaderPlaces) {
  chip.SetNvm(ModuleImage(0, 0x600));
  Boot();
  ASSERT_EQ(Probe(), 1u);
  const unsigned probed = chip.nvm_pages_read();
  EXPECT_EQ(Step("s514info"), 0u);
  EXPECT_EQ(chip.nvm_pages_read() - probed, 1u + 80u)
      << "the start page, then the 5,120 bytes a page at a time";
  EXPECT_TRUE(chip[0xE100] == 0x21) << "the IMX514's read mode";
  EXPECT_TRUE(Logged("IMX514:colorFilterType = 0 process = 4 lsc 6\n"));
  EXPECT_FALSE(Logged("IMX514 NVM0:"));
  EXPECT_EQ(Step("s514mod", 0), 9u | 2u << 8 | 3u << 16 | 6u << 24);
  EXPECT_EQ(SerialText(Step("s514mod", 2), Step("s514mod", 3), Step("s514mod", 4)),
            "2G97215F3A7K0P4RU");
  EXPECT_EQ(Step("s514mod", 1), 7u | 21u << 8 | 5u << 16);
  EXPECT_EQ(Step("s514lsc"), 1u << 16 | 99u << 8 | 77u);
  // Loaded whole: a second read sends nothing.
  const unsigned pages = chip.nvm_pages_read();
  EXPECT_EQ(Step("s514info"), 0u);
  EXPECT_EQ(chip.nvm_pages_read(), pages);
  ASSERT_EQ(Step("s514cfg", 0), 0u);
  EXPECT_TRUE(Logged("PJ ES1 Sensor C1234 Config FW Ver: 4.0.0, Cfg#: 0 - YB\n"));
}

TEST_F(Imx514, TrainingSwapsTheLanesSendsItsThreeTablesAndNeedsBothLanesDone) {
  chip.SetNvm(ModuleImage(0, 0x600));  // its NVM flag asks for 0x0658 = 2
  Boot();
  ASSERT_EQ(Probe(), 1u);
  ASSERT_EQ(Step("s514info"), 0u);
  ASSERT_EQ(Step("s514cfg", 0), 0u);
  const size_t before = WriteCount();
  EXPECT_EQ(Step("s514link", 0x15), 0u);
  EXPECT_TRUE(Logged("IMX514 FullLinkTraining: Lane Polarity swapped 15\n"));
  EXPECT_EQ(chip[0x05D4], 0x15);
  EXPECT_TRUE(Logged("LPDP full link training done. 77\n"));
  EXPECT_EQ(chip[0x0658], 2);
  // The training table (27 pairs), the second table, then the enable table.
  std::vector<uint16_t> regs;
  for (size_t i = before; i < chip.writes().size(); ++i) regs.push_back(chip.writes()[i].reg);
  const auto at = [&](uint16_t reg, size_t from) {
    return std::find(regs.begin() + static_cast<std::ptrdiff_t>(from), regs.end(), reg) -
           regs.begin();
  };
  const auto training = at(0x0534, 0);
  const auto second = at(0x0524, static_cast<size_t>(training));
  const auto enable = at(0x0510, static_cast<size_t>(second));
  ASSERT_LT(enable, static_cast<std::ptrdiff_t>(regs.size()));
  EXPECT_LT(training, second);
  EXPECT_EQ(regs[static_cast<size_t>(enable) - 1], 0x0500);

  const size_t untouched = WriteCount();
  EXPECT_EQ(Step("s514link", 0), 0u);
  for (size_t i = untouched; i < chip.writes().size(); ++i) {
    EXPECT_NE(chip.writes()[i].reg, 0x05D4) << "no swap without a polarity word";
  }
}

TEST_F(Imx514, ShadingIsValidOnlyWithItsFlagsAndCrc) {
  std::vector<uint8_t> nvm = ModuleImage(0, 0x600);
  nvm[0x600 + 4 + 300] ^= 0x01;  // a grid byte after the CRC was taken
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514info"), 0u);
  EXPECT_EQ(Step("s514lsc"), 0u << 16 | 99u << 8 | 77u) << "still copied";
}

TEST_F(Imx514, AnotherHeaderRevisionKeepsTheMapUnset) {
  chip.SetNvm(ModuleImage(1, 0x600));
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514info"), 0u);
  EXPECT_TRUE(Logged("IMX514 NVM0: ecc 0x21, type 0x01, rev 0x01, crc 0x00, global 0x00\n"));
  EXPECT_EQ(Step("s514mod", 0), 0u);
}

TEST_F(Imx514, AFieldPlacedPastTheImageIsAbsent) {
  chip.SetNvm(ModuleImage(0, 0xFF00));
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514info"), 0u);
  EXPECT_TRUE(Logged("IMX514 NVM: field outside the image\n"));
  EXPECT_EQ(Step("s514lsc") >> 16, 0u);
  EXPECT_EQ(Step("s514mod", 0) & 0xFF, 9u) << "the fields inside the image stay";
}

/// Appends 24-bit entries (column field << 12 | row field) from `at`.
void PutEntries(std::vector<uint8_t>& nvm, size_t at, std::initializer_list<uint32_t> entries) {
  for (uint32_t e : entries) {
    nvm[at++] = static_cast<uint8_t>(e >> 16);
    nvm[at++] = static_cast<uint8_t>(e >> 8);
    nvm[at++] = static_cast<uint8_t>(e);
  }
}

TEST_F(Imx514, ADefectCountPastTheImageKeepsWhatWasRead) {
  std::vector<uint8_t> nvm = ModuleImage(0, 0x600);
  // Section 5 claims 65,535 single pixels from 0xF0B; the image holds 423, three of them real:
  // (100, 100), (101, 100), (102, 100) mirror to columns 3931-3929 of row 2923. The zero entries
  // fall off the far edge.
  nvm[0xF05] = 0xFF;
  nvm[0xF06] = 0xFF;
  PutEntries(nvm, 0xF0B, {108u << 12 | 116, 109u << 12 | 116, 110u << 12 | 116});
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514info"), 0u);
  EXPECT_EQ(Step("s514dpc", 0), uint64_t{2923} << 32 | uint64_t{3929} << 16 | 3u);
  // Mode 1's window (448-3583, 336-2687) leaves them out.
  EXPECT_EQ(Step("s514dpc", 1), 0u);
  // Mode 7 bins: row 2923 → 1461; columns 3931 and 3929 fold onto 1965, 3930 onto 1964.
  EXPECT_EQ(Step("s514dpc", 7), uint64_t{1461} << 32 | uint64_t{1964} << 16 | 2u);
  EXPECT_EQ(Step("s514dpc", 8), 0u) << "past the mode table";
}

TEST_F(Imx514, TheDefectListHoldsFiveHundredPixels) {
  std::vector<uint8_t> nvm = ModuleImage(0, 0x600);
  // 100 clusters of 2 × 4 at (1 + 4i, 1): 800 pixels, of which the first 500 are kept.
  nvm[0xF00] = 100;
  for (uint32_t i = 0; i < 100; ++i) PutEntries(nvm, 0xF0B + 3 * i, {(9 + 4 * i) << 12 | 17});
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s514info"), 0u);
  // Mirrored: rows 3022 down to 3019; the lowest row's first column is cluster 61's,
  // 4030 - 244 - 1.
  EXPECT_EQ(Step("s514dpc", 0), uint64_t{3019} << 32 | uint64_t{3785} << 16 | 500u);
}

}  // namespace
