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

}  // namespace
