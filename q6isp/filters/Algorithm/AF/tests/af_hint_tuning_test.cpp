// The focus-hint tunings: which row of thresholds a frame's conditions select, worked out from the
// tables by hand.
#include "q6isp/filters/Algorithm/AF/af_hint_tuning.h"

#include <gtest/gtest.h>

namespace {

// The baseline inputs: gain factors of 256 and a crop of 1000 leave scoreBandWiden at 1.0, so a
// test changes just the fields it is about.
af::HintTuningInputs Video(float fps, bool usePDAF, bool muted, uint16_t level) {
  af::HintTuningInputs in{};
  in.intent = 1;
  in.fps = fps;
  in.usePDAF = usePDAF ? 1 : 0;
  in.pdafMutes = muted ? 1 : 0;
  in.levelIndex = level;
  in.channel = 0;
  in.board = 174;
  in.dimension[0] = 4032;
  in.dimension[1] = 3024;
  in.cropPerMille[0] = in.cropPerMille[1] = 1000;
  in.gainCap = 256;
  in.gainFactor[0] = in.gainFactor[1] = in.gainFactor[2] = 256;
  return in;
}

// Bands and watch start at zero and the retry limit at 99, a value no row checked here gives, so a
// limit the tuning leaves alone can be told from one it set to 0.
struct Tuned {
  af::FocusBands bands{};
  af::HintWatch watch{};
  uint32_t retryLimit = 99;
};

Tuned V1(const af::HintTuningInputs& in) {
  Tuned t;
  af::UpdateFocusHintTuningV1(in, t.bands, t.watch, t.retryLimit);
  return t;
}

TEST(HintTuningV1, SlowRowsCountFramesFromTheFrameRate) {
  struct Case {
    float fps;
    bool muted;
    uint16_t level;
    uint32_t frames, lowFraction, retry;
  };
  // Each later case differs from the first in one input: muting, then level, then frame rate. At 0
  // frames a second the count comes out as 0, while the fraction and retry limit stay those of the
  // first case.
  for (const Case c : {Case{30, false, 8, 7, 95, 0}, Case{30, true, 8, 9, 90, 15},
                       Case{30, false, 16, 15, 85, 15}, Case{0, false, 8, 0, 95, 0}}) {
    SCOPED_TRACE(c.level);
    const Tuned t = V1(Video(c.fps, true, c.muted, c.level));
    EXPECT_EQ(t.watch.outOfBandFramesRequired, c.frames);
    EXPECT_EQ(t.bands.bandScoreLowFrac, c.lowFraction);
    EXPECT_EQ(t.retryLimit, c.retry);
  }
  // Level 8: B = 450 + (450 - 325) / 10 x (8 - 15) = 362.5.
  EXPECT_EQ(V1(Video(30, true, false, 8)).bands.bandLevelRatio, 362.5f);
  // The score ratio is an integer, so the same 362.5 is truncated to 362.
  EXPECT_EQ(V1(Video(30, true, false, 8)).bands.bandScoreRatio, 362u);
}

TEST(HintTuningV1, FastRowsAndBoards) {
  const Tuned fastMuted = V1(Video(240, true, true, 8));
  EXPECT_EQ(fastMuted.watch.outOfBandFramesRequired, 30u);
  EXPECT_EQ(fastMuted.bands.bandScoreRatio, 300u);
  af::HintTuningInputs wide = Video(240, true, false, 8);
  wide.board = 0x51;
  const Tuned wideBoard = V1(wide);
  EXPECT_EQ(wideBoard.bands.bandScoreRatio, 750u);
  EXPECT_EQ(wideBoard.watch.stableFramesRequired, 0u);
  EXPECT_EQ(wideBoard.watch.settleFrames, 5u);
  wide.channel = 1;
  // On this board the channel matters too: the same inputs give 750 on channel 0 and 240 on
  // channel 1.
  EXPECT_EQ(V1(wide).bands.bandScoreRatio, 240u);
}

TEST(HintTuningV1, CropAndGainWidenTheBands) {
  af::HintTuningInputs in = Video(30, true, false, 8);
  // A crop of 1000 is z = 1, for which z x 0.02 + 0.9 would give 0.92; the expected 1.0 shows that
  // the bands are not narrowed.
  EXPECT_EQ(V1(in).watch.scoreBandWiden, 1.0f);
  in.cropPerMille[0] = in.cropPerMille[1] = 0;  // No crop.
  EXPECT_EQ(V1(in).watch.scoreBandWiden, 1.0f);
  in.cropPerMille[0] = in.cropPerMille[1] = 125;  // z = 8: 8 x 0.02 + 0.9.
  EXPECT_FLOAT_EQ(V1(in).watch.scoreBandWiden, 8.0f * 0.020000005f + 0.9f);
  EXPECT_FLOAT_EQ(V1(in).watch.levelBandWiden, (8.0f * 0.020000005f + 0.9f) * 7.0f);
  in = Video(30, true, false, 8);
  // The cap is raised above the product: 0x8000 x 256 x 256 >> 16 is 32768, under 65536.
  in.gainCap = 0x10000;
  in.gainFactor[0] = 0x8000;  // Product >> 16 = 128 x 256: e = 128 above 120.
  EXPECT_FLOAT_EQ(V1(in).watch.scoreBandWiden, 1.6f);
  EXPECT_FLOAT_EQ(V1(in).watch.levelBandWiden, 7.0f * 1.2f);
}

TEST(HintTuningV1, OtherIntentsSetOnlyTheFirstSteps) {
  af::HintTuningInputs in = Video(30, true, false, 8);
  in.intent = 3;
  const Tuned t = V1(in);
  // The retry limit and the ratio keep their starting values, while the two watch fields below are
  // set for intent 3 as well.
  EXPECT_EQ(t.retryLimit, 99u);
  EXPECT_EQ(t.bands.bandScoreRatio, 0u);
  EXPECT_EQ(t.watch.secSizePct, 80u);
  EXPECT_EQ(t.watch.stableFramesRequired, 1u);
}

TEST(HintTuningV3, RowsAndTheirSinglePrecisionConstants) {
  Tuned t;
  af::HintTuningInputs photo = Video(30, true, false, 8);
  photo.intent = 0;
  af::UpdateFocusHintTuningV3(photo, t.bands, t.watch, t.retryLimit);
  EXPECT_EQ(t.bands.bandMetricALowK, 2.0);
  // This is 0.7f widened to double; a double 0.7 would fail the exact comparison.
  EXPECT_EQ(t.bands.bandMetricBCLowFrac, 0.699999988079071);
  EXPECT_EQ(t.watch.metricASteadyPct, 20.0f);
  EXPECT_EQ(t.retryLimit, 0u);

  // Video, slow, use-PDAF, level 8, muted, channel 1: aK = 3 + (3 - 4) / 10 x (8 - 15) = 3.7.
  af::HintTuningInputs video = Video(30, true, true, 8);
  video.channel = 1;
  af::UpdateFocusHintTuningV3(video, t.bands, t.watch, t.retryLimit);
  // Worked in float and widened only when compared, since 3.7 computed in double would differ in
  // the last bits.
  const float aK = 3.0f + (3.0f - 4.0f) / 10.0f * (8.0f - 15.0f);
  EXPECT_EQ(t.bands.bandMetricALowK, double{aK});
  EXPECT_EQ(t.bands.bandMetricBCLowK, double{aK * 3.33f});
  EXPECT_EQ(t.bands.bandMetricBCLowFrac, double{0.55f});
  EXPECT_EQ(t.watch.outOfBandFramesRequired, 9u);
  EXPECT_EQ(t.retryLimit, 15u);
}

}  // namespace
