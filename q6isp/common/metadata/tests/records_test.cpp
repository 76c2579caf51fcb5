// Records against bytes laid out by hand, as a peer or the calibration memory gives them.
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/wire/frame_extra_info.h"

namespace q6isp {
namespace {

TEST(Records, DistortionDoublesAreReadAtFourPlusEightK) {
  // A layout-A record as a parser leaves it: the tag, then packed doubles.
  std::array<std::byte, sizeof(sDistortionCalData)> bytes{};
  const uint32_t tag = kDistortionGeneration3;
  const double efl = 4.25, z_estimate = -0.125, temperature = 31.5;
  std::memcpy(bytes.data(), &tag, 4);
  std::memcpy(bytes.data() + 4 + 8 * 2, &efl, 8);
  std::memcpy(bytes.data() + 660, &z_estimate, 8);
  std::memcpy(bytes.data() + 1724, &temperature, 8);

  const auto record = base::Load<sDistortionCalData>(bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->version, kDistortionGeneration3);
  EXPECT_EQ(record->layout.a.efl, efl);
  EXPECT_EQ(record->layout.a.chart[0].zEstimate[2], z_estimate);
  EXPECT_EQ(record->calTemperature, temperature);
}

TEST(Records, FrameExtraInfoIsLittleEndianAtAnyAlignment) {
  std::array<std::byte, 1 + sizeof(wire::sFrameExtraInfo)> bytes{};
  wire::sFrameExtraInfo info{};
  info.frameNumber = 0x01020304;
  info.semaphoreA = 0x1122334455667788;
  info.frameKind = wire::kFrameKindBypass;
  ASSERT_TRUE(base::Store(std::span(bytes), info, 1));  // Odd address.
  EXPECT_EQ(bytes[1], std::byte{0x04});
  EXPECT_EQ(bytes[1 + 16], std::byte{0x88});
  EXPECT_EQ(bytes[1 + 23], std::byte{0x11});
  EXPECT_EQ(bytes[1 + 37], std::byte{2});
}

}  // namespace
}  // namespace q6isp

namespace q6isp {
namespace {

TEST(Records, CaptureCommandRowsAreUniqueAndAscending) {
  uint32_t last = 0;
  for (const CICCommandRow& row : kCICCommands) {
    EXPECT_GT(static_cast<uint32_t>(row.code), last);
    last = static_cast<uint32_t>(row.code);
  }
  EXPECT_EQ(std::size(kCICCommands), 175u);  // Codes 1-214 less the 39 that no setter posts.
  EXPECT_EQ(CICCommandRowGet(eCICCmd::DoFlash)->size, 52);
  EXPECT_EQ(CICCommandRowGet(eCICCmd::StatusLEDBrightnessManSet)->applyNow, ApplyNow::kUnwritten);
  EXPECT_EQ(CICCommandRowGet(eCICCmd::SensorEnableSideband)->applyNow,
            ApplyNow::kFromSecondArgument);
  EXPECT_FALSE(CICCommandRowGet(static_cast<eCICCmd>(5)));
}

}  // namespace
}  // namespace q6isp
