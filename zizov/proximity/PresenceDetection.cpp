// Per scan: the derived rates, the distance, then either the pocket rule (mode 7), the quick path
// of a mode-4 follow-up scan, or the full rule with the baseline, window, ring, countdown and
// presence.
#include "zizov/proximity/PresenceDetection.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"

namespace proximity {
namespace {

/// mm of one unit of the counters' time difference: half the speed of light in mm per µs.
constexpr float kHalfLightPath = 299'704.66f * 0.5f;
constexpr float kNothing = 300;  ///< mm: the distance when nothing is there.
constexpr float kThresholdSlope = 0.0207f;

/// The scale of the window value: a breakpoint in mm and its value.
struct ScalePoint {
  float distance;
  float value;
};
// Window() walks this table upwards, so the distances must keep rising. The value is flat up to 10
// mm, then falls but stays above 0, which lets FullRule() divide by it.
constexpr ScalePoint kScale[] = {
    {0, 132.539f}, {1, 132.539f}, {2, 132.539f}, {3, 132.539f}, {4, 132.539f},  {5, 132.539f},
    {6, 132.539f}, {7, 132.539f}, {8, 132.539f}, {9, 132.539f}, {10, 132.539f}, {15, 65.164f},
    {20, 35.725f}, {25, 25.511f}, {30, 17.742f}, {35, 12.997f}, {40, 9.894f},   {45, 8.201f},
    {50, 6.451f},  {55, 5.46f},   {60, 4.561f},  {65, 3.834f},  {70, 3.392f},   {75, 2.956f},
    {80, 2.549f},  {85, 2.204f},  {90, 2.005f},  {95, 1.771f},  {100, 1.602f},  {110, 1.251f},
    {120, 1.064f}, {130, 0.883f}, {140, 0.734f}, {150, 0.615f}, {160, 0.494f},  {170, 0.418f},
    {180, 0.368f}, {190, 0.301f}, {200, 0.264f}};
static_assert(std::size(kScale) == 39);

constexpr float kNearLimit = 50, kFarLimit = 90, kFarLimitTop = 100;
constexpr float kSecondNear = 30, kSecondFar = 80, kSecondPairLevel = 150;
constexpr float kLeastWindow = 3, kMostWindow = 88;
constexpr base::Micros kSlotLength{1'000'000};
constexpr base::Micros kHoldLength{500'000};

}  // namespace

Rates PresenceDetection::Derive(const ScanCounts& counts, const ScanSettings& settings) {
  const bool short_pulse = settings.pulse_setting == 1;
  const float p = short_pulse ? 1024 : 2048;
  const float q = short_pulse ? 1024 : 256;
  const float n = static_cast<float>(counts.repetitions);
  const float k = settings.scale;
  const auto& c = counts.counter;
  auto as_float = [&](size_t i) { return static_cast<float>(c[i]); };
  Rates rates{};
  // The counters become floats before the subtraction, so a fourth counter larger than the first
  // gives a negative distance instead of a wrapped one. Distance() adds the offset and cuts what
  // is still below 0.
  rates.raw_distance = k * (as_float(0) - as_float(3)) / (p * n) * kHalfLightPath;
  rates.first = as_float(1) / (k * 6 * p * n);
  rates.second = as_float(2) / (k * 4 * q * n);
  rates.third = as_float(4) / (k * 6 * p * n);
  rates.ambient = std::round(as_float(3) / (p * n));
  const float s = counts.spads;
  rates.v = {1000 * rates.first / s, 1000 * rates.second / s, 1000 * rates.first,
             1000 * rates.second};
  rates.total = rates.v[2] + rates.v[3];
  if (settings.threshold_compensation) {
    // A code ten above the reference gives 10 * 0.0207 + 1 = 1.207, so the total and the two
    // per-SPAD rates drop by about 17 percent.
    const float divisor =
        (static_cast<float>(settings.threshold_code) - settings.reference_threshold) *
            kThresholdSlope +
        1;
    rates.total /= divisor;
    rates.v[0] /= divisor;
    rates.v[1] /= divisor;
  }
  rates.signal = rates.v[0];
  rates.second_signal = rates.v[1];
  rates.total_per_spad = rates.total / s;
  rates.weight = static_cast<float>(base::SaturateCast<uint16_t>(k * 6 * (p + q) * n));
  return rates;
}

bool PresenceDetection::Process(const ScanCounts& counts, const ScanSettings& settings,
                                base::Micros scan_time) {
  // Derive() divides by all three values, so this test has to come first. The negated comparisons
  // also refuse a NaN.
  if (counts.repetitions == 0 || !(counts.spads > 0) || !(settings.scale > 0)) return false;
  Rates rates = Derive(counts, settings);
  const float n = settings.pulse_setting;
  // Here n is the pulse setting, not the repetitions. For setting 1 the expression is 2 * (4/3 * A
  // + S) * 1000 / (s * W).
  const float noise_square = (n + 1) * ((n + 1) * 2 / 3 * rates.second_signal + rates.signal) *
                             1000 / (counts.spads * rates.weight * n);
  // A weight or setting of 0 has by now produced an infinity or a NaN, which this line catches.
  // Every refusal stands above the first write to a member; a new check belongs up here too.
  if (rates.weight == 0 || n == 0 || !std::isfinite(noise_square) || noise_square < 0) return false;
  rates.correction = pileup_.Correct(rates.signal, rates.total_per_spad);
  rates_ = rates;
  record_.noise = std::sqrt(noise_square);
  record_.spads = counts.spads;
  TakeScan(settings, scan_time);
  scan_flags_ = 0;

  // Mode 7 wins over the follow-up flag. In both of these branches the ring, the countdown and the
  // minimum stand still, because their updates hang on FullRule().
  if (settings.host_mode == 7) {
    record_.presence = PocketRule(record_.presence);
    if (settings.forced_report) events_.pocket_signal = {.due = true, .value = record_.signal};
  } else if (settings.slot_follow_up) {
    scan_flags_ |= flag::kQuickPath;
    if (record_.second_signal > 200) {
      record_.hold = true;
      record_.hold_start = scan_time;
    }
  } else {
    FullRule(settings);
  }
  // PocketRule() overwrites record_.value, so this call must follow FullRule(), whose window,
  // countdown and presence steps need the excess over the baseline there. The subscribers' state
  // is its own hysteresis memory and can differ from presence.
  if (settings.client_pocket) {
    record_.client_pocket = PocketRule(record_.client_pocket);
    client_fresh_ = true;
  } else {
    client_fresh_ = false;
  }
  MirrorFlags();
  return true;
}

/// Steps 1 to 4: what every scan records.
void PresenceDetection::TakeScan(const ScanSettings& settings, base::Micros scan_time) {
  Record& r = record_;
  r.previous_scan_time = r.scan_time;
  r.scan_time = scan_time;
  r.weight = rates_.weight;
  r.pulse_setting = settings.pulse_setting;
  r.ece = settings.ece;
  r.freeze = settings.freeze;
  r.signal = rates_.signal;
  r.second_signal = rates_.second_signal;
  r.total_per_spad = rates_.total_per_spad;
  // The correction uses the reference and background left by earlier scans, since TrackBaseline()
  // runs later, in FullRule().
  r.distance = Distance(settings);
  r.scanning = settings.mode >= 3 && settings.mode <= 5;
  r.high_second = rates_.total - rates_.v[2] > 20'000;
  r.correction = rates_.correction;
  // Between 0.5 and 1 the flag keeps its state: 40 over 100 sets it, 70 over 100 leaves it, 120
  // over 100 clears it. Without a second signal the signal itself stands in, which avoids a
  // division by 0.
  const float ratio = r.second_signal > 0 ? r.signal / r.second_signal : r.signal;
  if (ratio < 0.5f) r.low_ratio = true;
  if (ratio > 1) r.low_ratio = false;
}

/// mm, after the offset and the crosstalk correction of report 0xA0.
float PresenceDetection::Distance(const ScanSettings& settings) const {
  float d = std::max(rates_.raw_distance + settings.distance_offset, 0.0f);
  const float f = settings.gain_factor;
  const float w = rates_.signal * f;
  if ((settings.options & 2) != 0) {
    // Takes out the share of the return that comes from the background's distance. With w = 1000,
    // a reference share of 200, a background of 10 mm and d = 50, the result is (50000 - 2000) /
    // 800 = 60 mm.
    d = (w * d - record_.reference * f * record_.background) / (w - record_.reference * f);
  } else if ((settings.options & 1) != 0) {
    d = w * d / (w - crosstalk_ * f);
  }
  // The test must come before the clamp, which would turn a negative infinity into 0 mm, a target
  // at the glass, and cannot be relied on for a NaN.
  if (!std::isfinite(d)) return kNothing;  // A signal that equals the crosstalk's.
  return std::clamp(d, 0.0f, kNothing);
}

/// The rule of mode 7, and of the subscribers' state: the signal over the minimum seen.
bool PresenceDetection::PocketRule(bool on) {
  const float excess = record_.signal - record_.minimum;
  record_.value = excess * record_.gain;
  // With a minimum of 200, a signal of 1750 switches on, 1600 keeps the state and 1100 switches
  // off. The low ratio is tested last, so it wins over a strong signal.
  if (excess > 1500) on = true;
  if (excess < 1000) on = false;
  if (record_.low_ratio) on = false;
  return on;
}

void PresenceDetection::FullRule(const ScanSettings& settings) {
  Record& r = record_;
  // The baseline comes first because the excess, the noise and the estimate below are all measured
  // against it. The filter's answer is dropped on the next line; UpdateRing() only needs its rise.
  TrackBaseline(settings);
  signal_filter_.Take(r.signal);
  const float excess = r.signal - r.baseline;
  r.value = excess * r.gain;
  const float noise = r.noise + r.baseline_noise;
  r.threshold = 4 * noise;
  r.far = false;
  // The two limits overlap: with a noise of 10 an excess of 100 is both far (over 30) and below
  // (under 200). The dynamic minimum of the other branch was set by CheckExpiry() in an earlier
  // scan.
  if (settings.ece) {
    r.far = excess > 3 * noise;
    r.below = excess < 20 * noise;
  } else {
    r.below = excess < 4 * noise || excess < r.dynamic_minimum;
  }
  const float estimate = r.below || !(excess > 0)
                             ? kNothing
                             : (r.signal * r.distance - r.baseline * r.background) / excess;
  // The filter also takes the 300 of an empty scan. One near sample after two empty ones therefore
  // still answers 300, and a second one is needed before the estimate drops.
  const float filtered = distance_filter_.Take(estimate);
  r.estimate = r.below ? kNothing : filtered;

  // A numerator of 322.55 at an estimate of 50 mm gives 322.55 / 6.451 = 50, and with it a far
  // limit of 90 + 10 * 50 / 88 = 95.7 mm.
  r.window = std::clamp((r.value - 4 * r.gain * r.baseline_noise) / Window(r.estimate),
                        kLeastWindow, kMostWindow);
  r.near_limit = kNearLimit;
  r.far_limit = kFarLimit + (kFarLimitTop - kFarLimit) * r.window / kMostWindow;
  if (r.baseline * r.gain > kSecondPairLevel) {
    r.near_limit = kSecondNear;
    r.far_limit = kSecondFar;
    scan_flags_ |= flag::kSecondLimits;
  }
  // The order matters from here: RecentNear() reads the ring just updated, the countdown uses the
  // presence of the scan before, the new presence depends on the countdown, and expiry is judged
  // last.
  UpdateRing(r.window);
  const bool recent_near = RecentNear();
  UpdateCountdown(recent_near);
  UpdatePresence(settings);
  CheckExpiry(settings, recent_near);
  TrackMinimum(settings);
  r.hold = r.hold && r.scan_time - r.hold_start < kHoldLength && r.restart_counter > 0;
}

/// The scale table at an estimate, interpolated.
float PresenceDetection::Window(float estimate) const {
  if (!(estimate > kScale[0].distance)) return kScale[0].value;
  for (size_t i = 1; i < std::size(kScale); ++i) {
    if (estimate < kScale[i].distance) {
      const ScalePoint& a = kScale[i - 1];
      const ScalePoint& b = kScale[i];
      // An estimate of 12 mm lies two fifths of the way from 10 to 15: 132.539 - 0.4 * 67.375 =
      // 105.589.
      return a.value + (estimate - a.distance) / (b.distance - a.distance) * (b.value - a.value);
    }
  }
  return kScale[std::size(kScale) - 1].value;
}

void PresenceDetection::UpdateRing(float window) {
  Ring& ring = ring_;
  // Slots move on with scans, not with the clock: after a pause of five seconds the ring still
  // advances by a single slot.
  if (record_.scan_time - ring.slot_start < kSlotLength) {
    ring.sum += window;
    ++ring.samples;
  } else {
    ring.has_average[ring.current] = ring.samples > 0;
    ring.average[ring.current] = ring.samples > 0 ? ring.sum / static_cast<float>(ring.samples) : 0;
    ring.current = (ring.current + 1) % kSlots;
    ring.has_average[ring.current] = false;
    ring.sum = 0;
    ring.samples = 0;
    ring.slot_start = record_.scan_time;
    // Once the ring has come round to the marked slot, the mark is seven slots old; left in place
    // it would look brand new.
    if (ring.near == static_cast<int32_t>(ring.current)) ring.near = -1;
  }
  if (signal_filter_.rise() > 53 && signal_filter_.rise_base() < 1000)
    ring.near = static_cast<int32_t>(ring.current);
}

bool PresenceDetection::RecentNear() const {
  // Adding kSlots keeps the unsigned subtraction from wrapping: current 1 and near 6 give (1 + 7 -
  // 6) % 7 = 2, still recent.
  if (ring_.near >= 0 && (ring_.current + kSlots - static_cast<uint32_t>(ring_.near)) % kSlots <= 2)
    return true;
  // With current 0 this looks at slots 1 to 5; slot 6, the one finished last, is left out.
  for (uint32_t back = 1; back <= 5; ++back) {
    const uint32_t slot = (ring_.current + back) % kSlots;  // The oldest come first.
    if (ring_.has_average[slot] && ring_.average[slot] < 20) return true;
  }
  return false;
}

void PresenceDetection::UpdateCountdown(bool recent_near) {
  Record& r = record_;
  const float h = recent_near ? 1200 : 2000;
  const float g = recent_near ? 200 : 500;
  const float reference = recent_near ? r.detection_reference : 250;
  // The two conditions may be met in different scans. While presence is off the last branch clears
  // them again, so a countdown can start at the earliest in the scan after presence came on.
  if (r.value > 1000) r.value_condition = true;
  if (r.estimate < 15) r.distance_condition = true;
  if (r.value_condition && r.distance_condition && !r.countdown_running) {
    r.countdown = h;
    r.countdown_running = true;
  }
  if (r.presence && r.countdown_running) {
    if (r.value > reference) {
      r.countdown = h;
    } else {
      const float x = r.value <= 0 ? 0 : std::clamp(r.value / reference, 0.0f, 1.0f);
      const float elapsed_ms = static_cast<float>((r.scan_time - countdown_step_).count()) / 1000;
      // The value sets the speed: at x = 0 the countdown runs out in about g ms, at x = 1 in about
      // h ms. With h = 2000, g = 500, x = 0 and 100 ms elapsed, 2000 * 100 / 501 + 1 = 400.2 goes
      // off.
      r.countdown -= h * elapsed_ms / (g + 1 + (h - g) * x) + 1;
    }
  } else if (!r.presence) {
    r.countdown_running = false;
    r.value_condition = false;
    r.distance_condition = false;
  }
  countdown_step_ = r.scan_time;
}

void PresenceDetection::UpdatePresence(const ScanSettings& settings) {
  Record& r = record_;
  if (!r.presence) {
    r.presence = r.estimate <= r.near_limit && r.value > r.presence_threshold;
    return;
  }
  // A running countdown holds presence at any distance, but a signal that is below ends it even
  // then. Coming on needs the near limit, staying on only the wider far limit, so a target at the
  // edge does not flicker.
  const bool stays = !r.below && (r.countdown_running || r.estimate <= r.far_limit);
  if (!stays && r.below && r.restart_counter == 0 && r.countdown_running) {
    BeginRestart();
    TrackBaseline(settings);
  }
  r.presence = stays;
}

void PresenceDetection::CheckExpiry(const ScanSettings& settings, bool recent_near) {
  Record& r = record_;
  if (settings.mode >= 3 && settings.mode <= 5 && r.countdown_running && r.countdown < 0) {
    (recent_near ? events_.expired_near : events_.expired_far) = true;
    scan_flags_ |= flag::kCountdownExpired;
    r.countdown_running = false;
    if (r.restart_counter == 0) {
      BeginRestart();
      TrackBaseline(settings);
      // Presence is not cleared here. The raised minimum makes the next full scan's below test
      // stricter, and CheckExpiry() sets it back to 0 in that scan unless the countdown expires
      // again.
      r.dynamic_minimum = expiry_minimum_;
      return;
    }
  }
  r.dynamic_minimum = 0;
}

void PresenceDetection::TrackMinimum(const ScanSettings& settings) {
  Record& r = record_;
  const float candidate = r.signal + 4 * r.noise;
  if (minimum_reset_) {
    r.minimum = 1e9f;
    minimum_reset_ = false;
  }
  if (candidate < r.minimum && !r.high_second) r.minimum = candidate;
  if (settings.mode >= 3 && settings.mode <= 5) {
    if (r.presence) {
      minimum_latched_ = true;
    } else if (minimum_latched_) {
      if (!r.high_second) r.minimum = candidate;
      minimum_latched_ = false;
    }
  } else {
    minimum_latched_ = false;
  }
}

// The word is rebuilt for each scan from scan_flags_ and the record, so a bit set directly in
// record_.flags would not last.
void PresenceDetection::MirrorFlags() {
  const Record& r = record_;
  uint32_t flags = scan_flags_;
  auto mirror = [&](bool on, uint32_t bit) {
    if (on) flags |= bit;
  };
  mirror(r.countdown_running, flag::kCountdownRunning);
  mirror(r.value_condition, flag::kValueCondition);
  mirror(r.distance_condition, flag::kDistanceCondition);
  mirror(r.restart_running, flag::kRestartRunning | flag::kRestartCopy);
  mirror(r.below, flag::kBelow);
  mirror(r.far, flag::kFar);
  mirror(r.low_ratio, flag::kLowRatio);
  mirror(r.high_second, flag::kHighSecond);
  mirror(r.trigger_memory, flag::kTriggerMemory);
  mirror(!RecentNear(), flag::kNoRecentNear);
  mirror(ring_.near >= 0, flag::kNearSlot);
  mirror(r.hold, flag::kHold);
  mirror(r.presence, flag::kPresence);
  record_.flags = flags;
}

void PresenceDetection::ClearFlags() {
  record_.presence = false;
  record_.hold = false;
  record_.far = false;
  record_.below = false;
  record_.flags = 0;
}

// Copying before clearing hands out each event once.
DetectionEvents PresenceDetection::TakeEvents() {
  const DetectionEvents events = events_;
  events_ = {};
  return events;
}

}  // namespace proximity
