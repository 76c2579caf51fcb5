/*
 * Keeps a short ring of admitted calibrations and moves a single selection towards the one that
 * the largest group supports. An offer passes through admission, then a consensus search over the
 * ring, then a test against the present selection; it can change the ring and still leave the
 * selection alone. Confidence is the supporting count divided by the ring's capacity, so a partly
 * filled ring cannot reach full confidence.
 */
#include "zizov/motion/Shared/Motion/compass/TZCalibrationHistory.h"

#include <cmath>

#include "zizov/motion/Shared/Motion/compass/TZCompassRecord.h"

namespace tz {
namespace {

constexpr uint64_t kWindow = 60'000'000;
constexpr uint64_t kLongGap = 4'999'999, kShortGap = 999'999;
constexpr uint64_t kTwoHours = 7'200'000'000;
constexpr float kNearBias = 17.64f;  ///< µT², 4.2 µT.
constexpr float kFarBias = 158.76f;  ///< µT², 12.6 µT.
constexpr float kRadiusAgreement = 0.2f;
// Three supporters give 3/15, which as a float is just below this value, so a selection counts as
// confident from four on.
constexpr float kConfidentSelection = 0.20000002f;
constexpr float kCount = static_cast<float>(TZCalibrationHistory::kCapacity);

float FitQuality(const CalibrationRecord& record) { return record.fit_quality; }

float BiasDistance2(const CalibrationRecord& a, const CalibrationRecord& b) {
  const Vector3 d = BiasOf(a) - BiasOf(b);
  return Dot(d, d);
}

// The radius tolerance is relative to `a`, so the order matters: radii 50 and 41 agree from the
// first (9 < 10) but not from the second (9 > 8.2).
bool Agree(const CalibrationRecord& a, const CalibrationRecord& b) {
  const float radius = MeanRadiusOf(a);
  return BiasDistance2(a, b) < kNearBias &&
         std::fabs(radius - MeanRadiusOf(b)) < kRadiusAgreement * radius;
}

// A negative error skips the radius limit, and the quality bar rises from 0.52 to 0.8 in return.
bool Candidate(float quality, float error) {
  return (error >= 0.0f && quality >= 0.52f && error <= 0.2f) || (error < 0.0f && quality >= 0.8f);
}

}  // namespace

TZCalibrationHistory::TZCalibrationHistory() : selection_(DefaultCalibration()) {}

bool TZCalibrationHistory::offer(const CalibrationRecord& record, uint64_t time) {
  if (!Admit(record, time)) return false;
  const Choice choice = Consensus(time);
  if (!Takes(choice)) return false;
  selection_ = entries_[choice.representative];
  confidence_ = static_cast<float>(choice.count) / kCount;
  selection_.confidence = confidence_ >= kConfidentSelection ? 1 : 0;
  selection_.level = kQualityWithMagnitude;
  return true;
}

void TZCalibrationHistory::restart(uint8_t level) {
  // Entries stay in the ring at either level. The old selection has to be appended before it is
  // overwritten by the default below.
  if (level == 1) {
    confidence_ = std::fmin(confidence_, 1.0f / kCount);
    Append(selection_, selection_.time);
  } else {
    confidence_ = 0.0f;
  }
  selection_ = DefaultCalibration();
}

/// Into the ring: a new window, a better-spaced candidate, or a better replacement of the newest.
bool TZCalibrationHistory::Admit(const CalibrationRecord& record, uint64_t time) {
  if (record.level == 0) return false;
  const float b = FitQuality(record), c = record.radius_error;
  if (!Candidate(b, c)) return false;
  if (size_ == 0 || time >= deadline_) {
    Append(record, time);
    deadline_ = time + kWindow;
    return true;
  }
  // The size check above guarantees an entry here. Times must not run backwards, since the
  // unsigned difference would wrap into a huge gap.
  CalibrationRecord& newest = entries_[size_ - 1];
  const uint64_t d = time - newest.time;
  // A candidate of quality 0.85 and radius error 0.15 gets its own entry 6 s after the newest, but
  // at 2 s it can only replace the newest. These appends do not extend the deadline.
  if ((d > kLongGap && c >= 0.0f && b > 0.8f) ||
      (d > kShortGap && (b >= 0.95f || (c >= 0.0f && b > 0.8f && c <= 0.102f)))) {
    Append(record, time);
    return true;
  }
  if (b > FitQuality(newest)) {
    newest = record;
    newest.time = time;
    return true;
  }
  return false;
}

void TZCalibrationHistory::Append(const CalibrationRecord& record, uint64_t time) {
  // The shift moves every index down by one, so a Choice does not outlive an append, and `record`
  // must not refer into entries_.
  if (size_ == kCapacity) {
    for (size_t i = 1; i < kCapacity; ++i) entries_[i - 1] = entries_[i];
    --size_;
  }
  entries_[size_] = record;
  entries_[size_].time = time;
  ++size_;
}

size_t TZCalibrationHistory::countOf(size_t i) const { return ChoiceOf(i).count; }

// Supporters have to agree with entry `i`, not with one another; the best fit among them and `i`
// becomes the representative.
TZCalibrationHistory::Choice TZCalibrationHistory::ChoiceOf(size_t i) const {
  Choice choice{.count = 1, .representative = i};
  for (size_t j = 0; j < size_; ++j) {
    if (j == i || !Agree(entries_[i], entries_[j])) continue;
    ++choice.count;
    if (FitQuality(entries_[j]) > FitQuality(entries_[choice.representative])) {
      choice.representative = j;
    }
  }
  return choice;
}

/// The newest entry's consensus, or an older one that clearly more entries agree with.
TZCalibrationHistory::Choice TZCalibrationHistory::Consensus(uint64_t time) const {
  Choice choice = ChoiceOf(size_ - 1);
  if (size_ <= 2) return choice;
  for (size_t i = size_ - 1; i-- > 0;) {
    const CalibrationRecord& entry = entries_[i];
    // A recent, well-fitting older entry ends the search once the choice has three supporters, so
    // long-past groups cannot outvote it.
    if (time - entry.time < kTwoHours && FitQuality(entry) > 0.8f && choice.count > 2) break;
    const Choice older = ChoiceOf(i);
    const float chosen = FitQuality(entries_[choice.representative]);
    // An entry clearly worse than the chosen fit needs one more supporter: against count 3 and
    // quality 0.9, an entry of 0.75 needs five, not four.
    const size_t margin = FitQuality(entry) <= 0.95f * chosen ? 1 : 0;
    if (older.count > choice.count + margin) choice = older;
  }
  return choice;
}

bool TZCalibrationHistory::Prefers(const Choice& choice) const {
  const float confidence = static_cast<float>(choice.count) / kCount;
  return confidence > confidence_ ||
         (confidence == confidence_ &&
          FitQuality(entries_[choice.representative]) >= FitQuality(selection_));
}

/// Whether the choice replaces the selection.
bool TZCalibrationHistory::Takes(const Choice& choice) const {
  if (size_ <= 2) return confidence_ <= 0.2f && Prefers(choice);
  const CalibrationRecord& chosen = entries_[choice.representative];
  const float dq = FitQuality(chosen) - FitQuality(selection_);
  const float dc = static_cast<float>(choice.count) / kCount - confidence_;
  const float distance = BiasDistance2(chosen, selection_);
  const bool older = selection_.time < chosen.time;
  // For nearly the same bias, more support may cost up to 0.04 of quality, while equal support
  // needs a better fit.
  if (distance < kNearBias) return (dq > -0.04f && dc > 0.0f) || (dq > 0.0f && dc == 0.0f);
  if (distance <= kFarBias) {
    // Testing `older` first keeps the unsigned time difference from wrapping. Beyond 12.6 µT,
    // being newer is enough.
    return older && (chosen.time - selection_.time > kTwoHours || dc > 0.0f || dq > -0.1f);
  }
  return older;
}

}  // namespace tz
