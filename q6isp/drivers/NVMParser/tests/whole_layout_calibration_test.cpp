// The records that the whole-layout parsers fill: distortion and extrinsic at construction, the
// stabiliser and focus-actuator calibration on request. Images from the rig's encoder; expected
// values from the layouts' definitions.
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
#include "rig/devices/camera/calibration/nvm/whole_layout_image.h"

namespace nvm_test {
namespace {

using q6isp::sApsCalData;
using q6isp::sDistortionCalData;
using q6isp::sOisCalData;
using rig::camera::calibration::WholeLayoutImage;
using testing::HasSubstr;

/// A second-format image: BuildInfo revision 2, a dual-camera header at 0x300.
WholeLayoutImage SecondFormat(uint8_t project, uint8_t build, uint8_t dualRevision = 2) {
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20, {.revision = 2, .project = project, .build = build});
  image.PlaceDualHeader(0x300, dualRevision);
  return image;
}

TEST(WholeLayoutRecords, SecondFormatDistortionSkipsThe1500Chart) {
  LogCapture log;
  WholeLayoutImage image = SecondFormat(24, 0x20);
  const size_t d = 0x400;
  image.Put8(d, 2);
  image.PutF32(d + 6, 4.5f);
  image.PutF24(d + 10, 2.75);
  image.PutF32(d + 25, 0.5f);            // base order 2, single
  image.PutF64(d + 25 + 16, -1e-9);      // base order 10, double
  image.PutF24(d + 185 + 6 * 3, 1.125);  // block chart 3: the 2000 mm chart
  image.Put16(d + 289 + 10 * 3 + 4, static_cast<uint16_t>(-300));
  image.PutF16(d + 369 + 2 * 2, 31.5);  // chart 2's temperature
  image.SetDualEntry(WholeLayoutImage::kDualDistortion, d);
  image.Put8(0x600 + 25, 1);
  image.SetDualEntry(WholeLayoutImage::kDualCamera, 0x600);
  image.Put8(0x700, 2);
  image.PutF24(0x700 + 2, 1.25);
  image.PutF32(0x700 + 76, -0.5f);
  image.SetFirstDualEntry(WholeLayoutImage::kFirstExtrinsic, 0x700);
  CNVMParserV2 parser("NVM", nullptr, image.data());
  sDistortionCalData record{};
  ASSERT_EQ(parser.GetDistortionCalData(&record), 0u);
  const auto& a = record.layout.a;
  EXPECT_EQ(record.version, 0xC304u);
  EXPECT_EQ(a.efl, 4.5);
  EXPECT_EQ(a.radius, 2.75);
  EXPECT_EQ(a.base_approx_coef_order_2, 0.5);
  EXPECT_EQ(a.base_approx_coef_order_10, -1e-9);
  EXPECT_EQ(a.chart[4].mag_oc_x, 1.125);
  EXPECT_EQ(a.chart[4].focus3DAC, -300.0);
  EXPECT_EQ(a.chart[3].mag_oc_x, 0.0) << "1500 mm: not written";
  EXPECT_EQ(record.calTemperature, 31.5);
  EXPECT_EQ(record.calibrationPosture, 1);
  q6isp::sExtBaseCalData extrinsic{};
  ASSERT_EQ(parser.GetExtBaseCalData(&extrinsic), 0u);
  EXPECT_EQ(extrinsic.version, 0x9020u);
  EXPECT_EQ(extrinsic.layout.p.transX, 1.25);
  EXPECT_EQ(extrinsic.layout.p.teleAPSOffset, -0.5);
}

TEST(WholeLayoutRecords, FormatFiveOfRevisionSixLeavesThePosture) {
  LogCapture log;
  for (const uint8_t revision : {5, 6}) {
    WholeLayoutImage image(2);
    image.PlaceBuildInfo(0x20, {.revision = 2, .project = 25, .build = 0x20});
    image.PlaceDualHeader(0x300, 4);
    image.Put8(0x400, revision);
    image.PutF16(0x400 + 440, 1.25);  // pixSize_um
    image.PutF24(0x400 + 435, -2.0);  // lensTempChangeze_um
    image.SetDualEntry(WholeLayoutImage::kDualDistortion, 0x400);
    // The DualCamera block comes from the first-format dual header.
    image.Put8(0x600 + 25, 1);
    image.SetFirstDualEntry(WholeLayoutImage::kFirstDualCamera, 0x600);
    CNVMParserV7 parser("NVM", nullptr, image.data());
    sDistortionCalData record{};
    parser.GetDistortionCalData(&record);
    EXPECT_EQ(record.version, 0xC305u);
    EXPECT_EQ(record.layout.a.pixSize_um, 1.25);
    EXPECT_EQ(record.pixelSize_nm, 1250.0);
    EXPECT_EQ(record.layout.a.lensTempChangeze_um, -2.0);
    EXPECT_EQ(record.calibrationPosture, revision == 5 ? 1 : 0) << int{revision};
  }
}

TEST(WholeLayoutRecords, FirstFormatDistortionAndExtrinsic) {
  LogCapture log;
  WholeLayoutImage image(1);
  image.PlaceBuildInfo(0x20, {.revision = 1, .project = 23, .build = 0x20});
  const size_t d = 0x400;
  image.Put8(d, 1);
  image.PutF16(d + 2, 0.25);
  image.PutF32(d + 6, 4.25f);
  image.PutF24(d + 19, -0.5);            // oc_x
  image.PutF64(d + 25, 1e-3);            // base order 2
  image.PutF64(d + 193 + 48, -7e-12);    // dynamic inverse order 14
  image.PutF24(d + 252 + 6 * 4, 0.875);  // chart 4's mag_oc_y
  image.PutF32(d + 279 + 20 * 3 + 16, 6.5f);
  image.PutF24(d + 379 + 3 * 1, 12.0);  // chart 1's z-estimate
  image.PutF24(d + 394 + 3 * 2, 38.5);  // chart 2's temperature
  image.PutF32(d + 413, -2.0f);
  image.SetFirstDualEntry(WholeLayoutImage::kFirstDistortion, d);
  image.Put8(0x600 + 25, 1);
  image.SetFirstDualEntry(WholeLayoutImage::kFirstDualCamera, 0x600);
  image.Put8(0x700, 1);
  image.PutF24(0x700 + 2, 1.5);
  image.PutF24(0x700 + 5, 9.0);  // transY: not in format 1
  image.SetFirstDualEntry(WholeLayoutImage::kFirstExtrinsic, 0x700);
  CNVMParserV1 parser("NVM", nullptr, image.data());
  sDistortionCalData record{};
  ASSERT_EQ(parser.GetDistortionCalData(&record), 0u);
  const auto& a = record.layout.a;
  EXPECT_EQ(record.version, 0xC303u);
  EXPECT_EQ(a.error_reprojection_mean, 0.25);
  EXPECT_EQ(a.efl, 4.25);
  EXPECT_EQ(a.oc_x, -0.5);
  EXPECT_EQ(a.base_approx_coef_order_2, 1e-3);
  EXPECT_EQ(a.dynamic_approx_inverse_coef_order_14, -7e-12);
  EXPECT_EQ(a.chart[4].mag_oc_y, 0.875);
  EXPECT_EQ(a.chart[3].focus5_pfl, 6.5);
  EXPECT_EQ(a.chart[1].zEstimate[2], 12.0);
  EXPECT_EQ(a.chart[1].focus1DAC, 0.0) << "format 1 has no codes";
  EXPECT_EQ(a.aps_model_linear_b, -2.0);
  EXPECT_EQ(record.calTemperature, 38.5);
  EXPECT_EQ(record.calibrationPosture, 1);
  q6isp::sExtBaseCalData extrinsic{};
  ASSERT_EQ(parser.GetExtBaseCalData(&extrinsic), 0u);
  EXPECT_EQ(extrinsic.version, 0x9010u);
  EXPECT_EQ(extrinsic.layout.p.transX, 1.5);
  EXPECT_EQ(extrinsic.layout.p.transY, 0.0);
  EXPECT_EQ(parser.GetDistortionCalData(nullptr), 1u);

  parser.SpecialFn(0, 1, 0, 0);
  const std::string dump = log.Take();
  EXPECT_THAT(dump, HasSubstr("Z90 V1 - Wide Distortion Calibrateion Data:\n"));
  EXPECT_THAT(dump, HasSubstr("       wide_efl = 4.2500000000000000\n"));
  EXPECT_THAT(dump, HasSubstr("       wide_dual_info_CalibrationPosture = 0x01\n"));
  EXPECT_THAT(dump, HasSubstr("         chart2000_mag_oc_y = 0.8750000000000000\n"));
  parser.SpecialFn(0, 0, 0, 0);
  EXPECT_THAT(log.Take(), HasSubstr("Extrinsic calibration data(ver 9010):\n"
                                    "         transX = 1.5000000000000000\n"));
}

TEST(WholeLayoutRecords, FirstFormatBlocksOfAnotherRevision) {
  LogCapture log;
  WholeLayoutImage image(1);
  image.PlaceBuildInfo(0x20, {.revision = 1, .build = 0x20});
  image.Put8(0x400, 2);
  image.SetFirstDualEntry(WholeLayoutImage::kFirstDistortion, 0x400);
  image.Put8(0x700, 2);
  image.SetFirstDualEntry(WholeLayoutImage::kFirstExtrinsic, 0x700);
  CNVMParserV1 parser("NVM", nullptr, image.data());
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Extrinsic data revision not match V1! 2(700)\n"));
  EXPECT_THAT(text, HasSubstr("Distortion data revision not match V1! 2(400)\n"));
  q6isp::sExtBaseCalData extrinsic{};
  EXPECT_EQ(parser.GetExtBaseCalData(&extrinsic), 1u);
  sDistortionCalData record;
  record.version = 0x1234;
  EXPECT_EQ(parser.GetDistortionCalData(&record), 0u) << "a zero record, which readers reject";
  EXPECT_EQ(record.version, 0u);

  // Without a distortion offset the parser says so once, and the record stays zero.
  image.SetFirstDualEntry(WholeLayoutImage::kFirstDistortion, 0);
  CNVMParserV1 without("NVM", nullptr, image.data());
  EXPECT_THAT(log.Take(), HasSubstr("Distortion Calibration Data not available.\n"));
}

/// A first-format image of `project` with a TilvarCal block at 0x200.
WholeLayoutImage FirstFormatTilvar(uint8_t project) {
  WholeLayoutImage image(1);
  image.PlaceBuildInfo(0x20, {.revision = 1, .project = project, .actuatorByte = 2 << 5});
  const size_t t = image.Place(WholeLayoutImage::kTilvarCal, 0x200, 1);
  image.Put8(t + 4, 7);
  image.Put8(t + 5, 9);
  image.PutF16(t + 0x06, 0.5);   // Hall scale, replaced by 1.0 on the module path
  image.PutF16(t + 0x18, 1.5);   // offset A
  image.PutF16(t + 0x1A, -2.5);  // offset B
  image.PutF16(t + 0x1C, 2.0);   // gain A
  image.PutF16(t + 0x1E, 4.0);   // gain B
  image.PutF16(t + 0x08, 1.0);   // bias X
  image.PutF16(t + 0x0A, 2.0);   // bias Y
  for (const size_t k : {0x30, 0x32, 0x34, 0x36}) image.PutF16(t + k, 0.5);
  image.PutF32(t + 0x24, 90.0f);
  image.PutF32(t + 0x28, 0.0f);
  // A TilvarReCal block without re-calibration (a zero offset would name the header itself).
  image.Put8(0x300, 0);
  image.SetFirstDualEntry(WholeLayoutImage::kFirstTilvarReCal, 0x300);
  return image;
}

TEST(WholeLayoutRecords, FirstFormatProject24Stabiliser) {
  LogCapture log;
  WholeLayoutImage image = FirstFormatTilvar(24);
  CNVMParserV1 parser("NVM", nullptr, image.data());
  sOisCalData data{};
  EXPECT_EQ(parser.GetOISCalData(&data), 0u);
  EXPECT_EQ(data.hallOffsetX, -384) << "offset A x -256";
  EXPECT_EQ(data.hallOffsetY, -640) << "offset B x 256";
  EXPECT_EQ(data.hallScale, 1.0f) << "module path";
  // gainX = 65536 / ((2 / 1) x 0.5) x 1.22 (the single constant widened).
  EXPECT_EQ(data.gainX, static_cast<int32_t>(65536.0 * static_cast<double>(1.22f)));
  EXPECT_EQ(data.gainY, static_cast<int32_t>(65536.0 / 2.0 * static_cast<double>(1.22f)));
  EXPECT_EQ(data.controller, 8);
  EXPECT_EQ(data.calRevision, 7);
  EXPECT_EQ(data.actuatorType, 2);
  EXPECT_NE(data.flags & sOisCalData::kCalibrationPresent, 0);
  EXPECT_NE(data.flags & (1 << 6), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(std::abs(data.endStopLimit[i].get()), 23040) << i << ": never inside the band";
  }
  // Worked by hand. Stop codes 0, oX = -384 / 256 = -1, oY = -640 / 256 = -2; crossX = -65536,
  // crossY = 65536, so the cross shares are -1023 and +1023; axis X = -pi/2 in single, Y = 0.
  // [0] cos: dX = -(0 - 1) + crossX share = -1022, dY = (0 + 2) + 1023 = 1025:
  //     79953 / 256 x -1022 x cos(-pi/2) + 39976 / 256 x 1025 = 160060.17.
  // [1] cos: dX = 1 + 1023 = 1024, dY = 2 - 1023 = -1021: -159435.55.
  // [2] sin: dX = 1024, dY = -1021: -319812 is on the wrong side, so the default stays.
  // [3] sin: dX = -1022, dY = 1025: +319187.37, the default stays.
  EXPECT_EQ(data.crossX, -65536);
  EXPECT_EQ(data.crossY, 65536);
  EXPECT_EQ(data.endStopLimit[0], 160060);
  EXPECT_EQ(data.endStopLimit[1], -159435);
  EXPECT_EQ(data.endStopLimit[2], 23040);
  EXPECT_EQ(data.endStopLimit[3], -23040);
}

TEST(WholeLayoutRecords, MissingBlocksAnswerWithoutTouchingTheRecord) {
  LogCapture log;
  WholeLayoutImage image(1, 0x20);  // Not the whole layout: no blocks at all.
  CNVMParserV7 parser("NVM", nullptr, image.data());
  sOisCalData ois{};
  ois.gainX = 77;
  ois.flags = 1 << 6;
  EXPECT_EQ(parser.GetOISCalData(&ois), 0u);
  EXPECT_EQ(ois.gainX, 77);
  EXPECT_EQ(ois.flags & (1 << 6), 0) << "no limits computed";
  sApsCalData aps{};
  EXPECT_EQ(parser.GetAPSCalData(&aps), 0u);
  EXPECT_EQ(aps.controller, 0);
  EXPECT_THAT(log.Take(), HasSubstr("Some APS data not updated due to distortion calibration "
                                    "data not available.\n"));
  uint32_t revision = 9, valid = 9;
  std::array<uint32_t, 14> coefficients;
  coefficients.fill(5);
  EXPECT_EQ(parser.GetFPDCCoeffs(&revision, reinterpret_cast<uCIspFPDCCoeff*>(coefficients.data()),
                                 &valid),
            0u);
  EXPECT_EQ(revision, 0u);
  EXPECT_THAT(coefficients, testing::Each(0u));
  EXPECT_EQ(parser.GetFPDCCoeffs(&revision, nullptr, &valid), 1u);
}

TEST(WholeLayoutRecords, StrokeCorrectedLimitsStayOutsideTheBandWhenTheyCannotBeComputed) {
  LogCapture log;
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20, {.revision = 2, .project = 24, .build = 0x20});
  const size_t t = image.Place(WholeLayoutImage::kTilvarCal, 0x200, 4);
  // A Hall scale of 0 makes every gain and pass of the correction 0/0 or infinite.
  image.PutF16(t + 0x1C, 2.0);
  image.PutF16(t + 0x08, 1.0);
  image.Put16(t + 0x3C, 500);
  CNVMParserV4 parser("NVM", nullptr, image.data());
  sOisCalData data{};
  parser.GetOISCalData(&data);
  EXPECT_EQ(data.controller, 17);
  EXPECT_EQ(data.endStopLimit[0], 23040);
  EXPECT_EQ(data.endStopLimit[1], -23040);
  EXPECT_EQ(data.endStopLimit[2], 23040);
  EXPECT_EQ(data.endStopLimit[3], -23040);
}

/// A TilvarCal block of the later formats at 0x200 with the stop codes c0..c7: Hall scale 2,
/// biases 4 and 6, offsets A -3.5 and B 6.75, gains A 1 and B 1.5, k0..k3 0.5, 0.625, 0.75,
/// 0.375, drive axes 200 and 25 degrees.
WholeLayoutImage LaterTilvar(uint8_t project, uint8_t version, uint8_t revision,
                             const std::array<int16_t, 8>& codes) {
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20,
                       {.revision = 2, .project = project, .version = version, .build = 0x40});
  const size_t t = image.Place(WholeLayoutImage::kTilvarCal, 0x200, revision);
  image.PutF16(t + 0x06, 2.0);
  image.PutF16(t + 0x08, 4.0);
  image.PutF16(t + 0x0A, 6.0);
  image.PutF32(t + 0x0C, 1.5f);
  image.PutF32(t + 0x10, -2.0f);
  image.PutF16(t + 0x18, -3.5);
  image.PutF16(t + 0x1A, 6.75);
  image.PutF16(t + 0x1C, 1.0);
  image.PutF16(t + 0x1E, 1.5);
  image.PutF32(t + 0x24, 200.0f);
  image.PutF32(t + 0x28, 25.0f);
  image.PutF16(t + 0x30, 0.5);
  image.PutF16(t + 0x32, 0.625);
  image.PutF16(t + 0x34, 0.75);
  image.PutF16(t + 0x36, 0.375);
  image.PutF16(t + 0x38, 0.125);
  for (size_t i = 0; i < 8; ++i) image.Put16(t + 0x3C + 2 * i, static_cast<uint16_t>(codes[i]));
  return image;
}

// Every value below is worked from the layout's formulas: s = 2, the module offsets in code
// units oA = trunc(3.5) = 3, oB = trunc(6.75) = 6 (oC = -3, oD = 6 for project 25).
TEST(WholeLayoutRecords, LaterProject23Stabiliser) {
  LogCapture log;
  WholeLayoutImage image = LaterTilvar(23, 0, 4, {10, 150, 120, -135, -165, 60, 150, -170});
  CNVMParserV4 parser("NVM", nullptr, image.data());
  sOisCalData data{};
  EXPECT_EQ(parser.GetOISCalData(&data), 0u);
  EXPECT_EQ(data.hallOffsetX, 1728) << "6.75 x 256";
  EXPECT_EQ(data.hallOffsetY, 896) << "-3.5 x -256";
  EXPECT_EQ(data.hallScale, 2.0f) << "not reset on the module path";
  EXPECT_EQ(data.plantParam[0], 0.125f);
  // gainX = 65536 / ((1.5 / 2) x 0.75) x 1.22 = 142140; gainY = 65536 / (0.5 x 0.625) x 1.22.
  EXPECT_EQ(data.gainX, 142140);
  EXPECT_EQ(data.gainY, 255852);
  EXPECT_EQ(data.hallBiasX, 419) << "(4 / 2) / 1.22 x 256";
  EXPECT_EQ(data.hallBiasY, 629);
  EXPECT_EQ(data.crossX, 6144) << "65536 x (0.75 / 2) x 0.25";
  EXPECT_EQ(data.crossY, 4096) << "+65536 x (0.5 / 3) x 0.375";
  // [0] cos: dX = (150 - 6) + 95.9 = 239, dY = -(10 + 3) - 63.9 = -76, axes 25 and 200 - 180.
  EXPECT_EQ(data.endStopLimit[0], 48892);
  EXPECT_EQ(data.endStopLimit[2], 23877);
  EXPECT_EQ(data.endStopLimit[1], -174168);
  EXPECT_EQ(data.endStopLimit[3], -49194);
  EXPECT_EQ(data.controller, 13);
  EXPECT_NE(data.flags & (1 << 6), 0);
}

TEST(WholeLayoutRecords, LaterProject24StabiliserWithoutExtension) {
  LogCapture log;
  WholeLayoutImage image = LaterTilvar(24, 0, 4, {-130, 135, 180, 10, -60, 185, 130, 10});
  CNVMParserV4 parser("NVM", nullptr, image.data());
  sOisCalData data{};
  parser.GetOISCalData(&data);
  // gainX = 65536 / (0.5 x 0.5), gainY = 65536 / (0.75 x 0.375), no factor 1.22.
  EXPECT_EQ(data.gainX, 262144);
  EXPECT_EQ(data.gainY, 233016);
  EXPECT_EQ(data.hallBiasX, 512) << "4 / 2 x 256";
  EXPECT_EQ(data.hallBiasY, 768);
  EXPECT_EQ(data.crossX, 8192) << "(0.5 / 2) x 0.5 x 65536";
  EXPECT_EQ(data.crossY, 10240) << "(0.75 / 3) x 0.625 x 65536";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(data.strokeQuadY[i], 0.0f);
  // The stroke fields are 0, so both passes give the single-precision projection:
  // [0] h = 1024 x cos(20 degrees) x -(-130 + 3), w = trunc((135 - 6) - 127.9) = 1.
  EXPECT_EQ(data.endStopLimit[0], 97457);
  EXPECT_EQ(data.endStopLimit[2], 133298);
  EXPECT_EQ(data.endStopLimit[1], -41625);
  EXPECT_EQ(data.endStopLimit[3], -89520);
  EXPECT_EQ(data.controller, 17);
}

TEST(WholeLayoutRecords, ExtendedCalibrationCorrectsTheLimitsTwice) {
  LogCapture log;
  for (const uint8_t project : {36, 35}) {
    WholeLayoutImage image =
        LaterTilvar(project, 0, 0x84, {-70, 195, 125, -150, -120, 160, 105, -200});
    const size_t t = 0x200;
    const std::pair<size_t, double> extended[] = {
        {0x56, 2.5},     {0x5C, -1.25},  {0x59, 3.0},      {0x5F, 5.0},
        {0x62, 0.5},     {0x65, -0.25},  {0x68, 0.75},     {0x6B, 1.0},
        {0x6E, 190.0},   {0x74, 20.0},   {0x71, 1.25},     {0x77, 1.75},
        {0x7A, 0x1p-11}, {0x7D, 0x1p-9}, {0x80, -0x1p-10}, {0x83, 0x1p-8}};
    for (const auto& [offset, value] : extended) image.PutF24(t + offset, value);
    CNVMParserV4 parser("NVM", nullptr, image.data());
    sOisCalData data{};
    parser.GetOISCalData(&data);
    if (project == 35) {
      EXPECT_EQ(data.strokeLinX[0], 0.0f) << "project 35 reads no extension";
      EXPECT_EQ(data.gainX, 142140) << "the project-23 gain, with the factor 1.22";
      continue;
    }
    EXPECT_EQ(data.strokeLinX[0], 384.0f) << "0.75 x 2 x 256";
    EXPECT_EQ(data.strokeLinX[1], 512.0f);
    EXPECT_EQ(data.strokeLinY[0], 256.0f);
    EXPECT_EQ(data.strokeLinY[1], -128.0f);
    EXPECT_EQ(data.strokeQuadX[0], 1.0f) << "-2^-10 x 2 x -256 / 0.5";
    EXPECT_EQ(data.strokeQuadX[1], -4.0f);
    EXPECT_EQ(data.strokeQuadY[0], 0.25f / 0.375f);
    EXPECT_EQ(data.strokeQuadY[1], 1.0f / 0.375f);
    EXPECT_EQ(data.tiltAngleX, static_cast<float>(2.5 * std::numbers::pi / 180));
    EXPECT_EQ(data.axisAngleX, static_cast<float>(190 * std::numbers::pi / 180 - std::numbers::pi));
    EXPECT_EQ(data.axisAngleY, static_cast<float>(20 * std::numbers::pi / 180));
    // gainX = 65536 / (0.5 x 0.625) = 209715.2, gainY = 65536 / (0.375 x 0.875), in single.
    EXPECT_EQ(data.gainX, 209715);
    EXPECT_EQ(data.gainY, 199728);
    EXPECT_EQ(data.hallBiasX, 384) << "3 / 2 x 256";
    EXPECT_EQ(data.hallBiasY, 640);
    EXPECT_EQ(data.crossX, 13653) << "(0.625 / 1.5) x 0.5 x 65536";
    EXPECT_EQ(data.crossY, 14336);
    // [0] and [1] correct Y by 2/3 p (ratio 0.05 and 0.049, free); [2] and [3] correct X by p,
    // clamped to 0.02 g in both passes. [1] is free in the first pass (-0.0962) and clamped in
    // the second (-0.1046).
    EXPECT_EQ(data.endStopLimit[0], 27893);
    EXPECT_EQ(data.endStopLimit[2], 88975);
    EXPECT_EQ(data.endStopLimit[1], -59056);
    EXPECT_EQ(data.endStopLimit[3], -99718);
    EXPECT_EQ(data.controller, 17);
  }
}

TEST(WholeLayoutRecords, Project25LimitsAndTheSeventhLayoutsSecondSet) {
  LogCapture log;
  const std::array<int16_t, 8> codes = {60, 15, -170, -25, -150, -80, 150, -115};
  // Per limit: X code, Y code, X cross value, Y cross value.
  const int16_t second[4][4] = {
      {-130, 75, 190, 155}, {195, 140, -190, 100}, {-40, 195, -115, -35}, {-5, -70, -30, 80}};
  for (const uint8_t revision : {4, 7}) {
    WholeLayoutImage image = LaterTilvar(25, 17, revision, codes);
    for (size_t j = 0; j < 4; ++j) {
      image.Put16(0x200 + 0x66 + 4 * j, static_cast<uint16_t>(second[j][0]));
      image.Put16(0x200 + 0x68 + 4 * j, static_cast<uint16_t>(second[j][1]));
      image.Put16(0x200 + 0x56 + 4 * j, static_cast<uint16_t>(second[j][2]));
      image.Put16(0x200 + 0x58 + 4 * j, static_cast<uint16_t>(second[j][3]));
    }
    CNVMParserV7 parser("NVM", nullptr, image.data());
    sOisCalData data{};
    parser.GetOISCalData(&data);
    EXPECT_EQ(data.hallOffsetX, -896) << "-3.5 x 256";
    EXPECT_EQ(data.hallOffsetY, 1728);
    EXPECT_EQ(data.gainX, 319815) << "65536 / (0.5 x 0.5) x 1.22";
    EXPECT_EQ(data.gainY, 284280);
    EXPECT_EQ(data.crossX, -8192);
    EXPECT_EQ(data.crossY, 10240);
    // [0] cos: dX = (60 + 3) - 127.9 = -64, dY = (15 - 6) + 159.8 = 168, axes 200 and 25.
    EXPECT_EQ(data.endStopLimit[0], 244211);
    EXPECT_EQ(data.endStopLimit[2], 42377);
    EXPECT_EQ(data.endStopLimit[1], -145437);
    EXPECT_EQ(data.endStopLimit[3], -142087);
    EXPECT_EQ(data.controller, 9);
    EXPECT_EQ(data.flags & (1 << 6), 0);
    if (revision == 4) {
      EXPECT_EQ(data.endStopLimitAlt[0], 0) << "the fourth layout has no second set";
      continue;
    }
    EXPECT_NE(data.flags & (1 << 5), 0);
    EXPECT_EQ(data.modelRevision, 35);
    // [0] cos: dX = trunc((-130 + 3) - 190 x -8192 / 65536) = -103,
    //          dY = trunc((75 - 6) - 155 x 10240 / 65536) = 44.
    EXPECT_EQ(data.endStopLimitAlt[0], 165198);
    EXPECT_EQ(data.endStopLimitAlt[1], -85506);
    EXPECT_EQ(data.endStopLimitAlt[2], 112836);
    EXPECT_EQ(data.endStopLimitAlt[3], -39162);
  }
}

TEST(WholeLayoutRecords, SeventhLayoutLensLine) {
  LogCapture log;
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(
      0x20, {.revision = 2, .project = 25, .version = 17, .build = 0x20, .lensByte = 2 << 5});
  const size_t c = image.Place(WholeLayoutImage::kAPSCal, 0x200, 17);
  image.PutF16(c + 0x2E, 1.0);  // z1
  image.PutF16(c + 0x1E, 2.0);  // z2
  image.PutF24(c + 0x118, 0.25);
  CNVMParserV7 parser("NVM", nullptr, image.data());
  sApsCalData data{};
  EXPECT_EQ(parser.GetAPSCalData(&data), 0u);
  const double a = 4.020398596793892, b = 4.2377140074165105;
  const double slope = (a - b) / (2.0 - 1.0);
  EXPECT_EQ(data.distCalSerial0, std::bit_cast<uint32_t>(static_cast<float>(slope)));
  EXPECT_EQ(data.distCalSerial1, std::bit_cast<uint32_t>(static_cast<float>(b - slope)));
  EXPECT_EQ(data.controller, 10);
  EXPECT_EQ(data.controllerSecondary, 23);
  EXPECT_EQ(data.modeFlag, 1);
  EXPECT_EQ(data.ratioMin, 0.8f);
  EXPECT_EQ(data.secondaryCal.tailValue, 20.0f);
  EXPECT_EQ(data.hallGain2, 0.25f);
  EXPECT_EQ(data.projectScale, 100.0f);
  EXPECT_EQ(data.chartDistance[3], 1000.0f);

  image.PutF16(c + 0x1E, 1.0);  // The two estimates equal: the line is left.
  sApsCalData same{};
  parser.GetAPSCalData(&same);
  EXPECT_EQ(same.distCalSerial0, 0u);
  EXPECT_THAT(log.Take(), HasSubstr("HZ-H zEst values identical: 0x3C00"));
}

// Tele modules of the later layouts take their chart distances, calibration temperature and
// focal-length slope from the extrinsic block, the slope in µm per °C from the third layout on; the
// focus drivers' own fields for these are left as the caller had them.
TEST(WholeLayoutRecords, ExtrinsicFocusValuesOfTeleModules) {
  LogCapture log;
  WholeLayoutImage image = SecondFormat(24, 0x20);
  const size_t c = image.Place(WholeLayoutImage::kAPSCal, 0x800, 3);
  image.PutF16(c + 0x18, 1.5);  // The focus block's centre value.
  const size_t e = 0x700;
  image.Put8(e, 2);
  const double charts[] = {410, 690, 1020, 1980};
  for (size_t i = 0; i < 4; ++i) image.PutF24(e + 0x14 + 3 * i, charts[i]);
  image.PutF24(e + 0x2F, 0.75);  // Tele focal-length slope, mm per °C.
  image.PutF16(e + 0x3C, 30.5);  // Tele calibration temperature, °C.
  image.SetFirstDualEntry(WholeLayoutImage::kFirstExtrinsic, e);
  image.SetDualEntry(WholeLayoutImage::kDualExtrinsic, e);
  auto expect = [](const sApsCalData& data, const std::array<float, 5>& distances,
                   float temperature, float slope) {
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(data.chartDistance[i], distances[i]) << i;
    EXPECT_EQ(data.centreCode, temperature);
    EXPECT_EQ(data.centreCodeFx, temperature);
    EXPECT_EQ(data.centreCodeExt, slope);
    EXPECT_EQ(data.EFL_Temp_Delta, 0.0f);
    EXPECT_EQ(data.EFL_Model_Temp_COE, 0.0f);
  };
  {
    SCOPED_TRACE("second layout");
    CNVMParserV2 parser("NVM", nullptr, image.data());
    sApsCalData data{};
    EXPECT_EQ(parser.GetAPSCalData(&data), 0u);
    expect(data, {410, 690, 1020, 1980, 2000}, 30.5f, 0.75f);
  }
  image.Put8(c, 5);
  {
    SCOPED_TRACE("third layout");
    CNVMParserV3 parser("NVM", nullptr, image.data());
    sApsCalData data{};
    EXPECT_EQ(parser.GetAPSCalData(&data), 0u);
    expect(data, {410, 690, 1020, 1980, 2000}, 30.5f, 750.0f);
  }
  image.Put8(0x20 + 2, 25);  // A wide project: the block is not read.
  {
    SCOPED_TRACE("project 25");
    CNVMParserV3 parser("NVM", nullptr, image.data());
    sApsCalData data{};
    EXPECT_EQ(parser.GetAPSCalData(&data), 0u);
    expect(data, {400, 700, 1000, 1000, 2000}, 1.5f, 0.0f);
  }
}

TEST(WholeLayoutRecords, FocusPixelCorrectionCoefficientsAndTheirCrc) {
  LogCapture log;
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20, {.revision = 2, .project = 25});
  std::array<uint32_t, 14> coefficients;
  for (uint32_t k = 0; k < 14; ++k) coefficients[k] = 0x01020304u * (k + 1);
  image.PlaceFPDC(0x500, coefficients);
  CNVMParserV7 parser("NVM", nullptr, image.data());
  std::array<uint32_t, 14> out{};
  uint32_t revision = 0, valid = 0;
  auto* words = reinterpret_cast<uCIspFPDCCoeff*>(out.data());
  EXPECT_EQ(parser.GetFPDCCoeffs(&revision, words, &valid), 0u);
  EXPECT_EQ(revision, 1u);
  EXPECT_EQ(valid, 1u);
  EXPECT_EQ(out, coefficients);
  image[0x500 + 2 + 13] ^= 0x40;
  EXPECT_EQ(parser.GetFPDCCoeffs(&revision, words, &valid), 0u);
  EXPECT_EQ(valid, 0u) << "still copied, not valid";
}

}  // namespace
}  // namespace nvm_test
