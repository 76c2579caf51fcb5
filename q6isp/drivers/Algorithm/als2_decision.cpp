// The second adaptive stage's decision over candidate profiles and the gains it applies.
#include <algorithm>
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"

namespace {

using Profile = CAdaptiveLS2::Profile;

// Applied and target gains share this scale: 32768 multiplies by 1.0 and 16384 by 0.5.
constexpr float kUnityGain = 32768.0f;
constexpr uint16_t kPlaneUnity = 8192;
constexpr size_t kBatch = 3;
constexpr float kSentinel = 15.5f;
constexpr float kMaxPoint = 64.0f;

bool IsSentinel(float x, float y) {
  return (x == 0 && y == 0) || (x == kSentinel && y == kSentinel);
}

// Scales by the gain, then holds the result on one side of 8192: at most 8192 with clampBelow, at
// least 8192 without. A value of 10000 at gain 16384 comes to about 5000, which is kept with
// clampBelow and raised to 8192 without it.
uint16_t Shade(uint32_t value, float gain, bool clampBelow) {
  const uint16_t v =
      base::SaturateCast<uint16_t>(static_cast<float>(value) * gain / kUnityGain + 0.5f);
  return clampBelow ? std::min(v, kPlaneUnity) : std::max(v, kPlaneUnity);
}

/// The sample variance of the masked cells (sum of squares less the square of the sum over n,
/// over n - 1); 0 for fewer than two cells.
double MaskedVariance(const float* values, const uint8_t* mask, size_t cells) {
  double sum = 0;
  double squares = 0;
  size_t n = 0;
  for (size_t i = 0; i < cells; ++i) {
    if (mask[i] == 0) continue;
    sum += values[i];
    squares += static_cast<double>(values[i]) * values[i];
    ++n;
  }
  if (n < 2) return 0;
  // For masked values 1 and 3 the sum is 4 and the squares total 10, giving (10 - 16 / 2) / 1 = 2.
  // The sums are doubles because the subtraction cancels most of the leading digits when the cells
  // are nearly equal.
  return (squares - sum * sum / static_cast<double>(n)) / static_cast<double>(n - 1);
}

}  // namespace

// Multiplies the thumbnails by the profile's maps and adds the red and blue variances, so a lower
// score means a flatter corrected picture. The scratch buffers are members overwritten by each
// call, despite the const, so one object cannot score two candidates concurrently.
double CAdaptiveLS2::ScoreCandidate(size_t p, float x, float y, const float* red, const float* blue,
                                    const uint8_t* redMask, const uint8_t* blueMask, size_t cells,
                                    uint8_t mode) const {
  float distance = 0;
  // Without a usable point the distance stays 0, and the gate then treats every profile as equally
  // near.
  if (!IsSentinel(x, y) && x != 0 && y != 0) {
    const float dx = x - static_cast<float>(Set().refX[p]) / 134217728.0f;
    const float dy = y - static_cast<float>(Set().refY[p]) / 134217728.0f;
    distance = dx * dx + dy * dy;
  }
  // A return of 0 marks the candidate as ruled out, as the selection loop takes positive scores
  // only. The negated comparison also rules out a NaN distance. Mode 1 skips the gate.
  if (mode != 1 && !(distance < gateThreshold)) return 0;
  for (size_t i = 0; i < cells; ++i) {
    scratchR[i] = red[i] * static_cast<float>(thumbMapR[p * thumbCells + i]);
    scratchB[i] = blue[i] * static_cast<float>(thumbMapB[p * thumbCells + i]);
  }
  return MaskedVariance(scratchR, redMask, cells) + MaskedVariance(scratchB, blueMask, cells);
}

// Spreads scoring over several calls, returning -1 until a pass is complete. With 63 candidates
// and batches of 3, a normal pass takes 21 calls; a reset or fast mode scores them all in one.
// Scores are stored by list position, not by profile number.
int CAdaptiveLS2::determineALSprofile(float x, float y, const float* red, const float* blue,
                                      const uint8_t* redMask, const uint8_t* blueMask, int cols,
                                      int rows, uint8_t mode) {
  const ProfileSetRecord& set = Set();
  const size_t profiles = std::min<size_t>(set.profileCount, kProfiles);
  const auto* list = mode == 1 ? set.list1 : (mode == 2 ? set.list2 : nullptr);
  const size_t count =
      std::min<size_t>(mode == 1 ? set.list1Count.get()
                                 : (mode == 2 ? set.list2Count.get() : set.defaultCount.get()),
                       kProfiles);
  // Entries are checked again at use: a profile beyond the set is never scored.
  const auto candidate = [&](size_t k) -> int {
    const size_t p = list != nullptr ? list[k].get() : k;
    return p < profiles ? static_cast<int>(p) : -1;
  };
  if (decisionState == kStatisticsReady || resetState != kRunning) {
    const bool all = resetState != kRunning || fastMode;
    // A resume position beyond the present count, as after a switch to a shorter list, restarts
    // the pass at 0.
    size_t first = all || nextCandidate >= count ? 0 : nextCandidate;
    const size_t last = all ? count : std::min(count, first + kBatch);
    const size_t cells =
        std::min<size_t>(static_cast<size_t>(std::max(cols * rows, 0)), thumbCells);
    for (size_t k = first; k < last; ++k) {
      const int p = candidate(k);
      scores[k] = p < 0 ? 0
                        : ScoreCandidate(static_cast<size_t>(p), x, y, red, blue, redMask, blueMask,
                                         cells, mode);
    }
    if (last < count) {
      nextCandidate = static_cast<uint32_t>(last);
      return -1;
    }
    nextCandidate = 0;
    // Control falls through to the selection, so the call that scores the last batch also returns
    // the winner.
    decisionState = kAllScored;
  }
  if (decisionState != kAllScored) return -1;
  // If no candidate has a positive score, the current profile is kept. On a tie the earlier list
  // entry wins.
  int best = currentProfile;
  double bestScore = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < count; ++k) {
    if (scores[k] > 0 && scores[k] < bestScore && candidate(k) >= 0) {
      bestScore = scores[k];
      best = candidate(k);
    }
  }
  decisionState = kDecided;
  return best;
}

bool CAdaptiveLS2::InSet(int profile) const {
  return profile >= 0 &&
         static_cast<size_t>(profile) < std::min<size_t>(Set().profileCount, kProfiles);
}

void CAdaptiveLS2::ResetGains() {
  appliedR.fill(kUnityGain);
  appliedB.fill(kUnityGain);
  targetR.fill(0x8000);
  targetB.fill(0x8000);
  resetState = kJustReset;
}

void CAdaptiveLS2::MoveGainsTowardTargets() {
  // Convergence 192 gives a step of 0.25, so a gain of 32768 with target 40960 moves to 34816. A
  // value of 0 jumps straight to the target and 256 freezes the gains.
  const float step = 1.0f - static_cast<float>(convergence) / 256.0f;
  for (size_t i = 0; i < kCells; ++i) {
    appliedR[i] += (static_cast<float>(targetR[i]) - appliedR[i]) * step;
    appliedB[i] += (static_cast<float>(targetB[i]) - appliedB[i]) * step;
  }
}

void CAdaptiveLS2::GainGridOf(const Profile& profile) {
  gainCols = std::min<uint16_t>(profile.gridCols, kCols);
  gainRows = std::min<uint16_t>(profile.gridRows, kRows);
  const bool half = gainCols != grid.cols && grid.cols > 0;
  for (size_t c = 0; c < gainCols; ++c) {
    // When the widths differ, every second node is taken but the last column is pinned to the
    // grid's edge: 8 grid columns and 5 gain columns give nodes 0, 2, 4, 6 and 7.
    const size_t source = !half ? c : (c + 1 == gainCols ? grid.cols - 1u : 2 * c);
    gainX[c] = nodeX[std::min<size_t>(source, kCols - 1)];
  }
}

// Uses gainCols, gainRows and gainX, so GainGridOf must have run first. ApplyALS2BaseProfile does
// not call it and relies on the grid left by an earlier ApplyALS2.
void CAdaptiveLS2::DecodeTarget(int profile) {
  calcGainMap(profile, &Set().red, &Set().blue, gainCols, gainRows, gainX.data(), nodeY.data(),
              targetR.data(), targetB.data());
}

void CAdaptiveLS2::UpdateSearchMode() {
  const ProfileSetRecord& set = Set();
  // The order sets the priority: a high value selects mode 1 even when the gain would select mode
  // 2.
  if (searchValue >= set.fullSearchThreshold) {
    searchMode = 1;
  } else if (searchGain > set.gainThreshold) {
    searchMode = 2;
  } else if (searchValue < set.holdThreshold) {
    searchMode = 0;
  }
}

void CAdaptiveLS2::MakeCurrent(int profile) {
  // Runs from the oldest entry down, so each one is copied before it is overwritten.
  for (size_t i = profileHistory.size() - 1; i > 0; --i) {
    profileHistory[i] = profileHistory[i - 1];
    decisionStamps[i] = decisionStamps[i - 1];
  }
  currentProfile = static_cast<int16_t>(profile);
  profileHistory[0] = profileHistory[1] = static_cast<uint16_t>(profile);
  decisionStamps[0] = decisionStamps[1] = frameCounter;
  DecodeTarget(profile);
}

void CAdaptiveLS2::MultiplyPlanes(Profile* profile, bool useTargets, bool clampBelow,
                                  size_t colEnd) {
  const size_t cols = profile->gridCols;
  for (size_t r = 0; r < profile->gridRows; ++r) {
    for (size_t c = 0; c < colEnd && c < cols; ++c) {
      const size_t cell = r * cols + c;
      const float gr = useTargets ? static_cast<float>(targetR[cell]) : appliedR[cell];
      const float gb = useTargets ? static_cast<float>(targetB[cell]) : appliedB[cell];
      profile->plane[2][cell] = Shade(profile->plane[2][cell], gr, clampBelow);
      profile->plane[3][cell] = Shade(profile->plane[3][cell], gb, clampBelow);
    }
  }
}

void CAdaptiveLS2::ApplyALS2(uint32_t x, uint32_t y, int16_t forced, Profile* adjusted,
                             const float* red, const float* blue, const uint8_t* redMask,
                             const uint8_t* blueMask, bool raw, bool clampBelow) {
  // Raw mode overrides a suspension but not a disabled stage.
  if (!enabled || (suspended && !raw) || adjusted == nullptr) return;
  GainGridOf(*adjusted);
  if (raw) {
    // A stored profile beyond the set counts as none: the targets stay unapplied.
    if (!InSet(forced)) return;
    DecodeTarget(forced);
  } else {
    // The inputs have 12 fractional bits, so 4096 is 1.0.
    const float px = std::min(std::max(static_cast<float>(x) / 4096.0f, 0.0f), kMaxPoint);
    const float py = std::min(std::max(static_cast<float>(y) / 4096.0f, 0.0f), kMaxPoint);
    if (resetState == kResetPending) {
      ResetGains();
      smoothedX = px;
      smoothedY = py;
    } else {
      // A placeholder point is replaced outright; blending from it would drag the smoothed point
      // through meaningless positions.
      if (IsSentinel(smoothedX, smoothedY)) {
        smoothedX = px;
        smoothedY = py;
      } else {
        const float speed = static_cast<float>(pointSpeed) / 256.0f;
        smoothedX += (px - smoothedX) * speed;
        smoothedY += (py - smoothedY) * speed;
      }
      if (resetState == kRunning) {
        MoveGainsTowardTargets();
        ++frameCounter;
      }
    }
    // The point and gains have already advanced by here, but without statistics the planes are
    // left unmultiplied and a fresh reset state waits for the first usable frame.
    if (statisticsSeen == 0 || red == nullptr || blue == nullptr) return;
    if (resetState == kJustReset) {
      latchedX = smoothedX;
      latchedY = smoothedY;
    }
    const int result = determineALSprofile(latchedX, latchedY, red, blue, redMask, blueMask,
                                           thumbCols, thumbRows, searchMode);
    // Must follow determineALSprofile, which reads the reset state to decide whether to score
    // everything at once.
    resetState = kRunning;
    // The scoring point moves only once a decision is made, so all batches of a pass are measured
    // against the same point.
    if (decisionState == kDecided) {
      latchedX = smoothedX;
      latchedY = smoothedY;
    }
    if (result >= 0) {
      // The mode changes only between passes; changing it midway would mix scores from different
      // lists.
      UpdateSearchMode();
      if (result != currentProfile) MakeCurrent(result);
    }
  }
  MultiplyPlanes(adjusted, raw || fastMode, clampBelow, adjusted->gridCols >> halfMode);
}

void CAdaptiveLS2::ApplyALS2BaseProfile(int16_t forced, Profile* base, bool raw, bool clampBelow,
                                        bool halfColumns) {
  if (!enabled || (suspended && !raw) || base == nullptr) return;
  if (!raw) {
    if (resetState == kResetPending) ResetGains();
  } else {
    if (!InSet(forced)) return;
    DecodeTarget(forced);
  }
  const bool targets = raw || fastMode;
  const size_t cols = base->gridCols;
  const size_t gains = gainCols;
  for (size_t r = 0; r < base->gridRows; ++r) {
    for (size_t c = 0; c < cols; ++c) {
      float gr = 0;
      float gb = 0;
      const auto gainAt = [&](size_t gc, float weight) {
        const size_t cell = r * gains + std::min(gc, gains - 1);
        gr += weight * (targets ? static_cast<float>(targetR[cell]) : appliedR[cell]);
        gb += weight * (targets ? static_cast<float>(targetB[cell]) : appliedB[cell]);
      };
      // Gains exist for every second column, so odd columns average their two neighbours: column 3
      // takes half of gain columns 1 and 2, while column 4 takes gain column 2 alone.
      if (halfColumns) {
        const float odd = static_cast<float>(c & 1) / 2.0f;
        gainAt(c >> 1, 1.0f - odd);
        gainAt(std::min(c / 2 + 1, cols / 2), odd);
      } else {
        gainAt(c, 1.0f);
      }
      const size_t cell = r * cols + c;
      base->plane[2][cell] = Shade(base->plane[2][cell], gr, clampBelow);
      base->plane[3][cell] = Shade(base->plane[3][cell], gb, clampBelow);
    }
  }
}
