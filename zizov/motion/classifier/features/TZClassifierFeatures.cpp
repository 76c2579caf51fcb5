/*
 * Ties the preprocessing, the extractors and the cadence analyser together: samples enter singly,
 * are decimated in batches, and a window falls due at multiples of 128 decimated samples once the
 * 50 Hz ring is full.
 */
#include "zizov/motion/classifier/features/TZClassifierFeatures.h"

namespace tz {

void TZClassifierFeatures::start(TZExtractorList& list) {
  extractors_ = &list;
  list.add(window_features_);
  list.add(spectral_peaks_);
  list.add(band_ratio_);
  list.add(low_band_);
}

void TZClassifierFeatures::append(float x, float y, float z, uint64_t time_us) {
  TZSampleBuffer& raw = preprocessing_.raw();
  raw.push(x, y, z);
  raw.newest_time_us = time_us;
}

bool TZClassifierFeatures::processBatch() {
  preprocessing_.processBatch();
  return preprocessing_.buffer50().size() == kAxisRingCapacity &&
         preprocessing_.decimatedCount() % kWindowPeriod == 0;
}

TZFeatureWindow TZClassifierFeatures::runWindow() {
  // Must run first, as the cadence analysis takes the low-band power computed here.
  if (extractors_ != nullptr) preprocessing_.runExtractors(*extractors_);
  return {window_features_.features(), band_ratio_.result(), low_band_.value(),
          cadence_.analyse(preprocessing_, low_band_.value())};
}

}  // namespace tz
