// Small polynomials of the closed-loop focus models: the sensor-to-position quadratics and cubics,
// the current-of-position cubics, and the tangent lines that continue a curve past the end of its
// linear range. The coefficient type is the model's own (float or double), so the precision of a
// step is the one its caller states.
#pragma once

namespace closed_loop {

/// c0 + c1 x + c2 x^2 + c3 x^3.
template <typename T>
struct Cubic {
  T c0{}, c1{}, c2{}, c3{};

  constexpr T operator()(T x) const { return c0 + c1 * x + c2 * x * x + c3 * x * x * x; }
  /// c1 + 2 c2 x + 3 c3 x^2.
  constexpr T Slope(T x) const { return c1 + 2 * c2 * x + 3 * c3 * x * x; }
  /// The same curve in powers of (x - n): p(n + u) = d0 + d1 u + d2 u^2 + d3 u^3.
  constexpr Cubic AboutPoint(T n) const {
    return {.c0 = c0 + c1 * n + c2 * n * n + c3 * n * n * n,
            .c1 = c1 + 2 * c2 * n + 3 * c3 * n * n,
            .c2 = c2 + 3 * c3 * n,
            .c3 = c3};
  }
};

/// c0 + c1 x + c2 x^2.
template <typename T>
struct Quadratic {
  T c0{}, c1{}, c2{};

  constexpr T operator()(T x) const { return c0 + c1 * x + c2 * x * x; }
  constexpr T Slope(T x) const { return c1 + 2 * c2 * x; }
};

/// intercept + slope x.
template <typename T>
struct Line {
  T intercept{}, slope{};

  constexpr T operator()(T x) const { return intercept + slope * x; }
};

/// The tangent of `curve` at x: it meets the curve there with the curve's slope, so a model that
/// switches from the curve to the line at x stays continuous.
template <typename T, template <typename> class Curve>
constexpr Line<T> TangentAt(const Curve<T>& curve, T x) {
  const T slope = curve.Slope(x);
  return {.intercept = curve(x) - x * slope, .slope = slope};
}

/// The curve inside [low, high] and the tangent at the nearer end outside it.
template <typename T, template <typename> class Curve>
constexpr T WithTangentEnds(const Curve<T>& curve, T low, T high, T x) {
  if (x < low) return curve(low) + (x - low) * curve.Slope(low);
  if (x > high) return curve(high) + (x - high) * curve.Slope(high);
  return curve(x);
}

}  // namespace closed_loop
