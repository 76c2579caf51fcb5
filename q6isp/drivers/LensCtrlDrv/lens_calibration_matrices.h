// The two small matrix routines of the lens-control calibrations, row-major doubles.
#pragma once

#include <array>

#include "vrn/core/CObject.h"

/// Transposes a 9 × 9 matrix in place.
void Matrix9x9Transpose(double* matrix);

/// The surface fit's matrices and singular values.
struct SurfaceFitWork {
  double a[81];
  double u[81];
  double v[81];
  double s[9];
};

/// The intrinsic calibration's fit matrices: a child of its lens control driver, made at the
/// calibration's first run, so that they take no room on the lens controller's stack.
struct sSurfaceFitBuffer : CObject {
  using CObject::CObject;
  SurfaceFitWork work = {};
};

/// The least-squares coefficients q of z = q0 + q1 x + q2 x² + q3 y + q4 x y + q5 y² over nine
/// points, through the singular value decomposition of the 9 × 9 design matrix [1, x, x², y,
/// x y, y², 0, 0, 0]: q = V S⁺ Uᵀ z with its first six singular values.
void QuadraticSurfaceFit(const double* x, const double* y, const double* z, double* q,
                         SurfaceFitWork& work);

/// The two passes' coefficients j = 1-5 (q1 at the normalised focus position u1, q2 at u2),
/// each taken as linear in u, at u = 0 (the first reference position) and u = 1 (the second).
/// Two passes at one focus position (u1 = u2, or u undefined) leave that dependence unknown:
/// each pass's own coefficients are kept then.
void CouplingAtReferences(const double* q1, const double* q2, double u1, double u2,
                          float (&atRef1)[5], float (&atRef2)[5]);

/// C = A·B, each element summed over k in order from 0.0.
std::array<double, 16> Matrix4x4Multiply(const double* a, const double* b);
