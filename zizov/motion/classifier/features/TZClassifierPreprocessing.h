// The classifier's accelerometer preprocessing. The classifier appends raw samples (about 100 Hz,
// in g) to the 100 Hz buffer and calls processBatch() after every 32; each batch is low-passed and
// decimated into 16 samples at 50 Hz, every other one of which also goes to the 25 Hz buffer. The
// 50 Hz samples feed the magnitude ring, the whole-ring and newest-16 statistics and, once an
// alignment is set, the gravity-aligned rings, whose second axis carries the mean gravity.
// Every window, runExtractors() hands the three buffers and their spectra to the extractor list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zizov/motion/classifier/features/TZAxisRing.h"
#include "zizov/motion/classifier/features/TZSpectralExtractor.h"
#include "zizov/motion/classifier/features/TZSpectrum.h"

namespace tz {

struct TZAlignment {
  float first = 0;   ///< Radians: turns x towards z.
  float second = 0;  ///< Radians: the tilt of the mean gravity from -z.
  float third = 0;   ///< Radians: turns the gravity onto the second axis.
  bool valid = false;
};

class TZClassifierPreprocessing {
 public:
  static constexpr size_t kBatch = 32;
  static constexpr size_t kDecimatedBatch = kBatch / 2;
  static constexpr size_t kShortWindow = 16;
  static constexpr uint32_t kTiltPeriod = 128;  ///< 50 Hz samples between tilt statistics.

  TZClassifierPreprocessing();

  TZSampleBuffer& raw() { return rate100_; }
  /// After the classifier appended a batch of 32 to the 100 Hz buffer and set its time.
  void processBatch();
  /// Re-estimates the alignment from the newest 16 samples at 50 Hz.
  void realign();
  void clearAlignment() { alignment_.valid = false; }
  /// Each extractor that accepts a buffer's rate gets it with the buffer's spectra.
  void runExtractors(const TZExtractorList& extractors);

  /// Answers false: the extractors take the spectrum each asks for.
  bool allPower() const { return false; }
  /// The Hamming-windowed power spectrum of a ring.
  void alternateSpectrum(const TZAxisRing& ring, TZSpectrum& out) const {
    HammingSpectrum(ring, out);
  }

  const TZSampleBuffer& buffer100() const { return rate100_; }
  const TZSampleBuffer& buffer50() const { return rate50_; }
  const TZSampleBuffer& buffer25() const { return rate25_; }
  const TZAxisRing& magnitudes() const { return magnitude_; }
  const TZAxisRing& aligned(size_t axis) const { return aligned_[axis]; }
  const TZAlignment& alignment() const { return alignment_; }
  const std::array<TZRingStatistics, 3>& alignedStatistics() const { return aligned_statistics_; }
  /// Newest 16 aligned samples, or 50 Hz samples while not aligned.
  const std::array<TZRingStatistics, 3>& shortStatistics() const { return short_statistics_; }
  TZRingStatistics tiltStatistics() const { return tilt_statistics_; }
  float slowTilt() const { return slow_tilt_; }
  void setSlowTilt(float radians) { slow_tilt_ = radians; }
  uint32_t decimatedCount() const { return decimated_count_; }
  /// Index in the 50 Hz rings of the first sample of the last batch.
  int32_t firstNewIndex() const { return first_new_index_; }

 private:
  void decimate(size_t count, size_t n);
  void UpdateAlignedRings();
  void UpdateShortStatistics();
  void FeedSlowRates();
  void UpdateTilt();

  TZAxisRing magnitude_;
  TZAxisRing tilt_;
  TZSampleBuffer rate100_, rate50_, rate25_;
  std::array<TZRingStatistics, 3> axis_statistics_{};
  std::array<TZRingStatistics, 3> aligned_statistics_{};
  TZRingStatistics tilt_statistics_{};
  std::array<TZRingStatistics, 3> short_statistics_{};
  TZAlignment alignment_;
  std::array<TZAxisRing, 3> aligned_;
  float slow_tilt_ = 0;
  uint64_t newest_time_us_ = 0;
  uint32_t decimated_count_ = 0;
  int32_t first_new_index_ = 0;
  /// Work space of runExtractors: the three axes and their sum.
  struct {
    TZSpectrum x, y, z, sum;
  } spectra_;
};

}  // namespace tz
