// The IMX414 ES2's secure boot from the host's side: a provisioned chip found on its bus, the
// host's key and boot sequence taken (a sequence whose lengths run past its size refused whole),
// the boot sent as the chip counts it, and the chip's keys handed back.
#include <algorithm>
#include <array>
#include <cstring>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/secure_boot_data.h"
#include "rig/devices/camera/sensors/imx414/imx414_model.h"

namespace {

using rig::camera::sensors::Imx414Model;

constexpr unsigned kBus = 2;
constexpr uint64_t kKeySeed = 7;

class SecureBoot : public modules_test::ModuleScenario {
 protected:
  SecureBoot() {
    std::array<uint8_t, 16> id{};
    id[3] = 0x5A;
    chip.SetUniqueId(id);
    drv_test::SeededBytes bytes(99);
    for (uint8_t& k : keys) k = static_cast<uint8_t>(bytes.Next());
    chip.SetKeys(keys);
    camera.i2c_bus(kBus).Attach(0x10, chip);
  }

  Imx414Model chip{board, {.frev0 = 0x1A, .frev1 = 0x01, .fuse = 8}};
  std::array<uint8_t, 128> keys{};
};

TEST_F(SecureBoot, AProvisionedEs2TakesTheHostsSequenceAndKeyAndBoots) {
  Boot();
  ASSERT_EQ(Step("s414prob", kBus), 1u);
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
  EXPECT_EQ(Step("s414boot"), 1u);
  EXPECT_TRUE(chip.booted());
  EXPECT_LE(board.now() - start, std::chrono::milliseconds(300));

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
  ASSERT_EQ(Step("s414prob", kBus), 1u);
  EXPECT_EQ(Step("s414boot"), 0u);
  EXPECT_FALSE(chip.booted());
  EXPECT_NE(log().find("\nstatus dump:\n"), std::string::npos);
  EXPECT_EQ(Step("s414kget", 128) >> 32, 0u);
  EXPECT_EQ(Step("s414del"), 0u);
}

TEST_F(SecureBoot, AHeaderCutShortIsRefused) {
  Boot();
  ASSERT_EQ(Step("s414prob", kBus), 1u);
  // 20 bytes: not even the header.
  EXPECT_EQ(Step("s414seq", 0, 0, 12), 1u);
  EXPECT_EQ(Step("s414buf"), 0u);
  EXPECT_EQ(Step("s414del"), 0u);
}

}  // namespace
