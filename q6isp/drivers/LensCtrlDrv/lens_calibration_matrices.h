// The two small matrix routines of the lens-control calibrations, row-major doubles.
#pragma once

#include <array>

/// Transposes a 9 × 9 matrix in place.
void Matrix9x9Transpose(double* matrix);

/// The least-squares coefficients q of z = q0 + q1 x + q2 x² + q3 y + q4 x y + q5 y² over nine
/// points, through the singular value decomposition of the 9 × 9 design matrix [1, x, x², y,
/// x y, y², 0, 0, 0]: q = V S⁺ Uᵀ z with its first six singular values.
void QuadraticSurfaceFit(const double* x, const double* y, const double* z, double* q);

/// C = A·B, each element summed over k in order from 0.0.
std::array<double, 16> Matrix4x4Multiply(const double* a, const double* b);
