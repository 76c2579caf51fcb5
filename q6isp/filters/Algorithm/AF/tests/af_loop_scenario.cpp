// The focus filter in the capture loop: frames of a focus scene through the statistics model, the
// capture stand-in applying each lens request to the module's actuator and echoing it once the
// move settled. Judged by the lens model and the scene's in-focus position.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"
#include "rig/devices/camera/scene/af_statistics.h"

namespace {

using namespace std::chrono_literals;

class FocusLoop : public focus_test::LoopScenario {};

TEST_F(FocusLoop, AManualPositionMovesTheLensAndReportsItsRequest) {
  Start(142);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x72B, 0), 0u);
  ASSERT_EQ(rig.Step("manpos", 0, 100, 0), 0u);

  // The first frame in sync drives the move: the lens is requested at 100, the move reported at
  // position (state 2) with its request id.
  ASSERT_NE(Frame() & focus_test::posted::kLensMoved, 0u);
  const q6isp::sAFMetaData& result = rig.exchange().result;
  EXPECT_EQ(result.manualState, 2u);
  EXPECT_EQ(result.position, 100);
  EXPECT_EQ(result.lensRequest, 1);
  EXPECT_EQ(result.requestCount, 1);
  EXPECT_EQ(Section().focusPosition, 100);
  EXPECT_EQ(Section().bestScanPos, 100);
  EXPECT_EQ(result.reportedManualRequestId, 100u);
  EXPECT_EQ(result.cafEnabled, 0);

  // The next frame in sync ends the move.
  Frame();
  EXPECT_EQ(rig.exchange().result.manualState, 0u);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(rig.exchange().result.reportedManualRequestId, 100u);
  EXPECT_NEAR(rig.LensIn(0us), 100.0, 1.0) << "the lens model's logical position";
  EXPECT_EQ(rig.Step("afpropr", 0, 0x701) >> 32, 0u) << "continuous focus off";
}

TEST_F(FocusLoop, AOneShotScanVisitsTheDefaultPositionsAndEndsAtTheSharpestOne) {
  Start(142);
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  std::vector<int> visited;
  int doneFrames = 0;
  uint16_t best = 0;
  for (int i = 0; i < 60; ++i) {
    const uint64_t posted = Frame();
    const q6isp::sAFMetaData& result = rig.exchange().result;
    static_cast<void>(posted);
    if (result.lensRequest != 0 && (visited.empty() || visited.back() != result.position)) {
      visited.push_back(result.position);
    }
    if (result.afDone != 0) doneFrames++;
    if (Section().focusStatus == 0 && !visited.empty()) {
      best = Section().bestScanPos;
      break;
    }
    EXPECT_EQ(Section().focusStatus, visited.empty() ? Section().focusStatus.get() : 1u);
  }
  // The engine's default list, one position an in-sync frame (the lens starts at 0; the decided
  // position is requested again on the frame that stores the reference), then the best one: exp(-(L
  // - 142)^2 / 3200) is largest at 128 among them.
  EXPECT_EQ(visited, (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224, 255, 128}));
  EXPECT_EQ(best, 128);
  EXPECT_EQ(doneFrames, 1);
  EXPECT_NEAR(rig.LensIn(0us), 128.0, 1.0);
}

TEST_F(FocusLoop, TheHostSeesTheWindowsAndTheFocusRegionInThousandthsOfTheImage) {
  // The image's processing window is 4032 x 3024 and maps the statistics input one to one; the
  // statistics are not decimated and every window has the engine's start weight.
  constexpr double kWidth = 4032, kHeight = 3024;
  Start(142);
  Frame();
  const q6isp::wire::sCIspMetaDataSharedAF& section = Section();
  double left = 1e9, top = 1e9, right = 0, bottom = 0;
  for (size_t w = 0; w < rig.windows.size(); ++w) {
    const auto& window = rig.windows[w];
    SCOPED_TRACE(w);
    EXPECT_EQ(section.normalisedWindow[w][0], std::trunc(window.x * 1000 / kWidth));
    EXPECT_EQ(section.normalisedWindow[w][1], std::trunc(window.y * 1000 / kHeight));
    EXPECT_EQ(section.normalisedWindow[w][2], std::trunc(window.width * 1000 / kWidth));
    EXPECT_EQ(section.normalisedWindow[w][3], std::trunc(window.height * 1000 / kHeight));
    left = std::min<double>(left, window.x);
    top = std::min<double>(top, window.y);
    right = std::max<double>(right, window.x + window.width);
    bottom = std::max<double>(bottom, window.y + window.height);
  }
  // The focus region is the windows' union, rounded to thousandths, in the result and section.
  const double region[4] = {left / kWidth, top / kHeight, (right - left) / kWidth,
                            (bottom - top) / kHeight};
  for (size_t i = 0; i < 4; ++i) {
    const double expected = std::trunc(region[i] * 1000 + 0.5);
    EXPECT_EQ(section.region[0][i], expected) << i;
    EXPECT_EQ(rig.exchange().result.focusRoiNorm[i], expected) << i;
  }
}

TEST_F(FocusLoop, WithFocusHintsOnEveryFrameRunsTheHintAfterTheScan) {
  Start(142);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x741, 1), 0u);
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  for (int i = 0; i < 40; ++i) ASSERT_NE(Frame() & focus_test::posted::kResult, 0u) << i;
  EXPECT_EQ(Section().bestScanPos, 128);
  EXPECT_EQ(rig.Step("afpropr", 0, 0x741) >> 32, 1u);
}

TEST_F(FocusLoop, TheFocusSectionCarriesBitsSixteenToFortySevenOfEachWindowsFirstFourSums) {
  Start(142);
  for (int i = 0; i < 3; ++i) Frame();
  const focus_test::FrameExchange& exchange = rig.exchange();
  const std::span<const std::byte> block(exchange.statistics, exchange.statisticsLength);
  // The statistics model's own records of the frame, found by the model's reading of the header.
  const auto* records = reinterpret_cast<const rig::camera::scene::AFWindowRecord*>(
      block.data() + rig::camera::scene::AFStatisticsModel::RecordsOffset(block));
  bool anyNonZero = false;
  for (size_t w = 0; w < rig::camera::scene::kAFWindows; ++w) {
    for (size_t i = 0; i < 4; ++i) {
      const auto expected = static_cast<uint32_t>(records[w].filterSums[i] >> 16);
      EXPECT_EQ(Section().windowFilterSum[w][i], expected) << "window " << w << " sum " << i;
      anyNonZero = anyNonZero || expected != 0;
    }
  }
  EXPECT_TRUE(anyNonZero) << "the scene gives the windows texture";
}

TEST_F(FocusLoop, WithNewStatisticsTheSearchListStepsByTheSensorsStatisticsRows) {
  Start(142);
  ASSERT_EQ(rig.Step("afstats", 0, 1), 0u);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x741, 1), 0u);
  // Once the hints are on, the filter sets up the first search list.
  for (int i = 0; i < 3; ++i) Frame();
  std::vector<int> list;
  uint64_t count = 0;
  for (uint64_t first = 0; first < 12; first += 6) {
    const uint64_t answer = rig.Step("afsearchpos", 0, first);
    count = answer >> 48;
    for (size_t i = 0; i < 6 && first + i < count; ++i) list.push_back((answer >> (8 * i)) & 0xFF);
  }
  // The board's rows step 32 lens units over a straight transform: 0, 32, ..., 224 (the next, 256,
  // lies above 252), then 255; without the rows the step is 0 and the list 0 and 255 only.
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(list, (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224, 255}));
}

}  // namespace
