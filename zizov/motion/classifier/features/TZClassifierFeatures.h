// What the motion classifier computes from its accelerometer stream before it decides: the
// preprocessing, the spectral extractors, the window feature vector and the cadence.
//
//   features.start(ClassifierExtractors());          // at module start
//   features.append(x, y, z, time_us);               // each raw sample, g and µs
//   if (features.processBatch())                      // after every 32 samples
//     const TZFeatureWindow window = features.runWindow();  // every 128 samples at 50 Hz
//
// Nothing here allocates; a window takes 12 transforms of 256 samples.
#pragma once

#include <cstdint>

#include "zizov/motion/classifier/features/TZBandRatioExtractor.h"
#include "zizov/motion/classifier/features/TZCadenceAnalyser.h"
#include "zizov/motion/classifier/features/TZClassifierPreprocessing.h"
#include "zizov/motion/classifier/features/TZSpectralPeakExtractor.h"
#include "zizov/motion/classifier/features/TZWindowFeatureExtractor.h"

namespace tz {

/// The results of one window.
struct TZFeatureWindow {
  const TZWindowFeatureExtractor::Features& features;
  const TZBandRatioResult& band_ratio;
  float low_band_power;
  TZCadenceWindows cadence;
};

class TZClassifierFeatures {
 public:
  static constexpr uint32_t kWindowPeriod = 128;  ///< 50 Hz samples between windows.

  /// Registers the classifier's own extractors, the window feature extractor first.
  void start(TZExtractorList& list);

  void append(float x, float y, float z, uint64_t time_us);
  /// Runs the preprocessing on the newest 32 samples; true when a window is due.
  [[nodiscard]] bool processBatch();
  /// The extractors of the list given to start() and the cadence analyser.
  [[nodiscard]] TZFeatureWindow runWindow();

  TZClassifierPreprocessing& preprocessing() { return preprocessing_; }
  TZCadenceAnalyser& cadence() { return cadence_; }
  const TZWindowFeatureExtractor& windowFeatures() const { return window_features_; }
  const TZSpectralPeakExtractor& spectralPeaks() const { return spectral_peaks_; }
  const TZBandRatioExtractor& bandRatio() const { return band_ratio_; }
  const TZLowBandPowerExtractor& lowBandPower() const { return low_band_; }

 private:
  TZClassifierPreprocessing preprocessing_;
  TZWindowFeatureExtractor window_features_;
  TZSpectralPeakExtractor spectral_peaks_;
  TZBandRatioExtractor band_ratio_;
  TZLowBandPowerExtractor low_band_;
  TZCadenceAnalyser cadence_;
  TZExtractorList* extractors_ = nullptr;
};

}  // namespace tz
