// The whole-layout parsers against images laid down by the rig's encoder: what each format
// accepts, the values it answers, and how it treats blocks that pass the image's end.
#include <array>
#include <cstring>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/NVMParser/CNVMParserBase.h"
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
  // The first argument is the revision that GetRevision() and the dumps answer, here 2. The flag
  // byte keeps its default, which the dumps print as 0xFE.
  WholeLayoutImage image(2);
  // Several fields are packed, so the parser's answers differ from the bytes laid down: plant byte
  // 0x18 is 3 << 3 and answers 3, actuator byte 0x20 is 1 << 5 and answers 1, and lens byte 0xA0
  // is 5 << 5 and answers 5. The eleven code bytes are read high byte first, as groups of four,
  // three and four.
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
  // Ratios come back multiplied by 8. The four limits come back with 1024 added when the project
  // is 25, and raw for project 26 in the seventh format.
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
  // Multiplying by 7 and keeping the low byte gives 256 different values before the pattern
  // repeats, so a table copied from a slightly wrong offset cannot match. Byte 659, for example,
  // is 4613 mod 256 = 5.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
  image.PlaceColorShading(0x100, 0x87, table);
  return image;
}

// Each test gets a fresh capture, which is in place before the test builds its parsers, so the
// constructors' output is caught too. The tests rely on Take() handing over the text so far and
// starting again empty.
class WholeLayout : public testing::Test {
 protected:
  LogCapture log;
};

TEST_F(WholeLayout, SeventhFormatAnswersTheBringUpModule) {
  WholeLayoutImage image = Project25Image();
  // The parser reads the image in place, as the changed table byte further down shows, so the
  // image must outlive the parser and stay where it is.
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
  // The codes array splits in order: 06 B6 5A E9 here, then 6F 02 2F, then 33 82 61 16.
  EXPECT_EQ(parser.GetBuildInfoPPPYWW(), 0x06B65AE9u);
  EXPECT_EQ(parser.GetBuildInfoDSSSS(), 0x6F022Fu);
  EXPECT_EQ(parser.GetBuildInfoEEEERX(), 0x33826116u);
  EXPECT_EQ(parser.GetRevision(), 2u);

  uint16_t colour[4];
  EXPECT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  // The outputs come in the order A B/G, D50 B/G, A R/G, D50 R/G, which is not the order of the
  // fields in the block. Swapping two pointers at a call site would go unnoticed by the compiler.
  EXPECT_THAT(colour, testing::ElementsAre(0x0150 * 8, 0x01E0 * 8, 0x0260 * 8, 0x01C0 * 8));
  uint16_t lower = 0, upper = 0;
  EXPECT_EQ(parser.GetAFLimits(&lower, &upper), 0u);
  // The block holds 0x90 = 144, so the answer for project 25 is 144 + 1024 = 1168.
  EXPECT_EQ(lower, 0x0090 + 1024);
  EXPECT_EQ(upper, 0x02A0 + 1024);
  EXPECT_EQ(parser.GetAFPeakLimits(&lower, &upper), 0u);
  EXPECT_EQ(lower, 0x0070 + 1024);
  EXPECT_EQ(upper, 0x02C0 + 1024);

  std::array<uint8_t, 660> table{};
  // GetLSC() answers 1 for success and 0 for failure, the reverse of the colour, limit and
  // calibration getters, which answer 0 for success.
  EXPECT_EQ(parser.GetLSC(table.data()), 1u);
  EXPECT_EQ(table[659], static_cast<uint8_t>(659 * 7));
  // The shading table starts 4 bytes into its block. Flipping one bit of table byte 300 turns 52
  // (2100 mod 256) into 53 and leaves the stored CRC as it was.
  image[0x100 + 4 + 300] ^= 1;
  EXPECT_EQ(parser.GetLSC(table.data()), 0u) << "a changed table byte fails the CRC";
  EXPECT_EQ(table[300], static_cast<uint8_t>(300 * 7 ^ 1)) << "and is still copied";

  sCImageSensorModuleInfo info{};
  // The module info takes its values from the same fields as the getters above: config1 is the
  // plant code and config6 the camera build.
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
  // The project is byte 2 of the BuildInfo block. It is changed before the parsers are built, and
  // the block is accepted with only that byte altered.
  image.Put8(0x20 + 2, 26);  // Project 26: limits without the bias, no peak limits.
  CNVMParserV7 seventh("V7", nullptr, image.data());
  CNVMParserV6 sixth("V6", nullptr, image.data());
  uint16_t lower = 0, upper = 0;
  EXPECT_EQ(seventh.GetAFLimits(&lower, &upper), 0u);
  EXPECT_EQ(lower, 0x0090);
  // A result of 1 means there are no peak limits, and the outputs are still written: lower held
  // 0x90 from the call before and becomes 0.
  EXPECT_EQ(seventh.GetAFPeakLimits(&lower, &upper), 1u);
  EXPECT_EQ(lower, 0);
  // The sixth format does not take revision 6 as its own, so the same bytes are answered by the
  // first format, which adds no bias and does not look for project 25.
  EXPECT_EQ(sixth.GetAFPeakLimits(&lower, &upper), 0u) << "the first format's raw peaks";
  EXPECT_EQ(lower, 0x0070);
  EXPECT_EQ(upper, 0x02C0);
}

TEST_F(WholeLayout, ImagesOutsideTheWholeLayoutHaveNoBlocks) {
  // An ordinary image here has flag 254 and type 0. The first pair changes the flag alone, which
  // is enough for the image to be refused; the second changes both bytes.
  for (const auto [flag, type] : {std::pair{253, 0}, std::pair{255, 1}}) {
    WholeLayoutImage image = Project25Image();
    image.Put8(0, static_cast<uint8_t>(flag));
    image.Put8(1, static_cast<uint8_t>(type));
    CNVMParserV7 parser("NVM", nullptr, image.data());
    EXPECT_THAT(log.Take(), HasSubstr("CNVMParserV1:  NVM is old format\n"));
    EXPECT_EQ(parser.GetBuildInfoCameraProject(), 0u);
    // The outputs start as ones so that zeros prove the getter wrote them. It answers 0 even
    // though there is no block, so a caller cannot tell absence from the return value.
    uint16_t colour[4] = {1, 1, 1, 1};
    EXPECT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
    EXPECT_THAT(colour, testing::Each(0));
    std::array<uint8_t, 660> table;
    // The fill shows that a failing GetLSC() clears the whole table instead of leaving the
    // caller's bytes in it.
    table.fill(0xAA);
    EXPECT_EQ(parser.GetLSC(table.data()), 0u);
    EXPECT_THAT(table, testing::Each(0));
  }
}

TEST_F(WholeLayout, ABlockPastTheImageEndIsAbsentWithOneErrorLine) {
  WholeLayoutImage image = Project25Image();
  // The image is 4096 bytes long, so the offset is 3996 = 0xF9C and 100 bytes remain. The table
  // alone needs 660.
  image.Put16(WholeLayoutImage::kColorShading, 4096 - 100);
  CNVMParserV1 parser("NVM", nullptr, image.data());
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("ColorShading block at 0xf9c passes the image's end\n"));
  std::array<uint8_t, 660> table{};
  EXPECT_EQ(parser.GetLSC(table.data()), 0u);
}

TEST_F(WholeLayout, EachFormatTakesABlockPastTheEndAsAbsentWithOneLineForAll) {
  WholeLayoutImage image = Project25Image();
  // 4096 - 20 is 4076 = 0xFEC, the offset named in the expected log line.
  image.Put16(WholeLayoutImage::kColorAFCal, 4096 - 20);
  // The offset is 0xEF0, with 272 bytes left. The same table slot is read as a larger APSCommonCal
  // block by a later format, and that is the name in the expected log line.
  image.Put16(WholeLayoutImage::kAPSCal, 4096 - 0x110);  // Room for the first layout's block only.
  CNVMParserV7 parser("NVM", nullptr, image.data());
  const std::string text = log.Take();
  // Counts the occurrences of a piece of text, resuming one character after each match.
  const auto lines = [&text](const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++count;
    }
    return count;
  };
  // The seventh format is built on the earlier ones, and several of them look up this offset. A
  // count of 1 shows that the error is reported once and not again by each format.
  EXPECT_EQ(lines("ColorAFCal block at 0xfec passes the image's end\n"), 1u);
  EXPECT_EQ(lines("APSCommonCal block at 0xef0 passes the image's end\n"), 1u);
  // The shorter text matches both lines above, so a total of 2 rules out a complaint about some
  // other block.
  EXPECT_EQ(lines("passes the image's end"), 2u);
  uint16_t colour[4] = {1, 1, 1, 1};
  EXPECT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_THAT(colour, testing::Each(0)) << "no format has a ColorAFCal block";
  uint16_t lower = 1, upper = 1;
  EXPECT_EQ(parser.GetAFLimits(&lower, &upper), 0u);
  // BuildInfo is intact and still says project 25, so the bias is added to the zero limit: 0 +
  // 1024.
  EXPECT_EQ(lower, 1024) << "an absent block reads as zeros";
}

TEST_F(WholeLayout, ABuildInfoPastTheEndLeavesTheLaterFormatsTheirOtherBlocks) {
  WholeLayoutImage image(2);
  // The offset is 4086 = 0xFF6, which leaves 10 bytes. With BuildInfo gone the project reads as 0,
  // so whatever depends on the project or build sees zeros.
  image.Put16(WholeLayoutImage::kBuildInfo, 4096 - 10);
  image.PlaceDualHeader(0x300, 4);
  // The first byte of the distortion block is its revision; 6 is the one the seventh format
  // answers as version 0xC305. The focal length lies 6 bytes in, and 5.5 is exact in a float, so
  // it can be compared with EXPECT_EQ.
  image.Put8(0x400, 6);
  image.PutF32(0x400 + 6, 5.5f);
  image.SetDualEntry(WholeLayoutImage::kDualDistortion, 0x400);
  CNVMParserV7 parser("NVM", nullptr, image.data());
  EXPECT_THAT(log.Take(), HasSubstr("BuildInfo block at 0xff6 passes the image's end\n"));
  EXPECT_EQ(parser.GetBuildInfoCameraProject(), 0u);
  q6isp::sDistortionCalData record{};
  ASSERT_EQ(parser.GetDistortionCalData(&record), 0u);
  EXPECT_EQ(record.version, 0xC305u) << "the seventh format's distortion block is still read";
  EXPECT_EQ(record.layout.a.efl, 5.5);
}

TEST_F(WholeLayout, FirstFormatOverrideAndRatioWrap) {
  WholeLayoutImage image(1);
  image.PlaceBuildInfo(0x20, {.revision = 1, .project = 27});
  // 0x2001 x 8 is 0x10008, and the low 16 bits of that are 8.
  image.PlaceColorAFCal(0x80, {.revision = 1, .aRG = 0x2001, .lowerLimit = 5, .upperLimit = 6});
  // The override block has revision 2, so bit 0 is clear and bit 1 is set. The limits are taken
  // from it while the colour is not; had the colour been taken, the A R/G answer would be 0x10 x 8
  // = 128.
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
  // The log prints the limits in hexadecimal: 32 is 50 and 3c is 60.
  EXPECT_THAT(log.Take(), HasSubstr("override af limits   32   3c\n"));
  EXPECT_EQ(parser.GetAFPeakLimits(&lower, &upper), 1u) << "project 27 has none";
}

TEST_F(WholeLayout, DumpsOfAnImageWithoutBlocks) {
  // Revision 3 with flag 0x20. The dump still echoes both bytes, but the block pointers checked
  // below are null and print as (nil), with -1 where there is a revision.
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
  // Passing the dump key as the last argument prints the raw records. The extrinsic record is
  // dumped as 296 bytes even though the line before it says there is no data.
  parser.SpecialFn(0, 0, 0, CNVMParserV1::kDumpKey);
  const std::string dump = log.Take();
  EXPECT_THAT(dump, HasSubstr("No extrinsic calibration data.\n"));
  EXPECT_THAT(dump, HasSubstr("\nunsigned char ExtrinsicCalDataTele[296] = {\n 00, 00,"));
  EXPECT_EQ(parser.SpecialFn(1, 1, 0, 0), 0u);
}

TEST_F(WholeLayout, Build0x40PromotesTheFixedExtrinsicBlockToTheSecondFormat) {
  // This block is found at a fixed place in the image, not through the offset table, so the test
  // writes it with plain Put calls and sets no entry.
  constexpr size_t kFixedExtrinsic = 1116;
  {
    WholeLayoutImage image(1);
    image.PlaceBuildInfo(0x20, {.revision = 1, .build = 0x40});
    image.Put8(kFixedExtrinsic, 1);
    CNVMParserV1 parser("NVM", nullptr, image.data());
    // The constructor itself writes to the image, so the buffer given to a parser must be
    // writable, and a caller who needs the original bytes has to keep a copy.
    EXPECT_EQ(image[kFixedExtrinsic], 2) << "rewritten in the caller's image";
    EXPECT_THAT(log.Take(), HasSubstr("Extrinsic data revision not match V1! 2(0)\n"));
    q6isp::sExtBaseCalData extrinsic{};
    // The order matters: the byte is rewritten from 1 to 2 first, and the first format's revision
    // check then refuses the 2.
    EXPECT_EQ(parser.GetExtBaseCalData(&extrinsic), 1u) << "dropped by the first format";
  }
  // The second format reads the promoted block, and a revision-1 distortion block of a 0x4n build
  // as its own format.
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20, {.revision = 2, .build = 0x40});
  image.PlaceDualHeaderAtFirst(2);
  image.Put8(kFixedExtrinsic, 1);
  image.PutF24(kFixedExtrinsic + 2, -0.375);
  // 0x400 is 1024, so the extrinsic block at 1116 begins 92 bytes inside this distortion block.
  // The test works because the distortion fields it checks, at 1030 and 1421, lie clear of the
  // extrinsic bytes written at 1116 and 1118 to 1120. Take care when adding fields to either
  // block.
  image.Put8(0x400, 1);
  image.PutF32(0x400 + 6, 3.25f);
  image.PutF32(0x400 + 397, 0.125f);  // aps_model_linear_b of format 2; format 1 has it at 413
  image.SetDualEntry(WholeLayoutImage::kDualDistortion, 0x400);
  CNVMParserV2 parser("NVM", nullptr, image.data());
  q6isp::sExtBaseCalData extrinsic{};
  ASSERT_EQ(parser.GetExtBaseCalData(&extrinsic), 0u);
  EXPECT_EQ(extrinsic.version, 0x9020u);
  EXPECT_EQ(extrinsic.layout.p.transX, -0.375);
  q6isp::sDistortionCalData distortion{};
  ASSERT_EQ(parser.GetDistortionCalData(&distortion), 0u);
  // A block of revision 1 normally belongs to the first format; the build 0x40 makes the second
  // format read it with its own layout and answer 0xC304.
  EXPECT_EQ(distortion.version, 0xC304u);
  EXPECT_EQ(distortion.layout.a.efl, 3.25);
  EXPECT_EQ(distortion.layout.a.aps_model_linear_b, 0.125);
}

/// A fourth-format module with ColorAFCal revision 3 at 0x80: every ratio 1000.
WholeLayoutImage CorrectedColourImage(uint8_t project, uint8_t plantByte) {
  WholeLayoutImage image(2);
  // The plant code sits above the low three bits of its byte, so callers pass the code shifted
  // left by 3. Without a correction each ratio answers 1000 x 8 = 8000.
  image.PlaceBuildInfo(
      0x20,
      {.revision = 2, .project = project, .version = 14, .plantByte = plantByte, .build = 48});
  image.PlaceColorAFCal(0x80,
                        {.revision = 3, .aRG = 1000, .aBG = 1000, .d50RG = 1000, .d50BG = 1000});
  return image;
}

TEST_F(WholeLayout, FourthFormatCorrectsTheColourOfOneModule) {
  WholeLayoutImage image = CorrectedColourImage(25, 1 << 3);
  CNVMParserV7 parser("NVM", nullptr, image.data());
  uint16_t colour[4];
  ASSERT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  // Integer part of factor x 8000 + 0.5 in single precision: A B/G, D50 B/G, A R/G, D50 R/G.
  EXPECT_THAT(colour, testing::ElementsAre(7995, 7990, 8134, 8125));
  log.Take();
  parser.Info();
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("    A R/G correctionFactor        1.016800\n"
                              "    A B/G correctionFactor        0.999430\n"
                              "  D50 R/G correctionFactor        1.015600\n"
                              "  D50 B/G correctionFactor        0.998810\n"));

  WholeLayoutImage other = CorrectedColourImage(25, 2 << 3);  // Another plant: no correction.
  CNVMParserV7 uncorrected("NVM", nullptr, other.data());
  ASSERT_EQ(uncorrected.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_THAT(colour, testing::Each(8000));
}

TEST_F(WholeLayout, SixthFormatDualOverrideWithoutTheProjectCondition) {
  // Plant code 0 and project 27 keep the fourth format's correction out of the way, so a plain
  // 8000 means that the override was not used.
  WholeLayoutImage image = CorrectedColourImage(27, 0);
  image.PlaceDualHeader(0x300, 3);
  image.PlaceColorAFCal(0x500,
                        {.revision = 2, .aRG = 0x11, .aBG = 0x22, .d50RG = 0x33, .d50BG = 0x44},
                        WholeLayoutImage::kOverride);
  // The same block is now reachable from the main offset table and from the dual header. The entry
  // is set after the header has been placed.
  image.SetDualEntry(WholeLayoutImage::kDualOverride, 0x500);
  CNVMParserV6 parser("NVM", nullptr, image.data());
  // Both parsers share one image, so the different answers below come from the formats' rules and
  // not from the data.
  CNVMParserV5 fifth("NVM", nullptr, image.data());
  uint16_t colour[4];
  ASSERT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_THAT(colour, testing::ElementsAre(0x22 * 8, 0x44 * 8, 0x11 * 8, 0x33 * 8));
  ASSERT_EQ(fifth.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_THAT(colour, testing::Each(8000)) << "the fifth format's override is for 25 and 26";
  log.Take();
  parser.Info();
  EXPECT_THAT(log.Take(), HasSubstr("    Override Color Cal                      1\n"));
  // Bit 1 clear: the answer falls through to the fourth format, and the flag says so.
  image.Put8(0x500, 1);
  ASSERT_EQ(parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_THAT(colour, testing::Each(8000));
  parser.Info();
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("    Override Color Cal                      0\n"));
  EXPECT_THAT(text, Not(HasSubstr("    Override Color Cal                      1\n")));
}

TEST_F(WholeLayout, DualColourReCalibrationOfTheSecondAndFourthFormats) {
  struct Case {
    uint8_t revision;
    sDualColorReCalData expected;
  };
  // Block: ratios 0x100, 0x200 at 2 and 4, exposure ratio 1.5 at 6; 0x300, 0x400 and 0.75 at 8.
  const Case kCases[] = {
      {2,
       {.mode = 2,
        .d50RG = 0x1800,
        .d50BG = 0x2000,
        .secondRG = 0x800,
        .secondBG = 0x1000,
        .d50AERatio = 0.75f,
        .secondAERatio = 1.5f}},
      {3, {.mode = 1, .d50RG = 0x800, .d50BG = 0x1000, .d50AERatio = 1.5f}},
  };
  for (const Case& c : kCases) {
    WholeLayoutImage image(2);
    image.PlaceBuildInfo(0x20, {.revision = 2});
    image.PlaceDualHeader(0x300, 2);
    image.Put8(0x400, c.revision);
    image.Put16(0x402, 0x100);
    image.Put16(0x404, 0x200);
    image.PutF16(0x406, 1.5);
    image.Put16(0x408, 0x300);
    image.Put16(0x40A, 0x400);
    image.PutF16(0x40C, 0.75);
    image.SetDualEntry(WholeLayoutImage::kDualColorReCal, 0x400);
    CNVMParserV4 parser("NVM", nullptr, image.data());
    sDualColorReCalData record;
    // The fill makes stale bytes visible. For revision 3 the second-source fields must come back
    // as zeros, so the parser has to write them and not merely skip them.
    std::memset(&record, 0xA5, sizeof record);
    ASSERT_EQ(parser.GetDualColorReCalData(&record), 0u);
    // The bytes are compared whole, padding included, so a new field that opens a gap in the
    // record could make this fail. The revision is widened to int so that a failure prints a
    // number and not a character.
    EXPECT_EQ(std::memcmp(&record, &c.expected, sizeof record), 0) << int{c.revision};
  }
}

/// The dump with its addresses replaced, so that it can be compared whole.
std::string WithoutAddresses(const std::string& text) {
  // Only runs of five or more lowercase hex digits are replaced, so short values such as 0xFE or
  // 0x2C stay in the text and are still checked. Null pointers print as (nil) and are left alone
  // too.
  return std::regex_replace(text, std::regex("0x[0-9a-f]{5,}"), "ADDR");
}

TEST_F(WholeLayout, SecondFormatDumpLineByLine) {
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(
      0x20, {.revision = 2, .project = 25, .version = 14, .build = 0x2C, .config = 0x10});
  image.PlaceColorAFCal(0x80, {.revision = 2});
  image.PlaceDualHeader(0x300, 2);
  // A dual camera block of revision 1, reached through the dual header. Its offset, 0380, is what
  // the second format's section prints on its DualHeader line, while the first format's section
  // prints 0300.
  image.Put8(0x380, 1);
  image.SetDualEntry(WholeLayoutImage::kDualCamera, 0x380);
  CNVMParserV2 parser("NVM", nullptr, image.data());
  log.Take();
  parser.Info();
  // Several blocks have offset 0 and still print an address: the pointer is then the start of the
  // image, whose first byte is the flag 0xFE, so the revision shows as 254. Where the revision is
  // only the upper bits of its byte the same flag gives 63 (upper six) or 15 (upper four). A
  // different default flag would change these numbers.
  const char* const kExpected =
      "\n"
      "CNVMParserV1\n"
      "  FlagECC                                 0xFE\n"
      "  NVM Type                                0x00\n"
      "  Revision                                0x02\n"
      "  NVM offsets\n"
      "  BuildInfo           0020\n"
      "  ColorAFCal          0080\n"
      "  ColorCalSpec        0000\n"
      "  ColorShading        0000\n"
      "  DefectMap           0000\n"
      "  FPCGainTable        0000\n"
      "  FPCXTalkMap         0000\n"
      "  TilvarCal           0000\n"
      "  APSWideCal          0000\n"
      "  APSTeleCal          0000\n"
      "  DualHeader          0300\n"
      "  Distortion          0000\n"
      "  TilvarReCal         0000\n"
      "\n"
      "  NVM pointer         addresses / Revision\n"
      "  pBuildInfo          ADDR /   2\n"
      "  pColorAFCal         ADDR /   2\n"
      "  pOverrideColorAFCal ADDR\n"
      "  pColorShading       ADDR /  63\n"
      "  pDefectMap          ADDR / 254\n"
      "  pFPCGainTable       ADDR\n"
      "  pFPCXTalkMap        ADDR\n"
      "  pTilvarCal          ADDR / 254\n"
      "  pAPSWideCal         ADDR / 254\n"
      "  pAPSTeleCal         ADDR / 254\n"
      "  pDualCamera         ADDR /   1\n"
      "  pDualHeader         ADDR /   0\n"
      "  pDualColorReCal     (nil) /  -1\n"
      "  pTilvarReCal        ADDR /  15\n"
      "  pDistCal            (nil) /  -1\n"
      "\n"
      "\n"
      "CNVMParserV2\n"
      "  Camera Project                          0x19\n"
      "  Camera Version                          0x0E\n"
      "  Camera Build                            0x2C\n"
      "  Camera Config                           0x10\n"
      "  NVM offsets\n"
      "  BuildInfo           0020\n"
      "  ColorAFCal          0080\n"
      "  OverrideColorAFCal  0000\n"
      "  ColorShading        0000\n"
      "  DefectMap           0000\n"
      "  FPCGainTable        0000\n"
      "  FPCXTalkMap         0000\n"
      "  TilvarCal           0000\n"
      "  APSWideCal          0000\n"
      "  APSTeleCal          0000\n"
      "  DualHeader          0380\n"
      "  Distortion          0000\n"
      "  TilvarReCal         0000\n"
      "\n"
      "  NVM pointer         addresses / Revision\n"
      "  pBuildInfo          ADDR /   2\n"
      "  pColorAFCal         ADDR /   2\n"
      "  pColorShading       ADDR /  63\n"
      "  pDefectMap          ADDR / 254\n"
      "  pFPCGainTable       ADDR\n"
      "  pFPCXTalkMap        ADDR\n"
      "  pTilvarCal          (nil) /  -1\n"
      "  pAPSWideCal         ADDR / 254\n"
      "  pAPSTeleCal         ADDR / 254\n"
      "  pAPSCommonCal       (nil) /  -1\n"
      "  pDualCamera         ADDR /   1\n"
      "  pDualHeader         ADDR /   2\n"
      "  pDualColorReCal     (nil) /  -1\n"
      "  pTilvarReCal        (nil) /  -1\n"
      "  pDistCal            (nil) /  -1\n"
      "\n";
  // The comparison is exact, so a change in spacing, line order or the trailing blank lines of
  // either section fails the test. The second format's Info() prints the first format's section
  // before its own.
  EXPECT_EQ(WithoutAddresses(log.Take()), kExpected);
}

TEST_F(WholeLayout, LaterDumpsNameTheDualHeaderAndTheSeventhItsFPDC) {
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20, {.revision = 2, .project = 25});
  image.PlaceDualHeader(0x300, 4);
  // The coefficients can stay zero because only the block's offset and revision appear in the
  // dump.
  std::array<uint32_t, 14> coefficients{};
  image.PlaceFPDC(0x500, coefficients);
  CNVMParserV7 parser("NVM", nullptr, image.data());
  log.Take();
  parser.Info();
  const std::string text = WithoutAddresses(log.Take());
  const size_t third = text.find("CNVMParserV3\n");
  const size_t seventh = text.find("CNVMParserV7\n");
  // These checks must stop the test: substr() throws if it is given npos as its start.
  ASSERT_NE(third, std::string::npos);
  ASSERT_NE(seventh, std::string::npos);
  // The slice runs from the third format's heading up to the seventh's, so the line may come from
  // any section between them.
  EXPECT_THAT(text.substr(third, seventh - third), HasSubstr("  DualHeader          0300\n"));
  // Cutting the text at the last heading matters for the negative checks below, since earlier
  // sections do print pDualCamera and a TilvarReCal offset.
  const std::string last = text.substr(seventh);
  EXPECT_THAT(last, HasSubstr("  DualHeader          0300\n"
                              "  Distortion          0000\n"
                              "  FPDC                0500\n"));
  EXPECT_THAT(last, HasSubstr("  pAPSTeleCal         ADDR / 254\n"
                              "  pAPSCommonCal       (nil) /  -1\n"
                              "  pDualHeader         ADDR /   4\n"
                              "  pDualColorReCal     (nil) /  -1\n"
                              "  pTilvarReCal        (nil) /  -1\n"
                              "  pDistCalV5          (nil) /  -1\n"
                              "  pFPDC               ADDR /   1\n\n"));
  EXPECT_THAT(last, Not(HasSubstr("pDualCamera")));
  // The newline and two spaces pin the match to the offset line; the pointer line, which starts
  // with pTilvarReCal, is expected above and must not count.
  EXPECT_THAT(last, Not(HasSubstr("\n  TilvarReCal ")));
}

}  // namespace
}  // namespace nvm_test
