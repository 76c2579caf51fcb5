// Each checksum against its published check value, and against a change of one bit.
#include "rig/devices/camera/calibration/checksums.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace rig::camera::calibration {
namespace {

constexpr std::array<uint8_t, 9> kCheck = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Checksums, EachGivesItsCheckValue) {
  EXPECT_EQ(Crc8D5(kCheck), 0xBC);
  EXPECT_EQ(Crc32Bzip2(kCheck), 0xFC89'1918u);
  EXPECT_EQ(Crc16Reflected2D(kCheck), 0x4287);
}

TEST(Checksums, EachSeesOneFlippedBit) {
  std::array<uint8_t, 9> flipped = kCheck;
  flipped[4] ^= 0x10;
  EXPECT_NE(Crc8D5(flipped), 0xBC);
  EXPECT_NE(Crc32Bzip2(flipped), 0xFC89'1918u);
  EXPECT_NE(Crc16Reflected2D(flipped), 0x4287);
}

TEST(Checksums, NothingGivesTheInitialValueFolded) {
  EXPECT_EQ(Crc8D5({}), 0);
  EXPECT_EQ(Crc32Bzip2({}), 0u);
  EXPECT_EQ(Crc16Reflected2D({}), 0);
}

}  // namespace
}  // namespace rig::camera::calibration
