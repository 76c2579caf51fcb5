/*
 * Turns a stream of accelerometer samples, helped by gyro rates when they are recent, into
 * pre-detection, detected and ended notifications. The rings are filled first through tilt and
 * gyro; sample then posts events to the table kRows, whose guards and actions share a start
 * record, an end record and a score. A sample therefore has to be pushed with tilt before sample
 * is called for it, or the end record describes older data. The average filters run beside the
 * gesture and take gravity from that same end record.
 */
#include "zizov/motion/Shared/Motion/LiftToWake/TZLiftToWakeDetector.h"

#include <algorithm>
#include <cmath>

#include "kernel/abort.h"
#include "zizov/motion/events/TZLog.h"

// The owner posts event 1 for each accelerometer sample once its first window is full. The
// detector then posts, on the same sample:
//   2 (motion) on every sample while idle or pre-detecting: the start test, the evidence and the
//     end conditions all look at the newest end record;
//   3 (decide) while pre-detecting, once there are three pieces of evidence and the device has
//     settled (no movement for kSettle);
//   8 (end) while pre-detecting, when the time-out of the final decision has passed;
//   4 (release) on every sample while detected.
// The movement itself is judged from the end record: its direction against the one of kLag
// samples before, its spread and its magnitude.

namespace tz {
namespace {

// Times here are in microseconds, so this is 0.1 s. Each moving sample restarts the wait through
// previous_event_.
constexpr uint64_t kSettle = 100'000;
constexpr uint64_t kEarliestDecision = 500'000;
constexpr size_t kLag = 10;                ///< Samples, 100 ms at 100 Hz.
constexpr float kMovingAngle = 2.0f;       ///< Degrees over kLag samples.
constexpr float kMovingVariance = 2e-4f;   ///< g², summed over the axes.
constexpr float kMovingMagnitude = 0.05f;  ///< g away from 1.
constexpr float kRestVariance = 1e-4f;     ///< g², summed, before a start.
constexpr float kRestMagnitude = 0.1f;     ///< g away from 1, before a start.
constexpr float kStartAngle = 8.0f;        ///< Degrees away from the resting direction.
constexpr uint64_t kGyroRecent = 100'000;  ///< A gyro sample this recent assists.
constexpr size_t kBufferZone = 2;          ///< Gyro samples of 20 ms.
constexpr float kReleaseDistance = 0.5f, kLateReleaseDistance = 0.2f;
constexpr uint64_t kReleaseTime = 250'000, kLateReleaseTime = 2'000'000;
constexpr float kFlatToUprightPitch = 40.0f;  ///< Degrees of pitch change.
constexpr float kStartSevenPitch = 45.0f;     ///< The tuned pitch change of start pose 7.
constexpr float kSteepStart = 60.0f;          ///< Degrees of pitch.

// Neither vector has to be of unit length, as the norms divide out. The floor of 1e-12 turns a
// zero vector into a cosine of 0, thus 90 degrees, instead of a division by zero. The clamp keeps
// rounding from pushing acos out of its domain, which would give NaN.
float AngleBetween(const Vector3& a, const Vector3& b) {
  const float cosine = Dot(a, b) / std::max(Norm(a) * Norm(b), 1e-12f);
  return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kDegreesPerRadian;
}

bool OneOf(uint8_t pose, std::initializer_list<uint8_t> poses) {
  return std::find(poses.begin(), poses.end(), pose) != poses.end();
}

}  // namespace

using M = TZStateMachine;
using D = TZLiftToWakeDetector;

// Guards here also prepare the action of their row: StartCondition fills start_, Invalid sets
// abort_reason_, and the three evidence guards set weight_. Pairing an action with another guard
// would make it work on stale values. The table enters kDetected only on kAccept, which Decide
// posts, and leaves it only on kRelease.
const TZStateMachine::Row D::kRows[] = {
    {.from = kIdle, .event = kSample, .to = kIdle, .action = &D::UpdateEnd},
    {.from = kIdle,
     .event = kMotion,
     .to = kPreDetecting,
     .guard = &D::StartCondition,
     .action = &D::StartPreDetection},
    {.from = kPreDetecting, .event = kSample, .to = kPreDetecting, .action = &D::UpdateEnd},
    {.from = kPreDetecting,
     .event = kMotion,
     .to = kIdle,
     .guard = &D::Invalid,
     .action = &D::Abort},
    {.from = kPreDetecting,
     .event = kMotion,
     .to = kPreDetecting,
     .guard = &D::ViewingPose,
     .action = &D::AddEvidence},
    {.from = kPreDetecting,
     .event = kMotion,
     .to = kPreDetecting,
     .guard = &D::PoseLift,
     .action = &D::AddEvidence},
    {.from = kPreDetecting,
     .event = kMotion,
     .to = kPreDetecting,
     .guard = &D::FlatToUpright,
     .action = &D::AddEvidence},
    {.from = kPreDetecting,
     .event = kMotion,
     .to = kPreDetecting,
     .guard = &D::Decaying,
     .action = &D::Decay},
    {.from = kPreDetecting,
     .event = kDecide,
     .to = kPreDetecting,
     .guard = &D::Enough,
     .action = &D::Decide},
    {.from = kPreDetecting, .event = kEnd, .to = kIdle, .action = &D::End},
    {.from = kPreDetecting, .event = kAccept, .to = kDetected, .action = &D::Detected},
    {.from = kDetected, .event = kSample, .to = kDetected, .action = &D::UpdateEnd},
    {.from = kDetected, .event = kMotion, .to = kDetected},
    {.from = kDetected, .event = kRelease, .to = kIdle, .guard = &D::Released, .action = &D::Clear},
    {.from = kDetected,
     .event = kRelease,
     .to = kIdle,
     .guard = &D::ReleasedLate,
     .action = &D::Clear},
};

TZLiftToWakeDetector::TZLiftToWakeDetector() : machine_(kRows, kIdle, kMachineId, this) {
  first_filter_.initDecimated(0.01f, 0.02f, 0.1f);
  second_filter_.initDecimated(0.01f, 0.02f, 0.1f);
}

void D::setCallbacks(Notify notify, Aborted aborted, void* refcon) {
  notify_ = notify;
  aborted_ = aborted;
  refcon_ = refcon;
}

// Inputs.

void D::tilt(const Vector3& acceleration, uint64_t time) {
  accelerometer_.PushOverwriting(acceleration);
  accelerometer_times_.PushOverwriting(time);
}

bool D::average(const Vector3& a) {
  // The first filter follows the size of the movement, the second the turning of gravity.
  const Vector3 gravity = end_.mean;
  const Vector3 dynamic = a - gravity;
  // The absolute values keep a shake that swings both ways from averaging out to zero in the
  // filter.
  if (first_filter_.update({std::fabs(dynamic[0]), std::fabs(dynamic[1]), std::fabs(dynamic[2])})) {
    first_window_.push(first_filter_.value());
  }
  // The factor 100 turns a change per sample into a rate per second at 100 Hz: 0.002 g between two
  // calls becomes 0.2 g/s. That holds because previous_gravity_ is renewed on each call, whether
  // or not the filter gave a value.
  if (second_filter_.update((1.0f / 0.01f) * (gravity - previous_gravity_))) {
    second_window_.push(second_filter_.value());
  }
  previous_gravity_ = gravity;
  return first_window_.size() > 20;
}

void D::gyro(const Vector3& rate, uint64_t time) {
  const Vector3 corrected = bias_valid_ ? rate - bias_ : rate;
  // The first sample has no interval before it, and a time that does not advance would make the
  // unsigned difference wrap. Both are stored below without adding rotation.
  if (last_gyro_ != 0 && time > last_gyro_) {
    const float seconds = static_cast<float>(time - last_gyro_) * 1e-6f;
    // The length of the rate is integrated, so turning back adds to the total and does not cancel
    // it. A rate of 1 rad/s over 20 ms adds about 1.15 degrees.
    integrated_ += Norm(corrected) * seconds * kDegreesPerRadian;
  }
  gyro_.PushOverwriting(corrected);
  gyro_times_.PushOverwriting(time);
  // Keeps counting after the ring is full, so that a difference of two counts tells how many
  // samples came between them.
  ++gyro_count_;
  last_gyro_ = time;
}

void D::setBias(const Vector3& bias, bool valid) {
  bias_ = bias;
  bias_valid_ = valid;
}

void D::hint(uint8_t hint, uint64_t time, uint32_t activity) {
  // A hint with an older time must not move the clock back, since elapsed times are unsigned
  // differences from now_.
  now_ = std::max(now_, time);
  if (hint == kOnFootStart) {
    on_foot_ = true;
    activity_ = activity;
    // Evidence gathered before walking began no longer counts; a running pre-detection goes on
    // from zero.
    score_ = 0.0f;
  } else if (hint == kOnFootEnd) {
    on_foot_ = false;
    activity_ = 0;
  }
}

// The callbacks and the bias are kept, so the owner need not set them again. No notification is
// sent from here, even if a pre-detection was running.
void D::reset() {
  machine_ = TZStateMachine(kRows, kIdle, kMachineId, this);
  accelerometer_.Clear();
  accelerometer_times_.Clear();
  gyro_.Clear();
  gyro_times_.Clear();
  // StartCondition takes rotation_at_start_ afresh before a new gesture uses the difference of the
  // two.
  integrated_ = 0.0f;
  first_filter_.reset();
  second_filter_.reset();
  first_window_.clear();
  second_window_.clear();
  on_foot_ = false;
  activity_ = 0;
  ClearRecords();
}

// After this the start is not valid and its reference is back at 1 g. The rings are untouched, and
// the next kSample fills the end record again.
void D::ClearRecords() {
  start_ = {};
  end_ = {};
  score_ = 0.0f;
  decided_ = false;
  start_time_ = pre_detection_ = 0;
}

// The events of one sample.

void D::sample(uint64_t time) {
  now_ = time;
  // Has to be the first event: UpdateEnd renews end_, which moving() and the guards of the later
  // events read.
  machine_.post(kSample);
  if (moving()) previous_event_ = time;
  if (machine_.state() == kDetected) {
    machine_.post(kMotion);
    machine_.post(kRelease);
    return;
  }
  machine_.post(kMotion);
  // The state is read again because kMotion may just have started a pre-detection or aborted one.
  if (machine_.state() != kPreDetecting) return;
  // The time-out alone does not end a lift in progress: 1.2 s after a gyro-assisted start, with
  // movement 0.1 s ago, the pre-detection goes on until 0.3 s have passed without movement. The
  // time-out is tested before the score, so it wins when both hold.
  const uint64_t limit = gyroAssisted() ? 1'000'000 : 2'000'000;
  if (now_ - pre_detection_ > limit && now_ - previous_event_ > 300'000) {
    machine_.post(kEnd);
  } else if (score_ >= 3.0f && settled()) {
    machine_.post(kDecide);
  }
}

int D::UpdateEnd(M& m, const void*) {
  D& d = Of(m);
  TZSampleWindow<kEndSamples> last;
  const size_t n = d.accelerometer_.size();
  // Takes the newest five samples, entries 27 to 31 of a full ring, or whatever there is when
  // fewer have arrived.
  for (size_t i = n > kEndSamples ? n - kEndSamples : 0; i < n; ++i) last.push(d.accelerometer_[i]);
  const Vector3 mean = last.mean();
  const float norm = Norm(mean);
  const Vector3 down = -1.0f * mean;
  d.end_.mean = mean;
  d.end_.magnitude = norm;
  // The sensor reads +1 on z when face up, so gravity is the negated mean. With gyro assistance
  // its length is kept: a mean of (0, 0, 1.1) gives (0, 0, -1.1), and thresholds on its components
  // then see the magnitude too. The pose and angles below use the normalised direction in both
  // modes.
  d.end_.gravity = norm > 1e-5f && !d.gyroAssisted() ? (1.0f / norm) * down : down;
  d.end_.angles = AnglesOf(Normalized(down));
  d.end_.pose = PoseOf(Normalized(down), d.end_.angles);
  const Vector3 v = last.variance();
  d.end_.variance = v[0] + v[1] + v[2];
  return 0;
}

// Movement.

bool D::gyroAssisted() const { return last_gyro_ != 0 && now_ - last_gyro_ <= kGyroRecent; }

bool D::moving() const {
  if (end_.variance > kMovingVariance || std::fabs(end_.magnitude - 1.0f) > kMovingMagnitude)
    return true;
  const size_t n = accelerometer_.size();
  // The direction needs 15 samples; before that, only spread and magnitude can report movement.
  if (n < kLag + kEndSamples) return false;
  Vector3 earlier{};
  // The sum is not divided by five because AngleBetween ignores length. In a full ring this sets
  // entries 17 to 21 against 27 to 31.
  for (size_t i = n - kLag - kEndSamples; i < n - kLag; ++i) earlier = earlier + accelerometer_[i];
  return AngleBetween(earlier, end_.mean) > kMovingAngle;
}

bool D::settled() const { return now_ - previous_event_ >= kSettle; }

// Turning about the vertical leaves gravity where it was, so the angle between the two directions
// misses it while the gyro sees it. The larger of the two is taken.
float D::rotation() const {
  const float seen = AngleBetween(start_.gravity, end_.gravity);
  return gyroAssisted() ? std::max(seen, integrated_ - rotation_at_start_) : seen;
}

/// Degrees turned, by the gyro ring, since `time`.
float D::turnedSince(uint64_t time) const {
  float turned = 0.0f;
  for (size_t i = 1; i < gyro_.size(); ++i) {
    // Each interval uses the rate at its end and counts whole even if it began before `time`: with
    // samples at 0 and 20 ms and a `time` of 10 ms, the full 20 ms are added.
    if (gyro_times_[i] <= time) continue;
    const float seconds = static_cast<float>(gyro_times_[i] - gyro_times_[i - 1]) * 1e-6f;
    turned += Norm(gyro_[i]) * seconds * kDegreesPerRadian;
  }
  return turned;
}

/// The mean change of z from one sample to the next, over the ring from `from` on.
float D::verticalChange(size_t from) const {
  float sum = 0.0f;
  size_t count = 0;
  // Starts at 1 at the earliest, as each step needs the sample before it. Values of 1.0, 0.9 and
  // 1.0 g give 0.1, and an empty range gives 0.
  for (size_t i = std::max<size_t>(from, 1); i < accelerometer_.size(); ++i, ++count) {
    sum += std::fabs(accelerometer_[i][2] - accelerometer_[i - 1][2]);
  }
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

// The start.

bool D::StartCondition(M& m, const void*) {
  D& d = Of(m);
  const size_t n = d.accelerometer_.size();
  // Twenty samples leave the five resting ones, a gap of ten and the five of the end record
  // without overlap.
  if (n < 2 * kEndSamples + kLag) return false;
  TZSampleWindow<kEndSamples> rest;
  // The oldest samples in the ring stand for the rest before the movement. If they were not quiet
  // and close to 1 g, there is no direction to measure the lift from.
  for (size_t i = 0; i < kEndSamples; ++i) rest.push(d.accelerometer_[i]);
  const Vector3 v = rest.variance();
  const Vector3 resting = rest.mean();
  const float magnitude = Norm(resting);
  if (v[0] + v[1] + v[2] > kRestVariance || std::fabs(magnitude - 1.0f) > kRestMagnitude)
    return false;
  if (d.gyroAssisted()) {
    // The same span as the accelerometer's: everything after the resting samples.
    if (d.turnedSince(d.accelerometer_times_[kEndSamples - 1]) < kStartAngle) return false;
  } else if (AngleBetween(resting, d.end_.mean) < kStartAngle) {
    return false;
  }
  const Vector3 down = Normalized(-1.0f * resting);
  // Written only once the tests above have passed, so a refused start leaves the record alone.
  d.start_ = {.pose = PoseOf(down),
              .gravity = down,
              .reference = magnitude,
              .valid = true,
              .angles = AnglesOf(down)};
  // A start from kPoseOther still opens a pre-detection, but ViewingPose and AcceptGyro refuse it.
  d.start_.valid = d.start_.pose != kPoseOther;
  // The gyro totals run on across gestures; these two marks let later code take the part since
  // this start.
  d.rotation_at_start_ = d.integrated_;
  d.gyro_at_start_ = d.gyro_count_;
  return true;
}

int D::StartPreDetection(M& m, const void*) {
  D& d = Of(m);
  // The oldest sample in the ring, from the rest before the movement. With a full ring at 100 Hz
  // it lies about 0.31 s before pre_detection_.
  d.start_time_ = d.accelerometer_times_.front();
  d.pre_detection_ = d.now_;
  // Counts the start itself as movement, so settled() stays false for the first 0.1 s.
  d.previous_event_ = d.now_;
  d.score_ = 0.0f;
  d.decided_ = false;
  d.Send(LiftNotification::kPreDetection);
  return 0;
}

// The evidence.

bool D::Invalid(M& m, const void*) {
  // The order of the tests decides the reason reported: a bad end pose hides too little rotation,
  // which hides a wrong magnitude. An upright end after 30 degrees gives reason 1, while a
  // face-down end after the same turn gives 3.
  D& d = Of(m);
  // Only once the movement is over and a decision could be taken.
  if (!d.settled() || d.now_ - d.pre_detection_ <= kEarliestDecision) return false;
  if (d.end_.pose == kPoseOther || d.end_.pose == kPoseFaceDown) {
    d.abort_reason_ = 3;
  } else if (d.rotation() < 35.0f) {
    d.abort_reason_ = 1;
  } else if (std::fabs(d.end_.magnitude - d.start_.reference) > 0.1f) {
    d.abort_reason_ = 2;
  } else {
    return false;
  }
  return true;
}

int D::Abort(M& m, const void*) {
  D& d = Of(m);
  const unsigned s = d.start_.pose, e = d.end_.pose;
  switch (d.abort_reason_) {
    case 1:
      TZ_LOG(1,
             "[Gesture] pre-dectect aborted. Insufficient rotation. startPose, %hhu, endPose %hhu",
             s, e);
      break;
    case 2:
      TZ_LOG(1,
             "[Gesture] pre-dectect aborted. Likely too much dynamics. nonUnitAcc, %.1f, "
             "startPose, %hhu, endPose %hhu",
             static_cast<double>(d.end_.magnitude), s, e);
      break;
    default:
      TZ_LOG(1,
             "[Gesture] pre-detect aborted. Invalid view pose. startPose, %hhu, endPose, %hhu, "
             "endSwivel, %.1f",
             s, e, static_cast<double>(d.end_.angles.swivel));
      break;
  }
  if (d.aborted_ != nullptr) d.aborted_(d.refcon_, d.abort_reason_, d.start_.pose, d.end_.pose);
  d.Send(LiftNotification::kEnded);
  // Comes last because the log, the callback and Send read the poses from the records. The rings
  // stay filled, so a new start can be tested on the next sample.
  d.ClearRecords();
  return 0;
}

// The first test wants a magnitude near the resting one and a small spread. Starts from poses 3
// and 6 get the wider tolerance but no second chance. For the others a light reading can still
// pass: 0.6 g against a reference of 1.0 misses 0.25, yet holds if z changes little from sample to
// sample and the spread stays below 0.045.
bool D::steady() const {
  const float tolerance = OneOf(start_.pose, {3, 6}) ? 0.375f : 0.25f;
  if (std::fabs(end_.magnitude - start_.reference) < tolerance && end_.variance < 0.0225f)
    return true;
  if (OneOf(start_.pose, {3, 6})) return false;
  return end_.magnitude < 1.5f && verticalChange(accelerometer_.size() / 2) < 0.35f &&
         end_.magnitude < start_.reference && start_.reference - end_.magnitude < 0.75f &&
         end_.variance < 0.045f;
}

bool D::ViewingPose(M& m, const void*) {
  D& d = Of(m);
  if (d.end_.pose != kPoseUpright || !d.start_.valid) return false;
  const Vector3& g = d.end_.gravity;
  // Pitches from 83 to 97 degrees add nothing through this guard; PoseLift and FlatToUpright may
  // still count such a sample.
  if (std::fabs(d.end_.angles.pitch - 90.0f) <= 7.0f) return false;
  float ring_variance = 0.0f;
  {
    // The spread of the whole ring, not only of the last five samples, so a rough movement shortly
    // before also rules the sample out.
    TZSampleWindow<kRingSamples> all;
    for (size_t i = 0; i < d.accelerometer_.size(); ++i) all.push(d.accelerometer_[i]);
    const Vector3 v = all.variance();
    ring_variance = v[0] + v[1] + v[2];
  }
  if (!(g[1] < 0.25f && d.end_.angles.pitch - d.start_.angles.pitch >= 20.0f &&
        std::fabs(d.end_.magnitude - d.start_.reference) <= 0.1f && ring_variance < 0.05f)) {
    return false;
  }
  // Starts from poses 1, 3 and 4 need nothing more. Other starts also need almost no gravity along
  // y, a limited share along x, and z pointing away from the screen.
  const bool holds = OneOf(d.start_.pose, {1, 3, 4}) ||
                     (std::fabs(g[1]) < 0.05f && std::fabs(g[0]) < 0.75f && g[2] < 0.0f);
  if (holds) d.weight_ = d.weight(d.start_.pose == kPoseUpright);
  return holds;
}

bool D::PoseLift(M& m, const void*) {
  D& d = Of(m);
  // After Decide has run, this route adds nothing until decided_ is cleared again.
  if (d.accelerometer_.size() < kEndSamples || d.decided_) return false;
  if (!d.PoseSpecific()) return false;
  d.weight_ = d.weight(d.start_.pose == kPoseUpright);
  return true;
}

bool D::PoseSpecific() const {
  const LiftAngles& s = start_.angles;
  const LiftAngles& e = end_.angles;
  const float c =
      std::max(e.swivel - s.swivel, gyroAssisted() ? integrated_ - rotation_at_start_ : 0.0f);
  // Grows from 0 at 20 degrees to 1 at 65 degrees of turn.
  const float scale = c > 20.0f ? (c - 20.0f) / 45.0f : 0.0f;
  const float pitch_change = e.pitch - s.pitch;
  const float magnitude_change = std::fabs(end_.magnitude - start_.reference);
  const uint8_t end = end_.pose;
  const bool steady_now = steady();
  const bool upright_start = s.pitch >= 70.0f && s.pitch <= 110.0f && s.swivel <= 15.0f;
  switch (start_.pose) {
    case kPoseUpright: {
      // The more the device turned, the more spread is allowed: 0.01 up to 20 degrees, 0.02 at
      // 42.5 and 0.03 from 65 on, without a jump at the top.
      const float limit = scale > 1.0f ? 0.03f : (4 * scale + 2) * 0.005f;
      return magnitude_change < 0.375f && c >= 22.918312f && end != kPoseFlat &&
             end_.variance < limit && OneOf(end, {1, 4, 5});
    }
    case kPoseFlat: {
      // Swivel and pitch add up, so 20 degrees of one and 15 of the other are enough together.
      const float change = std::fabs(e.swivel - s.swivel) + std::fabs(pitch_change);
      const bool tilted = std::fabs(end_.gravity[0]) > 0.25f;
      return change >= 32.5f && steady_now &&
             (OneOf(end, {1, 3, 4}) || tilted || (end == kPoseFlat && e.pitch <= 30.0f));
    }
    case kPoseLow: {
      const float needed = upright_start ? 40.0f : 30.0f;
      return pitch_change > needed && steady_now && OneOf(end, {1, 3, 4}) && e.pitch <= 110.0f &&
             (!upright_start || e.pitch <= 45.0f);
    }
    case kPoseSideways:
      return steady_now && std::fabs(e.swivel - s.swivel) + std::fabs(pitch_change) > 70.0f &&
             OneOf(end, {1, 3, 4}) && e.pitch <= 110.0f;
    case kPoseMoving:
      if (!(pitch_change > kStartSevenPitch && magnitude_change < 0.25f &&
            (e.pitch <= 70.0f || start_.valid))) {
        return false;
      }
      return end != kPoseFaceDown && (e.pitch > 160.0f || end != kPoseFlat);
    default: {
      // The activity given with the on-foot hint can widen the swivel limit; it is 0 when not on
      // foot, which leaves 20 degrees.
      const float swivel_limit = (activity_ & 0x50) != 0 ? 35.0f : 20.0f;
      float needed = e.pitch >= 70.0f ? 40.0f : 35.0f;
      // A known start pose asks for less: an end pitch of 60 degrees then needs a change above 30,
      // not 35.
      if (start_.valid) needed -= 5.0f;
      const bool turned = pitch_change > needed || std::fabs(e.swivel - s.swivel) > 50.0f;
      return steady_now && e.swivel <= swivel_limit && (e.swivel < 10.0f || e.pitch < 80.0f) &&
             turned && (end > 6 || OneOf(end, {1, 3, 4, 5}));
    }
  }
}

bool D::FlatToUpright(M& m, const void*) {
  D& d = Of(m);
  const bool holds = d.start_.pose == kPoseFlat && d.end_.pose == kPoseUpright &&
                     d.end_.angles.pitch - d.start_.angles.pitch >= kFlatToUprightPitch &&
                     d.steady();
  // Full weight without asking weight(), as the clear change of pose and pitch is already tested.
  if (holds) d.weight_ = 1.0f;
  return holds;
}

// Evidence counts 1, or 0.6 when the lift is less clear. Three full pieces reach the score of 3,
// while four weak ones stop at 2.4. From an upright start, a piece is weak only when the pitch
// rose by 30 degrees or less and the ring shows movement.
float D::weight(bool start_upright) const {
  const float pitch_change = end_.angles.pitch - start_.angles.pitch;
  if (start_upright) {
    TZSampleWindow<kRingSamples> all;
    for (size_t i = 0; i < accelerometer_.size(); ++i) all.push(accelerometer_[i]);
    const Vector3 v = all.variance();
    return pitch_change <= 30.0f && v[0] + v[1] + v[2] >= 0.005f ? 0.6f : 1.0f;
  }
  const bool weak =
      rotation() <= 35.0f || end_.pose == kPoseSideways || start_.angles.pitch > kSteepStart;
  return weak ? 0.6f : 1.0f;
}

int D::AddEvidence(M& m, const void*) {
  D& d = Of(m);
  d.score_ += d.weight_;
  return 0;
}

bool D::Decaying(M& m, const void*) {
  const D& d = Of(m);
  return d.score_ > 0.0f && !d.settled();
}

int D::Decay(M& m, const void*) {
  D& d = Of(m);
  // Each sample this runs on costs one full piece, so 2.6 falls to 1.6; the floor keeps later
  // evidence from having to pay off a debt.
  d.score_ = std::max(0.0f, d.score_ - 1.0f);
  return 0;
}

// The decision.

bool D::Enough(M& m, const void*) { return Of(m).score_ >= 3.0f; }

int D::Decide(M& m, const void*) {
  D& d = Of(m);
  const bool accepted = d.gyroAssisted() ? d.AcceptGyro() : d.AcceptAccelerometer();
  // Set after the choice, because AcceptAccelerometer reads it, and before the post, because End
  // clears it with the records. The post runs inside an action, so the machine has to cope with
  // nested events.
  d.decided_ = true;
  return d.machine_.post(accepted ? kAccept : kEnd);
}

bool D::AcceptGyro() const {
  const uint64_t elapsed = now_ - pre_detection_;
  if (!start_.valid) return false;
  // Past half a second a valid start is enough. Between 0.25 and 0.5 s the lift has to prove
  // itself by a large and fast turn.
  if (elapsed > 500'000) return true;
  if (elapsed < 250'000) return false;
  const float since = integrated_ - rotation_at_start_;
  // The share of the rotation that the gyro measured: 50 degrees against 70 seen by gravity gives
  // 0.71, just above the 0.7 needed below. The floor avoids dividing by zero.
  const float fraction = since / std::max(rotation(), 1e-3f);
  if (rotation() < 60.0f) return false;
  if (fraction > 1.0f) return true;
  if (fraction <= 0.7f) return false;
  const size_t samples =
      static_cast<size_t>(std::min<uint64_t>(gyro_count_ - gyro_at_start_, gyro_.size()));
  // At 20 ms a sample, the 0.25 s required above bring about 12, so more than two are expected.
  // Fewer go to MRL_abort and not to a plain refusal.
  if (samples <= kBufferZone) {
    MRL_abort(
        "Assertion failed: idxPre > bufferZone, file "
        "Shared/Motion/LiftToWake/TZLiftToWakeDetector, "
        "line 719:Time since pre-detection is too short.");
  }
  // Skips the first two samples after the start: with 12 since then and a full ring, entries 22 to
  // 31 are searched for a rate above 3 rad/s, compared as its square.
  for (size_t i = gyro_.size() - samples + kBufferZone; i < gyro_.size(); ++i) {
    if (Dot(gyro_[i], gyro_[i]) > 9.0f) return true;
  }
  return false;
}

bool D::AcceptAccelerometer() const {
  const uint64_t elapsed = now_ - pre_detection_;
  if (elapsed < 500'001) return false;
  const float change = verticalChange(accelerometer_.size() / 2);
  if (start_.valid && change < 0.5f) return true;
  // A valid start with z changing by 0.5 or more is refused below as well, so this slower route in
  // effect serves starts without a known pose.
  if (elapsed <= 1'000'000 || decided_) return false;
  TZSampleWindow<kRingSamples> all;
  for (size_t i = 0; i < accelerometer_.size(); ++i) all.push(accelerometer_[i]);
  const Vector3 v = all.variance();
  if (v[0] + v[1] + v[2] >= 0.25f || change >= 0.5f) return false;
  // The negated z is 1 face up and 0 upright, so a fall from 0.9 to 0.8 means the screen was
  // raised within the same pose.
  const bool higher = end_.pose == start_.pose && end_.pose != kPoseFlat &&
                      -end_.gravity[2] < -start_.gravity[2] - 0.05f;
  // The end direction turned towards the user: its projection on the start direction shrank.
  const bool projected = Dot(start_.gravity, end_.gravity) < 0.95f && end_.gravity[1] < 0.0f;
  return higher || projected;
}

int D::End(M& m, const void*) {
  D& d = Of(m);
  d.Send(LiftNotification::kEnded);
  // Emptying the rings makes StartCondition wait for 20 new samples, 0.2 s at 100 Hz, so the
  // movement just ended cannot start another pre-detection. The notification goes out first
  // because it carries the poses.
  d.accelerometer_.Clear();
  d.accelerometer_times_.Clear();
  d.gyro_.Clear();
  d.gyro_times_.Clear();
  d.ClearRecords();
  return 0;
}

int D::Detected(M& m, const void*) {
  D& d = Of(m);
  // Release is measured from this direction, so it stays fixed while end_ follows the samples.
  d.remembered_ = d.end_.gravity;
  d.detected_ = d.now_;
  d.Send(LiftNotification::kDetected);
  return 0;
}

// The release.

bool D::Released(M& m, const void*) {
  const D& d = Of(m);
  // Between unit vectors a distance of 0.5 is about 29 degrees. ReleasedLate accepts 0.2, about
  // 11.5 degrees, but only after two seconds.
  return Norm(d.end_.gravity - d.remembered_) > kReleaseDistance &&
         d.now_ - d.detected_ > kReleaseTime;
}

bool D::ReleasedLate(M& m, const void*) {
  const D& d = Of(m);
  return Norm(d.end_.gravity - d.remembered_) > kLateReleaseDistance &&
         d.now_ - d.detected_ > kLateReleaseTime;
}

// A release sends no notification; the owner can see it through state() or idle().
int D::Clear(M& m, const void*) {
  Of(m).ClearRecords();
  return 0;
}

void D::Send(uint8_t event) {
  const LiftNotification n{.event = event,
                           .mode = static_cast<uint8_t>(gyroAssisted() ? 2 : 1),
                           .start_pose = start_.pose,
                           .end_pose = end_.pose};
  TZ_LOG(1, "[Gesture] notify %hhu, mode %hhu, start %hhu, end %hhu", unsigned{n.event},
         unsigned{n.mode}, unsigned{n.start_pose}, unsigned{n.end_pose});
  if (notify_ != nullptr) notify_(refcon_, n);
}

}  // namespace tz
