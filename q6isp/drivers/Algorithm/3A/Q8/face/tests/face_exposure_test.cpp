// Face-driven exposure on small scenes worked by hand: the trimmed scene average, the histogram
// key's scene target, the blend with a tracked face, the face status over a face's life, and the
// guards of the steps that divide.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/Algorithm/3A/Q8/face/tests/face_test_services.h"

namespace {
using q6isp::kFDExposureParametersDefault;

struct FaceExposure : ::testing::Test {
  uint32_t tiles[16][32] = {};
  uint32_t weights[16][32] = {};
  uint16_t coverage[16][16] = {};
  uint32_t histogram[256] = {};
  q6isp::sCAEFDExposureState state{};
  q6isp::sCAEFDExposureParameters parameters = kFDExposureParametersDefault;
  q6isp::sFDAEExposureDebugParams debug{};
  q6isp::sNonFilterParameters nonFiltered{};
  q6isp::sBodyDebug body{};
  q6isp::sCAEFDDeepShadowOutput shadow{};
  bool reset = true;
  _sROIInfoNode node{};
  bool withNode = false;
  sFDAEFrame frame{};
  sFDAEResult result{};

  void SetUp() override {
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        tiles[r][c] = 100;
        weights[r][c] = 64;  // 256 tiles: a total weight of 16,384
        coverage[r][c] = 256;
      }
    }
    histogram[100] = 1000;
    getDervoTrackerForChannel(0)->reset();
    face_test::ServeNode(nullptr);
    frame = {.tileBrightness = tiles,
             .tileWeights = weights,
             .coverage = coverage,
             .histogram = histogram,
             .eit = 700'000,
             .windowX = 0,
             .windowY = 0,
             .windowWidth = face_test::kWindowWidth,
             .windowHeight = face_test::kWindowHeight,
             .firstFrame = true,
             .callerSceneTarget = 184,
             .bdaeEnabled = 0,
             .sceneLux = 400,
             .channel = 0,
             .scaleH = 65536,
             .scaleV = 65536};
  }
  void Call() {
    frame.node = withNode ? &node : nullptr;
    frame.previousKey = static_cast<int>(debug.smoothedKey);
    const sFDAEStore store{.state = &state,
                           .parameters = &parameters,
                           .debug = &debug,
                           .deepShadow = &shadow,
                           .nonFiltered = &nonFiltered,
                           .bodyDebug = &body,
                           .resetFlag = &reset};
    computeExposureParameters(frame, store, result);
    frame.firstFrame = false;
  }
  /// A frontal face over tiles rows and columns 4-7 (16 tiles), `brightness` bright.
  void FaceOnTiles(uint32_t brightness) {
    for (int r = 4; r < 8; ++r) {
      for (int c = 4; c < 8; ++c) tiles[r][c] = brightness;
    }
    withNode = true;
    node.faceCount = 1;
    node.faces[0].identifier = 11;
    node.faces[0].face = {0.25f, 0.25f, 0.25f, 0.25f};
    node.faces[0].frontal = 1;
  }
};

// Sorted by brightness with equal weights, the darkest 4 tiles fall under the dark trim
// (16 x 20 = 320 of the weight) and the brightest 13 over the bright limit 16,384 - 16 x 51.
TEST_F(FaceExposure, TheSceneAverageLeavesOutTheTrimmedTiles) {
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) tiles[r][c] = 16 * r + c;
  }
  Call();
  EXPECT_EQ(debug.darkTrimmed, 4u);
  EXPECT_EQ(debug.brightTrimmed, 13u);
  EXPECT_EQ(nonFiltered.sceneAverage, 123u);  // the mean of 4 ... 242
  EXPECT_EQ(result.aeAverage, 123u);
  EXPECT_EQ(result.ltmFaceAdjustRatio, 1.0f);
}

// All of the histogram in one bin: percentiles, mean and powered mean coincide, the key is 1.0
// and the scene target is the default; an empty histogram gives the lowest key, 0.5, and
// ((512 - 1024) x 614 + 2^20) x 184 >> 20 = 128.
TEST_F(FaceExposure, TheSceneTargetFollowsTheHistogramKey) {
  Call();
  EXPECT_EQ(debug.lowBin, 100u);
  EXPECT_EQ(debug.centerBin, 100u);
  EXPECT_EQ(debug.highBin, 100u);
  EXPECT_EQ(debug.sceneTarget, 184u);
  EXPECT_EQ(result.aeTarget, 184u);

  for (const uint32_t* empty :
       {static_cast<const uint32_t*>(nullptr), static_cast<const uint32_t*>(histogram)}) {
    histogram[100] = 0;
    frame.histogram = empty;
    debug = {};
    Call();
    EXPECT_EQ(debug.sceneTarget, 128u);
    EXPECT_EQ(result.aeTarget, 128u);
    EXPECT_EQ(debug.smoothedKey, 0u);
  }
}

// On the cube-root scale new bin 235 spans old bins 198.027 to 200.565: 1 + 95 whole, plus
// 0.565 x 8 = 4.52 truncated with that sum to 100, minus 0.027 x 1 gives 99, one short of the
// threshold trunc(200,104 x 0.0005) = 100. Bins 40-50 alone (old bin 1) give mean and powered
// mean 45, key 1.0 and the default scene target; counting bin 235 would lower it.
TEST_F(FaceExposure, TheCubeRootBinsTruncateTheLastBinsShareWithTheWholeOnes) {
  histogram[100] = 0;
  histogram[1] = 200'000;
  histogram[198] = 1;
  histogram[199] = 95;
  histogram[200] = 8;
  frame.sceneLux = 1000;  // powered mean with the exponent 1/4
  Call();
  EXPECT_EQ(debug.lowBin, 1u);
  EXPECT_EQ(debug.highBin, 1u);
  EXPECT_EQ(debug.sceneTarget, 184u);
}

// Scene 101 (236 tiles of 100 and 3 of 200 left after trimming), face 200 over 16 tiles. The
// tracker's prediction of a new face starts at 0.0703 tiles: weight 8 x sqrti(17) = 32, so AE
// average (992 x 101 + 32 x 200 + 512) >> 10 = 104 and AE target (992 x 184 + 32 x 225 + 512)
// >> 10 = 185. The unfiltered weight takes the whole face: 4 x sqrti(16 x 256) = 256, average
// (768 x 101 + 256 x 200) >> 10 = 125, target (184 x 768 + 225 x 256) >> 10 = 194.
TEST_F(FaceExposure, ATrackedFaceIsBlendedInByItsArea) {
  FaceOnTiles(200);
  Call();
  EXPECT_EQ(nonFiltered.sceneAverage, 101u);
  EXPECT_EQ(body.trackerFaceAverage, 200u);
  EXPECT_EQ(body.faceWeight, 32u);
  EXPECT_EQ(state.faceSceneWeight, 32);
  EXPECT_EQ(state.status, q6isp::FD_STATUS_APPEARED);
  EXPECT_EQ(result.aeAverage, 104u);
  EXPECT_EQ(result.aeTarget, 185u);
  EXPECT_EQ(nonFiltered.faceWeight, 256u);
  EXPECT_EQ(nonFiltered.faceAverage, 200u);
  EXPECT_EQ(nonFiltered.aeAverage, 125u);
  EXPECT_EQ(nonFiltered.aeTarget, 194u);
  EXPECT_GT(result.ltmFaceAdjustRatio, 0.0f);
  EXPECT_LE(result.ltmFaceAdjustRatio, 4.0f);
  EXPECT_FALSE(reset);
}

// Faces appear (1), stay (2), get lost (4), fade (5) while the weight decays, and the state
// returns to 0; the faded face average follows the exposure change.
TEST_F(FaceExposure, TheFaceStatusFollowsAFaceThroughItsLife) {
  FaceOnTiles(200);
  std::string statuses;
  for (int i = 0; i < 5; ++i) {
    Call();
    statuses += std::to_string(state.status);
  }
  node.faceCount = 0;
  for (int i = 0; i < 120 && statuses.back() != '0'; ++i) {
    const uint16_t before = state.status;
    const uint16_t last = state.lastFaceAverage;
    if (before == q6isp::FD_STATUS_LOST) frame.eit *= 2;  // the fading face follows the exposure
    Call();
    statuses += std::to_string(state.status);
    if (before == q6isp::FD_STATUS_LOST && state.status == q6isp::FD_STATUS_FADING) {
      EXPECT_EQ(body.faceAverageAfterStatus, 2u * last);
    }
  }
  ASSERT_EQ(statuses.back(), '0');
  const size_t lost = statuses.find('4');
  ASSERT_NE(lost, std::string::npos);
  EXPECT_EQ(statuses.substr(0, 5), "12222");
  EXPECT_EQ(statuses.find_first_not_of('2', 1), lost);
  EXPECT_EQ(statuses.find_first_not_of('5', lost + 1), statuses.size() - 1);
  EXPECT_EQ(state.faceSceneWeight, 0);
  EXPECT_EQ(state.lastFaceAverage, 0);
}

TEST_F(FaceExposure, AResetRestartsTheStateAndIsClearedByTheCall) {
  state.status = q6isp::FD_STATUS_STABLE;
  state.faceSceneWeight = 500;
  state.frameID = 77;
  state.lastEIT = 350'000;
  reset = true;
  frame.firstFrame = false;
  Call();
  EXPECT_FALSE(reset);
  EXPECT_EQ(state.status, q6isp::FD_STATUS_INIT);
  EXPECT_EQ(state.frameID, 0);
  EXPECT_EQ(state.faceSceneWeight, 0);  // the new weight, unfiltered
  EXPECT_EQ(state.lastEIT, 700'000u);
  Call();
  EXPECT_EQ(state.frameID, 1);
}

// A channel without a tracker is a channel without detections.
TEST_F(FaceExposure, AChannelWithoutATrackerMetersTheSceneOnly) {
  FaceOnTiles(200);
  node.frameNumber = 42;
  for (const uint8_t channel : {3, 5}) {
    frame.channel = channel;
    Call();
    EXPECT_EQ(body.faceWeight, 0u) << int{channel};
    EXPECT_EQ(body.nodeFrameNumber, 0u) << int{channel};  // as without a node
    EXPECT_EQ(state.status, q6isp::FD_STATUS_INIT) << int{channel};
    EXPECT_EQ(result.aeAverage, nonFiltered.sceneAverage) << int{channel};
  }
}

// A bright face raises the blend, which still never exceeds the cap.
TEST_F(FaceExposure, TheBlendNeverExceedsTheCap) {
  parameters.maxFaceWeight = 300;
  FaceOnTiles(600);
  for (int i = 0; i < 40; ++i) {
    Call();
    EXPECT_LE(body.blend, 300u);
    EXPECT_LE(state.faceSceneWeight, 300);
    EXPECT_LE(result.ltmFaceAdjustRatio, 4.0f);
  }
  EXPECT_EQ(body.blend, 300u);
}

// A dark face (40) in a bright scene (192 after trimming), once the tracker predicts its whole 16
// tiles (weight 512): expected face average (512 x 40 + 512 x 192) >> 10 = 116, target 204, and
// 204 x 40 < 116 x 80. With k = 80 / 40: wMin = (184 - 384) x 1024 / (184 - 384 - 225 + 80) = 593,
// w1 = (512 + 2 x 593) / 3 = 566 under the limit (184 - 400) x 1024 / (-216 - 225 + 83) = 617.
TEST_F(FaceExposure, TheDarkFaceStepRunsOnlyWhenEnabled) {
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) tiles[r][c] = 200;
  }
  FaceOnTiles(40);
  for (const uint8_t enabled : {0, 1}) {
    getDervoTrackerForChannel(0)->reset();
    reset = true;
    frame.firstFrame = true;
    frame.bdaeEnabled = enabled;
    for (int i = 0; i < 20; ++i) Call();
    EXPECT_EQ(nonFiltered.sceneAverage, 192u);
    EXPECT_EQ(body.faceWeight, 512u);
    if (enabled == 0) {
      EXPECT_EQ(body.cappedWeight, 512u);
      EXPECT_EQ(body.entering[0], 0u);
      EXPECT_EQ(body.boostedWeight, 0u);
    } else {
      EXPECT_EQ(body.entering[0], 512u);
      EXPECT_EQ(body.entering[1], 40u);
      EXPECT_EQ(body.entering[2], 204u);
      EXPECT_EQ(body.boostedWeight, 593u);
      EXPECT_EQ(body.darkWeightLimit, 617u);
      EXPECT_EQ(body.limited[0], 566u);
      EXPECT_EQ(body.cappedWeight, 566u);
    }
  }
}

// A face weight above 0 with a face average of 0 would divide 80 and 240 by it: the step is
// skipped.
TEST_F(FaceExposure, AFaceOfZeroBrightnessSkipsTheDarkAndBrightStep) {
  FaceOnTiles(0);
  frame.bdaeEnabled = 1;
  Call();
  EXPECT_EQ(body.trackerFaceAverage, 0u);
  EXPECT_GT(body.faceWeight, 0u);
  EXPECT_EQ(body.entering[0], 0u);
  EXPECT_EQ(result.ltmFaceAdjustRatio, 1.0f);
}

// More than 16 faces or 10 objects in a node are refused and treated as none.
TEST_F(FaceExposure, AnOversizedNodeIsTreatedAsEmpty) {
  FaceOnTiles(200);
  node.faceCount = 17;
  node.objectCount = 11;
  Call();
  EXPECT_EQ(body.faceWeight, 0u);
  EXPECT_EQ(state.status, q6isp::FD_STATUS_INIT);
}

}  // namespace

namespace {
// A statistics window of zero width maps every rectangle to infinities, which measure as nothing
// rather than indexing outside the grid.
TEST_F(FaceExposure, AZeroStatisticsWindowMeasuresNoFace) {
  FaceOnTiles(200);
  frame.windowWidth = 0;
  frame.windowHeight = 0;
  Call();
  EXPECT_EQ(body.faceWeight, 0u);
  EXPECT_EQ(nonFiltered.faceWeight, 0u);
  EXPECT_EQ(result.aeAverage, nonFiltered.sceneAverage);
}
}  // namespace
