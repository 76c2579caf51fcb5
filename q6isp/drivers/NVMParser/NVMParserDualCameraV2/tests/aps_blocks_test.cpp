// The common focus-actuator calibration blocks through the image parser's record assembly, with
// the colour block's chart fit and peaks after them.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rig/devices/camera/calibration/block_image.h"

namespace {

namespace cal = rig::camera::calibration;

std::unique_ptr<CNVMParserDualCamera> Parse(std::vector<uint8_t>& image) {
  return std::unique_ptr<CNVMParserDualCamera>(
      CNVMParserDualCamera::IsSupported("TeleNVMV2", nullptr, image.data(), 0x403));
}

/// A revision-2 image of `project` with a version-2 APS block: module words, a position model,
/// coefficient groups 1 and 2, Hall gains and an IDOL parameter 0 of `idol0`.
std::vector<uint8_t> Image(uint16_t project, uint8_t projectVersion, float idol0,
                           bool colour = true) {
  cal::BlockImage encoded(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, project).U8(4, projectVersion);
  encoded.Place(cal::header2::kBuildInfo, 0x40, build);
  if (colour) {
    cal::Block colourBlock(66);
    colourBlock.U8(0, 1).U16(20, 0x10).U16(22, 0x20).U16(24, 0x30).F16(64, 7.5f);
    encoded.Place(cal::header2::kColorAFCal, 0x80, colourBlock);
  }
  cal::Block aps(342);
  aps.U8(0, 2).U8(2, 9).U8(3, 0x04).U16Be(10, 0x1234).U16(14, 0x5678).U16(16, 0x9ABC);
  aps.F16(24, 1.5f).F24(58, 0.5f).F24(61, 0.25f).F24(64, 0.125f);
  aps.F24(182, 11.0f).F24(197, 16.0f).F24(200, 21.0f).F24(170, 31.0f).F24(173, 32.0f);
  aps.F24(266, 2.0f).F24(281, 3.0f).F24(269, 1.0f).F16(296, idol0).F16(316, 5.0f);
  aps.U32(300, 0xDEADBEEF);
  encoded.Place(cal::header2::kAPSCal, 0x200, aps);
  return encoded.image();
}

TEST(ApsBlocks, Revision2OnProject54) {
  std::vector<uint8_t> image = Image(54, 1, 1.0f);
  q6isp::sApsCalData rec{};
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
  EXPECT_EQ(rec.controller.get(), 15);
  EXPECT_EQ(rec.controllerSecondary.get(), 21);
  EXPECT_EQ(rec.controllerModel.get(), 20);
  EXPECT_EQ(rec.projectScale.get(), 400.0f);
  EXPECT_EQ(rec.ratioMax.get(), 1.25f);
  EXPECT_EQ(rec.moduleIdA.get(), 0x1234);
  EXPECT_EQ(rec.moduleIdB.get(), 0x5678);
  EXPECT_EQ(rec.moduleIdD.get(), 0x9ABC);
  EXPECT_EQ(rec.apsBlockRevision, 9);
  EXPECT_EQ(rec.centreCode.get(), 1.5f);
  EXPECT_EQ(rec.centreCodeInt.get(), 1);
  EXPECT_EQ(rec.positionPoly[2].get(), 0.125f);
  // Project 54 orients the groups: group 1 into set D, group 2 into set E, no set A.
  EXPECT_EQ(rec.coeffSetD[0].get(), 11.0f);
  EXPECT_EQ(rec.coeffSetD[5].get(), 16.0f);
  EXPECT_EQ(rec.coeffSetE[0].get(), 21.0f);
  EXPECT_EQ(rec.coeffSetA[0].get(), 0.0f);
  EXPECT_EQ(rec.coeffPairB[1].get(), 32.0f);
  EXPECT_EQ(rec.hallGain2.get(), 2.0f);
  EXPECT_EQ(rec.hallGain.get(), 3.0f);
  EXPECT_EQ(rec.hallGainCopy.get(), 3.0f);
  EXPECT_EQ(rec.cubicPoly[0].get(), 1.0f);
  EXPECT_EQ(rec.chartDistance[4].get(), 2000.0f);
  EXPECT_FLOAT_EQ(rec.apsParamE.get(), 0.91f);
  EXPECT_EQ(rec.idolModelEnable, 1);
  EXPECT_EQ(rec.idolCoeff[0].get(), 0xDEADBEEFu);
  EXPECT_EQ(rec.idolParam3.get(), 5.0f);
  // After the APS block, the colour block: its peaks, raised for project 54, and, with bit 2 of
  // the override flags, its own infinity value.
  EXPECT_EQ(rec.afPeakLimitLow.get(), 0x10 + 1024);
  EXPECT_EQ(rec.afPeakLimitAux.get(), 0x30 + 1024);
  EXPECT_EQ(rec.infinityFit.get(), 7.5f);
}

TEST(ApsBlocks, UnsupportedVersionKeepsTheDefaultControllers) {
  std::vector<uint8_t> image = Image(44, 18, 0.8125f);
  q6isp::sApsCalData rec{};
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceBracket), 0u);
  EXPECT_EQ(rec.controller.get(), 23);
  EXPECT_EQ(rec.projectScale.get(), 100.0f);
  EXPECT_FLOAT_EQ(rec.apsParamE.get(), 0.85f / 0.8125f);
  EXPECT_EQ(rec.coeffSetA[0].get(), 11.0f) << "project 44: group 1 into set A";
}

TEST(ApsBlocks, WithoutAColourBlockThePeaksAreZero) {
  std::vector<uint8_t> image = Image(54, 1, 1.0f, false);
  q6isp::sApsCalData rec;
  std::memset(static_cast<void*>(&rec), 0xA5, sizeof rec);
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
  EXPECT_EQ(rec.afPeakLimitLow.get(), 0);
  EXPECT_EQ(rec.afPeakLimitHigh.get(), 0);
  EXPECT_EQ(rec.afPeakLimitAux.get(), 0);
}

TEST(ApsBlocks, TheSecondSourceIsEmpty) {
  std::vector<uint8_t> image = Image(54, 1, 1.0f);
  q6isp::sApsCalData rec{};
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceSingle), 1u);
  EXPECT_EQ(rec.controller.get(), 0) << "no APS block read";
}

TEST(ApsBlocks, Revision1VersionEightIdolScale) {
  cal::BlockImage encoded(4096, 1);
  cal::Block build(28);
  build.U8(0, 2).U8(2, 44).U8(3, 27);
  encoded.Place(cal::header1::kBuildInfo, 0x40, build);
  cal::Block aps(314);
  aps.U8(0, 8).F16(310, 0.8125f).F16(312, 2.0f);
  encoded.Place(cal::header1::kAPSCal, 0x200, aps);
  std::vector<uint8_t> image = encoded.image();
  q6isp::sApsCalData rec{};
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
  EXPECT_FLOAT_EQ(rec.apsParamE.get(), 0.85f / 0.8125f);
  EXPECT_EQ(rec.idolParamFlag, 1);
  EXPECT_EQ(rec.idolParam[2].get(), 2.0f);
  EXPECT_EQ(rec.controller.get(), 15) << "project 44, version 27";
  EXPECT_EQ(rec.ratioMax.get(), 1.25f);
}

}  // namespace
