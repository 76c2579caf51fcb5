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

// Boots the camera image once per test with a job number as boot argument, waits for that job's
// closing log line, then reads hardware bank 1 of the camera model. Run must come first in a test,
// since the registers and tables hold the job's words only once it is over. Bank1 reads registers
// by byte offset, while Table1 reads the entries that went in through table ports. Both show the
// state the job left behind, so a word that a later load overwrites can't be checked here.
class BackEndDrivers : public rig::Scenario {
 protected:
  void Run(Job job) {
    // The argument has to be in place before Boot, because the image picks its job from it.
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    // The words around the number keep job 1 from matching the line of job 11.
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
    // At least one passed check is required, as a log without any checks would also be free of
    // FAIL.
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank1(uint32_t offset) { return camera.banks().bank(1).Peek32(offset); }
  /// What bank 1's table received through its ports; component 0 is the first.
  uint32_t Table1(uint32_t table, uint32_t entry, uint32_t component = 0) {
    // The model takes the component before the entry, the reverse of this helper's parameters.
    return camera.banks().tables(1).Entry(table, component, entry);
  }

  rig::CameraBoard camera{board, "isp_engine"};
  // Bound from camera, so it must stay declared after it: members are initialised in declaration
  // order.
  rig::VrnHost& host = camera.host();
};

TEST_F(BackEndDrivers, RawScalePathsAndTheirUnitsReachTheBank) {
  Run(Job::kBackEndUnits);
  EXPECT_EQ(Bank1(0x3CA00), 0x20000u) << "FHS step 1920 x 65536 / 960";
  // A divisor of 0 has no quotient, so the expected step is 0.
  EXPECT_EQ(Bank1(0x40A00), 0u) << "FHS step for b = 0";
  EXPECT_EQ(Bank1(0x4010), 14u << 16 | 13)
      << "instance 1's second merge size, after its source size";
  EXPECT_EQ(Bank1(0x4008), 12u << 16 | 11) << "instance 1's merge sizes";
  EXPECT_EQ(Bank1(0x4000), 1u) << "one merge control serves both paths";
  EXPECT_EQ(Bank1(0x3C108 + 0xEC), 0x9999u) << "the PDP record's last word";
  EXPECT_EQ(Bank1(0x3C108 + 0x04), 0xFFFF'FFC0u) << "minus a black level of 64, high bits kept";
  EXPECT_EQ(Bank1(0x40464), 0xFFFu) << "DPC parameters q1, q2, q0";
  // A plane takes 96 bytes, or 24 words, so word 23 is the last one of plane 3.
  EXPECT_EQ(Bank1(0x40298 + 96 * 3 + 4 * 23), 0x317u) << "a correction coefficient of plane 3";
  EXPECT_EQ(Bank1(0x445B0 + 4 * 7), 0x30'0100u) << "a gain with its shift, in the WBG block";
  EXPECT_EQ(Table1(38, 1155), 0x1000u + 1155) << "the PDP record's table";
  EXPECT_EQ(Table1(59, 32), 5332u) << "the sixth curve table holds plane 3's curve";
  EXPECT_EQ(Table1(60, 0), 0xFFFFu) << "the seventh curve";
  // The generated raw-processing focus-pixel set-up of the IMX343 at gain 15.
  EXPECT_EQ(Bank1(0x3C000 + 0x74C) & 0xF, 10u) << "the crosstalk lattice control";
  // The division drops the remainder: 67108864 / 528 gives 127100.
  EXPECT_EQ(Bank1(0x3C000 + 0x8F4), (1u << 26) / 528) << "the crosstalk lattice step";
  EXPECT_EQ(Bank1(0x3C000 + 0x758 + 4 * 11) & 0xFFF, 32u) << "kernel 1 (2, 1), class restored";
  // The field is 12 bits wide in two's complement, so -27 reads as 0xFE5.
  EXPECT_EQ(Bank1(0x3C000 + 0x758) & 0xFFF, static_cast<uint32_t>(-27) & 0xFFF) << "(0, 0)";
  EXPECT_EQ(Bank1(0x3C000 + 0x8E8) & 0x3FFF, 2048u) << "the blend at gain 15";
  EXPECT_EQ(Bank1(0x3C000 + 0x908) & 0x3F, 8u) << "the gain-dependent limit";
  // The shift binds tighter than the mask, so this tests bits 12 and 13 together.
  EXPECT_EQ(Bank1(0x3C000 + 0x284) >> 12 & 3, 3u) << "crosstalk and replacement on";
}

TEST_F(BackEndDrivers, NoiseVisionAndFusionBlocksReachTheBank) {
  Run(Job::kBackEndNoiseVisionFusion);
  EXPECT_EQ(Bank1(0x50578), 3u) << "NF threshold t0 at a flat noise";
  EXPECT_EQ(Bank1(0x50188), 240u) << "CTF total weight c0";
  EXPECT_EQ(Bank1(0x50024), 0x10900u) << "current data format";
  EXPECT_EQ(Bank1(0x504E8 + 4 * 12), 0x8000'0000u) << "the default kernel's centre";
  // 65536 - 691 is 0xFD4D; the mask leaves the upper half of the word unchecked.
  EXPECT_EQ(Bank1(0x60080 + 12) & 0xFFFF, 0xFD4Du) << "CSC2 coefficient -691";
  EXPECT_EQ(Bank1(0x60190 + 8), 27u) << "SBS coefficient";
  // At a flat noise of 4.0 and scale 128: m = 2^25 >> 23 = 4 in all three sets, the pair table
  // b[r] + b[2 |c - 4|] + 0.5 with b = 4.0, and 128 at entry 0 of the third table.
  for (uint32_t set = 0; set < 3; ++set) EXPECT_EQ(Table1(86, 32, set), 4u) << set;
  // 4.0 + 4.0 + 0.5 is 8.5, which is stored as 8.
  EXPECT_EQ(Table1(87, 40, 1), 8u) << "the noise-pair table's centre";
  EXPECT_EQ(Table1(88, 0, 2), 128u);
  EXPECT_EQ(Table1(97, 1), 4011u) << "the default vertical filter";
  EXPECT_EQ(Table1(94, 0), 0u) << "the Cb table's first entry";
  EXPECT_EQ(Table1(94, 288), 288u) << "and its last";
  // The expected Cr words are 1000 plus the entry number and the Cb words the entry number alone,
  // so exchanged tables would show.
  EXPECT_EQ(Table1(95, 16), 1016u) << "the Cr table's first row";
  EXPECT_EQ(Table1(95, 288), 1288u) << "and its last entry";
  EXPECT_EQ(Table1(0x67, 7), 0x1F00u) << "0.25 as range data";
  EXPECT_EQ(Table1(0x6B, 0), 32768u) << "the fusion SBS normalisation";
}

TEST_F(BackEndDrivers, RawProcessingAndMultiScaleReachTheBank) {
  Run(Job::kBackEndRawProcessing);
  EXPECT_EQ(Bank1(0x3C000), 1080u << 16 | 1920) << "path 0's frame from IOConfig";
  EXPECT_EQ(Bank1(0x4CB50), 0x8000'8000u) << "the scaler's gray levels";
  // 1000 needs 10 bits and keeps 488 in 9. The mask also covers bits 16 to 28, which must read 0.
  EXPECT_EQ(Bank1(0x44664) & 0x1FFF'01FF, 1000u & 0x1FF) << "cells across, kept to 9 bits";
  // The exact quotient is 1072668082.176, and the fraction is dropped.
  EXPECT_EQ(Bank1(0x44668), 1072668082u) << "999 x 2^32 / 4000";
  EXPECT_EQ(Bank1(0x4413C), 48u << 16 | 48) << "boosted RNF gains";
  EXPECT_EQ(Bank1(0x4CA6C), 0x10000u) << "the last picture size's unit step";
  // Unmasked, unlike the CSC2 check: the upper half must be 0, so the sign does not extend past
  // bit 15.
  EXPECT_EQ(Bank1(0x4C160 + 20), 0xFFAFu) << "coefficient -81";
  // Height 3024 is in the upper half and width 4032 in the lower.
  EXPECT_EQ(Bank1(0x54000), 0x0BD0'0FC0u) << "the multi-scale source frame";
  EXPECT_EQ(Bank1(0x54134 + 16), 0x0C0B33u)
      << "level 4's gain word A of the last frame, binned IMX343";
  // Tables as their ports received them.
  EXPECT_EQ(Table1(0x48, 33 * 13 + 13), 253u) << "the band-pass peak";
  EXPECT_EQ(Table1(0x42, 5), 33u) << "a purple-fringe threshold at a flat noise of 4.0";
  EXPECT_EQ(Table1(0x40, 1), 0xFFFFu) << "the inverse of a scaled radial gain of 0x100";
  // Zero has no reciprocal; 0x1000 is the word expected in its place, not the 0xFFFF of the entry
  // above.
  EXPECT_EQ(Table1(0x40, 0), 0x1000u) << "the inverse of a scaled radial gain of 0";
  EXPECT_EQ(Table1(0x52, 34), 2048u) << "the SBS normalisation's last word";
  EXPECT_EQ(Table1(0x41, 20, 0), 1u) << "the first RNF noise table";
}

}  // namespace
