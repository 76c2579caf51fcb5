// The back-end block drivers as the ISP model receives them: after each job has set its drivers
// up in a shadow and loaded the sections into bank 1, the registers of bank 1 hold the words
// worked out by hand from the blocks' register layouts.
#include <string>

#include "q6isp/tests/isp_engine_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::HasSubstr;
using testing::Not;

class BackEndDrivers : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank1(uint32_t offset) { return camera.banks().bank(1).Peek32(offset); }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(BackEndDrivers, RawScalePathsAndTheirUnitsReachTheBank) {
  Run(Job::kBackEndUnits);
  EXPECT_EQ(Bank1(0x3CA00), 0x20000u) << "FHS step 1920 x 65536 / 960";
  EXPECT_EQ(Bank1(0x40A00), 0u) << "FHS step for b = 0";
  EXPECT_EQ(Bank1(0x4010), 14u << 16 | 13)
      << "instance 1's second merge size, after its source size";
  EXPECT_EQ(Bank1(0x4008), 12u << 16 | 11) << "instance 1's merge sizes";
  EXPECT_EQ(Bank1(0x4000), 1u) << "one merge control serves both paths";
  EXPECT_EQ(Bank1(0x3C108 + 0xEC), 0x9999u) << "the PDP record's last word";
  EXPECT_EQ(Bank1(0x3C108 + 0x04), 0xFFFF'FFC0u) << "minus a black level of 64, high bits kept";
  EXPECT_EQ(Bank1(0x40464), 0xFFFu) << "DPC parameters q1, q2, q0";
  EXPECT_EQ(Bank1(0x40298 + 96 * 3 + 4 * 23), 0x317u) << "a correction coefficient of plane 3";
  EXPECT_EQ(Bank1(0x445B0 + 4 * 7), 0x30'0100u) << "a gain with its shift, in the WBG block";
}

TEST_F(BackEndDrivers, NoiseVisionAndFusionBlocksReachTheBank) {
  Run(Job::kBackEndNoiseVisionFusion);
  EXPECT_EQ(Bank1(0x50578), 3u) << "NF threshold t0 at a flat noise";
  EXPECT_EQ(Bank1(0x50188), 240u) << "CTF total weight c0";
  EXPECT_EQ(Bank1(0x50024), 0x10900u) << "current data format";
  EXPECT_EQ(Bank1(0x504E8 + 4 * 12), 0x8000'0000u) << "the default kernel's centre";
  EXPECT_EQ(Bank1(0x60080 + 12) & 0xFFFF, 0xFD4Du) << "CSC2 coefficient -691";
  EXPECT_EQ(Bank1(0x60190 + 8), 27u) << "SBS coefficient";
}

}  // namespace
