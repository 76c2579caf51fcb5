// The I65 layout's parser against images from the rig's encoder and bytes from the layout's
// definition: its fixed-point forms, the variant's offsets, and what the record carries.
#include <bit>
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
#include "rig/devices/camera/calibration/nvm/i65_image.h"

namespace nvm_test {
namespace {

using rig::camera::calibration::I65Image;
using testing::HasSubstr;
using testing::Not;

// Parses module images written byte by byte or through the encoder, then compares the filled
// record, the return codes and the printed text. Record() starts from a zeroed record and expects
// the getter to answer 0, so a field that the parser leaves alone reads as 0. The log capture is
// made before the parser in each test, because it catches the output of objects made during its
// lifetime. The image's flag picks the wide module (true) or the tele module (false).
q6isp::sDistortionCalData Record(CNVMParserI65V1& parser) {
  q6isp::sDistortionCalData record{};
  EXPECT_EQ(parser.GetDistortionCalData(&record), 0u);
  return record;
}

TEST(I65, FixedPointFormsAsTheLayoutDefinesThem) {
  LogCapture log;
  I65Image image(true);
  // Big-endian words with a sign bit (set for positive), an integer part and a fraction stored one
  // too high. 0x81800001 as 7/24 is 1 + (0x800001 - 1) / 2^24 = 1.5. With the sign clear only the
  // integer part is negated.
  const uint8_t zero[] = {0x80, 0x00, 0x00, 0x01}, oneAndHalf[] = {0x81, 0x80, 0x00, 0x01},
                minusHalf[] = {0x01, 0x80, 0x00, 0x01};
  image.PutBytes(1440 + 0, zero);        // error_reprojection_mean, 7/24
  image.PutBytes(1440 + 4, oneAndHalf);  // error_reprojection_max
  image.PutBytes(1440 + 8, zero);        // efl, 1/30 + 4.0 on the wide module
  image.PutBytes(1440 + 12, minusHalf);  // the 7/24 form read as 1/14: see below
  const uint8_t estimate[] = {0x00, 0x01, 0x80, 0x01};
  image.PutBytes(1440 + 320 + 8, estimate);  // chart 2's z-estimate, 15/16: -1 + 0.5
  // Plain big-endian signed 16-bit values, each with its own scale: 0x4000 / 2^22 = 1/256, 0xF000
  // is -4096 / 2^12 = -1, and 0xFF80 is -128 / 2^8 = -0.5.
  const uint8_t slope[] = {0x40, 0x00}, intercept[] = {0xF0, 0x00}, temp[] = {0xFF, 0x80};
  image.PutBytes(1440 + 494, slope);
  image.PutBytes(1440 + 496, intercept);
  image.PutBytes(1440 + 344, temp);  // chart 2's sensor temperature
  CNVMParserI65V1 parser("IMX343NVM", nullptr, image.data());
  const auto record = Record(parser);
  EXPECT_EQ(record.version, 0xC302u);
  EXPECT_EQ(record.layout.a.error_reprojection_mean, 0.0);
  EXPECT_EQ(record.layout.a.error_reprojection_max, 1.5);
  EXPECT_EQ(record.layout.a.efl, 4.0);
  EXPECT_EQ(record.layout.a.chart[2].zEstimate[2], -0.5);
  // 0x01 0x80 as 1/14: sign 0, integer 0, fraction 0x0180 - 1, plus the radius base 2.8.
  EXPECT_DOUBLE_EQ(record.layout.a.radius, 2.8 + static_cast<float>(0x17F * 0x1p-14));
  EXPECT_EQ(record.layout.a.aps_model_linear_m, 1.0 / 256);
  EXPECT_EQ(record.layout.a.aps_model_linear_b, -1.0);
  EXPECT_EQ(record.layout.a.chart[2].focus3_sensor_temp, -0.5);
  EXPECT_EQ(record.calTemperature, -0.5) << "chart 2's temperature";
  // The record started as zeros, so a NaN here was written by the parser.
  EXPECT_TRUE(std::isnan(record.layout.a.chart[0].focus3DAC.get()));
  EXPECT_TRUE(std::isnan(record.layout.a.chart[4].tilvar_b2.get())) << "wide module";
}

TEST(I65, TheTeleModuleAddsItsOffsetAndItsTranslation) {
  LogCapture log;
  I65Image image(false);
  // Offsets count from the distortion block at byte 1440; the last two arguments are the integer
  // and fraction widths.
  image.PutDistortion(8, 0.25, 1, 30);
  image.PutDistortion(12, -0.75, 1, 14);
  // Charts lie 20 bytes apart and focus steps 4, so this is offset 170 + 80 + 12 = 262.
  image.PutDistortion(170 + 20 * 4 + 4 * 3, 0.5, 1, 30);  // chart 4, focus 4
  image.PutDistortion(350 + 4, 0.125, 7, 24);             // base inverse order 4
  image.PutDistortion(350 + 26, -0.03125, 1, 46);         // base inverse order 14
  image.PutDistortion(22, 1.5, 8, 23);                    // the first group of seven
  image.PutTransX(-2.25);
  image.Put8(1, 0x41);
  image.Put8(6, 9);
  image.Put8(9, 0x60);
  image.PutBe32(19, 0x01020304);
  CNVMParserI65V1 parser("IMX343NVM", nullptr, image.data());
  const auto record = Record(parser);
  // 6.6 and 2.8 have no exact binary form, so sums with them are compared to within a few units in
  // the last place.
  EXPECT_DOUBLE_EQ(record.layout.a.efl, 6.6 + 0.25);
  EXPECT_DOUBLE_EQ(record.layout.a.radius, 2.8 - 0.75);
  EXPECT_DOUBLE_EQ(record.layout.a.chart[4].focus4_pfl, 6.6 + 0.5);
  EXPECT_EQ(record.layout.a.base_approx_inverse_coef_order_4, 0.125);
  EXPECT_EQ(record.layout.a.base_approx_inverse_coef_order_14, -0.03125);
  EXPECT_EQ(record.layout.a.sensorTerms[0], 1.5);
  EXPECT_EQ(record.layout.a.chart[4].tilvar_h1, 0.0) << "the tele module leaves them";
  q6isp::sExtBaseCalData extrinsic{};
  EXPECT_EQ(parser.GetExtBaseCalData(&extrinsic), 1u) << "no block directory";
  // The getter has just refused, so the translation is checked in the printed dump instead.
  parser.SpecialFn(0, 0, 0, 0);
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Tele ExtBase:\n         transX = -2.2500000000000000\n"));
  EXPECT_EQ(parser.GetBuildInfoCameraProject(), 0x41u);
  EXPECT_EQ(parser.GetBuildInfoIRCF(), parser.GetBuildInfoSubstrate());
  // The actuator sits in the upper bits of byte 9: 0x60 >> 5 = 3.
  EXPECT_EQ(parser.GetBuildInfoActuator(), 3u);
  EXPECT_EQ(parser.GetBuildInfoCameraBuild(), uint32_t{'P'});
  EXPECT_EQ(parser.GetBuildInfoPPPYWW(), 0x01020304u);
  EXPECT_EQ(parser.GetRevision(), 0x14u);
}

TEST(I65, TheWideModuleHasNoTranslation) {
  LogCapture log;
  I65Image image(true);
  image.PutTransX(3.0);  // Not the wide module's.
  CNVMParserI65V1 parser("IMX343NVM", nullptr, image.data());
  parser.SpecialFn(0, 0, 0, 0);
  parser.SpecialFn(0, 1, CNVMParserV1::kDumpKey, 0);
  const std::string text = log.Take();
  EXPECT_THAT(text, Not(HasSubstr("Tele ExtBase:")));
  EXPECT_THAT(text, HasSubstr("Wide ExtBase:\n"));
  EXPECT_THAT(text, HasSubstr("I65V1 - Wide Distortion Calibrateion Data:\n"));
  EXPECT_THAT(text, HasSubstr("\nunsigned char Chart2000[208] = {\n"));
  // The sevens are sentinels: the getter answers 0 yet leaves its outputs alone, so a 0 does not
  // prove that ratios were delivered.
  uint16_t values[4] = {7, 7, 7, 7};
  EXPECT_EQ(parser.GetABSColorCal(&values[0], &values[1], &values[2], &values[3]), 0u);
  EXPECT_THAT(values, testing::Each(7)) << "nothing written";
}

}  // namespace
}  // namespace nvm_test
