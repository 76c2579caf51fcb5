// The stabiliser calibration and re-calibration blocks of header revision 2, through the image
// parser's record assembly. Expected values are worked by hand from the block's numbers.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rig/devices/camera/calibration/block_image.h"

namespace {

namespace cal = rig::camera::calibration;

/// A basic version-5 block: Hall scale 2, biases 0.5 and 0.25, Hall offsets 0.5 and -0.25, gains
/// 1 and 2, coupling 0.5 on both axes, all stop codes 0. `hallX`, `hallY` are the Hall axes'
/// angles against drive axes at 0 and 90 degrees.
cal::Block Stabiliser(float hallX, float hallY) {
  cal::Block block(166);
  block.U8(0, 0x05).U16Be(2, 0x0102).U8(4, 7).U8(5, 3).F16(6, 2.0f);
  block.F16(8, 0.5f).F16(10, 0.25f).F32(12, 0.0f).F32(16, 90.0f);
  block.F16(24, 0.5f).F16(26, -0.25f).F16(28, 1.0f).F16(30, 2.0f);
  block.F32(36, hallX).F32(40, hallY);
  block.F16(48, 0.5f).F16(50, 0.75f).F16(52, 0.25f).F16(54, 0.5f).U8(77, 0x4D);
  return block;
}

std::vector<uint8_t> Image(const cal::Block& stabiliser, const cal::Block* recal = nullptr) {
  cal::BlockImage image(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, 44).U16(25, 1 << 12);  // Project 44, actuator 1.
  image.Place(cal::header2::kBuildInfo, 0x40, build)
      .Place(cal::header2::kTilvarCal, 0x200, stabiliser);
  if (recal != nullptr) image.Place(cal::header2::kTilvarReCal, 0x400, *recal);
  return image.image();
}

std::unique_ptr<CNVMParserDualCamera> Parse(std::vector<uint8_t>& image) {
  return std::unique_ptr<CNVMParserDualCamera>(
      CNVMParserDualCamera::IsSupported("TeleNVMV2", nullptr, image.data(), 0x403));
}

TEST(StabiliserBlocks, AlignedAxesGiveGainsOffsetsAndClampedStops) {
  std::vector<uint8_t> image = Image(Stabiliser(0, 90));
  q6isp::sOisCalData rec{};
  EXPECT_EQ(Parse(image)->GetOISCalData(&rec), 0u);
  // Present, computed (project 44), second set valid; basic variant; not swapped.
  EXPECT_EQ(rec.flags, 0x08 | 0x40 | 0x20);
  EXPECT_EQ(rec.signX.get(), 1);
  EXPECT_EQ(rec.signY.get(), 1);
  EXPECT_EQ(rec.controller.get(), 22);
  EXPECT_EQ(rec.actuatorType, 1);
  EXPECT_EQ(rec.hallScale.get(), 2.0f);
  EXPECT_EQ(rec.calRevision.get(), 7);
  EXPECT_EQ(rec.calSubRevision.get(), 3);
  EXPECT_EQ(rec.blockFlag, 0x4D);
  EXPECT_EQ(rec.hallOffsetX.get(), 128);
  EXPECT_EQ(rec.hallOffsetY.get(), -64);
  // S = 1.4f: 1.4f * 65536 / ((1 / 2) * 0.5) = 367001.59..., and 183500.79... for gain 2.
  EXPECT_EQ(rec.gainX.get(), 367001);
  EXPECT_EQ(rec.gainY.get(), 183500);
  // 256 * (0.5 / 2) / 1.4 and 256 * (0.25 / 2) / 1.4.
  EXPECT_EQ(rec.hallBiasX.get(), 45);
  EXPECT_EQ(rec.hallBiasY.get(), 22);
  // 65536 * ((1 / 2) / 0.25) * (1 - 0.5) and 65536 * ((2 / 2) / 0.125) * 0.5.
  EXPECT_EQ(rec.crossX.get(), 65536);
  EXPECT_EQ(rec.crossY.get(), 262144);
  EXPECT_FLOAT_EQ(rec.tiltAngleY.get(), static_cast<float>(std::numbers::pi / 2));
  // With no passes each stop is its first projection held beyond the default stroke.
  EXPECT_EQ(rec.endStopLimit[0].get(), 23040);
  EXPECT_EQ(rec.endStopLimit[1].get(), -23040);
  EXPECT_EQ(rec.endStopLimit[2].get(), 23040);
  EXPECT_EQ(rec.endStopLimit[3].get(), -23040);
  EXPECT_EQ(rec.modelRevision.get(), 25);
  q6isp::sApsCalData aps{};
  (void)Parse(image)->GetAPSCalData(&aps, kLensApsCalibrationSourceAuto);
  EXPECT_EQ(aps.tilvarModuleId.get(), 0x0102);
}

TEST(StabiliserBlocks, HallAxesTurnedNinetyDegreesSwapTheAxes) {
  std::vector<uint8_t> image = Image(Stabiliser(90, 0));
  q6isp::sOisCalData rec{};
  (void)Parse(image)->GetOISCalData(&rec);
  EXPECT_EQ(rec.flags & 0x10, 0x10);
  EXPECT_EQ(rec.hallOffsetX.get(), -64);
  EXPECT_EQ(rec.hallOffsetY.get(), 128);
  // Gains swapped (2, 1) against the swapped coupling (0.25, 0.75).
  EXPECT_EQ(rec.gainX.get(), static_cast<int32_t>(1.4f * (65536 / ((2.0f / 2) * 0.25f))));
  EXPECT_EQ(rec.gainY.get(), static_cast<int32_t>(1.4f * (65536 / ((1.0f / 2) * 0.75f))));
}

TEST(StabiliserBlocks, ReCalibrationReplacesScaleAndOffsets) {
  cal::Block recal(8);
  recal.U8(0, 0x46).F16(2, 4.0f).F16(4, 0.25f).F16(6, -0.5f);
  std::vector<uint8_t> image = Image(Stabiliser(0, 90), &recal);
  q6isp::sOisCalData rec{};
  (void)Parse(image)->GetOISCalData(&rec);
  EXPECT_EQ(rec.hallScale.get(), 4.0f);
  EXPECT_EQ(rec.hallOffsetX.get(), 64);
  EXPECT_EQ(rec.hallOffsetY.get(), -128);
  // Version 4 with neither flag: the calibration's own scale and offsets stand.
  image[0x400] = 0x40;
  rec = {};
  (void)Parse(image)->GetOISCalData(&rec);
  EXPECT_EQ(rec.hallScale.get(), 2.0f);
  EXPECT_EQ(rec.hallOffsetX.get(), 128);
}

TEST(StabiliserBlocks, UnsupportedProjectsAreNotMarkedComputed) {
  std::vector<uint8_t> image = Image(Stabiliser(0, 90));
  image[0x40 + 2] = 45;  // Project 45.
  q6isp::sOisCalData rec{};
  (void)Parse(image)->GetOISCalData(&rec);
  EXPECT_EQ(rec.flags & 0x40, 0);
  EXPECT_EQ(rec.controller.get(), 26);
}

}  // namespace
