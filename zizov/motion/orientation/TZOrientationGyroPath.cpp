/*
 * Follows turns about the screen normal from filtered gyro rates. Each filtered rate enters the
 * windows, may start a candidate, then adds to its angle or ends it, and finally decides whether a
 * rotation is held. Fast rates also lower the caller's settling counter, which delays the
 * classifier's verdict. Candidate credit builds up over several candidates and is cleared by
 * clearRotation(), while the angle starts again with each one.
 */
#include "zizov/motion/orientation/TZOrientationGyroPath.h"

#include <algorithm>
#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

// A rotation candidate about z: its start, its end as a transient, and its strikes.
constexpr float kLargestCrossRate = 90.0f;
constexpr float kCandidateMargin = 30.0f, kCandidateGain = 1.25f;
constexpr float kCandidateMeanRate = 45.0f, kCandidateRate = 75.0f;
constexpr float kFaceLimit = 0.9f, kUnitTolerance = 0.3f;
constexpr float kReversalMean = 30.0f;
constexpr float kStrikeDrop = 15.0f, kLateStrikeDrop = 10.0f, kHardDrop = 30.0f, kEndDrop = 50.0f;
constexpr uint32_t kLastStrike = 4;
// The hold of a recognised rotation.
constexpr float kHoldAngle = 35.0f, kLongAngle = 65.0f;
constexpr float kHoldVariance = 400.0f;
constexpr int32_t kHoldCandidates = 3;

}  // namespace

TZOrientationGyroPath::TZOrientationGyroPath() {
  // A 0.005 s step and a 0.05 s period make one output of ten samples.
  filter_.initDecimated(kStep, kPeriod, kTimeConstant);
}

void TZOrientationGyroPath::reset() {
  filter_.reset();
  window_.clear();
  rotation_window_.Clear();
  previous_ = first_ = 0;
  watching_ = candidate_ = held_ = rotating_ = false;
  clearRotation();
}

void TZOrientationGyroPath::start() {
  // A zero previous time exempts the first sample from the gap test, so a pause while the gyro was
  // off is not taken for a gap.
  previous_ = first_ = 0;
  watching_ = true;
}

// Leaves candidate_ and held_ alone. A running candidate goes on from angle 0, and the next
// TestHold() drops a hold, since no angle is left to support it.
void TZOrientationGyroPath::clearRotation() {
  angle_ = 0.0f;
  candidates_ = 0;
  strikes_ = 0;
  rates_seen_ = 0;
}

void TZOrientationGyroPath::nix() {
  TZ_LOG(1, "[Orientation] Nixed rotationAroundZ state.");
  candidate_ = held_ = false;
  // The count is signed because penalties can take it below 0.
  --candidates_;
  angle_ *= 0.8f;
}

float TZOrientationGyroPath::rotationRate() const {
  float sum = 0.0f;
  for (size_t i = 0; i < rotation_window_.size(); ++i) sum += rotation_window_[i];
  return rotation_window_.empty() ? 0.0f : sum / static_cast<float>(rotation_window_.size());
}

float TZOrientationGyroPath::largestRate() const {
  float largest = 0.0f;
  for (size_t i = 0; i < window_.size(); ++i) largest = std::max(largest, LargestAbs(window_[i]));
  return largest;
}

bool TZOrientationGyroPath::noFastRate() const { return largestRate() < kFastestSettlingRate; }

void TZOrientationGyroPath::take(const Vector3& rate, uint64_t time, const OrientationTilt& tilt,
                                 int32_t& settling) {
  ++sequence_;
  if (!filter_.update(rate)) return;
  // While rotation is not watched, only the rate window is kept up to date; no candidate can
  // start.
  if (!watching_) {
    window_.push(filter_.value());
    return;
  }
  // The limit is two and a half 50 ms steps: one lost output passes, two do not. Testing for an
  // earlier time first keeps the unsigned difference from wrapping. The offending sample is
  // dropped and the next one starts afresh.
  if (previous_ != 0 && (time < previous_ || time - previous_ > kLargestGap)) {
    TZ_LOG(1, "[Orientation] Gyro gap or out of order! seq %u, deltaInterval=%llu", sequence_,
           static_cast<unsigned long long>(time - previous_));
    window_.clear();
    rotation_window_.Clear();
    previous_ = 0;
    return;
  }
  if (first_ == 0) first_ = time;
  previous_ = time;
  Filtered(filter_.value(), time, tilt, settling);
}

void TZOrientationGyroPath::Filtered(const Vector3& rate, uint64_t, const OrientationTilt& tilt,
                                     int32_t& settling) {
  window_.push(rate);
  rotation_window_.PushOverwriting(rate[2]);
  const float z = rate[2];
  if (!candidate_ && tilt.upright) MaybeStartCandidate(z);
  // Runs in the same call that starts a candidate, so the starting rate already counts towards the
  // angle.
  if (candidate_) FollowCandidate(z, tilt);
  // A hold outlives its candidate, so it is tested on its own until it fails.
  if (candidate_ || held_) TestHold(z, tilt);
  const float largest = largestRate();
  if (largest > kRotatingRate) {
    rotating_ = true;
    if (largest > kFastRate) --settling;
    TZ_LOG(2, "SENSOR,[Orientation],Rotating! Current max gyro rate %.3f", largest);
  }
  previous_z_ = z;
  ++rates_seen_;
}

void TZOrientationGyroPath::MaybeStartCandidate(float z) {
  const Vector3 m = window_.mean();
  const float cross = std::max(std::fabs(m[0]), std::fabs(m[1]));
  if (cross >= kLargestCrossRate) return;
  // Adding the newest rate to the mean lets opposite signs cancel. With a cross rate of 10 the sum
  // must exceed 50: a mean of 40 and a z of 80 start a candidate, while 40 and 40 pass here but
  // fail the next test.
  if (std::fabs(m[2] + z) <= (cross + kCandidateMargin) * kCandidateGain) return;
  if (std::fabs(m[2]) <= kCandidateMeanRate && std::fabs(z) <= kCandidateRate) return;
  candidate_ = true;
  ++candidates_;
  angle_ = 0.0f;
  strikes_ = 0;
  rates_seen_ = 0;
}

void TZOrientationGyroPath::FollowCandidate(float z, const OrientationTilt& tilt) {
  if (tilt.deviation < kUnitTolerance && std::fabs(tilt.face) > kFaceLimit) return EndCandidate();
  angle_ += z / 20.0f;  // Degrees in one 50 ms step.
  const float turned = std::fabs(angle_);
  const float reverse = turned > 75.0f ? 15.0f : 2.0f;
  const float mean = rotationRate();
  // The newest rate runs against the recent mean: 80, 60 and -5 average 45, so -5 ends the
  // candidate. Past 75 degrees it takes 15 the other way, not 2.
  if ((mean < -kReversalMean && z >= reverse) || (mean > kReversalMean && z <= -reverse)) {
    TZ_LOG(1, "[Orientation] Transient!");
    rotating_ = true;
    return EndCandidate();
  }
  // Catches a change of sign when the mean is too small for the test above, from the candidate's
  // third rate on.
  if (turned <= kLongAngle && rates_seen_ >= 2 && z * previous_z_ < 0.0f) {
    TZ_LOG(1, "[Orientation] Likely transient.");
    return EndCandidate();
  }
  const float drop = std::fabs(previous_z_) - std::fabs(z);
  // Speeding up gives a negative drop and returns here too.
  if (drop <= (turned > 45.0f ? kLateStrikeDrop : kStrikeDrop)) return;
  ++strikes_;
  // A fall from 120 to 80 costs two candidates and a fifth of the angle, but the candidate goes
  // on; from 100 to 45 ends it.
  if (drop > kHardDrop) {
    candidates_ -= 2;
    angle_ *= 0.8f;
  } else {
    --candidates_;
  }
  if (drop > kEndDrop || strikes_ >= kLastStrike) EndCandidate();
}

void TZOrientationGyroPath::TestHold(float z, const OrientationTilt& tilt) {
  const float rate = std::fabs(z);
  const float combined = 0.6f * rate + 0.4f * std::fabs(window_.mean()[2]);
  const Vector3 v = window_.variance();
  // The last condition lets the mean exceed the newest rate by at most an eighth, which rules out
  // a turn that is slowing down: at 80, a mean of 88 passes and 92 fails.
  const bool steady = rate < kLargestCrossRate && combined <= rate + 60.0f && combined <= 135.0f &&
                      std::max({v[0], v[1], v[2]}) < kHoldVariance && combined <= 1.05f * rate;
  const float turned = std::fabs(angle_);
  float needed = kHoldAngle;
  if (tilt.face > 0.1f) needed += 5.0f;
  if (tilt.face > 0.3f) needed += 10.0f;
  const bool tilted = tilt.face > -0.85f && tilt.face < 0.25f;
  // As each start adds one candidate, this way needs at least four starts since the last clearing,
  // and more after penalties.
  const bool counted = steady && tilted && turned > needed && candidates_ > kHoldCandidates;
  // A turn beyond 65 degrees is held whatever the count, tilt or steadiness, within the rate
  // limit.
  const bool long_turn = turned > kLongAngle && rate <= (turned > 100.0f ? 255.0f : 225.0f);
  held_ = counted || long_turn;
}

}  // namespace tz
