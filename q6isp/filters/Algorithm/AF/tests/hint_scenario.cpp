// The focus hint after a scan on a board of the 0x50 family, for a video capture: the bands it
// records once the lens has settled, its vote while the plane stays in focus, and the new scan it
// asks for once the plane has moved and the windows stay steadily out of their bands. Judged in
// the focus debug section that the host reads, against bands and weights worked from the frames'
// scores as the section records them and from the tuning rows of the board.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"
#include "q6isp/wire/host_metadata_af.h"

namespace {

using Debug = q6isp::wire::sCIspMetaDataSharedCBAFDebug;

constexpr uint32_t kBoard = 0x50;
constexpr uint64_t kVideo = 1;
/// The statistics block names no main window, so all 16 windows take part: the full grid, one
/// vote each.
constexpr uint32_t kTakingPart = 16;
constexpr uint64_t kWeightTotal = 16;
/// The video rows for this board with contrast focus only: the wide bands (ratio and upper
/// multiplier 750 %), 85 % lower fraction, 10 % steadiness, half the weight votes, five frames.
constexpr uint64_t kWideBand = 750;
constexpr uint64_t kLowFraction = 85;
constexpr uint32_t kFramesRequired = 5;

class FocusHintOnVideoBoard : public focus_test::LoopScenario {
 protected:
  FocusHintOnVideoBoard() : LoopScenario(kBoard) {}

  /// The last frame's focus debug section, as the host finds it.
  const Debug& Section45() {
    if (debug_ == 0) debug_ = rig.host.memory().Allocate(sizeof(Debug));
    EXPECT_EQ(rig.Step("hintdbg", debug_, sizeof(Debug)), sizeof(Debug));
    return *base::View<const Debug>(
        std::span<const std::byte>(rig.host.memory().Bytes(debug_, sizeof(Debug))));
  }
  void Plane(double inFocus) {
    rig.focus.Clear();
    rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = inFocus, .contrast = 1, .meanLuma = 128});
  }
  /// Runs the one-shot scan to its end.
  void Scan() {
    ASSERT_EQ(rig.Step("oneshot", 0), 0u);
    bool started = false;
    for (int i = 0; i < 60; ++i) {
      Frame();
      started = started || Section().focusStatus == 1;
      if (started && Section().focusStatus == 0) return;
    }
    FAIL() << "the scan did not end";
  }

  decltype(rig.host.memory().Allocate(0)) debug_ = 0;
};

/// One window's AF-score band, worked from its seven recorded scores.
struct Band {
  uint64_t mean, spread;
  int64_t low, high;
};
Band BandOf(const Debug& d, size_t w) {
  uint64_t sum = 0;
  for (size_t k = 0; k < Debug::kHistory; ++k) sum += d.hintScoreHist[w][k];
  const uint64_t mean = sum / 7;
  uint64_t squares = 0;
  for (size_t k = 0; k < Debug::kHistory; ++k) {
    const uint64_t deviation = d.hintScoreHist[w][k] - mean;
    squares += deviation * deviation;
  }
  const auto spread = static_cast<uint64_t>(std::sqrt(static_cast<double>(squares / 6)));
  const uint64_t ratio = spread == 0 ? 0 : mean / spread;
  const float r = static_cast<float>(kWideBand) / 100.0f;
  const float low = r <= static_cast<float>(ratio)
                        ? static_cast<float>(mean) - r * static_cast<float>(spread)
                        : static_cast<float>(kLowFraction) / 100.0f * static_cast<float>(mean);
  const float high = r * static_cast<float>(spread) + static_cast<float>(mean);
  return {mean, spread, static_cast<int64_t>(low), static_cast<int64_t>(high)};
}

TEST_F(FocusHintOnVideoBoard, BandsAreWideAndAMovedPlaneRaisesTheHintAfterFiveSteadyFrames) {
  Start(142);
  // A faint texture: window scores near 1.3e9, so that the spread's 64-bit sum of squares stays
  // clear of its wrap.
  Plane(142);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x741, 1), 0u);
  ASSERT_EQ(rig.Step("hintnow", kVideo), 0u);
  Scan();
  ASSERT_EQ(Section().bestScanPos, 128);

  // After the scan the hint settles, then records the bands once.
  int settled = 0;
  while (Section45().bandsValid == 0) {
    ASSERT_LT(++settled, 20) << "no bands";
    Frame();
  }
  const Debug& bands = Section45();
  EXPECT_EQ(bands.bandScoreRatio, kWideBand);
  EXPECT_EQ(bands.bandScoreHighK, kWideBand);
  EXPECT_EQ(bands.bandScoreLowFrac, kLowFraction);
  EXPECT_EQ(bands.outOfBandFramesRequired, kFramesRequired);
  EXPECT_EQ(bands.voteFraction, 0.5f);
  EXPECT_EQ(bands.stableFramesRequired, 0u);
  ASSERT_EQ(bands.hintWindowCount, kTakingPart);
  EXPECT_EQ(bands.hintFullGrid, 1);
  bool anySpread = false;
  for (size_t w = 0; w < kTakingPart; ++w) {
    SCOPED_TRACE(w);
    const Band band = BandOf(bands, w);
    EXPECT_NE(band.mean, 0u);
    EXPECT_EQ(bands.hintScoreMean[w], band.mean);
    EXPECT_EQ(bands.hintScoreStd[w], band.spread);
    EXPECT_EQ(bands.hintScoreLow[w], band.low);
    EXPECT_EQ(bands.hintScoreHigh[w], band.high);
    EXPECT_EQ(bands.hintWinWeight[w], 1u);
    anySpread = anySpread || band.spread != 0;
  }
  // The hint had no frame before the scan, so its history holds six in-focus scores S and one 0:
  // mean 6S/7, spread S/sqrt(7), ratio 2 under 7.5, so the low edge is 85 % of the mean and the
  // high edge 7.5/sqrt(7) + 6/7 = 3.69 S (the narrow rows' 2.4 would give 1.76 S).
  EXPECT_TRUE(anySpread);
  const double inFocus = static_cast<double>(bands.hintScoreHist[0][0]);
  EXPECT_NEAR(static_cast<double>(bands.hintScoreHigh[0]) / inFocus,
              7.5 / std::sqrt(7.0) + 6.0 / 7.0, 0.01);
  EXPECT_NEAR(static_cast<double>(bands.hintScoreLow[0]) / inFocus, 0.85 * 6.0 / 7.0, 0.01);
  std::vector<int64_t> low(kTakingPart);
  for (size_t w = 0; w < kTakingPart; ++w) low[w] = bands.hintScoreLow[w];

  // In focus every window stays inside its band: the whole weight votes, none of it out.
  for (int i = 0; i < 3; ++i) {
    Frame();
    const Debug& watch = Section45();
    EXPECT_EQ(watch.voteTotal, kWeightTotal);
    EXPECT_EQ(watch.voteOutSteady, 0u);
    EXPECT_EQ(watch.outOfBandRun, 0u);
    EXPECT_EQ(watch.hintRaised, 0);
  }

  // The plane moves to 40: at the lens's 128 every window's score falls to exp(-88^2 / 3200) /
  // exp(-14^2 / 3200), under 10 % of what it was, far below 85 % of its mean. Once the seven-frame
  // means stop moving by more than 10 % a frame, the whole weight votes out; the fifth such frame
  // raises the hint.
  Plane(40);
  std::vector<uint32_t> runs;
  for (int i = 0; i < 30; ++i) {
    Frame();
    const Debug& watch = Section45();
    if (watch.hintRaised != 0) {
      EXPECT_EQ(watch.voteTotal, kWeightTotal);
      EXPECT_EQ(watch.voteOutSteady, kWeightTotal);
      EXPECT_EQ(watch.bandsValid, 0) << "a raised hint drops its bands";
      for (size_t w = 0; w < kTakingPart; ++w) EXPECT_LT(watch.hintCurScoreMean[w], low[w]) << w;
      // The scene's truth: exp(-(88^2 - 14^2) / 3200) = 0.0946 of the in-focus score.
      EXPECT_NEAR(static_cast<double>(watch.hintCurScoreMean[0]) / inFocus, 0.0946, 0.005);
      break;
    }
    runs.push_back(watch.outOfBandRun);
  }
  // A frame's scores reach the hint with the next frame's echoed record; seven frames later its
  // history holds only the new scores, the next mean is steady, and four out-of-band frames
  // precede the raising fifth: the 13th frame after the move.
  ASSERT_GE(runs.size(), 4u) << "no hint raised, or raised at once";
  EXPECT_EQ(std::vector<uint32_t>(runs.end() - 4, runs.end()), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(runs.size(), 12u) << "frames before the hint rose (30: never)";
}

}  // namespace
