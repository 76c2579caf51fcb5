// Thresholds: the lower and upper cadence frequencies start at 0.5 and 4.0 Hz (type 9: 2.0 and
// 4.0). The state code (8, 6 or 4) is how many candidates the interference test examines. A
// candidate interferes at 2.5 or 3.5 times the dominant frequency.
#include "zizov/motion/classifier/features/TZCadenceAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tz {
namespace {

constexpr uint32_t kLongWindow = 128, kShortWindow = 64;
// Bits 1, 2, 15 to 18 and 24 are set.
constexpr uint32_t kCadenceTypes = 0x1078006;  ///< Types with state code 6.
constexpr float kRateHz = 50;
constexpr size_t kTrendTaps = 129;
constexpr float kTrendNorm = 0.014450867f;  ///< 1 / the sum of the taps.
constexpr float kMatch = 0.3968254f;
constexpr float kHalfCadence = 0.1984127f, kHalfInterference = 0.17857143f,
                kHalfStability = 0.29761904f;
constexpr float kMinFrequency = 0.4f;
constexpr float kDominantStrength = 0.55f, kListStrength = 0.5f;
constexpr float kVerticalFloor = 0.05f;  ///< Power; about 0.01 g of swing.
constexpr float kSecondFloor = 0.2f;     ///< Of the dominant amplitude.
constexpr std::array<float, 2> kInterferenceMultipliers = {2.5f, 3.5f};
constexpr float kStillVariance = 0.00722f;
constexpr size_t kStillPositions = 32, kStillSpan = 25;

bool Matches(float a, float b) { return std::fabs(a - b) <= kMatch; }
bool HalfMatches(float a, float b, float tolerance) { return std::fabs(a - 0.5f * b) <= tolerance; }
// True when a is near b, half of b or twice b. The middle test doubles a, so a may stray only
// 0.198 Hz from b / 2.
bool IsHarmonic(float a, float b) {
  return Matches(a, b) || Matches(2 * a, b) || Matches(a, 2 * b);
}

// For j = 0 to 128 the cosines sum to 1, so the taps sum to 0.54 x 129 - 0.46 = 69.2, the inverse
// of kTrendNorm. A new tap count or shape needs a new norm.
float TrendTap(size_t j) {
  return 0.54f -
         0.46f * std::cos(2 * std::numbers::pi_v<float> * static_cast<float>(j) / (kTrendTaps - 1));
}

struct Signals {
  const TZSampleBuffer& buffer;
  float gx, gy, gz;  ///< The window's mean gravity direction.
  float at(size_t signal, size_t i) const {
    const float x = buffer.x[i], y = buffer.y[i], z = buffer.z[i];
    switch (signal) {
      case TZCadenceAnalyser::kVertical:
        return std::sqrt(x * x + y * y + z * z);
      case TZCadenceAnalyser::kHorizontal: {
        // Removes the component along gravity. With a zero direction nothing is removed and the
        // result equals the magnitude.
        const float along = x * gx + y * gy + z * gz;
        const float hx = x - along * gx, hy = y - along * gy, hz = z - along * gz;
        return std::sqrt(hx * hx + hy * hy + hz * hz);
      }
      case TZCadenceAnalyser::kX:
        return x;
      case TZCadenceAnalyser::kY:
        return y;
      default:
        return z;
    }
  }
};

// Sample `end` is included. Sums do as well as means here, since only the direction is kept; a
// zero sum gives a zero direction instead of a division by 0.
Signals MakeSignals(const TZSampleBuffer& buffer, size_t first, size_t end) {
  float x = 0, y = 0, z = 0;
  for (size_t i = first; i <= end; ++i) x += buffer.x[i], y += buffer.y[i], z += buffer.z[i];
  const float norm = std::sqrt(x * x + y * y + z * z);
  if (norm == 0) return {buffer, 0, 0, 0};
  return {buffer, x / norm, y / norm, z / norm};
}

}  // namespace

TZCadenceAnalyser::SettingChange TZCadenceAnalyser::setActivityType(uint32_t type, bool mode) {
  if (session_override_ != 0) type = static_cast<uint32_t>(session_override_);
  // Types 0 and 17 are applied again even when unchanged, so a new `mode` takes effect for type 0.
  // Other repeats change nothing and report applied = false.
  if (type != 0 && type != 17 && type == type_) return {};
  const uint32_t old_window = window_;
  // The range test also protects the shift, which is undefined from 32 up; a negative override
  // arrives here as a huge number.
  if (type < 32 && ((kCadenceTypes >> type) & 1) != 0) {
    state_code_ = 6;
  } else if (type == 9) {
    lower_hz_ = 2.0f, upper_hz_ = 4.0f, cadence_ratio_ = 0.4f;
    state_code_ = 6;
  } else {
    state_code_ = 8;
  }
  window_ = type == 17 || type == 18 ? kShortWindow : kLongWindow;
  // Has to follow the choices above, to replace the 8 they give types 0 and 14.
  if (mode && (type == 14 || type == 0)) state_code_ = 4, window_ = kLongWindow;
  type_ = type;
  SettingChange change{.applied = true};
  if (window_ != old_window)
    change.event = window_ == kShortWindow ? kToShortWindow : kToLongWindow;
  return change;
}

// Each part runs BuildLists, Decide, Estimate and Count in that order: Decide compares with the
// cadence left by earlier windows, and Count integrates the one Estimate has just updated.
TZCadenceWindows TZCadenceAnalyser::analyse(const TZClassifierPreprocessing& preprocessing,
                                            float low_band) {
  TZCadenceWindows result;
  const size_t size = preprocessing.buffer50().size();
  if (size < kLongWindow) return result;
  const uint32_t count = preprocessing.decimatedCount();
  // 128 new samples cover 2.56 s. The early return above leaves analysed_count_ alone, so the
  // first full window also covers the samples before it, up to the buffer's size. The unsigned
  // difference stays right when the count wraps.
  const float covered_s =
      static_cast<float>(std::min<uint32_t>(count - analysed_count_, static_cast<uint32_t>(size))) /
      kRateHz;
  analysed_count_ = count;
  const size_t parts = window_ == kShortWindow ? 2 : 1;
  for (size_t part = 0; part < parts; ++part) {
    // With 128 samples and a window of 64, the parts end at 63 and 127, older half first, and each
    // is credited with half the time.
    const size_t end = size - 1 - (parts - 1 - part) * window_;
    BuildLists(preprocessing, end, window_);
    float value = 0;
    const TZCadenceCode code = Decide(value);
    if (code != TZCadenceCode::kWeak && code != TZCadenceCode::kTooSlow) Estimate(value);
    TZCadenceWindow& window = result.windows[result.count++];
    window = Count(code, covered_s / static_cast<float>(parts));
    window.low_band = low_band;
    window.still = Still(preprocessing) ? 1 : 0;
  }
  return result;
}

void TZCadenceAnalyser::BuildLists(const TZClassifierPreprocessing& preprocessing, size_t end,
                                   size_t length) {
  const TZSampleBuffer& buffer = preprocessing.buffer50();
  const size_t first = end + 1 - length;
  const Signals signals = MakeSignals(buffer, first, end);
  const ptrdiff_t centre = static_cast<ptrdiff_t>(end) - static_cast<ptrdiff_t>(length / 2);
  alignas(16) std::array<float, kSpectrumWindow> samples;
  TZSpectrum spectrum;
  // The vertical signal must come first: its amplitude in this window sets the floor for the other
  // four.
  for (size_t signal = 0; signal < kSignals; ++signal) {
    float trend = 0;
    // Indices outside the buffer take the signal's previous trend. With 128 samples, a full window
    // has its centre at 63 and needs only index -1; the halves have theirs at 31 and 95 and reach
    // 33 places before the start and 32 past the newest sample.
    for (size_t j = 0; j < kTrendTaps; ++j) {
      const ptrdiff_t i =
          centre - static_cast<ptrdiff_t>(kTrendTaps / 2) + static_cast<ptrdiff_t>(j);
      const bool held = i >= 0 && static_cast<size_t>(i) < buffer.size();
      trend += TrendTap(j) * (held ? signals.at(signal, static_cast<size_t>(i)) : trend_[signal]);
    }
    trend_[signal] = trend *= kTrendNorm;
    // Zeros fill the array beyond the window, so lengths 64 and 128 share the same transform size
    // and bin spacing.
    samples.fill(0);
    for (size_t i = 0; i < length; ++i) samples[i] = signals.at(signal, first + i) - trend;
    PowerSpectrum(samples, spectrum);
    const TZPeakSet peaks = FindPeaks(spectrum, 50, {kMinFrequency, 12, 0, 0});
    const bool dominant = signal == kVertical;
    const float floor = dominant ? kVerticalFloor : kSecondFloor * vertical_.amplitude;
    TZPeakSet& list = lists_[signal];
    list = {};
    for (size_t n = 0; n < peaks.count; ++n) {
      const TZPeak& peak = peaks.peaks[n];
      if (peak.frequency >= kMinFrequency &&
          peak.prominence >= (dominant ? kDominantStrength : kListStrength) && peak.value > floor)
        list.peaks[list.count++] = peak;
    }
    const TZPeak& top = list.peaks[0];
    if (dominant) vertical_ = {top.frequency, top.value, top.prominence};
    if (signal == kHorizontal) horizontal_ = {top.frequency, top.value, top.prominence};
  }
  size_t matching = 0;
  for (float previous : previous_peaks_)
    if (previous > 0 && (Matches(previous, vertical_.frequency) ||
                         HalfMatches(previous, vertical_.frequency, kHalfStability)))
      ++matching;
  stable_ = matching > 2;
  for (size_t n = 0; n < previous_peaks_.size(); ++n)
    previous_peaks_[n] = lists_[kVertical].peaks[n].frequency;
  vertical_history_.push(vertical_.frequency);
  horizontal_history_.push(horizontal_.frequency);
}

TZCadenceCode TZCadenceAnalyser::Decide(float& cadence) {
  const float f = vertical_.frequency;
  if (lists_[kVertical].count == 0 || vertical_.strength < kDominantStrength)
    return TZCadenceCode::kWeak;
  // After a cadence of 1.5 Hz, a dominant 3.1 Hz is read as its double, as 1.55 is within 0.198 of
  // 1.5, and gives 1.55 Hz. Without this test first it could be taken as a cadence of 3.1 Hz.
  if (f > upper_hz_ / 2 && cadence_count_ > 0 && HalfMatches(cadence_, f, kHalfCadence)) {
    cadence = f / 2;
    return TZCadenceCode::kHarmonic;
  }
  // 1.25 Hz with the starting threshold of 0.5. `cadence` is left unset here and for kWeak, and
  // analyse() then skips Estimate().
  if (f < 2.5f * lower_hz_) return TZCadenceCode::kTooSlow;
  cadence = f;
  if (Interfered(f)) return TZCadenceCode::kInterfered;
  const float sway = 2 * horizontal_.frequency;
  if (horizontal_.frequency > 0 && sway < upper_hz_ && cadence_count_ > 0 &&
      Matches(sway, cadence_)) {
    cadence_ratio_ = horizontal_.frequency / f;
    cadence = sway;
    return TZCadenceCode::kSway;
  }
  return TZCadenceCode::kCadence;
}

// Walks the lists in signal order, vertical first, and stops after state_code_ candidates,
// counting those it passes over as harmonics. With code 4 and three vertical peaks, just one
// horizontal peak is examined.
bool TZCadenceAnalyser::Interfered(float f) const {
  size_t examined = 0;
  for (const TZPeakSet& list : lists_) {
    for (size_t n = 0; n < list.count; ++n) {
      if (examined++ >= state_code_) return false;
      const TZPeak& p = list.peaks[n];
      if (IsHarmonic(p.frequency, f) || HalfMatches(p.frequency, f, kHalfInterference)) continue;
      if (p.frequency <= std::max(lower_hz_, upper_hz_)) continue;
      // For f = 1.8 Hz the multiples are 4.5 and 6.3 Hz, so a peak at 4.6 Hz qualifies if it is
      // also strong enough.
      const bool at_multiple =
          std::any_of(kInterferenceMultipliers.begin(), kInterferenceMultipliers.end(),
                      [&](float m) { return std::fabs(p.frequency - m * f) <= kHalfCadence; });
      if (at_multiple && p.value > 0.3f * vertical_.amplitude && p.prominence > kListStrength)
        return true;
    }
  }
  return false;
}

// Averages the two newest values when they agree: 1.8 then 2.0 gives 1.9 with confidence 0.5,
// while 1.8 then 2.4 gives 2.4 with confidence 0. The count keeps the initial 0 from being paired
// with the first value.
void TZCadenceAnalyser::Estimate(float value) {
  newest_cadences_ = {newest_cadences_[1], value};
  ++cadence_count_;
  if (cadence_count_ >= 2 && std::fabs(newest_cadences_[1] - newest_cadences_[0]) <= kMatch) {
    cadence_ = (newest_cadences_[0] + newest_cadences_[1]) / 2;
    confidence_ = 0.5f;
  } else {
    cadence_ = value;
    confidence_ = 0;
  }
}

TZCadenceWindow TZCadenceAnalyser::Count(TZCadenceCode code, float covered_s) {
  TZCadenceWindow window{.code = code, .cadence_hz = cadence_, .confidence = confidence_};
  const float strength = vertical_.strength, f = vertical_.frequency;
  // The frequency needed falls as strength grows: 2.1 Hz at 0.55, 1.5 Hz at 0.65, and no lower
  // after that.
  window.fast = strength > 0.5f && f > 1.5f && f > 2.4f - 6 * (strength - 0.5f);
  switch (code) {
    case TZCadenceCode::kCadence:
    case TZCadenceCode::kHarmonic:
    case TZCadenceCode::kSway: {
      // At 1.8 Hz over 2.56 s with 0.5 carried, 5.108 gives 5 steps and carries 0.108. Steps held
      // by interfered windows are released here.
      const float steps = cadence_ * covered_s + step_fraction_ + candidate_steps_;
      window.steps = static_cast<int32_t>(steps);
      step_fraction_ = steps - static_cast<float>(window.steps);
      candidate_steps_ = 0;
      break;
    }
    case TZCadenceCode::kInterfered:
      // A running total over successive interfered windows: at 1.8 Hz, 4.6 and then 9.2, reported
      // as 5 and 9. The next counted window adds them to the steps.
      candidate_steps_ += cadence_ * covered_s;
      window.candidates = static_cast<int32_t>(std::lround(candidate_steps_));
      break;
    default:
      // A weak or slow window discards both the carried fraction and the held steps.
      step_fraction_ = candidate_steps_ = 0;
  }
  total_steps_ += static_cast<uint64_t>(window.steps);
  return window;
}

/// Over the 32 newest end positions, the least summed variance of 25 samples of the 25 Hz axes.
bool TZCadenceAnalyser::Still(const TZClassifierPreprocessing& preprocessing) const {
  const TZSampleBuffer& slow = preprocessing.buffer25();
  const size_t size = slow.size();
  float least = INFINITY;
  for (size_t j = 0; j < kStillPositions; ++j) {
    // All 32 positions need 25 + 31 = 56 samples; with fewer the result is true whatever the
    // samples hold.
    if (size < kStillSpan + j) return true;  // Before the first sample: taken as 0.
    const size_t first = size - kStillSpan - j;
    float sum = 0;
    for (const TZAxisRing* ring : {&slow.x, &slow.y, &slow.z}) {
      float mean = 0, squares = 0;
      for (size_t i = first; i < first + kStillSpan; ++i) mean += (*ring)[i];
      mean /= kStillSpan;
      for (size_t i = first; i < first + kStillSpan; ++i)
        squares += ((*ring)[i] - mean) * ((*ring)[i] - mean);
      sum += squares / kStillSpan;
    }
    // One quiet second among the 32 positions is enough, even if the others show movement.
    least = std::min(least, sum);
  }
  return least < kStillVariance;
}

}  // namespace tz
