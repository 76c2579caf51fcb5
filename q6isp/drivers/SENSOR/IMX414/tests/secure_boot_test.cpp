// The host's boot-sequence upload as the IMX414 family takes it: what is refused whole, and how
// a provisioned sensor's patch gains the host-key template and the boot triggers.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX414/imx4x4_secure_boot.h"
#include "q6isp/drivers/SENSOR/SecureBoot/authentication_settings.h"
#include "q6isp/drivers/SENSOR/SecureBoot/secure_boot_sequence.h"

namespace {

using imx4x4::SecureBoot;

/// A header with the three lengths, then `records` bytes of records (register 0x2000 + i).
std::vector<uint8_t> Upload(uint32_t l1, uint32_t l2, uint32_t l3, size_t records) {
  // `records` is a number of bytes, not of records. It is independent of the three lengths, so a
  // test can make the header disagree with the data.
  std::vector<uint8_t> bytes(32 + records, 0);
  const uint32_t lengths[] = {l1, l2, l3};
  for (int w = 0; w < 3; ++w) {
    // The lengths are little-endian 32-bit words at offsets 4, 8 and 12, while the register in
    // each record is high byte first.
    for (int i = 0; i < 4; ++i) bytes[4 + 4 * w + i] = static_cast<uint8_t>(lengths[w] >> (8 * i));
  }
  // Only whole records are filled; one or two bytes left over stay zero.
  for (size_t r = 0; r + 3 <= records; r += 3) {
    bytes[32 + r] = 0x20;
    bytes[32 + r + 1] = static_cast<uint8_t>(r / 3);
    bytes[32 + r + 2] = static_cast<uint8_t>(r / 3 + 1);
  }
  return bytes;
}

// `record` counts from the end of the header across all sections, so the caller adds the records
// of the sections before the one it means.
void SetRecord(std::vector<uint8_t>& bytes, size_t record, uint16_t reg, uint8_t value) {
  bytes[32 + 3 * record] = static_cast<uint8_t>(reg >> 8);
  bytes[32 + 3 * record + 1] = static_cast<uint8_t>(reg);
  bytes[32 + 3 * record + 2] = value;
}

TEST(SecureBootUpload, IsRefusedWholeWhenItsLengthsRunPastItsSize) {
  struct Case {
    uint32_t l1, l2, l3;
    size_t size;
    bool taken;
  };
  // A size is enough when it covers 32 + l1 + l2 + l3: 32 + 3000 + 30 = 3062 is taken and 3030 is
  // not. In the wrapping case the lengths add up to 0x2'0000'0000, which is 0 in 32 bits and would
  // seem to fit in 64 bytes.
  const Case cases[] = {
      {0, 0, 0, 31, false},                      // no whole header
      {0, 0, 0, 32, true},                       // header alone
      {3000, 30, 0, 3030, false},                // the header's own 32 bytes forgotten
      {3000, 30, 0, 3062, true},                 // exact
      {0xFFFF'FFFF, 0xFFFF'FFFF, 2, 64, false},  // would wrap in 32 bits
      {3, 3, 4, 42, true},                       // a partial last record is not a record
  };
  for (const Case& c : cases) {
    // The guard keeps the unsigned subtraction from wrapping for size 31. The vector then has 32
    // bytes, but the parser is told 31.
    std::vector<uint8_t> bytes = Upload(c.l1, c.l2, c.l3, c.size >= 32 ? c.size - 32 : 0);
    const auto layout = secure_boot::ParseUpload(bytes.data(), c.size);
    EXPECT_EQ(layout.has_value(), c.taken) << c.l1 << " " << c.size;
  }
  EXPECT_FALSE(secure_boot::ParseUpload(nullptr, 64).has_value());
}

TEST(SecureBootUpload, AProvisionedPatchEndsWithTheTemplateAndTheTriggers) {
  // One non-zero byte anywhere in the id is enough to make the sensor provisioned.
  const std::array<uint8_t, 16> id = {0, 0, 1};
  SecureBoot boot;
  boot.ProvisionedSet(id.data());
  std::array<uint8_t, 64> key{};
  for (unsigned i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  boot.PublicKeySet(key.data(), 64, 0);
  // The 39 record bytes are 2 certificate, 10 patch and 1 second-patch records; with the header
  // the upload is 71 bytes.
  std::vector<uint8_t> bytes = Upload(6, 30, 3, 39);
  // The patch starts at record 2, so these are its last two records. They already write the
  // triggers, and must be removed before the template goes in, or the triggers would fire ahead of
  // the key and appear twice.
  SetRecord(bytes, 2 + 8, 0x1103, 1);
  SetRecord(bytes, 2 + 9, 0x1113, 1);
  ASSERT_EQ(boot.SequenceSet(bytes.data(), bytes.size()), SecureBoot::Upload::kTaken);
  EXPECT_EQ(boot.BufferBytes(), 71u * 4 / 3 + 320);
  const sSensorBootSection& patch = boot.Sections()[secure_boot::kPatch];
  // Ten records less the two triggers leave 8; the 64 template pairs and two new triggers make 74.
  ASSERT_EQ(patch.count, 8 + 64 + 2);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(secure_boot::PairRegister(patch.pairs, i), 0x2002 + i);
  for (unsigned i = 0; i < 64; ++i) {
    EXPECT_EQ(secure_boot::PairRegister(patch.pairs, 8 + i), 0x1440 + i);
    EXPECT_EQ(secure_boot::PairValue(patch.pairs, 8 + i), key[i]);
  }
  EXPECT_EQ(secure_boot::PairRegister(patch.pairs, 72), 0x1103);
  EXPECT_EQ(secure_boot::PairValue(patch.pairs, 72), 1);
  EXPECT_EQ(secure_boot::PairRegister(patch.pairs, 73), 0x1113);
  EXPECT_EQ(boot.Sections()[secure_boot::kCertificate].count, 2);
  EXPECT_EQ(boot.Sections()[secure_boot::kVtPatch].count, 1);
  // The leading 4 is the built-in clock section, which is counted although the host does not send
  // it.
  EXPECT_EQ(boot.TotalPairs(), 4u + 2 + 74 + 1);
  EXPECT_EQ(boot.SequenceSet(bytes.data(), bytes.size()), SecureBoot::Upload::kAlreadyUploaded);
}

TEST(SecureBootUpload, WithoutAHostKeyTheTemplateCarriesTheSettingsValues) {
  secure_boot::AuthenticationSettings settings{};
  for (unsigned i = 0; i < 64; ++i) settings.hostKeyTemplate[i] = static_cast<uint8_t>(i * 3);
  // The settings are not tied to a `SecureBoot` object and outlast this test, so the last line
  // puts the defaults back for the tests that follow.
  secure_boot::AuthenticationSet(settings);
  const std::array<uint8_t, 16> id = {1};
  SecureBoot boot;
  boot.ProvisionedSet(id.data());
  std::vector<uint8_t> bytes = Upload(0, 6, 0, 6);
  ASSERT_EQ(boot.SequenceSet(bytes.data(), bytes.size()), SecureBoot::Upload::kTaken);
  const sSensorBootSection& patch = boot.Sections()[secure_boot::kPatch];
  // Neither uploaded record is a trigger, so both stay and the 66 pairs follow them.
  ASSERT_EQ(patch.count, 2 + 66);
  // Template byte 5 is 5 * 3 = 15, found after the two uploaded pairs.
  EXPECT_EQ(secure_boot::PairValue(patch.pairs, 2 + 5), 15);
  secure_boot::AuthenticationSet({});
}

TEST(SecureBootUpload, OneRecordOrAnUnprovisionedSensorKeepsThePatchAsItIs) {
  const std::array<uint8_t, 16> id = {1};
  SecureBoot provisioned;
  provisioned.ProvisionedSet(id.data());
  // A single pair is below the two-pair minimum, so even a provisioned sensor gets no template or
  // triggers.
  std::vector<uint8_t> one = Upload(0, 3, 0, 3);
  ASSERT_EQ(provisioned.SequenceSet(one.data(), one.size()), SecureBoot::Upload::kTaken);
  EXPECT_EQ(provisioned.Sections()[secure_boot::kPatch].count, 1);

  SecureBoot plain;
  std::vector<uint8_t> ten = Upload(0, 30, 0, 30);
  ASSERT_EQ(plain.SequenceSet(ten.data(), ten.size()), SecureBoot::Upload::kTaken);
  EXPECT_EQ(plain.Sections()[secure_boot::kPatch].count, 10);
}

TEST(SecureBootKeys, AreHandedBackOnlyWhenReadAndAskedForInWhole) {
  const std::array<uint8_t, 16> id = {1};
  SecureBoot boot;
  boot.ProvisionedSet(id.data());
  // The first key runs from 0 and the second from 0x80, so any byte read back shows which key it
  // came from.
  for (unsigned i = 0; i < 64; ++i) {
    boot.SensorKey(0)[i] = static_cast<uint8_t>(i);
    boot.SensorKey(1)[i] = static_cast<uint8_t>(0x80 + i);
  }
  std::array<uint8_t, 128> out{};
  // The 0x55 fill is renewed before the later calls to show which bytes each one wrote.
  out.fill(0x55);
  EXPECT_EQ(boot.PublicKeyGet(out.data(), 128), 0u) << "not read yet";
  EXPECT_EQ(out[127], 0);
  boot.KeysReadSet(true);
  EXPECT_EQ(boot.PublicKeyGet(out.data(), 128), 128u);
  EXPECT_EQ(out[64], 0x80);
  out.fill(0x55);
  // A length between 64 and 128 gives the first key alone; bytes from 64 on keep the fill.
  EXPECT_EQ(boot.PublicKeyGet(out.data(), 100), 64u);
  EXPECT_EQ(out[63], 63);
  EXPECT_EQ(out[64], 0x55);
  out.fill(0x55);
  // Below 64 nothing is returned, and clearing stops at the given length: byte 31 is zeroed, byte
  // 32 is not.
  EXPECT_EQ(boot.PublicKeyGet(out.data(), 32), 0u);
  EXPECT_EQ(out[31], 0);
  EXPECT_EQ(out[32], 0x55);
}

TEST(SecureBootState, WordAndCompletion) {
  uint8_t state[12] = {};
  state[3] = 8;     // fuse
  state[7] = 0x02;  // already booted
  const uint8_t progress[8] = {0, 0, 0x02, 0x13, 0, 0, 0, 0x44};
  const uint64_t word = imx4x4::StateWord(state, progress, 4);
  // State byte 3 lands in bits 56-63 and byte 7 in bits 48-55, giving 0x0802 at the top; the first
  // four progress bytes, high byte first, form the low half, 0x0213.
  EXPECT_EQ(word, 0x0802'0000'0000'0213ULL);
  EXPECT_EQ(imx4x4::StateWord(state, progress, 8), 0x0802'0044'0000'0213ULL);
  EXPECT_TRUE(imx4x4::BootComplete(word, true));
  // Here 0x210 & 0x213 is 0x210, not the whole mask, so a provisioned sensor is not done; for a
  // plain one the mask is 0x210 itself.
  EXPECT_FALSE(imx4x4::BootComplete(0x210, true));
  EXPECT_TRUE(imx4x4::BootComplete(0x210, false));
}

}  // namespace
