// The multi-camera distortion driver's routing: which pair and lens each camera's record and
// sizes reach, records kept until their pair is declared, the placeholder before any pair, and
// the texts of what it refuses.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/drivers/Distortion/tests/dist_records.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"

namespace {

using dist_test::LensA;

/// A record told apart by its focal length: efl = 4 + camera / 10 mm.
q6isp::sDistortionCalData CameraRecord(uint32_t camera) {
  auto r = LensA();
  // The camera index becomes the tenths digit: Wide, Tele, Swide and Depth give 4.0, 4.1, 4.2 and
  // 4.3. None equals the 4.5 that LensA sets, so a record that lost its mark would show.
  r.layout.a.efl = 4.0 + camera / 10.0;
  return r;
}

/// The efl of a lens as the pair driver holds it, 0 without its record.
double EflOf(CDistDrv* pair, uint32_t lens) {
  sDistStatic s{};
  // A missing pair and a refused read both give 0, so a test that must tell them apart asserts the
  // pair pointer itself.
  if (pair == nullptr || pair->GetDistortionStatic(lens, &s) != 0) return 0;
  return s.calibration.layout.a.efl;
}

class DistMulti : public ::testing::Test {
 protected:
  DistMulti() { multi.DbgLevelSet(20); }

  // Declared before the driver, so it is constructed first and destroyed after it.
  nvm_test::LogCapture log;
  CDistMultiDrv multi{"DistMulti", nullptr};
};

// Records are sent before any pair is declared, and the pairs are then added in the order 1, 0, so
// each has to pick up what was stored earlier. The later records take the other path, straight
// into pairs that already exist.
TEST_F(DistMulti, RecordsWaitForTheirPairAndReachEachLensOfTheCamera) {
  ASSERT_NE(multi.Pair(0), nullptr);
  EXPECT_STREQ(multi.Pair(0)->NameGet(), "FakePair");
  for (uint32_t camera : {kDistCamWide, kDistCamDepth}) {
    const auto r = CameraRecord(camera);
    EXPECT_EQ(multi.SetCalibrationData(camera, &r, nullptr), 0);
  }
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(0), 1), 4.0) << "the placeholder is pair 0 until one is added";
  // Drops the text gathered so far, so the search below sees only what adding pair 1 logs.
  log.Take();
  multi.AddLensPair(1);
  EXPECT_EQ(multi.Pair(0), nullptr) << "the placeholder goes with the first pair";
  ASSERT_NE(multi.Pair(1), nullptr);
  EXPECT_STREQ(multi.Pair(1)->NameGet(), "DistMultiWideSWide");
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(1), 0), 4.0) << "Wide is pair 1's source";
  EXPECT_NE(log.Take().find("DistMulti: AddLensPair: WideSWide lens Swide type 1 missing dist cal"),
            std::string::npos);
  // Pair 0 is now a declared pair under its own name, no longer the placeholder that answered to
  // the same index at the start.
  multi.AddLensPair(0);
  EXPECT_STREQ(multi.Pair(0)->NameGet(), "DistMultiTeleWide");
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(0), 1), 4.0) << "and pair 0's destination";
  // No Tele record has been sent yet, so the source lens of pair 0 has nothing to read.
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(0), 0), 0.0);

  // Each of these cameras lies in one pair: Tele is lens 0 of pair 0 and Swide is lens 1 of pair
  // 1. Both pairs exist by now, so the record must arrive without another AddLensPair.
  const auto tele = CameraRecord(kDistCamTele), swide = CameraRecord(kDistCamSwide);
  EXPECT_EQ(multi.SetCalibrationData(kDistCamTele, &tele, nullptr), 0);
  EXPECT_EQ(multi.SetCalibrationData(kDistCamSwide, &swide, nullptr), 0);
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(0), 0), 4.1);
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(1), 1), 4.2);
  // Depth lies in no pair: its record stays in its slot.
  EXPECT_DOUBLE_EQ(multi.CameraCalibration(kDistCamDepth)->layout.a.efl, 4.3);
}

TEST_F(DistMulti, SizesAndCentresGoToEveryPairHoldingTheCamera) {
  multi.AddLensPair(0);
  multi.AddLensPair(1);
  // Wide is lens 1 of pair 0 and lens 0 of pair 1, so this single call has to reach two pair
  // drivers; the reads below check one dimension in each.
  EXPECT_EQ(multi.SetSensorSize(kDistCamWide, 4032, 3024), 0);
  sDistortionParams p{};
  ASSERT_EQ(multi.GetDistortionParams(0, 1, &p), 0);
  EXPECT_EQ(p.version, sDistortion::kVersion);
  EXPECT_EQ(p.sensorWidth, 4032u);
  ASSERT_EQ(multi.GetDistortionParams(1, 0, &p), 0);
  EXPECT_EQ(p.sensorHeight, 3024u);
  // The structure still holds 4032 from the previous read, so a width of 0 shows that this read
  // overwrote it.
  ASSERT_EQ(multi.GetDistortionParams(1, 1, &p), 0);
  EXPECT_EQ(p.sensorWidth, 0u) << "Swide was not given one";
  // Tele is in pair 0 only, and one pair holding the camera is enough for success.
  EXPECT_EQ(multi.SetImageSize(kDistCamTele, 640, 480), 0);

  log.Take();
  // Depth is a valid camera index but belongs to neither pair, so the call returns 1 and logs the
  // lens by name.
  EXPECT_EQ(multi.SetSensorSize(kDistCamDepth, 640, 480), 1);
  EXPECT_NE(log.Take().find("DistMulti: SetSensorSize: Lens Depth not in a pair"),
            std::string::npos);
  const sCenterCorrection shift{1, 1};
  EXPECT_EQ(multi.CenterXYAdjust(kDistCamDepth, &shift, nullptr), 1);
  EXPECT_NE(log.Take().find("DistMulti: CenterXYAdjust: Failed, lens Depth not in a pair"),
            std::string::npos);
  EXPECT_EQ(multi.SetSensorSize(7, 1, 1), 1) << "a camera out of range is refused";
}

TEST_F(DistMulti, ACameraWithoutCorrectionLeavesTheOtherLensOfItsPairAlone) {
  multi.AddLensPair(0);
  // 1 µm pixels, centres on the sensors': 4000 × 3000 puts them at (2000, 1500). Gravity at the
  // calibration's posture gives no sag.
  const _sVector3d sideways{-1, 0, 0};
  for (uint32_t camera : {kDistCamTele, kDistCamWide}) {
    const auto r = CameraRecord(camera);
    ASSERT_EQ(multi.SetCalibrationData(camera, &r, nullptr), 0);
    ASSERT_EQ(multi.SetSensorSize(camera, 4000, 3000), 0);
  }
  // The offsets differ in size and sign between axes and between lenses, so a swap of either would
  // change the expected centres. With 1 µm pixels they add one for one: Tele goes to 2000 + 10 =
  // 2010 and 1500 - 5 = 1495.
  const sCenterCorrection tele{10, -5}, wide{-4, 6};
  ASSERT_EQ(multi.CenterXYAdjust(kDistCamTele, &tele, &sideways), 0);
  ASSERT_EQ(multi.CenterXYAdjust(kDistCamWide, &wide, &sideways), 0);
  // A null shift withdraws Wide's correction and still succeeds. Were the offset kept, the sum
  // that moves Tele would put Wide at (1996, 1506) instead of (2000, 1500).
  ASSERT_EQ(multi.CenterXYAdjust(kDistCamWide, nullptr, &sideways), 0);
  sDistortionParams p{};
  ASSERT_EQ(multi.GetDistortionParams(0, 0, &p), 0);
  EXPECT_FLOAT_EQ(p.adjOpticalCenterX, 2010.0f) << "Tele keeps its stabiliser offset";
  EXPECT_FLOAT_EQ(p.adjOpticalCenterY, 1495.0f);
  EXPECT_FLOAT_EQ(p.adjDistortionCenterX, 2010.0f);
  ASSERT_EQ(multi.GetDistortionParams(0, 1, &p), 0);
  EXPECT_FLOAT_EQ(p.adjOpticalCenterX, 2000.0f) << "Wide's own offset is gone";
  EXPECT_FLOAT_EQ(p.adjOpticalCenterY, 1500.0f);
}

TEST_F(DistMulti, PairAndLensLookups) {
  // Channel numbers are not camera indices: channel 4 maps to Swide, whose index is 2. The gaps at
  // 2, 3 and 6 must give kNone.
  struct Case {
    unsigned long channel;
    uint32_t camera;
  } channels[] = {{0, kDistCamWide},         {1, kDistCamTele},  {2, CDistMultiDrv::kNone},
                  {3, CDistMultiDrv::kNone}, {4, kDistCamSwide}, {5, kDistCamDepth},
                  {6, CDistMultiDrv::kNone}};
  for (const Case& c : channels) {
    EXPECT_EQ(CDistMultiDrv::ChannelToDistCamIdx(c.channel), c.camera) << c.channel;
  }
  // Only pair 1 is declared, which is what makes the require flag matter in the table below.
  multi.AddLensPair(1);
  struct Lookup {
    uint32_t camera, lens;
    // When false, the fixed pair layout alone decides, so Wide as lens 1 gives pair 0 although it
    // was not added. When true, the pair must also exist, and the same lookup gives kNone.
    bool require;
    uint32_t pair;
  } lookups[] = {
      {kDistCamWide, 0, true, 1},
      {kDistCamTele, 0, false, 0},
      {kDistCamTele, 0, true, CDistMultiDrv::kNone},
      {kDistCamWide, 1, false, 0},
      {kDistCamWide, 1, true, CDistMultiDrv::kNone},
      {kDistCamSwide, 1, true, 1},
      {kDistCamSwide, 0, false, CDistMultiDrv::kNone},
      {kDistCamDepth, 1, false, CDistMultiDrv::kNone},
  };
  for (const Lookup& l : lookups) {
    EXPECT_EQ(multi.GetFirstPairByCamLensType(l.camera, l.lens, l.require), l.pair)
        << l.camera << " " << l.lens;
  }
  log.Take();
  EXPECT_EQ(multi.GetFirstPairByCamLensType(kDistCamWide, 2, false), CDistMultiDrv::kNone);
  EXPECT_NE(log.Take().find("DistMulti: Invalid distorition lens type 2."), std::string::npos);
}

TEST_F(DistMulti, RefusalsOfThePairedCalls) {
  multi.AddLensPair(1);
  const auto r = CameraRecord(kDistCamTele);
  log.Take();
  // The overload with a leading pair index stores the record under its camera before it refuses
  // the pair, which is why 4.1 can be read back below.
  EXPECT_EQ(multi.SetCalibrationData(0, kDistCamTele, &r, nullptr), 1);
  EXPECT_NE(
      log.Take().find("DistMulti: SetCalibrationData: Pair 0 TeleWide not instantiated Lens Tele"),
      std::string::npos);
  EXPECT_DOUBLE_EQ(multi.CameraCalibration(kDistCamTele)->layout.a.efl, 4.1) << "still stored";
  // Pair 1 exists here, so the refusal comes from Tele not being one of its two lenses.
  EXPECT_EQ(multi.SetCalibrationData(1, kDistCamTele, &r, nullptr), 1);
  EXPECT_NE(log.Take().find("DistMulti: SetCalibrationData: Lens Tele not in pair WideSWide"),
            std::string::npos);
  const auto swide = CameraRecord(kDistCamSwide);
  EXPECT_EQ(multi.SetCalibrationData(1, kDistCamSwide, &swide, nullptr), 0);
  EXPECT_DOUBLE_EQ(EflOf(multi.Pair(1), 1), 4.2);
  EXPECT_EQ(multi.SetCalibrationData(2, kDistCamSwide, &swide, nullptr), 1);
  // Camera 4 is one past Depth, the highest index used here.
  EXPECT_EQ(multi.SetCalibrationData(0, 4, &swide, nullptr), 1);

  sDistortionParams p{};
  // Pair 0 is not declared either, yet the text names the null pointer: that check comes first.
  EXPECT_EQ(multi.GetDistortionParams(0, 0, nullptr), 1);
  EXPECT_NE(log.Take().find("DistMulti: GetDistortionParams: Invalid NULL param. Pair 0 type 0"),
            std::string::npos);
  EXPECT_EQ(multi.GetDistortionParams(2, 1, &p), 1);
  EXPECT_NE(log.Take().find("DistMulti: GetDistortionParams: Pair 2 out of range Type 1"),
            std::string::npos);
  EXPECT_EQ(multi.GetDistortionParams(0, 1, &p), 1);
  EXPECT_NE(
      log.Take().find("DistMulti: GetDistortionParams: Pair 0 TeleWide not instantiated Type 1"),
      std::string::npos);
}

TEST_F(DistMulti, DebugAgentHelpAndPairs) {
  multi.AddLensPair(0);
  log.Take();
  // All zeros prints the multi driver's own help; the last argument is the pair index, as the
  // second expected line says.
  multi.SpecialFn(0, 0, 0, 0);
  std::string text = log.Take();
  EXPECT_NE(text.find("DistMulti: SpecialFn Help [param] [arg1] [arg2] [arg3]\n"),
            std::string::npos);
  EXPECT_NE(
      text.find("    [-] [-] [-] [LENS_PAIR]: call speicalFn for DistDrv at LENS_PAIR enum\n"),
      std::string::npos);
  multi.SpecialFn(0, 1, 0, 0);  // Pair 0's crop de-noise on.
  EXPECT_NE(log.Take().find("bCropWinDeNoise : 1\n"), std::string::npos);
  multi.Info();
  text = log.Take();
  EXPECT_NE(text.find("DistMulti: Lens pair enum 0 TeleWide\n"), std::string::npos);
  // Pair 1 is listed although only pair 0 was added.
  EXPECT_NE(text.find("DistMulti: Lens pair enum 1 WideSWide\n"), std::string::npos);
}

}  // namespace
