// The secure boot from the host's side. The IMX414 ES2 on board 175's front camera: a provisioned
// chip found on its bus behind its rails, the
// host's key and boot sequence taken (a sequence whose lengths run past its size refused whole),
// the boot sent as the chip counts it, and the chip's keys handed back.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/secure_boot_data.h"
#include "rig/devices/camera/sensors/imx414/imx414_model.h"
#include "rig/devices/camera/sensors/vd56g0/vd56g0_model.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace {

using rig::camera::sensors::Imx414Model;
using namespace std::chrono_literals;

constexpr unsigned kBus = 2;
constexpr uint64_t kKeySeed = 7;

/// Board 175's front camera: its bus 6, behind the rails of camera position 2.
constexpr unsigned kFrontBus = 6;
constexpr unsigned kFrontPosition = 2;

class SecureBoot : public modules_test::ModuleScenario {
 protected:
  SecureBoot() : ModuleScenario(175) {
    std::array<uint8_t, 16> id{};
    id[3] = 0x5A;
    chip.SetUniqueId(id);
    drv_test::SeededBytes bytes(99);
    for (uint8_t& k : keys) k = static_cast<uint8_t>(bytes.Next());
    chip.SetKeys(keys);
  }

  /// Finds the IMX414 on the front camera's bus; 1 when a driver was made.
  uint64_t Probe() { return Step("s414prob", kFrontBus, kFrontPosition); }

  Imx414Model chip{board, {.frev0 = 0x1A, .frev1 = 0x01, .fuse = 8}};
  rig::PlacedSensor placed{camera, chip, rig::Board175Front(camera)};
  std::array<uint8_t, 128> keys{};
};

TEST_F(SecureBoot, AProvisionedEs2TakesTheHostsSequenceAndKeyAndBoots) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_NE(log().find("IMX414ES2: fuse 08 ref 1a01 YB, Provisioned\n"), std::string::npos);
  EXPECT_TRUE(chip.clock_configured()) << "the constructor's clock section";

  EXPECT_EQ(Step("s414key", kKeySeed, 0), 0u);
  // 3,030 bytes whose header claims 3,000 + 30 after its own 32: refused, nothing kept.
  EXPECT_EQ(Step("s414seq", 1000, 10, 32), 1u);
  EXPECT_EQ(Step("s414buf"), 0u);
  EXPECT_EQ(Step("s414seq", 1000, 10, 0), 0u);
  EXPECT_EQ(Step("s414buf"), 3062u * 4 / 3 + 320);
  EXPECT_EQ(Step("s414seq", 1000, 10, 0), 1u);

  const size_t before = chip.writes().size();
  const rig::Time start = board.now();
  EXPECT_EQ(Step("profon"), 0u);
  EXPECT_EQ(Step("s414boot"), 1u);
  const auto boot_time = board.now() - start;
  EXPECT_TRUE(chip.booted());
  // The boot's trace events 432 and 433, as the time profiler records them; the back channel
  // that would also carry them to the host is not part of this image.
  EXPECT_EQ(Step("profshow"), 0u);
  const size_t started = log().find(": KTRACE_EVENT_GOSSEL_BOOTSEQ_START @");
  const size_t done = log().find(": KTRACE_EVENT_GOSSEL_BOOTSEQ_DONE @");
  EXPECT_NE(started, std::string::npos);
  EXPECT_NE(done, std::string::npos);
  EXPECT_LT(started, done);
  EXPECT_LE(boot_time, std::chrono::milliseconds(300));
  std::printf("IMX414 ES2 boot: %lld us virtual\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(boot_time).count()));

  // What the chip received: the clock section, the certificate, the patch without its own
  // triggers, the template carrying the key, then both triggers.
  std::vector<Imx414Model::Write> sent(chip.writes().begin() + static_cast<long>(before),
                                       chip.writes().end());
  const uint16_t boot_regs[] = {0x1210, 0x1211, 0x1103, 0x1113};
  auto first_boot = std::find_if(sent.begin(), sent.end(),
                                 [](const Imx414Model::Write& w) { return w.reg == 0x1210; });
  ASSERT_NE(first_boot, sent.end());
  const size_t at = static_cast<size_t>(first_boot - sent.begin());
  ASSERT_GE(sent.size(), at + 4 + 1000 + 74);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sent[at + i].reg, boot_regs[i]);
  for (size_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(sent[at + 4 + i].reg, secure_test::kCertificateBase + i) << i;
  }
  const size_t patch = at + 4 + 1000;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(sent[patch + i].reg, secure_test::kPatchBase + i);
  uint8_t key[secure_test::kHostKeyBytes];
  secure_test::HostKey(kKeySeed, key);
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(sent[patch + 8 + i].reg, 0x1440 + i);
    EXPECT_EQ(sent[patch + 8 + i].value, key[i]) << i;
  }
  EXPECT_EQ(sent[patch + 72].reg, 0x1103);
  EXPECT_EQ(sent[patch + 73].reg, 0x1113);
  EXPECT_EQ(sent[patch + 73].value, 1);
  EXPECT_TRUE(std::equal(key, key + 64, chip.host_key().begin()));

  const uint64_t got = Step("s414kget", 128);
  EXPECT_EQ(got >> 32, 128u);
  EXPECT_EQ(got & 0xFFFFFFFF, secure_test::Digest(keys.data(), keys.size()));
  EXPECT_EQ(Step("s414kget", 100) >> 32, 64u);
  EXPECT_EQ(Step("s414kget", 32) >> 32, 0u);
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(SecureBoot, AProvisionedChipWithoutASequenceDoesNotBoot) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s414boot"), 0u);
  EXPECT_FALSE(chip.booted());
  EXPECT_NE(log().find("\nstatus dump:\n"), std::string::npos);
  EXPECT_EQ(Step("s414kget", 128) >> 32, 0u);
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(SecureBoot, TheSequenceDumpListsTheKeyRegistersWithoutTheirValues) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s414key", kKeySeed, 0), 0u);
  EXPECT_EQ(Step("s414seq", 3, 10, 0), 0u);
  EXPECT_EQ(Step("s414fn", 0), 0u);
  const std::string dump = log().substr(log().find("\nClk: 4\n"));
  EXPECT_NE(dump.find("\nCert: 3\n"), std::string::npos);
  EXPECT_NE(dump.find("\nPatch: 74\n"), std::string::npos);
  EXPECT_NE(dump.find("  1210: c\n"), std::string::npos) << "other pairs keep their values";
  uint8_t key[secure_test::kHostKeyBytes];
  secure_test::HostKey(kKeySeed, key);
  for (unsigned i = 0; i < 64; ++i) {
    char masked[16];
    char clear[16];
    std::snprintf(masked, sizeof(masked), "  %04x: **\n", 0x1440 + i);
    std::snprintf(clear, sizeof(clear), "  %04x: %x\n", 0x1440 + i, key[i]);
    EXPECT_NE(dump.find(masked), std::string::npos) << i;
    EXPECT_EQ(dump.find(clear), std::string::npos) << i;
  }
  EXPECT_NE(dump.find("  1113: 1\n\nvtPatch: 0\n\ndone.\n"), std::string::npos);
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(SecureBoot, AHeaderCutShortIsRefused) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  // 20 bytes: not even the header.
  EXPECT_EQ(Step("s414seq", 0, 0, 12), 1u);
  EXPECT_EQ(Step("s414buf"), 0u);
  EXPECT_EQ(Step("s414del"), 0u);
}

}  // namespace

namespace {

using rig::camera::sensors::Vd56g0Model;

class InfraredBoot : public modules_test::ModuleScenario {
 protected:
  InfraredBoot() {
    drv_test::SeededBytes bytes(42);
    for (uint8_t& k : key) k = static_cast<uint8_t>(bytes.Next());
    chip.SetSensorKey(key);
    camera.i2c_bus(kBus).Attach(0x18, chip);
  }

  Vd56g0Model chip{board, {.device = 0x5060, .revision = 0x0B05, .provisioned = true}};
  std::array<uint8_t, 56> key{};
};

TEST_F(InfraredBoot, AProvisionedB0BootsFromTheHostsSequenceAndStreamsSecurely) {
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(log().find("VD56G0 chip status"), std::string::npos) << "not before the first boot";
  EXPECT_EQ(chip.state(), 4) << "the constructor's clock section";
  // A key-derivation input longer than the template's 32 values is refused; the next is kept.
  EXPECT_EQ(Step("vdkey", 0, 0, 33), 1u);
  EXPECT_EQ(Step("vdstate") & 4, 0u);
  constexpr uint64_t kNonce = 0x1122'3344'5566'7788;
  EXPECT_EQ(Step("vdkey", kKeySeed, kNonce, 16), 0u);
  EXPECT_EQ(Step("vdseq", 10, 5, 1), 1u) << "cut short";
  EXPECT_EQ(Step("vdseq", 10, 5, 0), 0u);
  EXPECT_EQ(Step("vdseq", 10, 5, 0), 1u);

  EXPECT_EQ(Step("vdinfo"), 0u);
  EXPECT_NE(log().find("VD56G0 chip status: b0500b09 provisioned\n"), std::string::npos);
  EXPECT_EQ(Step("vdstate") & 3, 3u) << "booted, secure streaming with the host's key";
  EXPECT_EQ(chip.state(), 7);
  // The constructor's clock, then the certificate, patch, key request, host key and start.
  const std::vector<uint8_t> expected = {0x01, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
  EXPECT_EQ(chip.commands(), expected);
  uint8_t host[64];
  secure_test::HostKey(kKeySeed, host);
  const std::array<uint8_t, 56> received = chip.host_key();
  EXPECT_TRUE(std::equal(received.begin(), received.end(), host));
  // The key-derivation template: the input's 16 bytes, then the template's own values.
  uint8_t kdf[64];
  secure_test::HostKey(kKeySeed + 1, kdf);
  unsigned kdfWrites = 0;
  for (const Vd56g0Model::Write& w : chip.writes()) {
    if (w.reg >= 0x07C0 && w.reg < 0x07C0 + 32) {
      const unsigned i = w.reg - 0x07C0;
      EXPECT_EQ(w.value, i < 16 ? kdf[i] : 0) << i;
      ++kdfWrites;
    }
  }
  EXPECT_EQ(kdfWrites, 32u);
  const uint64_t got = Step("vdkget", 56);
  EXPECT_EQ(got >> 32, 56u);
  EXPECT_EQ(got & 0xFFFFFFFF, secure_test::Digest(key.data(), key.size()));

  EXPECT_EQ(Step("vdcfg", 2), 0u);
  EXPECT_EQ(Step("vdstart"), 0u);
  EXPECT_NE(log().find("VD56G0 S streaming on"), std::string::npos);
  EXPECT_EQ(chip.state(), 8);
  // Frames of the settings' 1972 lines of 1368 clocks at 162 MHz: 16,652.44 us.
  board.RunFor(std::chrono::milliseconds(20));
  ASSERT_TRUE(chip.streaming());
  EXPECT_EQ(chip.geometry().width, 1104u);
  EXPECT_EQ(chip.geometry().height, 1312u);
  EXPECT_EQ(chip.period(), std::chrono::nanoseconds(16'652'444));
  std::vector<uint8_t> nonce;
  for (const Vd56g0Model::Write& w : chip.writes()) {
    if (w.reg >= 0x0722 && w.reg <= 0x0729) nonce.push_back(w.value);
  }
  ASSERT_EQ(nonce.size(), 8u);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(nonce[i], (kNonce >> (8 * (7 - i))) & 0xFF);
  EXPECT_EQ(Step("vddel"), 0u);
}

TEST_F(InfraredBoot, AProvisionedB0WithoutASequenceSendsNothingAndFails) {
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(Step("vdcfg", 0), 1u);
  EXPECT_EQ(Step("vdstate") & 1, 0u);
  EXPECT_TRUE(chip.commands().size() == 1) << "only the constructor's clock section";
  EXPECT_NE(log().find("VD56G0 boot up(1) failed. 2\n"), std::string::npos);
  EXPECT_EQ(Step("vddel"), 0u);
}

TEST_F(InfraredBoot, AChipFoundBootedWithItsKeyUnreadOffersNoKey) {
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  chip[0x00AC] = 7;  // software standby: booted before this driver was made
  EXPECT_EQ(Step("vdcfg", 0), 0u);
  EXPECT_NE(log().find("Morvath already boot up.\n"), std::string::npos);
  EXPECT_EQ(Step("vdkget", 56, 1) >> 32, 0u) << "not 56 zero bytes";
  EXPECT_NE(log().find("PublicKeyGet: Not Available. 56"), std::string::npos);
  EXPECT_EQ(chip.commands().size(), 1u) << "only the constructor's clock section";
  EXPECT_EQ(Step("vddel"), 0u);
}

/// A non-provisioned B0 that boots from its built-in tables, with a module NVM.
class InfraredModule : public modules_test::ModuleScenario {
 protected:
  InfraredModule() { camera.i2c_bus(kBus).Attach(0x18, chip); }

  Vd56g0Model chip{board, {.device = 0x5060, .revision = 0x0B05, .provisioned = false}};
};

TEST_F(InfraredModule, GainsBelowUnityGiveCodeZero) {
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  // gain = 32 / (32 - code): 1x, 2x and 8x are codes 0, 16 and 28.
  const struct {
    uint64_t gain, code;
  } cases[] = {{256, 0}, {512, 16}, {2048, 28}, {255, 0}, {128, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Step("vdgain", c.gain), c.code) << c.gain;
  EXPECT_EQ(Step("vddel"), 0u);
}

TEST_F(InfraredModule, ExtrapolatedShadingCornersSaturate) {
  std::vector<uint8_t> nvm(1024, 0);
  nvm[0x19C] = 0x08;  // revision kept at 0x1C3
  nvm[0x1C3] = 2;     // 9 x 9 grid at 0x1E5
  // (corner, inner diagonal neighbour) values: 255 over 0 and 0 over 255 run past the byte.
  const struct {
    unsigned corner, inner;
    uint8_t v, n;
  } points[] = {{0, 10, 255, 0}, {8, 16, 0, 255}, {72, 64, 100, 100}, {80, 70, 200, 100}};
  unsigned sum = 0;
  for (const auto& p : points) {
    nvm[0x1E5 + p.corner] = p.v;
    nvm[0x1E5 + p.inner] = p.n;
    sum += p.v + p.n;
  }
  nvm[0x236] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(Step("vdnvm", 0x236), nvm[0x236]);
  // n + (v - n) x 0.1238 / 0.104 + 0.5: 304.05 -> 255, -48.05 -> 0, 100.5 -> 100, 219.54 -> 219.
  EXPECT_EQ(Step("vdlsc"), uint64_t{1} << 32 | 219u << 24 | 100u << 16 | 0u << 8 | 255u);
  EXPECT_EQ(Step("vddel"), 0u);
}

/// A B2 module (revision 0x0B10) with a phase-detection section: flat gain nodes 0 over bases
/// of 64 and crosstalk nodes 0 with exponents 0.
class InfraredPhaseDetection : public modules_test::ModuleScenario {
 protected:
  InfraredPhaseDetection() { camera.i2c_bus(kBus).Attach(0x18, chip); }

  Vd56g0Model chip{board, {.device = 0x5060, .revision = 0x0B10, .provisioned = false}};
};

TEST_F(InfraredPhaseDetection, TheModuleInformationBuildsThePhaseDetectPreset) {
  std::vector<uint8_t> nvm(1024, 0);
  for (size_t p = 0; p < 4; ++p) nvm[0x3F7 + p] = 64;  // Gain bases, also the section's marker.
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(Step("vdinfo"), 0u);
  EXPECT_EQ(log().find("invalid PDP section"), std::string::npos);
  EXPECT_EQ(Step("vdpdp", 0), 4u) << "unbinned, the bypass bit clear";
  EXPECT_EQ(Step("vdpdp", 4) & 0xFFFF, 0xFFFFu);
  // Gains ((0 + 100 x 64) x 8192 + 3200) / 6400 = 8192 and crosstalk (0 x 8192 + 200) / 400 = 0
  // on top of 8192 both become (8192 + 16) >> 5 = 256: in both halves of every table word, table
  // 3's upper half being the mean of its two crosstalk maps.
  for (uint64_t word : {5u, 5u + 288, 5u + 289, 5u + 2 * 289 + 100, 5u + 4 * 289 - 1}) {
    EXPECT_EQ(Step("vdpdp", word), 256u | 256u << 10) << word;
  }
  EXPECT_EQ(Step("vdpdp", 1161), 0xFFFEu) << "the area list's end";
  EXPECT_EQ(Step("vdpdp", 1163), 1u | 0u << 1 | 8u << 4 | 8u << 16) << "mode 0's first area";
  EXPECT_EQ(Step("vdpdp", 1179), 10u | 4u << 16);
  EXPECT_EQ(Step("vdpdp", 1195), 137u | 164u << 16);
  EXPECT_EQ(Step("vdpdp", 1211), 1'945'184u) << "2^27 / 69";
  EXPECT_EQ(Step("vddel"), 0u);
}

}  // namespace

namespace {

class Imx414Faults : public SecureBoot {};

TEST_F(Imx414Faults, GainsBelowUnityAreUnity) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  // code << 16 | achieved gain: 256 / (256 - code) in 8.8.
  EXPECT_EQ(Step("s414gain", 256), 0u << 16 | 256);
  EXPECT_EQ(Step("s414gain", 128), 0u << 16 | 256) << "not the 8x of a wrapped code";
  EXPECT_EQ(Step("s414gain", 0), 0u << 16 | 256);
  EXPECT_EQ(Step("s414gain", 4096), 224u << 16 | 2048) << "8x at most";
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(Imx414Faults, AnAuxReadTheWindowCannotHoldSendsNothing) {
  Boot();
  ASSERT_EQ(Probe(), 1u);
  for (uint64_t length : {0u, 16u}) {
    const size_t before = chip.writes().size();
    EXPECT_EQ(Step("s414aux", length), 0xFFFFFFFFu) << length;
    EXPECT_EQ(chip.writes().size(), before) << length;
  }
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(Imx414Faults, APartialNvmReadStoresOnlyItsRange) {
  std::vector<uint8_t> nvm(5120, 0xA5);
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Probe(), 1u);
  // 2 bytes from 5,118: the reads end at the NVM's end and leave the unique id after it.
  EXPECT_EQ(Step("s414nvm", 5118, 100), 0u);
  EXPECT_EQ(Step("s414nvmb", 5119), 0xA5u);
  EXPECT_EQ(Step("s414nvmb", 5120 + 3), 0x5Au) << "the unique id";
  EXPECT_EQ(Step("s414nvmb", 5120 + 4), 0u);
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(Imx414Faults, ShadingCornersSaturate) {
  std::vector<uint8_t> nvm(5120, 0);
  nvm[0x200] = 0xF2;
  nvm[0x201] = 0x12;  // a focus actuator: corners are extrapolated
  nvm[0x260] = 0x07;  // valid, version bits 4
  uint8_t* grid = nvm.data() + 0x263;
  grid[0] = 255;  // row 0, column 0; its reference (1, 1) is 0: 510
  grid[15 + 1] = 0;
  grid[13] = 10;  // row 0, column 13; its reference (1, 13) is 200: -180
  grid[15 + 13] = 200;
  uint8_t sum = 0;
  for (int i = 0; i < 3 + 660; ++i) sum = static_cast<uint8_t>(sum + nvm[0x260 + i]);
  nvm[0x4F7] = static_cast<uint8_t>(-sum);
  chip.SetNvm(nvm);
  Boot();
  ASSERT_EQ(Probe(), 1u);
  EXPECT_EQ(Step("s414info"), 0u);
  EXPECT_EQ(Step("s414lscv"), 1u) << "the version bits of 0x07, in the record's own field";
  EXPECT_EQ(Step("s414lsc"), 1u << 16 | 0u << 8 | 255u);
  EXPECT_EQ(Step("s414del"), 0u);
}

}  // namespace

namespace {

/// The first silicon on board 175's front camera: no secure boot before its lists.
class Imx414Es1 : public modules_test::ModuleScenario {
 protected:
  Imx414Es1() : ModuleScenario(175) {}

  Imx414Model chip{board, {.frev0 = 0x1A, .frev1 = 0x00, .fuse = 8}};
  rig::PlacedSensor placed{camera, chip, rig::Board175Front(camera)};
};

TEST_F(Imx414Es1, ModesStreamAtTheirClockOverTheirWindowAndTheResetListResetsTheChip) {
  Boot();
  ASSERT_EQ(Step("s414prob", kFrontBus, kFrontPosition), 1u);
  // Every mode runs at 820.8 MHz with lines of 3856 clocks: frame length x 3856 / 820.8 MHz.
  // Windows and binning as the readout table and the mode table give them.
  const struct {
    unsigned mode;
    std::chrono::nanoseconds period;
    uint32_t width, height, x_start, x_end, y_start, y_end, binning;
  } modes[] = {{0, 33'326'589ns, 3392, 2324, 80, 3471, 60, 2383, 1},
               {2, 16'667'992ns, 1696, 956, 80, 3471, 264, 2175, 2},
               {7, 16'667'992ns, 1776, 1220, 0, 3551, 0, 2439, 2}};
  for (const auto& m : modes) {
    ASSERT_EQ(Step("s414cfg", m.mode), 0u);
    ASSERT_EQ(Step("s414strm", 1), 0u);
    board.RunFor(40ms);
    ASSERT_TRUE(chip.streaming()) << m.mode;
    const rig::camera::sensors::FrameGeometry& g = chip.geometry();
    EXPECT_EQ(g.pixel_clock, 820'800'000u) << m.mode;
    EXPECT_EQ(chip.period(), m.period) << m.mode;
    EXPECT_EQ(g.width, m.width) << m.mode;
    EXPECT_EQ(g.height, m.height) << m.mode;
    EXPECT_EQ(g.x_start, m.x_start) << m.mode;
    EXPECT_EQ(g.x_end, m.x_end) << m.mode;
    EXPECT_EQ(g.y_start, m.y_start) << m.mode;
    EXPECT_EQ(g.y_end, m.y_end) << m.mode;
    EXPECT_EQ(g.binning.horizontal, m.binning) << m.mode;
    EXPECT_EQ(g.binning.vertical, m.binning) << m.mode;
    ASSERT_EQ(Step("s414strm", 0), 0u);
  }
  // A new mode while streaming: the reset list stops the chip and brings back its power-up
  // state, the stream flags that the start wrote included; its identity stays.
  ASSERT_EQ(Step("s414strm", 1), 0u);
  board.RunFor(20ms);
  ASSERT_TRUE(chip.streaming());
  ASSERT_EQ(chip.Value({0x012C, 2}), 0x0101u);
  ASSERT_EQ(Step("s414cfg", 0), 0u);
  EXPECT_FALSE(chip.streaming());
  EXPECT_EQ(chip.Value({0x012C, 2}), 0u);
  EXPECT_EQ(chip.Value({0xFFC7, 2}), 0x0414u);
  EXPECT_EQ(chip.Value({0x0155, 3}), 7094u) << "mode 0's list after the reset";
  const size_t frames = chip.frames().size();
  board.RunFor(50ms);
  EXPECT_EQ(chip.frames().size(), frames);
  EXPECT_EQ(Step("s414del"), 0u);
}

}  // namespace

namespace {

struct ProbeCase {
  uint16_t device, revision;
  uint64_t found;
  const char* line;
};

class InfraredProbe : public modules_test::ModuleScenario,
                      public testing::WithParamInterface<ProbeCase> {
 protected:
  InfraredProbe() { camera.i2c_bus(kBus).Attach(0x18, chip); }
  Vd56g0Model chip{board, {.device = GetParam().device, .revision = GetParam().revision}};
};

TEST_P(InfraredProbe, ChoosesTheRevisionClassOrRefuses) {
  Boot();
  EXPECT_EQ(Step("vdprobe", kBus), GetParam().found);
  EXPECT_NE(log().find(GetParam().line), std::string::npos) << GetParam().line;
  if (GetParam().found == 1 && GetParam().revision >> 8 == 0x0A) {
    // The A revisions cannot boot on a real bus: a mode is refused before any table is sent.
    const size_t before = chip.writes().size();
    EXPECT_EQ(Step("vdcfg", 0), 1u);
    EXPECT_EQ(chip.writes().size(), before);
  }
  EXPECT_EQ(Step("vddel"), 0u);
}

// The first revision never boots on a real bus, but its initialisation shows its order: the
// clock, the first upload, the two runs of the second, then the analogue tuning, one write to
// each of 147 registers from 0x3138 to 0x35E8, 8 ms before the link settings.
class InfraredA0 : public modules_test::ModuleScenario {
 protected:
  InfraredA0() { camera.i2c_bus(kBus).Attach(0x18, chip); }
  Vd56g0Model chip{board, {.device = 0x5062, .revision = 0x0A05}};
};

TEST_F(InfraredA0, InitialisationEndsItsUploadsWithTheAnalogueTuning) {
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  chip.ClearWrites();
  EXPECT_EQ(Step("vdinit", 0), 0u);
  const std::vector<rig::camera::sensors::RegisterWrite>& writes = chip.SensorModel::writes();
  const auto in = [](const rig::camera::sensors::RegisterWrite& w, uint32_t first, uint32_t last) {
    return w.address >= first && w.address <= last;
  };
  const auto first_tuning =
      std::ranges::find_if(writes, [&](const auto& w) { return in(w, 0x3138, 0x35E8); });
  ASSERT_NE(first_tuning, writes.end());
  const auto after_tuning = std::find_if(first_tuning, writes.end(),
                                         [&](const auto& w) { return !in(w, 0x3138, 0x35E8); });
  std::vector<uint32_t> tuned;
  for (auto w = first_tuning; w != after_tuning; ++w) tuned.push_back(w->address);
  EXPECT_EQ(tuned.size(), 147u);
  std::ranges::sort(tuned);
  EXPECT_EQ(std::ranges::adjacent_find(tuned), tuned.end()) << "one write a register";
  EXPECT_EQ(tuned.front(), 0x3138u);
  EXPECT_EQ(tuned.back(), 0x35E8u);
  EXPECT_EQ(std::count_if(after_tuning, writes.end(),
                          [&](const auto& w) { return in(w, 0x3138, 0x35E8); }),
            0);
  // Before it: the second upload's close; after it, 8 ms later, the link settings.
  ASSERT_NE(first_tuning, writes.begin());
  EXPECT_EQ((first_tuning - 1)->address, 0x0100u);
  EXPECT_EQ((first_tuning - 1)->value, 0x10u);
  ASSERT_NE(after_tuning, writes.end());
  EXPECT_GE(after_tuning->at - (after_tuning - 1)->at, std::chrono::milliseconds(7));
  // The uploads ahead of it, each run whole: 4,020 bytes, then 3,200 and 2,048.
  const auto count = [&](uint32_t first, uint32_t last) {
    return std::count_if(writes.begin(), first_tuning,
                         [&](const auto& w) { return in(w, first, last); });
  };
  EXPECT_EQ(count(0x0C00, 0x1BB3), 4020);
  EXPECT_EQ(count(0xB580, 0xC1FF), 3200);
  EXPECT_EQ(count(0xA580, 0xAD7F), 2048);
  EXPECT_EQ(Step("vddel"), 0u);
}

// A B2 that is not provisioned boots from the built-in sections that its chip status picks:
// version 0x0A takes the long certificate and patch, any other the short ones.
struct SectionCase {
  uint8_t version;
  uint16_t certificate_end, patch_end;  ///< Last register of each run.
};

class InfraredB2Sections : public modules_test::ModuleScenario,
                           public testing::WithParamInterface<SectionCase> {
 protected:
  InfraredB2Sections() { camera.i2c_bus(kBus).Attach(0x18, chip); }
  size_t WritesIn(uint16_t first, uint16_t last) const {
    return static_cast<size_t>(std::count_if(
        chip.writes().begin(), chip.writes().end(),
        [&](const Vd56g0Model::Write& w) { return w.reg >= first && w.reg <= last; }));
  }
  Vd56g0Model chip{
      board,
      {.device = 0x5060, .revision = 0x0B10, .provisioned = false, .version = GetParam().version}};
};

TEST_P(InfraredB2Sections, BootsFromTheSectionsItsChipStatusPicks) {
  const SectionCase& c = GetParam();
  Boot();
  ASSERT_EQ(Step("vdprobe", kBus), 1u);
  EXPECT_EQ(Step("vdcfg", 0), 0u);
  EXPECT_EQ(Step("vdstate") & 1, 1u) << "booted";
  // Clock, certificate, patch, the second patch's lone start command, then the start itself.
  EXPECT_EQ(chip.commands(), (std::vector<uint8_t>{0x01, 0x04, 0x08, 0x80, 0x80}));
  EXPECT_EQ(WritesIn(0x0900, c.certificate_end), c.certificate_end - 0x0900 + 1u);
  EXPECT_EQ(WritesIn(c.certificate_end + 1, 0x0BFF), 0u);
  EXPECT_EQ(WritesIn(0x0C00, c.patch_end), c.patch_end - 0x0C00 + 1u);
  EXPECT_EQ(WritesIn(c.patch_end + 1, 0x1200), 0u);
  EXPECT_EQ(Step("vddel"), 0u);
}

// 405 and 1,330 bytes, or 394 and 354.
INSTANTIATE_TEST_SUITE_P(ChipStatus, InfraredB2Sections,
                         testing::Values(SectionCase{0x0A, 0x0A94, 0x1131},
                                         SectionCase{0x0B, 0x0A89, 0x0D61}));

INSTANTIATE_TEST_SUITE_P(
    Revisions, InfraredProbe,
    testing::Values(ProbeCase{0x5061, 0x0B05, 0, "VD56G0: UNRECOGNIZED QUASKO VERSION! 0b05\n"},
                    ProbeCase{0x5061, 0x0BA3, 1, "Quasko 0ba3\n"},
                    ProbeCase{0x5062, 0x0A1F, 1, "VD56G0 chip status: a000\n"},
                    ProbeCase{0x5062, 0x0B03, 1, "Quentra 0b03\n"},
                    ProbeCase{0x5062, 0x0B13, 0, "VD56G0: UNRECOGNIZED QUENTRA VERSION! 0b13"},
                    ProbeCase{0x5063, 0x0B05, 0, "VD56G0: UNRECOGNIZED DID 5063\n"},
                    ProbeCase{0x5060, 0x0C00, 0, "VD56G0: UNRECOGNIZED SENSOR VERSION! 0c00\n"}));

}  // namespace
