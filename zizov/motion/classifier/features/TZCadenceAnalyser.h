// The cadence analyser: per classifier window, the dominant periodicities of the 50 Hz
// accelerometer signals, a cadence decision, the cadence estimate, and the steps it integrates.
//
// Five signals are analysed over the newest window (128 samples, or two halves of 64 for
// activity types 17 and 18): the vertical one (the magnitude), the horizontal one (the part of
// each sample across the window's mean gravity) and the three axes. Each has its slow trend, a
// 129-tap Hamming average around the window centre, taken out before its power spectrum; its
// strongest peaks form its candidate list. The vertical list is the dominant one. There is no
// step detector: the steps of a window are the cadence integrated over the time it covers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zizov/motion/classifier/features/TZAxisRing.h"
#include "zizov/motion/classifier/features/TZClassifierPreprocessing.h"
#include "zizov/motion/classifier/features/TZPeakFinder.h"

namespace tz {

/// What a cadence decision found; steps are counted for kCadence, kHarmonic and kSway.
enum class TZCadenceCode : uint8_t {
  kTooSlow = 0,     ///< Below 2.5 x the lower threshold.
  kWeak = 1,        ///< No periodicity of strength 0.55.
  kCadence = 2,     ///< The dominant frequency is the cadence.
  kInterfered = 3,  ///< Other periodicities at odd multiples: candidate steps only.
  kHarmonic = 4,    ///< The dominant frequency is twice the previous cadence.
  kSway = 5,        ///< The cadence is twice the horizontal sway frequency.
};

/// One analysed window: the value of the cadence machine's event 2 and what it was made from.
struct TZCadenceWindow {
  int32_t steps = 0;       ///< Whole steps counted in this window.
  int32_t candidates = 0;  ///< Steps held unconfirmed.
  float low_band = 0;      ///< The low-band power given to analyse().
  uint8_t still = 0;       ///< The 25 Hz axes were nearly constant for a second.
  TZCadenceCode code = TZCadenceCode::kWeak;
  float cadence_hz = 0;
  float confidence = 0;
  bool fast = false;  ///< The fast-cadence cue.
};

struct TZCadenceWindows {
  std::array<TZCadenceWindow, 2> windows;
  size_t count = 0;
};

struct TZDominantFrequency {
  float frequency = 0;  ///< Hz.
  float amplitude = 0;
  float strength = 0;  ///< The peak's prominence.
};

class TZCadenceAnalyser {
 public:
  enum Signal : size_t { kVertical, kHorizontal, kX, kY, kZ, kSignals };
  /// The cadence machine's events.
  static constexpr uint8_t kToShortWindow = 0, kToLongWindow = 1, kWindowAnalysed = 2;
  static constexpr int8_t kNoEvent = -1;

  struct SettingChange {
    bool applied = false;     ///< The owner restarts the cadence machine...
    int8_t event = kNoEvent;  ///< ...then posts this when the window length changed.
  };

  /// Chooses the window for an activity type; `mode` is the classifier's mode word.
  SettingChange setActivityType(uint32_t type, bool mode);
  /// A non-zero override replaces the activity type of later settings.
  void setSessionOverride(int32_t type) { session_override_ = type; }

  /// Once per classifier window, on its 128 newest 50 Hz samples.
  [[nodiscard]] TZCadenceWindows analyse(const TZClassifierPreprocessing& preprocessing,
                                         float low_band);

  uint32_t windowLength() const { return window_; }
  uint32_t stateCode() const { return state_code_; }
  float cadence() const { return cadence_; }
  float cadenceRatio() const { return cadence_ratio_; }
  uint64_t totalSteps() const { return total_steps_; }
  const TZPeakSet& candidates(Signal signal) const { return lists_[signal]; }
  const TZDominantFrequency& vertical() const { return vertical_; }
  const TZDominantFrequency& horizontal() const { return horizontal_; }

 private:
  void BuildLists(const TZClassifierPreprocessing& preprocessing, size_t end, size_t length);
  TZCadenceCode Decide(float& cadence);
  bool Interfered(float frequency) const;
  void Estimate(float value);
  TZCadenceWindow Count(TZCadenceCode code, float covered_s);
  bool Still(const TZClassifierPreprocessing& preprocessing) const;

  uint32_t type_ = 0;
  int32_t session_override_ = 0;
  uint32_t window_ = 128;
  uint32_t state_code_ = 8;
  std::array<TZPeakSet, kSignals> lists_{};
  TZStatisticsRing<8> vertical_history_, horizontal_history_;
  std::array<float, kSignals> trend_{};  ///< Stands in for samples before the ring's start.
  float cadence_ = 0;
  float confidence_ = 0;
  std::array<float, 2> newest_cadences_{};
  size_t cadence_count_ = 0;
  float lower_hz_ = 0.5f;
  float upper_hz_ = 4.0f;
  float cadence_ratio_ = 0.5f;
  TZDominantFrequency vertical_, horizontal_;
  std::array<float, 4> previous_peaks_{};  ///< The dominant list's four strongest, last window.
  bool stable_ = false;
  float step_fraction_ = 0;
  float candidate_steps_ = 0;
  uint64_t total_steps_ = 0;
  uint32_t analysed_count_ = 0;  ///< The 50 Hz count at the previous window.
};

}  // namespace tz
