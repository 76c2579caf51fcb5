// Design routines of the filter sections. The resonance is G(s) = ω0² / (s² + 2ζω0·s + ω0²) with
// ω0 = 2π·f0; its continuous poles are −ζω0 ± ω0·√(ζ² − 1). Every pole/zero model is scaled to
// unit gain at z = 1: gain = Re[Π(pole − 1) / Π(zero − 1)].
#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
/// 2π as the single-precision constant, widened.
constexpr double kTwoPiSingle = 6.2831854820251465;
constexpr double kPi = 3.141592653589793;

struct sPolePair {
  CComplex p1, p2;
};

/// −ζω0 ± ω0·√(ζ² − 1), ζ² − 1 formed in single precision.
sPolePair ContinuousPoles(float zeta, double w0) {
  const CComplex root = DoSqrt(zeta * zeta - 1.0f) * w0;
  const CComplex centre(-(static_cast<double>(zeta) * w0), 0.0);
  return {centre + root, centre - root};
}

/// e^{Ts·p}, the product a complex multiplication.
CComplex Discrete(CComplex p, float ts) { return DoExp(CComplex(ts, 0.0) * p); }

double UnitGain(const sBiquadPoles& r) {
  const CComplex one(1.0, 0.0);
  const CComplex poles = (r.pole[0] - one) * (r.pole[1] - one);
  const CComplex zeros = (r.zero[0] - one) * (r.zero[1] - one);
  return (poles / zeros).GetReal();
}

/// The hold's sine, cosine and decay of a resonance at ω0 over Ts: W = √(1 − ζ²) (imaginary when
/// over-damped, so that every ratio below stays real), Θ = W·ω0·Ts.
struct sHold {
  CComplex w, s, c;
  double e;
};

sHold Hold(double w0, double zeta, double ts) {
  sHold h;
  h.w = DoSqrt(1.0 - zeta * zeta);
  const CComplex theta = h.w * (w0 * ts);
  h.s = DoSine(theta);
  h.c = DoCosine(theta);
  h.e = std::exp(w0 * -ts * zeta);
  return h;
}

/// E·(W·C + ζ·S)/W, E·(W·C − ζ·S)/W, E·S/(W·ω0) and their companions.
struct sHoldTerms {
  CComplex phi11, phi12, phi22, oneMinusPhi11, minusPhi21, b2;
};

sHoldTerms Terms(const sHold& h, double w0, double zeta) {
  sHoldTerms t;
  const CComplex wc = h.w * h.c;
  const CComplex zs = h.s * zeta;
  t.phi11 = (wc + zs) * h.e / h.w;
  t.phi22 = (wc - zs) * h.e / h.w;
  t.phi12 = h.s * h.e / (h.w * w0);
  t.oneMinusPhi11 = ((wc + zs) * h.e - h.w) * -1.0 / h.w;
  t.minusPhi21 = h.s * (w0 * w0 * h.e) / (h.w * w0);
  return t;
}

}  // namespace

void GetPlantRoots(float f0, float q, float ts, sBiquadPoles* out) {
  const float zeta = 0.5f / q;
  const float w0 = static_cast<float>(f0 * kTwoPi);
  const sPolePair p = ContinuousPoles(zeta, w0);
  out->zero[0] = CComplex(-1.0, 0.0);
  out->zero[1] = CComplex(0.0, 0.0);
  out->pole[0] = Discrete(p.p1, ts);
  out->pole[1] = Discrete(p.p2, ts);
  out->gain = UnitGain(*out);
}

void GetPlantRootsZOH(float f0, float q, float ts, sBiquadPoles* out) {
  const float zeta = 0.5f / q;
  const double w0 = f0 * kTwoPi;
  const sPolePair p = ContinuousPoles(zeta, w0);
  const sHoldTerms t = Terms(Hold(w0, zeta, ts), w0, zeta);
  // The exact hold zero of G.
  out->zero[0] = t.phi22 - t.phi12 * t.minusPhi21 / t.oneMinusPhi11;
  out->zero[1] = CComplex(0.0, 0.0);
  out->pole[0] = Discrete(p.p1, ts);
  out->pole[1] = Discrete(p.p2, ts);
  out->gain = UnitGain(*out);
}

namespace {

/// The roots of s³ + b·s² + c1·s + d by Cardano's formula, the discriminant scaled by 10⁻⁴ to
/// stay in range.
void CubicRoots(double b, double c1, double d, CComplex roots[3]) {
  const double delta0 = b * b - 3.0 * c1;
  const double delta1 = 2.0 * b * b * b - 9.0 * b * c1 + 27.0 * d;
  const double b3 = b * b * b;
  const double disc = 18.0 * b * c1 * (d / 100.0) / 100.0 - 4.0 * (b3 / 100.0) * d / 100.0 +
                      b * b * (c1 / 100.0) * c1 / 100.0 - 4.0 * (c1 / 100.0) * c1 * c1 / 100.0 -
                      27.0 * (d / 100.0) * d / 100.0;
  const CComplex cc = DoPow((DoSqrt(-27.0 * disc) * 100.0 + delta1) / 2.0, 1.0 / 3.0);
  // The primitive cube root of unity and its square.
  const CComplex omega = CComplex(0.0, 1.0) * (std::sqrt(3.0) / 2.0) - 0.5;
  const CComplex omega2 = DoPow(omega, 2.0);
  const CComplex d0(delta0, 0.0);
  const CComplex scaled[3] = {cc, omega * cc, omega2 * cc};
  for (int k = 0; k < 3; ++k) roots[k] = (scaled[k] + b + d0 / scaled[k]) * (-1.0 / 3.0);
}

}  // namespace

void GetPlantRootsWithInnerLoop(float f0, float q, float k, float g, float ts, sBicubePoles* out) {
  // The loop filter's continuous corner (rad/s), and the characteristic polynomial of the
  // resonance closed by 1.325·g·s / (s + c), in single precision.
  const float c = 10000.0f * (k + 1.0f) / (1.0f - k);
  const float twoZeta = 1.0f / q;
  const float w0 = static_cast<float>(f0 * kTwoPi);
  const float gl = static_cast<float>(g * 1.325);
  const float w02 = w0 * w0;
  const float b = twoZeta * w0 + c;
  const float c1 = w02 + twoZeta * w0 * c + w02 * gl;
  const float d = w02 * c;

  CComplex roots[3];
  CubicRoots(b, c1, d, roots);
  out->zero[0] = CComplex(std::exp(-static_cast<double>(c) * ts), 0.0);
  out->zero[1] = CComplex(-1.0, 0.0);
  out->zero[2] = CComplex(0.0, 0.0);
  for (int i = 0; i < 3; ++i) out->pole[i] = DoExp(roots[i] * static_cast<double>(ts));
  const CComplex one(1.0, 0.0);
  const CComplex poles = (out->pole[0] - one) * (out->pole[1] - one) * (out->pole[2] - one);
  const CComplex zeros = (out->zero[0] - one) * (out->zero[1] - one);
  out->gain = -(poles / zeros).GetReal();
}

void GetInvQuadFilterCoeffs(sBiquadPoles r, sBiquadCoeff* out) {
  const double g = 1.0 / r.gain;
  out->b0 = static_cast<float>(g);
  out->b1 = -static_cast<float>(g * (r.pole[0] + r.pole[1]).GetReal());
  out->b2 = static_cast<float>(g * (r.pole[0] * r.pole[1]).GetReal());
  out->a1 = static_cast<float>((r.zero[0] + r.zero[1]).GetReal());
  out->a2 = -static_cast<float>((r.zero[0] * r.zero[1]).GetReal());
}

namespace {

/// Σ, pairwise Σ and Π of three roots, each rounded to single precision.
struct sSymmetric {
  float sum, pairs, product;
};

sSymmetric Symmetric(const CComplex r[3]) {
  const CComplex r01 = r[0] * r[1];
  return {static_cast<float>((r[0] + r[1] + r[2]).GetReal()),
          static_cast<float>((r01 + r[0] * r[2] + r[1] * r[2]).GetReal()),
          static_cast<float>((r01 * r[2]).GetReal())};
}

}  // namespace

void GetInvCubicFilterCoeffs(sBicubePoles r, sBicubeCoeff* out) {
  const double g = 1.0 / r.gain;
  const sSymmetric p = Symmetric(r.pole);
  const sSymmetric z = Symmetric(r.zero);
  out->b0 = static_cast<float>(g);
  out->b1 = static_cast<float>(g * -p.sum);
  out->b2 = static_cast<float>(g * p.pairs);
  out->b3 = static_cast<float>(g * -p.product);
  out->a1 = z.sum;
  out->a2 = -z.pairs;
  out->a3 = z.product;
}

void C2dReso2ndOrderModel(float f0, float zeta, float ts, sStateSpace2nd* out) {
  const double w0 = f0 * kTwoPi;
  const sHold h = Hold(w0, zeta, ts);
  const sHoldTerms t = Terms(h, w0, zeta);
  out->A11 = static_cast<float>(t.phi11.GetReal());
  out->A12 = static_cast<float>(t.phi12.GetReal());
  out->A21 = static_cast<float>((h.s * (-w0 * h.e) / h.w).GetReal());
  out->A22 = static_cast<float>(t.phi22.GetReal());
  out->B1 = static_cast<float>(t.oneMinusPhi11.GetReal());
  out->B2 = static_cast<float>(t.minusPhi21.GetReal());
}

void GetAntidampingLeadFilterCoeffs(float gain, float tau, float ts, sLeadCoeff* out) {
  out->k = 2.0f * gain * tau / (2.0f * tau + ts);
  out->a = (2.0f * tau - ts) / (2.0f * tau + ts);
}

void GetFirstOrderLPFTustinFilterCoeffs(float fc, float gain, float ts, sLpf1TustinCoeff* out) {
  const float tau = static_cast<float>(0.5 / (fc * kPi));
  out->k = gain * ts / (2.0f * tau + ts);
  out->a = (2.0f * tau - ts) / (2.0f * tau + ts);
}

void GetInvILLeadFilterCoeffs(float k, float a, float from, float to, sLeadCoeff* out) {
  // The continuous section by inverse Tustin: gain Kc and pole σ.
  const float kc = 2.0f * k / (a + 1.0f);
  const float sigma = static_cast<float>((2.0 / from) * (a - 1.0) / (a + 1.0));
  const float pole = static_cast<float>(std::exp(static_cast<double>(sigma * to)));
  // Magnitudes at 1 Hz of the continuous section and of the new discrete one.
  const double mc = (CComplex(0.0, kTwoPiSingle) * kc / CComplex(-sigma, kTwoPiSingle)).GetAbs();
  const CComplex z1 = DoExp(CComplex(0.0, to * kTwoPi));
  const double md = ((z1 - 1.0) / (z1 - static_cast<double>(pole))).GetAbs();
  out->k = static_cast<float>(mc) / static_cast<float>(md);
  out->a = pole;
}

void GetAnalogFromDiscreteComplex(CComplex z, float ts, CComplex* s) {
  const double re = z.GetReal();
  const double im = z.GetImaginary();
  s->SetReal(static_cast<float>(0.5 * std::log(re * re + im * im) / ts));
  s->SetImaginary(static_cast<float>(std::atan(im / re) / ts));
}

void GetFandQFromContinuousPole(CComplex pole, float* f, float* q) {
  const float re = static_cast<float>(pole.GetReal());
  const float im = static_cast<float>(pole.GetImaginary());
  *f = static_cast<float>(std::sqrt(static_cast<double>(re * re + im * im)) / kTwoPi);
  *q = static_cast<float>(
      0.5 / std::sin(std::atan(std::fabs(pole.GetReal()) / std::fabs(pole.GetImaginary()))));
}

void CopyBiquadCoeffsFromTFNumDen(float* num, float* den, sBiquadCoeff* out) {
  if (std::fabs(den[0]) > 0.0f) {
    const float g = 1.0f / den[0];
    *out = {num[0] * g, g * num[1], g * num[2], -(g * den[1]), -(g * den[2])};
  } else if (std::fabs(den[1]) > 0.0f) {
    const float g = 1.0f / den[1];
    *out = {num[1] * g, g * num[2], 0.0f, -(g * den[2]), 0.0f};
  }
}
