#include "zizov/motion/classifier/tools/class_traces.h"

#include <cmath>
#include <numbers>
#include <random>

#include "zizov/motion/classifier/features/TZClassifierFeatures.h"

namespace tz::tools {
namespace {

constexpr double kRate = 100;  ///< Hz of the accelerometer.
constexpr double kTwoPi = 2 * std::numbers::pi;

/// What one class does to the handset, in g along the world's axes (z up).
struct Motion {
  double cadence_hz = 0;  ///< Of the vertical bounce; 0 for none.
  double bounce_g = 0;
  double sway_g = 0;       ///< Across, at half the cadence.
  double vibration_g = 0;  ///< Broadband, per sample.
  double surge_hz = 0;     ///< Slow speed changes along y.
  double surge_g = 0;
  double tilt = 0;  ///< rad, of the handset about x.
};

/// Parameters jittered per trace by `jitter` (a fraction).
Motion ClassMotion(uint32_t code) {
  switch (code) {
    case 0x10:  // Walking.
      return {.cadence_hz = 2.0, .bounce_g = 0.3, .sway_g = 0.05, .vibration_g = 0.01};
    case 0x40:  // Running.
      return {.cadence_hz = 2.8, .bounce_g = 1.1, .sway_g = 0.15, .vibration_g = 0.03};
    case 0x20:  // Moving about on foot, slowly and unevenly.
      return {.cadence_hz = 1.1, .bounce_g = 0.08, .sway_g = 0.06, .vibration_g = 0.02};
    case 0x30000:  // Cycling.
      return {.cadence_hz = 1.4,
              .bounce_g = 0.12,
              .sway_g = 0.1,
              .vibration_g = 0.04,
              .surge_hz = 0.1,
              .surge_g = 0.05};
    case 0x20080:  // In a vehicle.
      return {.vibration_g = 0.03, .surge_hz = 0.05, .surge_g = 0.1};
    case 0x50080:  // In a rough vehicle.
      return {.vibration_g = 0.08, .surge_hz = 0.08, .surge_g = 0.15};
    case 0x71000:  // Driving, the handset on the arm.
      return {.sway_g = 0.02, .vibration_g = 0.02, .surge_hz = 0.05, .surge_g = 0.08, .tilt = 0.3};
    case 0x81000:  // Driving, the handset stowed.
      return {.vibration_g = 0.05, .surge_hz = 0.04, .surge_g = 0.06, .tilt = 1.2};
    default:  // Semi-stationary: held, with a slight tremor.
      return {.vibration_g = 0.004, .surge_hz = 0.3, .surge_g = 0.01, .tilt = 0.5};
  }
}

}  // namespace

std::vector<TZFeatureVector> ClassWindows(size_t index, size_t windows, uint32_t seed) {
  std::mt19937 random(seed * 977 + static_cast<uint32_t>(index));
  std::uniform_real_distribution<double> jitter(0.85, 1.15), phase(0, kTwoPi);
  std::normal_distribution<double> noise(0, 1);
  std::vector<TZFeatureVector> out;
  constexpr size_t kPerTrace = 6;  ///< Windows of one trace, after its first two.
  while (out.size() < windows) {
    Motion m = ClassMotion(kClassCodes[index]);
    m.cadence_hz *= jitter(random), m.bounce_g *= jitter(random), m.sway_g *= jitter(random);
    m.vibration_g *= jitter(random), m.surge_g *= jitter(random);
    m.tilt = m.tilt * jitter(random) + 0.1 * (jitter(random) - 1);
    const double p0 = phase(random), p1 = phase(random);
    TZClassifierFeatures features;
    TZExtractorList list;
    features.start(list);
    const size_t samples = static_cast<size_t>((kPerTrace + 2) * 256 + 32);
    for (size_t i = 0; i < samples && out.size() < windows; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double up =
          1 + m.bounce_g * std::sin(kTwoPi * m.cadence_hz * t + p0) + m.vibration_g * noise(random);
      const double across = m.sway_g * std::sin(std::numbers::pi * m.cadence_hz * t + p1) +
                            m.vibration_g * noise(random);
      const double along =
          m.surge_g * std::sin(kTwoPi * m.surge_hz * t) + m.vibration_g * noise(random);
      // World to body: tilted about x by m.tilt.
      const double c = std::cos(m.tilt), s = std::sin(m.tilt);
      const float x = static_cast<float>(across);
      const float y = static_cast<float>(c * along + s * up);
      const float z = static_cast<float>(-s * along + c * up);
      features.append(x, y, z, static_cast<uint64_t>(t * 1e6));
      if ((i + 1) % TZClassifierPreprocessing::kBatch != 0 || !features.processBatch()) continue;
      const TZFeatureWindow w = features.runWindow();
      TZFeatureVector v;
      for (size_t k = 0; k < kFeatureCount; ++k) v[k] = w.features[k];
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace tz::tools
