// Complex numbers in double precision, with the few transcendental operations that pole placement
// needs. The exponential and the powers evaluate their phasor in single precision, as the
// controllers' designs were made with; the magnitudes stay double.
#pragma once

class CComplex {
 public:
  constexpr CComplex() = default;
  constexpr CComplex(double real, double imaginary) : re_(real), im_(imaginary) {}

  void SetReal(double value) { re_ = value; }
  void SetImaginary(double value) { im_ = value; }
  constexpr double GetReal() const { return re_; }
  constexpr double GetImaginary() const { return im_; }
  double GetAbs() const;

  CComplex operator+(const CComplex& other) const;
  CComplex operator-(const CComplex& other) const;
  CComplex operator*(const CComplex& other) const;
  /// No test for a zero divisor: the result is then not finite.
  CComplex operator/(const CComplex& other) const;
  /// These four change the real part only.
  CComplex operator+(const double& value) const;
  CComplex operator-(const double& value) const;
  /// These two scale both parts.
  CComplex operator*(const double& value) const;
  CComplex operator/(const double& value) const;
  constexpr CComplex(const CComplex& other) = default;
  CComplex& operator=(const CComplex& other) = default;

 private:
  double re_ = 0.0;
  double im_ = 0.0;
};
static_assert(sizeof(CComplex) == 16);

/// √x for a real x: (√x, 0) when x > 0, otherwise (0, √−x).
CComplex DoSqrt(double x);
/// e^z: e^re in double precision times (cos im, sin im) in single precision.
CComplex DoExp(CComplex z);
/// z^n by De Moivre, the phasor formed as DoExp forms it.
CComplex DoPow(CComplex z, double n);
CComplex DoSine(CComplex z);
CComplex DoCosine(CComplex z);
