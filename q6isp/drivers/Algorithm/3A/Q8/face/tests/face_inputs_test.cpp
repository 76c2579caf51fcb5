// The exposure engine's face inputs: targets from the lux, the brightness limit, the detector's
// faces, the setters, what face metering answers, and the global motion in 8.8.
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"

namespace {
using q6isp::sCAEFDExposureBlock;
using q6isp::sCAEFDExposureParameters;

class Engine : public CAEAFE {
 public:
  Engine() : CAEAFE("AEDev00", nullptr) {}
  using CAEAFE::activeConfiguration;
  using CAEAFE::ComputeMotion;
  using CAEAFE::DestroyFaceExposureBlock;
  using CAEAFE::FaceCount;
  using CAEAFE::fdaeResults;
  using CAEAFE::fdaeWeightMultiplier;
  using CAEAFE::luxMean;
  using CAEAFE::MeterByMode;
  using CAEAFE::motionOutputs;
  using CAEAFE::motionRecords;
  using CAEAFE::motionStride;
  using CAEAFE::preflashActive;
  using CAEAFE::prevTileBrightness;
  using CAEAFE::spatialFDAEWeights;
  using CAEAFE::tileBrightness;
  using CAEAFE::tileWeights;
  sCAEFDExposureBlock& block() { return *q6isp::FaceExposureBlockOf(fdaeState); }
  uint32_t Meter(uint32_t caller, uint32_t* out) {
    bool flag = false;
    return fdAE(false, tileBrightness, tileWeights, spatialFDAEWeights, nullptr, 0, out, caller,
                &flag);
  }
};

struct FaceInputs : ::testing::Test {
  Engine engine;
  void SetUp() override {
    for (auto& row : engine.tileBrightness) {
      for (auto& tile : row) tile = 100;
    }
  }
  sCAEFDExposureParameters Parameters() {
    sCAEFDExposureParameters p{};
    engine.GetFDMeteringParams(&p);
    return p;
  }
};

TEST_F(FaceInputs, TheBlockStartsWithTheDefaultTuning) {
  const sCAEFDExposureParameters p = Parameters();
  EXPECT_EQ(p.sceneTarget, 184);
  EXPECT_EQ(p.lowKeySlope, 614);
  EXPECT_EQ(p.faceTarget, 225);
  EXPECT_EQ(p.highPercentile, 972);
  EXPECT_TRUE(engine.block().resetFlag);
}

// With the default tuning (15, 30, 60 lux; 92, 140, 184): 45 lux gives 140 + 44 x (15 x 256 /
// 30) / 256 = 162, 10 lux 92, 80 lux 184; the face target is T + 3/4 T, at most 225, and 225 from
// 60 lux.
TEST_F(FaceInputs, SceneAndFaceTargetsFollowTheLux) {
  struct Case {
    uint32_t lux;
    int16_t scene, face;
  };
  for (const Case c :
       {Case{10, 92, 161}, Case{15, 92, 161}, Case{20, 107, 187}, Case{30, 140, 225},
        Case{45, 162, 225}, Case{59, 182, 225}, Case{80, 184, 225}, Case{0x10000 + 10, 92, 161}}) {
    engine.luxMean = c.lux;
    uint32_t out = 0;
    (void)engine.Meter(200, &out);
    EXPECT_EQ(Parameters().sceneTarget, c.scene) << c.lux;
    EXPECT_EQ(Parameters().faceTarget, c.face) << c.lux;
  }
}

// The limit base is y1 below 300 lux and y2 from 600, raised by bright tiles of the previous
// frame, and never above 1.2 y2: 30 tiles of 900 or more give min(1.5 x 184, 220.8) = 220.
TEST_F(FaceInputs, BrightTilesRaiseTheBrightnessLimit) {
  struct Case {
    uint32_t lux;
    uint32_t brightTiles;  ///< Of 1000.
    uint32_t limit;
  };
  for (const Case c : {Case{100, 0, 140}, Case{450, 0, 162}, Case{800, 0, 184}, Case{800, 8, 211},
                       Case{800, 30, 220}, Case{100, 30, 210}}) {
    for (auto& row : engine.prevTileBrightness) {
      for (auto& tile : row) tile = 0;
    }
    for (uint32_t i = 0; i < c.brightTiles; ++i) engine.prevTileBrightness[i / 16][i % 16] = 1000;
    engine.luxMean = c.lux;
    uint32_t out = 0;
    (void)engine.Meter(200, &out);
    EXPECT_EQ(engine.block().nonFiltered.sceneTarget, c.limit) << c.lux << " " << c.brightTiles;
  }
}

TEST_F(FaceInputs, FaceDataKeepsTenFacesAndAPreflashKeepsItsRichestFrame) {
  q6isp::sCIspFDProcDescr descriptor{};
  std::vector<q6isp::sCIspFDProcFaceDescr> faces(12);
  for (uint32_t i = 0; i < faces.size(); ++i) faces[i].rect = {10 * i, 20, 30, 40};
  descriptor.faceCount = 12;
  descriptor.width = 1536;
  descriptor.height = 1088;
  engine.SetFaceData(&descriptor, faces.data(), nullptr);
  EXPECT_EQ(engine.FaceCount(), 12u);
  EXPECT_EQ(engine.block().faces[9].x, 90u);
  EXPECT_EQ(engine.block().descriptorWidth, 1536u);

  engine.preflashActive = 1;
  descriptor.faceCount = 3;
  engine.SetFaceData(&descriptor, faces.data(), nullptr);
  EXPECT_EQ(engine.FaceCount(), 3u);
  descriptor.faceCount = 2;
  faces[0].rect.x = 777;
  engine.SetFaceData(&descriptor, faces.data(), nullptr);  // fewer faces: ignored
  EXPECT_EQ(engine.FaceCount(), 3u);
  EXPECT_EQ(engine.block().faces[0].x, 0u);
  descriptor.faceCount = 0;
  engine.preflashActive = 0;
  engine.SetFaceData(&descriptor, faces.data(), nullptr);  // no faces: only the descriptor
  EXPECT_EQ(engine.FaceCount(), 0u);
  EXPECT_EQ(engine.block().faces[0].x, 0u);
}

TEST_F(FaceInputs, TheSettersStoreWhatTheyAreGiven) {
  sCAEFDExposureParameters p = Parameters();
  p.darkTrim = 33;
  p.maxFaceWeight = -5;
  engine.SetFDMeteringParams(&p);
  EXPECT_EQ(Parameters().darkTrim, 33);
  EXPECT_EQ(Parameters().maxFaceWeight, -5);
  engine.SetFdaeWeightMultiplier(24);
  EXPECT_FLOAT_EQ(engine.fdaeWeightMultiplier, 1.5f);
  bool on = true;
  engine.StageDetectEnableSet(false);
  engine.StageDetectEnableGet(&on);
  EXPECT_FALSE(on);
  engine.StageDetectEnableSet(true);
  engine.StageDetectEnableGet(&on);
  EXPECT_TRUE(on);
}

// Outside a flash sequence face metering keeps the caller's brightness and meters the blended
// AE average; during one it answers the unfiltered AE target and writes the unfiltered AE
// average; in configuration 1 the answer never exceeds the caller's.
TEST_F(FaceInputs, DuringAFlashSequenceFaceMeteringAnswersTheUnfilteredResult) {
  engine.luxMean = 400;
  uint32_t out = 7;
  EXPECT_EQ(engine.Meter(200, &out), 200u);
  EXPECT_EQ(out, 100u);  // a uniform scene of 100 without faces
  engine.preflashActive = 1;
  const uint32_t target = engine.Meter(50, &out);
  EXPECT_EQ(out, engine.fdaeResults[0]);
  EXPECT_EQ(target, engine.fdaeResults[1]);
  EXPECT_EQ(out, engine.block().nonFiltered.aeAverage);
  EXPECT_EQ(out, 100u);  // a uniform scene of 100
  EXPECT_GT(target, 50u);
  engine.activeConfiguration = 1;
  EXPECT_EQ(engine.Meter(50, &out), 50u);
}

// Face-weighted metering follows the scene from frame to frame, as the other modes do.
TEST_F(FaceInputs, FaceWeightedMeteringFollowsTheScene) {
  engine.luxMean = 400;
  engine.SetMeteringMode(3);
  for (const uint32_t brightness : {100u, 150u, 60u}) {
    for (auto& row : engine.tileBrightness) {
      for (auto& tile : row) tile = brightness;
    }
    EXPECT_EQ(engine.MeterByMode(), brightness);
  }
  // Without the face-exposure block the weighted tiles are metered.
  engine.DestroyFaceExposureBlock();
  for (auto& row : engine.tileBrightness) {
    for (auto& tile : row) tile = 120;
  }
  EXPECT_EQ(engine.MeterByMode(), 120u);
}

TEST_F(FaceInputs, GlobalMotionIsStoredIn8Point8) {
  std::vector<uint16_t> records(24 * 32 * 4);
  engine.motionRecords = records.data();
  engine.motionStride = 4;
  engine.ComputeMotion();  // the first estimate: no motion
  EXPECT_EQ(engine.motionOutputs[0], 0);
  EXPECT_EQ(engine.motionOutputs[1], 0);
  engine.motionRecords = nullptr;
  engine.motionOutputs[0] = 5;
  engine.ComputeMotion();  // no records: nothing changes
  EXPECT_EQ(engine.motionOutputs[0], 5);
}

}  // namespace
