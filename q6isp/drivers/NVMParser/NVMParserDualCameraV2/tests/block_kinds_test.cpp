// The block parsers of each kind, through the directory parser's getters, against encoder images
// of header revisions 1 and 2.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
#include "rig/devices/camera/calibration/block_image.h"

namespace {

namespace cal = rig::camera::calibration;
using testing::HasSubstr;
using testing::Not;
namespace h1 = cal::header1;

// The parser hands out pointers into the vector's storage, so `image` must outlive the result and
// must not grow or be reassigned while the parser is in use. The raw pointer from `IsSupported` is
// owned by the returned unique_ptr.
std::unique_ptr<CNVMParserDualCamera> Parse(std::vector<uint8_t>& image) {
  return std::unique_ptr<CNVMParserDualCamera>(
      CNVMParserDualCamera::IsSupported("WideSensorNVMV2", nullptr, image.data(), 0x403));
}

/// A revision-1 module of project 35, version 27, plant 2, build 'P', configuration 'R': the
/// batch whose colour block calls itself version 1.
class Revision1Module : public testing::Test {
 protected:
  // Builds a two-level image. `Place` writes a block and its directory entry together, `Entry`
  // writes an offset alone, and `At` writes a block alone, for blocks whose offsets are held in
  // the dual header's own words. An offset used with `At` must therefore match the word written
  // for it in `dual`.
  Revision1Module() : encoded_(4096, 1) {
    cal::Block build(28);
    // Byte 4 packs the plant above three other bits: 2 << 3 | 5 is 21, and 21 >> 3 gives plant 2
    // back. The non-zero low bits make a reader that forgets the shift fail.
    build.U8(0, 2).U8(2, 35).U8(3, 27).U8(4, 2 << 3 | 5).U8(5, 80).U8(6, 82);
    build.U32Be(7, 0x01020304).U24Be(11, 0x050607).U32Be(14, 0x08090A0B);
    // Bytes 21 and 22 keep their numbers in the top three bits, so 0x40 >> 5 is actuator 2 and
    // 0x20 >> 5 is lens 1.
    build.U8(18, 0x0C).U8(20, 0x0D).U8(21, 0x40).U8(22, 0x20).U8(23, 9);
    encoded_.Place(h1::kBuildInfo, 0x40, build);

    cal::Block colour(62);
    // Byte 0 is the version, 1 here, which has no parser of its own. The module gets colour data
    // only because its build information makes the directory parser read the block as version 4.
    colour.U8(0, 1).U8(1, '#').U16(2, 0x10).U16(4, 0x20).U16(6, 0x30).U16(8, 0x40);
    colour.U16(10, 0x100).U16(12, 0x200).U16(16, 0x50).U16(18, 0x60);
    // The four half floats at 52, 54, 56 and 58 reach `plantParam` 4, 6, 5 and 7 in that order, so
    // the middle two cross over.
    colour.F16(52, 0.5f).F16(54, 0.25f).F16(56, 2.0f).F16(58, -1.0f);
    encoded_.Place(h1::kColorAFCal, 0x80, colour);

    std::vector<uint8_t> table(660, 0x5A);
    // The shading version sits above the two low bits of the first byte: 0x84 >> 2 is 33, the
    // revision the tests expect.
    encoded_.Place(h1::kColorShading, 0x100, cal::ShadingBlock(0x84, 0, 0, table));
    // These two tables get offsets but no bytes, which is enough because their getters return only
    // a pointer or the offset.
    encoded_.Entry(h1::kFPCGainTable, 0x500).Entry(h1::kFPCXTalkMap, 0x520);

    // The second-level header and its blocks.
    cal::Block dual(16);
    // Each word is the offset of a second-level block from the start of the whole image, not from
    // the dual header at 0x600.
    dual.U8(0, 1).U16(h1::dual::kDualBuildInfo, 0x640).U16(h1::dual::kColorReCal, 0x680);
    dual.U16(h1::dual::kOverrideCal, 0x6C0).U16(h1::dual::kExtrinsic, 0x700);
    encoded_.Place(h1::kDualHeader, 0x600, dual);
    cal::Block dualBuild(26);
    dualBuild.U8(0, 1).U8(25, 1);
    encoded_.At(0x640, dualBuild);
    cal::Block recal(8);
    // The two ratio words are stored at an eighth of the value reported: 0x0800 * 8 is 0x4000 and
    // 0x0400 * 8 is 0x2000. The half float at 6 is reported unscaled.
    recal.U8(0, 3).U16(2, 0x0800).U16(4, 0x0400).F16(6, 1.5f);
    encoded_.At(0x680, recal);
    cal::Block override(10);
    override.U8(0, 0x08).U16(2, 0x10).U16(4, 0x20).U16(6, 0x30).U16(8, 0x40);
    encoded_.At(0x6C0, override);
    cal::Block extrinsic(80);
    // The three bytes are a 24-bit float with its low byte first, 0x3F0000, written out by hand so
    // that one field does not depend on the encoder's `F24`.
    extrinsic.U8(0, 2).U8(2, 0x00).U8(3, 0x00).U8(4, 0x3F);  // transX 1.0.
    extrinsic.F24(20, 400.0f).F24(23, 700.0f).F24(26, 1000.0f).F24(29, 2000.0f);
    extrinsic.F32(50, 4.25f).F16(54, 20.0f).F24(44, 0.5f);
    encoded_.At(0x700, extrinsic);
    // The copy has to be complete before parsing, because the parser refers to the bytes of
    // `image_`, not to those of `encoded_`.
    image_ = encoded_.image();
    parser_ = Parse(image_);
  }

  // Keep `parser_` declared after `image_`: members are destroyed in reverse order, so the parser
  // goes before the bytes it points into.
  cal::BlockImage encoded_;
  std::vector<uint8_t> image_;
  std::unique_ptr<CNVMParserDualCamera> parser_;
};

TEST_F(Revision1Module, BuildInformation) {
  EXPECT_EQ(parser_->GetBuildInfoCameraProject(), 35u);
  EXPECT_EQ(parser_->GetBuildInfoProjectVersion(), 27u);
  EXPECT_EQ(parser_->GetBuildInfoIntegratorPlantCode(), 2u);
  EXPECT_EQ(parser_->GetBuildInfoCameraBuild(), 80u);
  EXPECT_EQ(parser_->GetBuildInfoConfigNumber(), 82u);
  EXPECT_EQ(parser_->GetBuildInfoPPPYWW(), 0x01020304u);
  EXPECT_EQ(parser_->GetBuildInfoDSSSS(), 0x050607u);
  EXPECT_EQ(parser_->GetBuildInfoEEEERX(), 0x08090A0Bu);
  EXPECT_EQ(parser_->GetBuildInfoIRCF(), 0x0Cu);
  EXPECT_EQ(parser_->GetBuildInfoSubstrate(), 0x0Cu) << "the filter's byte";
  EXPECT_EQ(parser_->GetBuildInfoSensor(), 0x0Du);
  EXPECT_EQ(parser_->GetBuildInfoActuator(), 2u);
  EXPECT_EQ(parser_->GetBuildInfoLens(), 1u);
  EXPECT_EQ(parser_->GetBuildInfoDriver(), 9u);
  // The six fields that the whole-layout parser fills too; the driver's record word stays.
  sCImageSensorModuleInfo info{};
  info.recordWord = 0x1234;
  EXPECT_EQ(parser_->UpdateModuleBuildInfo(&info), 0u);
  EXPECT_EQ(info.config1, 2) << "plant";
  EXPECT_EQ(info.actuator.id, 2);
  EXPECT_EQ(info.lens.id, 1);
  EXPECT_EQ(info.irFilter.id, 0x0C);
  EXPECT_EQ(info.focus.id, 9) << "driver";
  EXPECT_EQ(info.config6, 80) << "build";
  EXPECT_EQ(info.recordWord, 0x1234);
}

// The text of %p depends on the platform's library, so the expected line is made with snprintf
// rather than spelt out. `format` must take a pointer and then an int, and a line of 96 characters
// or more would be cut short.
std::string Formatted(const char* format, const void* pointer, int value) {
  char line[96];
  std::snprintf(line, sizeof line, format, pointer, value);
  return line;
}

// The fixture's parser was made before the capture began, so the test makes its own and drops
// whatever its construction logged. Only the output of `Info` is then compared.
TEST_F(Revision1Module, InfoListsTheDirectoryAndEachBlock) {
  nvm_test::LogCapture log;
  auto parser = Parse(image_);
  (void)log.Take();
  (void)parser->Info();
  const std::string text = log.Take();
  // Offsets are matched as four lower-case hex digits, with 0000 for a block the image lacks. The
  // build numbers appear in hex as well: project 35 is 0x23, build 80 is 0x50 and configuration 82
  // is 0x52.
  for (const char* line :
       {"\nCNVMParserDualCamera\n\n", "  NVM offsets\n", "  BuildInfo           0040\n",
        "  ColorShading        0100\n", "  APSWideCal          0000\n  APSTeleCal          0000\n",
        "  DualHeader          0600\n", "  DualBuildInfo       0640\n",
        "  DualOvrdColor       06c0\n", "  Extrinsic           0700\n",
        "  Override            06c0\n", "\n  NVM pointer         addresses / Revision\n",
        "    Camera Project                         0x23\n",
        "    Camera Build                           0x50\n",
        "    Camera Config                          0x52\n",
        "    Dual Camera Config                          0x00\n"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }
  // Each block parser's description opens with an empty line.
  const uint8_t* base = image_.data();
  EXPECT_THAT(text,
              HasSubstr("\n\n" + Formatted("  pBuildInfo          %p / %3d\n", base + 0x40, 2)));
  // The number after the address is the decoded version, here 33 from the byte 0x84, while the
  // override block below shows its first byte 0x08 as 8.
  EXPECT_THAT(text,
              HasSubstr("\n\n" + Formatted("  pColorShading       %p / %3d\n", base + 0x100, 33)));
  EXPECT_THAT(text,
              HasSubstr("\n\n" + Formatted("  pDualBuildInfo      %p / %3d\n", base + 0x640, 1)));
  EXPECT_THAT(text,
              HasSubstr("\n\n" + Formatted("  pOverrideCal         %p / %3d\n", base + 0x6C0, 8)));
  EXPECT_THAT(text, HasSubstr(Formatted("  pDualHeader         %p / %3d\n", base + 0x600, 1)));
}

TEST_F(Revision1Module, SpecialFnPrintsTheExtrinsicRecordAndDumpsItOnlyWithTheGuard) {
  nvm_test::LogCapture log;
  auto parser = Parse(image_);
  (void)log.Take();
  // A first argument of 1 prints nothing, even with the guard in third place. With 0 there the
  // record is printed, and the byte dump is added only when the third argument equals
  // `kDumpGuard`.
  EXPECT_EQ(parser->SpecialFn(1, 0, CNVMParserDualCamera::kDumpGuard, 0), 0u);
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(parser->SpecialFn(0, 0, 1, 0), 0u);
  std::string text = log.Take();
  // The version is printed in hex, so 9020 is the record's 0x9020.
  EXPECT_THAT(text, HasSubstr("Extrinsic calibration data(ver 9020):\n"));
  EXPECT_THAT(text, HasSubstr("         transX = 1.0000000000000000\n"));
  EXPECT_THAT(text, HasSubstr("         disChart2000 = 2000.0000000000000000\n"));
  EXPECT_THAT(text, Not(HasSubstr("ExtrinsicCalData")));
  EXPECT_EQ(parser->SpecialFn(0, 0, CNVMParserDualCamera::kDumpGuard, 0), 0u);
  text = log.Take();
  // Project 35 is a wide camera; 296 bytes are 18 full lines of 16 and one of 8.
  const size_t dump = text.find("\nunsigned char ExtrinsicCalDataWide[296] = {\n");
  // This has to be an ASSERT, because `substr` throws when `dump` is npos.
  ASSERT_NE(dump, std::string::npos);
  const std::string body = text.substr(dump);
  // Apart from the 19 rows, the newlines are the one before the declaration, the one that ends it
  // and the one after the closing brace: 22 in all.
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 1 + 1 + 19 + 1);
  EXPECT_THAT(body, testing::EndsWith(",\n};\n"));
}

TEST_F(Revision1Module, TheOverrideReplacesTheColourRatios) {
  uint16_t colour[4] = {};
  EXPECT_EQ(parser_->GetColorCalOverride(&colour[0], &colour[1], &colour[2], &colour[3]), 1u);
  EXPECT_EQ(parser_->GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  // The block's words are multiplied by 8 and reordered: those at 2, 4, 6 and 8 go to outputs 2,
  // 0, 3 and 1. Thus 0x20 at offset 4 becomes 0x100 in output 0, and 0x40 at offset 8 becomes
  // 0x200 in output 1.
  EXPECT_EQ(colour[0], 0x100);
  EXPECT_EQ(colour[1], 0x200);
  EXPECT_EQ(colour[2], 0x80);
  EXPECT_EQ(colour[3], 0x180);
  // Bit 0 set: the override is not in force and the colour block answers.
  image_[0x6C0] = 0x09;
  // Writing a byte in place does not move the vector's storage, so `parser_` stays valid next to
  // the new parser.
  auto parser = Parse(image_);
  EXPECT_EQ(parser->GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_EQ(colour[0], 0x20 * 8);
  EXPECT_EQ(colour[2], 0x10 * 8);
}

TEST_F(Revision1Module, TheMisnumberedColourBlockIsReadAsVersionFour) {
  // Version 1 has no row; read as version 4 the block gives its limits, raised for project 35.
  uint16_t first = 0, second = 0, third = 9;
  EXPECT_EQ(parser_->GetAFLimits(&first, &second), 0u);
  // The raise for the project is added to the stored word: 0x100 + 1024 is 1280 here, and the peak
  // limit 0x50 becomes 1104.
  EXPECT_EQ(first, 0x100 + 1024);
  EXPECT_EQ(second, 0x200 + 1024);
  EXPECT_EQ(parser_->GetAFPeakLimits(&first, &second, &third), 0u);
  EXPECT_EQ(first, 0x50 + 1024);
  EXPECT_EQ(second, 0x60 + 1024);
  // `third` started at 9, so the 0 shows that the getter writes it although the block supplies no
  // third limit.
  EXPECT_EQ(third, 0);
  // Any other build keeps version 1, which no parser reads.
  image_[0x40 + 6] = 83;
  // The configuration byte, now 83 instead of 82, is part of the condition for reading the block
  // as version 4. The temporary parser lives to the end of the statement, which is enough because
  // the limits are copied into locals.
  EXPECT_EQ(Parse(image_)->GetAFLimits(&first, &second), 1u);
}

// The image has no stabiliser calibration block, yet the getter succeeds and fills these
// parameters from the colour block alone.
TEST_F(Revision1Module, StabiliserPlantParametersFromTheColourBlock) {
  q6isp::sOisCalData ois{};
  EXPECT_EQ(parser_->GetOISCalData(&ois), 0u);
  EXPECT_EQ(ois.plantParam[4].get(), 0.5f);
  EXPECT_EQ(ois.plantParam[6].get(), 0.25f);
  EXPECT_EQ(ois.plantParam[5].get(), 2.0f);
  EXPECT_EQ(ois.plantParam[7].get(), -1.0f);
}

TEST_F(Revision1Module, ShadingWithoutChecksumIsCopiedAndNotClaimedValid) {
  std::array<uint8_t, 660> table{};
  EXPECT_EQ(parser_->GetLSC(table.data(), table.size()), 0u);
  // The destination started as zeros, so 0x5A in the last element shows that the copy reaches all
  // 660 bytes.
  EXPECT_EQ(table[659], 0x5A);
  uint8_t revision = 0;
  EXPECT_EQ(parser_->GetLSCRevision(&revision), 0u);
  EXPECT_EQ(revision, 33);
  // A first byte of 0x08 is version 2, which revision 1 does not know.
  image_[0x100] = 0x08;
  // 0x08 >> 2 is 2. The unknown version makes the getter return 1 instead of giving a revision.
  EXPECT_EQ(Parse(image_)->GetLSCRevision(&revision), 1u);
}

TEST_F(Revision1Module, FocusPixelTablesArePointersIntoTheImage) {
  EXPECT_EQ(parser_->GetFocusPixelGainMap(), image_.data() + 0x500);
  EXPECT_EQ(parser_->GetFocusPixelXtalk(), image_.data() + 0x520);
  // The address getter gives the offset within the image, while the two getters above give that
  // offset added to the image's base.
  EXPECT_EQ(parser_->GetFocusPixelXtalkAddress(), 0x520u);
}

TEST_F(Revision1Module, ColourReCalibration) {
  sDualColorReCalData data{};
  EXPECT_EQ(parser_->GetDualColorReCalData(&data), 0u);
  EXPECT_EQ(data.mode, 1u);
  EXPECT_EQ(data.d50RG, 0x4000);
  EXPECT_EQ(data.d50BG, 0x2000);
  EXPECT_EQ(data.d50AERatio, 1.5f);
  EXPECT_EQ(data.secondRG, 0);
}

TEST_F(Revision1Module, ExtrinsicRecordWithTheBatchFixUp) {
  q6isp::sExtBaseCalData record{};
  // A null record is refused with 1, whereas a filled record is answered with 0.
  EXPECT_EQ(parser_->GetExtBaseCalData(nullptr), 1u);
  EXPECT_EQ(parser_->GetExtBaseCalData(&record), 0u);
  EXPECT_EQ(record.version.get(), 0x9020u);
  EXPECT_EQ(record.layout.p.transX.get(), 1.0);
  EXPECT_EQ(record.layout.p.disChart2000.get(), 2000.0);
  EXPECT_EQ(record.layout.p.wideTempCorrectedEFL.get(), 4.25);
  // The block stores 20.0 in the half float after the focal length, but the record gives 0.0 for
  // this batch. The focal length itself, 4.25, is kept.
  EXPECT_EQ(record.layout.p.wideTempCorrectedTemp.get(), 0.0) << "project 35, version 27";
  q6isp::sDistortionCalData distortion{};
  // The dual header has no distortion offset, so there is no block to read and the getter returns
  // 1.
  EXPECT_EQ(parser_->GetDistortionCalData(&distortion), 1u);
}

TEST(Revision2Blocks, DefectTaggingAndTheSecondColourLayout) {
  cal::BlockImage encoded(4096, 2);
  cal::Block build(39);
  // Revision 2 keeps the project as a 16-bit word at offset 2, where revision 1 has a single byte.
  build.U8(0, 2).U16(2, 40);
  encoded.Place(cal::header2::kBuildInfo, 0x40, build);
  cal::Block colour(66);
  colour.U8(0, 2).U16(14, 0x111).U16(16, 0x222).U16(20, 0x10);
  encoded.Place(cal::header2::kColorAFCal, 0x80, colour);
  cal::Block tagging(46);
  // Each list has 19 slots: 5 to 23 for D50 and 27 to 45 for dark, with the counts at 4 and 26.
  // Marking the first and last slot of each catches a wrong start or length.
  tagging.U8(0, 1).U8(4, 3).U8(5, 0xA1).U8(23, 0xA2).U8(26, 1).U8(27, 0xB1).U8(45, 0xB2);
  encoded.Place(cal::header2::kMultiDPCTagging, 0x200, tagging);
  std::vector<uint8_t> image = encoded.image();
  auto parser = Parse(image);

  // The starting 9s tell an output written as 0 from one left alone. `c` is cleared even though
  // the peak getter returns 1.
  uint16_t a = 9, b = 9, c = 9;
  EXPECT_EQ(parser->GetAFLimits(&a, &b), 0u);
  EXPECT_EQ(a, 0) << "the second layout answers no limits";
  EXPECT_EQ(b, 0);
  EXPECT_EQ(parser->GetAFPeakLimits(&a, &b, &c), 1u) << "project 40 has none";
  EXPECT_EQ(c, 0);

  EXPECT_EQ(parser->GetD50HermitDefectCount(), 3u);
  EXPECT_EQ(parser->GetDarkHermitDefectCount(), 1u);
  std::array<uint8_t, 19> list{};
  EXPECT_EQ(parser->GetD50HermitDefecList(list.data()), 0u);
  EXPECT_EQ(list[0], 0xA1);
  // The whole list is copied whatever the count says: only 3 defects are counted, yet slot 18
  // arrives. A caller's buffer must therefore hold 19 bytes.
  EXPECT_EQ(list[18], 0xA2);
  EXPECT_EQ(parser->GetDarkHermitDefecList(list.data()), 0u);
  EXPECT_EQ(list[0], 0xB1);
  EXPECT_EQ(list[18], 0xB2);
}

TEST(Revision1Blocks, DefectCorrectionChecksum) {
  cal::BlockImage encoded(4096, 1);
  cal::Block fpdc(58);
  fpdc.U8(0, 1);
  for (size_t i = 0; i < 14; ++i) fpdc.F32(2 + 4 * i, static_cast<float>(i) + 0.5f);
  // The checksum goes into byte 1 and covers the 56 bytes from offset 2, which are the 14 floats.
  // It must be computed after they are written.
  fpdc.Crc8(1, 2, 56);
  encoded.Place(h1::kFPDC, 0x300, fpdc);
  std::vector<uint8_t> image = encoded.image();
  uint32_t version = 0, good = 0;
  uCIspFPDCCoeff coefficients{};
  EXPECT_EQ(Parse(image)->GetFPDCCoeffs(&version, &coefficients, &good), 0u);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(good, 1u);
  // The coefficients are carried as the bit patterns of floats. Element 3 of this group is the
  // block's last float, i = 13, so 13 + 0.5.
  EXPECT_EQ(coefficients.named.coeffResErr[3], std::bit_cast<uint32_t>(13.5f));
  image[0x300 + 57] ^= 1;  // The last covered byte.
  // A wrong checksum does not fail the call: the getter still returns 0 and reports the mismatch
  // through `good` alone, so callers have to test both.
  EXPECT_EQ(Parse(image)->GetFPDCCoeffs(&version, &coefficients, &good), 0u);
  EXPECT_EQ(good, 0u);
  image[0x300 + 57] ^= 1;
  image[0x300] = 1;
  EXPECT_EQ(Parse(image)->GetFPDCCoeffs(nullptr, &coefficients, &good), 1u);
  // `good` was 0 after the previous call, so it is written even when the null version pointer
  // makes the call return 1.
  EXPECT_EQ(good, 1u);
}

TEST(CalibrationNumbers, TheEncodersFormsAreTheImagesForms) {
  // Bytes of the format's own examples.
  EXPECT_EQ(cal::Float24Bits(1.0f), 0x3F0000u);
  EXPECT_EQ(cal::Float24Bits(1.5f), 0x3F8000u);
  EXPECT_EQ(cal::Float24Bits(-1.0f), 0xBF0000u);
  EXPECT_EQ(cal::Float16Bits(1.0f), 0x3C00u);
  EXPECT_EQ(cal::Float16Bits(-2.0f), 0xC000u);
  const uint8_t f24[3] = {0x00, 0x80, 0x3F};
  EXPECT_EQ(CNVMParserDualCamera::Float24ToFloat32({f24[0], f24[1], f24[2]}), 1.5f);
  const unsigned char digits[] = "123456789";
  // The length is 9, so the string's terminating zero is not part of the checksum.
  EXPECT_EQ(CNVMParserDualCamera::ComputeCRC8(digits, 9, 0xEA), 0xBC);
}

}  // namespace

namespace {

/// A revision-2 image of project `project` with the extrinsic block `extrinsic` at 0x300.
std::vector<uint8_t> ExtrinsicImage(const cal::Block& extrinsic) {
  cal::BlockImage encoded(4096, 2);
  cal::Block build(39);
  // The three big-endian numbers are the module's serial, 11 bytes in all. A version-7 extrinsic
  // block carries its own copy, which is compared with this one.
  build.U8(0, 1).U16(2, 54).U32Be(8, 0x11223344).U24Be(12, 0x556677).U32Be(15, 0x8899AABB);
  encoded.Place(cal::header2::kBuildInfo, 0x40, build);
  encoded.Place(cal::header2::kExtrinsic, 0x300, extrinsic);
  return encoded.image();
}

/// Pair sets at 12 and 30, as versions 3 and 7 keep them.
cal::Block PairBlock(uint8_t version, uint8_t model, size_t length) {
  // `length` must be at least 62, since the last half float occupies 60 and 61. Version 7 needs
  // 73, for the 11 bytes of serial that follow.
  cal::Block block(length);
  block.U8(0, version).U8(11, model);
  // A pair is six 24-bit floats, three shifts and then three angles, so it takes 18 bytes and the
  // second begins at 12 + 18 = 30. The 10.0 at 21 is the first pair's x angle.
  block.F24(12, 1.0f).F24(15, 2.0f).F24(18, 4.0f).F24(21, 10.0f);
  block.F24(30, -1.0f).F24(33, 0.5f).F24(36, 8.0f);
  block.F24(51, 0.25f).F32(54, 6.5f).F16(58, 30.0f).F16(60, 25.0f);
  return block;
}

TEST(ExtrinsicBlocks, PairsInTheRecordsFrame) {
  std::vector<uint8_t> image = ExtrinsicImage(PairBlock(3, 3, 62));
  q6isp::sExtBaseCalData record{};
  EXPECT_EQ(Parse(image)->GetExtBaseCalData(&record), 0u);
  const auto& m = record.layout.m;
  EXPECT_EQ(record.version.get(), 0x9030u);
  EXPECT_EQ(m.transX[0].get(), 1.0);
  EXPECT_EQ(m.transZ[0].get(), 4.0);
  EXPECT_EQ(m.rotX[0].get(), 10.0) << "model 3 converts nothing";
  EXPECT_EQ(m.transX[1].get(), -1.0);
  EXPECT_EQ(m.pairValid[0], 1);
  EXPECT_EQ(m.pairValid[1], 1);
  EXPECT_EQ(m.modelNumber, 3);
  EXPECT_EQ(m.DEFLdt.get(), 0.25);
  EXPECT_EQ(m.tempCorrectedEFL.get(), 6.5);
  EXPECT_EQ(m.tempCorrectedTemp.get(), 30.0);
  EXPECT_EQ(m.refTemp.get(), 25.0);

  // Model 2 negates x and z of the angles, inverts the rotation and negates z of the shift.
  image[0x300 + 11] = 2;
  // Clearing the record keeps values of the model-3 parse from passing as results of this one. `m`
  // still refers to the same object.
  record = {};
  (void)Parse(image)->GetExtBaseCalData(&record);
  // The only angle is 10 about x: negated it is -10, and inverting that rotation gives 10 again.
  // The result has passed through a rotation calculation, hence the tolerance.
  EXPECT_NEAR(record.layout.m.rotX[0].get(), 10.0, 1e-4);
  EXPECT_EQ(record.layout.m.transZ[0].get(), -4.0);
  EXPECT_EQ(record.layout.m.transX[0].get(), 1.0);
  // The record always gets the converted frame's number, 3, and not the 2 that the block stores.
  EXPECT_EQ(record.layout.m.modelNumber, 3);
}

TEST(ExtrinsicBlocks, ModelOneMirrorsXAndAnUnknownModelConvertsNothing) {
  cal::Block block = PairBlock(3, 1, 62);
  for (size_t at : {21, 24, 27}) block.F24(at, 0.0f);  // Pair 0 without rotation.
  std::vector<uint8_t> image = ExtrinsicImage(block);
  q6isp::sExtBaseCalData record{};
  (void)Parse(image)->GetExtBaseCalData(&record);
  const auto& m = record.layout.m;
  EXPECT_EQ(m.transX[0].get(), -1.0);
  EXPECT_EQ(m.transY[0].get(), 2.0);
  EXPECT_EQ(m.transZ[0].get(), 4.0);
  EXPECT_EQ(std::abs(m.rotX[0].get()), 0.0);
  EXPECT_EQ(std::abs(m.rotY[0].get()), 0.0);
  EXPECT_EQ(std::abs(m.rotZ[0].get()), 0.0);

  image[0x300 + 11] = 5;
  record = {};
  (void)Parse(image)->GetExtBaseCalData(&record);
  EXPECT_EQ(record.layout.m.transX[0].get(), 1.0);
  EXPECT_EQ(record.layout.m.rotX[1].get(), 0.0);
  // Model 5 also ends up as 3, with its numbers passed through unchanged, so a reader of the
  // record cannot tell that the model was unknown.
  EXPECT_EQ(record.layout.m.modelNumber, 3);
}

TEST(ExtrinsicBlocks, TheDebugAgentPrintsHelpAndCalibration) {
  std::vector<uint8_t> image = ExtrinsicImage(PairBlock(3, 3, 62));
  nvm_test::LogCapture log;
  auto directory = Parse(image);
  // `Create` returns a plain pointer that the test deletes at the end. `directory` and `image` are
  // declared earlier and so outlive it. A failed EXPECT does not leave the function, so the delete
  // is still reached.
  auto* extrinsic = static_cast<CNVMParserExtCalBase*>(
      CNVMParserExtCal_H2V3::Create("Ext", directory.get(), image.data() + 0x300));
  (void)log.Take();
  (void)extrinsic->SpecialFn(0, 0, 0, 0);
  std::string text = log.Take();
  EXPECT_NE(text.find(" Help [param] [arg1] [arg2] [arg3]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    [0] [0] [0] [1]: Print calibration data\n"), std::string::npos);
  extrinsic->PrintData();
  text = log.Take();
  EXPECT_NE(text.find("  Distortion model number 3 converted to 3\n"), std::string::npos) << text;
  // In the printed names pair 0 is TELE_WIDE and pair 1 is WIDE_SWIDE.
  EXPECT_NE(text.find("  TELE_WIDE transX 1.000000\n"), std::string::npos);
  EXPECT_NE(text.find("  WIDE_SWIDE transX -1.000000\n"), std::string::npos);
  EXPECT_NE(text.find("  DEFLdt  0.250000\n"), std::string::npos);
  EXPECT_NE(text.find("unsigned char EXTRINSIC_CAL_H2V3"), std::string::npos);
  (void)extrinsic->SpecialFn(1, 0, 0, 1);
  // The last argument asks for the calibration data, but a first argument other than 0 silences
  // the function, as the empty log shows.
  EXPECT_EQ(log.Take(), "");
  delete extrinsic;
}

TEST(ExtrinsicBlocks, TheSerialOfVersionSevenIsCheckedButDoesNotStopTheRecord) {
  cal::Block block = PairBlock(7, 3, 73);
  // Bytes 62 to 72 repeat the serial that `ExtrinsicImage` puts in the build block. The two must
  // be kept equal for the first half of the test to cover a matching serial.
  block.U32Be(62, 0x11223344).U24Be(66, 0x556677).U32Be(69, 0x8899AABB);
  std::vector<uint8_t> image = ExtrinsicImage(block);
  q6isp::sExtBaseCalData record{};
  EXPECT_EQ(Parse(image)->GetExtBaseCalData(&record), 0u);
  EXPECT_EQ(record.layout.m.transX[0].get(), 1.0);
  image[0x300 + 72] ^= 1;  // Another module's serial.
  record = {};
  EXPECT_EQ(Parse(image)->GetExtBaseCalData(&record), 0u);
  EXPECT_EQ(record.layout.m.transX[0].get(), 1.0);
}

TEST(ExtrinsicBlocks, VersionTwoFillsOnlyTheSecondPair) {
  cal::Block block(77);
  // Version 2 keeps its single pair at 30, where the later versions keep their second one, and its
  // reference temperature in the block's last two bytes, 75 and 76.
  block.U8(0, 2).U8(11, 3).F24(30, 3.0f).F16(75, 21.0f);
  std::vector<uint8_t> image = ExtrinsicImage(block);
  q6isp::sExtBaseCalData record{};
  (void)Parse(image)->GetExtBaseCalData(&record);
  EXPECT_EQ(record.layout.m.pairValid[0], 0);
  EXPECT_EQ(record.layout.m.pairValid[1], 1);
  EXPECT_EQ(record.layout.m.transX[1].get(), 3.0);
  EXPECT_EQ(record.layout.m.transX[0].get(), 0.0);
  EXPECT_EQ(record.layout.m.refTemp.get(), 21.0);
}

}  // namespace

namespace {

TEST(DistortionBlocks, LensModelWithTheExtrinsicModelNumber) {
  cal::Block distortion(439);
  distortion.U8(0, 1).F32(11, 4.0f).F24(15, 3.0f).F24(18, 0.25f).F24(21, 0.5f);
  distortion.F24(24, 1.5f).F24(27, -2.0f).F32(30, 0.125f);
  const double raw = 1.0 / 3.0;
  // The first five coefficients are 4-byte floats, so the sixth begins 20 bytes after offset 30,
  // and it is an 8-byte double. One third has no exact float form, so the equality below fails if
  // the value is narrowed on the way.
  std::memcpy(distortion.bytes().data() + 30 + 20, &raw, sizeof raw);  // baseCoef[5], stored raw.
  distortion.U8(206, 2).U8(221, 14).F16(222, 400.0f).F16(234, 35.0f).F32(238, 0.75f);
  // The distortion block does not say which way x runs. The sign of both centres' x comes from the
  // model number in this extrinsic block, so the two blocks are read together.
  cal::Block extrinsic = PairBlock(3, 1, 62);
  cal::BlockImage encoded(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, 54).U8(6, 0x30);
  encoded.Place(cal::header2::kBuildInfo, 0x40, build)
      .Place(cal::header2::kExtrinsic, 0x300, extrinsic)
      .Place(cal::header2::kDistortion, 0x400, distortion);
  std::vector<uint8_t> image = encoded.image();
  auto parser = Parse(image);
  q6isp::sDistortionCalData rec{};
  ASSERT_EQ(parser->GetDistortionCalData(&rec), 0u);
  const auto& l = rec.layout.b;
  EXPECT_EQ(rec.version.get(), 0xC306u);
  EXPECT_EQ(l.efl.get(), 4.0);
  EXPECT_EQ(l.radius.get(), 3.0);
  EXPECT_EQ(l.oc_x.get(), -1.5) << "model 1 flips x";
  EXPECT_EQ(l.dis_oc_x.get(), -0.25);
  EXPECT_EQ(l.oc_y.get(), -2.0);
  EXPECT_EQ(l.baseCoef[0].get(), 0.125);
  EXPECT_EQ(l.baseCoef[5].get(), raw);
  EXPECT_EQ(l.basePolynomialOrder[0], 2);
  EXPECT_EQ(l.dynPolynomialOrder[7], 14);
  EXPECT_EQ(l.focusTable[0].get(), 400.0);
  EXPECT_EQ(rec.calTemperature.get(), 35.0);
  EXPECT_EQ(l.aps_model_linear_m.get(), 0.75);
  EXPECT_EQ(l.pixelSize.get(), 1.0) << "project 54's sensor when the block stores none";
  // The size in nanometres is derived from the micrometre value: 1.0 * 1000.
  EXPECT_EQ(rec.pixelSize_nm.get(), 1000.0);
  EXPECT_EQ(l.pixelScale.get(), 1.0);
  EXPECT_EQ(rec.outputWidth[0].get(), 640);
  EXPECT_EQ(rec.outputHeight4x3[1].get(), 480);
  EXPECT_EQ(rec.outputHeight16x9[1].get(), 360);

  q6isp::sApsCalData aps{};
  (void)parser->GetAPSCalData(&aps, kLensApsCalibrationSourceAuto);
  // The focal length 4.0 is carried as fixed point with 16 fraction bits, 262144.
  EXPECT_EQ(aps.chartMagnification.get(), 4 * 65536);
  // The field holds the bits of the linear model's float, so it must be compared as a bit pattern
  // and not as a number.
  EXPECT_EQ(aps.distCalSerial0.get(), std::bit_cast<uint32_t>(0.75f));
  EXPECT_EQ(aps.chartFocus[0].get(), 400.0f);
}

}  // namespace

namespace {

// Versions 4, 9 and 10 share version 4's bytes; 9 and 10 keep the pixel size at 271 instead of
// 275 and add the pixel scale at 281. A stored 0 falls back to the project's sensor: project 53
// gives 0.9f, and any other keeps what the version-4 step wrote.
struct PixelCase {
  uint8_t version;
  uint16_t project;
  // The half floats stored at those offsets of the block, where 0 stands for no stored value.
  float at271, at275, at281;
  double pixelSize, pixelScale;
};

class LaterDistortionVersions : public testing::TestWithParam<PixelCase> {};

TEST_P(LaterDistortionVersions, TakeTheirPixelSizeAndScale) {
  const PixelCase& c = GetParam();
  cal::Block distortion(288);
  distortion.U8(0, c.version).F32(11, 4.0f).F16(222, 400.0f).F16(234, 30.0f);
  // All three offsets are filled for every version, so a version that reads the wrong one yields a
  // visibly different size or scale.
  distortion.F16(271, c.at271).F16(275, c.at275).F16(281, c.at281);
  cal::BlockImage encoded(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, c.project);
  encoded.Place(cal::header2::kBuildInfo, 0x40, build)
      .Place(cal::header2::kDistortion, 0x400, distortion);
  std::vector<uint8_t> image = encoded.image();
  auto parser = Parse(image);
  q6isp::sDistortionCalData rec{};
  ASSERT_EQ(parser->GetDistortionCalData(&rec), 0u);
  EXPECT_EQ(rec.version.get(), 0xC306u);
  EXPECT_EQ(rec.layout.b.efl.get(), 4.0);
  EXPECT_EQ(rec.calTemperature.get(), 30.0);
  EXPECT_EQ(rec.layout.b.pixelSize.get(), c.pixelSize);
  EXPECT_EQ(rec.pixelSize_nm.get(), c.pixelSize * 1000);
  EXPECT_EQ(rec.layout.b.pixelScale.get(), c.pixelScale);
  if (c.project == 53) {
    for (int slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(rec.outputWidth[slot].get(), 1224) << slot;
      EXPECT_EQ(rec.outputHeight4x3[slot].get(), 936) << slot;
      EXPECT_EQ(rec.outputHeight16x9[slot].get(), 720) << slot;
    }
  }
}

// Expected sizes are doubles widened from floats. The project's 0.9f becomes 0.8999999761581421,
// so writing plain 0.9 would break the exact comparison. In the case {9, 53, 0, 1.25f, 0.5f} the
// version-4 step gives 1.25, then the zero at 271 lets the sensor's 0.9f replace it.
INSTANTIATE_TEST_SUITE_P(
    PixelData, LaterDistortionVersions,
    testing::Values(
        // Version 4: its own byte 275, and the project's scale of 1.0.
        PixelCase{4, 53, 0, 1.25f, 0.5f, 1.25, 1.0}, PixelCase{4, 53, 0, 0, 0, double{0.9f}, 1.0},
        // Version 9: 271 replaces 275; with 271 zero, project 53's sensor replaces it too.
        PixelCase{9, 53, 1.5f, 1.25f, 0.5f, 1.5, 0.5},
        PixelCase{9, 53, 0, 1.25f, 0.5f, 0.8999999761581421, 0.5},
        // Project 45 has no sensor default: the version-4 step's 275 stays.
        PixelCase{9, 45, 0, 1.25f, 2.0f, 1.25, 2.0},
        // Version 10 reads as version 9.
        PixelCase{10, 53, 2.0f, 0, 0.25f, 2.0, 0.25}));

// The first header revision's fifth version (layout A): four block charts, the fourth of which
// (2000 mm) goes to the record's fifth slot; the 1500-mm slot stays empty.
TEST(DistortionBlocks, TheFirstRevisionsFifthVersionFillsFourChartsOfLayoutA) {
  cal::Block distortion(442);
  distortion.U8(0, 5).F16(2, 0.25f).F16(4, 0.5f).F32(6, 4.5f).F24(10, 3.0f);
  distortion.F24(13, 0.125f).F24(16, -0.25f).F24(19, 1.5f).F24(22, -2.0f);
  for (uint32_t c = 0; c < 4; ++c) {
    // Data are grouped by kind and then by chart: 6 bytes a chart for the two centres, 20 for five
    // focal lengths and 10 for five codes. Each value encodes its chart and index, so 203 can only
    // be chart 2, k = 3, and a wrong stride shows at once.
    distortion.F24(185 + 6 * c, 10.0f + c).F24(188 + 6 * c, 20.0f + c);
    for (uint32_t k = 0; k < 5; ++k) distortion.F32(209 + 20 * c + 4 * k, 100.0f * c + k);
    for (uint32_t k = 0; k < 5; ++k) {
      // Codes are stored as 16-bit two's complement: chart 1 with k = 2 is -12, written as 0xFFF4.
      // Reading it as unsigned would give 65524.
      distortion.U16(289 + 10 * c + 2 * k, static_cast<uint16_t>(-(int)(10 * c + k)));
    }
    distortion.F16(345 + 2 * c, 400.0f + c).F16(353 + 2 * c, 500.0f + c);
    distortion.F16(361 + 2 * c, 600.0f + c).F16(369 + 2 * c, 30.0f + c);
    distortion.U16(377 + 4 * c, static_cast<uint16_t>(c)).U16(379 + 4 * c, 7);
  }
  distortion.F32(393, 0.75f).F32(397, -1.5f).F32(401, 2.25f).F16(440, 1.25f);
  namespace h1 = cal::header1;
  cal::BlockImage encoded(4096, 1);
  cal::Block build(28);
  build.U8(0, 2).U8(2, 44).U8(3, 1);
  cal::Block dual(16);
  // In revision 1 the distortion block is reached through the second-level header, so its offset
  // is written here and the block itself is placed with `At`.
  dual.U8(0, 1).U16(h1::dual::kDistortion, 0x700);
  encoded.Place(h1::kBuildInfo, 0x40, build)
      .Place(h1::kDualHeader, 0x600, dual)
      .At(0x700, distortion);
  std::vector<uint8_t> image = encoded.image();
  auto parser = Parse(image);
  q6isp::sDistortionCalData rec{};
  ASSERT_EQ(parser->GetDistortionCalData(&rec), 0u);
  const auto& a = rec.layout.a;
  EXPECT_EQ(rec.version.get(), 0xC305u);
  EXPECT_EQ(a.error_reprojection_mean.get(), 0.25);
  EXPECT_EQ(a.error_reprojection_max.get(), 0.5);
  EXPECT_EQ(a.efl.get(), 4.5);
  EXPECT_EQ(a.radius.get(), 3.0);
  EXPECT_EQ(a.dis_oc_x.get(), 0.125);
  EXPECT_EQ(a.oc_y.get(), -2.0);
  // Indexed by the block's chart number, this gives the record's slot. Slot 3 is left out, so the
  // block's last chart is looked up in slot 4.
  const int slots[4] = {0, 1, 2, 4};
  for (uint32_t c = 0; c < 4; ++c) {
    const q6isp::sDistortionChartC3& chart = a.chart[slots[c]];
    EXPECT_EQ(chart.mag_oc_x.get(), 10.0 + c) << c;
    EXPECT_EQ(chart.mag_oc_y.get(), 20.0 + c) << c;
    EXPECT_EQ(chart.focus1_pfl.get(), 100.0 * c) << c;
    EXPECT_EQ(chart.focus5_pfl.get(), 100.0 * c + 4) << c;
    EXPECT_EQ(chart.focus1DAC.get(), -10.0 * c) << c << ": the signed codes widened";
    EXPECT_EQ(chart.focus5DAC.get(), -(10.0 * c + 4)) << c;
    EXPECT_EQ(chart.zEstimate[0].get(), 400.0 + c) << c;
    EXPECT_EQ(chart.zEstimate[2].get(), 600.0 + c) << c;
    EXPECT_EQ(chart.focus3_sensor_temp.get(), 30.0 + c) << c;
    EXPECT_EQ(chart.chartOffset[0].get(), c) << c;
    EXPECT_EQ(chart.chartOffset[1].get(), 7.0) << c;
  }
  EXPECT_EQ(a.chart[3].mag_oc_x.get(), 0.0);
  EXPECT_EQ(a.chart[3].focus3_sensor_temp.get(), 0.0);
  EXPECT_EQ(a.aps_model_linear_m.get(), 0.75);
  EXPECT_EQ(rec.calTemperature.get(), 32.0) << "the third chart's";
  EXPECT_EQ(rec.pixelSize_nm.get(), 1250.0);

  q6isp::sApsCalData aps{};
  (void)parser->GetAPSCalData(&aps, kLensApsCalibrationSourceAuto);
  EXPECT_EQ(aps.distCalSerial0.get(), std::bit_cast<uint32_t>(0.75f));
  EXPECT_EQ(aps.distCalSerial1.get(), std::bit_cast<uint32_t>(-1.5f));
  // Despite its name, `chartCount` carries the bits of the third model float, 2.25, here and is
  // not a number of charts.
  EXPECT_EQ(aps.chartCount.get(), std::bit_cast<uint32_t>(2.25f));
  EXPECT_EQ(aps.chartMagnification.get(), static_cast<int32_t>(4.5 * 65536));
  // The focus-3 code (k = 2) of charts 0, 1, 2, 2 and 3, and the first estimates likewise.
  const int32_t dacs[5] = {-2, -12, -22, -22, -32};
  // The record has five entries for four charts, so chart 2 appears twice, with code -(10 * 2 + 2)
  // = -22 and estimate 402.
  const float focus[5] = {400, 401, 402, 402, 403};
  for (int k = 0; k < 5; ++k) {
    // Only the low 16 bits of the code are compared, read as signed, so 0xFFF4 matches -12
    // whatever the upper bits hold.
    EXPECT_EQ(static_cast<int16_t>(aps.chartDac[k].get()), dacs[k]) << k;
    EXPECT_EQ(aps.chartFocus[k].get(), focus[k]) << k;
  }
}

}  // namespace
