// The camera-alignment record: its sign-and-magnitude values are taken only for the module whose
// identity it carries.
#include "q6isp/filters/IC/camera_alignment.h"

#include <array>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using q6isp::ic_alignment::AlignmentTake;
using q6isp::ic_alignment::kModuleIdentityBytes;
using q6isp::ic_alignment::sCameraAlignmentCalInfo;

using Identity = std::array<uint8_t, kModuleIdentityBytes>;

sCameraAlignmentCalInfo Record(const Identity& identity) {
  sCameraAlignmentCalInfo record{};
  record.unread = 0xA5;
  // -1/2048, +1/2048, and a negative zero.
  const uint8_t values[3][2] = {{0x80, 0x01}, {0x00, 0x01}, {0x80, 0x00}};
  std::memcpy(record.values, values, sizeof(values));
  std::memcpy(record.moduleIdentity, identity.data(), identity.size());
  return record;
}

TEST(CameraAlignment, TheModulesOwnRecordGivesItsValuesInElevenFractionBits) {
  Identity module{};
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<uint8_t>(0x30 + i);
  float values[3] = {9.0F, 9.0F, 9.0F};
  EXPECT_EQ(AlignmentTake(Record(module), module, values), 0);
  EXPECT_FLOAT_EQ(values[0], -1.0F / 2048.0F);
  EXPECT_FLOAT_EQ(values[1], 1.0F / 2048.0F);
  EXPECT_FLOAT_EQ(values[2], 0.0F);

  // 0x7FFF: the largest magnitude, just under 16.
  sCameraAlignmentCalInfo largest = Record(module);
  largest.values[0][0] = 0xFF;
  largest.values[0][1] = 0xFF;
  EXPECT_EQ(AlignmentTake(largest, module, values), 0);
  EXPECT_FLOAT_EQ(values[0], -32767.0F / 2048.0F);
}

TEST(CameraAlignment, AnotherModulesRecordZeroesTheValues) {
  Identity module{};
  module[23] = 1;
  Identity other = module;
  other[23] = 2;
  float values[3] = {9.0F, 9.0F, 9.0F};
  EXPECT_NE(AlignmentTake(Record(other), module, values), 0);
  for (float value : values) EXPECT_EQ(value, 0.0F);
  // A module without calibration memory reads as zeros: only an all-zero identity matches it.
  const Identity none{};
  EXPECT_NE(AlignmentTake(Record(module), none, values), 0);
  EXPECT_EQ(AlignmentTake(Record(none), none, values), 0);
  EXPECT_FLOAT_EQ(values[1], 1.0F / 2048.0F);
}

}  // namespace
