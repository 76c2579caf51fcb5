// What the classifier's preprocessing hands the classifier: the accelerometer intake at 100 Hz,
// and once a window is due its feature vector, the gravity-aligned statistics and the tilt. The
// alignment and the slow tilt average belong to the preprocessing; the motion-level machine only
// asks for them to be redone, cleared or set.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/motion/classifier/TZCadenceStateMachine.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

inline constexpr size_t kFeatureCount = 25;
using TZFeatureVector = std::array<float, kFeatureCount>;

/// One window's facts, in g and radians.
struct TZWindowFacts {
  TZFeatureVector features{};
  bool aligned = false;                ///< The gravity alignment is valid.
  std::array<float, 3> recent_mean{};  ///< Aligned axes, last 16 samples.
  std::array<float, 3> recent_variance{};
  std::array<float, 3> ring_variance{};  ///< Aligned axes, whole buffer.
  float tilt_mean = 0;                   ///< Of the tilt ring.
  float tilt_variance = 0;
  float slow_tilt = 0;  ///< The slow tilt average.
  int32_t steps = 0;    ///< Steps that the cadence analyser counted in the window.
  float low_band_power = 0;
  float cadence_hz = 0;   ///< The cadence analyser's estimate.
  float vertical_hz = 0;  ///< The vertical signal's dominant frequency.
  /// The cadence analyser's windows (one, or two of 64 samples), each an event of the cadence
  /// state machine.
  std::array<TZCadenceEvent, 2> cadence{};
  size_t cadence_count = 0;
};

class TZClassifierWindow {
 public:
  /// At module start, once the other modules have registered their extractors.
  virtual void start() = 0;
  /// One accelerometer sample at about 100 Hz; runs the decimation and statistics.
  virtual void add(const AccelerometerSample& sample) = 0;
  /// 50 Hz samples taken since start.
  virtual uint64_t count50() const = 0;
  /// Runs the extractors and the cadence analyser over the window, with the 100 Hz interval.
  virtual void compute(uint32_t interval_us) = 0;
  virtual const TZWindowFacts& facts() const = 0;
  /// Re-aligns gravity from the mean of the three axes.
  virtual void realign() = 0;
  virtual void clearAlignment() = 0;
  virtual void setSlowTilt(float radians) = 0;
  /// The cadence analyser's activity type and the classifier's mode flag.
  [[nodiscard]] virtual TZCadenceSetting setActivityType(uint32_t type, bool mode) = 0;
  /// A non-zero override replaces the activity type of later settings.
  virtual void setSessionOverride(int32_t type) = 0;

 protected:
  ~TZClassifierWindow() = default;
};

}  // namespace tz
