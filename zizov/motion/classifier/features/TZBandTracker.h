// The raised bands of a 100 Hz spectrum: runs of bins above mean + standard deviation, joined
// across gaps under 1.5 Hz. The tracker keeps the two widest (A and B) and measures the
// prominence of the window's high-frequency peaks against the band they sit in.
#pragma once

#include <cstdint>

#include "zizov/motion/classifier/features/TZPeakFinder.h"
#include "zizov/motion/classifier/features/TZSpectrum.h"

namespace tz {

struct TZBand {
  enum Kind : int32_t { kRaised = 0, kGap = 1, kNone = 2 };
  static constexpr float kBinHz = 0.390625f;  ///< At 100 Hz.

  int32_t kind = kNone;
  int32_t first = 0;
  int32_t end = 0;
  float level = 0;  ///< Mean of bins first to end - 1; bin first when first = end.
  float start_hz = 0;
  float width_hz = 0;
  float centre_hz = 0;

  static TZBand Make(Kind kind, int32_t first, int32_t end, const TZSpectrum& spectrum);
  int32_t length() const { return kind == kNone ? 0 : end - first + 1; }
};

class TZBandTracker {
 public:
  /// Starts a scan of `spectrum` whose peaks between 8 and 50 Hz are `peaks`.
  TZBandTracker(const TZSpectrum& spectrum, TZPeakSet& peaks)
      : spectrum_(spectrum), peaks_(peaks) {}

  /// Finds the bands; afterwards a() and b() are the widest raised bands, or of kind none.
  void scan();

  const TZBand& a() const { return a_; }
  const TZBand& b() const { return b_; }
  /// Mean prominence of the peaks above 0.6 against their band; 0 when there is none.
  float meanProminence() const {
    return prominence_count_ > 0 ? prominence_sum_ / static_cast<float>(prominence_count_) : 0.0f;
  }

 private:
  void push(const TZBand& band);
  void RateAgainst(const TZBand& band);
  void KeepWideBands();

  const TZSpectrum& spectrum_;
  TZPeakSet& peaks_;
  float mean_ = 0;
  float deviation_ = 0;
  TZBand a_, b_;
  TZBand last_, previous_;
  float prominence_sum_ = 0;
  uint32_t prominence_count_ = 0;
};

}  // namespace tz
