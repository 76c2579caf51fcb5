// A block-structured module image of 6,144 bytes, read from the module memory on bus 0 and parsed
// for sensor 0x505: build information, colour and focus limits and the shading table come back as
// the encoder wrote them; a shading block that would run past the image is refused.
#include <gtest/gtest.h>

#include "q6isp/tests/camera_modules/block_queries.h"
#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/dual_module_images.h"
#include "rig/devices/camera/storage/module_eeprom.h"

namespace {

namespace cal = rig::camera::calibration;

using namespace block_test;

class BlockImage : public modules_test::ModuleScenario {
 protected:
  /// Puts `image` in a module memory on bus 0, reads it into the image and probes sensor 0x505.
  uint64_t Probe(const cal::BlockImage& image) {
    eeprom_ = std::make_unique<rig::camera::ModuleEeprom>(board, image.bytes());
    camera.i2c_bus(0).Attach(rig::camera::ModuleEeprom::kAddress, *eeprom_);
    Boot();
    EXPECT_EQ(Step("blkload", 0, rig::camera::ModuleEeprom::kAddress, 6144), 0u);
    return Step("blkprobe", 0x505);
  }
  uint64_t Get(Query query, uint64_t index = 0) { return Step("blkget", query, index); }

  std::unique_ptr<rig::camera::ModuleEeprom> eeprom_;
};

TEST_F(BlockImage, ARevisionTwoImageForSensor505) {
  ASSERT_EQ(Probe(cal::DualModuleImage505()), 1u);
  EXPECT_NE(log().find("IsSupported() sensorID = 0505\n"), std::string::npos);
  EXPECT_EQ(Get(kProject), 54u);
  EXPECT_EQ(Get(kProjectVersion), 3u);
  EXPECT_EQ(Get(kPlant), 5u);
  EXPECT_EQ(Get(kBuild), 0x32u);
  EXPECT_EQ(Get(kConfig), 0x41u);
  // 0x0170, 0x0200, 0x0240 and 0x01A0, each x8, with result 0.
  EXPECT_EQ(Get(kColour),
            uint64_t{2944} << 48 | uint64_t{4096} << 32 | uint64_t{4608} << 16 | 3328);
  EXPECT_EQ(Get(kLimits), uint64_t{1216} << 16 | 1792);
  EXPECT_EQ(Get(kPeaks), uint64_t{1184} << 32 | uint64_t{1824} << 16 | 1552);
  EXPECT_EQ(Get(kShading), 1u);
  EXPECT_EQ(Get(kShadingByte, 0), cal::DualModuleShadingByte(0));
  EXPECT_EQ(Get(kShadingByte, 659), cal::DualModuleShadingByte(659));
  EXPECT_EQ(Get(kDistortion), 1u);
  EXPECT_EQ(Get(kExtrinsic), 1u);
}

TEST_F(BlockImage, AShadingBlockPastTheImageEndIsRefused) {
  // 664 bytes from 0x1700 end at 6,552.
  ASSERT_EQ(Probe(cal::DualModuleImage505(0x1700)), 1u);
  size_t errors = 0;
  for (size_t at = log().find("ERR: "); at != std::string::npos; at = log().find("ERR: ", at + 1)) {
    ++errors;
  }
  EXPECT_EQ(errors, 1u);
  EXPECT_NE(log().find("ClrShade block at 0x1700"), std::string::npos);
  EXPECT_EQ(log().find("ClrShade Revision"), std::string::npos) << "no parser chosen";
  EXPECT_EQ(Get(kShading), 0u);
  EXPECT_EQ(Get(kShadingByte, 0), 0u) << "nothing copied";
  EXPECT_EQ(Get(kProject), 54u);
}

// A first-revision stabiliser block of version 5 from project 35, version 27: with every code of
// its second end-stop set 0, each second stop is the projection 0 held at the stroke of 23,040.
// The measuring board 196 moves the positive stops in by 2,560 and the negative ones by 5,120,
// and says so in flag bit 7.
class Revision1Stabiliser : public modules_test::ModuleScenario,
                            public testing::WithParamInterface<uint32_t> {
 protected:
  Revision1Stabiliser() : ModuleScenario(GetParam()) {}
  uint64_t Probe() {
    namespace h1 = cal::header1;
    cal::BlockImage image(6144, 1);
    cal::Block build(28);
    build.U8(0, 2).U8(2, 35).U8(3, 27).U8(21, 1 << 5);
    cal::Block tilvar(0xA6);
    tilvar.U8(0, 5).U16Be(2, 0x0A0B).F16(6, 1.0f).F16(8, 1.0f).F16(0x0A, 1.0f);
    tilvar.F32(0x0C, 0.0f).F32(0x10, 90.0f).F16(0x1C, 1.0f).F16(0x1E, 1.0f);
    tilvar.F32(0x24, 0.0f).F32(0x28, 90.0f).F16(0x30, 0.5f).F16(0x36, 1.0f);
    image.Place(h1::kBuildInfo, 0x40, build).Place(h1::kTilvarCal, 0x200, tilvar);
    eeprom_ = std::make_unique<rig::camera::ModuleEeprom>(board, image.bytes());
    camera.i2c_bus(0).Attach(rig::camera::ModuleEeprom::kAddress, *eeprom_);
    Boot();
    EXPECT_EQ(Step("blkload", 0, rig::camera::ModuleEeprom::kAddress, 6144), 0u);
    return Step("blkprobe", 0x505);
  }

  std::unique_ptr<rig::camera::ModuleEeprom> eeprom_;
};

TEST_P(Revision1Stabiliser, TheMeasuringBoardMovesTheSecondEndStops) {
  ASSERT_EQ(Probe(), 1u);
  const bool measuring = GetParam() == 196;
  const int32_t stops[4] = {measuring ? 20480 : 23040, measuring ? -17920 : -23040,
                            measuring ? 20480 : 23040, measuring ? -17920 : -23040};
  for (uint64_t k = 0; k < 4; ++k) {
    const uint64_t answer = Step("blkget", kStabiliser, k);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(answer)), stops[k]) << k;
    EXPECT_EQ((answer >> 32 & 0x80) != 0, measuring) << k;
    EXPECT_NE(answer >> 32 & 0x20, 0u) << "second set valid";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, Revision1Stabiliser, testing::Values(174u, 196u));

}  // namespace
