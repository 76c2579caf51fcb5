// The block image's directory parser against images from the rig's encoder: which sensors get
// one, what it finds, and how it treats blocks that do not fit the image.
#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
#include "rig/devices/camera/calibration/block_image.h"
#include "rig/devices/camera/calibration/dual_module_images.h"
#include "vrn/os/os.h"

// The parsers run in the test thread.
bool os::InInterrupt() { return false; }

namespace {

namespace cal = rig::camera::calibration;

std::unique_ptr<CNVMParserDualCamera> Parse(std::vector<uint8_t>& image, unsigned sensor = 0x505) {
  return std::unique_ptr<CNVMParserDualCamera>(
      CNVMParserDualCamera::IsSupported("IMX505SensorNVMV2", nullptr, image.data(), sensor));
}

TEST(BlockImageParser, ChoosesBySensor) {
  std::vector<uint8_t> image = cal::DualModuleImage505().image();
  for (unsigned sensor : {0x337u, 0x403u, 0x503u, 0x505u}) {
    EXPECT_NE(Parse(image, sensor), nullptr) << std::hex << sensor;
  }
  // Without the boards that carry them, and for sensors of whole-layout images, none.
  for (unsigned sensor : {0x343u, 0x353u, 0x356u, 0x372u, 0x0u}) {
    EXPECT_EQ(Parse(image, sensor), nullptr) << std::hex << sensor;
  }
  EXPECT_STREQ(Parse(image)->NameGet(), "IMX505NVM");
}

TEST(BlockImageParser, AnswersTheModulesBuildColourFocusAndShading) {
  std::vector<uint8_t> image = cal::DualModuleImage505().image();
  auto parser = Parse(image);
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(parser->GetBuildInfoCameraProject(), 54u);
  EXPECT_EQ(parser->GetBuildInfoProjectVersion(), 3u);
  EXPECT_EQ(parser->GetBuildInfoIntegratorPlantCode(), 5u);
  EXPECT_EQ(parser->GetBuildInfoCameraBuild(), 0x32u);
  EXPECT_EQ(parser->GetBuildInfoConfigNumber(), 0x41u);

  uint16_t colour[4] = {};
  EXPECT_EQ(parser->GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]), 0u);
  EXPECT_EQ(colour[0], 0x0170 * 8);  // A blue-to-green.
  EXPECT_EQ(colour[1], 0x0200 * 8);  // D50 blue-to-green.
  EXPECT_EQ(colour[2], 0x0240 * 8);
  EXPECT_EQ(colour[3], 0x01A0 * 8);
  uint16_t limits[2] = {}, peaks[3] = {};
  EXPECT_EQ(parser->GetAFLimits(&limits[0], &limits[1]), 0u);
  EXPECT_EQ(limits[0], 0x00C0 + 1024);
  EXPECT_EQ(limits[1], 0x0300 + 1024);
  EXPECT_EQ(parser->GetAFPeakLimits(&peaks[0], &peaks[1], &peaks[2]), 0u);
  EXPECT_EQ(peaks[0], 0x00A0 + 1024);
  EXPECT_EQ(peaks[1], 0x0320 + 1024);
  EXPECT_EQ(peaks[2], 0x0210 + 1024);

  std::array<uint8_t, 660> table{};
  EXPECT_EQ(parser->GetLSC(table.data(), table.size()), 1u) << "table and checksum agree";
  for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i], cal::DualModuleShadingByte(i));
  uint8_t revision = 0;
  EXPECT_EQ(parser->GetLSCRevision(&revision), 0u);
  EXPECT_EQ(revision, 1);

  q6isp::sDistortionCalData distortion;
  q6isp::sExtBaseCalData extrinsic;
  EXPECT_EQ(parser->GetDistortionCalData(&distortion), 1u);
  EXPECT_EQ(parser->GetExtBaseCalData(&extrinsic), 1u);
  EXPECT_EQ(parser->GetDualColorReCalData(nullptr), 1u);
  EXPECT_EQ(parser->GetFocusPixelGainMap(), nullptr);
}

TEST(BlockImageParser, AChangedTableByteFailsTheChecksumButIsStillCopied) {
  cal::BlockImage encoded = cal::DualModuleImage505();
  encoded.Byte(0x100 + 4 + 100, static_cast<uint8_t>(~cal::DualModuleShadingByte(100)));
  std::vector<uint8_t> image = encoded.image();
  std::array<uint8_t, 660> table{};
  EXPECT_EQ(Parse(image)->GetLSC(table.data(), table.size()), 0u);
  EXPECT_EQ(table[100], static_cast<uint8_t>(~cal::DualModuleShadingByte(100)));
}

TEST(BlockImageParser, CopiesAShadingTableOnlyIntoABufferThatHoldsIt) {
  std::vector<uint8_t> image = cal::DualModuleImage505().image();
  auto parser = Parse(image);
  std::array<uint8_t, 660> table{};
  table.fill(0xEE);
  EXPECT_EQ(parser->GetLSC(table.data(), 659), 0u);
  EXPECT_EQ(table[0], 0xEE) << "nothing copied";
  EXPECT_EQ(parser->GetLSC(nullptr, 660), 0u);
}

TEST(BlockImageParser, ABlockThatRunsPastTheImageIsAbsent) {
  // 664 bytes of shading at 0x1700 end 408 bytes past the 6,144 of the image.
  std::vector<uint8_t> image = cal::DualModuleImage505(0x1700).image();
  auto parser = Parse(image);
  std::array<uint8_t, 660> table{};
  EXPECT_EQ(parser->GetLSC(table.data(), table.size()), 0u) << "no shading parser, nothing valid";
  uint8_t revision = 0xAA;
  EXPECT_EQ(parser->GetLSCRevision(&revision), 1u);
  EXPECT_EQ(parser->GetBuildInfoCameraProject(), 54u) << "the other blocks stay";

  // The same offsets in a 4,096-byte image of another sensor: every block fits or is refused by
  // that image's size, not by the larger one.
  cal::BlockImage small(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, 44);
  small.Place(cal::header2::kBuildInfo, 4096 - 38, build);  // One byte short.
  std::vector<uint8_t> bytes = small.image();
  EXPECT_EQ(Parse(bytes, 0x503)->GetBuildInfoCameraProject(), 0u);
  small.Place(cal::header2::kBuildInfo, 4096 - 39, build);
  bytes = small.image();
  EXPECT_EQ(Parse(bytes, 0x503)->GetBuildInfoCameraProject(), 44u);
}

TEST(BlockImageParser, SizedShadingTablesMustFitToo) {
  cal::BlockImage encoded(4096, 2);
  std::vector<uint8_t> table(17 * 13 * 4, 0x11);
  encoded.Place(cal::header2::kColorShading, 0x200, cal::ShadingBlock(0x09, 17, 13, table));
  std::vector<uint8_t> image = encoded.image();
  auto parser = Parse(image, 0x503);
  std::vector<uint8_t> out(884);
  EXPECT_EQ(parser->GetLSC(out.data(), out.size()), 1u) << "884 bytes, checksum over 886";
  // Dimensions that would read 255 * 255 * 4 bytes: refused.
  image[0x200 + 2] = 255;
  image[0x200 + 3] = 255;
  EXPECT_EQ(Parse(image, 0x503)->GetLSC(out.data(), out.size()), 0u);
}

TEST(BlockImageParser, AbsentBlocksAnswerTheirAbsence) {
  cal::BlockImage empty(4096, 2);
  std::vector<uint8_t> image = empty.image();
  auto parser = Parse(image, 0x503);
  uint16_t a = 7, b = 7, c = 7, d = 7;
  EXPECT_EQ(parser->GetABSColorCal(&a, &b, &c, &d), 1u);
  EXPECT_EQ(parser->GetColorCalOverride(&a, &b, &c, &d), 0u);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(parser->GetAFPeakLimits(&a, &b, &c), 1u);
  EXPECT_EQ(parser->GetBuildInfoAPS(), 0u);
  EXPECT_EQ(parser->GetD50HermitDefectCount(), 0u);
  uint32_t version = 9, good = 9;
  uCIspFPDCCoeff coefficients;
  coefficients.words[3] = 5;
  EXPECT_EQ(parser->GetFPDCCoeffs(nullptr, &coefficients, &good), 1u);
  EXPECT_EQ(coefficients.words[3], 0u);
  EXPECT_EQ(good, 0u);
  EXPECT_EQ(parser->GetFPDCCoeffs(&version, &coefficients, &good), 0u);
  EXPECT_EQ(version, 0u);
  q6isp::sOisCalData ois{};
  EXPECT_EQ(parser->GetOISCalData(&ois), 0u);
  EXPECT_EQ(parser->GetFocusPixelXtalkAddress(), 0u);
}

TEST(BlockImageParser, RevisionFourFindsParsersByModuleAndGeneration) {
  auto image = [](uint16_t module, uint8_t generation) {
    cal::BlockImage encoded(4096, 4);
    encoded.Entry(cal::header4::kModuleId, module).Byte(cal::header4::kGeneration, generation);
    cal::Block fpdc(58);
    fpdc.U8(0, 1).F32(2, 1.5f).F32(54, -2.0f).Crc8(1, 2, 56);
    encoded.Place(cal::header4::kFPDC, 0x300, fpdc);
    cal::Block build(39);
    build.U8(0, 1).U16(2, 54);
    encoded.Place(cal::header4::kBuildInfo, 0x40, build);
    return encoded.image();
  };
  uint32_t version = 0, good = 0;
  uCIspFPDCCoeff coefficients{};
  for (uint8_t generation : {1, 2}) {
    std::vector<uint8_t> bytes = image(0xFFFF, generation);
    auto parser = Parse(bytes, 0x503);
    EXPECT_EQ(parser->GetFPDCCoeffs(&version, &coefficients, &good), 0u);
    EXPECT_EQ(good, 1u);
    EXPECT_EQ(coefficients.words[0], 0x3FC00000u);
    EXPECT_EQ(coefficients.words[13], 0xC0000000u);
    // Only the generation-2 rows know this build-information version.
    EXPECT_EQ(parser->GetBuildInfoCameraProject(), generation == 2 ? 54u : 0u);
  }
  std::vector<uint8_t> other = image(0x1234, 2);
  auto parser = Parse(other, 0x503);
  EXPECT_EQ(parser->GetBuildInfoCameraProject(), 0u) << "no row answers module 0x1234";
  EXPECT_EQ(parser->GetFPDCCoeffs(&version, &coefficients, &good), 0u);
  EXPECT_EQ(good, 0u);
}

TEST(BlockImageParser, FixUpsRewriteTheCallersHeader) {
  // Revision 2: one module batch keeps its distortion block at 0x0826 without naming it.
  cal::BlockImage rev2(4096, 2);
  cal::Block build(39);
  build.U8(0, 1).U16(2, 40).U8(4, 16).U8(5, 2 << 3).U8(6, 0x41);
  rev2.Place(cal::header2::kBuildInfo, 0x40, build);
  std::vector<uint8_t> image = rev2.image();
  (void)Parse(image, 0x503);
  EXPECT_EQ(image[26], 0x26);
  EXPECT_EQ(image[27], 0x08);

  // Revisions 3 and 4: a sensor-calibration entry of 0x0C10 on that batch moves to 0x0CC0.
  for (auto [revision, entry, buildAt] : {std::tuple{3, size_t{40}, cal::header2::kBuildInfo},
                                          std::tuple{4, size_t{49}, cal::header4::kBuildInfo}}) {
    for (uint16_t stored : {uint16_t{0x0C10}, uint16_t{0x0C11}}) {
      cal::BlockImage encoded(4096, static_cast<uint8_t>(revision));
      if (revision == 4) {
        encoded.Entry(cal::header4::kModuleId, 0xFFFF).Byte(cal::header4::kGeneration, 2);
      }
      cal::Block matching(39);
      matching.U8(0, 1).U16(2, 44).U8(4, 16).U8(5, 11 << 3).U8(6, 48).U8(7, 114);
      encoded.Place(buildAt, 0x40, matching).Entry(entry, stored);
      std::vector<uint8_t> bytes = encoded.image();
      (void)Parse(bytes, 0x503);
      const uint16_t after = static_cast<uint16_t>(bytes[entry] | bytes[entry + 1] << 8);
      EXPECT_EQ(after, stored == 0x0C10 ? 0x0CC0 : 0x0C11) << revision;
    }
  }
}

TEST(BlockImageParser, BlocksOfVersionsWithoutARowAreAbsent) {
  // A common focus-actuator block of version 5, which no revision-2 row reads.
  cal::BlockImage encoded(4096, 2);
  cal::Block aps(400);
  aps.U8(0, 0x05);
  encoded.Place(cal::header2::kAPSCal, 0x400, aps);
  std::vector<uint8_t> image = encoded.image();
  auto parser = Parse(image, 0x503);
  q6isp::sApsCalData record{};
  EXPECT_EQ(parser->GetAPSCalData(&record, kLensApsCalibrationSourceBracket), 1u);
  EXPECT_EQ(parser->GetAPSCalData(&record, static_cast<eLensApsCalibrationSource>(3)), 1u);
}

TEST(BlockImageParser, FocusCalibrationSources) {
  cal::BlockImage empty(4096, 2);
  std::vector<uint8_t> image = empty.image();
  nvm_test::LogCapture log;
  auto parser = Parse(image, 0x503);
  (void)log.Take();
  q6isp::sApsCalData record{};
  // 3 and above are refused before any block is asked.
  EXPECT_EQ(parser->GetAPSCalData(&record, static_cast<eLensApsCalibrationSource>(3)), 1u);
  EXPECT_EQ(log.Take(), "IMX505NVM: GetAPSCalData: Unhandled source: 3\n");
  // A negative source chooses no focus calibration, yet the other blocks are still asked.
  EXPECT_EQ(parser->GetAPSCalData(&record, static_cast<eLensApsCalibrationSource>(-1)), 1u);
  EXPECT_EQ(log.Take(),
            "Some APS data not updated due to distortion calibration data not available.\n");
}

}  // namespace
