// The design routines against closed forms: the matrix exponential's hold, the roots of the inner
// loop's characteristic polynomial by LAPACK, and the definitions of the Tustin sections.
#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Aps/tests/plant_model.h"

// Checks filter design and filter stepping by computing each expected value a second way, in
// double precision, and comparing. Roots come back as pole/zero/gain records, which are converted
// to std::complex, sorted into a common order and matched against exponentials of continuous
// poles, a matrix exponential or LAPACK eigenvalues. Static gain is read separately by evaluating
// the record at z = 1. The last test runs the sections sample by sample, where states carry over
// between calls until a reset. Nothing is shared between tests except the sample period and the
// small helpers.
extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a,
                       const int* lda, double* wr, double* wi, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info);

namespace {

using cd = std::complex<double>;
// Single precision, as handed to the routines. Most expected values use the double 0.001 instead,
// so their tolerances also absorb the rounding of this constant.
constexpr float kTs = 0.001f;

cd Of(const CComplex& c) { return {c.GetReal(), c.GetImaginary()}; }

/// H(1) of a pole/zero record.
template <typename Record>
cd GainAtOne(const Record& r) {
  // Starts from the gain, multiplies by (1 − zero) and divides by (1 − pole), so one template
  // serves records of two or three roots. A pole at exactly 1 would divide by zero.
  cd h = r.gain;
  for (const CComplex& z : r.zero) h *= 1.0 - Of(z);
  for (const CComplex& p : r.pole) h /= 1.0 - Of(p);
  return h;
}

// std::complex has no operator<, so std::sort needs this order. The imaginary part breaks the tie
// between conjugates, whose real parts are equal.
bool ByRealThenImaginary(cd a, cd b) {
  return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
}

TEST(ApsComplex, SquareRootOfARealNumber) {
  EXPECT_EQ(Of(DoSqrt(4.0)), cd(2.0, 0.0));
  EXPECT_EQ(Of(DoSqrt(-9.0)), cd(0.0, 3.0));
  EXPECT_EQ(Of(DoSqrt(0.0)), cd(0.0, 0.0));
}

TEST(ApsComplex, TranscendentalsAgreeWithTheLibrary) {
  const cd z(0.3, -1.2);
  const CComplex c(z.real(), z.imag());
  // The phasors are single precision.
  EXPECT_NEAR(std::abs(Of(DoExp(c)) - std::exp(z)), 0.0, 1e-6);
  EXPECT_NEAR(std::abs(Of(DoSine(c)) - std::sin(z)), 0.0, 1e-6);
  EXPECT_NEAR(std::abs(Of(DoCosine(c)) - std::cos(z)), 0.0, 1e-6);
  // Both sides must take the principal branch: the angle of z is about −1.326 rad, so the root
  // lies at −0.442 rad and not a third of a turn away.
  EXPECT_NEAR(std::abs(Of(DoPow(c, 1.0 / 3.0)) - std::pow(z, 1.0 / 3.0)), 0.0, 1e-6);
  // By hand: (1 + 2i)(3 + 4i) / 25 = −0.2 + 0.4i. The 1e-15 tolerance holds only if the division
  // is done in double.
  const cd q = Of(CComplex(1.0, 2.0) / CComplex(3.0, -4.0));
  EXPECT_NEAR(std::abs(q - cd(1.0, 2.0) / cd(3.0, -4.0)), 0.0, 1e-15);
}

TEST(ApsFilterDesign, MatchedRootsAreTheImagesOfTheContinuousPoles) {
  // The Q values cover each kind of pole pair: ζ = 0.025 and 0.25 are conjugates, 1 is a double
  // real pole, and 1.67 gives two distinct real ones.
  for (const float q : {20.0f, 2.0f, 0.5f, 0.3f}) {
    sBiquadPoles r;
    GetPlantRoots(70.0f, q, kTs, &r);
    const double zeta = 0.5f / q;
    std::vector<cd> expected = {std::exp(aps_test::ContinuousPole(70.0, zeta, 1) * 0.001),
                                std::exp(aps_test::ContinuousPole(70.0, zeta, -1) * 0.001)};
    std::vector<cd> got = {Of(r.pole[0]), Of(r.pole[1])};
    std::sort(expected.begin(), expected.end(), ByRealThenImaginary);
    std::sort(got.begin(), got.end(), ByRealThenImaginary);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(std::abs(got[k] - expected[k]), 0.0, 2e-6) << q;
    EXPECT_LT(std::abs(got[0]), 1.0);
    EXPECT_EQ(Of(r.zero[0]), cd(-1.0, 0.0));
    EXPECT_EQ(Of(r.zero[1]), cd(0.0, 0.0));
    // With zeros −1 and 0 the numerator at z = 1 is gain · 2 · 1, so unit static gain means gain =
    // (1 − p1)(1 − p2) / 2.
    EXPECT_NEAR(std::abs(GainAtOne(r) - 1.0), 0.0, 1e-9) << q;
  }
  // Q 0.5: a double real pole.
  sBiquadPoles critical;
  GetPlantRoots(70.0f, 0.5f, kTs, &critical);
  EXPECT_EQ(critical.pole[0].GetReal(), critical.pole[1].GetReal());
  EXPECT_EQ(critical.pole[0].GetImaginary(), 0.0);
}

TEST(ApsFilterDesign, HoldZeroIsTheExactOneAlsoOverDamped) {
  for (const float q : {20.0f, 0.9f, 0.3f}) {
    sBiquadPoles r;
    GetPlantRootsZOH(80.0f, q, kTs, &r);
    const aps_test::Hold h = aps_test::ZeroOrderHold(80.0, 0.5f / q, 0.001);
    // Numerator of the hold's transfer function to position: Γ1·z + (Φ12·Γ2 − Φ22·Γ1).
    const double zero = -(h.phi[0][1] * h.gamma[1] - h.phi[1][1] * h.gamma[0]) / h.gamma[0];
    EXPECT_NEAR(r.zero[0].GetReal(), zero, 1e-6) << q;
    EXPECT_NEAR(r.zero[0].GetImaginary(), 0.0, 1e-12) << q;
    EXPECT_NEAR(std::abs(GainAtOne(r) - 1.0), 0.0, 1e-9) << q;
  }
}

TEST(ApsFilterDesign, DiscreteResonanceIsTheMatrixExponential) {
  for (const float zeta : {0.025f, 0.9f, 1.5f}) {
    sStateSpace2nd m;
    // This routine takes the damping ratio, where GetPlantRoots takes Q. The value 1.5 exercises
    // the overdamped branch.
    C2dReso2ndOrderModel(61.0f, zeta, kTs, &m);
    const aps_test::Hold h = aps_test::ZeroOrderHold(61.0, zeta, 0.001);
    EXPECT_NEAR(m.A11, h.phi[0][0], 1e-6);
    EXPECT_NEAR(m.A12, h.phi[0][1], 1e-9);
    // A21 and B2 scale with ω0²·Ts, about 147 here, while A12 is at most about Ts = 0.001. The
    // tolerances differ between entries for that reason.
    EXPECT_NEAR(m.A21, h.phi[1][0], 1e-3);
    EXPECT_NEAR(m.A22, h.phi[1][1], 1e-6);
    EXPECT_NEAR(m.B1, h.gamma[0], 1e-6);
    EXPECT_NEAR(m.B2, h.gamma[1], 1e-3);
  }
}

TEST(ApsFilterDesign, InnerLoopRootsAreThoseOfTheClosedLoopByLapack) {
  const float f0 = 61.0f, q = 0.9f, k = -0.5095f, g = 6.0f;
  sBicubePoles r;
  GetPlantRootsWithInnerLoop(f0, q, k, g, kTs, &r);
  // s³ + b·s² + c1·s + d of the resonance closed by 1.325·g·s / (s + c).
  const double c = 10000.0 * (k + 1.0) / (1.0 - k);
  const double w0 = 2.0 * std::numbers::pi * f0;
  // Expanding (s² + ω0/q·s + ω0²)(s + c) + 1.325·g·ω0²·s gives these three coefficients. With k =
  // −0.5095, c is about 3249 rad/s.
  const double b = w0 / q + c;
  const double c1 = w0 * w0 + w0 / q * c + w0 * w0 * 1.325 * g;
  const double d = w0 * w0 * c;
  // Read by columns, the first row is (−b, −c1, −d) with ones below the diagonal, so the
  // eigenvalues are the cubic's roots. Writing it row by row would give the transpose, which has
  // the same eigenvalues. dgeev overwrites this array.
  double companion[9] = {-b, 1.0, 0.0, -c1, 0.0, 1.0, -d, 0.0, 0.0};  // column-major
  double wr[3], wi[3], work[24];
  const int n = 3, one = 1, lwork = 24;
  int info = 0;
  // "N" asks for no eigenvectors, so the null vector arrays are not touched, yet their leading
  // dimensions must still be at least 1. The workspace minimum is then 3n = 9, and 24 exceeds it.
  dgeev_("N", "N", &n, companion, &n, wr, wi, nullptr, &one, nullptr, &one, work, &lwork, &info);
  ASSERT_EQ(info, 0);
  std::vector<cd> expected, got;
  for (int i = 0; i < 3; ++i) {
    expected.push_back(std::exp(cd(wr[i], wi[i]) * 0.001));
    got.push_back(Of(r.pole[i]));
  }
  std::sort(expected.begin(), expected.end(), ByRealThenImaginary);
  std::sort(got.begin(), got.end(), ByRealThenImaginary);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(got[i] - expected[i]), 0.0, 1e-5) << i;
  // Closing the loop turns the feedback path's pole at −c into a zero of the model, whose image is
  // e^(−c·Ts), about 0.039.
  EXPECT_NEAR(r.zero[0].GetReal(), std::exp(-c * 0.001), 1e-7);
  EXPECT_NEAR(std::abs(GainAtOne(r) - 1.0), 0.0, 1e-6);
}

TEST(ApsFilterDesign, InverseSectionsUndoTheirModel) {
  sBiquadPoles matched;
  GetPlantRoots(70.0f, 20.0f, kTs, &matched);
  sBiquadCoeff quad;
  GetInvQuadFilterCoeffs(matched, &quad);
  // The denominator z² + z of zeros −1 and 0.
  EXPECT_EQ(quad.a1, -1.0f);
  // −0.0 and +0.0 compare equal, so either sign passes.
  EXPECT_EQ(quad.a2, -0.0f);
  EXPECT_FLOAT_EQ(quad.b0, static_cast<float>(1.0 / matched.gain));

  sBicubePoles cubic;
  GetPlantRootsWithInnerLoop(70.0f, 1.0f, -0.5095f, 3.7738f, kTs, &cubic);
  sBicubeCoeff inverse;
  GetInvCubicFilterCoeffs(cubic, &inverse);
  // Unit static gain of the model, so of its inverse.
  const double dc = (inverse.b0 + inverse.b1 + inverse.b2 + inverse.b3) /
                    (1.0 - inverse.a1 - inverse.a2 - inverse.a3);
  EXPECT_NEAR(dc, 1.0, 1e-3);
}

TEST(ApsFilterDesign, TustinSections) {
  sLeadCoeff lead;
  GetAntidampingLeadFilterCoeffs(2.0f, 0.01f, kTs, &lead);
  // With gain 2, τ = 0.01 and Ts = 0.001: k = 2·g·τ / (2τ + Ts) ≈ 1.905 and a = (2τ − Ts) / (2τ +
  // Ts) ≈ 0.905.
  EXPECT_FLOAT_EQ(lead.k, 2.0f * 2.0f * 0.01f / 0.021f);
  EXPECT_FLOAT_EQ(lead.a, 0.019f / 0.021f);

  sLpf1TustinCoeff lpf;
  GetFirstOrderLPFTustinFilterCoeffs(100.0f, 1.0f, kTs, &lpf);
  const double tau = 1.0 / (2.0 * std::numbers::pi * 100.0);
  EXPECT_NEAR(lpf.k, 0.001 / (2.0 * tau + 0.001), 1e-7);
  EXPECT_NEAR(lpf.a, (2.0 * tau - 0.001) / (2.0 * tau + 0.001), 1e-7);
  // Unit static gain: k·2 / (1 − a).
  EXPECT_NEAR(2.0 * lpf.k / (1.0 - lpf.a), 1.0, 1e-6);
}

TEST(ApsFilterDesign, ResampledLeadKeepsItsMagnitudeAtOneHertz) {
  sLeadCoeff slow;
  GetAntidampingLeadFilterCoeffs(1.5f, 0.02f, 0.0005f, &slow);
  sLeadCoeff moved;
  GetInvILLeadFilterCoeffs(slow.k, slow.a, 0.0005f, 0.001f, &moved);
  // Evaluates k·(z − 1) / (z − a) at z = e^(j·2π·Ts), which is 1 Hz at either period. The zero at
  // z = 1 makes the static gain 0 for any k, so gains cannot be compared there.
  const auto magnitude = [](sLeadCoeff s, double ts) {
    const cd z = std::exp(cd(0.0, 2.0 * std::numbers::pi * ts));
    return std::abs(static_cast<double>(s.k) * (z - 1.0) / (z - static_cast<double>(s.a)));
  };
  EXPECT_NEAR(magnitude(moved, 0.001), magnitude(slow, 0.0005), 1e-4 * magnitude(slow, 0.0005));
  // The pole is the continuous one's image at the new period.
  const double sigma = (2.0 / 0.0005) * (slow.a - 1.0) / (slow.a + 1.0);
  EXPECT_NEAR(moved.a, std::exp(sigma * 0.001), 1e-6);

  // The continuous pole is formed in double and rounded once: for a = 0.9 + 1 ulp, a + 1 in
  // single precision would lose a bit and move the new pole by one unit.
  const float a = std::nextafter(0.9f, 1.0f);
  const float exactSigma =
      static_cast<float>((2.0 / 0.0005) * (double{a} - 1.0) / (double{a} + 1.0));
  GetInvILLeadFilterCoeffs(1.0f, a, 0.0005f, 0.001f, &moved);
  // Compared without tolerance, so the order of rounding matters: the product with the period is
  // single precision, and the exponential is taken in double.
  EXPECT_EQ(moved.a, static_cast<float>(std::exp(static_cast<double>(exactSigma * 0.001f))));
}

TEST(ApsFilterDesign, PoleConversions) {
  const cd s = aps_test::ContinuousPole(70.0, 0.025, 1);
  CComplex back;
  GetAnalogFromDiscreteComplex(CComplex(std::exp(s * 0.001).real(), std::exp(s * 0.001).imag()),
                               kTs, &back);
  EXPECT_NEAR(back.GetReal(), s.real(), 1e-3);
  EXPECT_NEAR(back.GetImaginary(), s.imag(), 1e-2);
  float f, q;
  // f is |s| / 2π and Q is |s| / (2·|Re s|): here |s| ≈ 439.8 and Re s ≈ −11, giving 70 Hz and 20.
  GetFandQFromContinuousPole(back, &f, &q);
  EXPECT_NEAR(f, 70.0f, 1e-4);
  EXPECT_NEAR(q, 20.0f, 1e-3);
  // Only the squares are single precision: the root and the division are double, rounded once
  // (a single-precision root would give 0x1.fd7476p+5 here).
  GetFandQFromContinuousPole(CComplex(-10.0, 400.0), &f, &q);
  EXPECT_EQ(f, static_cast<float>(std::sqrt(160100.0) / (2.0 * std::numbers::pi)));

  // A discrete pole with a negative real part: the angle folds into (−π/2, π/2).
  CComplex folded;
  GetAnalogFromDiscreteComplex(CComplex(-0.5, 0.5), kTs, &folded);
  // The ratio 0.5 / −0.5 gives −π/4, hence about −785 rad/s, where the full angle 3π/4 would give
  // +2356.
  EXPECT_NEAR(folded.GetImaginary(), std::atan(-1.0) / 0.001, 1e-2);
  // The real part is ln|z| / Ts, with |z|² = 0.5, so about −347.
  EXPECT_NEAR(folded.GetReal(), 0.5 * std::log(0.5) / 0.001, 1e-2);
}

TEST(ApsFilterDesign, TransferFunctionNormalisation) {
  struct Case {
    float num[3], den[3];
    sBiquadCoeff expected;
  };
  // The first nonzero of den[0] and den[1] divides everything, and the a terms change sign. In the
  // second case den[1] = 4 leads: num[0] = 9 is dropped, b0 = 2/4, b1 = 4/4 and a1 = 2/4.
  const Case cases[] = {
      {{1.0f, 2.0f, 3.0f}, {2.0f, -1.0f, 0.5f}, {0.5f, 1.0f, 1.5f, 0.5f, -0.25f}},
      {{9.0f, 2.0f, 4.0f}, {0.0f, 4.0f, -2.0f}, {0.5f, 1.0f, 0.0f, 0.5f, 0.0f}},
      {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 5.0f}, {7.0f, 7.0f, 7.0f, 7.0f, 7.0f}},  // left as it was
  };
  for (const Case& c : cases) {
    // Prefilled with 7 so that the third case can show nothing was written.
    sBiquadCoeff out = {7.0f, 7.0f, 7.0f, 7.0f, 7.0f};
    float num[3] = {c.num[0], c.num[1], c.num[2]};
    float den[3] = {c.den[0], c.den[1], c.den[2]};
    CopyBiquadCoeffsFromTFNumDen(num, den, &out);
    EXPECT_EQ(out.b0, c.expected.b0);
    EXPECT_EQ(out.b1, c.expected.b1);
    EXPECT_EQ(out.b2, c.expected.b2);
    EXPECT_EQ(out.a1, c.expected.a1);
    EXPECT_EQ(out.a2, c.expected.a2);
  }
}

TEST(ApsFilterSections, StepsFollowTheirDifferenceEquationsAndResetsKeepCoefficients) {
  // The order is b0, b1, b2, a1, a2, then four states. The a terms are added, so a unit step gives
  // 0.5, 1.0 and 1.25, all exact in binary, which allows EXPECT_EQ.
  sBiquadFilter biquad = {0.5f, 0.25f, 0.125f, 0.5f, -0.25f, 0, 0, 0, 0};
  float y[3];
  for (float& v : y) v = CalculateBiquadFilter(1.0f, &biquad);
  EXPECT_EQ(y[0], 0.5f);
  EXPECT_EQ(y[1], 0.5f + 0.25f + 0.5f * 0.5f);
  EXPECT_EQ(y[2], 0.5f + 0.25f + 0.125f + 0.5f * y[1] - 0.25f * y[0]);
  ResetBiquadFilter(&biquad);
  EXPECT_EQ(CalculateBiquadFilter(0.0f, &biquad), 0.0f);
  // Getting b0 alone shows that the reset cleared the states and kept the coefficients.
  EXPECT_EQ(CalculateBiquadFilter(1.0f, &biquad), 0.5f);

  sBicubeFilter bicube = {1.0f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0};
  // A unit impulse: the outputs are 1, 0, 0 and then 1, and y[0] keeps only the fourth, the first
  // that the third-delay terms reach.
  for (int i = 0; i < 4; ++i) y[0] = CalculateBicubeFilter(i == 0 ? 1.0f : 0.0f, &bicube);
  EXPECT_EQ(y[0], 0.5f + 0.5f);  // b3·x3 + a3·y3
  ResetBicubeFilter(&bicube);
  EXPECT_EQ(CalculateBicubeFilter(0.0f, &bicube), 0.0f);

  sLeadFilter lead = {2.0f, 0.5f, 0, 0};
  EXPECT_EQ(CalculateLeadFilter(1.0f, &lead), 2.0f);
  // The input no longer changes, so k·(x − x1) is 0 and only a·y1 = 0.5 · 2 remains.
  EXPECT_EQ(CalculateLeadFilter(1.0f, &lead), 1.0f);
  ResetLeadFilter(&lead);
  EXPECT_EQ(CalculateLeadFilter(0.0f, &lead), 0.0f);

  sLpf1Tustin lpf = {0.25f, 0.5f, 0, 0};
  EXPECT_EQ(CalculateLpf1Tustin(1.0f, &lpf), 0.25f);
  // Input and previous input are summed: 0.25 · (1 + 1) + 0.5 · 0.25 = 0.625.
  EXPECT_EQ(CalculateLpf1Tustin(1.0f, &lpf), 0.5f + 0.125f);
  ResetDOBLPFFilter(&lpf);
  EXPECT_EQ(CalculateLpf1Tustin(0.0f, &lpf), 0.0f);
  EXPECT_EQ(lpf.k, 0.25f);
}

}  // namespace
