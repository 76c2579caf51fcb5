/*
 * Feeds samples to the feature pipeline and keeps a snapshot of its results in facts_. add()
 * processes samples in batches and refreshes the 50 Hz count after each one; compute() runs the
 * due window and then copies features, cadence and statistics into the snapshot. Realigning or
 * clearing the alignment acts on the preprocessing alone, so facts() shows it only after the next
 * compute().
 */
#include "zizov/motion/classifier/TZPreprocessedWindow.h"

#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

void TZPreprocessedWindow::start() { features_.start(ClassifierExtractors()); }

void TZPreprocessedWindow::add(const AccelerometerSample& s) {
  features_.append(s.x, s.y, s.z, s.timestamp);
  // Between batches count50() stays unchanged, so it advances in jumps rather than with each
  // sample.
  if (++pending_ < TZClassifierPreprocessing::kBatch) return;
  pending_ = 0;
  // The classifier decides from the 50 Hz count when a window is due.
  (void)features_.processBatch();
  count50_ = features_.preprocessing().decimatedCount();
}

void TZPreprocessedWindow::compute(uint32_t) {
  // Runs before anything is copied, so the cadence and statistics read below belong to this
  // window.
  const TZFeatureWindow window = features_.runWindow();
  facts_.features = window.features;
  facts_.low_band_power = window.low_band_power;
  facts_.cadence_hz = features_.cadence().cadence();
  facts_.vertical_hz = features_.cadence().vertical().frequency;
  // facts_ outlives the window, so the sum has to restart at zero.
  facts_.steps = 0;
  // Entries at or beyond this count may still hold an earlier window's values; readers must stop
  // at it.
  facts_.cadence_count = window.cadence.count;
  for (size_t i = 0; i < window.cadence.count; ++i) {
    const TZCadenceWindow& w = window.cadence.windows[i];
    facts_.cadence[i] = {
        .steps = w.steps, .candidates = w.candidates, .low_band = w.low_band, .still = w.still};
    facts_.steps += w.steps;
  }
  GatherStatistics();
}

void TZPreprocessedWindow::GatherStatistics() {
  const TZClassifierPreprocessing& p = features_.preprocessing();
  facts_.aligned = p.alignment().valid;
  for (size_t axis = 0; axis < 3; ++axis) {
    facts_.recent_mean[axis] = p.shortStatistics()[axis].mean;
    // Two spans are kept: the short statistics for the recent values, the aligned ones for
    // ring_variance.
    facts_.recent_variance[axis] = p.shortStatistics()[axis].variance;
    facts_.ring_variance[axis] = p.alignedStatistics()[axis].variance;
  }
  facts_.tilt_mean = p.tiltStatistics().mean;
  facts_.tilt_variance = p.tiltStatistics().variance;
  facts_.slow_tilt = p.slowTilt();
}

void TZPreprocessedWindow::setSlowTilt(float radians) {
  features_.preprocessing().setSlowTilt(radians);
  // Updates the snapshot too, so a reader later in the same window sees the new tilt without
  // another compute().
  facts_.slow_tilt = radians;
}

TZCadenceSetting TZPreprocessedWindow::setActivityType(uint32_t type, bool mode) {
  const TZCadenceAnalyser::SettingChange change = features_.cadence().setActivityType(type, mode);
  return {.applied = change.applied, .event = change.event};
}

}  // namespace tz
