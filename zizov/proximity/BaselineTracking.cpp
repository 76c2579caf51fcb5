// The baseline of the return signal: set up from the calibration, restarted from candidates of
// weighted samples, and left to drift while nothing is near.
#include <algorithm>
#include <cmath>

#include "zizov/proximity/PresenceDetection.h"

namespace proximity {
namespace {

// An empty candidate carries this noise, so JumpToCandidate would need a signal above about 4e9 to
// choose it: a candidate without samples is in effect out of the running.
constexpr float kUnknownNoise = 1e9f;
constexpr float kSettledThreshold = 200;  ///< θ once a baseline is found.
// Below this value the baseline may drift even during presence, provided no scanning is under way.
constexpr float kFastDrift = 600;
constexpr float kDriftPerSecond = 10;

float Seconds(base::Micros span) { return static_cast<float>(span.count()) / 1e6f; }

// Weights are one over the noise squared, so the noise of the mean is one over the root of their
// sum. Two samples of noise 8 add 1/64 each: the sum is 1/32 and the noise falls to about 5.7; 64
// of them bring it to 1. The first weight must be above zero, because the mean divides by the sum.
void Feed(Candidate& candidate, float sample, float weight) {
  candidate.weighted_sum += weight * sample;
  candidate.weights += weight;
  ++candidate.count;
  candidate.mean = candidate.weighted_sum / candidate.weights;
  candidate.noise = std::sqrt(1 / candidate.weights);
}

void Clear(Candidate& candidate) { candidate = {.mean = 0, .noise = kUnknownNoise}; }

}  // namespace

void PresenceDetection::Initialise(const DerivedCalibration& calibration) {
  Record& r = record_;
  signal_filter_.Reset();
  distance_filter_.Reset();
  r.countdown = 0;
  r.countdown_running = r.value_condition = r.distance_condition = false;
  r.window = 0;
  ClearSlots();
  r.background = calibration.background;
  r.reference = calibration.reference;
  crosstalk_ = calibration.crosstalk;
  pileup_.Fit(PileupFitOf(calibration));
  // A restart that is already counting goes on with its own count and hold start.
  if (r.restart_counter == 0) BeginRestart();
  r.near_limit = 50;
  r.far_limit = 90;
  const float spread = calibration.second_level - r.reference;
  // Scales the distance between the reference and the second level to 130. With a reference of
  // 1000, a second level of 1130 and a level of 1150, the gain is 1 and level_ is 150 * 1.89 -
  // 112.23, about 171.
  r.gain = spread == 0 ? 1 : 130 / spread;
  level_ = std::clamp(r.gain * (calibration.level - r.reference) * 1.89f - 112.23f, 90.0f, 260.0f);
  expiry_minimum_ = r.gain > 0 ? 29 / r.gain : 29;
  r.detection_reference = level_ - 10;
  // Only untouched candidates are set to the unknown noise; one that has samples keeps them
  // through a new calibration.
  if (r.first.count == 0 && r.first.weights == 0) Clear(r.first);
  if (r.second.count == 0 && r.second.weights == 0) Clear(r.second);
}

void PresenceDetection::ClearSlots() {
  ring_ = {};
  ring_.near = 0;  // Slot 0 counts as near until it is reused.
}

void PresenceDetection::BeginRestart() {
  Record& r = record_;
  r.restart_counter = 1;
  r.baseline_noise = kUnknownNoise;
  r.hold_start = r.scan_time;
  r.hold = true;
  scan_flags_ |= flag::kHold;
}

void PresenceDetection::TrackBaseline(const ScanSettings& settings) {
  Record& r = record_;
  if (!settings.tracking) return;
  // Read after the tracking check, so a request made while tracking is off stays set until
  // tracking returns. The restart takes its first step in this same call.
  if (r.restart_request) {
    r.restart_request = false;
    BeginRestart();
    scan_flags_ |= flag::kRestartRequested;
  }
  if (r.restart_counter > 0) {
    RunRestart(settings);
    if (r.restart_counter == 0) FinishRestart();
  } else {
    Drift();
  }
  r.baseline = std::max(r.baseline, 0.0f);
}

void PresenceDetection::RunRestart(const ScanSettings& settings) {
  Record& r = record_;
  // The counter must be above zero here. Each branch below that cannot finish yet puts the count
  // back, and TrackBaseline finishes the restart once it stays at zero.
  --r.restart_counter;
  r.restart_running = true;
  scan_flags_ |= flag::kRestartRunning;
  if (r.low_ratio) {
    // With ECE the noise counts for a sixth, so it takes 48 rather than 8 to set the trigger
    // memory, which then lasts until FinishRestart.
    const float noise = settings.ece ? r.noise / 6 : r.noise;
    if (r.high_second || noise >= 8) r.trigger_memory = true;
  }
  if (r.trigger_memory && !r.freeze) {
    events_.restart_blocked = true;
    ++r.restart_counter;
  } else if (settings.ece) {
    ++r.restart_counter;
  } else if (!JumpToCandidate()) {
    TakeBaselineSample();
  }
  // Whatever counted, nothing of the old countdown or ring survives a restart.
  r.countdown_running = r.value_condition = r.distance_condition = false;
  countdown_step_ = r.scan_time;
  r.near_limit = 50;
  r.far_limit = 90;
  ClearSlots();
  r.window = 3;
}

/// A signal well above a candidate means a target came during the restart: the baseline takes the
/// candidate. Both are tried, so the quieter second candidate wins where both qualify.
bool PresenceDetection::JumpToCandidate() {
  Record& r = record_;
  bool jumped = false;
  auto jump = [&](const Candidate& to, uint32_t bit) {
    r.baseline = to.mean;
    r.baseline_noise = to.noise;
    r.presence_threshold = kSettledThreshold;
    scan_flags_ |= bit;
    jumped = true;
  };
  // With a mean of 100, a candidate noise of 2 and a signal noise of 10, the signal must exceed
  // 100 + 4 * 12 = 148.
  if (r.signal > r.first.mean + 4 * (r.first.noise + r.noise)) jump(r.first, flag::kJumpFirst);
  if (r.second.noise < r.first.noise && r.signal > r.second.mean + 4 * (r.noise + r.second.noise))
    jump(r.second, flag::kJumpSecond);
  restart_jumped_ |= jumped;
  return jumped;
}

/// Without a jump: with a low ratio the sample joins a candidate, which the baseline follows;
/// otherwise the baseline is the sample.
void PresenceDetection::TakeBaselineSample() {
  Record& r = record_;
  // No count is put back on this path, so a single sample ends the restart.
  if (!r.low_ratio) {
    r.baseline = r.signal;
    r.baseline_noise = r.noise;
    r.presence_threshold = kSettledThreshold;
    return;
  }
  Candidate* fed = &r.first;
  if (r.trigger_memory && r.freeze) {
    fed = &r.second;
    // The correction's missed share widens the noise: 8 with 0.2 missed becomes 10, a weight of
    // 0.01. Above 8000 the quarter weight equals doubling that noise again.
    const float noise = r.noise / (1 - r.correction.missed);
    float weight = 1 / (noise * noise);
    if (r.second_signal > 8000) weight /= 4;
    Feed(r.second, r.correction.signal, weight);
  } else {
    Feed(r.first, r.signal, 1 / (r.noise * r.noise));
  }
  r.baseline = fed->mean;
  r.baseline_noise = fed->noise;
  // Sampling goes on until the weights add up to at least 1, which is a noise of 1 or less.
  if (fed->noise > 1) ++r.restart_counter;
}

void PresenceDetection::FinishRestart() {
  Record& r = record_;
  const bool second = r.second.count > 0;
  // Keys 0 and 1 stand for the first and second candidate without a jump, 2 and 3 for the same
  // with one. The counts must be read before the candidates are cleared below.
  const size_t key = second ? (restart_jumped_ ? 3 : 1) : (restart_jumped_ ? 2 : 0);
  const uint32_t samples = second ? r.second.count + r.first.count : r.first.count;
  events_.samples[key] = {.due = true, .value = static_cast<float>(samples)};
  // For a level of 200, noise 1 gives 190, noise 20 gives 120 and noise 40 gives 100. Initialise
  // keeps level_ at 90 or more, so the lower bound stays below the upper one.
  r.detection_reference = std::clamp(level_ - 4 * r.baseline_noise, level_ / 2, level_ - 10);
  Clear(r.first);
  Clear(r.second);
  r.restart_running = false;
  r.trigger_memory = false;
  restart_jumped_ = false;
}

void PresenceDetection::Drift() {
  Record& r = record_;
  if (r.presence && (r.scanning || r.value >= kFastDrift)) return;
  const float elapsed = Seconds(r.scan_time - r.previous_scan_time);
  // A fall halves the gap on each scan, 1000 towards 800 giving 900 and then 850, whereas a rise
  // adds only 10 per second. A target that lifts the signal is thus absorbed slowly.
  auto fall_to = [&](float level) {
    r.baseline = (r.baseline + level) / 2;
    r.baseline_noise = r.noise;
    r.presence_threshold = kSettledThreshold;
    r.detection_reference = level_ - 10;
    scan_flags_ |= flag::kBaselineFalling;
  };
  auto rise = [&] {
    r.baseline += kDriftPerSecond * elapsed;
    scan_flags_ |= flag::kBaselineRising;
  };
  if (!r.low_ratio) {
    if (r.signal < r.baseline) {
      fall_to(r.signal);
    } else if (r.signal > r.baseline) {
      rise();
    }
  } else if (!r.high_second) {
    // With a low ratio, the baseline rests while it is within four noises of the signal. For a
    // signal of 500 and noise 10 it falls from above 540, towards 540, and rises from below 460. A
    // high second signal stops both.
    const float upper = r.signal + 4 * r.noise;
    if (r.baseline > upper) {
      fall_to(upper);
    } else if (r.signal > r.baseline + 4 * r.noise) {
      rise();
    }
  }
}

}  // namespace proximity
