// The plant identification's arithmetic: double precision on single-precision sample values,
// single-precision results.
#include "q6isp/drivers/LensCtrlDrv/tilvar_plant_estimate.h"

#include <cmath>

#include "base/arithmetic.h"

namespace tilvar_plant {
namespace {

constexpr double kFourPiSquared = 39.47841760435743;
constexpr double kPiSquared = 9.869604401089358;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kSearched = 64;

float Um(int32_t position) { return static_cast<float>(position) / 256; }

struct Peak {
  double value;  ///< µm.
  double time;   ///< Samples.
};

/// The vertex of the parabola through the peak and its neighbours.
Peak Vertex(const int32_t* samples, int p) {
  if (p == 0 || p == kSearched - 1) return {Um(samples[p]), static_cast<double>(p)};
  const double y0 = Um(samples[p - 1]);
  const double y1 = Um(samples[p]);
  const double y2 = Um(samples[p + 1]);
  const double a = (y0 + y2 - 2 * y1) / 2;
  const double b = (4 * y1 - y2 - 3 * y0) / 2;
  return {(4 * a * y0 - b * b) / (4 * a), p - 1 - b / (2 * a)};
}

int Largest(const int32_t* samples, int from) {
  int index = from;
  int32_t best = -256000;
  for (int i = from; i < kSearched; ++i) {
    if (samples[i] > best) {
      best = samples[i];
      index = i;
    }
  }
  return index;
}

int Smallest(const int32_t* samples, int from) {
  int index = from;
  int32_t best = 256000;
  for (int i = from; i < kSearched; ++i) {
    if (samples[i] < best) {
      best = samples[i];
      index = i;
    }
  }
  return index;
}

}  // namespace

Estimate TimeDomainEstimate(const int32_t* samples, int32_t start, int32_t final) {
  const int first = Largest(samples, 0);
  const int trough = Smallest(samples, first);
  const int second = Largest(samples, trough);
  const Peak p1 = Vertex(samples, first);
  const Peak p2 = Vertex(samples, second);
  const double o1 = 256 * p1.value - final;
  const double o2 = 256 * p2.value - final;
  const double delta = std::log(o2 / o1);
  const double zeta1 = std::sqrt(delta * delta / (delta * delta + kFourPiSquared));
  const double lambda = std::log(o1 / (static_cast<double>(final) - start));
  const double zeta2 = std::sqrt(lambda * lambda / (lambda * lambda + kPiSquared));
  const double q = (1 / (2 * zeta1) + 1 / (2 * zeta2)) * 0.366645848369674 + 0.466175786919388;
  const double f =
      1 / (std::sqrt(1 - zeta1 * zeta1) * (p2.time - p1.time) * 0.001) * 0.99618716373019 -
      0.846553559990145;
  return {static_cast<float>(f), static_cast<float>(q)};
}

Estimate RefineInFrequency(const int32_t* samples, int32_t start, int32_t final, Estimate time,
                           Spectrum& spectrum) {
  const double origin = Um(start) + 100.0;
  float s[kImpulse + 1];
  for (int k = 0; k <= kImpulse; ++k)
    s[k] = static_cast<float>(1 - (Um(samples[k + 1]) + 100.0) / origin);
  const double gain = (Um(final) + 100.0) / origin - 1;
  for (int k = 0; k < kImpulse; ++k) spectrum.h[k] = s[k + 1] - s[k];

  // No resonance to refine around (an estimate without a number, or one beyond the transform's
  // bins, as a lens still rising at the end of the search gives): the estimate stands.
  if (!std::isfinite(time.f) || std::fabs(time.f) * kTransform / 1000 > kTransform) {
    spectrum.firstBin = 0;
    return time;
  }
  const int32_t centre = base::SaturateCast<int32_t>(time.f * 4096.0f / 1000.0f);
  spectrum.firstBin = centre - 20;
  int largest = 0;
  double largestIm = -99999;
  for (int m = 0; m < kBins; ++m) {
    const double bin = spectrum.firstBin + m;
    double re = 0;
    double im = 0;
    for (int n = 0; n < kImpulse; ++n) {
      const float theta = static_cast<float>(kTwoPi * bin * (n + 1) / kTransform);
      re += spectrum.h[n] * static_cast<double>(cosf(theta));
      im -= spectrum.h[n] * static_cast<double>(sinf(theta));
    }
    spectrum.re[m] = re;
    spectrum.im[m] = im;
    if (std::fabs(im) > largestIm) {
      largestIm = std::fabs(im);
      largest = m;
    }
  }

  int k = -1;
  if (spectrum.re[largest] <= 0) {
    for (int j = largest + 1; j < kBins && k < 0; ++j) {
      if (spectrum.re[j] > 0) k = j - 1;
    }
  } else {
    for (int j = largest - 1; j >= 0 && k < 0; --j) {
      if (spectrum.re[j] < 0) k = j;
    }
  }
  if (k < 0 || k + 1 >= kBins) return time;
  const double r = -spectrum.re[k] / (spectrum.re[k + 1] - spectrum.re[k]);
  const double magnitude = std::hypot(spectrum.re[k], spectrum.im[k]);
  const double next = std::hypot(spectrum.re[k + 1], spectrum.im[k + 1]);
  const double f = (spectrum.firstBin + k + r) * 1000.0 / kTransform;
  const double q = ((1 - r) * magnitude + r * next) / std::fabs(gain);
  return {static_cast<float>(f), static_cast<float>(q)};
}

uint32_t Sanitise(Estimate& estimate) {
  uint32_t flags = 0;
  if (!std::isfinite(estimate.f)) {
    estimate.f = 0;
    flags |= 0x08;
  }
  if (!std::isfinite(estimate.q)) {
    estimate.q = 0;
    flags |= 0x04;
  }
  return flags;
}

int32_t TruncatedMean(const int32_t* samples, int count) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += samples[i];
  return static_cast<int32_t>(sum / count);
}

}  // namespace tilvar_plant
