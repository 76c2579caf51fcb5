// The common focus-actuator calibration blocks through the image parser's record assembly, with
// the colour block's chart fit and peaks and the extrinsic block's focus values after them.
#include <bit>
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
/// coefficient groups 1 and 2, Hall gains and an IDOL parameter 0 of `idol0`; `extrinsic` at 0x400.
std::vector<uint8_t> Image(uint16_t project, uint8_t projectVersion, float idol0,
                           bool colour = true, const cal::Block* extrinsic = nullptr) {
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
  if (extrinsic != nullptr) encoded.Place(cal::header2::kExtrinsic, 0x400, *extrinsic);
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

// Header revision 1. Every block carries module words, the first value of each coefficient group
// (10, 20, 30, 40 for groups 1 to 4), the pair (50, 51), Hall gains 6 (at 280) and 7 (at 295) and a
// polynomial of 9; the image keeps the batch polynomial 1, 2, 3, 4 and Hall gain 5 at 1224.
struct Module {
  uint8_t project, version, build = 0, plant = 0, actuator = 0, lens = 0;
};

cal::Block Revision1Aps(uint8_t version, size_t length) {
  cal::Block aps(length);
  aps.U8(0, version).U8(2, 3).U16Be(10, 0x1234).U16(12, 0x1111).U16(14, 0x5678).U16(16, 0x9ABC);
  aps.F16(24, 1.5f).F24(184, 50.0f).F24(187, 51.0f).F24(280, 6.0f).F24(295, 7.0f);
  for (size_t i = 0; i < 4; ++i) aps.F24(283 + 3 * i, 9.0f);
  for (size_t group = 0; group < 4; ++group) aps.F24(196 + 18 * group, 10.0f * (group + 1));
  return aps;
}

std::vector<uint8_t> Revision1Image(const Module& m, const cal::Block& aps,
                                    const cal::Block* extrinsic = nullptr) {
  namespace h1 = cal::header1;
  cal::BlockImage encoded(4096, 1);
  cal::Block build(28);
  build.U8(0, 2).U8(2, m.project).U8(3, m.version).U8(4, m.plant << 3).U8(5, m.build);
  build.U8(21, m.actuator << 5).U8(22, m.lens << 5);
  encoded.Place(h1::kBuildInfo, 0x40, build).Place(h1::kAPSCal, 0x200, aps);
  cal::Block batch(15);
  batch.F24(0, 1.0f).F24(3, 2.0f).F24(6, 3.0f).F24(9, 4.0f).F24(12, 5.0f);
  encoded.At(1224, batch);
  if (extrinsic != nullptr) {
    cal::Block dual(16);
    dual.U8(0, 1).U16(h1::dual::kExtrinsic, 0x700);
    encoded.Place(h1::kDualHeader, 0x600, dual).At(0x700, *extrinsic);
  }
  return encoded.image();
}

/// A record whose fields show whether a parser wrote them.
q6isp::sApsCalData Marked() {
  q6isp::sApsCalData rec{};
  rec.controller = 77;
  rec.moduleIdA = 0x7777;
  rec.coeffSetA[0] = -1.0f;
  rec.projectScale = 5.0f;
  return rec;
}

TEST(ApsBlocks, Revision1VersionSixByProject) {
  struct Case {
    Module module;
    int32_t controller;
    float projectScale;
    uint16_t moduleIdA;
    float setA, setD, cubic0, hallGain, hallGain2;
  } const cases[] = {
      // The batch whose polynomial and first Hall gain lie in the image.
      {{35, 25, 80}, 8, 100, 0x1234, 10, 30, 1, 5, 6},
      // Project 26: byte 10 alone, the second group orientation.
      {{26, 1, 0}, 11, 400, 0x12, 30, 10, 9, 7, 6},
      // Project 23's batch with its Hall gains the other way round.
      {{23, 1, 48, 2}, 8, 100, 0x1234, 10, 30, 9, 6, 7},
      // Project 35 of another project version: no controller.
      {{35, 26, 80}, 77, 100, 0x1234, 10, 30, 9, 7, 6},
      // An unknown project: no words, groups or controller, and no scale.
      {{27, 1, 0}, 77, 0, 0x7777, -1, 0, 9, 7, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "project " << int{c.module.project});
    std::vector<uint8_t> image = Revision1Image(c.module, Revision1Aps(6, 298));
    q6isp::sApsCalData rec = Marked();
    EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
    EXPECT_EQ(rec.controller.get(), c.controller);
    EXPECT_EQ(rec.projectScale.get(), c.projectScale);
    EXPECT_EQ(rec.moduleIdA.get(), c.moduleIdA);
    EXPECT_EQ(rec.coeffSetA[0].get(), c.setA);
    EXPECT_EQ(rec.coeffSetD[0].get(), c.setD);
    EXPECT_EQ(rec.cubicPoly[0].get(), c.cubic0);
    EXPECT_EQ(rec.hallGain.get(), c.hallGain);
    EXPECT_EQ(rec.hallGainCopy.get(), c.hallGain);
    EXPECT_EQ(rec.hallGain2.get(), c.hallGain2);
    EXPECT_EQ(rec.apsBlockRevision, 3);
    EXPECT_EQ(rec.chartDistance[3].get(), 1000.0f);
  }
  std::vector<uint8_t> image = Revision1Image({35, 25, 80}, Revision1Aps(6, 298));
  q6isp::sApsCalData rec{};
  (void)Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto);
  EXPECT_EQ(rec.cubicPoly[3].get(), 4.0f);
  EXPECT_EQ(rec.coeffPairB[1].get(), 51.0f);
  EXPECT_EQ(rec.moduleIdB.get(), 0x5678);
  EXPECT_EQ(rec.moduleIdD.get(), 0x9ABC);
  image = Revision1Image({26, 1, 0}, Revision1Aps(6, 298));
  rec = {};
  (void)Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto);
  EXPECT_EQ(rec.moduleIdB.get(), 0x1111);
  EXPECT_EQ(rec.moduleIdC.get(), 0x5678);
}

TEST(ApsBlocks, Revision1VersionSevenByProject) {
  struct Case {
    Module module;
    int32_t controller, secondary, model;
    uint32_t wordB;
    uint16_t wordA;
    float setA, cubic0;
  } const cases[] = {
      // Project 36, plant 1: build 0x31 carries the 2.25 word, 0x30 does not.
      {{36, 1, 0x31, 1}, 9, 17, 23, std::bit_cast<uint32_t>(2.25f), 0x0100, 30, 9},
      {{36, 1, 0x30, 1}, 9, 17, 23, 0, 0x0100, 30, 9},
      // Project 25, build 49, version 14 ends in the second orientation.
      {{25, 14, 49}, 10, 23, 23, 0, 0, 30, 9},
      // Project 25, build 48 takes the image's polynomial.
      {{25, 14, 48}, 10, 23, 23, 0, 0, 10, 1},
      // Project 35, version 25: build 0x50 has no controllers, 0x31 has all three, 81 by actuator.
      {{35, 25, 0x50}, 23, 23, 23, 0, 0x0001, 10, 9},
      {{35, 25, 0x31}, 15, 16, 18, 0, 0x0001, 10, 9},
      {{44, 25, 81, 0, 2}, 14, 23, 23, 0, 0x0001, 10, 9},
      {{44, 24, 0x31}, 23, 23, 23, 0, 0x0001, 10, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "project " << int{c.module.project} << " build " << int{c.module.build});
    std::vector<uint8_t> image = Revision1Image(c.module, Revision1Aps(7, 310));
    q6isp::sApsCalData rec{};
    EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
    EXPECT_EQ(rec.controller.get(), c.controller);
    EXPECT_EQ(rec.controllerSecondary.get(), c.secondary);
    EXPECT_EQ(rec.controllerModel.get(), c.model);
    EXPECT_EQ(rec.wordB.get(), c.wordB);
    EXPECT_EQ(rec.wordA.get(), c.wordA);
    EXPECT_EQ(rec.coeffSetA[0].get(), c.setA);
    EXPECT_EQ(rec.cubicPoly[0].get(), c.cubic0);
    EXPECT_EQ(rec.flagE, 1);
  }
}

TEST(ApsBlocks, Revision1IdolModelOfVersionsEightToSixteen) {
  cal::Block aps = Revision1Aps(16, 356);
  aps.F16(310, 0.8f).F16(312, 2.0f).F16(330, 3.0f).F16(348, 4.0f);
  aps.F16(350, 5.0f).F16(352, 6.0f).F16(354, 7.0f);
  for (size_t i = 0; i < 4; ++i) aps.U32(314 + 4 * i, 0x11 * (i + 1)).U32(332 + 4 * i, 0x100 + i);
  std::vector<uint8_t> image = Revision1Image({44, 27, 0}, aps);
  q6isp::sApsCalData rec{};
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
  EXPECT_NEAR(rec.apsParamE.get(), 1.0625, 5e-4) << "0.85 / 0.8, with 0.8 as the image holds it";
  EXPECT_EQ(rec.idolParamFlag, 1);
  EXPECT_EQ(rec.idolModelEnable, 1);
  EXPECT_EQ(rec.idolFlag, 1);
  EXPECT_EQ(rec.idolCoeff[3].get(), 0x44u);
  EXPECT_EQ(rec.idolCoeffB[2].get(), 0x102u);
  EXPECT_EQ(rec.idolParam3.get(), 3.0f);
  EXPECT_EQ(rec.idolParam4.get(), 4.0f);
  EXPECT_EQ(rec.controllerParam2[1].get(), 6.0f);
  EXPECT_EQ(rec.idolParam[1].get(), 7.0f);
  EXPECT_EQ(rec.controller.get(), 15);

  // 0.95 lies outside the band: the scale stays 1.
  aps.F16(310, 0.95f);
  image = Revision1Image({44, 27, 0}, aps);
  rec = {};
  (void)Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto);
  EXPECT_EQ(rec.apsParamE.get(), 1.0f);

  // Version 9 orients the groups again for project 36; projects outside 35, 36 and 44 have no
  // IDOL flag.
  image = Revision1Image({36, 1, 0}, Revision1Aps(9, 314));
  rec = {};
  (void)Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto);
  EXPECT_EQ(rec.coeffSetA[0].get(), 30.0f);
  EXPECT_EQ(rec.coeffSetD[0].get(), 10.0f);
  EXPECT_EQ(rec.coeffPairB[0].get(), 50.0f);
  EXPECT_EQ(rec.idolParamFlag, 0);
  EXPECT_EQ(rec.apsParamE.get(), 1.0f);
}

// Header revision 2 beyond version 2.
std::vector<uint8_t> Revision2Image(uint16_t project, uint8_t version, uint8_t plant,
                                    const cal::Block& aps) {
  cal::BlockImage encoded(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, project).U8(4, version).U8(5, plant << 3);
  encoded.Place(cal::header2::kBuildInfo, 0x40, build).Place(cal::header2::kAPSCal, 0x200, aps);
  return encoded.image();
}

TEST(ApsBlocks, Revision2VersionThreeOrientsFourGroups) {
  cal::Block aps(350);
  aps.U8(0, 3).F24(178, 50.0f).F24(274, 6.0f).F24(289, 7.0f);
  for (size_t group = 0; group < 4; ++group) aps.F24(190 + 18 * group, 10.0f * (group + 1));
  std::vector<uint8_t> image = Revision2Image(54, 1, 0, aps);
  q6isp::sApsCalData rec{};
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
  EXPECT_EQ(rec.coeffSetA[0].get(), 30.0f);
  EXPECT_EQ(rec.coeffSetC[0].get(), 40.0f);
  EXPECT_EQ(rec.coeffSetD[0].get(), 10.0f);
  EXPECT_EQ(rec.coeffSetE[0].get(), 20.0f);
  EXPECT_EQ(rec.coeffPairB[0].get(), 50.0f);
  EXPECT_EQ(rec.hallGain2.get(), 6.0f);
  EXPECT_EQ(rec.hallGain.get(), 7.0f);
}

TEST(ApsBlocks, Revision2BatchKeepsItsIdolParametersAtTheFirstValue) {
  struct Case {
    uint8_t version;
    size_t length, fxValue0, idolParam3, wordC;
  } const cases[] = {{7, 344, 112, 316, 342}, {19, 314, 120, 288, 0}, {16, 352, 120, 324, 350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version});
    cal::Block aps(c.length);
    aps.U8(0, c.version).F16(c.fxValue0, 0.75f).F16(c.idolParam3, 3.0f);
    if (c.wordC != 0) aps.U16(c.wordC, 0xBEEF);
    for (uint8_t plant : {11, 10}) {
      std::vector<uint8_t> image = Revision2Image(44, 16, plant, aps);
      q6isp::sApsCalData rec{};
      EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
      EXPECT_EQ(rec.idolParam3.get(), plant == 11 ? 0.75f : 3.0f);
      EXPECT_EQ(rec.flagC, 1);
      EXPECT_EQ(rec.wordC.get(), c.wordC != 0 ? 0xBEEF : 0);
      EXPECT_EQ(rec.controller.get(), 15) << "project 44, version 16";
    }
  }
}

TEST(ApsBlocks, Revision2VersionOneWritesNothing) {
  cal::Block aps(1);
  aps.U8(0, 1);
  std::vector<uint8_t> image = Revision2Image(54, 1, 0, aps);
  q6isp::sApsCalData rec;
  std::memset(static_cast<void*>(&rec), 0x5C, sizeof rec);
  const q6isp::sApsCalData before = rec;
  EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
  EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
}

// The header-revision-1 extrinsic block after the focus block: measured chart distances, and the
// temperature and focal-length slope of the camera that the project names.
TEST(ApsBlocks, Revision1ExtrinsicChartsTemperatureAndSlope) {
  cal::Block extrinsic(80);
  extrinsic.U8(0, 2).F24(20, 410.0f).F24(23, 690.0f).F24(26, 1020.0f).F24(29, 1980.0f);
  extrinsic.F24(44, 0.5f).F24(47, 0.25f).F16(54, 21.0f).F16(60, 23.0f);
  struct Case {
    Module module;
    float temperature, slope;
  } const cases[] = {
      {{25, 14, 0}, 21, 500},  // A wide-camera project.
      {{24, 1, 0}, 23, 250},   // A tele-camera project.
      // The batch with the fixed wide slope, 0.0009 widened: 0.9 as a 32-bit float.
      {{35, 25, 48, 0, 0, 2}, 21, 0.9f},
      {{35, 27, 0}, 1.5f, 500},  // Slope only; the focus block's centre value stands.
      {{27, 1, 0}, 1.5f, 0},     // Neither list: the charts alone.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "project " << int{c.module.project});
    std::vector<uint8_t> image = Revision1Image(c.module, Revision1Aps(7, 310), &extrinsic);
    q6isp::sApsCalData rec{};
    EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
    EXPECT_EQ(rec.chartDistance[0].get(), 410.0f);
    EXPECT_EQ(rec.chartDistance[1].get(), 690.0f);
    EXPECT_EQ(rec.chartDistance[2].get(), 1020.0f);
    EXPECT_EQ(rec.chartDistance[3].get(), 1980.0f);
    EXPECT_EQ(rec.chartDistance[4].get(), 2000.0f) << "the nominal distance stays";
    EXPECT_EQ(rec.centreCode.get(), c.temperature);
    EXPECT_EQ(rec.centreCodeFx.get(), c.temperature);
    EXPECT_EQ(rec.centreCodeExt.get(), c.slope);
  }
}

// The later extrinsic blocks, whatever the project: the calibration temperature as the centre value
// and its copy, the focal-length slope in µm per °C as the extrinsic centre value. The fields that
// the focus drivers keep for the same quantities are not this block's to fill.
TEST(ApsBlocks, Revision2ExtrinsicTemperatureAndSlope) {
  struct Case {
    uint8_t version;
    size_t length, slopeAt, temperatureAt;
  } const cases[] = {{2, 77, 51, 58}, {3, 62, 51, 58}, {4, 50, 33, 40},
                     {5, 72, 33, 40}, {6, 72, 33, 40}, {7, 73, 51, 58}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version});
    cal::Block extrinsic(c.length);
    extrinsic.U8(0, c.version).U8(11, 3).F24(c.slopeAt, -0.75f).F16(c.temperatureAt, 30.5f);
    std::vector<uint8_t> image = Image(54, 1, 1.0f, true, &extrinsic);
    q6isp::sApsCalData rec{};
    EXPECT_EQ(Parse(image)->GetAPSCalData(&rec, kLensApsCalibrationSourceAuto), 0u);
    EXPECT_EQ(rec.centreCode.get(), 30.5f) << "the focus block's 1.5 is replaced";
    EXPECT_EQ(rec.centreCodeFx.get(), 30.5f);
    EXPECT_EQ(rec.centreCodeExt.get(), -750.0f);
    EXPECT_EQ(rec.EFL_Temp_Delta.get(), 0.0f);
    EXPECT_EQ(rec.EFL_Model_Temp_COE.get(), 0.0f);
  }
}

}  // namespace
