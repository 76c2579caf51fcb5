// Complex arithmetic of the pole placements. The phasors of DoExp and DoPow are evaluated in
// single precision on an angle rounded to single precision, then widened.
#include "q6isp/drivers/LensCtrlDrv/Aps/CComplex.h"

#include <cmath>

// Implements the complex arithmetic part by part and builds the transcendental functions on it.
// DoExp and DoPow take their direction from Phasor and scale it by a double magnitude, while
// DoSine and DoCosine combine two DoExp results and so inherit its single-precision angle.
double CComplex::GetAbs() const { return std::sqrt(re_ * re_ + im_ * im_); }

CComplex CComplex::operator+(const CComplex& other) const {
  return {re_ + other.re_, im_ + other.im_};
}

CComplex CComplex::operator-(const CComplex& other) const {
  return {re_ - other.re_, im_ - other.im_};
}

CComplex CComplex::operator*(const CComplex& other) const {
  return {re_ * other.re_ - im_ * other.im_, im_ * other.re_ + re_ * other.im_};
}

// Multiplies by the conjugate of the divisor: (1 + 2i) / (3 + 4i) has norm 25 and gives 0.44 +
// 0.08i.
CComplex CComplex::operator/(const CComplex& other) const {
  const double norm = other.re_ * other.re_ + other.im_ * other.im_;
  return {(re_ * other.re_ + im_ * other.im_) / norm, (im_ * other.re_ - re_ * other.im_) / norm};
}

CComplex CComplex::operator+(const double& value) const { return {re_ + value, im_}; }
CComplex CComplex::operator-(const double& value) const { return {re_ - value, im_}; }
CComplex CComplex::operator*(const double& value) const { return {re_ * value, im_ * value}; }
CComplex CComplex::operator/(const double& value) const { return {re_ / value, im_ / value}; }

// Zero takes the second return and yields (0, 0); −4 yields (0, 2).
CComplex DoSqrt(double x) {
  if (x > 0.0) return {std::sqrt(x), 0.0};
  return {0.0, std::sqrt(-x)};
}

namespace {

/// (cos θ, sin θ) in single precision.
CComplex Phasor(double angle) {
  const float theta = static_cast<float>(angle);
  return {static_cast<double>(std::cos(theta)), static_cast<double>(std::sin(theta))};
}

/// i·z.
CComplex TimesI(CComplex z) { return {-z.GetImaginary(), z.GetReal()}; }

}  // namespace

CComplex DoExp(CComplex z) { return Phasor(z.GetImaginary()) * std::exp(z.GetReal()); }

CComplex DoPow(CComplex z, double n) {
  const double r = std::sqrt(z.GetReal() * z.GetReal() + z.GetImaginary() * z.GetImaginary());
  // atan2 gives the principal angle, so a fractional n yields one root only: (−4, 0) with n = 0.5
  // has r = 4 and θ = π, giving about (0, 2).
  const double theta = std::atan2(z.GetImaginary(), z.GetReal());
  return CComplex(std::pow(r, n), 0.0) * Phasor(n * theta);
}

CComplex DoSine(CComplex z) {
  const CComplex iz = TimesI(z);
  // Uses sin z = (e^(iz) − e^(−iz)) / 2i, halving each term before the subtraction.
  const CComplex difference = DoExp(iz) / 2.0 - DoExp(iz * -1.0) / 2.0;
  // Divided by i: (x, y) → (y, −x).
  return {difference.GetImaginary(), -difference.GetReal()};
}

CComplex DoCosine(CComplex z) {
  const CComplex iz = TimesI(z);
  return (DoExp(iz) + DoExp(iz * -1.0)) / 2.0;
}
