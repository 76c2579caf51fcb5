// Model data of the classifier's extractors: bin ranges and coefficient sets. The values the image
// carries are synthetic stand-ins (TZFeatureModelData.cpp), to be replaced by fitted ones without
// touching code.
#pragma once

#include <array>
#include <cstddef>

namespace tz {

/// Bins first to last, inclusive, of a 128-bin spectrum.
struct TZBinRange {
  size_t first;
  size_t last;
};

/// One coefficient set of the band-ratio model, over the features (1, w, A, C).
struct TZBandRatioCoefficients {
  std::array<float, 4> binary;                ///< Logistic model of class 2.
  float binary_threshold;                     ///< Class 2 when its probability exceeds this.
  std::array<std::array<float, 4>, 2> multi;  ///< Classes 0 and 1 against the third.
  std::array<float, 2> class_threshold;       ///< Least probability that takes class 0 or 1.
};

struct TZBandRatioModel {
  TZBinRange low_band;     ///< w; also the x / y ratio C of the first set.
  TZBinRange middle_band;  ///< A; also the x / y ratio C of the second set.
  TZBinRange high_band;    ///< B, in place of A in the first set.
  float total_limit;       ///< Above this total the second set applies...
  float latch_limit;       ///< ...and after a total above this, the next window too.
  std::array<TZBandRatioCoefficients, 2> sets;
};

/// The on-body extractor's two bands of the 100 Hz summed spectrum.
struct TZOnBodyBands {
  TZBinRange first;
  TZBinRange second;
};

const TZBandRatioModel& BandRatioModel();
const TZOnBodyBands& OnBodyBands();

}  // namespace tz
