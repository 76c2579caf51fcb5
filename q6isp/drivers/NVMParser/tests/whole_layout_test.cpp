// The whole-layout parsers against images laid down by the rig's encoder: what each format
// accepts, the values it answers, and how it treats blocks that pass the image's end.
#include <array>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
#include "rig/devices/camera/calibration/nvm/whole_layout_image.h"

namespace nvm_test {
namespace {

using rig::camera::calibration::WholeLayoutBuildInfo;
using rig::camera::calibration::WholeLayoutColorAFCal;
using rig::camera::calibration::WholeLayoutImage;
using testing::HasSubstr;
using testing::Not;

/// The new-layout module of the IMX343 bring-up: project 25, version 14, build 0x2C.
WholeLayoutImage Project25Image() {
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20,
                       {.revision = 2,
                        .project = 25,
                        .version = 14,
                        .plantByte = 0x18,
                        .build = 0x2C,
                        .config = 0x10,
                        .codes = {0x06, 0xB6, 0x5A, 0xE9, 0x6F, 0x02, 0x2F, 0x33, 0x82, 0x61, 0x16},
                        .ircf = 5,
                        .byte19 = 42,
                        .actuatorByte = 0x20,
                        .lensByte = 0xA0,
                        .driver = 7});
  image.PlaceColorAFCal(0x80, {.revision = 6,
                               .aRG = 0x0260,
                               .aBG = 0x0150,
                               .d50RG = 0x01C0,
                               .d50BG = 0x01E0,
                               .lowerLimit = 0x0090,
                               .upperLimit = 0x02A0,
                               .lowerPeak = 0x0070,
                               .upperPeak = 0x02C0});
  std::array<uint8_t, WholeLayoutImage::kShadingTableBytes> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
  image.PlaceColorShading(0x100, 0x87, table);
  return image;
}

class WholeLayout : public testing::Test {
 protected:
  LogCapture log;
};

TEST_F(WholeLayout, SeventhFormatAnswersTheBringUpModule) {
  WholeLayoutImage image = Project25Image();
  CNVMParserV7 parser("IMX343NVM", nullptr, image.data());
  EXPECT_THAT(log.Take(), HasSubstr("Distortion Calibration Data not available.\n"));

  EXPECT_EQ(parser.GetBuildInfoCameraProject(), 25u);
  EXPECT_EQ(parser.GetBuildInfoProjectVersion(), 14u);
  EXPECT_EQ(parser.GetBuildInfoIntegratorPlantCode(), 3u);
  EXPECT_EQ(parser.GetBuildInfoCameraBuild(), 0x2Cu);
  EXPECT_EQ(parser.GetBuildInfoConfigNumber(), 0x10u);
  EXPECT_EQ(parser.GetBuildInfoActuator(), 1u);
  EXPECT_EQ(parser.GetBuildInfoLens(), 5u);
  EXPECT_EQ(parser.GetBuildInfoIRCF(), 5u);
  EXPECT_EQ(parser.GetBuildInfoDriver(), 7u);
  EXPECT_EQ(parser.GetBuildInfoPPPYWW(), 0x06B65AE9u);
  EXPECT_EQ(parser.GetBuildInfoDSSSS(), 0x6F022Fu);
  EXPECT_EQ(parser.GetBuildInfoEEEERX(), 0x33826116u);
  EXPECT_EQ(parser.GetRevision(), 2u);

  uint16_t colour[4];
  EXPECT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_THAT(colour, testing::ElementsAre(0x0150 * 8, 0x01E0 * 8, 0x0260 * 8, 0x01C0 * 8));
  uint16_t lower = 0, upper = 0;
  EXPECT_EQ(parser.GetAFLimits(&lower, &upper), 0u);
  EXPECT_EQ(lower, 0x0090 + 1024);
  EXPECT_EQ(upper, 0x02A0 + 1024);
  EXPECT_EQ(parser.GetAFPeakLimits(&lower, &upper), 0u);
  EXPECT_EQ(lower, 0x0070 + 1024);
  EXPECT_EQ(upper, 0x02C0 + 1024);

  std::array<uint8_t, 660> table{};
  EXPECT_EQ(parser.GetLSC(table.data()), 1u);
  EXPECT_EQ(table[659], static_cast<uint8_t>(659 * 7));
  image[0x100 + 4 + 300] ^= 1;
  EXPECT_EQ(parser.GetLSC(table.data()), 0u) << "a changed table byte fails the CRC";
  EXPECT_EQ(table[300], static_cast<uint8_t>(300 * 7 ^ 1)) << "and is still copied";

  sCImageSensorModuleInfo info{};
  EXPECT_EQ(parser.UpdateModuleBuildInfo(&info), 0u);
  EXPECT_EQ(info.config1, 3);
  EXPECT_EQ(info.actuator.id, 1);
  EXPECT_EQ(info.lens.id, 5);
  EXPECT_EQ(info.irFilter.id, 5);
  EXPECT_EQ(info.focus.id, 7);
  EXPECT_EQ(info.config6, 0x2C);
}

TEST_F(WholeLayout, OnlyTheSeventhFormatReadsColorAFCalRevisionSix) {
  WholeLayoutImage image = Project25Image();
  image.Put8(0x20 + 2, 26);  // Project 26: limits without the bias, no peak limits.
  CNVMParserV7 seventh("V7", nullptr, image.data());
  CNVMParserV6 sixth("V6", nullptr, image.data());
  uint16_t lower = 0, upper = 0;
  EXPECT_EQ(seventh.GetAFLimits(&lower, &upper), 0u);
  EXPECT_EQ(lower, 0x0090);
  EXPECT_EQ(seventh.GetAFPeakLimits(&lower, &upper), 1u);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(sixth.GetAFPeakLimits(&lower, &upper), 0u) << "the first format's raw peaks";
  EXPECT_EQ(lower, 0x0070);
  EXPECT_EQ(upper, 0x02C0);
}

TEST_F(WholeLayout, ImagesOutsideTheWholeLayoutHaveNoBlocks) {
  for (const auto [flag, type] : {std::pair{253, 0}, std::pair{255, 1}}) {
    WholeLayoutImage image = Project25Image();
    image.Put8(0, static_cast<uint8_t>(flag));
    image.Put8(1, static_cast<uint8_t>(type));
    CNVMParserV7 parser("NVM", nullptr, image.data());
    EXPECT_THAT(log.Take(), HasSubstr("CNVMParserV1:  NVM is old format\n"));
    EXPECT_EQ(parser.GetBuildInfoCameraProject(), 0u);
    uint16_t colour[4] = {1, 1, 1, 1};
    EXPECT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
    EXPECT_THAT(colour, testing::Each(0));
    std::array<uint8_t, 660> table;
    table.fill(0xAA);
    EXPECT_EQ(parser.GetLSC(table.data()), 0u);
    EXPECT_THAT(table, testing::Each(0));
  }
}

TEST_F(WholeLayout, ABlockPastTheImageEndIsAbsentWithOneErrorLine) {
  WholeLayoutImage image = Project25Image();
  image.Put16(WholeLayoutImage::kColorShading, 4096 - 100);
  CNVMParserV1 parser("NVM", nullptr, image.data());
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("ColorShading block at 0xf9c passes the image's end\n"));
  std::array<uint8_t, 660> table{};
  EXPECT_EQ(parser.GetLSC(table.data()), 0u);
}

TEST_F(WholeLayout, FirstFormatOverrideAndRatioWrap) {
  WholeLayoutImage image(1);
  image.PlaceBuildInfo(0x20, {.revision = 1, .project = 27});
  image.PlaceColorAFCal(0x80, {.revision = 1, .aRG = 0x2001, .lowerLimit = 5, .upperLimit = 6});
  image.PlaceColorAFCal(0xC0, {.revision = 2, .aRG = 0x10, .lowerLimit = 50, .upperLimit = 60},
                        WholeLayoutImage::kOverride);
  CNVMParserV1 parser("NVM", nullptr, image.data());
  uint16_t colour[4];
  parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]);
  EXPECT_EQ(colour[2], 8) << "0x2001 x 8 kept to 16 bits; bit 0 clear keeps ColorAFCal";
  uint16_t lower = 0, upper = 0;
  EXPECT_EQ(parser.GetAFLimits(&lower, &upper), 0u);
  EXPECT_EQ(lower, 50);
  EXPECT_EQ(upper, 60);
  EXPECT_THAT(log.Take(), HasSubstr("override af limits   32   3c\n"));
  EXPECT_EQ(parser.GetAFPeakLimits(&lower, &upper), 1u) << "project 27 has none";
}

TEST_F(WholeLayout, DumpsOfAnImageWithoutBlocks) {
  WholeLayoutImage image(3, 0x20);
  CNVMParserV7 parser("NVM", nullptr, image.data());
  log.Take();
  parser.Info();
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("\nCNVMParserV1\n  FlagECC                                 0x20\n"));
  EXPECT_THAT(text, HasSubstr("  Revision                                0x03\n"));
  EXPECT_THAT(text, HasSubstr("  pTilvarCal          (nil) /  -1\n"));
  EXPECT_THAT(text, HasSubstr("  pOverrideColorAFCal (nil)\n"));
  EXPECT_THAT(text, HasSubstr("CNVMParserV7\n"));
  parser.SpecialFn(0, 1, 0, 0);
  EXPECT_THAT(log.Take(), HasSubstr("Z90 V1 - Tele Distortion Calibrateion Data:\n"));
  parser.SpecialFn(0, 0, 0, CNVMParserV1::kDumpKey);
  const std::string dump = log.Take();
  EXPECT_THAT(dump, HasSubstr("No extrinsic calibration data.\n"));
  EXPECT_THAT(dump, HasSubstr("\nunsigned char ExtrinsicCalDataTele[296] = {\n 00, 00,"));
  EXPECT_EQ(parser.SpecialFn(1, 1, 0, 0), 0u);
}

}  // namespace
}  // namespace nvm_test
