// The decimation filter is a symmetric 41-tap half-band low-pass: h(k) weighs the two samples k
// places either side of the centre; its even taps but the centre are zero. Its gain at 0 Hz is
// 0.99949. Until 41 raw samples exist the raw sample passes unfiltered.
#include "zizov/motion/classifier/features/TZClassifierPreprocessing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tz {
namespace {

constexpr size_t kHalfTaps = 20;
constexpr size_t kTaps = 2 * kHalfTaps + 1;
constexpr std::array<float, kHalfTaps + 1> kDecimationTaps = {
    0.5f, 0.31654f,   0, -0.10088f,   0, 0.05526f,   0, -0.034322f,  0, 0.022012f, 0, -0.013983f,
    0,    0.0085521f, 0, -0.0048923f, 0, 0.0025077f, 0, -0.0010509f, 0};

// Uses samples i - 40 to i, so the result belongs to sample i - 20 and lags by 0.2 s at 100 Hz.
// Because the taps are symmetric, each is multiplied once with the sum of its two samples.
float Decimated(const TZAxisRing& ring, size_t i) {
  if (i < kTaps - 1) return ring[i];
  const size_t centre = i - kHalfTaps;
  float value = kDecimationTaps[0] * ring[centre];
  for (size_t k = 1; k <= kHalfTaps; ++k)
    value += kDecimationTaps[k] * (ring[centre - k] + ring[centre + k]);
  return value;
}

// The angle in radians from the negative z axis: 0 for (0, 0, -1), pi / 2 when z is 0, pi for (0,
// 0, 1).
float Tilt(float x, float y, float z) { return std::atan2(std::sqrt(x * x + y * y), -z); }

}  // namespace

TZClassifierPreprocessing::TZClassifierPreprocessing() {
  rate100_.rate_hz = 100;
  rate50_.rate_hz = 50;
  rate25_.rate_hz = 25;
}

// The order matters: decimate() supplies the new 50 Hz samples, first_new_index_ marks where they
// begin for the two loops that consume them, and the short statistics read the aligned rings once
// those have been extended.
void TZClassifierPreprocessing::processBatch() {
  newest_time_us_ = rate100_.newest_time_us;
  decimate(rate100_.size(), kDecimatedBatch);
  first_new_index_ = static_cast<int32_t>(rate50_.size()) - static_cast<int32_t>(kDecimatedBatch);
  decimated_count_ += kDecimatedBatch;
  axis_statistics_ = {rate50_.x.statistics(), rate50_.y.statistics(), rate50_.z.statistics()};
  UpdateAlignedRings();
  UpdateShortStatistics();
  FeedSlowRates();
  if (rate50_.size() == kAxisRingCapacity && decimated_count_ % kTiltPeriod == 0) UpdateTilt();
}

// Takes the newest 2n raw samples and keeps those at even ring indices. Nothing records which
// samples were already used, so it must run once per 2n new samples; an earlier call would push
// some of them twice.
void TZClassifierPreprocessing::decimate(size_t count, size_t n) {
  const size_t first = count >= 2 * n ? count - 2 * n : 0;
  for (size_t i = first; i < count; ++i) {
    if (i % 2 != 0) continue;
    rate50_.push(Decimated(rate100_.x, i), Decimated(rate100_.y, i), Decimated(rate100_.z, i));
  }
  rate50_.newest_time_us = rate100_.newest_time_us;
}

void TZClassifierPreprocessing::UpdateAlignedRings() {
  if (!alignment_.valid) {
    aligned_statistics_ = axis_statistics_;
    return;
  }
  // Rotates in the x-z plane by the first angle, then turns y and the resulting u by the third.
  // Only the new samples are rotated.
  const float s1 = std::sin(alignment_.first), c1 = std::cos(alignment_.first);
  const float s3 = std::sin(alignment_.third), c3 = std::cos(alignment_.third);
  for (size_t i = static_cast<size_t>(std::max(first_new_index_, 0)); i < rate50_.size(); ++i) {
    const float x = rate50_.x[i], y = rate50_.y[i], z = rate50_.z[i];
    const float u = x * s1 + z * c1;
    aligned_[0].push(x * c1 - z * s1);
    aligned_[1].push(y * c3 + u * s3);
    aligned_[2].push(u * c3 - y * s3);
  }
  for (size_t axis = 0; axis < 3; ++axis) aligned_statistics_[axis] = aligned_[axis].statistics();
}

void TZClassifierPreprocessing::UpdateShortStatistics() {
  const TZAxisRing* rings[3] = {&rate50_.x, &rate50_.y, &rate50_.z};
  if (alignment_.valid) rings[0] = &aligned_[0], rings[1] = &aligned_[1], rings[2] = &aligned_[2];
  for (size_t axis = 0; axis < 3; ++axis)
    (void)rings[axis]->newestStatistics(kShortWindow, short_statistics_[axis]);
}

void TZClassifierPreprocessing::FeedSlowRates() {
  // The 25 Hz ring gets the new samples at even indices, without further filtering; the magnitude
  // ring gets each new sample.
  for (size_t i = static_cast<size_t>(std::max(first_new_index_, 0)); i < rate50_.size(); ++i) {
    const float x = rate50_.x[i], y = rate50_.y[i], z = rate50_.z[i];
    if (i % 2 == 0) {
      rate25_.push(x, y, z);
      rate25_.newest_time_us = newest_time_us_;
    }
    magnitude_.push(std::sqrt(x * x + y * y + z * z));
  }
}

void TZClassifierPreprocessing::UpdateTilt() {
  for (size_t i = 0; i < rate50_.size(); ++i)
    tilt_.push(Tilt(rate50_.x[i], rate50_.y[i], rate50_.z[i]));
  tilt_statistics_ = tilt_.statistics();
  // Moves 0.5% of the way to the new mean on each update: from 1.0 towards 1.5 rad gives 1.0025.
  slow_tilt_ = 0.995f * slow_tilt_ + 0.005f * tilt_statistics_.mean;
}

// Derives the angles from the mean of the newest samples, (a, b, c). With b and c non-zero they
// bring that mean onto the second aligned axis: (0, 0.6, 0.8) gives first = 0 and third =
// atan2(0.8, 0.6), and rotates to (0, 1, 0).
void TZClassifierPreprocessing::realign() {
  TZRingStatistics mean[3];
  const size_t count = std::min(kShortWindow, rate50_.size());
  (void)rate50_.x.newestStatistics(count, mean[0]);
  (void)rate50_.y.newestStatistics(count, mean[1]);
  (void)rate50_.z.newestStatistics(count, mean[2]);
  const float a = mean[0].mean, b = mean[1].mean, c = mean[2].mean;
  if (c != 0) {
    alignment_.first = std::atan2(a, c);
    alignment_.second = std::atan2(std::sqrt(a * a + b * b), -c);
  } else {
    alignment_.first = 0;
    alignment_.second = std::numbers::pi_v<float> / 2;
  }
  alignment_.third =
      b != 0 ? std::atan2(a * std::sin(alignment_.first) + c * std::cos(alignment_.first), b) : 0;
  // Only the first alignment empties the rings. Later ones keep the samples already rotated by the
  // former angles until new samples replace them.
  if (!alignment_.valid)
    for (TZAxisRing& ring : aligned_) ring.clear();
  alignment_.valid = true;
}

void TZClassifierPreprocessing::runExtractors(const TZExtractorList& extractors) {
  auto& [x, y, z, sum] = spectra_;
  for (const TZSampleBuffer* buffer : {&rate25_, &rate50_, &rate100_}) {
    const uint32_t rate = buffer->rate_hz;
    bool accepted = false, alternate = false;
    extractors.forEach([&](TZSpectralExtractor& e) {
      accepted |= e.accepts(rate);
      alternate |= e.wantsAlternate(rate);
    });
    // Saves the transforms for a rate that no extractor accepts.
    if (!accepted) continue;
    // Both kinds of spectrum share the same four arrays, so the extractors wanting the alternate
    // one must finish before the power spectra overwrite it.
    if (!allPower() && alternate) {
      alternateSpectrum(buffer->x, x);
      alternateSpectrum(buffer->y, y);
      alternateSpectrum(buffer->z, z);
      SumSpectra(x, y, z, sum);
      extractors.forEach([&](TZSpectralExtractor& e) {
        if (e.wantsAlternate(rate)) e.compute(*buffer, {x, y, z, sum});
      });
    }
    alignas(16) std::array<float, kSpectrumWindow> samples;
    const TZAxisRing* rings[3] = {&buffer->x, &buffer->y, &buffer->z};
    TZSpectrum* spectra[3] = {&x, &y, &z};
    for (size_t axis = 0; axis < 3; ++axis) {
      RingSamples(*rings[axis], samples);
      PowerSpectrum(samples, *spectra[axis]);
    }
    SumSpectra(x, y, z, sum);
    // Extractors that do not accept this rate are called too, as long as another one accepts it;
    // the buffer passed along carries its rate.
    extractors.forEach([&](TZSpectralExtractor& e) {
      if (!e.wantsAlternate(rate)) e.compute(*buffer, {x, y, z, sum});
    });
  }
}

}  // namespace tz
