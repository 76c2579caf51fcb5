// The three focus-hint versions over one watch: the common start of every call, the settling and
// band set-up, the focus-now wait, the vote over the windows and the decision to raise the hint.
#include "q6isp/filters/Algorithm/AF/af_focus_hint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/arithmetic.h"
#include "q6isp/filters/Algorithm/AF/af_focus_bands.h"
#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/filters/Algorithm/AF/af_search_positions.h"

namespace af {

namespace {

// Decides on each frame whether the scene has changed enough to ask for a new focus scan. A
// FocusHint object lives for one call and works on references; what lasts between frames sits in
// the caller's state record, mostly in its bands and watch parts. Start refreshes the per-frame
// inputs and ends the call while focus is busy. Otherwise the frame passes settling, histories,
// means, band set-up and the focus-now wait, in an order that differs by version; then Vote weighs
// the windows, Decide counts consecutive frames, and Raise prepares the scan and restarts the
// cycle.
constexpr size_t kGravityRing = 32, kOrientations = 8, kGravityLog = 256;

/// |current - reference| within `percent` of the reference.
bool Steady(double current, double reference, double percent) {
  // With a reference of 200 and 5 percent the limit is 10, so 209 is steady and 211 is not. A
  // reference of zero accepts only an exact match.
  return std::fabs(current - reference) <= reference / 100.0 * percent;
}

class FocusHint {
 public:
  FocusHint(HintHost& host, const HintSettings& settings, const HintFrame& frame,
            sCAFCameraFocusState& r, int version)
      : host_(host),
        s_(settings),
        fr_(frame),
        r_(r),
        b_(r.hint.bands),
        w_(r.hint.watch),
        version_(version) {}

  void Run() {
    if (!Start()) return;
    if (version_ == 1) {
      RunV1();
    } else {
      RunV2();
    }
  }

 private:
  // The gravity ring holds squared lengths, so the threshold is squared too and no root is needed.
  float T2() const { return w_.motionThreshold * w_.motionThreshold; }
  size_t Count() const { return std::min<size_t>(b_.hintWindowCount, kWindows); }
  bool Video() const {
    return r_.focusNowRequest.focusNowMode == 1 || r_.focusNowRequest.focusNowMode == 2;
  }
  bool PairSlaveRoleChange() const {
    return s_.channel == 1 && s_.multiCamFocus != 0 && r_.lastMasterFlag == 0 &&
           w_.roleChangeFlag != 0;
  }

  // The start of every call; false when the call ends there.
  bool Start() {
    // These results are cleared before any early return, so a call that ends in Start reports no
    // hint.
    w_.hintRaised = 0;
    r_.preFlashFocusFlag = 0;
    r_.preFlashPositionsSet = 0;
    r_.hintFlashFlag = 0;
    b_.hintWindowCount = 0;
    b_.hintFullGrid = 0;
    CountWindows();
    // Version 1 keeps secWindowPresent itself, in SecondaryShortcut.
    if (version_ != 1) TrackSecondary();
    // The divisor is 256 cubed, so each factor counts in units of 1/256: 512, 256 and 256 give a
    // total gain of 2.0. The product is formed in 64 bits before the conversion.
    w_.totalGain =
        static_cast<float>(uint64_t{fr_.gainFactor[0]} * fr_.gainFactor[1] * fr_.gainFactor[2]) /
        16777216.0f;
    w_.levelIndex = fr_.levelIndex;
    w_.hintFrameRate = fr_.frameRate;
    // This must come before the busy check: Gravity fills the scan's log only while focusBusy is
    // set, and the check below ends exactly those calls.
    if (s_.gravityValid) Gravity();
    // A running scan makes the old bands worthless, so all progress is dropped and settling begins
    // again once the scan is over. A pending focus-now request survives; only its clock is
    // cleared, to be started afresh below.
    if (host_.EngineBusy(version_ == 1) || fr_.focusBusy != 0) {
      w_.outOfBandRun = 0;
      w_.maxScanAngle = 0.0f;
      w_.stableCount = w_.settleCount = 0;
      w_.bandsValid = 0;
      w_.scoreSteadyRun = w_.levelSteadyRun = 0;
      ClearWait();
      return false;
    }
    // A start of zero means the clock is not running. Stamping it here lets the time limit run
    // during settling as well.
    if (r_.focusNowRequest.focusNowPending != 0 && w_.focusNowWaitStart == 0) {
      w_.focusNowWaitStart = host_.Now();
    }
    return true;
  }

  void CountWindows() {
    uint32_t count = 0;
    // Without a secondary window, each window that has a size counts except the main one. With
    // one, the count is 1 at most: its index must lie in 0 to 15 and differ from the main index.
    if (fr_.secondarySize == 0) {
      for (size_t i = 0; i < kWindows; ++i) {
        if (fr_.windowSize[i] != 0 && i != fr_.mainIndex) count++;
      }
    } else {
      count = fr_.secondaryIndex >= 0 && fr_.secondaryIndex < 16 &&
                      static_cast<uint16_t>(fr_.secondaryIndex) != fr_.mainIndex
                  ? 1
                  : 0;
    }
    b_.hintWindowCount = count;
    // Sixteen can only be reached when mainIndex names none of the sixteen windows; otherwise the
    // main window is left out and fifteen is the limit.
    b_.hintFullGrid = count == 16 ? 1 : 0;
  }

  static void Push(float (&ring)[kHistoryFrames], float value) {
    // The ranges overlap and move upward, so the copy has to run from the back. Index 0 is then
    // the newest value and the oldest drops out.
    std::copy_backward(ring, ring + kHistoryFrames - 1, ring + kHistoryFrames);
    ring[0] = value;
  }
  static float Mean(const float (&ring)[kHistoryFrames]) {
    float sum = 0.0f;
    for (float v : ring) sum += v;
    return sum / static_cast<float>(kHistoryFrames);
  }

  // Versions 2 and 3: the secondary window's seven-frame track.
  void TrackSecondary() {
    Push(w_.secRingX, fr_.secondaryX);
    Push(w_.secRingY, fr_.secondaryY);
    // The size word packs width in the upper half and height in the lower: 0x00640032 is 100 by
    // 50.
    Push(w_.secRingW, static_cast<float>(fr_.secondarySize >> 16));
    Push(w_.secRingH, static_cast<float>(fr_.secondarySize & 0xFFFF));
    // The previous means must be saved before the new ones overwrite them.
    w_.secPrevMeanX = w_.secMeanX;
    w_.secPrevMeanY = w_.secMeanY;
    w_.secPrevMeanW = w_.secMeanW;
    w_.secPrevMeanH = w_.secMeanH;
    w_.secMeanX = Mean(w_.secRingX);
    w_.secMeanY = Mean(w_.secRingY);
    w_.secMeanW = Mean(w_.secRingW);
    w_.secMeanH = Mean(w_.secRingH);
    w_.secSize = std::hypot(w_.secMeanH, w_.secMeanW);
    w_.secPos = std::hypot(w_.secMeanX, w_.secMeanY);
    w_.secPrevSize = std::hypot(w_.secPrevMeanH, w_.secPrevMeanW);
    w_.secPresentPrev = w_.secWindowPresent;
    w_.secSizeSimilar = 0;
    if (fr_.secondarySize == 0 || fr_.secondaryIndex < 0 || fr_.secondaryIndex > 15) {
      w_.secWindowPresent = 0;
    } else {
      w_.secWindowPresent = 1;
      const uint32_t squares = uint32_t{fr_.regionWidth} * fr_.regionWidth +
                               uint32_t{fr_.regionHeight} * fr_.regionHeight;
      const float d = std::sqrt(static_cast<float>(squares));
      const float pct = static_cast<float>(w_.secSizePct) / 100.0f;
      // Similar means that neither diagonal is below pct of the other. A 300 by 400 region has a
      // diagonal of 500, so at 80 percent secSize may lie between 400 and 625.
      w_.secSizeSimilar = d < w_.secSize * pct || w_.secSize < d * pct ? 0 : 1;
      // The mark stays set over later frames until Raise or ResetFocusHintParams clears it, even
      // if the window goes away again.
      if (w_.secPresentPrev == 0) w_.secAppeared = 1;
    }
    if (w_.secAppeared != 0) w_.outOfBandFramesRequired = 10;
  }

  // The gravity ring, the orientation class, the motion factor and the scan's log.
  void Gravity() {
    const float* g = s_.gravity;
    std::copy(g, g + 3, w_.gravity);
    const float dx = w_.prevGravity[0] - g[0], dy = w_.prevGravity[1] - g[1],
                dz = w_.prevGravity[2] - g[2];
    const float entry = dx * dx + dy * dy + dz * dz;
    // The entry goes in at the current index, which moves on at the end of the method. Readers
    // therefore find the newest entry one step behind the index.
    w_.gravityDeltaRing[w_.gravityRingIndex % kGravityRing] = entry;
    const float length2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    // The limits are 0.85 and 1.15 squared. A vector of another length casts no orientation vote,
    // and the class stays as it was.
    if (length2 > 0.7225f && length2 < 1.3225f) Orientation(g, length2);
    const float limit = 4.0f * T2();
    // The factor runs from 0.9 with no motion to just under 1.0 at twice the threshold. For a
    // threshold of 0.1 the limit is 0.04, so an entry of 0.02 gives 0.95. Stronger motion leaves
    // the last factor in place.
    if (entry < limit) w_.motionFactor = entry * 0.1f / limit + 0.9f;
    if (fr_.focusBusy != 0) {
      // A count of zero marks the first sample of a new log, so leftovers of the last one are
      // wiped here. Once 256 samples are stored, further ones are dropped.
      if (w_.gravityLogCount == 0) {
        std::fill(std::begin(w_.gravityLogX), std::end(w_.gravityLogX), 0.0f);
        std::fill(std::begin(w_.gravityLogY), std::end(w_.gravityLogY), 0.0f);
        std::fill(std::begin(w_.gravityLogZ), std::end(w_.gravityLogZ), 0.0f);
      }
      if (w_.gravityLogCount < kGravityLog) {
        w_.gravityLogX[w_.gravityLogCount] = g[0];
        w_.gravityLogY[w_.gravityLogCount] = g[1];
        w_.gravityLogZ[w_.gravityLogCount] = g[2];
        w_.gravityLogCount++;
      }
    }
    std::copy(g, g + 3, w_.prevGravity);
    w_.gravityRingIndex = (w_.gravityRingIndex + 1) % kGravityRing;
  }

  void Orientation(const float* g, float length2) {
    w_.orientationHistIndex = (w_.orientationHistIndex + 1) % kOrientations;
    uint8_t kind;
    // The third axis dominates when it makes up more than 0.9 of the vector's length, since 0.81
    // is 0.9 squared. Its sign then picks class 5 or 4, and the angle in the plane is not used.
    if (g[2] * g[2] / length2 > 0.80999994f) {
      kind = g[2] > 0.0f ? 5 : 4;
    } else {
      const float x = s_.channel <= 1 ? -g[0] : g[0];
      float angle = std::atan2(g[1], x);
      if (angle < 0.0f) angle += 2.0f * std::numbers::pi_v<float>;
      // The angle is rounded to quarter turns. A vector of (0, -1) in x and y gives three quarters
      // of a turn and so 3; 350 degrees rounds to 4, which is the same direction as 0 and would
      // otherwise collide with class 4 above.
      kind = static_cast<uint8_t>(std::lround(angle * 2.0f / std::numbers::pi_v<float>));
      if (kind == 4) kind = 0;
    }
    w_.orientationHist[w_.orientationHistIndex] = kind;
    for (uint8_t candidate = 0; candidate <= 5; ++candidate) {
      const auto votes =
          std::count(std::begin(w_.orientationHist), std::end(w_.orientationHist), candidate);
      // More than four of eight votes is a strict majority, so one candidate at most can win.
      // Without a winner the class keeps its value, which stops it flickering between two
      // directions.
      if (votes > 4) w_.orientationClass = candidate;
    }
  }

  /// The largest of the last `n` ring entries (at least 0), or the smallest.
  float RingMax(size_t n) const {
    float best = 0.0f;
    for (size_t i = 1; i <= n; ++i) {
      // Adding the ring size keeps the index from going below zero: at index 1, three steps back
      // is (1 + 32 - 3) % 32 = 30.
      best = std::max(best,
                      w_.gravityDeltaRing[(w_.gravityRingIndex + kGravityRing - i) % kGravityRing]);
    }
    return best;
  }
  float RingMin(size_t n) const {
    float best = INFINITY;
    for (size_t i = 1; i <= n; ++i) {
      best = std::min(best,
                      w_.gravityDeltaRing[(w_.gravityRingIndex + kGravityRing - i) % kGravityRing]);
    }
    return best;
  }

  /// Every window taking part is out of band with `low` above its high edge 0.
  void MarkAllOut(int64_t low) {
    // With high at 0 and a positive low, whatever the mean is it fails one of the two limits: 0 is
    // below low, and anything larger is above high. The equal weights remove the preference for
    // the centre.
    for (size_t i = 0; i < Count(); ++i) {
      b_.hintScoreLow[i] = low;
      b_.hintScoreHigh[i] = 0;
      b_.hintWinWeight[i] = 1;
    }
  }

  void ClearWait() {
    w_.focusNowWaitStart = w_.focusNowWaitNow = 0;
    w_.focusNowWaitElapsed = 0;
  }

  // The seven-frame histories.
  void Histories() {
    for (size_t i = 0; i < Count(); ++i) {
      // Version 1 judges the plain score, the later versions the filter4 score; the bands and
      // means that follow work on whichever was stored here.
      const uint64_t score = version_ == 1 ? fr_.score[i] : fr_.filter4Score[i];
      std::copy_backward(b_.hintScoreHist[i], b_.hintScoreHist[i] + kHistoryFrames - 1,
                         b_.hintScoreHist[i] + kHistoryFrames);
      b_.hintScoreHist[i][0] = score;
      std::copy_backward(b_.hintLevelHist[i], b_.hintLevelHist[i] + kHistoryFrames - 1,
                         b_.hintLevelHist[i] + kHistoryFrames);
      b_.hintLevelHist[i][0] = fr_.level[i];
      if (version_ == 3) {
        ShiftIn(b_.hintMetricAHist[i], fr_.metricA[i]);
        ShiftIn(b_.hintMetricBHist[i], fr_.metricB[i]);
        ShiftIn(b_.hintMetricCHist[i], fr_.metricC[i]);
      }
    }
  }
  static void ShiftIn(double (&ring)[kHistoryFrames], double value) {
    std::copy_backward(ring, ring + kHistoryFrames - 1, ring + kHistoryFrames);
    ring[0] = value;
  }
  static double Mean(const double (&ring)[kHistoryFrames]) {
    double sum = 0.0;
    for (double v : ring) sum += v;
    return sum / static_cast<double>(kHistoryFrames);
  }

  // The seven-frame means, now and one frame before.
  void Means() {
    for (size_t i = 0; i < Count(); ++i) {
      // The reference is the mean of the preceding call, so steadiness compares two windows of
      // seven frames that share six. One frame that jumps by 70 shifts the mean by only 10.
      w_.hintRefScoreMean[i] = w_.hintCurScoreMean[i];
      w_.hintRefLevelMean[i] = w_.hintCurLevelMean[i];
      uint64_t sum = 0;
      float levels = 0.0f;
      for (size_t k = 0; k < kHistoryFrames; ++k) {
        sum = base::WrappingAdd(sum, b_.hintScoreHist[i][k]);
        levels += b_.hintLevelHist[i][k];
      }
      w_.hintCurScoreMean[i] = sum / kHistoryFrames;
      w_.hintCurLevelMean[i] = levels / static_cast<float>(kHistoryFrames);
      if (version_ == 3) {
        w_.hintRefMetricAMean[i] = w_.hintCurMetricAMean[i];
        w_.hintRefMetricBMean[i] = w_.hintCurMetricBMean[i];
        w_.hintRefMetricCMean[i] = w_.hintCurMetricCMean[i];
        w_.hintCurMetricAMean[i] = Mean(b_.hintMetricAHist[i]);
        w_.hintCurMetricBMean[i] = Mean(b_.hintMetricBHist[i]);
        w_.hintCurMetricCMean[i] = Mean(b_.hintMetricCHist[i]);
      }
    }
  }

  // False when the call ends (the bands may not be set yet).
  bool Settling() {
    bool maySet;
    // While both lens positions read zero no frame counts as stable, and bands may be set only if
    // no stable frames are required.
    if (fr_.masterLensPosition == 0 && s_.filterMasterLensPosition == 0) {
      w_.stableCount = 0;
      maySet = w_.stableFramesRequired == 0;
    } else {
      w_.stableCount++;
      maySet = w_.stableCount >= w_.stableFramesRequired;
    }
    if (maySet && fr_.focusBusy == 0 && w_.bandsValid == 0) {
      w_.maxScanAngle = host_.MaxScanAngle();
      host_.ScanTimes(w_.afScanStart, w_.afScanEnd, w_.afScanDuration);
      // The log length is kept for readers, and the zero makes the next scan start a new log.
      w_.gravityLogCountAtBands = w_.gravityLogCount;
      w_.gravityLogCount = 0;
      if (version_ == 3) {
        SetAcceptableFocusBandsV3(b_);
      } else {
        SetAcceptableFocusBands(b_);
      }
      w_.bandsValid = 1;
      // Too much rotation during the scan makes its result doubtful, so the windows count as out
      // from the start. For version 1 this has to follow the band set-up, which would otherwise
      // overwrite the marked edges.
      if (w_.maxScanAngle > w_.maxScanAngleLimit) {
        if (version_ == 1) {
          MarkAllOut(3);
        } else {
          w_.hintMotionFlag = 1;
        }
      }
    }
    // Once bands exist they stay in use, even on frames where the stable count has been reset.
    return maySet || w_.bandsValid != 0;
  }

  // False while the focus-now request's time limit runs.
  bool FocusNowWait() {
    if (r_.focusNowRequest.focusNowPending == 0) return true;
    w_.focusNowWaitNow = host_.Now();
    w_.focusNowWaitElapsed = host_.MicrosecondsSince(w_.focusNowWaitStart);
    // Milliseconds are scaled to microseconds in 64 bits, because 5,000,000 ms would already
    // overflow 32 bits. A limit of 500 waits for 500,000 microseconds; a limit of zero lets the
    // call pass at once.
    if (uint64_t{w_.focusNowWaitElapsed} < uint64_t{r_.focusNowRequest.focusNowTimeoutMs} * 1000) {
      return false;
    }
    // The request is used up here, and the same call carries on to the vote.
    r_.focusNowRequest.focusNowPending = 0;
    ClearWait();
    return true;
  }

  void RunV1() {
    w_.motionMax3 = RingMax(3);
    // A frame with motion stays out of the histories. If bands exist they are marked as out, so
    // the hint can follow once the camera is calm and the measurements are steady.
    if (w_.motionMax3 > T2()) {
      if (w_.bandsValid != 0) MarkAllOut(2);
      return;
    }
    Histories();
    // The frame that completes the count still returns: with settleFrames at 3 the fourth calm
    // call is the first to go on. Its histories have been filling meanwhile.
    if (w_.settleCount < w_.settleFrames) {
      w_.settleCount++;
      return;
    }
    if (r_.panning != 0) return;
    Means();
    if (!Settling() || !FocusNowWait()) return;
    w_.motionMin20 = RingMin(20);
    if (w_.motionMin20 > T2() && w_.bandsValid != 0) MarkAllOut(1);
    if (SecondaryShortcut()) return;
    Vote();
    Decide();
  }

  void RunV2() {
    w_.motionMax3 = RingMax(3);
    w_.motionMin20 = RingMin(20);
    // Motion before the bands exist is remembered in a flag that outlasts the call, so it still
    // counts after settling.
    if (w_.bandsValid == 0 && (w_.motionMin20 > T2() || w_.motionMax3 > T2())) {
      w_.hintMotionFlag = 1;
    }
    // Unlike version 1, the histories take in nothing until settling is over.
    if (w_.settleCount < w_.settleFrames) {
      w_.settleCount++;
      return;
    }
    Histories();
    Means();
    if (!Settling() || !FocusNowWait()) return;
    if (w_.motionMin20 > T2() && w_.bandsValid != 0) w_.hintMotionFlag = 1;
    // No vote is held during motion, but the flag stays set and the next calm frame finds every
    // window out.
    if (w_.motionMax3 > T2()) {
      if (w_.bandsValid != 0) w_.hintMotionFlag = 1;
      return;
    }
    // Panning is tested this late so that means, bands and the focus-now wait keep advancing; only
    // the vote is held back.
    if (r_.panning != 0) return;
    Vote();
    Decide();
  }

  // Version 1's secondary window and tracked region: true when the call ends here.
  bool SecondaryShortcut() {
    const uint16_t size16 = static_cast<uint16_t>(fr_.secondarySize & 0xFFFF);
    const bool secondary = fr_.secondaryIndex != -1 && size16 != 0;
    // With no tracked region to compare against, a secondary window is reason enough to raise the
    // hint at once.
    if (fr_.regionId == -1) {
      w_.secWindowPresent = secondary ? 1 : 0;
      if (secondary) Raise();
      return secondary;
    }
    if (!secondary) {
      w_.secWindowPresent = 0;
      return false;
    }
    const uint32_t v = size16, s = fr_.regionHeight;
    const uint32_t p = Video() || PairSlaveRoleChange() ? 98 : 80;
    // True when the two heights differ too much. For v = 100 and p = 80 that is s up to 80 or from
    // 125 on; at 98 percent it is s up to 98 or from 103 on. A changed size goes to the normal
    // vote unless a role change is pending, which raises directly.
    if (s <= p * v / 100 || v <= p * s / 100) {
      w_.secWindowPresent = 1;
      if (w_.roleChangeFlag == 0) return false;
      Raise();
      return true;
    }
    // From here the size matches and window 0 alone decides. k stretches both its band and the
    // steadiness limits, and m multiplies the frames required, so by default a new scan is twice
    // as hard to get.
    float k = 2.0f;
    uint32_t m = 2;
    if (Video()) {
      k = s_.focusHintOption749 != 0 || fr_.levelIndex < 3 ? 1.0f : 1.75f;
    } else if (PairSlaveRoleChange()) {
      k = 0.95f;
      m = 1;
    }
    w_.secWindowPresent = 1;
    const double mean = static_cast<double>(w_.hintCurScoreMean[0]);
    // With low 800, high 1200 and k = 2 the mean may lie anywhere from 400 to 2400; a k of 0.95
    // narrows the band instead.
    const bool inside = static_cast<double>(b_.hintScoreLow[0]) / k <= mean &&
                        mean <= k * static_cast<double>(b_.hintScoreHigh[0]);
    const bool moved =
        !Steady(mean, static_cast<double>(w_.hintRefScoreMean[0]), k * w_.scoreSteadyPct) ||
        !Steady(w_.hintCurLevelMean[0], w_.hintRefLevelMean[0], k * w_.levelSteadyPct);
    // A mean still in motion starts the run again just as one inside the band does, so the hint
    // waits for the new scene to come to rest.
    if (inside || moved) {
      w_.outOfBandRun = 0;
      return true;
    }
    w_.outOfBandRun++;
    if (w_.outOfBandRun >= w_.outOfBandFramesRequired * m) Raise();
    return true;
  }

  // The weighted vote over the windows taking part.
  void Vote() {
    w_.voteTotal = w_.voteOutSteady = w_.voteScoreSteady = w_.voteLevelSteady = 0;
    w_.voteMetricAOut = w_.voteMetricBOut = w_.voteMetricCOut = 0;
    w_.voteMetricASteady = w_.voteMetricBSteady = w_.voteMetricCSteady = 0;
    for (size_t i = 0; i < Count(); ++i) {
      const uint64_t weight = b_.hintWinWeight[i];
      w_.voteTotal += weight;
      const double mean = static_cast<double>(w_.hintCurScoreMean[i]);
      const bool scoreSteady =
          Steady(mean, static_cast<double>(w_.hintRefScoreMean[i]), w_.scoreSteadyPct);
      const bool levelSteady =
          Steady(w_.hintCurLevelMean[i], w_.hintRefLevelMean[i], w_.levelSteadyPct);
      const double low = static_cast<double>(b_.hintScoreLow[i]);
      const double high = static_cast<double>(b_.hintScoreHigh[i]);
      bool out;
      if (version_ == 1) {
        // In version 1 a window counts as out only once both its score and its level are steady.
        out = (mean < low || mean > high) && scoreSteady && levelSteady;
      } else {
        const float level = w_.hintCurLevelMean[i];
        const bool levelOut = level < b_.hintLevelLow[i] / w_.levelBandWiden ||
                              level > w_.levelBandWiden * b_.hintLevelHigh[i];
        const bool scoreOut = mean < low / w_.scoreBandWiden || mean > w_.scoreBandWiden * high;
        // The motion flag overrides everything. Otherwise the level must be steady; a level
        // outside its widened band is then enough, while a score outside needs a steady score too.
        out = w_.hintMotionFlag != 0 || (levelSteady && (levelOut || (scoreOut && scoreSteady)));
        // MetricVotes stands first because it also adds to the blur sums; after the || it would be
        // skipped for windows already out.
        if (version_ == 3) out = MetricVotes(i, weight) || out;
      }
      if (out) w_.voteOutSteady += weight;
      if (scoreSteady) w_.voteScoreSteady += weight;
      if (levelSteady) w_.voteLevelSteady += weight;
    }
  }

  /// Version 3: the blur measurements' votes; true when any of them is out.
  bool MetricVotes(size_t i, uint64_t weight) {
    const bool video = Video();
    const auto one = [&](double cur, double ref, double low, double high, float pct,
                         uint64_t& outSum, uint64_t& steadySum) {
      const bool steady = Steady(cur, ref, video ? pct : w_.scoreSteadyPct);
      const bool outside = cur < low || cur > high;
      // Outside focus-now modes 1 and 2 a blur value beyond its band counts at once, without
      // having to be steady.
      const bool out = w_.hintMotionFlag != 0 || (video ? outside && steady : outside);
      if (out) outSum += weight;
      if (steady) steadySum += weight;
      return out;
    };
    // All three are evaluated before they are combined, since a short-circuit would leave later
    // sums incomplete.
    const bool a =
        one(w_.hintCurMetricAMean[i], w_.hintRefMetricAMean[i], b_.hintMetricALow[i],
            b_.hintMetricAHigh[i], w_.metricASteadyPct, w_.voteMetricAOut, w_.voteMetricASteady);
    const bool b =
        one(w_.hintCurMetricBMean[i], w_.hintRefMetricBMean[i], b_.hintMetricBLow[i],
            b_.hintMetricBHigh[i], w_.metricBSteadyPct, w_.voteMetricBOut, w_.voteMetricBSteady);
    const bool c =
        one(w_.hintCurMetricCMean[i], w_.hintRefMetricCMean[i], b_.hintMetricCLow[i],
            b_.hintMetricCHigh[i], w_.metricCSteadyPct, w_.voteMetricCOut, w_.voteMetricCSteady);
    return a || b || c;
  }

  // Counts consecutive frames: a single frame that fails the condition takes the run back to zero.
  static void Run(uint32_t& run, bool counts) { run = counts ? run + 1 : 0; }

  // The decision on the vote.
  void Decide() {
    // Votes must exceed this limit, not just reach it. The fifteen centre weights add up to 128,
    // so a fraction of 0.5 gives 64 and takes 65 to pass.
    const uint64_t limit = base::SaturateCast<uint64_t>(static_cast<double>(w_.voteFraction) *
                                                        static_cast<double>(w_.voteTotal));
    // With no windows to vote, the frame counts as steady and as out of band, so the hint still
    // comes after the required frames.
    const bool none = w_.voteTotal == 0;
    Run(w_.scoreSteadyRun, none || w_.voteScoreSteady > limit);
    Run(w_.levelSteadyRun, none || w_.voteLevelSteady > limit);
    if (version_ == 3) {
      Run(w_.metricASteadyRun, none || w_.voteMetricASteady > limit);
      Run(w_.metricBSteadyRun, none || w_.voteMetricBSteady > limit);
      Run(w_.metricCSteadyRun, none || w_.voteMetricCSteady > limit);
    }
    // The rate is in 1/256 frames per second, so 7680 gives 30 and quick asks for about a second
    // of steady score after a role change.
    const uint32_t fps = fr_.frameRate / 256;
    const bool quick = w_.roleChangeFlag != 0 && w_.scoreSteadyRun >= fps;
    if (!none && w_.voteOutSteady <= limit) {
      // A newly appeared secondary window keeps the run growing although the vote finds too little
      // change, so the hint follows after the required frames.
      if (version_ == 1 || w_.secAppeared == 0) {
        w_.outOfBandRun = 0;
        return;
      }
      w_.outOfBandRun++;
      if (w_.outOfBandRun >= w_.outOfBandFramesRequired) Raise();
      return;
    }
    w_.outOfBandRun++;
    // A secondary window of similar size holds the hint back, but the run has already been
    // counted. Once the condition lapses the hint can therefore be raised on that very frame.
    if (version_ != 1 && w_.secAppeared == 0 && w_.secWindowPresent != 0 &&
        w_.secSizeSimilar != 0 && w_.maxScanAngle <= w_.maxScanAngleLimit) {
      return;
    }
    if (w_.outOfBandRun >= w_.outOfBandFramesRequired || quick) Raise();
  }

  // Raising the hint: the next scan is prepared and the watch starts again.
  void Raise() {
    SearchPlan& plan = r_.hint.plan;
    plan.trimToPdafScanPending = 0;
    // The scan range follows the orientation class and is put in the plan before the host sets up
    // the search.
    getDefaultFocusScanRange(plan, w_.orientationClass, s_.flag);
    host_.SetUpSearch(s_.flag);
    w_.hintTime = host_.Now();
    // Clearing this makes Settling compute new bands after the coming scan.
    w_.bandsValid = 0;
    w_.hintRaised = 1;
    r_.preFlashFocusFlag = 0;
    w_.stableCount = w_.settleCount = w_.gravityLogCount = 0;
    w_.maxScanAngle = 0.0f;
    w_.outOfBandRun = w_.scoreSteadyRun = w_.levelSteadyRun = 0;
    ClearWait();
    w_.roleChangeFlag = 0;
    // Clearing the motion flag is essential in versions 2 and 3: left set, it would put every
    // window out again after the next scan.
    if (version_ != 1) w_.secAppeared = w_.hintMotionFlag = 0;
  }

  HintHost& host_;
  const HintSettings& s_;
  const HintFrame& fr_;
  sCAFCameraFocusState& r_;
  // Both are views into r_, so a write through one is seen at once through the other.
  FocusBands& b_;
  HintWatch& w_;
  int version_;
};

}  // namespace

void GetFocusHint(HintHost& host, const HintSettings& settings, const HintFrame& frame,
                  sCAFCameraFocusState& r) {
  FocusHint(host, settings, frame, r, 1).Run();
}

void GetFocusHintV2(HintHost& host, const HintSettings& settings, const HintFrame& frame,
                    sCAFCameraFocusState& r) {
  FocusHint(host, settings, frame, r, 2).Run();
}

void GetFocusHintV3(HintHost& host, const HintSettings& settings, const HintFrame& frame,
                    sCAFCameraFocusState& r) {
  FocusHint(host, settings, frame, r, 3).Run();
}

// Restarts the watch as Raise does, but prepares no search and leaves hintRaised alone. The retry
// and rescan state is cleared as well, while the gravity ring, the orientation votes and the
// histories are kept.
void ResetFocusHintParams(sCAFCameraFocusState& r) {
  HintWatch& watch = r.hint.watch;
  watch.bandsValid = 0;
  watch.stableCount = watch.settleCount = watch.gravityLogCount = 0;
  watch.maxScanAngle = 0.0f;
  watch.outOfBandRun = watch.scoreSteadyRun = watch.levelSteadyRun = 0;
  watch.focusNowWaitStart = watch.focusNowWaitNow = 0;
  watch.focusNowWaitElapsed = 0;
  watch.roleChangeFlag = watch.secAppeared = watch.hintMotionFlag = 0;
  r.preFlashFocusFlag = 0;
  r.hintRetry = 0;
  r.hintDefocusSum = 0;
  r.hintRetryCount = 0;
  r.rescanTimerRunning = 0;
}

}  // namespace af
