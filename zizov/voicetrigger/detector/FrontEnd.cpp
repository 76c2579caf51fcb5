/*
 * Turns samples into one feature vector for each frame shift. Build sizes the buffers and fills
 * the window, filter and cosine tables. Feed gathers samples until a window and one more are held,
 * then runs ShapeFrame, MeasureSpectrum and ComputeFeatures before Advance drops the oldest.
 * frame_ is used twice: it holds the shaped samples, then the spectrum made from them.
 */
#include "zizov/voicetrigger/detector/FrontEnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/arithmetic.h"
#include "zizov/dsp/real_fft.h"
#include "zizov/dsp/vector_kernels.h"

namespace keyword {
namespace {

// The networks are trained on features made with these short constants.
constexpr double kPi = 3.14159, kTwoPi = 6.28318;
constexpr double kC0Weight = 1.4144271226587684;

uint32_t InSamples(float hundreds_of_nanoseconds, uint32_t sample_rate) {
  // 250000 units at 16000 samples a second make 400 samples.
  return base::SaturateCast<uint32_t>(double{hundreds_of_nanoseconds} * sample_rate / 10'000'000);
}

}  // namespace

bool FrontEnd::Build(const FrontEndBlock& block, uint32_t sample_rate, WorkArea& area) {
  block_ = block;
  shift_ = InSamples(block.frame_shift, sample_rate);
  const size_t length = InSamples(block.window_length, sample_rate);
  // Added in 64 bits, so that a huge cepstra count cannot wrap to a small one.
  const uint64_t coefficients =
      block.filter_bank ? block.channels : uint64_t{block.cepstra} + (block.with_c0 != 0);
  if (shift_ == 0 || length <= kFftSize / 2 || length > kFftSize) return false;
  if (coefficients == 0 || block.channels == 0) return false;

  // Both buffers have one element more than their window or transform needs, for the sample that
  // pre-emphasis looks ahead to.
  if (!area.Take(samples_, length + 1) || !area.Take(frame_, kFftSize + 1) ||
      !area.Take(transform_, kFftSize) || !area.Take(energies_, block.channels) ||
      !area.Take(coefficients_, coefficients))
    return false;
  // With derivatives switched on the output is three times as wide and never written.
  features_ = coefficients_;
  if (block.derivatives && !area.Take(features_, 3 * coefficients)) return false;
  // BuildCepstra takes its table's dimensions from energies_ and coefficients_, so those must be
  // taken first.
  return BuildWindow(length, area) && filters_.Build(block, sample_rate, area) &&
         (block.filter_bank || BuildCepstra(area));
}

bool FrontEnd::BuildWindow(size_t length, WorkArea& area) {
  if (!area.Take(window_, length)) return false;
  for (size_t i = 0; i < length; ++i) {
    // The Hamming window rises from 0.08 at its ends to about 1 in the middle.
    window_[i] = block_.hamming ? 0.54 - 0.46 * std::cos(kTwoPi * i / (length - 1)) : 1;
  }
  return true;
}

bool FrontEnd::BuildCepstra(WorkArea& area) {
  const size_t channels = energies_.size();
  const size_t rows = coefficients_.size();
  if (!area.Take(cosines_, rows * channels) || !area.Take(lifter_, rows)) return false;

  // Rounded to float before it is used in double below; computing it in double throughout would
  // change the table slightly.
  const float step = kPi / channels;
  const float gain = std::sqrt(2.0 / channels);
  const double lifter = block_.lifter;
  for (size_t row = 0; row < rows; ++row) {
    for (size_t column = 0; column < channels; ++column) {
      cosines_[row * channels + column] = gain * std::cos(double{step} * row * (column + 0.5));
    }
    // With a lifter of 22, row 11 gets 1 + 11 * sin(pi / 2), about 12. A lifter of 0 means no
    // weighting and must not reach the division.
    lifter_[row] = lifter == 0 ? 1 : 1 + lifter / 2 * std::sin(row * kPi / lifter);
  }
  // Replaces the 1 that the loop gives row 0 with about 1.00015.
  lifter_[0] = kC0Weight / std::sqrt(2.0f);
  return true;
}

// Takes no more samples than complete the current frame, since the copy does not check for room;
// Detector caps them with SamplesWanted. The result is a view that the next completed frame
// overwrites.
std::span<const float> FrontEnd::Feed(std::span<const int16_t> samples) {
  const size_t skipped = std::min(to_skip_, samples.size());
  to_skip_ -= skipped;
  std::ranges::copy(samples.subspan(skipped), samples_.begin() + held_);
  held_ += samples.size() - skipped;
  if (held_ < samples_.size()) return {};

  ShapeFrame();
  ComputeFeatures(MeasureSpectrum());
  Advance();
  return features_;
}

/// Pre-emphasis looks one sample ahead.
void FrontEnd::ShapeFrame() {
  const std::span shaped = frame_.first(window_.size());
  dsp::vf_from_i16(samples_, frame_.first(samples_.size()));
  dsp::vf_scale_sum2(frame_.subspan(1), 1, frame_, -block_.pre_emphasis, shaped);
  if (block_.zero_mean) dsp::vf_add_scalar(shaped, -dsp::vf_mean(shaped), shaped);
  dsp::vf_mul(shaped, window_, shaped);
  // Pads the window to the transform's length and clears the extra sample left just behind it.
  std::ranges::fill(frame_.subspan(shaped.size()), 0);
}

std::span<const float, kSpectrumBins> FrontEnd::MeasureSpectrum() {
  dsp::fft_real_512(frame_.first<kFftSize>(), transform_.first<kFftSize>());
  // The packed transform keeps the Nyquist term in the imaginary place of bin 0. It is moved out
  // so that bin 0 holds only the constant term, and gets the last bin to itself.
  const float nyquist = std::exchange(transform_[1], 0);

  const std::span spectrum = frame_.first<kSpectrumBins>();
  dsp::vf_cplx_sqmag(transform_, spectrum.first(kSpectrumBins - 1));
  spectrum.back() = nyquist * nyquist;
  // The transform is doubled; the floor of 1 keeps the logarithm of silence finite.
  dsp::vf_scale_add(spectrum, 0.25f, 1, spectrum);
  if (!block_.power) dsp::vf_sqrt(spectrum, spectrum);
  return spectrum;
}

void FrontEnd::ComputeFeatures(std::span<const float, kSpectrumBins> spectrum) {
  filters_.Apply(spectrum, energies_);
  dsp::vf_add_scalar(energies_, block_.log_offset[0] * block_.log_offset[1], energies_);
  dsp::vf_log(energies_, energies_);

  if (block_.derivatives) return;
  if (block_.filter_bank) {
    std::ranges::copy(energies_, coefficients_.begin());
  } else {
    std::ranges::fill(coefficients_, 0);
    dsp::sgemv_rowmajor(cosines_, energies_, coefficients_);
    dsp::vf_mul(coefficients_, lifter_, coefficients_);
  }
  // Moves the first coefficient to the end and the others down by one.
  if (block_.with_c0 && !block_.keep_c0_first)
    std::ranges::rotate(coefficients_, coefficients_.begin() + 1);
}

void FrontEnd::Advance() {
  // With 401 samples held and a shift of 160, 241 stay and 160 more complete the next frame. A
  // shift of 500 drops all 401 and leaves 99 for Feed to skip.
  const size_t dropped = std::min<size_t>(shift_, held_);
  std::shift_left(samples_.begin(), samples_.end(), dropped);
  held_ -= dropped;
  to_skip_ = shift_ - dropped;
}

}  // namespace keyword
