// The stabiliser calibration and re-calibration blocks of header revisions 1 and 2, through the
// image parser's record assembly. Expected values are worked by hand from the block's numbers.
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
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

// The hard-stop passes with stroke terms. Axes at 0 degrees with gains of 256 make the X stops'
// projection the Hall codes themselves (c1 = c2 = 1) and the Y stops' zero; a Hall scale of 110
// makes the first pass's p exactly 1 for the +X stop (28160 / 256 / 110).
TEST(StabiliserBlocks, HardStopPassesApplyTheStrokeTerms) {
  std::vector<uint8_t> block(166);
  CNVMParserTilvarCal_H2V5 parser("TilvarCal", nullptr, block.data());
  CNVMParserTilvarCalBase::AlignmentDetectParams axes{.hxAngle = 0,
                                                      .hyAngle = 90,
                                                      .bxAngle = 0,
                                                      .byAngle = 90,
                                                      .couplingAligned = {1, 1},
                                                      .couplingSwapped = {1, 1}};
  parser.DetectHxBxAlignment(axes);
  q6isp::sOisCalData cal{};
  cal.gainX = 256;
  cal.gainY = 256;
  cal.hallScale = 110.0f;
  // X stops: k1 = strokeExtra[2], k1b = strokeExtra[3], k2 = strokeQuadY[0], k2b = strokeQuadY[1].
  cal.strokeExtra[2] = 0.25f;
  cal.strokeExtra[3] = 0.125f;
  cal.strokeQuadY[0] = 0.5f;
  cal.strokeQuadY[1] = 0.25f;
  const float offsets[2] = {0, 0};
  const CNVMParserTilvarCalBase::QuadParams drive[2] = {};
  const CNVMParserTilvarCalBase::QuadParams hallX{{25600, -12800, 0, 0}};
  const CNVMParserTilvarCalBase::QuadParams hallY{{2560, 0, 0, 0}};
  const struct {
    unsigned passes;
    bool clamped;
    float stops[4];
  } cases[] = {
      // (1 + 0.25 + 0.125) 25600 + (1 + 0.5 + 0.25) 2560; -X: p = -50 / 110,
      // (1 + 0.25 p + 0.125 p^2) x -12800 = -11676.03.
      {1, false, {39680, -11676, 100, -100}},
      // Second pass: p = 39680 / 256 / 110 = 1.40909...: 40971.90 + 5634.38; -X again from
      // -11676.03: -11748.25.
      {2, false, {46606, -11748, 100, -100}},
      // Clamped: both terms held to 0.1 of their projections, 1.1 x 28160 and 0.9 x -12800.
      {1, true, {30976, -11520, 100, -100}},
  };
  for (const auto& c : cases) {
    CNVMParserTilvarCalBase::QuadParams out{};
    parser.ComputeHardStop(&cal, static_cast<unsigned char>(c.passes), c.clamped, 100, offsets,
                           drive, hallX, hallY, out);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(out.value[k], c.stops[k]) << c.passes << (c.clamped ? " clamped " : " ") << k;
    }
  }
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

TEST(StabiliserBlocks, TwentyDegreesApartCountsAsSwapped) {
  for (float hallX : {20.0f, 19.9f}) {
    SCOPED_TRACE(hallX);
    std::vector<uint8_t> image = Image(Stabiliser(hallX, 90));
    q6isp::sOisCalData rec{};
    (void)Parse(image)->GetOISCalData(&rec);
    EXPECT_EQ(rec.flags & 0x10, hallX == 20.0f ? 0x10 : 0);
  }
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

// End stops with hand-worked projections. Axes aligned at 0 and 90 degrees, Hall scale, gains and
// biases 1, coupling 0.5 on X and 1 on Y, no Hall offsets, project 44 (scale 1.4, no passes):
// gains 1.4f * 65536 / 0.5 = 183500 and 91750, so X stops project at 716.796875 a Hall code and Y
// stops at 358.3984375; only X has a cross term (0.5), so an X drive code counts half against X.
// First set: drive codes +-1023; Hall X 552, -552 give 40.5 and -40.5 codes (29030.27), Hall Y 100
// gives 35839.84 and -50 gives -17919.92, held at -23040. Second set: drive X 20 and -60, Hall X 50
// and -70 give +-40 codes (28671.875); Hall Y 80 and -90 give 28671.875 and -32255.86.
constexpr std::array<int32_t, 4> kFirstStops{29030, -29030, 35839, -23040};
constexpr std::array<int32_t, 4> kSecondStops{28671, -28671, 28671, -32255};

void SecondSet(cal::Block& block, size_t drive, size_t hall) {
  block.U16(drive, 20).U16(drive + 4, static_cast<uint16_t>(-60));
  block.U16(hall, 50).U16(hall + 4, static_cast<uint16_t>(-70));
  block.U16(hall + 10, 80).U16(hall + 14, static_cast<uint16_t>(-90));
}

void ExpectStops(const base::Le<int32_t> (&stops)[4], const std::array<int32_t, 4>& expected) {
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(stops[k].get(), expected[k]) << "stop " << k;
}

cal::Block Revision1Stabiliser(uint8_t version) {
  cal::Block block(version == 4 ? 0x86 : 0xA6);
  block.U8(0, version).U16Be(2, 0x0A0B).F16(6, 1.0f).F16(8, 1.0f).F16(0x0A, 1.0f);
  block.F32(0x0C, 0.0f).F32(0x10, 90.0f).F16(0x1C, 1.0f).F16(0x1E, 1.0f);
  block.F32(0x24, 0.0f).F32(0x28, 90.0f).F16(0x30, 0.5f).F16(0x36, 1.0f);
  block.U16(0x3C, 552).U16(0x40, static_cast<uint16_t>(-552));
  block.U16(0x46, 100).U16(0x4A, static_cast<uint16_t>(-50));
  if (version >= 5) SecondSet(block, 0x86, 0x96);
  return block;
}

std::vector<uint8_t> Revision1Image(const cal::Block& stabiliser, uint8_t project = 44,
                                    uint8_t projectVersion = 27, uint8_t build = 0) {
  cal::BlockImage image(4096, 1);
  cal::Block info(28);
  info.U8(0, 2).U8(2, project).U8(3, projectVersion).U8(5, build).U8(21, 1 << 5);  // Actuator 1.
  image.Place(cal::header1::kBuildInfo, 0x40, info)
      .Place(cal::header1::kTilvarCal, 0x200, stabiliser);
  return image.image();
}

TEST(StabiliserBlocks, Revision1VersionsFourToSix) {
  for (uint8_t version : {4, 5, 6}) {
    SCOPED_TRACE(testing::Message() << "version " << int{version});
    std::vector<uint8_t> image = Revision1Image(Revision1Stabiliser(version));
    q6isp::sOisCalData rec{};
    EXPECT_EQ(Parse(image)->GetOISCalData(&rec), 0u);
    // Present and computed; version 4 clears the second-set bit that version 5 sets.
    EXPECT_EQ(rec.flags, version == 4 ? 0x48 : 0x68);
    EXPECT_EQ(rec.controller.get(), 15) << "project 44 with actuator 1";
    EXPECT_EQ(rec.controllerAlt.get(), 20);
    EXPECT_EQ(rec.hallScale.get(), 1.0f);
    EXPECT_EQ(rec.gainX.get(), 183500);
    EXPECT_EQ(rec.gainY.get(), 91750);
    EXPECT_EQ(rec.crossX.get(), 32768);
    EXPECT_EQ(rec.crossY.get(), 0);
    EXPECT_EQ(rec.hallBiasX.get(), 182) << "256 / 1.4";
    ExpectStops(rec.endStopLimit, kFirstStops);
    if (version == 4) {
      ExpectStops(rec.endStopLimitAlt, {0, 0, 0, 0});
      EXPECT_EQ(rec.modelRevision.get(), 0);
    } else {
      ExpectStops(rec.endStopLimitAlt, kSecondStops);
      EXPECT_EQ(rec.modelRevision.get(), 25);
    }
    q6isp::sApsCalData aps{};
    (void)Parse(image)->GetAPSCalData(&aps, kLensApsCalibrationSourceAuto);
    EXPECT_EQ(aps.tilvarModuleId.get(), 0x0A0B);
  }
}

TEST(StabiliserBlocks, Revision1BatchWithAFixedHallScale) {
  cal::Block block = Revision1Stabiliser(5);
  block.F16(6, 2.0f);
  std::vector<uint8_t> image = Revision1Image(block, 35, 25, 0x51);
  q6isp::sOisCalData rec{};
  (void)Parse(image)->GetOISCalData(&rec);
  EXPECT_EQ(rec.hallScale.get(), 1.0f);
  EXPECT_EQ(rec.modelRevision.get(), 35);
  ExpectStops(rec.endStopLimit, kFirstStops);
}

cal::Block Revision2Stabiliser(uint8_t version, size_t length, size_t secondDrive,
                               size_t secondHall) {
  cal::Block block(length);
  block.U8(0, version).F16(6, 1.0f).F16(8, 1.0f).F16(10, 1.0f).F32(12, 0.0f).F32(16, 90.0f);
  block.F16(28, 1.0f).F16(30, 1.0f).F32(36, 0.0f).F32(40, 90.0f).F16(48, 0.5f).F16(54, 1.0f);
  block.U16(60, 552).U16(64, static_cast<uint16_t>(-552));
  block.U16(70, 100).U16(74, static_cast<uint16_t>(-50));
  SecondSet(block, secondDrive, secondHall);
  return block;
}

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

TEST(StabiliserBlocks, Revision2LaterVersionsEndStopsAndViscoElasticModel) {
  // First set tau X 1.5, rho X 2.5, tau Y 3.5, rho Y 4.5 at 25 degrees; second set 5.5 to 8.5,
  // frequencies 100 and 200, qualities 0.5 and 0.25 at 30 degrees.
  const std::array<uint32_t, 15> none{};
  const std::array<uint32_t, 15> first{Bits(1.5f), 0,           Bits(2.5f), 0,           0,
                                       0,          Bits(25.0f), Bits(3.5f), 0,           Bits(4.5f),
                                       0,          0,           0,          Bits(25.0f), 1};
  auto both = [](uint32_t count) {
    return std::array<uint32_t, 15>{Bits(1.5f),   Bits(5.5f),  Bits(2.5f),  Bits(6.5f),
                                    Bits(100.0f), Bits(0.5f),  Bits(30.0f), Bits(3.5f),
                                    Bits(7.5f),   Bits(4.5f),  Bits(8.5f),  Bits(200.0f),
                                    Bits(0.25f),  Bits(30.0f), count};
  };
  struct Case {
    uint8_t version;
    size_t length, drive, hall;
    int32_t controller;
    std::array<uint32_t, 15> words;
    uint8_t extFlag;
  } const cases[] = {
      {6, 166, 134, 150, 22, none, 0},     {7, 184, 134, 150, 22, first, 0},
      {8, 196, 146, 162, 22, first, 0},    {9, 220, 146, 162, 24, both(2), 1},
      {10, 220, 146, 162, 24, both(2), 1}, {17, 220, 146, 162, 24, both(2), 1},
      {16, 208, 134, 150, 24, both(3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version});
    cal::Block block = Revision2Stabiliser(c.version, c.length, c.drive, c.hall);
    if (c.version == 7 || c.version == 16) {
      block.F32(166, 1.5f).F32(170, 2.5f).F32(174, 3.5f).F32(178, 4.5f).F16(182, 25.0f);
    } else if (c.version >= 8) {
      block.F32(178, 1.5f).F32(182, 2.5f).F32(186, 3.5f).F32(190, 4.5f).F16(194, 25.0f);
    }
    if (c.version == 16) {
      block.F32(182, 5.5f).F32(186, 6.5f).F32(190, 7.5f).F32(194, 8.5f);
      block.F16(198, 100.0f).F16(202, 0.5f).F16(200, 200.0f).F16(204, 0.25f).F16(206, 30.0f);
    } else if (c.version >= 9) {
      block.F32(194, 5.5f).F32(198, 6.5f).F32(202, 7.5f).F32(206, 8.5f);
      block.F16(210, 100.0f).F16(212, 200.0f).F16(214, 0.5f).F16(216, 0.25f).F16(218, 30.0f);
    }
    std::vector<uint8_t> image = Image(block);
    q6isp::sOisCalData rec{};
    EXPECT_EQ(Parse(image)->GetOISCalData(&rec), 0u);
    EXPECT_EQ(rec.flags, 0x68);
    EXPECT_EQ(rec.controller.get(), c.controller);
    EXPECT_EQ(rec.controllerAlt.get(), c.controller);
    EXPECT_EQ(rec.gainX.get(), 183500);
    EXPECT_EQ(rec.crossX.get(), 32768);
    ExpectStops(rec.endStopLimit, kFirstStops);
    ExpectStops(rec.endStopLimitAlt, kSecondStops);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(rec.plantParamExt[i].get(), c.words[i]) << i;
    EXPECT_EQ(rec.plantParamExtFlag, c.extFlag);
  }
}

// Version 8 on project 54 recomputes the stroke model of the extended variant with four more
// coefficients, each over the coupling of its axis (0.5 for X, 1 for Y), Hall scale 1.
TEST(StabiliserBlocks, Revision2VersionEightStrokeModelOnProject54) {
  cal::Block block(196);
  block.U8(0, 0x80 | 8).F16(6, 1.0f).F16(48, 0.5f).F16(54, 1.0f);
  block.F32(36, 0.0f).F32(40, 90.0f).F32(12, 0.0f).F32(16, 90.0f);
  block.F24(86, 0.0f).F24(89, 1.0f).F24(92, 90.0f).F24(95, 1.0f);
  block.F24(110, 0.0f).F24(113, 1.0f).F24(116, 90.0f).F24(119, 1.0f);
  block.F24(98, 0.5f).F24(101, 0.75f).F24(104, 1.5f).F24(107, 2.5f);
  block.F24(122, 2.0f).F24(125, 4.0f).F24(128, 0.25f).F24(131, 1.0f);
  block.F24(134, 0.5f).F24(137, 0.25f).F24(140, 0.125f).F24(143, 0.0625f);
  std::vector<uint8_t> image = Image(block);
  image[0x40 + 2] = 54;  // Project 54, build 0: the extended variant stands.
  q6isp::sOisCalData rec{};
  EXPECT_EQ(Parse(image)->GetOISCalData(&rec), 0u);
  EXPECT_EQ(rec.flags & 0x03, 0x03);
  EXPECT_EQ(rec.controller.get(), 23);
  EXPECT_EQ(rec.strokeLinX[0].get(), 384.0f);
  EXPECT_EQ(rec.strokeLinX[1].get(), 640.0f);
  EXPECT_EQ(rec.strokeLinY[0].get(), 128.0f);
  EXPECT_EQ(rec.strokeLinY[1].get(), 192.0f);
  EXPECT_EQ(rec.strokeQuadX[0].get(), 128.0f);   // 0.25 * 256 / 0.5.
  EXPECT_EQ(rec.strokeExtra[0].get(), 128.0f);   // 0.5 * 256 / 1.
  EXPECT_EQ(rec.strokeQuadX[1].get(), 512.0f);   // 1 * 256 / 0.5.
  EXPECT_EQ(rec.strokeExtra[1].get(), 64.0f);    // 0.25 * 256 / 1.
  EXPECT_EQ(rec.strokeExtra[2].get(), 64.0f);    // 0.125 * 256 / 0.5.
  EXPECT_EQ(rec.strokeQuadY[0].get(), 512.0f);   // 2 * 256 / 1.
  EXPECT_EQ(rec.strokeExtra[3].get(), 32.0f);    // 0.0625 * 256 / 0.5.
  EXPECT_EQ(rec.strokeQuadY[1].get(), 1024.0f);  // 4 * 256 / 1.
}

TEST(StabiliserBlocks, UnsupportedProjectsLogUnderTheirVersionsClass) {
  nvm_test::LogCapture log;
  std::vector<uint8_t> image = Revision1Image(Revision1Stabiliser(5), 45);
  auto parser = Parse(image);
  parser->DbgLevelSet(10);
  q6isp::sOisCalData rec{};
  (void)parser->GetOISCalData(&rec);
  const std::string text = log.Take();
  EXPECT_NE(text.find("ERR: CNVMParserTilvarCalV4, "), std::string::npos) << text;
  EXPECT_NE(text.find("ERR: CNVMParserTilvarCalV5, "), std::string::npos) << text;
  EXPECT_NE(text.find(": Unsupport project 0x2d"), std::string::npos) << text;
  EXPECT_EQ(rec.flags & 0x40, 0);
}

TEST(StabiliserBlocks, VersionSixteenDumpsBothViscoElasticSets) {
  cal::Block block = Revision2Stabiliser(16, 208, 134, 150);
  block.F32(166, 1.5f).F32(182, 5.5f).F32(194, 8.5f).F16(206, 30.0f);
  std::vector<uint8_t> image = Image(block);
  nvm_test::LogCapture log;
  auto parser = Parse(image);
  (void)log.Take();
  (void)parser->Info();
  const std::string text = log.Take();
  EXPECT_NE(text.find("  tlr_ViscoElastic_tau_x = 1.500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  tlr_ViscoElastic_tau_x2 = 5.500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  tlr_ViscoElastic_rho_y2 = 8.500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  tlr_ViscoElastic_temp  = 30.0\n"), std::string::npos) << text;
}

}  // namespace
