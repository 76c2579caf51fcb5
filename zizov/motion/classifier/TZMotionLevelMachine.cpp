/*
 * Turns the statistics of one window into events for a table-driven state machine and, in state 3,
 * follows the device's tilt. step() posts a level event, then an alignment event, then possibly a
 * speed event; the table's guards and actions reach the window through window_, which is set for
 * that call alone. trackTilt() belongs after step(), since it acts on the state step() leaves. The
 * two halves share reference_, the tilt to compare against, where a negative value means none.
 * output() then packs the state and the tilt flag into a record.
 */
#include "zizov/motion/classifier/TZMotionLevelMachine.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

/// g² over the last 16 samples.
constexpr float kMotionVariance = 0.00459375f;
// The gap between the two limits is hysteresis: a side mean of 0.007 g neither counts as tilted
// nor passes Level, so it moves the machine neither out of rest nor back to it.
constexpr float kTiltedMean = 0.009f;  ///< g.
constexpr float kLevelMean = 0.005f;   ///< g.
// As standard deviations these are about 0.0087 g sideways and 0.024 g vertically.
constexpr float kStillSideVariance = 7.640625e-5f, kStillVerticalVariance = 0.00058593747f;
constexpr uint32_t kStillWindows = 8;
// A quarter of kMotionVariance.
constexpr float kQuietVariance = 0.0011484375f;
constexpr uint32_t kReferenceWindows = 9;
constexpr uint32_t kCountedWindows = 10;
// Steady-tilt limits, radians and rad².
constexpr float kTiltChange = 0.34906f;  ///< 20°.
constexpr float kFlatTilt = 0.43633f;    ///< 25°.
constexpr float kTiltMatch = 0.2618f;    ///< 15°.
// The squares of 13° and 20°, so they compare directly with a variance.
constexpr float kSteadyVariance = 0.05148f, kBreakVariance = 0.12185f;
constexpr uint32_t kDriftWindows = 40, kRunWindows = 5;

enum Event : uint8_t {
  kStart = 1,
  kQuiet = 3,
  kTilted = 4,
  kMoving = 5,
  kAligned = 6,
  kUnaligned = 7,
  kSpeed = 8
};

}  // namespace

using L = TZMotionLevelMachine;

// Columns are state, event, next state, guard and action. Where a state and event have two rows,
// the guarded one stands before the Always row that serves as its fallback, so keep that order.
// State 3 has no row for kQuiet, kTilted or kMoving: apart from kStart, it is left only by
// kAligned when Level holds.
constexpr TZStateMachine::Row L::kRows[] = {
    {0, kMoving, 3, Always, Clear},
    {0, kTilted, 2, Always, KeepTilt},
    {0, kQuiet, 2, Always, KeepTilt},
    {0, kStart, 0},

    {1, kTilted, 3, Always, RememberTilt},
    {1, kMoving, 3, Always, RememberTilt},
    {1, kQuiet, 1, Still, CountStillRealign},
    {1, kQuiet, 2, Always, CountStill},
    {1, kStart, 0},
    {1, kSpeed, 3, Always, Clear},

    {2, kMoving, 3, Always, RememberTilt},
    {2, kTilted, 3, Always, RememberTilt},
    {2, kQuiet, 1, Still, CountStillRealign},
    {2, kQuiet, 2, Always, CountStill},
    {2, kStart, 0},
    {2, kSpeed, 3, Always, Clear},

    {3, kStart, 0},
    {3, kAligned, 2, Level, KeepTilt},
    {3, kAligned, 3, Always, ClearAlignment},
    {3, kUnaligned, 3, Always, RealignIfQuiet},
};

TZMotionLevelMachine::TZMotionLevelMachine() : machine_(kRows, 0, kId, this) {}

void TZMotionLevelMachine::start() { (void)machine_.post(kStart); }

void TZMotionLevelMachine::step(TZClassifierWindow& window, bool speed_over, bool forced_motion) {
  // Must be set before the first post, because guards and actions dereference it.
  window_ = &window;
  const TZWindowFacts& f = window.facts();
  const auto& v = f.recent_variance;
  // Motion outranks tilt, and one axis over the limit is enough. Tilt looks at axes 0 and 2 only,
  // as axis 1 is the vertical one.
  const bool moving = forced_motion || std::max({v[0], v[1], v[2]}) > kMotionVariance;
  const bool tilted =
      std::abs(f.recent_mean[0]) > kTiltedMean || std::abs(f.recent_mean[2]) > kTiltedMean;
  (void)machine_.post(moving ? kMoving : tilted ? kTilted : kQuiet);
  (void)machine_.post(window.facts().aligned ? kAligned : kUnaligned);
  if (speed_over) (void)machine_.post(kSpeed);
  window_ = nullptr;
}

// State 3 is reported as 4, which is the value output() tests when it grades.
uint32_t TZMotionLevelMachine::code() const {
  switch (state()) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 4;
    default:
      return 0;
  }
}

TZMachineOutput TZMotionLevelMachine::output(uint64_t newest_time) const {
  TZMachineOutput out;
  out.code = code();
  out.kind = 2;
  out.steady_tilt = static_cast<uint32_t>(steady_);
  if (steady_ != 0) {
    // The first three flagged windows give grade 1, the fourth and later ones grade 2.
    out.grade = flagged_windows_ < 4 ? 1 : 2;
  } else {
    // Without a flag, grade 2 needs code 4 and a largest axis variance above 0.18 g².
    out.grade = out.code == 4 && 2 * spread_ > 0.36f ? 2 : 0;
  }
  out.moving = state() == 3;
  out.timestamp = newest_time;
  out.other_code = out.code;
  out.other_kind = 2;
  return out;
}

// Guards.

bool L::Still(M& m, const void*) {
  const L& l = Of(m);
  const auto& v = l.window_->facts().recent_variance;
  const bool quiet =
      v[0] < kStillSideVariance && v[2] < kStillSideVariance && v[1] < kStillVerticalVariance;
  // The guard runs before CountStill adds this window, hence the + 1. With still_windows_ at 8 the
  // sum is 9 and the guard passes, so it takes nine still windows in a row.
  return quiet && l.still_windows_ + 1 > kStillWindows;
}

bool L::Level(M& m, const void*) {
  const TZWindowFacts& f = Of(m).window_->facts();
  return std::abs(f.recent_mean[0]) < kLevelMean && std::abs(f.recent_mean[2]) < kLevelMean &&
         f.recent_variance[1] < kMotionVariance;
}

// Actions.

int L::Clear(M& m, const void* a) {
  Of(m).windows_ = 0;
  return ClearAlignment(m, a);
}

int L::ClearAlignment(M& m, const void*) {
  Of(m).window_->clearAlignment();
  return 0;
}

int L::KeepTilt(M& m, const void*) {
  L& l = Of(m);
  // An existing reference is left alone; only a missing one (negative) is filled in.
  if (l.reference_ < 0) l.reference_ = l.window_->facts().tilt_mean;
  return 0;
}

int L::RememberTilt(M& m, const void* a) {
  L& l = Of(m);
  // Tested before Clear() zeroes windows_. After a shorter rest than nine counted windows, the
  // older reference stays.
  if (l.windows_ >= kReferenceWindows) l.reference_ = l.window_->facts().tilt_mean;
  return Clear(m, a);
}

int L::CountStill(M& m, const void*) {
  L& l = Of(m);
  const TZWindowFacts& f = l.window_->facts();
  ++l.windows_;
  // Takes effect from the eleventh counted window, when the tilt has moved more than 20° from the
  // reference.
  if (l.reference_ >= 0 && l.state() == 1 && l.windows_ > kCountedWindows &&
      std::abs(f.tilt_mean - l.reference_) > kTiltChange) {
    l.reference_ = -1;
  }
  const auto& v = f.recent_variance;
  const bool still =
      v[0] < kStillSideVariance && v[2] < kStillSideVariance && v[1] < kStillVerticalVariance;
  // A single window over a still limit restarts the count.
  l.still_windows_ = still ? l.still_windows_ + 1 : 0;
  return 0;
}

int L::CountStillRealign(M& m, const void* a) {
  (void)CountStill(m, a);
  Of(m).window_->realign();
  return 0;
}

int L::RealignIfQuiet(M& m, const void*) {
  TZClassifierWindow& w = *Of(m).window_;
  const auto& v = w.facts().recent_variance;
  // All three axes must be under the limit for the window to be fit to align on; otherwise the
  // alignment is dropped.
  if (std::max({v[0], v[1], v[2]}) < kQuietVariance) {
    w.realign();
  } else {
    w.clearAlignment();
  }
  return 0;
}

// Steady tilt, while moving.

void TZMotionLevelMachine::trackTilt(TZClassifierWindow& window, bool in_vehicle,
                                     uint64_t newest_time) {
  // Outside state 3 the flag, its window count and the spread keep their last values.
  if (state() != 3) return;
  const TZWindowFacts& f = window.facts();
  const float t = f.tilt_mean, w = f.tilt_variance;
  // Without a previous tilt the change is -1, which can never exceed kTiltChange below.
  const float u = previous_tilt_ < 0 ? -1 : std::abs(t - previous_tilt_);
  previous_tilt_ = t;
  if (reference_ >= 0) {
    // Outside a vehicle a reference under 25° counts as lying flat rather than mounted, so both it
    // and the flag go.
    if (!in_vehicle && reference_ < kFlatTilt) {
      DropReference();
      ClearFlag();
    } else if (w != 0) {
      // A flag already set outside a vehicle is not reinforced by a tilt under 25°.
      const bool hold = !in_vehicle && steady_ != 0 && t < kFlatTilt;
      if (!hold && std::abs(t - reference_) < kTiltMatch && w < kSteadyVariance) {
        drift_ = 0;
        // The post-increment makes the third match set the flag: the count reads 0, 1, then 2.
        // Windows that do not match leave the count as it is.
        if (steady_count_++ > 1) SetFlag(newest_time);
      }
    } else {
      ClearFlag();
    }
  }
  if (steady_ != 0) {
    window.setSlowTilt(t);
    run_ = 0;
    // A jump of over 20° between windows, or a spread of over 20° within one, ends the steady
    // tilt.
    if (u > kTiltChange || w > kBreakVariance) ClearFlag();
  } else {
    // drift_ counts unflagged windows since the last match; at 40 the reference is given up.
    if (++drift_ >= kDriftWindows && reference_ >= 0) DropReference();
    // A run is a series of windows that stay within 15° of its first one. A window that breaks it
    // is not reused as the start: run_ returns to 0 and the next window sets run_first_.
    if (run_ == 0) run_first_ = t;
    ++run_;
    if (w > kSteadyVariance || std::abs(t - run_first_) > kTiltMatch) {
      window.setSlowTilt(t);
      run_ = 0;
    } else if (run_ > kRunWindows) {
      // Reached on the sixth window of a run. The slow tilt read here is still the earlier one; if
      // that was flat and there is no vehicle, the new tilt is adopted without a flag. Otherwise
      // the run itself sets the flag and becomes the reference.
      if (!in_vehicle && window.facts().slow_tilt < kFlatTilt) {
        window.setSlowTilt(t);
        run_ = 0;
        DropReference();
      } else {
        SetFlag(newest_time);
        reference_ = t;
      }
    }
  }
  spread_ = std::max({f.ring_variance[0], f.ring_variance[1], f.ring_variance[2]});
  flagged_windows_ = steady_ != 0 ? flagged_windows_ + 1 : 0;
}

void TZMotionLevelMachine::DropReference() {
  steady_count_ = 0;
  reference_ = -1;
}

void TZMotionLevelMachine::SetFlag(uint64_t newest_time) {
  // Setting a flag that is already set keeps its original start time.
  if (steady_ == 0) steady_start_ = newest_time;
  steady_ = 1;
}

void TZMotionLevelMachine::ClearFlag() {
  steady_ = 0;
  steady_count_ = 0;
  // All ones stands for no start time.
  steady_start_ = ~uint64_t{0};
}

}  // namespace tz
