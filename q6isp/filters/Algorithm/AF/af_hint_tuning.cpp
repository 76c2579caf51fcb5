// The two focus-hint tunings: version 1 (before hint versions 1 and 2) and version 3.
#include "q6isp/filters/Algorithm/AF/af_hint_tuning.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace af {

namespace {

// Intent 0 is photo and has its own branches; a value above 2 is neither photo nor video.
bool Video(uint32_t intent) { return intent == 1 || intent == 2; }
bool Fast(float fps) { return fps >= 240.0f; }
/// Boards whose video hint uses the widest bands.
bool WideBandBoard(uint32_t board) { return board >= 0x50 && board <= 0x53; }

// Turns a time of n/d seconds into a frame count at the current rate, so a limit lasts equally
// long at any rate: 15/30 gives 15 frames at 30 fps and 30 at 60 fps.
uint32_t Frames(float fps, uint32_t n, uint32_t d) {
  return base::SaturateCast<uint32_t>(fps * static_cast<float>(n) / static_cast<float>(d));
}

/// One row of version 1's threshold table.
struct V1Row {
  float ratio;  ///< Ratio and high K of the score and the level.
  uint32_t lowFraction;
  float steadyPct;
  float vote;
  uint32_t frames;
  uint32_t retryLimit;
  float angle;
  float motion;
};

// One ratio serves as both ratio and high K, for score and level alike. The score keeps it as an
// integer and the level as a float, so a fractional width such as 387.5 survives only in the
// level.
void Apply(const V1Row& row, FocusBands& b, HintWatch& w, uint32_t& retryLimit) {
  b.bandScoreRatio = b.bandScoreHighK = base::SaturateCast<uint64_t>(row.ratio);
  b.bandLevelRatio = b.bandLevelHighK = row.ratio;
  b.bandScoreLowFrac = row.lowFraction;
  b.bandLevelLowFrac = static_cast<float>(row.lowFraction);
  w.scoreSteadyPct = w.levelSteadyPct = row.steadyPct;
  w.voteFraction = row.vote;
  w.outOfBandFramesRequired = row.frames;
  retryLimit = row.retryLimit;
  w.maxScanAngleLimit = row.angle;
  w.motionThreshold = row.motion;
}

/// The region band widths B and C, and the secondary window's settings.
void RegionBands(const HintTuningInputs& in, HintWatch& w, float& b, float& c) {
  if (Video(in.intent)) {
    const float w0 = in.option != 0 ? 650.0f : in.levelIndex < 3 ? 250.0f : 325.0f;
    // The ramp joins both ends without a step. With option 0, index 5 gives 450 + 12.5 * (5 - 15)
    // = 325, the same as index 4; index 10 gives 387.5 and index 15 gives 450.
    const float width =
        in.levelIndex > 4 ? 450.0f + (450.0f - w0) / 10.0f * (float(in.levelIndex) - 15.0f) : w0;
    b = in.levelIndex < 16 ? width : 450.0f;
    c = 450.0f;
    w.secSizePct = 98;
    w.secFrameMult = 2;
    w.secBandWiden = in.levelIndex < 3 || in.option != 0 ? 1.0 : 1.75;
  } else {
    b = c = 300.0f;
    w.secSizePct = 80;
    w.secBandWiden = 2.0;
    w.secFrameMult = 2;
    // All four conditions must hold for channel 1 to replace the settings just assigned, so this
    // has to stay after them.
    if (in.channel == 1 && in.share != 0 && in.lastMasterFlag == 0 && in.roleChangeFlag != 0) {
      w.secSizePct = 98;
      w.secBandWiden = 0.95;
      w.secFrameMult = 1;
    }
  }
  w.secPosPct = 20.0f;
}

/// A cropped frame widens the bands.
void CropWidening(const HintTuningInputs& in, HintWatch& w) {
  const float d1 =
      std::hypot(static_cast<float>(in.dimension[0]), static_cast<float>(in.dimension[1]));
  // The crop is in thousandths of the dimension: 4000 at 125 gives 500. Only the low 16 bits of
  // the result are kept.
  const auto cropped = [](uint32_t dimension, uint32_t perMille) {
    return static_cast<float>((dimension * perMille / 1000u) & 0xFFFFu);
  };
  const float d2 = std::hypot(cropped(in.dimension[0], in.cropPerMille[0]),
                              cropped(in.dimension[1], in.cropPerMille[1]));
  float z = d2 == 0.0f ? 0.0f : d1 / d2;
  // An empty crop, or a ratio of 11 or more, counts as no crop at all. The negated range test also
  // catches NaN.
  if (!(z >= 0.0f && z < 11.0f) || d2 == 0.0f) z = 1.0f;
  const bool pair = in.channel == 1 && in.share != 0;
  const float a = pair ? 0.04000001f : 0.020000005f, lo = pair ? 2.5f : 5.0f,
              hi = pair ? 5.0f : 10.0f;
  // The line meets 1.0 at lo and 1.1 at hi for both sets of constants. A 4000 x 3000 frame cropped
  // to 500 x 375 has z = 8, which gives 1.06 normally, but 1.1 for the pair, whose hi is 5.
  float k = z < lo ? 1.0f : z * a + 0.9f;
  if (z > hi) k = 1.1f;
  w.scoreBandWiden = k;
  w.levelBandWiden = k * (Video(in.intent) ? 7.0f : 5.0f);
}

/// A high gain widens the bands of video.
void GainWidening(const HintTuningInputs& in, HintWatch& w) {
  if (!Video(in.intent)) return;
  // The larger of the two is the limit, so a cap below the floor has no effect.
  const uint32_t cap = std::max(in.gainCap, in.gainFloor);
  // The shift applies to the whole 64-bit product. Factors of 2048, 2048 and 256 give 16384, which
  // the division by 256 below turns into a gain of 64.
  const uint64_t product = uint64_t{in.gainFactor[0]} * in.gainFactor[1] * in.gainFactor[2] >> 16;
  const uint64_t limited = std::min<uint64_t>(cap, product);
  const float e = static_cast<float>(limited & 0xFFFF) / 256.0f;
  float f1 = 1.0f, f2 = 1.0f;
  // Both lines start at 1.0 for a gain of 64 and reach 1.2 and 1.6 at 120, where they are held. A
  // gain of 92 gives 1.1 for the level and 1.3 for the score.
  if (e >= 64.0f) {
    f1 = e * 0.0035714295f + 0.77142847f;
    f2 = e * 0.010714286f + 0.31428576f;
  }
  if (e > 120.0f) {
    f1 = 1.2f;
    f2 = 1.6f;
  }
  w.scoreBandWiden *= f2;
  w.levelBandWiden *= f1;
}

/// One row of version 3's threshold table.
struct V3Row {
  double a, bc, fraction;
  float scoreSteady, metricSteady;
  uint32_t frames, retryLimit;
};

}  // namespace

// For an intent above 2 no row is applied, so the band thresholds, vote and retry limit keep their
// earlier values, while the settings made before the branches still change.
void UpdateFocusHintTuningV1(const HintTuningInputs& in, FocusBands& bands, HintWatch& w,
                             uint32_t& retryLimit) {
  w.stableFramesRequired = 1;
  w.settleFrames = 7;
  float b = 0.0f, c = 0.0f;
  RegionBands(in, w, b, c);
  // Crop widening assigns the two factors and gain widening multiplies them in place. Swapped, the
  // gain would be lost; without the crop step it would pile up from call to call.
  CropWidening(in, w);
  GainWidening(in, w);
  const bool muted = in.pdafMutes != 0;
  const bool quick = Fast(in.fps) || in.usePDAF == 0;
  const bool low = in.levelIndex < 6;
  const bool option = in.option != 0;
  if (in.intent == 0) {
    Apply({300, 85, 7.0f, 0.666f, 5, muted ? 15u : 1u, 0.088f, 0.02f}, bands, w, retryLimit);
  } else if (Video(in.intent)) {
    if (!muted && quick) {
      const bool wide = in.channel != 1 && WideBandBoard(in.board);
      Apply({wide ? 750.0f : 240.0f, 85, 10.0f, 0.5f, 5, 0, 0.066f, 0.007f}, bands, w, retryLimit);
      // Replaces the defaults from the top of the function, for this case only.
      w.stableFramesRequired = 0;
      w.settleFrames = 5;
    } else if (!quick && in.levelIndex >= 16) {
      Apply({c, 85, 7.0f, 0.666f, Frames(in.fps, 15, 30), 15, 0.088f, 0.02f}, bands, w, retryLimit);
    } else if (!muted) {
      const float vote = option ? 0.66f : low ? 0.45f : 0.55f;
      Apply({b, 95, 1.5f, vote, Frames(in.fps, 7, 30), 0, 0.088f, 0.02f}, bands, w, retryLimit);
    } else if (!quick) {
      const float vote = option ? 0.66f : low ? 0.35f : 0.4f;
      Apply({b, 90, 2.5f, vote, Frames(in.fps, 9, 30), 15, 0.088f, 0.02f}, bands, w, retryLimit);
    } else {
      // The floor of 5 matters when PDAF is unused at a low rate: 30 fps would give 3.75 frames,
      // while 240 fps gives 30.
      Apply({300, 85, 7.0f, 0.666f, std::max(Frames(in.fps, 30, 240), 5u), 15, 0.088f, 0.02f},
            bands, w, retryLimit);
    }
  }
}

// Leaves scoreBandWiden and levelBandWiden alone; version 1 is what sets them here.
void UpdateFocusHintTuningV3(const HintTuningInputs& in, FocusBands& bands, HintWatch& w,
                             uint32_t& retryLimit) {
  w.stableFramesRequired = 1;
  w.settleFrames = 7;
  w.secSizePct = 80;
  w.secBandWiden = 2.0;
  w.secFrameMult = 2;
  w.secPosPct = 20.0f;
  bands.bandScoreRatio = bands.bandScoreHighK = 300;
  bands.bandScoreLowFrac = 85;
  bands.bandLevelRatio = bands.bandLevelHighK = 300.0f;
  bands.bandLevelLowFrac = 85.0f;
  w.levelSteadyPct = 7.0f;
  // Past this point only photo and video are tuned. Other intents get the common settings above
  // and keep their earlier metric bands, vote and retry limit.
  if (in.intent > 2) return;

  float aK = 3.0f;
  if (Video(in.intent)) {
    const float base = in.option != 0 ? 3.25f : 4.0f;
    // Falls from base at index 5 to 3 at index 15; with option 0, index 10 gives 3.5. The fixed
    // rows for index 16 and up continue it, as 3 * 3.33 = 9.99 and 3 * 4.5 = 13.5.
    aK = in.levelIndex > 4 ? 3.0f + (3.0f - base) / 10.0f * (float(in.levelIndex) - 15.0f) : base;
    if (in.levelIndex >= 16) aK = 3.0f;
  }
  const bool one = in.channel == 1;
  const bool muted = in.pdafMutes != 0;
  const uint32_t mutedLimit = muted ? 15 : 0;
  // Constants of single precision widened to double, as the host sees them.
  const auto f = [](float value) { return static_cast<double>(value); };
  V3Row row;
  // Tested before the level index, so fast video or video without PDAF gets the fixed 5 frames at
  // any level. The chain ends in a plain else, so row is set on every path.
  if (in.intent == 0 || Fast(in.fps) || in.usePDAF == 0) {
    const float steady = in.intent == 0 ? 20.0f : 11.0f;
    row = one ? V3Row{3.0, 10.0, 0.5, 7.0f, steady, 5, mutedLimit}
              : V3Row{2.0, 9.0, f(0.7f), 7.0f, steady, 5, mutedLimit};
  } else if (in.levelIndex >= 16) {
    row = one ? V3Row{3.0, f(9.99f), 0.5, 7.0f, 11.0f, Frames(in.fps, 15, 30), mutedLimit}
              : V3Row{3.0, 13.5, f(0.7f), 7.0f, 11.0f, Frames(in.fps, 15, 30), mutedLimit};
  } else if (muted) {
    row = one ? V3Row{aK, f(aK * 3.33f), f(0.55f), 7.0f, 4.0f, Frames(in.fps, 9, 30), 15}
              : V3Row{aK, f(aK * 4.5f), 0.75, 7.0f, 4.0f, Frames(in.fps, 9, 30), 15};
  } else {
    row = one ? V3Row{aK, f(aK * 3.33f), f(0.6f), 7.0f, 2.5f, Frames(in.fps, 7, 30), 0}
              : V3Row{aK, f(aK * 4.5f), f(0.8f), 7.0f, 2.5f, Frames(in.fps, 7, 30), 0};
  }
  bands.bandMetricALowK = bands.bandMetricAHighK = row.a;
  bands.bandMetricBCLowK = bands.bandMetricBCHighK = row.bc;
  bands.bandMetricBCLowFrac = row.fraction;
  w.scoreSteadyPct = row.scoreSteady;
  w.metricASteadyPct = w.metricBSteadyPct = w.metricCSteadyPct = row.metricSteady;
  w.outOfBandFramesRequired = row.frames;
  retryLimit = row.retryLimit;
  w.voteFraction = 0.666f;
  w.maxScanAngleLimit = 0.088f;
  w.motionThreshold = 0.02f;
}

}  // namespace af
