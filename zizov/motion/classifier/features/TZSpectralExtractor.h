// A spectral feature extractor of the classifier's window, and the list the window walks.
//
// Every window the preprocessing offers each sample buffer (25, 50, then 100 Hz) to the list, from
// its head: an extractor that accepts the rate gets the buffer with the power spectra of its three
// axes and their sum, Hamming-windowed when it wants them so. Registration puts an extractor at
// the head; the list never owns its members,
// which live as long as it does.
#pragma once

#include <cstdint>

#include "zizov/motion/classifier/features/TZAxisRing.h"
#include "zizov/motion/classifier/features/TZSpectrum.h"

namespace tz {

struct TZAxisSpectra {
  const TZSpectrum& x;
  const TZSpectrum& y;
  const TZSpectrum& z;
  const TZSpectrum& sum;
};

class TZSpectralExtractor {
 public:
  virtual bool accepts(uint32_t rate_hz) const = 0;
  virtual void compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) = 0;
  virtual bool wantsAlternate(uint32_t /*rate_hz*/) const { return false; }

 protected:
  ~TZSpectralExtractor() = default;

 private:
  friend class TZExtractorList;
  TZSpectralExtractor* next_ = nullptr;
  bool listed_ = false;
};

/// Walked from the head; the newest registration comes first.
class TZExtractorList {
 public:
  /// Once per extractor; a second registration changes nothing.
  void add(TZSpectralExtractor& extractor);

  template <typename F>
  void forEach(F&& f) const {
    for (TZSpectralExtractor* e = head_; e != nullptr; e = e->next_) f(*e);
  }

 private:
  TZSpectralExtractor* head_ = nullptr;
};

/// The image's list: the classifier's own extractors and the on-body model's.
TZExtractorList& ClassifierExtractors();

}  // namespace tz
