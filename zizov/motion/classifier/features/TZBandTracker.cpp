/*
 * Splits bins 6 to 127 into raised runs and the gaps between them and hands these to push() in
 * order of frequency. A band is rated when its successor arrives, because a short one is judged by
 * both neighbours; the empty band that scan() pushes last gets the final one rated. Prominences
 * are written into the caller's peak set and added to sums that scan() does not reset, so a
 * tracker serves one scan.
 */
#include "zizov/motion/classifier/features/TZBandTracker.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

constexpr float kRate = 100;
constexpr float kBinHz = kRate / kSpectrumWindow;
// 2 / 0.390625 = 5.12 truncates to 5, and adding 1 gives bin 6, the first above 2 Hz. 50 Hz would
// be bin 128, so the last bin is capped at 127.
constexpr int32_t kScanFirst = static_cast<int32_t>(std::min(127.0f, 2 / kBinHz)) + 1;
constexpr int32_t kScanLast = static_cast<int32_t>(std::min(127.0f, 50 / kBinHz) + 0.5f);
constexpr float kMaxGapHz = 1.5f;
constexpr float kEdgeHz = 0.1953125f;  ///< Half a 100 Hz bin: a peak this close belongs.
constexpr float kCountedProminence = 0.6f;
static_assert(kScanFirst == 6 && kScanLast == 127);

}  // namespace

TZBand TZBand::Make(Kind kind, int32_t first, int32_t end, const TZSpectrum& spectrum) {
  TZBand band{.kind = kind, .first = first, .end = end};
  // A one-bin run has first = end; the mean below would divide by 0.
  if (first == end) {
    band.level = spectrum[static_cast<size_t>(first)];
  } else {
    float sum = 0;
    for (int32_t k = first; k < end; ++k) sum += spectrum[static_cast<size_t>(k)];
    band.level = sum / static_cast<float>(end - first);
  }
  band.start_hz = static_cast<float>(first) * kBinHz;
  band.width_hz = static_cast<float>(end - first) * kBinHz;
  band.centre_hz = band.start_hz + band.width_hz / 2;
  return band;
}

void TZBandTracker::scan() {
  push(TZBand{});
  float sum = 0, squares = 0;
  constexpr int32_t kCount = kScanLast - kScanFirst;  // Bins 6 to 126.
  for (int32_t i = kScanFirst; i < kScanLast; ++i) sum += spectrum_[static_cast<size_t>(i)];
  mean_ = sum / kCount;
  for (int32_t i = kScanFirst; i < kScanLast; ++i) {
    const float d = spectrum_[static_cast<size_t>(i)] - mean_;
    squares += d * d;
  }
  deviation_ = std::sqrt(squares / kCount);

  int32_t run = -1, run_end = -1;  // No run open.
  for (int32_t i = kScanFirst; i <= kScanLast; ++i) {
    const bool raised = spectrum_[static_cast<size_t>(i)] > mean_ + deviation_;
    // Raised bins 3 apart (1.17 Hz) join and bins 4 apart (1.56 Hz) do not, so a run bridges at
    // most two low bins in a row.
    if (raised && run >= 0 && kBinHz * static_cast<float>(i - run_end) < kMaxGapHz) {
      run_end = i;
    } else if (raised) {
      if (run >= 0) push(TZBand::Make(TZBand::kRaised, run, run_end, spectrum_));
      if (run_end + 1 < i) push(TZBand::Make(TZBand::kGap, std::max(run_end + 1, 0), i, spectrum_));
      run = run_end = i;
      continue;
    }
    if (i != kScanLast) continue;
    if (run >= 0) push(TZBand::Make(TZBand::kRaised, run, run_end, spectrum_));
    if (run_end + 1 < kScanLast)
      push(TZBand::Make(TZBand::kGap, std::max(run_end + 1, 0), kScanLast, spectrum_));
  }
  push(TZBand{});
  KeepWideBands();
}

void TZBandTracker::push(const TZBand& band) {
  // Raised lengths 10, 6 and 3 in turn leave A = 6 and B = 10: the 6 enters because it exceeds 4,
  // the 3 is dropped.
  if (band.kind == TZBand::kRaised && (band.length() >= a_.length() || band.length() > 4)) {
    b_ = a_;
    a_ = band;
  }
  RateAgainst(band);
  previous_ = last_;
  last_ = band;
}

/// The peaks inside the last band pushed, rated against its level or, for a short band, against
/// its neighbours'.
void TZBandTracker::RateAgainst(const TZBand& band) {
  if (last_.kind != TZBand::kRaised) return;
  for (size_t n = 0; n < TZPeakSet::kCapacity; ++n) {
    TZPeak& peak = peaks_.peaks[n];
    if (!(peak.value > 0)) continue;
    if (peak.frequency < last_.start_hz - kEdgeHz ||
        peak.frequency >= last_.start_hz + last_.width_hz + kEdgeHz)
      continue;
    float reference = last_.level;
    if (last_.length() <= 3) {
      reference = previous_.level;
      if (previous_.level < 0) {
        reference = band.level;
      } else if (band.kind != TZBand::kNone) {
        float next = band.level;
        if (band.length() > 3) {
          next = 0;
          for (int32_t k = band.first; k < band.first + 4; ++k)
            next += spectrum_[static_cast<size_t>(std::min(k, 127))];
          next /= 4;
        }
        reference = (next + previous_.level) / 2;
      }
    }
    // A peak of 10 over a reference of 3 gives 0.7 and is counted; a reference above the peak
    // gives 0, not a negative value.
    peak.prominence = std::max((peak.value - reference) / peak.value, 0.0f);
    if (peak.prominence > kCountedProminence) {
      prominence_sum_ += peak.prominence;
      ++prominence_count_;
    }
  }
}

void TZBandTracker::KeepWideBands() {
  // Lengths 6 and 4 give least = 5, which empties the 4; lengths 3 and 2 give least = 3, which
  // empties the 2.
  const int32_t least = std::min(5, std::max(a_.length(), b_.length()));
  for (TZBand* band : {&a_, &b_})
    if (least < 1 || band->length() < least) *band = TZBand{};
}

}  // namespace tz
