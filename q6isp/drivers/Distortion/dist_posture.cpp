// The gravity sag of each lens's optical centre: the lens hangs a little in its suspension, by an
// amount that depends on the direction of gravity in the module's frame. Two fitted models, in
// single precision: the first gives µm and is taken against the calibration's posture, the second
// (modules with the float extrinsic record) gives pixels directly.
#include <cmath>

#include "q6isp/drivers/Distortion/CDistDrv.h"

namespace {

constexpr int kTerms = 7;
using Row = float[kTerms];

/// The first model: kx and ky rows of each lens over (sin θ, cos θ, θ, cos φ cos θ, sin φ cos θ,
/// sin φ, 0).
constexpr Row kSagX[2] = {{1.034086f, 0, 0, 0, 4.8648009f, 0, 0},
                          {0, 0.4442f, 0, -0.4507f, 3.221f, 0, 0}};
constexpr Row kSagY[2] = {{0, 0, 0, 2.510263f, 0.240303f, 0, 0},
                          {-0.5483f, 0, 0, 3.727f, -0.3952f, 0, 0}};

/// The second model over (1, sin θ, cos θ, θ, cos φ cos θ, sin φ cos θ, sin φ).
constexpr Row kA[2] = {{-2.3899f, 0, 0.4297f, -0.2925f, 1.8906f, 0.9063f, 0},
                       {2.59675f, -0.825f, 0.33823f, 0, -4.2378998f, 5.4803901f, 0}};
constexpr Row kC[2] = {{-5.50351f, -3.3439901f, 0.61617f, -0.36738f, 4.7425599f, 0.84921f, 0},
                       {-8.9111204f, -3.6370699f, 0.77067f, 0, 9.4807301f, -5.1313f, 0}};
constexpr Row kB = {0, 0.13094f, 0, 0, -0.755935f, -0.210135f, 0};
constexpr Row kD = {0, 0.60667f, 0, 0, 0.313285f, 0, -0.141368f};
constexpr float kLoadGain = 2.24f, kLoadScale = 2.5047438f;
constexpr float kLens1Ratio = 1.22f, kLens1Crop = 0.969697f, kLens1Divisor = -1.6f;

float Dot(const Row& k, const float (&b)[kTerms]) {
  float sum = 0.0f;
  for (int n = 0; n < kTerms; ++n) sum += k[n] * b[n];
  return sum;
}

struct Angles {
  float phi, theta;
};

Angles AnglesOf(const _sVector3d& g) {
  return {std::atan2(g.y, g.x), std::atan2(g.z, std::sqrt(g.x * g.x + g.y * g.y))};
}

}  // namespace

void CDistDrv::unshifted_pc(uint32_t lens, const _sVector3d& gravity, float out[2]) const {
  const auto [phi, theta] = AnglesOf(gravity);
  const float b[kTerms] = {std::sin(theta),
                           std::cos(theta),
                           theta,
                           std::cos(phi) * std::cos(theta),
                           std::sin(phi) * std::cos(theta),
                           std::sin(phi),
                           0.0f};
  out[0] = -Dot(kSagX[lens], b);
  out[1] = -Dot(kSagY[lens], b);
}

void CDistDrv::PostureCorrection(uint32_t lens, float out[2], const _sVector3d& gravity) const {
  if (extrinsicVersion_ == q6isp::kExtBaseFloats) {
    const auto [phi, theta] = AnglesOf(gravity);
    const float b[kTerms] = {1.0f,
                             std::sin(theta),
                             std::cos(theta),
                             theta,
                             std::cos(phi) * std::cos(theta),
                             std::sin(phi) * std::cos(theta),
                             std::sin(phi)};
    const float a = Dot(kA[lens], b), bl = Dot(kB, b), c = Dot(kC[lens], b), d = Dot(kD, b);
    if (lens == 0) {
      out[0] = -(a - bl * kLoadGain * kLoadScale);
      out[1] = -(c - d * kLoadGain * kLoadScale);
    } else {
      out[0] = (a - bl * kLoadGain * kLoadScale / kLens1Ratio * kLens1Crop) / kLens1Divisor;
      out[1] = (c - d * kLoadGain * kLoadScale / kLens1Ratio * kLens1Crop) / kLens1Divisor;
    }
    return;
  }
  // The calibration's posture: flat on its back, or standing on its side.
  const q6isp::sDistortionCalData* record = record_[lens];
  const bool flat = (extrinsicVersion_ == q6isp::kExtBaseSensor && posture_ == 1) ||
                    (record != nullptr && record->version >= q6isp::kDistortionGeneration1 &&
                     record->calibrationPosture == 1);
  const _sVector3d reference = flat ? _sVector3d{0, 0, 1} : _sVector3d{-1, 0, 0};
  float now[2], then[2];
  unshifted_pc(lens, gravity, now);
  unshifted_pc(lens, reference, then);
  const float micronsPerPixel = static_[lens].pixelSize * 1000.0f;
  out[0] = (now[0] - then[0]) / micronsPerPixel;
  out[1] = (now[1] - then[1]) / micronsPerPixel;
}
